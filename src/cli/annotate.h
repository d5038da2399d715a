// `torvane-engine annotate FILE.pgn`: every game of a PGN file analysed and written
// again to standard output with an evaluation comment after each move, the glyph of
// each marked move and the two sides' accuracy tags. Games that do not read are
// reported on standard error and left out; the others are still written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "review/game_analyser.h"

class Annotate {
public:
    // Larger files are refused (no PGN collection of games to review comes near).
    static constexpr int64_t MAX_FILE_BYTES = 64 << 20;

    // `args` are the words after "annotate": [--nodes N] [--deep-nodes M]
    // [--select-drop D] FILE (the first pass's and the second pass's nodes per
    // position, and the first-pass drop that earns a move the second; 0: every
    // move). Returns the exit
    // status: 0 when every game was written, 1 when a game or the file could not
    // be read, 2 for bad arguments.
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    // The same on PGN text already in memory; `source` names it in messages.
    // `deep_nodes` 0: the analyser's default share of `nodes`.
    static int run_text(std::string_view text, std::string_view source, int64_t nodes, std::ostream& out,
                        std::ostream& err, int64_t deep_nodes = 0,
                        double select_drop = GameAnalyser::SELECT_DROP);
};
