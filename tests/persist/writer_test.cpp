// Writing off the frame and writes that fail: the writer thread keeps the order it
// is given, a failed write is told once per kind and tried again until a newer one
// replaces it, a removal that waits for another document waits, the folder's lock
// keeps a second process out, and a blocked storage touches nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "persist/save_health.h"
#include "persist/storage.h"
#include "support/temp_dir.h"

namespace {

class WriterTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        SaveHealth::reset();
        Storage::set_log([](const std::string&) {});
    }
    void TearDown() override {
        Storage::set_background_writes(false);
        Storage::set_writes_blocked(false);
        Storage::unlock_dir();
        SaveHealth::reset();
        TempDirTest::TearDown();
    }
    static std::vector<SaveHealth::Notice> notices() {
        std::vector<SaveHealth::Notice> out;
        while (auto n = SaveHealth::take_notice()) out.push_back(*n);
        return out;
    }
};

TEST_F(WriterTest, BackgroundWritesKeepTheirOrder) {
    put("game.json", R"({"version": 1})");
    std::mutex mu;
    std::vector<std::string> seen;  // the temporary files opened and the files removed, in turn
    Storage::set_fault_for_test([&](Storage::Op op, const std::string& path) {
        std::lock_guard<std::mutex> lock(mu);
        if (op == Storage::Op::OPEN_TEMP || op == Storage::Op::REMOVE)
            seen.push_back(path.substr(path.rfind('/') + 1));
        return false;
    });
    Storage::set_background_writes(true);
    ASSERT_TRUE(Storage::save_doc("stats.json", {{"n", 1}}, 1));
    Storage::delete_doc("game.json", "stats.json");
    ASSERT_TRUE(Storage::save_doc("settings.json", {{"n", 2}}, 1));
    Storage::flush();
    EXPECT_EQ(seen, (std::vector<std::string>{"stats.json.tmp", "game.json", "settings.json.tmp"}));
    // Many saves in a row end with the last one on the disk, whole.
    for (int i = 0; i < 200; ++i) Storage::save_doc("settings.json", {{"n", i}}, 1);
    Storage::set_background_writes(false);  // waits for the writer
    EXPECT_EQ(json("settings.json")["n"], 199);
    EXPECT_TRUE(json("settings.json.bak").is_object());
}

// The disk fills up: the statistics can't be written, so the saved game that would
// only be removed after them stays; the player is told once; once space is free the
// statistics are written, then the game removed, and the player hears it works.
TEST_F(WriterTest, FailedWriteIsToldOnceAndTriedAgainInOrder) {
    ASSERT_TRUE(Storage::save_doc("stats.json", {{"n", 1}}, 1));
    put("game.json", R"({"version": 1})");
    bool full = true;
    Storage::set_fault_for_test(
        [&](Storage::Op op, const std::string&) { return full && op == Storage::Op::WRITE_TEMP; }, ENOSPC);
    Storage::set_background_writes(true);
    Storage::save_doc("stats.json", {{"n", 2}}, 1);
    Storage::delete_doc("game.json", "stats.json");
    Storage::save_doc("settings.json", {{"n", 1}}, 1);
    Storage::flush();
    EXPECT_EQ(json("stats.json")["n"], 1);
    EXPECT_TRUE(has("game.json"));
    EXPECT_FALSE(has("stats.json.tmp"));
    EXPECT_TRUE(Storage::has_failed_writes());
    EXPECT_TRUE(SaveHealth::failing());
    auto told = notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].failing);
    EXPECT_EQ(told[0].text.rfind("Your games can't be saved: the disk is full.", 0), 0u) << told[0].text;
    EXPECT_NE(told[0].text.find(dir), std::string::npos);

    full = false;
    Storage::retry_failed_writes();
    Storage::flush();
    EXPECT_EQ(json("stats.json")["n"], 2);
    EXPECT_FALSE(has("game.json"));
    EXPECT_EQ(json("settings.json")["n"], 1);
    EXPECT_FALSE(Storage::has_failed_writes());
    told = notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].failing);
    EXPECT_EQ(told[0].text, "Saving works again: your games are safe.");
}

