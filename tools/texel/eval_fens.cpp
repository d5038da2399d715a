// Prints the game's own static evaluation (compile-time weights) of positions, one
// "FEN;score" line each, the score from White's view: the reference the tuner's
// settable copy of the evaluation is checked against (check_eval.sh).
//
// usage: eval_fens POSITIONS   (lines "FEN" or "FEN;...")
#include <fstream>
#include <iostream>
#include <string>

#include "ai/search.h"
#include "core/position.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: eval_fens POSITIONS\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    ChessSearch search;
    int bad = 0;
    for (std::string line; std::getline(in, line);) {
        const auto pos = ChessPosition::from_fen(line.substr(0, line.find(';')));
        if (!pos) {
            ++bad;
            continue;
        }
        const int e = search.evaluate(*pos);
        std::cout << pos->to_fen() << ";" << (pos->side == Chess::WHITE ? e : -e) << "\n";
    }
    return bad == 0 ? 0 : 2;
}
