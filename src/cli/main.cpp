// torvane-engine: the chess rules and the computer opponent behind a UCI command loop
// on stdin and stdout. Commands are read on the main thread; a search runs on a
// worker thread of its own, so "stop" and "isready" are answered while it thinks.
// Arguments, when given, are one command run in place of standard input
// ("torvane-engine bench" prints the node-count signature and exits).
#include <iostream>
#include <sstream>
#include <string>

#include "cli/engine_play.h"
#include "cli/uci.h"

int main(int argc, char** argv) {
    std::istringstream args_input;
    if (argc > 1) {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) line += ' ';
            line += argv[i];
        }
        args_input.str(line + "\n");
    }
    UciEngine engine(argc > 1 ? static_cast<std::istream&>(args_input) : std::cin, std::cout);
    EnginePlay play([&engine](std::string_view line) { engine.send(line); });
    play.attach(engine);
    engine.run();
    play.finish_input();
    return 0;
}
