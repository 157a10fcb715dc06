// The real program started as a child process pinned to two cores (the first two the benchmark itself may
// use), on an Xvfb of the benchmark's own, timed from the milestones the program itself writes when
// PHOTOCUTOUT_TRACE names a file (src/platform/ui/timing_trace.h); the benchmark reads CLOCK_MONOTONIC just
// before it starts the child, so the exec, the dynamic linking and the toolkit's start count too.
//   launch/start: the normal start (the tutorial switched off by the user default), to the first frame the
//     GL view swapped to the screen.
//   launch/first_start: a user's first start (no settings yet), to the first frame; the tutorial's window and
//     page are reported beside it.
//   launch/photo_to_matte: a 12-megapixel JPEG on the command line, tutorial off, to the first paint of the
//     result pane after it received the first matte: everything the user waits through, the program's
//     fixed waits included.
//   idle/at_rest: the same photo, once both mattes (preview and working size) are shown and 5 s have
//     passed: the program's processor time (all threads, from the scheduler's own count) over the next
//     30 s at rest, as a share of one core, and the frames its GL view drew meanwhile (the trace's "frame
//     drawn" lines).
//   save/full_size/transparent and save/full_size/photo_background: a 6000 x 4000 JPEG (save_bench's photo)
//     on the command line, tutorial off; once both mattes are shown and the program is at rest (for the
//     second case after the result pane's "Photo" button put the photo behind the cut-out), the save as a
//     user makes it: Ctrl+S, the save panel's name field typed, Return; from that Return (the panel's
//     acceptance) to the file in place at its path. Beside it, as the peer, cv::imwrite of the saved
//     composite as PNG (one thread, in a child process pinned to the same two CPUs), the program's
//     processor time over the save, and its longest stretch with no thread running or ready to run (a
//     wait of its own, which a loaded machine cannot hide behind run-queue delays).
// Each run gets fresh private HOME and XDG folders, so nothing of one run (the single-instance socket, the
// live document, the settings) reaches the next. The program's fixed waits (the 1.0 s open-file delay,
// the 0.1 s import and the 0.5 s rectangle steps) are reported apart too, and its own work (the total less
// them) beside the total.
// Targets: start under 1 s; photo to first matte, everything counted, under 2.5 s; at rest under 1 % of
// one core; the save under 3 times the peer.
#include "save_photo.h"
#include "shell/x_driver.h"
#include "support/xvfb_server.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr double kOpenFileDelay = 1.0, kImportDelay = 0.1, kRectangleDelay = 0.5;
constexpr double kFixedWaits = kOpenFileDelay + kImportDelay + kRectangleDelay;
constexpr double kStartTarget = 1.0, kFirstMatteTarget = 2.5, kIdleTarget = 0.01;
// The idle case: the wait after the working-size matte is shown, and the time measured at rest.
constexpr auto kIdleSettle = 5s, kIdleMeasured = 30s;
constexpr auto kRunTimeout = 60s;
// The save cases: the rest the program is given before the save, and the target.
constexpr auto kSaveSettle = 1s;
constexpr double kSaveTarget = 3.0;

std::string g_program = PHOTOCUTOUT_PROGRAM;
fs::path g_folder;
int g_runNumber = 0;

double monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The trace's lines in file order, each time relative to the moment the child was started.
struct Trace {
    std::vector<std::pair<double, std::string>> lines;
    // User and system time of all the program's threads when the run's last milestone was seen (within
    // the 10 ms of polling): less sensitive than the times to the other work on the shared cores.
    double cpuSeconds = 0;
    // The idle case's readings over its time at rest: processor seconds, and frames drawn.
    double restCpuSeconds = 0;
    int restFrames = 0;

    // The first time of `name` at or after `after`.
    std::optional<double> at(const std::string& name, double after = -1e9) const {
        for (const auto& [t, n] : lines)
            if (n == name && t >= after) return t;
        return std::nullopt;
    }
    // The last time of `name` at or before `before`.
    std::optional<double> lastBefore(const std::string& name, double before) const {
        std::optional<double> found;
        for (const auto& [t, n] : lines)
            if (n == name && t <= before) found = t;
        return found;
    }
};

// User plus system time of the process `pid` so far, all its threads; 0 when it cannot be read.
double processCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

// The time the scheduler ran the threads of `pid` that live now, from their schedstat, in nanoseconds
// exactly (utime and stime count whole clock ticks, too coarse for a program that wakes briefly).
double processRunSeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0;
        if (stat >> ns) total += ns * 1e-9;
    }
    return total;
}

