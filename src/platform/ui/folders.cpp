// The temporary folder lives in a world-writable place (/tmp), so it is made with mkdir (which never
// follows a link and fails on any existing entry) and an existing entry is checked with lstat: another
// user can plant a link or a folder of theirs under our name, but cannot take ours away once it is made
// (/tmp is sticky).
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <string>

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

// Makes `path` a folder private to the user, or checks that it already is one.
bool makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

} // namespace

QString temporaryFolder() {
    std::string parent = absoluteEnvironmentPath("XDG_RUNTIME_DIR");
    if (parent.empty() || !isDirectory(parent)) parent = absoluteEnvironmentPath("TMPDIR");
    if (parent.empty() || !isDirectory(parent)) parent = "/tmp";
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::string folder =
        (parent == "/" ? std::string() : parent) + "/photocutout-" + std::to_string(::getuid());
    return makePrivateFolder(folder) ? QString::fromStdString(folder) : QString();
}

QString cacheFolder() {
    std::string base = absoluteEnvironmentPath("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnvironmentPath("HOME");
        if (home.empty()) return {};
        base = home + "/.cache";
    }
    const QString folder = QDir::cleanPath(QString::fromStdString(base) + QStringLiteral("/photocutout"));
    if (QFileInfo(folder).isDir()) return folder;
    if (!QDir().mkpath(folder)) return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace ui
