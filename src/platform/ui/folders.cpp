// The runtime folder may live in a place other users can write to, so it is made with mkdir (which never
// follows a link and fails on any existing entry) and an existing entry is checked with lstat: another
// user can plant a link or a folder of theirs under our name, but cannot take ours away once it is made.
// When they did, or the runtime place cannot be written, the fallback is under the user's own cache
// folder: always the same place for the same user, so that every start finds the running one there.
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ui {
namespace {

// The value of an environment variable when it is an absolute path, else "".
std::string absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` a folder private to the user, or checks that it already is one: "" then, else the reason.
std::string makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return {};
    if (errno != EEXIST) return std::strerror(errno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link, not a folder";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::getuid()) return "it belongs to another user";
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return std::strerror(errno);
    // A folder on a read-only file system is of no use for the lock and the socket.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// Tries `folder` as the private folder: true when it is one; else its reason is added to `why`.
bool tryPrivateFolder(const std::string& folder, QString* why) {
    const std::string reason = makePrivateFolder(folder);
    if (reason.empty()) return true;
    if (why) {
        if (!why->isEmpty()) *why += QStringLiteral("; ");
        *why += QStringLiteral("\"%1\" cannot be used: %2")
                    .arg(QString::fromStdString(folder), QString::fromStdString(reason));
    }
    return false;
}

} // namespace

QString temporaryFolder(QString* why) {
    if (why) why->clear();
    std::string runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR");
    while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    if (!runtime.empty() && isDirectory(runtime)) {
        const std::string folder =
            (runtime == "/" ? std::string() : runtime) + "/photocutout-" + std::to_string(::getuid());
        if (tryPrivateFolder(folder, why)) return QString::fromStdString(folder);
    }
    QString cacheWhy;
    const QString cache = cacheFolder(&cacheWhy);
    if (cache.isEmpty()) {
        if (why) *why += (why->isEmpty() ? QString() : QStringLiteral("; ")) + cacheWhy;
        return {};
    }
    const std::string folder = cache.toStdString() + "/runtime";
    return tryPrivateFolder(folder, why) ? QString::fromStdString(folder) : QString();
}

QString cacheFolder(QString* why) {
    if (why) why->clear();
    std::string base = absoluteEnvironmentPath("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnvironmentPath("HOME");
        if (home.empty()) {
            if (why)
                *why = QStringLiteral("there is no cache folder: neither XDG_CACHE_HOME nor HOME is set");
            return {};
        }
        base = home + "/.cache";
    }
    const QString folder = QDir::cleanPath(QString::fromStdString(base) + QStringLiteral("/photocutout"));
    if (QFileInfo(folder).isDir()) return folder;
    std::error_code error;
    std::filesystem::create_directories(folder.toStdString(), error);
    if (error || !QFileInfo(folder).isDir()) {
        if (why)
            *why = QStringLiteral("the cache folder \"%1\" cannot be made: %2")
                       .arg(folder, QString::fromStdString(error ? error.message() : "it is not a folder"));
        return {};
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace ui