// The time the threads of `pid` that live now have spent running or ready to run (waiting for a CPU),
// from their schedstat: on a loaded machine a thread that waits for a CPU is not idle.
double processBusySeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        double running = 0, waiting = 0;
        if (stat >> running >> waiting) total += (running + waiting) * 1e-9;
    }
    return total;
}

Trace readTrace(const fs::path& file, double spawned) {
    Trace trace;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double t = 0;
        std::string name;
        if (!(fields >> t)) continue;
        std::getline(fields >> std::ws, name);
        trace.lines.emplace_back(t - spawned, name);
    }
    return trace;
}

struct RunSetting {
    bool tutorial = false;
    bool photo = false;
};

// Everything one run leaves in its own folder: private HOME, XDG folders, trace and output.
class RunFolder {
public:
    RunFolder() : m_root(g_folder / ("run" + std::to_string(++g_runNumber))) {
        for (const char* sub : {"home", "config/photocutout", "cache", "data", "runtime"})
            fs::create_directories(m_root / sub);
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& root() const { return m_root; }
    fs::path trace() const { return m_root / "trace.txt"; }
    fs::path output() const { return m_root / "output.txt"; }

    void switchTutorialOff() const {
        std::ofstream(m_root / "config/photocutout/settings.conf") << "[General]\nhideHelpWindow=true\n";
    }

private:
    fs::path m_root;
};

// The two CPUs the program runs on: the first two of the benchmark's own allowed set, so that
// `taskset -c 4,5 launch_bench` times it there; CPUs 0 and 1 when the benchmark may run anywhere.
cpu_set_t programCpus() {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &chosen);
        ++taken;
    }
    if (taken == 0) {
        CPU_SET(0, &chosen);
        CPU_SET(1, &chosen);
    }
    return chosen;
}

std::string cpuList(const cpu_set_t& cpus) {
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cpus)) list += (list.empty() ? "" : ",") + std::to_string(cpu);
    return list;
}

const cpu_set_t g_programCpus = programCpus();

// Starts the program in a process group of its own, pinned to g_programCpus; returns its id.
pid_t startProgram(const RunFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "HOME" || key.rfind("XDG_", 0) == 0 || key == "PHOTOCUTOUT_TRACE") continue;
        environment.push_back(entry);
    }
    const fs::path& r = folder.root();
    environment.push_back("HOME=" + (r / "home").string());
    environment.push_back("XDG_CONFIG_HOME=" + (r / "config").string());
    environment.push_back("XDG_CACHE_HOME=" + (r / "cache").string());
    environment.push_back("XDG_DATA_HOME=" + (r / "data").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (r / "runtime").string());
    environment.push_back("PHOTOCUTOUT_TRACE=" + folder.trace().string());
    // The web view's sandbox refuses to start as root, which is how the benchmark may run.
    environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");

    std::vector<char*> argv{g_program.data()};
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string output = folder.output().string();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (::sched_setaffinity(0, sizeof g_programCpus, &g_programCpus) != 0) ::_exit(126);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Ends the program's process group (the web view's helpers included): politely, then for good.
void stopProgram(pid_t pid) {
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL); // helpers that outlived the program
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int framesDrawn(const Trace& trace) {
    return int(std::count_if(trace.lines.begin(), trace.lines.end(),
                             [](const auto& line) { return line.second == "frame drawn"; }));
}

// Runs the program until `done` holds for its trace (or it ends, or the time runs out); with `atRest`, the
// program is then left alone for kIdleSettle and measured over kIdleMeasured before it is stopped.
template <typename Done>
std::optional<Trace> runUntil(const RunSetting& setting, const std::vector<std::string>& arguments, Done done,
                              std::string& why, bool atRest = false) {
    const RunFolder folder;
    if (!setting.tutorial) folder.switchTutorialOff();
    const double spawned = monotonicNow();
    const pid_t pid = startProgram(folder, arguments);
    if (pid < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    std::optional<Trace> result;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        Trace trace = readTrace(folder.trace(), spawned);
        if (done(trace)) {
            trace.cpuSeconds = processCpuSeconds(pid);
            if (atRest) {
                std::this_thread::sleep_for(kIdleSettle);
                const double cpu = processRunSeconds(pid);
                const int frames = framesDrawn(readTrace(folder.trace(), spawned));
                std::this_thread::sleep_for(kIdleMeasured);
                trace.restCpuSeconds = processRunSeconds(pid) - cpu;
                trace.restFrames = framesDrawn(readTrace(folder.trace(), spawned)) - frames;
            }
            result = std::move(trace);
            break;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::ifstream out(folder.output());
            why = "the program ended early: " + std::string(std::istreambuf_iterator<char>(out), {});
            ::kill(-pid, SIGKILL);
            return std::nullopt;
        }
    }
    stopProgram(pid);
    if (!result) why = "no milestone within the time allowed";
    return result;
}

