// Temporary directories for tests: temp_dir / remove_temp_dir, and TempDirTest, a
// fresh directory per test where Storage puts its documents.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "persist/storage.h"

// A new, empty directory <temporary directory>/<prefix>XXXXXX ($TMPDIR, else /tmp),
// owned by the caller. When it can't be made the test fails right there: a failure is
// recorded and an exception ends the test, so no caller goes on with (and later
// removes) a folder that isn't its own, such as the temporary directory itself.
inline std::string temp_dir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (::mkdtemp(templ.data())) return templ;
    const std::string why = "can't make a temporary directory " + templ + ": " + std::strerror(errno);
    ADD_FAILURE() << why;
    throw std::runtime_error(why);
}

// Removes `dir` with everything in it; quietly does nothing when it is gone.
inline void remove_temp_dir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A fresh directory per test, removed with everything in it afterwards; documents go
// there through Storage's base_dir.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp_dir("torvane_persist_");
        Storage::set_base_dir(dir);
        Storage::set_fault_for_test(nullptr);
        Storage::set_after_write(nullptr);
    }
    void TearDown() override {
        Storage::set_fault_for_test(nullptr);
        Storage::set_after_write(nullptr);
        Storage::set_log(nullptr);
        Storage::set_base_dir("");
        remove_temp_dir(dir);
    }

    std::string file(const std::string& name) const { return dir + "/" + name; }
    bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string text(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Dict json(const std::string& name) const { return parse_dict(text(name)); }

    std::string dir;
};
