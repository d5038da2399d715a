#!/usr/bin/python3
"""Turns the two web fonts (WOFF, from the fontsource npm packages) into the TrueType
files the app loads, and copies each font's licence beside it.

usage: fonts.py PACKAGES_DIR ASSETS_DIR
PACKAGES_DIR is a node_modules folder holding @fontsource/cinzel and
@fontsource/eb-garamond. The latin subset covers all English text the app shows.
"""
import json
import os
import sys

from fontTools.ttLib import TTFont

# (package, woff file, output name, weight the interface uses)
FONTS = [
    ("cinzel", "cinzel-latin-600-normal.woff", "Cinzel", 600),
    ("eb-garamond", "eb-garamond-latin-500-normal.woff", "EBGaramond", 500),
]


def name_entry(font, name_id):
    rec = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return rec.toUnicode() if rec else ""


def main():
    packages, assets = sys.argv[1], sys.argv[2]
    fonts_dir = os.path.join(assets, "fonts")
    os.makedirs(fonts_dir, exist_ok=True)
    os.makedirs(os.path.join(assets, "licenses"), exist_ok=True)
    records = []
    for package, woff, out_name, weight in FONTS:
        pkg_dir = os.path.join(packages, "@fontsource", package)
        with open(os.path.join(pkg_dir, "package.json"), encoding="utf-8") as f:
            version = json.load(f)["version"]
        font = TTFont(os.path.join(pkg_dir, "files", woff), recalcTimestamp=False)
        font.flavor = None  # plain sfnt: TrueType outlines in an unwrapped file
        # Fixed timestamps keep the output byte-identical from run to run.
        font["head"].modified = font["head"].created
        font.save(os.path.join(fonts_dir, out_name + ".ttf"), reorderTables=True)
        with open(os.path.join(pkg_dir, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        with open(os.path.join(assets, "licenses", out_name + "-OFL.txt"), "w", encoding="utf-8") as f:
            f.write(licence)
        records.append({
            "name": name_entry(font, 16) or name_entry(font, 1).rsplit(" ", 1)[0],
            "file": "fonts/" + out_name + ".ttf",
            "full_name": name_entry(font, 4),
            "weight": weight,
            "font_version": name_entry(font, 5),
            "source": "@fontsource/" + package + " " + version + " (npm), latin subset, WOFF converted to TrueType",
            # The licence file opens with the same notice as name record 0.
            "notice": name_entry(font, 0),
            "license": "OFL-1.1",
            "license_file": out_name + "-OFL.txt",
        })
    with open(os.path.join(assets, "licenses", "fonts.json"), "w", encoding="utf-8") as f:
        json.dump({"fonts": records, "license_url": "https://openfontlicense.org"}, f,
                  indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
