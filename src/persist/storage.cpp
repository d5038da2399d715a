#include "persist/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "common/log.h"
#include "persist/doc_fields.h"

namespace {

std::string g_base_dir;
std::function<void()> g_after_write;
std::function<void(const std::string&)> g_log;
std::function<bool(Storage::Op, const std::string&)> g_fault;
// Documents whose backup was found written by a newer app while their main file was
// unusable. That backup is moved to N.newer at the next rotation instead of being
// removed, so the newer app's data survives two saves of this one.
std::set<std::string, std::less<>> g_newer_backups;

// Every file operation goes through these, so that tests can make one of them fail.
bool injected(Storage::Op op, const std::string& path) {
    if (g_fault && g_fault(op, path)) {
        errno = EIO;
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

// The whole text of a file. Only a regular file of at most MAX_DOC_BYTES is read:
// a FIFO would block start-up in open() and a link to /dev/zero would be read
// without end, so the type is looked at before opening (without blocking) and again
// on what was opened, and reading stops past the cap.
FileRead read_whole(const std::string& path, std::string& text) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileRead::MISSING : FileRead::UNREADABLE;
    if (!S_ISREG(st.st_mode) || st.st_size > Storage::MAX_DOC_BYTES) return FileRead::UNUSABLE;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileRead::MISSING : FileRead::UNREADABLE;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > Storage::MAX_DOC_BYTES) {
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
        if (text.size() > static_cast<size_t>(Storage::MAX_DOC_BYTES)) {  // it grew while read
            ::close(fd);
            return FileRead::UNUSABLE;
        }
    }
    ::close(fd);
    return FileRead::TEXT;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dir_or_dot() {
    return g_base_dir.empty() ? std::string(".") : g_base_dir;
}

void warn_cant_write(const std::string& path, int error) {
    std::string line = "can't write " + path + ": " + std::strerror(error);
    if (g_log)
        g_log(line);
    else
        warn("", line);
}

void after_write() {
    if (g_after_write) g_after_write();
}

}  // namespace

// ---- The directory ----

void Storage::set_base_dir(std::string dir) {
    g_base_dir = std::move(dir);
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
    // only a few levels deep. Deeper parts are dropped while parsing and the file
    // counts as unreadable.
    bool too_deep = false;
    auto limit_depth = [&](int depth, Dict::parse_event_t, Dict&) {
        if (depth <= MAX_DEPTH) return true;
        too_deep = true;
        return false;
    };
    Dict doc = Dict::parse(text.begin(), text.end(), limit_depth, false);  // empty text is no JSON
    if (too_deep || doc.is_discarded() || !doc.is_object()) return r;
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

// ---- Documents on disk ----

Dict Storage::load_doc(std::string_view name, int64_t current_version, const Dict& defaults,
                       const Migrate& migrate) {
    const std::string main_path = path(name);
    const std::string candidates[2] = {main_path, main_path + ".bak"};
    for (int i = 0; i < 2; ++i) {
        const bool is_main = i == 0;
        std::string text;
        const FileRead got = read_whole(candidates[i], text);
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
    _ensure_dir();
    Dict copy = data;
    if (!copy.is_object()) copy = Dict::object();
    copy["version"] = version;

    const std::string main_path = path(name);
    const std::string tmp_path = main_path + ".tmp";
    const std::string bak_path = main_path + ".bak";

    int fd = open_temp(tmp_path);
    if (fd < 0) {
        warn_cant_write(tmp_path, errno);
        return false;
    }
    // The temporary file reaches the disk before any rename, so a crash never
    // leaves a renamed but empty document.
    bool written = write_all(fd, tmp_path, to_text(copy));
    int write_errno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    if (!written) {
        warn_cant_write(tmp_path, write_errno);
        ::unlink(tmp_path.c_str());
        after_write();
        return false;
    }

    int dir_fd = open_dir(dir_or_dot());
    if (dir_fd < 0) {
        after_write();
        return false;
    }
    // A directory standing as the document is no document to keep as the backup:
    // rotating it would remove the good backup first and then fail.
    if (is_directory(main_path)) _set_aside(std::string(name), ".corrupt");
    if (is_directory(main_path)) {
        warn_cant_write(main_path, EISDIR);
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
    bool ok = rename_file(tmp_path, main_path);
    // The renames themselves become durable with the directory.
    ::fsync(dir_fd);
    ::close(dir_fd);
    after_write();
    return ok;
}

void Storage::delete_doc(std::string_view name) {
    int dir_fd = open_dir(dir_or_dot());
    if (dir_fd < 0) return;
    const std::string main_path = path(name);
    // The companions go first and durably, the document last: a deletion cut short
    // then leaves the document as last saved or nothing, never only the backup, which
    // loading would answer with the version before.
    for (const std::string& p : {main_path + ".tmp", main_path + ".bak"})
        if (file_exists(p)) remove_file(p);
    ::fsync(dir_fd);
    if (file_exists(main_path)) remove_file(main_path);
    ::fsync(dir_fd);
    ::close(dir_fd);
    after_write();
}

bool Storage::exists(std::string_view name) {
    return file_exists(path(name));
}

// ---- Hooks ----

void Storage::set_after_write(std::function<void()> hook) {
    g_after_write = std::move(hook);
}

void Storage::set_log(std::function<void(const std::string&)> sink) {
    g_log = std::move(sink);
}

void Storage::set_fault_for_test(std::function<bool(Op, const std::string&)> fails) {
    g_fault = std::move(fails);
}

// ---- Private ----

void Storage::_set_aside(const std::string& name, const char* suffix) {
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

bool Storage::_ensure_dir() {
    if (g_base_dir.empty()) return true;
    // Create each missing ancestor in turn, like mkdir -p.
    std::string dir = g_base_dir;
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
