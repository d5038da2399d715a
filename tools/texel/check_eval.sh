#!/bin/sh
# The tuner's copy of the evaluation must score positions as the game does, and its
# output must go back into the sources unchanged; otherwise a fit optimises a
# different function from the one the engine plays with.
#   1. The tuner writes its compiled-in weights (no step) and apply_values.py puts
#      them into a copy of the sources: the copy must equal the sources.
#   2. The tuner reads those values back and scores check_positions.txt: every
#      score must equal the game's own evaluation (eval_fens).
# usage: check_eval.sh TUNER EVAL_FENS SOURCE_DIR
set -eu
tuner=$1 eval_fens=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
positions=$src/tools/texel/check_positions.txt

# A fit needs a training and a validation set: the positions many times over.
awk '{ for (i = 0; i < 100; ++i) print $0 ";0;0.5" }' "$positions" > "$work/labelled.txt"
"$tuner" "$work/labelled.txt" --iterations 0 --out "$work/values.txt" > /dev/null

files="src/core/eval_tables.h src/core/eval_tables.cpp src/ai/evaluate.cpp src/ai/evaluate.h"
for f in $files; do
    mkdir -p "$work/copy/$(dirname "$f")"
    cp "$src/$f" "$work/copy/$f"
done
python3 "$src/tools/texel/apply_values.py" "$work/values.txt" "$work/copy"
for f in $files; do
    if ! cmp -s "$src/$f" "$work/copy/$f"; then
        echo "apply_values.py changed $f when given the weights it holds:"
        diff "$src/$f" "$work/copy/$f" || true
        exit 1
    fi
done

"$eval_fens" "$positions" > "$work/game.txt"
"$tuner" "$positions" --values "$work/values.txt" --evals > "$work/tuner.txt"
if ! diff "$work/game.txt" "$work/tuner.txt"; then
    echo "the tuner's evaluation (>) differs from the game's (<)"
    exit 1
fi
echo "$(wc -l < "$work/game.txt") positions scored alike"
