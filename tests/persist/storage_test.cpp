// The document storage on disk: rotation through the backup, recovery from it,
// setting unreadable and newer documents aside, migration, and what each failing
// file operation leaves behind.
#include "persist/storage.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace {

const Dict DEFAULTS = {{"fallback", true}};
const char* DOC = "doc.json";

class StorageTest : public TempDirTest {};

// A test's temporary directory that can't be made fails that test and hands out no
// folder at all: falling back to the temporary directory itself once let a test's
// clean-up remove everything in it.
TEST(TempDir, OneThatCantBeMadeFailsTheTestAndGivesNoFolder) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build catches no exceptions";
#else
    const char* had = std::getenv("TMPDIR");
    const std::string saved = had ? had : "";
    ::setenv("TMPDIR", "/no-such-folder-torvane", 1);
    testing::TestPartResultArray failures;
    std::string got = "(none)";
    bool threw = false;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        try {
            got = temp_dir("torvane_x_");
        } catch (const std::runtime_error&) {
            threw = true;
        }
    }
    if (had)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(threw) << "handed out " << got;
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("/no-such-folder-torvane/torvane_x_"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
#endif
}

TEST_F(StorageTest, PathJoinsWithOneSeparator) {
    Storage::set_base_dir("/data/x");
    EXPECT_EQ(Storage::path("a.json"), "/data/x/a.json");
    Storage::set_base_dir("/data/x/");
    EXPECT_EQ(Storage::path("a.json"), "/data/x/a.json");
    Storage::set_base_dir("");
    EXPECT_EQ(Storage::path("a.json"), "a.json");
}

TEST_F(StorageTest, FirstSaveMakesNoBackupSecondKeepsTheFirst) {
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 3));
    EXPECT_FALSE(has("doc.json.bak"));
    EXPECT_FALSE(has("doc.json.tmp"));
    EXPECT_EQ(json(DOC), (Dict{{"n", 1}, {"version", 3}}));
    // One space per level on disk.
    EXPECT_NE(text(DOC).find("\n \"n\": 1"), std::string::npos);

    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 2}}, 3));
    EXPECT_EQ(json(DOC)["n"], 2);
    EXPECT_EQ(json("doc.json.bak")["n"], 1);
    EXPECT_FALSE(has("doc.json.tmp"));
}

TEST_F(StorageTest, SaveLeavesTheCallersMapAlone) {
    Dict data = {{"n", 1}, {"version", 7}};
    ASSERT_TRUE(Storage::save_doc(DOC, data, 1));
    EXPECT_EQ(data["version"], 7);
    EXPECT_EQ(json(DOC)["version"], 1);
}

TEST_F(StorageTest, LoadFallsBackToTheBackupWhenTheMainFileIsMissing) {
    put("doc.json.bak", R"({"n": 5, "version": 1})");
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS), (Dict{{"n", 5}, {"version", 1}}));
    // exists() looks at the main file only.
    EXPECT_FALSE(Storage::exists(DOC));
}

TEST_F(StorageTest, NothingOnDiskGivesTheDefaults) {
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS), DEFAULTS);
}

// Each main file that is no JSON object is set aside as .corrupt (replacing an
// older one) and the backup is read.
TEST_F(StorageTest, UnreadableMainFileIsSetAsideAndTheBackupRead) {
    for (const char* bad : {"", "[]", "{\"n\": ", "17", "\"text\"", "null", "\xff\xfe{}"}) {
        SCOPED_TRACE(bad);
        put("doc.json.corrupt", "older corrupt");
        put(DOC, bad);
        put("doc.json.bak", R"({"n": 4, "version": 1})");
        EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS)["n"], 4);
        EXPECT_FALSE(has(DOC));
        EXPECT_EQ(text("doc.json.corrupt"), bad);
    }
}

TEST_F(StorageTest, UnreadableBackupIsLeftInPlace) {
    put(DOC, "garbage");
    put("doc.json.bak", "also garbage");
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS), DEFAULTS);
    EXPECT_EQ(text("doc.json.bak"), "also garbage");
    EXPECT_FALSE(has("doc.json.bak.corrupt"));
}

TEST_F(StorageTest, SaveAfterSettingAsideLeavesTheBackupUntouched) {
    put(DOC, "garbage");
    put("doc.json.bak", R"({"n": 4, "version": 1})");
    Storage::load_doc(DOC, 1, DEFAULTS);
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 5}}, 1));
    EXPECT_EQ(json(DOC)["n"], 5);
    EXPECT_EQ(json("doc.json.bak")["n"], 4);
}

TEST_F(StorageTest, NewerMainFileIsSetAsideWithoutReadingTheBackup) {
    put(DOC, R"({"n": 9, "version": 2})");
    put("doc.json.newer", "older newer");
    put("doc.json.bak", R"({"n": 4, "version": 1})");
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS), DEFAULTS);
    EXPECT_FALSE(has(DOC));
    EXPECT_EQ(json("doc.json.newer")["n"], 9);
    EXPECT_EQ(json("doc.json.bak")["n"], 4);
}

// A newer app's document that only survives as the backup is not lost to the
// rotation of the next saves: it ends up as .newer.
TEST_F(StorageTest, NewerBackupSurvivesTheNextSaves) {
    put("doc.json.bak", R"({"n": 9, "version": 2})");
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS), DEFAULTS);
    EXPECT_EQ(json("doc.json.bak")["n"], 9);
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 2}}, 1));
    EXPECT_EQ(json("doc.json.newer")["n"], 9);
    EXPECT_EQ(json("doc.json.bak")["n"], 1);
    EXPECT_EQ(json(DOC)["n"], 2);
}