// ---- figures ----------------------------------------------------------------------------------------------

std::map<std::string, std::map<std::string, std::vector<double>>> g_figures; // case -> figure -> runs
// The idle runs: processor use as a share of one core, and frames drawn, over the time at rest.
struct IdleRun {
    double share;
    int frames;
};
std::vector<IdleRun> g_idle;

void note(const std::string& benchmarkCase, const std::string& figure, std::optional<double> seconds) {
    if (seconds) g_figures[benchmarkCase][figure].push_back(*seconds);
}

std::optional<double> between(std::optional<double> from, std::optional<double> to) {
    if (!from || !to) return std::nullopt;
    return *to - *from;
}

std::optional<double> firstMattePainted(const Trace& trace) {
    const auto matte = trace.at("matte to result pane");
    return matte ? trace.at("result pane painted", *matte) : std::nullopt;
}

// The working-size matte (the second one) shown in the result pane.
std::optional<double> secondMattePainted(const Trace& trace) {
    const auto first = trace.at("matte to result pane");
    const auto second = first ? trace.at("matte to result pane", *first + 1e-9) : std::nullopt;
    return second ? trace.at("result pane painted", *second) : std::nullopt;
}

void BM_Start(benchmark::State& state, bool tutorial) {
    const std::string name = tutorial ? "launch/first_start" : "launch/start";
    for (auto _ : state) {
        std::string why;
        const auto trace = runUntil(
            {tutorial, false}, {},
            [tutorial](const Trace& t) {
                return t.at("first frame drawn") && (!tutorial || t.at("tutorial page loaded"));
            },
            why);
        if (!trace) {
            state.SkipWithError(why.c_str());
            return;
        }
        const double frame = *trace->at("first frame drawn");
        state.SetIterationTime(frame);
        note(name, "start to first frame", frame);
        if (!tutorial) note(name, "CPU time of the program to first frame", trace->cpuSeconds);
        note(name, "start to main()", trace->at("process start"));
        note(name, "start to window shown", trace->at("window shown"));
        note(name, "start to launched", trace->at("launched"));
        if (tutorial) {
            note(name, "start to tutorial opened", trace->at("tutorial opened"));
            note(name, "start to tutorial page loaded", trace->at("tutorial page loaded"));
        }
    }
}

void BM_PhotoToMatte(benchmark::State& state) {
    const std::string name = "launch/photo_to_matte";
    const std::string photo = (g_folder / "photo.jpg").string();
    for (auto _ : state) {
        std::string why;
        const auto trace = runUntil(
            {false, true}, {photo}, [](const Trace& t) { return firstMattePainted(t).has_value(); }, why);
        if (!trace) {
            state.SkipWithError(why.c_str());
            return;
        }
        const Trace& t = *trace;
        const double total = *firstMattePainted(t);
        state.SetIterationTime(total);
        const auto openStart = t.at("open-file delay start"), openEnd = t.at("open-file delay end");
        const auto imported = t.at("photo imported");
        const auto importEnd = t.at("import delay end");
        const auto importStart = importEnd ? t.lastBefore("import delay start", *importEnd) : std::nullopt;
        const auto rectangleStart = t.at("rectangle delay start"), rectangleEnd = t.at("rectangle delay end");
        const auto matte = t.at("matte to result pane");
        note(name, "start to first matte shown, everything counted", total);
        note(name, "CPU time of the program to first matte", t.cpuSeconds);
        note(name, "own work: total less fixed waits", total - kFixedWaits);
        note(name, "open-file delay (1.0 s) as run", between(openStart, openEnd));
        note(name, "import step (0.1 s) as run", between(importStart, importEnd));
        note(name, "rectangle step (0.5 s) as run", between(rectangleStart, rectangleEnd));
        note(name, "set-up step (0.5 s, beside the open delay)",
             between(t.at("set-up delay start"), t.at("set-up delay end")));
        note(name, "stage: start to open request", openStart);
        note(name, "stage: open due to openImage posted", between(openEnd, t.at("openImage posted")));
        note(name, "stage: openImage to import step", between(t.at("openImage posted"), importStart));
        note(name, "stage: import (decode, layers, pane)", between(importEnd, imported));
        note(name, "stage: imported to rectangle step", between(imported, rectangleStart));
        note(name, "stage: cut to first matte", between(rectangleEnd, matte));
        note(name, "stage: matte to pane painted", between(matte, total));
    }
}

