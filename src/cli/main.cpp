// torvane-engine: the chess rules behind a UCI command loop on stdin and stdout.
#include <iostream>

#include "cli/uci.h"

int main() {
    UciEngine engine(std::cin, std::cout);
    engine.run();
    return 0;
}
