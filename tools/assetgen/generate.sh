#!/bin/sh
# Regenerates everything under assets/ from code. The outputs are committed, so the
# build never runs this. Needs Debian's python3-numpy, python3-pil, python3-fonttools,
# vorbis-tools and npm (the two font packages are fetched into a temporary folder);
# the licence step reads the copyright files of the installed packages named in
# licenses.py. Every step is seeded: a second run gives the same bytes.
#
#   tools/assetgen/generate.sh [textures|icons|audio|fonts|licenses|preview ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
assets=$(cd "$here/../.." && pwd)/assets
py=/usr/bin/python3   # Debian's interpreter, which has numpy, PIL and fontTools
steps=${*:-"fonts textures icons audio licenses"}
cd "$here"
for step in $steps; do
  echo "assetgen: $step"
  case $step in
    fonts)
      tmp=$(mktemp -d)
      trap 'rm -rf "$tmp"' EXIT
      (cd "$tmp" && npm init -y >/dev/null &&
        npm install --no-save --ignore-scripts --no-audit --no-fund \
          @fontsource/cinzel@5.3.1 @fontsource/eb-garamond@5.3.0 >/dev/null)
      "$py" fonts.py "$tmp/node_modules" "$assets"
      ;;
    textures) "$py" textures.py "$assets" ;;
    icons) "$py" icons.py "$assets" ;;
    audio) "$py" audio.py "$assets" ;;
    licenses) "$py" licenses.py "$assets" ;;
    preview) "$py" preview.py "$assets" "$here/preview" ;;
    *) echo "unknown step: $step" >&2; exit 2 ;;
  esac
done
