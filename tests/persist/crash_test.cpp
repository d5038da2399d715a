// Saving survives being killed at any moment: a child process saves a document in
// a tight loop and is killed with SIGKILL at random times; after each kill, loading
// must give the last completed document or the one being written, never the
// defaults and never a corrupt file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/rng.h"
#include "persist/storage.h"
#include "support/temp_dir.h"

namespace {

// The numbers the child publishes: the save it began and the last one that
// returned true. Shared memory survives the child's death.
struct Progress {
    std::atomic<int64_t> started;
    std::atomic<int64_t> done;
};

Dict document_number(int64_t n) {
    // A payload of varying length, so that a torn write cannot pass for a whole one.
    return Dict{{"n", n}, {"check", n * 31}, {"payload", std::string(static_cast<size_t>(n % 700), 'x')}};
}

[[noreturn]] void save_forever(Progress* progress, int64_t from) {
    alarm(10);  // never outlive a parent that died
    for (int64_t n = from;; ++n) {
        progress->started.store(n);
        if (Storage::save_doc("doc.json", document_number(n), 1)) progress->done.store(n);
    }
}

class CrashTest : public TempDirTest {};

TEST_F(CrashTest, KilledSavesLeaveTheOldOrTheNewDocument) {
    void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Progress* progress = new (shared) Progress{};

    ASSERT_TRUE(Storage::save_doc("doc.json", document_number(0), 1));
    const Dict defaults = {{"defaults", true}};
    Rng rng(20261230);
    int64_t last = 0;
    int kills = 0, got_new = 0, got_previous = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (kills < 400 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(6)) {
        progress->started.store(last);
        progress->done.store(last);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) save_forever(progress, last + 1);
        usleep(static_cast<useconds_t>(rng.range(200, 4000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        const int64_t started = progress->started.load(), done = progress->done.load();
        Dict got = Storage::load_doc("doc.json", 1, defaults);
        ASSERT_TRUE(got.contains("n")) << "defaults after kill " << kills;
        const int64_t n = got["n"].get<int64_t>();
        ASSERT_EQ(got,
                  [&] {
                      Dict d = document_number(n);
                      d["version"] = 1;
                      return d;
                  }())
            << "torn document after kill " << kills;
        ASSERT_TRUE(n == done || n == started) << "got " << n << ", done " << done << ", started " << started;
        ASSERT_FALSE(has("doc.json.corrupt"));
        ++(n != done ? got_new : got_previous);
        last = n;
    }
    munmap(shared, sizeof(Progress));
    std::printf(
        "crash test: %d kills, %lld saves completed, loaded the new document %d times, "
        "the previous %d times\n",
        kills, static_cast<long long>(last), got_new, got_previous);
    EXPECT_GE(kills, 100);
}

// A deletion cut short must never bring back an older document: were the main file
// removed before its backup, a kill in between would leave only the backup, and
// loading would answer the game before the last saved one (a finished game came
// back as an unfinished one two plies earlier). For each removal, the run dies
// there (that removal and every later one fail) and the load must give the last
// saved document or nothing.
TEST_F(CrashTest, DeletionCutShortNeverBringsBackAnOlderDocument) {
    const Dict defaults = {{"defaults", true}};
    for (const char* dies_at : {"doc.json", "doc.json.bak", "doc.json.tmp"}) {
        SCOPED_TRACE(dies_at);
        ASSERT_TRUE(Storage::save_doc("doc.json", document_number(1), 1));
        ASSERT_TRUE(Storage::save_doc("doc.json", document_number(2), 1));
        std::ofstream(file("doc.json.tmp")) << "{\"n\": 3";  // a save cut short
        ASSERT_TRUE(has("doc.json.bak"));
        bool dead = false;
        const std::string fatal = file(dies_at);
        Storage::set_fault_for_test([&](Storage::Op op, const std::string& path) {
            if (op == Storage::Op::REMOVE && path == fatal) dead = true;
            return dead && op == Storage::Op::REMOVE;
        });
        Storage::delete_doc("doc.json");
        Storage::set_fault_for_test(nullptr);

        Dict got = Storage::load_doc("doc.json", 1, defaults);
        if (got.contains("n"))
            EXPECT_EQ(got["n"], 2) << "an older document came back";
        else
            EXPECT_EQ(got, defaults);
        Storage::delete_doc("doc.json");
        EXPECT_FALSE(has("doc.json") || has("doc.json.bak") || has("doc.json.tmp"));
    }
}

}  // namespace
