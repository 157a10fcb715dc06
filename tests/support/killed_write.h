// A write killed halfway: a child process writes a file and is killed by the file size limit in the middle
// of it, as a save is when the program is killed. Needs platform_imaging.
#pragma once

#include "platform/imaging/atomic_file.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Runs `write` in a child process whose files may grow to `limit` bytes: true when the child was killed
// by the limit (as a write is when the program is killed), false when it ended any other way.
inline bool killedMidWrite(const std::function<void()>& write, rlim_t limit) {
    const pid_t pid = fork();
    if (pid == -1) return false;
    if (pid == 0) {
        const rlimit noCore{0, 0};
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &size);
        write();
        _exit(0); // not reached when the write goes past the limit
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// The partial file left beside `target` by a write of `target` killed halfway, made `ageSeconds` old;
// "" when the child did not die that way or left no partial file.
inline std::string killedWriteLeftover(const std::string& target, int ageSeconds = 3600) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(target).parent_path();
    const auto partials = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (imaging::isPartialFileName(entry.path().filename().string())) found.push_back(entry.path());
        return found;
    };
    const std::vector<fs::path> before = partials();
    const bool killed = killedMidWrite(
        [&] { imaging::writeFileAtomically(target, std::vector<unsigned char>(65536, 7)); }, 4096);
    const std::vector<fs::path> after = partials();
    if (!killed) return {};
    for (const fs::path& path : after) {
        if (std::find(before.begin(), before.end(), path) != before.end()) continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) return {}; // killed before writing
        const std::time_t then = std::time(nullptr) - ageSeconds;
        const timespec times[2] = {{then, 0}, {then, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path.string();
    }
    return {};
}

} // namespace test_support
