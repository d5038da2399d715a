// A fresh directory per test under the system's temporary directory, removed with
// everything in it afterwards; documents go there through Storage's base_dir.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "persist/storage.h"

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/torvane_persist_XXXXXX";
        char* made = ::mkdtemp(templ.data());
        ASSERT_NE(made, nullptr);
        dir = made;
        Storage::set_base_dir(dir);
        Storage::set_fault_for_test(nullptr);
        Storage::set_after_write(nullptr);
    }
    void TearDown() override {
        Storage::set_fault_for_test(nullptr);
        Storage::set_after_write(nullptr);
        Storage::set_log(nullptr);
        Storage::set_base_dir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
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
