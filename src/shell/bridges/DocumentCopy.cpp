// The document copy through SQLite's online backup into a temporary file renamed over the target.
#include "DocumentCopy.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// How long one step waits for the document store's writer before the copy is given up.
constexpr int kBusyTimeoutMs = 5000;

struct DatabaseCloser {
    // unique_ptr never calls the deleter for null, so only opened handles are closed, on every
    // return path.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// Returns false so callers can write return fail(...) or copied = fail(...); a null error drops
// the message.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// The folder named in error messages: "/a/b.db" gives "/a", "/b.db" gives "/", and "b.db" gives
// ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// sqlite3_open_v2 can return a handle even when it fails, so the handle is owned before the check
// and closed on return. Its message is preferred over the bare code text. The busy timeout lets
// each step wait up to 5 s for the writer's lock.
Database open(const std::string& path, int flags, std::string* error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database owned(db);
    if (rc != SQLITE_OK) {
        fail(error, "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return owned;
}

// The whole of `source` into `destination`, in one consistent read.
bool backup(sqlite3* source, sqlite3* destination, std::string* error) {
    // A step of -1 asks for all remaining pages at once. BUSY and LOCKED retry after 10 ms, and OK
    // means pages remain. Any other code ends the loop, where only DONE counts as success. finish
    // runs on every path so the backup is released.
    sqlite3_backup* run = sqlite3_backup_init(destination, "main", source, "main");
    if (!run) return fail(error, std::string("cannot start the copy: ") + sqlite3_errmsg(destination));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(run, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(run);
    if (rc != SQLITE_DONE) return fail(error, std::string("the copy failed: ") + sqlite3_errstr(rc));
    return true;
}

// A new empty file beside the target; its path, or "" with `error` set.
std::string makeTemporary(const std::string& targetPath, std::string* error) {
    // mkstemp rewrites the six trailing X's in place, so it needs a writable NUL-terminated
    // buffer. A name beside the target keeps both on one file system, as rename requires. The
    // descriptor is closed at once, because SQLite opens the empty file by path.
    std::string pattern = targetPath + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        fail(error, "cannot write in " + folderOf(targetPath) + ": " + std::strerror(errno));
        return {};
    }
    close(fd);
    return name.data();
}

// The file is reopened by path after SQLite closed it, so the fsync covers everything SQLite
// wrote.
bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Only the old target's permission bits carry over. With no target, the umask is read by setting
// it and restoring it: a 022 mask gives 0644.
void takePermissions(const std::string& temporary, const std::string& targetPath) {
    struct stat old {};
    if (stat(targetPath.c_str(), &old) == 0) {
        chmod(temporary.c_str(), old.st_mode & 07777);
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
}

} // namespace

bool copyDocument(const std::string& livePath, const std::string& targetPath, std::string* error) {
    if (livePath.empty() || targetPath.empty()) return fail(error, "no document path");
    if (livePath == targetPath) return fail(error, "the document cannot be saved over itself");
    struct stat live {};
    if (stat(livePath.c_str(), &live) != 0)
        return fail(error, "the document " + livePath + " does not exist");

    const std::string temporary = makeTemporary(targetPath, error);
    if (temporary.empty()) return false;
    bool copied = false;
    {
        // The destination is opened only when the source opened. Releasing it before the explicit
        // close lets its close error be checked without the deleter closing it again. The scope
        // closes both connections before the sync.
        Database source = open(livePath, SQLITE_OPEN_READONLY, error);
        Database destination = source ? open(temporary, SQLITE_OPEN_READWRITE, error) : nullptr;
        copied = destination && backup(source.get(), destination.get(), error);
        if (copied && sqlite3_close_v2(destination.release()) != SQLITE_OK)
            copied = fail(error, "cannot finish " + temporary);
    }
    if (copied && !syncFile(temporary)) copied = fail(error, "cannot flush " + temporary + " to the disk");
    if (copied) {
        takePermissions(temporary, targetPath);
        if (std::rename(temporary.c_str(), targetPath.c_str()) != 0)
            copied = fail(error, "cannot replace " + targetPath + ": " + std::strerror(errno));
    }
    // Every failure after makeTemporary reaches this point, so the partial file never remains.
    if (!copied) unlink(temporary.c_str());
    return copied;
}

} // namespace shell
