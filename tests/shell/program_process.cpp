// The program under test as a child process.
#include "program_process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Read by environmentWith to copy the test process's own variables.
extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer options every test program is built with (support/sanitizer_settings.cpp).
extern "C" const char* __asan_default_options();
#endif

namespace end_to_end {

// The argument and environment arrays are built before the fork, so the child only makes system
// calls; their pointers borrow the caller's strings, which live until execve because the child
// runs inside this call.
Program::Program(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& folder,
                 const std::string& log, const std::function<void()>& inChild) {
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    m_log = log;
    // The parent keeps the child's pid; a failed fork leaves -1, which running() treats as not
    // running.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The log is truncated at each start, and both output streams of the program go into it.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // Exit code 126 means the working folder could not be entered, 127 that execve failed;
        // ending() reports them as "exit code 126" or "exit code 127".
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        if (inChild) inChild();
        ::execve(executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

// Killed and reaped, so no zombie outlives the owner.
Program::~Program() {
    if (running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// SIGSTOP and SIGCONT are sent only while the child still runs, never to a reaped pid.
void Program::pause(bool stopped) {
    if (running()) ::kill(m_pid, stopped ? SIGSTOP : SIGCONT);
}

// A non-blocking waitpid reaps the child once it has ended; the status is then cached, and later
// calls return false without waiting on the reaped pid again.
bool Program::running() {
    if (m_pid <= 0 || m_status) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
    return !m_status;
}

// For example, exit(1) gives "exit code 1" and a SIGKILL gives "signal 9".
std::string Program::ending() const {
    if (!m_status) return {};
    if (WIFEXITED(*m_status)) return "exit code " + std::to_string(WEXITSTATUS(*m_status));
    if (WIFSIGNALED(*m_status)) return "signal " + std::to_string(WTERMSIG(*m_status));
    return "status " + std::to_string(*m_status);
}

bool Program::exitedCleanly() const {
    return m_status && WIFEXITED(*m_status) && WEXITSTATUS(*m_status) == 0;
}

// Only the last 6000 bytes are kept, so a long log stays readable in a failed expectation.
std::string Program::output() const {
    std::ifstream in(m_log);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
}

// `done` is checked before running(), so a condition met just as the program ends still counts as
// success.
bool Program::waitFor(const std::function<bool()>& done, double seconds, double every) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        if (!running()) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(every));
    }
    return false;
}

// Each folder is created if missing and narrowed to mode 0700; "out" is made but not passed to the
// program.
std::vector<std::string> privateFolders(const std::string& root, const std::string& display) {
    const auto folder = [&root](const char* name) {
        const std::string path = root + "/" + name;
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0700);
        return path;
    };
    folder("out");
    // Off the desktop's bus, as the widget tests are: a global menu there would take the menus out of the
    // window, and its accessibility registry would be sent every widget.
    return {"HOME=" + folder("home"),
            "XDG_RUNTIME_DIR=" + folder("runtime"),
            "XDG_CONFIG_HOME=" + folder("config"),
            "XDG_CACHE_HOME=" + folder("cache"),
            "XDG_DATA_HOME=" + folder("data"),
            "TMPDIR=" + folder("tmp"),
            "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "DISPLAY=" + display};
}

void switchTutorialOff(const std::string& root) {
    std::filesystem::create_directories(root + "/config/photocutout");
    std::ofstream(root + "/config/photocutout/settings.conf") << "[General]\nhideHelpWindow=true\n";
}

// Each extra variable's prefix up to and including '=' is collected, so "HOME=/x" drops an
// inherited "HOME=..." but not "HOMEDIR=...".
std::vector<std::string> environmentWith(std::vector<std::string> extra) {
#if defined(__SANITIZE_ADDRESS__)
    extra.push_back(std::string("ASAN_OPTIONS=") + __asan_default_options() + ":detect_leaks=0");
#endif
    std::vector<std::string> names;
    for (const std::string& variable : extra) names.push_back(variable.substr(0, variable.find('=') + 1));
    names.insert(names.end(), {"QTWEBENGINE_DISABLE_SANDBOX=", "QTWEBENGINE_CHROMIUM_FLAGS="});
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        // rfind with position 0 is a starts-with test.
        for (const std::string& name : names) replaced = replaced || variable.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(variable);
    }
    // Extras come last, after every inherited variable they replace has been dropped.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

} // namespace end_to_end
