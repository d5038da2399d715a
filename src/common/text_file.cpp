/*
 * Copies a file through a string stream in binary mode, so line endings stay untouched; an empty
 * file and a failed open look alike to the caller.
 */
#include "common/text_file.h"

#include <fstream>
#include <sstream>

std::string read_whole_file(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