void BM_Idle(benchmark::State& state) {
    const std::string name = "idle/at_rest";
    const std::string photo = (g_folder / "photo.jpg").string();
    for (auto _ : state) {
        std::string why;
        const auto trace = runUntil(
            {false, true}, {photo}, [](const Trace& t) { return secondMattePainted(t).has_value(); }, why,
            true);
        if (!trace) {
            state.SkipWithError(why.c_str());
            return;
        }
        const double share = trace->restCpuSeconds / std::chrono::duration<double>(kIdleMeasured).count();
        state.SetIterationTime(trace->restCpuSeconds);
        g_idle.push_back({share, trace->restFrames});
    }
}

// ---- the save ---------------------------------------------------------------------------------------------

// One save as the user makes it, and the peer's encode of what it wrote.
struct SaveRun {
    double seconds = 0;        // the panel's acceptance (Return) to the file in place
    double cpuSeconds = 0;     // the program's processor time meanwhile, all threads
    double stillSeconds = 0;   // the longest stretch of it in which the program was idle (see longestStill)
    double peerSeconds = 0;    // cv::imwrite of the saved composite, one thread
    double peerCpuSeconds = 0; // its processor time
};

// The longest stretch between samples (seconds, busy seconds) in which the busy time rose by under a tenth
// of the stretch's length: the threads of the program neither ran nor waited for a CPU, as they would
// show on a quiet machine.
double longestStill(const std::vector<std::pair<double, double>>& samples) {
    double longest = 0;
    std::size_t from = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto rate = [&](std::size_t a, std::size_t b) {
            const double span = samples[b].first - samples[a].first;
            return span > 0 ? (samples[b].second - samples[a].second) / span : 0.0;
        };
        // A stretch grows while the new step leaves it still; a busy step starts the next one after it.
        if (rate(from, i) >= 0.1) from = i;
        longest = std::max(longest, samples[i].first - samples[from].first);
    }
    return longest;
}

// A shown top-level window of the program other than its main window, if any.
std::optional<end_to_end::TopLevel> otherWindow(end_to_end::XDriver& driver, const std::string& mainTitle) {
    for (const end_to_end::TopLevel& window : driver.topLevels())
        if (window.title.find(mainTitle) == std::string::npos && !window.title.empty()) return window;
    return std::nullopt;
}