// A newer save of a document replaces its failed one: the older content is never
// written later over the newer.
TEST_F(WriterTest, NewerSaveReplacesTheFailedOne) {
    Storage::set_fault_for_test([](Storage::Op op, const std::string&) { return op == Storage::Op::RENAME; },
                                EIO);
    EXPECT_FALSE(Storage::save_doc("doc.json", {{"n", 1}}, 1));
    Storage::set_fault_for_test(nullptr);
    EXPECT_TRUE(Storage::save_doc("doc.json", {{"n", 2}}, 1));
    Storage::retry_failed_writes();
    EXPECT_EQ(json("doc.json")["n"], 2);
    EXPECT_FALSE(Storage::has_failed_writes());
}

// Each kind of failure is told in its own words, once until saving works again.
TEST_F(WriterTest, EachKindOfFailureInPlainWords) {
    struct Case {
        int error;
        const char* said;
    };
    const Case cases[] = {
        {ENOSPC, "the disk is full."},
        {EDQUOT, "the disk is full."},
        {EROFS, "the data folder is on a read-only disk."},
        {EACCES, "the data folder may not be written to (permission denied)."},
        {EIO, "the disk reports an error ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        SaveHealth::reset();
        Storage::set_fault_for_test(
            [](Storage::Op op, const std::string&) { return op == Storage::Op::OPEN_TEMP; }, c.error);
        EXPECT_FALSE(Storage::save_doc("a.json", {{"n", 1}}, 1));
        EXPECT_FALSE(Storage::save_doc("b.json", {{"n", 1}}, 1));
        auto told = notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text.rfind(std::string("Your games can't be saved: ") + c.said, 0), 0u)
            << told[0].text;
    }
}

// The folder can't be made: the log and the player hear about the folder, not about a
// missing temporary file.
TEST_F(WriterTest, FolderThatCannotBeMadeIsNamedAsSuch) {
    put("a_file", "x");
    std::vector<std::string> log;
    Storage::set_log([&](const std::string& line) { log.push_back(line); });
    Storage::set_base_dir(file("a_file") + "/torvane");
    EXPECT_FALSE(Storage::save_doc("doc.json", {{"n", 1}}, 1));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("can't create the folder " + file("a_file") + "/torvane: ", 0), 0u) << log[0];
    auto told = notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text.rfind("Your games can't be saved: the data folder's path leads to a file", 0), 0u)
        << told[0].text;
    Storage::set_base_dir(file("a_file"));
    EXPECT_FALSE(Storage::save_doc("doc.json", {{"n", 1}}, 1));
    EXPECT_EQ(log.back().rfind("can't create the folder " + file("a_file") + ": ", 0), 0u) << log.back();
}

TEST_F(WriterTest, ASecondProcessFindsTheFolderInUse) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no processes to fork in a browser build";
#endif
    ASSERT_EQ(Storage::lock_dir(), Storage::Lock::HELD);
    auto in_child = [] {
        pid_t pid = ::fork();
        if (pid == 0) _exit(static_cast<int>(Storage::lock_dir()));
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? static_cast<Storage::Lock>(WEXITSTATUS(status))
                                 : Storage::Lock::UNAVAILABLE;
    };
    EXPECT_EQ(in_child(), Storage::Lock::IN_USE);
    Storage::unlock_dir();
    EXPECT_EQ(in_child(), Storage::Lock::HELD);
}

TEST_F(WriterTest, BlockedStorageTouchesNothing) {
    put("doc.json", "not json");
    put("other.json", R"({"version": 1})");
    Storage::set_writes_blocked(true);
    EXPECT_EQ(Storage::load_doc("doc.json", 1, {{"d", 1}}), (Dict{{"d", 1}}));
    EXPECT_EQ(text("doc.json"), "not json");  // not set aside
    EXPECT_FALSE(Storage::save_doc("doc.json", {{"n", 1}}, 1));
    Storage::delete_doc("other.json");
    EXPECT_TRUE(has("other.json"));
    EXPECT_FALSE(has("doc.json.corrupt"));
    EXPECT_FALSE(has("doc.json.tmp"));
}

}  // namespace
