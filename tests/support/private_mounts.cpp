// Private mounts for failed-write tests.
#include "private_mounts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

bool enterPrivateMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::printf("no private mount namespace here: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

bool mountTmpfs(const std::string& folder, const std::string& options) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        std::printf("no tmpfs at %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool mountReadOnly(const std::string& folder) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        std::printf("no read-only mount at %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

MountsAt::~MountsAt() {
    while (umount2(m_folder.c_str(), MNT_DETACH) == 0) {
    }
}

namespace {

// Our environment for the child: `variable` set, and none of the settings by which a test runner gives
// this process a part of the tests (the child runs its one test whatever part that was).
std::vector<std::string> childEnvironment(const std::string& variable, const std::string& value) {
    const std::string dropped[] = {"GTEST_SHARD_INDEX=", "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_STATUS_FILE=",
                                   "GTEST_OUTPUT=",      "GTEST_FILTER=",       variable + "="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        bool keep = true;
        for (const std::string& prefix : dropped) keep = keep && setting.rfind(prefix, 0) != 0;
        if (keep) environment.push_back(setting);
    }
    environment.push_back(variable + "=" + value);
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

bool runTestInChild(const std::string& test, const std::string& variable, const std::string& value,
                    ChildMounts mounts) {
    std::vector<std::string> arguments;
    if (mounts == ChildMounts::Private) arguments = {"unshare", "-m", "--"};
    arguments.push_back(std::filesystem::read_symlink("/proc/self/exe"));
    arguments.push_back("--gtest_filter=" + test);
    std::vector<std::string> environment = childEnvironment(variable, value);
    // Prepared before the fork: the child only redirects its output and starts the program.
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the child's output: " << std::strerror(errno);
        return true;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "the child " << test << " did not run: " << std::strerror(errno);
        return true;
    }
    const bool exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (mounts == ChildMounts::Private && !exitedWell && output.find("unshare failed") != std::string::npos)
        return false;
    EXPECT_TRUE(exitedWell) << "the child " << test << " ended with status " << status << ":\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos)
        << "the child did not pass " << test << ":\n"
        << output;
    return true;
}

} // namespace test_support