template <typename Condition>
bool pollFor(Condition condition, std::chrono::duration<double> limit,
             std::chrono::milliseconds step = 10ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Waits until the program has used under a twentieth of a core over a quarter of a second.
bool waitForRest(pid_t pid) {
    return pollFor(
        [pid] {
            const double before = processRunSeconds(pid);
            std::this_thread::sleep_for(250ms);
            return processRunSeconds(pid) - before < 0.25 * 0.05;
        },
        30s, 0ms);
}

// The main window, when shown.
std::optional<end_to_end::TopLevel> mainWindow(end_to_end::XDriver& driver, const std::string& mainTitle) {
    for (const end_to_end::TopLevel& window : driver.topLevels())
        if (window.title.find(mainTitle) != std::string::npos) return window;
    return std::nullopt;
}

// Puts the photo behind the cut-out with the result pane's "Photo" button and waits until the pane shows it
// (its blurred preview in colour where the checkerboard was). The benchmark's screen and the program's
// layout are fixed: the button lies 410 pixels left of the main window's right edge and 52 above its bottom.
bool choosePhotoBackground(end_to_end::XDriver& driver, const std::string& mainTitle) {
    const auto window = mainWindow(driver, mainTitle);
    if (!window) return false;
    driver.focus(window->id);
    driver.click(window->frame.br() - cv::Point(410, 52));
    // A point of the result pane near the photo's top-left corner, grey or white on the checkerboard.
    const cv::Rect probe(window->frame.x + 700, window->frame.y + 340, 1, 1);
    return pollFor(
        [&] {
            const cv::Mat shown = driver.grab(probe);
            if (shown.empty()) return false;
            const cv::Vec3b c = shown.at<cv::Vec3b>(0, 0);
            return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 40;
        },
        30s);
}

// The moment of the panel's Return: the time, and the program's processor and busy times then.
struct SaveStart {
    double time = 0, cpu = 0, busy = 0;
};

// Opens the save panel with Ctrl+S (answering the alert of a save refused while the cut-out runs), types
// `out` into its name field and presses Return; what was read just before the Return, or nothing.
std::optional<SaveStart> saveThroughPanel(end_to_end::XDriver& driver, pid_t pid,
                                          const std::string& mainTitle, const std::string& out,
                                          std::string& why) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::optional<end_to_end::TopLevel> main = mainWindow(driver, mainTitle);
        if (!main) {
            why = "no main window";
            return std::nullopt;
        }
        driver.focus(main->id);
        driver.key("s", {"Control_L"});
        std::optional<end_to_end::TopLevel> dialog;
        if (!pollFor([&] { return (dialog = otherWindow(driver, mainTitle)).has_value(); }, 30s)) {
            why = "no save panel";
            return std::nullopt;
        }
        driver.focus(dialog->id);
        if (dialog->title.find("Save") == std::string::npos) { // the alert: answered, and asked again
            driver.key("Return");
            pollFor([&] { return !otherWindow(driver, mainTitle); }, 30s);
            std::this_thread::sleep_for(500ms);
            continue;
        }
        driver.key("a", {"Control_L"});
        driver.type(out);
        const SaveStart start{monotonicNow(), processCpuSeconds(pid), processBusySeconds(pid)};
        driver.key("Return");
        return start;
    }
    why = "every save was refused";
    return std::nullopt;
}

