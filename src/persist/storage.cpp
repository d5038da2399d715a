#include "persist/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "common/log.h"
#include "persist/doc_fields.h"
#include "persist/save_health.h"

namespace {

std::string g_base_dir;
std::function<void()> g_after_write;
std::function<void(const std::string&)> g_log;
std::function<bool(Storage::Op, const std::string&)> g_fault;
int g_fault_errno = EIO;
std::atomic<uint64_t> g_generation{1};
bool g_blocked = false;  // another process holds the directory: nothing is written
int g_lock_fd = -1;
// Held around everything that touches the documents on disk, so that a load never
// meets a write of the writer thread half done.
std::recursive_mutex g_disk;

// One write or removal handed over, done in the order given.
struct WriteOp {
    enum Kind { SAVE, DELETE } kind = SAVE;
    std::string name;
    Dict document;      // SAVE: with its "version"
    std::string after;  // DELETE: waits while this document's last write failed
    uint64_t seq = 0;
    uint64_t generation = 0;  // the directory it was given for (see set_base_dir)
};

std::mutex g_mu;  // guards everything below
std::condition_variable g_wake, g_idle;
std::deque<WriteOp> g_queue;
std::vector<WriteOp> g_failed;  // writes to try again, in the order given
uint64_t g_seq = 0;
bool g_busy = false, g_stop = false, g_background = false;
bool g_retry_now = false;  // retry_failed_writes asked the writer
std::thread g_thread;
// How long the writer waits before trying failed writes again when nothing new comes.
constexpr auto RETRY_EVERY = std::chrono::seconds(3);

// Documents whose backup was found written by a newer app while their main file was
// unusable. That backup is moved to N.newer at the next rotation instead of being
// removed, so the newer app's data survives two saves of this one.
std::set<std::string, std::less<>> g_newer_backups;

// Every file operation goes through these, so that tests can make one of them fail.
bool injected(Storage::Op op, const std::string& path) {
    if (g_fault && g_fault(op, path)) {
        errno = g_fault_errno;
        return true;
    }
    return false;
}

// Creates the temporary file anew, never through whatever stands at its path: a
// symbolic link planted there would have the document written into its target, a
// FIFO would block. Exclusive creation refuses anything that exists; a leftover (a
// save cut short, a link, a FIFO) is removed itself, not what it points to, and the
// creation tried once more. A directory there can't be removed: the save fails.
int open_temp(const std::string& path) {
    if (injected(Storage::Op::OPEN_TEMP, path)) return -1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), flags, 0644);
    return fd;
}

int open_dir(const std::string& path) {
    if (injected(Storage::Op::OPEN_DIR, path)) return -1;
    return ::open(path.c_str(), O_RDONLY);
}

bool rename_file(const std::string& from, const std::string& to) {
    if (injected(Storage::Op::RENAME, to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& path) {
    if (injected(Storage::Op::REMOVE, path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes everything and makes it durable; false with errno set on any failure.
bool write_all(int fd, const std::string& path, const std::string& text) {
    if (injected(Storage::Op::WRITE_TEMP, path)) return false;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

// What reading one candidate file gave.
enum class FileRead {
    TEXT,        // its whole text
    MISSING,     // nothing there (a dangling link too)
    UNREADABLE,  // a file that can't be opened or read (no permission): left alone
    UNUSABLE,    // no regular file (a directory, FIFO, device) or above the size cap
};

// The whole text of a file. Only a regular file of at most `max_bytes` is read:
// a FIFO would block start-up in open() and a link to /dev/zero would be read
// without end, so the type is looked at before opening (without blocking) and again
// on what was opened, and reading stops past the cap.
FileRead read_whole(const std::string& path, std::string& text, int64_t max_bytes) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileRead::MISSING : FileRead::UNREADABLE;
    if (!S_ISREG(st.st_mode) || st.st_size > max_bytes) return FileRead::UNUSABLE;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileRead::MISSING : FileRead::UNREADABLE;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_bytes) {
        ::close(fd);
        return FileRead::UNUSABLE;
    }
    text.clear();
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return FileRead::UNREADABLE;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(max_bytes)) {  // it grew while read
            ::close(fd);
            return FileRead::UNUSABLE;
        }
    }
    ::close(fd);
    return FileRead::TEXT;
}

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings
// don't count); stops counting once past the limit.
int nesting(std::string_view text) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > Storage::MAX_DEPTH) break;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dir_or_dot() {
    return g_base_dir.empty() ? std::string(".") : g_base_dir;
}

const char* const MAKING_FOLDER = "can't create the folder";

void log_line(const std::string& line) {
    if (g_log)
        g_log(line);
    else
        warn("", line);
}

void warn_cant_write(const std::string& path, int error) {
    log_line("can't write " + path + ": " + std::strerror(error));
}

// A write that failed: the log line, and what the player is told.
// `what` names the step when it is no writing ("can't remove", "can't rename X to").
void failed(const std::string& path, int error, const std::string& what = "") {
    if (what.empty())
        warn_cant_write(path, error);
    else
        log_line(what + " " + path + ": " + std::strerror(error));
    SaveHealth::report_failure(SaveHealth::classify(error, what == MAKING_FOLDER), dir_or_dot(), error);
}

void after_write() {
    if (g_after_write) g_after_write();
}

}  // namespace

