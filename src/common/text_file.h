#pragma once

#include <string>

// The whole content of the file at `path`, byte for byte; "" when it can't be read
// (no path, missing, unreadable). For the small data files the game ships.
std::string read_whole_file(const std::string& path);