// cv::imwrite of `composite` as PNG in a child process on the program's two CPUs: (seconds, processor
// seconds), measured in the child.
std::optional<std::pair<double, double>> peerEncode(const fs::path& composite, const fs::path& out) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ::sched_setaffinity(0, sizeof g_programCpus, &g_programCpus);
        const cv::Mat pixels = cv::imread(composite.string(), cv::IMREAD_UNCHANGED);
        timespec cpu0{}, cpu1{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const double start = monotonicNow();
        const bool written = !pixels.empty() && cv::imwrite(out.string(), pixels);
        const double seconds = monotonicNow() - start;
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
        const double figures[2] = {seconds, cpu};
        if (written && ::write(pipeEnds[1], figures, sizeof figures) != sizeof figures) ::_exit(1);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double figures[2] = {0, 0};
    const bool read = pid > 0 && ::read(pipeEnds[0], figures, sizeof figures) == sizeof figures;
    ::close(pipeEnds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return std::pair{figures[0], figures[1]};
}

// From the panel's Return at `start` until `out` is in place: the time, the program's processor time and
// its longest idle stretch. The file is looked for every 2 ms, the threads' times read every 10 ms (reading
// them costs more, on the program's own CPUs).
std::optional<SaveRun> timeSave(pid_t pid, const SaveStart& start, const fs::path& out) {
    std::vector<std::pair<double, double>> samples{{start.time, start.busy}};
    const bool saved = pollFor(
        [&] {
            const double now = monotonicNow();
            const bool there = fs::exists(out);
            if (there || now - samples.back().first >= 0.01)
                samples.emplace_back(now, processBusySeconds(pid));
            return there;
        },
        kRunTimeout, 2ms);
    if (!saved) return std::nullopt;
    SaveRun run;
    run.seconds = samples.back().first - start.time;
    run.cpuSeconds = processCpuSeconds(pid) - start.cpu;
    run.stillSeconds = longestStill(samples);
    return run;
}

// One run of the program: the photo opened and cut, at rest, the background chosen, then the save.
std::optional<SaveRun> saveOnce(const fs::path& photo, bool photoBackground, std::string& why) {
    const RunFolder folder;
    folder.switchTutorialOff();
    const fs::path out = folder.root() / "saved.png";
    const double spawned = monotonicNow();
    const pid_t pid = startProgram(folder, {photo.string()});
    if (pid < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<SaveRun> run;
    end_to_end::XDriver driver;
    const std::string mainTitle = " - " + photo.filename().string();
    const auto ended = [&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; };
    if (!driver.connected()) {
        why = driver.error();
    } else if (!pollFor([&] { return ended() || secondMattePainted(readTrace(folder.trace(), spawned)); },
                        kRunTimeout * 2) ||
               ended()) {
        why = "both mattes were not shown";
    } else {
        std::this_thread::sleep_for(kSaveSettle);
        waitForRest(pid);
        if (photoBackground && !(choosePhotoBackground(driver, mainTitle) && waitForRest(pid))) {
            why = "the photo background did not show";
        } else if (const auto start = saveThroughPanel(driver, pid, mainTitle, out.string(), why)) {
            run = timeSave(pid, *start, out);
            if (!run) why = "the file did not appear";
        }
    }
    stopProgram(pid);
    if (run) {
        const auto peer = peerEncode(out, folder.root() / "peer.png");
        if (!peer) {
            why = "the peer could not encode the saved file";
            return std::nullopt;
        }
        std::tie(run->peerSeconds, run->peerCpuSeconds) = *peer;
    }
    return run;
}

std::map<bool, std::vector<SaveRun>> g_saves; // by whether the photo was the background

void BM_Save(benchmark::State& state, bool photoBackground) {
    const fs::path photo = g_folder / "save_photo.jpg";
    for (auto _ : state) {
        std::string why;
        const auto run = saveOnce(photo, photoBackground, why);
        if (!run) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(run->seconds);
        state.counters["cpu_ms"] = run->cpuSeconds * 1000;
        state.counters["still_ms"] = run->stillSeconds * 1000;
        state.counters["peer_ms"] = run->peerSeconds * 1000;
        g_saves[photoBackground].push_back(*run);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printSaveSummary(const char* name, const std::vector<SaveRun>& runs) {
    std::vector<double> seconds, cpu, still, peer, peerCpu, ratios;
    std::string each;
    for (const SaveRun& run : runs) {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        still.push_back(run.stillSeconds);
        peer.push_back(run.peerSeconds);
        peerCpu.push_back(run.peerCpuSeconds);
        ratios.push_back(run.seconds / run.peerSeconds);
        each += (each.empty() ? "" : ", ") + std::to_string(int(run.seconds * 1000 + 0.5)) + " / " +
                std::to_string(int(run.peerSeconds * 1000 + 0.5));
    }
    std::printf("\n%s: medians over the runs, in ms (runs: save / peer)\n", name);
    std::printf("  %-46s %8.0f   [%s]\n", "panel's Return to the file in place", median(seconds) * 1000,
                each.c_str());
    std::printf("  %-46s %8.0f\n", "processor time of the program meanwhile", median(cpu) * 1000);
    std::printf("  %-46s %8.0f\n", "longest stretch idle (not running nor ready)", median(still) * 1000);
    std::printf("  %-46s %8.0f\n", "peer: cv::imwrite PNG, one thread", median(peer) * 1000);
    std::printf("  %-46s %8.0f\n", "peer's processor time", median(peerCpu) * 1000);
    const double ratio = median(seconds) / median(peer);
    std::printf("%s as met, %.0f ms, is %.2f times the peer's %.0f ms (median of per-run ratios %.2f): %s "
                "(target under %.0f)\n",
                name, median(seconds) * 1000, ratio, median(peer) * 1000, median(ratios),
                ratio < kSaveTarget ? "met" : "NOT MET", kSaveTarget);
}

void printSummary() {
    for (const auto& [benchmarkCase, figures] : g_figures) {
        std::printf("\n%s: medians over the runs, in ms (runs in brackets)\n", benchmarkCase.c_str());
        for (const auto& [figure, runs] : figures) {
            std::string each;
            for (double s : runs) {
                if (!each.empty()) each += ' ';
                each += std::to_string(int(s * 1000 + 0.5));
            }
            std::printf("  %-46s %8.0f   [%s]\n", figure.c_str(), median(runs) * 1000, each.c_str());
        }
    }
    for (const auto& [photoBackground, runs] : g_saves)
        printSaveSummary(photoBackground ? "save/full_size/photo_background" : "save/full_size/transparent",
                         runs);
    const auto medianOf = [](const std::string& c, const std::string& f) -> std::optional<double> {
        const auto cs = g_figures.find(c);
        if (cs == g_figures.end()) return std::nullopt;
        const auto fs = cs->second.find(f);
        if (fs == cs->second.end() || fs->second.empty()) return std::nullopt;
        return median(fs->second);
    };
    std::printf("\n");
    if (const auto start = medianOf("launch/start", "start to first frame"))
        std::printf("start to first frame %.0f ms: %s (target under %.0f ms)\n", *start * 1000,
                    *start < kStartTarget ? "met" : "NOT MET", kStartTarget * 1000);
    if (const auto total =
            medianOf("launch/photo_to_matte", "start to first matte shown, everything counted"))
        std::printf(
            "start to the first matte of a 12 MP photo, everything counted, %.0f ms: %s (target under "
            "%.0f ms); the program's own work, less the fixed waits of %.1f s, %.0f ms\n",
            *total * 1000, *total < kFirstMatteTarget ? "met" : "NOT MET", kFirstMatteTarget * 1000,
            kFixedWaits, (*total - kFixedWaits) * 1000);
    if (!g_idle.empty()) {
        std::vector<double> shares;
        std::string each;
        for (const IdleRun& run : g_idle) {
            shares.push_back(run.share);
            each += (each.empty() ? "" : ", ") + std::to_string(run.share * 100).substr(0, 5) + " % (" +
                    std::to_string(run.frames) + " frames)";
        }
        const double share = median(shares);
        std::printf("at rest over %lld s with both mattes shown: %.2f %% of one core (median; runs: %s): %s "
                    "(target under %.0f %%)\n",
                    static_cast<long long>(kIdleMeasured.count()), share * 100, each.c_str(),
                    share < kIdleTarget ? "met" : "NOT MET", kIdleTarget * 100);
    }
}

// A photo-like 12-megapixel picture: a grained, striped ellipse over a grained background of soft blobs.
void makePhoto(const fs::path& file) {
    cv::Mat background(kPhotoHeight, kPhotoWidth, CV_8UC3);
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* row = background.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kPhotoWidth; ++x)
            row[x] = cv::Vec3b(uchar(90 + 40 * std::sin(x * 0.004) * std::cos(y * 0.006)),
                               uchar(120 + 30 * std::sin((x + y) * 0.003)), uchar(70 + 50 * x / kPhotoWidth));
    }
    cv::Mat object(background.size(), CV_8UC3);
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* row = object.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kPhotoWidth; ++x) {
            const bool stripe = ((x + 2 * y) / 40) % 2 == 0;
            row[x] = stripe ? cv::Vec3b(40, 60, 200) : cv::Vec3b(30, 170, 230);
        }
    }
    cv::Mat mask = cv::Mat::zeros(background.size(), CV_8U);
    cv::ellipse(mask, {kPhotoWidth / 2, kPhotoHeight / 2}, {kPhotoWidth / 5, kPhotoHeight / 4}, 15, 0, 360,
                255, cv::FILLED, cv::LINE_AA);
    object.copyTo(background, mask);
    cv::Mat grain(background.size(), CV_8UC3);
    cv::theRNG().state = 24;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(8));
    background += grain;
    cv::imwrite(file.string(), background, {cv::IMWRITE_JPEG_QUALITY, 90});
}

} // namespace