// ---- The directory ----

void Storage::set_base_dir(std::string dir) {
    flush();
    std::lock_guard<std::recursive_mutex> disk(g_disk);
    g_base_dir = std::move(dir);
    ++g_generation;
    std::lock_guard<std::mutex> lock(g_mu);
    g_failed.clear();  // they were another folder's
}
const std::string& Storage::base_dir() {
    return g_base_dir;
}

std::string Storage::path(std::string_view name) {
    if (g_base_dir.empty()) return std::string(name);
    std::string p = g_base_dir;
    if (p.back() != '/') p += '/';
    p += name;
    return p;
}

// ---- Documents in memory ----

Storage::Reading Storage::read_text(std::string_view text, int64_t current_version, const Migrate& migrate) {
    Reading r;
    // Copying and writing JSON recurse once per level, so a hostile file nested a
    // million levels deep would overflow the stack later; the app's documents are
    // only a few levels deep. A text nested deeper than MAX_DEPTH is unreadable,
    // found by one pass over it before parsing (the parser's own callback for this
    // costs time in the square of a long array's length).
    if (nesting(text) > MAX_DEPTH) return r;
    Dict doc = Dict::parse(text.begin(), text.end(), nullptr, false);  // empty text is no JSON
    if (doc.is_discarded() || !doc.is_object()) return r;
    int64_t version = DocFields::int_field(doc, "version", 0);
    if (version > current_version) {
        r.kind = Reading::NEWER;
        return r;
    }
    if (version < current_version && migrate) {
        doc = migrate(std::move(doc), version);
        if (!doc.is_object()) {
            r.kind = Reading::REJECTED;
            return r;
        }
    }
    doc["version"] = current_version;
    r.kind = Reading::OK;
    r.document = std::move(doc);
    return r;
}

std::string Storage::to_text(const Dict& document) {
    // Invalid UTF-8 in a string is written as U+FFFD instead of aborting the dump.
    return document.dump(1, ' ', false, Dict::error_handler_t::replace);
}

// ---- The writer ----

namespace {

bool has_failed(const std::string& name) {
    for (const WriteOp& f : g_failed)
        if (f.name == name) return true;
    return false;
}

bool queued(const std::string& name) {
    for (const WriteOp& q : g_queue)
        if (q.name == name) return true;
    return false;
}

// Runs one operation on the disk; false when it failed (and should be tried again).
bool run_op(const WriteOp& op) {
    std::lock_guard<std::recursive_mutex> disk(g_disk);
    if (op.generation != g_generation) return true;  // another directory's: dropped
    if (op.kind == WriteOp::SAVE) return Storage::_write_now(op.name, op.document);
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!op.after.empty() && has_failed(op.after)) return false;
    }
    return Storage::_delete_now(op.name);
}

// Runs the failed operations again and then `next` (when given), keeping what
// fails for later unless a newer operation on the same document is waiting.
void run_batch(const WriteOp* next) {
    std::vector<WriteOp> batch;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        batch.swap(g_failed);
    }
    if (next) batch.push_back(*next);
    for (WriteOp& op : batch) {
        // A failed write of another document before this one is still failed: an
        // operation that waits for it sees it.
        const bool ok = run_op(op);
        if (ok) continue;
        std::lock_guard<std::mutex> lock(g_mu);
        if (!queued(op.name) && !has_failed(op.name)) g_failed.push_back(std::move(op));
    }
}

void writer_main() {
    std::unique_lock<std::mutex> lock(g_mu);
    for (;;) {
        if (g_queue.empty() && !g_stop) {
            auto woken = [] { return g_stop || g_retry_now || !g_queue.empty(); };
            if (g_failed.empty())
                g_wake.wait(lock, woken);
            else
                g_wake.wait_for(lock, RETRY_EVERY, woken);
        }
        g_retry_now = false;
        if (g_queue.empty() && g_stop) break;
        std::optional<WriteOp> op;
        if (!g_queue.empty()) {
            op = std::move(g_queue.front());
            g_queue.pop_front();
        }
        g_busy = true;
        lock.unlock();
        run_batch(op ? &*op : nullptr);
        lock.lock();
        g_busy = false;
        g_idle.notify_all();
    }
}

