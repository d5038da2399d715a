// torvane-engine: the chess rules and the computer opponent behind a UCI command loop
// on stdin and stdout. Commands are handled on the main thread, read ahead by a
// reader thread that passes "stop", "quit" and the end of the input straight to the
// search, which runs on a worker thread of its own; so "stop", "quit" and "isready"
// are answered while it thinks. Arguments, when given, are one command run in place
// of standard input and waited for ("torvane-engine bench" prints the node-count
// signature and exits). "torvane-engine annotate FILE.pgn" analyses the games of a
// PGN file instead (see cli/annotate.h).
#include <iostream>
#include <string>
#include <vector>

#include "cli/annotate.h"
#include "cli/engine_play.h"
#include "cli/uci.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "annotate") {
        std::ios::sync_with_stdio(false);
        return Annotate::run(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    }
    // Buffered standard input: the reader takes it one character at a time.
    std::ios::sync_with_stdio(false);
    UciEngine engine(std::cin, std::cout);
    EnginePlay play([&engine](std::string_view line) { engine.send(line); });
    play.attach(engine);
    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) line += ' ';
            line += argv[i];
        }
        engine.handle(line);
        play.finish_input();
        return 0;
    }
    // "quit" and the end of the input have already asked any search to end; its
    // "bestmove" is printed before we leave.
    engine.run();
    play.wait();
    return 0;
}