int main(int argc, char** argv) {
    // --program=PATH runs another build of the program (the one before a change, say) in its place.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--program=", 10) == 0) g_program = argv[i] + 10;
    benchmark::Initialize(&argc, argv);
    if (::access(g_program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "launch_bench: no program at %s\n", g_program.c_str());
        return 1;
    }
    const test_support::XvfbServer xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "launch_bench: %s\n", xvfb.error().c_str());
        return 1;
    }
    g_folder = fs::temp_directory_path() / ("launch_bench_" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    makePhoto(g_folder / "photo.jpg");
    bench::makeSavePhoto(g_folder / "save_photo.jpg");
    std::printf("launch_bench: the program runs pinned to CPUs %s\n", cpuList(g_programCpus).c_str());

    const auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
    };
    configure(benchmark::RegisterBenchmark("launch/start", BM_Start, false));
    configure(benchmark::RegisterBenchmark("launch/first_start", BM_Start, true));
    configure(benchmark::RegisterBenchmark("launch/photo_to_matte", BM_PhotoToMatte));
    benchmark::RegisterBenchmark("idle/at_rest", BM_Idle)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3);
    configure(benchmark::RegisterBenchmark("save/full_size/transparent", BM_Save, false));
    configure(benchmark::RegisterBenchmark("save/full_size/photo_background", BM_Save, true));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    fs::remove_all(g_folder);
    return 0;
}
