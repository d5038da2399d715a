// Temporary directories for tests: make_temp_dir / remove_temp_dir, and TempDirTest,
// a fresh directory per test where Storage puts its documents.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "persist/storage.h"

// A new, empty directory <temporary directory>/<prefix>XXXXXX ($TMPDIR, else /tmp);
// empty when it can't be made.
inline std::string make_temp_dir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    char* made = ::mkdtemp(templ.data());
    return made ? std::string(made) : std::string();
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
        dir = make_temp_dir("torvane_persist_");
        ASSERT_FALSE(dir.empty());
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