TEST_F(StorageTest, MigrationSeesTheFoundVersionAndCanReject) {
    put(DOC, R"({"old": 1})");
    put("doc.json.bak", R"({"old": 2, "version": 1})");
    std::vector<int64_t> seen;
    auto migrate = [&](Dict doc, int64_t version) -> Dict {
        seen.push_back(version);
        if (doc["old"] == 1) return nullptr;  // reject the main file
        return Dict{{"new", doc["old"]}};
    };
    Dict got = Storage::load_doc(DOC, 3, DEFAULTS, migrate);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(got, (Dict{{"new", 2}, {"version", 3}}));
    // A rejected document is not corrupt: it stays where it is.
    EXPECT_TRUE(has(DOC));
}

TEST_F(StorageTest, DeleteKeepsTheSetAsideFiles) {
    for (const char* f : {"doc.json", "doc.json.bak", "doc.json.tmp", "doc.json.corrupt", "doc.json.newer"})
        put(f, "{}");
    int writes = 0;
    Storage::set_after_write([&] { ++writes; });
    Storage::delete_doc(DOC);
    EXPECT_FALSE(has(DOC));
    EXPECT_FALSE(has("doc.json.bak"));
    EXPECT_FALSE(has("doc.json.tmp"));
    EXPECT_TRUE(has("doc.json.corrupt"));
    EXPECT_TRUE(has("doc.json.newer"));
    EXPECT_EQ(writes, 1);
}

TEST_F(StorageTest, FirstSaveCreatesMissingDirectories) {
    Storage::set_base_dir(dir + "/a/b/c");
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    EXPECT_EQ(json("a/b/c/doc.json")["n"], 1);
}

TEST_F(StorageTest, EverySaveIsFollowedByTheWriteHook) {
    int writes = 0;
    Storage::set_after_write([&] { ++writes; });
    Storage::save_doc(DOC, {{"n", 1}}, 1);
    Storage::save_doc(DOC, {{"n", 2}}, 1);
    EXPECT_EQ(writes, 2);
}

// ---- Failure rows ----

// Root ignores permission bits, so a directory standing where the temporary file
// goes is what makes it impossible to open.
TEST_F(StorageTest, TemporaryFileThatCannotBeOpenedChangesNothing) {
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 2}}, 1));
    ASSERT_EQ(::mkdir(file("doc.json.tmp").c_str(), 0755), 0);
    std::vector<std::string> log;
    Storage::set_log([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(Storage::save_doc(DOC, {{"n", 3}}, 1));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("can't write " + file("doc.json.tmp") + ": ", 0), 0u) << log[0];
    EXPECT_GT(log[0].size(), ("can't write " + file("doc.json.tmp") + ": ").size());
    EXPECT_EQ(json(DOC)["n"], 2);
    EXPECT_EQ(json("doc.json.bak")["n"], 1);
}

TEST_F(StorageTest, FailedWriteOfTheTemporaryFileChangesNothing) {
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    Storage::set_fault_for_test(
        [](Storage::Op op, const std::string&) { return op == Storage::Op::WRITE_TEMP; });
    std::vector<std::string> log;
    Storage::set_log([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(Storage::save_doc(DOC, {{"n", 2}}, 1));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("can't write ", 0), 0u);
    EXPECT_EQ(json(DOC)["n"], 1);
    EXPECT_FALSE(has("doc.json.bak"));
    EXPECT_FALSE(has("doc.json.tmp"));
}

TEST_F(StorageTest, DirectoryThatCannotBeOpenedLeavesTheTemporaryFile) {
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    Storage::set_fault_for_test(
        [](Storage::Op op, const std::string&) { return op == Storage::Op::OPEN_DIR; });
    EXPECT_FALSE(Storage::save_doc(DOC, {{"n", 2}}, 1));
    EXPECT_EQ(json(DOC)["n"], 1);
    EXPECT_FALSE(has("doc.json.bak"));
    EXPECT_EQ(json("doc.json.tmp")["n"], 2);
    // Deleting needs the directory too.
    Storage::delete_doc(DOC);
    EXPECT_TRUE(has(DOC));
    // Once the directory opens again, the next save replaces the leftover.
    Storage::set_fault_for_test(nullptr);
    EXPECT_TRUE(Storage::save_doc(DOC, {{"n", 3}}, 1));
    EXPECT_EQ(json(DOC)["n"], 3);
    EXPECT_FALSE(has("doc.json.tmp"));
}

TEST_F(StorageTest, FailedFinalRenameLeavesThePreviousDocumentAsTheBackup) {
    ASSERT_TRUE(Storage::save_doc(DOC, {{"n", 1}}, 1));
    const std::string main_path = file(DOC);
    Storage::set_fault_for_test(
        [&](Storage::Op op, const std::string& to) { return op == Storage::Op::RENAME && to == main_path; });
    EXPECT_FALSE(Storage::save_doc(DOC, {{"n", 2}}, 1));
    EXPECT_FALSE(has(DOC));
    EXPECT_EQ(json("doc.json.bak")["n"], 1);
    Storage::set_fault_for_test(nullptr);
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS)["n"], 1);
    // The app carries on: the next save puts a document in place again.
    EXPECT_TRUE(Storage::save_doc(DOC, {{"n", 3}}, 1));
    EXPECT_EQ(Storage::load_doc(DOC, 1, DEFAULTS)["n"], 3);
    EXPECT_EQ(json("doc.json.bak")["n"], 1);
}

}  // namespace