// Hands an operation over: to the writer thread, or done at once without one.
void submit(WriteOp op) {
    std::unique_lock<std::mutex> lock(g_mu);
    op.seq = ++g_seq;
    op.generation = g_generation;
    // A newer operation on a document makes its failed one moot.
    std::erase_if(g_failed, [&](const WriteOp& f) { return f.name == op.name; });
    if (!g_background) {
        lock.unlock();
        run_batch(&op);
        return;
    }
    // A save waiting at the end of the queue is replaced by a newer save of the same
    // document; anywhere else the order would change.
    if (op.kind == WriteOp::SAVE && !g_queue.empty() && g_queue.back().kind == WriteOp::SAVE &&
        g_queue.back().name == op.name)
        g_queue.back() = std::move(op);
    else
        g_queue.push_back(std::move(op));
    g_wake.notify_one();
}

}  // namespace

void Storage::set_background_writes(bool on) {
#ifdef __EMSCRIPTEN__
    on = false;  // no threads in the page; its file system is in memory anyway
#endif
    std::unique_lock<std::mutex> lock(g_mu);
    if (on == g_background) return;
    if (on) {
        g_background = true;
        g_stop = false;
        g_thread = std::thread(writer_main);
        return;
    }
    g_stop = true;
    g_wake.notify_one();
    lock.unlock();
    g_thread.join();
    lock.lock();
    g_background = false;
    g_stop = false;
}

void Storage::flush() {
    std::unique_lock<std::mutex> lock(g_mu);
    g_idle.wait(lock, [] { return !g_background || (g_queue.empty() && !g_busy && !g_retry_now); });
}

bool Storage::has_failed_writes() {
    std::lock_guard<std::mutex> lock(g_mu);
    return !g_failed.empty();
}

void Storage::retry_failed_writes() {
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (g_failed.empty()) return;
        if (g_background) {
            g_retry_now = true;
            g_wake.notify_one();
            return;
        }
    }
    run_batch(nullptr);
}

// ---- Documents on disk ----

Dict Storage::load_doc(std::string_view name, int64_t current_version, const Dict& defaults,
                       const Migrate& migrate, int64_t max_bytes) {
    flush();
    std::lock_guard<std::recursive_mutex> disk(g_disk);
    const std::string main_path = path(name);
    const std::string candidates[2] = {main_path, main_path + ".bak"};
    for (int i = 0; i < 2; ++i) {
        const bool is_main = i == 0;
        std::string text;
        const FileRead got = read_whole(candidates[i], text, max_bytes);
        if (got == FileRead::MISSING || got == FileRead::UNREADABLE) continue;
        Reading r;  // a file that is no document reads as corrupt
        if (got == FileRead::TEXT) r = read_text(text, current_version, migrate);
        switch (r.kind) {
            case Reading::OK:
                return std::move(r.document);
            case Reading::CORRUPT:
                if (is_main) _set_aside(std::string(name), ".corrupt");
                continue;
            case Reading::NEWER:
                // A newer app's document is kept whole; an older backup is not a
                // substitute for it.
                if (is_main)
                    _set_aside(std::string(name), ".newer");
                else
                    g_newer_backups.emplace(name);
                return defaults;
            case Reading::REJECTED:
                continue;
        }
    }
    return defaults;
}

bool Storage::save_doc(std::string_view name, const Dict& data, int64_t version) {
    if (g_blocked) return false;
    WriteOp op;
    op.kind = WriteOp::SAVE;
    op.name = std::string(name);
    op.document = data.is_object() ? data : Dict::object();
    op.document["version"] = version;
    bool background;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        background = g_background;
    }
    if (background) {
        submit(std::move(op));
        return true;
    }
    submit(op);
    std::lock_guard<std::mutex> lock(g_mu);
    return !has_failed(op.name);
}

