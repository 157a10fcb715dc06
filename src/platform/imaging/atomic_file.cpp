// The partial file is made by mkostemp next to the target (a rename is atomic only within one file
// system), locked at once, written in full with every short write and EINTR handled, synced, and only
// then renamed.
//
// Telling a stale partial file from one being written: the writer locks its file before it writes a byte
// and keeps the lock until the file is renamed or removed, and the lock goes with its process. So a
// partial file with content whose lock can be taken has no live writer. An empty one may be in the
// moment between its creation and its writer's flock; the minimum age covers that moment.
#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {
namespace {

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// The mode for a new file: the old file's, else 0666 less the process's umask (read from /proc, since
// umask() can only be read by changing it, which is not safe with other threads running).
mode_t newFileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr char kPartialMarker[] = ".photocutout-partial-";
constexpr std::size_t kRandomLength = 6; // mkostemp's XXXXXX

// The mkostemp template of the partial file for the file `name`.
std::string partialTemplate(const std::string& name) {
    const std::string marker = kPartialMarker;
    const std::size_t fixed = 1 + marker.size() + kRandomLength;
    const std::size_t room = NAME_MAX > fixed ? NAME_MAX - fixed : 0;
    return "." + name.substr(0, room) + marker + std::string(kRandomLength, 'X');
}

bool isRandomCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes `path` when it is still the partial file `expected` named and no write holds it; the lock is
// held across the unlink, so no writer can take the file meanwhile.
bool removeIfUnheld(const std::string& path, const struct stat& expected) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

} // namespace

bool isPartialFileName(const std::string& name) {
    const std::string marker = kPartialMarker;
    if (name.size() < 1 + marker.size() + kRandomLength || name[0] != '.') return false;
    const std::size_t markerAt = name.size() - kRandomLength - marker.size();
    if (markerAt < 1 || name.compare(markerAt, marker.size(), marker) != 0) return false;
    return std::all_of(name.end() - std::ptrdiff_t(kRandomLength), name.end(), isRandomCharacter);
}

int removeStalePartialFiles(const std::string& folder, std::chrono::seconds minimumAge) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!isPartialFileName(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (st.st_size == 0 && now - st.st_mtime < minimumAge.count()) continue;
        if (removeIfUnheld(path, st)) ++removed;
    }
    return removed;
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        errno = EISDIR;
        return fail(error, "cannot write \"" + path + "\"");
    }
    std::string temporary = folder + "/" + partialTemplate(name);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot create a file in \"" + folder + "\"");
    // The lock tells removeStalePartialFiles that this file is being written; it belongs to the open file,
    // so a second descriptor keeps it past the close that reports the write's errors, until the rename.
    // A file system without locks leaves the file unlocked, and there no cleaner can lock it either.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const bool written =
        writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, newFileMode(path)) == 0 && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    bool replaced = false;
    if (!written || !closed) {
        errno = written ? errno : savedErrno;
        fail(error, "cannot write \"" + path + "\"");
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(error, "cannot replace \"" + path + "\"");
    } else {
        replaced = true;
    }
    if (!replaced) ::unlink(temporary.c_str());
    if (lockHolder >= 0) ::close(lockHolder);
    return replaced;
}

} // namespace imaging
