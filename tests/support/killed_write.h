// A write killed halfway: a child process writes a file atomically and is killed by the file size limit
// in the middle of its partial file, as a save is when the program is killed. Needs platform_imaging.
#pragma once

#include "platform/imaging/atomic_file.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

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
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &limit);
        imaging::writeFileAtomically(target, std::vector<unsigned char>(65536, 7));
        _exit(0); // not reached: the write past the limit ends the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<fs::path> after = partials();
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ) return {};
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
