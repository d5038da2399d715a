// torvane-engine: the chess rules and the computer opponent behind a UCI command loop
// on stdin and stdout. Commands are read on the main thread; a search runs on a
// worker thread of its own, so "stop" and "isready" are answered while it thinks.
#include <iostream>

#include "cli/engine_play.h"
#include "cli/uci.h"

int main() {
    UciEngine engine(std::cin, std::cout);
    EnginePlay play([&engine](std::string_view line) { engine.send(line); });
    play.attach(engine);
    engine.run();
    play.finish_input();
    return 0;
}