bool Storage::_write_now(const std::string& name, const Dict& document) {
    if (const int error = _ensure_dir()) {
        failed(g_base_dir, error, MAKING_FOLDER);
        return false;
    }
    const std::string main_path = path(name);
    const std::string tmp_path = main_path + ".tmp";
    const std::string bak_path = main_path + ".bak";

    int fd = open_temp(tmp_path);
    if (fd < 0) {
        failed(tmp_path, errno);
        return false;
    }
    // The temporary file reaches the disk before any rename, so a crash never
    // leaves a renamed but empty document.
    bool written = write_all(fd, tmp_path, to_text(document));
    int write_errno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    if (!written) {
        failed(tmp_path, write_errno);
        ::unlink(tmp_path.c_str());
        after_write();
        return false;
    }

    int dir_fd = open_dir(dir_or_dot());
    if (dir_fd < 0) {
        failed(dir_or_dot(), errno);
        after_write();
        return false;
    }
    // A directory standing as the document is no document to keep as the backup:
    // rotating it would remove the good backup first and then fail.
    if (is_directory(main_path)) _set_aside(name, ".corrupt");
    if (is_directory(main_path)) {
        failed(main_path, EISDIR);
        ::unlink(tmp_path.c_str());
        ::close(dir_fd);
        after_write();
        return false;
    }
    if (file_exists(main_path)) {
        if (file_exists(bak_path)) {
            auto protected_bak = g_newer_backups.find(name);
            if (protected_bak != g_newer_backups.end()) {
                const std::string newer_path = main_path + ".newer";
                if (file_exists(newer_path)) remove_file(newer_path);
                rename_file(bak_path, newer_path);
                g_newer_backups.erase(protected_bak);
            }
            if (file_exists(bak_path)) remove_file(bak_path);
        }
        rename_file(main_path, bak_path);
    }
    errno = 0;
    bool ok = rename_file(tmp_path, main_path);
    const int rename_errno = errno;
    // The renames themselves become durable with the directory.
    ::fsync(dir_fd);
    ::close(dir_fd);
    after_write();
    if (!ok)
        failed(main_path, rename_errno ? rename_errno : EIO, "can't rename " + tmp_path + " to");
    else if (SaveHealth::writes_are_saves())
        SaveHealth::report_success();
    return ok;
}

void Storage::delete_doc(std::string_view name, std::string_view after) {
    if (g_blocked) return;
    WriteOp op;
    op.kind = WriteOp::DELETE;
    op.name = std::string(name);
    op.after = std::string(after);
    submit(std::move(op));
}

bool Storage::_delete_now(const std::string& name) {
    int dir_fd = open_dir(dir_or_dot());
    if (dir_fd < 0) {
        // Nothing to remove where there is no folder.
        if (errno == ENOENT) return true;
        failed(dir_or_dot(), errno);
        return false;
    }
    const std::string main_path = path(name);
    // The companions go first and durably, the document last: a deletion cut short
    // then leaves the document as last saved or nothing, never only the backup, which
    // loading would answer with the version before.
    bool ok = true;
    int error = 0;
    std::string failed_path;
    for (const std::string& p : {main_path + ".tmp", main_path + ".bak"})
        if (ok && file_exists(p) && !remove_file(p)) ok = false, error = errno, failed_path = p;
    ::fsync(dir_fd);
    if (ok && file_exists(main_path) && !remove_file(main_path))
        ok = false, error = errno, failed_path = main_path;
    ::fsync(dir_fd);
    ::close(dir_fd);
    after_write();
    if (!ok) failed(failed_path, error, "can't remove");
    return ok;
}

bool Storage::exists(std::string_view name) {
    flush();
    std::lock_guard<std::recursive_mutex> disk(g_disk);
    return file_exists(path(name));
}

// ---- One writer per directory ----

Storage::Lock Storage::lock_dir() {
    unlock_dir();
    if (_ensure_dir() != 0) return Lock::UNAVAILABLE;
    const std::string lock_path = path(LOCK_NAME);
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return Lock::UNAVAILABLE;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Lock::UNAVAILABLE;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::IN_USE : Lock::UNAVAILABLE;
    }
    g_lock_fd = fd;
    return Lock::HELD;
}

void Storage::unlock_dir() {
    if (g_lock_fd < 0) return;
    ::close(g_lock_fd);  // closing ends the lock
    g_lock_fd = -1;
}

void Storage::set_writes_blocked(bool blocked) {
    g_blocked = blocked;
}

bool Storage::writes_blocked() {
    return g_blocked;
}

// ---- Hooks ----

void Storage::set_after_write(std::function<void()> hook) {
    g_after_write = std::move(hook);
}

void Storage::set_log(std::function<void(const std::string&)> sink) {
    g_log = std::move(sink);
}

void Storage::set_fault_for_test(std::function<bool(Op, const std::string&)> fails, int error) {
    g_fault = std::move(fails);
    g_fault_errno = error;
}

uint64_t Storage::generation() {
    return g_generation;
}

// ---- Private ----

void Storage::_set_aside(const std::string& name, const char* suffix) {
    if (g_blocked) return;
    std::lock_guard<std::recursive_mutex> disk(g_disk);
    const std::string main_path = path(name);
    if (!file_exists(main_path)) return;
    int dir_fd = open_dir(dir_or_dot());
    if (dir_fd < 0) return;
    const std::string target = main_path + suffix;
    if (file_exists(target)) remove_file(target);
    rename_file(main_path, target);
    ::fsync(dir_fd);
    ::close(dir_fd);
    after_write();
}

int Storage::_ensure_dir() {
    if (g_base_dir.empty()) return 0;
    // Create each missing ancestor in turn, like mkdir -p.
    std::string dir = g_base_dir;
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}
