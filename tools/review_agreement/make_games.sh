#!/usr/bin/env bash
# The game set the review's agreement is measured on: each of the computer's levels
# against Stockfish at four strength-limited settings, three games a pairing (the
# measuring tools' shuffled openings, one seed per pairing), and four games of the
# full engine against Stockfish at full strength; 5 s + 0.05 s a game.
#
#   bash tools/review_agreement/make_games.sh [ENGINE] [OUT_DIR] [CONCURRENCY] [GAMES] [FIRST_SEED]
#
# Writes OUT_DIR/games.pgn (64 games; with GAMES a pairing, 20 x GAMES + 4). The games
# differ from run to run (the clock); FIRST_SEED (1) moves every pairing's openings on,
# for a second set that shares none with the first. The set measured last is kept with
# its Stockfish cache in OUT_DIR.
set -euo pipefail
engine=${1:-build/native/src/cli/torvane-engine}
out=${2:-/tmp/review_games}
jobs=${3:-3}
games=${4:-3}
seed=${5:-1}
tools=${TOOLS:-$HOME/mtools}
mkdir -p "$out"
rm -f "$out/games.pgn"
for level in beginner easy medium hard master; do
    for elo in 1350 1600 1900 2200; do
        node "$tools/uci_match.mjs" -a "$engine" --opt-a Level=$level \
            -b /usr/games/stockfish --opt-b UCI_LimitStrength=true --opt-b UCI_Elo=$elo \
            --games $games --tc 5+0.05 --shuffle $seed --concurrency "$jobs" --quiet --pgn "$out/games.pgn"
        seed=$((seed + 1))
    done
done
node "$tools/uci_match.mjs" -a "$engine" -b /usr/games/stockfish \
    --games 4 --tc 5+0.05 --shuffle $seed --concurrency "$jobs" --quiet --pgn "$out/games.pgn"
