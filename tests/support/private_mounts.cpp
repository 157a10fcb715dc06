// Private mounts for failed-write tests.
#include "private_mounts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's environment, which childEnvironment copies for the child it starts.
extern char** environ;

namespace test_support {

namespace {

// A mount namespace of the caller's own whose mounts do not reach the parent's: 0, or the errno of the
// step that failed (named in `step`). Only system calls: it runs in forked children of a threaded process.
int makePrivateNamespace(const char*& step) {
    // Each step is named before its call, so on failure `step` says which call set the returned
    // errno.
    step = "a mount namespace of its own";
    if (unshare(CLONE_NEWNS) != 0) return errno;
    step = "the root's mounts made private";
    // A new namespace copies the parent's mounts with their propagation, so a mount under a shared
    // root would still reach the parent. Marking every mount from "/" down as private stops that.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    return 0;
}

} // namespace

bool enterPrivateMountNamespace() {
    const char* step = nullptr;
    // Zero means the namespace is in place; any other value is the errno of the step that failed.
    if (const int error = makePrivateNamespace(step)) {
        std::printf("no private mount namespace here (%s): %s\n", step, std::strerror(error));
        return false;
    }
    return true;
}

const std::string& privateMountsUnavailable() {
    // A function-local static, so the probe runs once per process and later calls return the same
    // text.
    static const std::string why = [] {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to "/tmp"; mkdtemp fills in the XXXXXX of the string
        // in place.
        std::string folder = std::string(base && *base ? base : "/tmp") + "/private-mount-probe-XXXXXX";
        if (!mkdtemp(folder.data())) return "no folder to mount on: " + std::string(std::strerror(errno));
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe: " + std::string(std::strerror(errno));
        const pid_t pid = fork();
        // The child makes the namespace and mounts a 16k tmpfs on the folder. The mount dies with
        // the child's namespace when it exits, so the parent can remove the folder at the end.
        if (pid == 0) {
            const char* step = nullptr;
            int error = makePrivateNamespace(step);
            if (error == 0) {
                step = "a tmpfs mounted";
                error = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") == 0 ? 0 : errno;
            }
            if (error != 0) {
                const char* text = strerrordesc_np(error);
                // The child sends its failure as text through the pipe and reports only its exit
                // code; `n` is kept only to hold the write results.
                [[maybe_unused]] ssize_t n = write(fds[1], step, std::strlen(step));
                n = write(fds[1], ": ", 2);
                n = write(fds[1], text, std::strlen(text));
            }
            _exit(error == 0 ? 0 : 1);
        }
        close(fds[1]);
        std::string reason;
        char buffer[256];
        // Reads until end of file, which comes once the child exits and its write end closes.
        // EINTR retries; other errors stop reading.
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                reason.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        }
        close(fds[0]);
        int status = 0;
        // A failed fork or wait gives a fixed reason. A nonzero exit with nothing written also
        // counts as a failure.
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            reason = "the probe did not run";
        else if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && reason.empty()))
            reason = "the probe failed";
        rmdir(folder.c_str());
        // "" only when the probe mounted its tmpfs; otherwise the child's step and error text get
        // a prefix.
        return reason.empty() ? reason : "no private mounts here: " + reason;
    }();
    return why;
}

bool mountTmpfs(const std::string& folder, const std::string& options) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        std::printf("no tmpfs at %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool mountReadOnly(const std::string& folder) {
    // The bind makes the folder a mount point of its own, and only a remount of that bind can make
    // it read-only.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        std::printf("no read-only mount at %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

MountsAt::~MountsAt() {
    // Each call detaches the top mount at the folder: a read-only bind over a tmpfs takes two
    // calls. The loop ends when umount2 fails because no mount is left.
    while (umount2(m_folder.c_str(), MNT_DETACH) == 0) {
    }
}

namespace {

// Our environment for the child: `variable` set, and none of the settings by which a test runner gives
// this process a part of the tests (the child runs its one test whatever part that was).
std::vector<std::string> childEnvironment(const std::string& variable, const std::string& value) {
    // Matched as prefixes with "=", so only exact names are dropped. `variable` is dropped too, so
    // the child gets it once, with `value`, at the end.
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

// The pointers point into `strings`, which must outlive them. The final null ends the array as
// execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

bool runTestInChild(const std::string& test, const std::string& variable, const std::string& value,
                    ChildMounts mounts) {
    // Returns without forking when the probe found no private mounts; the caller skips with that
    // reason.
    if (mounts == ChildMounts::Private && !privateMountsUnavailable().empty()) return false;
    std::vector<std::string> arguments;
    // The running executable's own path, whatever argv[0] held.
    arguments.push_back(std::filesystem::read_symlink("/proc/self/exe"));
    arguments.push_back("--gtest_filter=" + test);
    std::vector<std::string> environment = childEnvironment(variable, value);
    // Prepared before the fork: the child only redirects its output and starts the program.
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);

    int fds[2];
    // Returns true because the failure is already recorded, so the caller does not skip.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the child's output: " << std::strerror(errno);
        return true;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2's copies lose O_CLOEXEC, so the pipe survives execve as the program's output while
        // the original ends close.
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        const char* step = nullptr;
        // The namespace goes with the program it runs.
        if (mounts == ChildMounts::Private && makePrivateNamespace(step) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    // The output is read before waitpid, so a child whose output overflows the pipe cannot block
    // while the parent waits.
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
    EXPECT_TRUE(exitedWell) << "the child " << test << " ended with status " << status << ":\n" << output;
    // Exit status zero alone is not enough: a filter that matches no test also exits zero, but
    // prints "0 tests".
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos)
        << "the child did not pass " << test << ":\n"
        << output;
    return true;
}

} // namespace test_support
