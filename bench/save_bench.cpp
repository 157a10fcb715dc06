// The save a user waits for: the full-size save of a 6000 x 4000 photo over its own photo blurred with
// "Disc Blur" (the background's default), through the program's own objects, from the save command
// (what the save panel's OK starts) to the file written and the progress sheet gone, beside a plain PNG
// encode of the same composite.
//
// Each measurement runs in a child process of its own (this program started again with --child). The
// child opens the photo in a scribble view over a real paint document (headless GL context) with the real
// cut-out engines, lets the first cut and its working-size matting finish on the default rectangle, puts
// the photo itself behind the cut-out in the real result pane and waits for its blurred preview. Then it
// notes its resident size, resets its peak and starts the save:
//   save/full_size: SaveAndCopy::dealSaveImage until the file is there and the sheet is gone: the worker's
//     full-size job (decode the original, scale the matte up, recompute the foreground, compose, free the
//     full-size photo) and the export (decode the background photo, replay the blur in tiles, draw the
//     cut-out, encode, write). Reported: the time, the peak resident size added, the resident size added
//     once the save is over (what the program keeps: the full-size result, for a save without changes),
//     and the CPU time.
//   save/opencv_png (the peer): cv::imwrite of the saved composite (read back, in OpenCV's BGRA order), on
//     one thread.
//   save/full_size_1thread: the same save with OpenCV's pool set to one thread in the child, so that one
//     thread compares with the peer's one (save/full_size uses the pool as set: two threads on two cores).
// Targets: peak under 3 x the full-size RGBA buffer (96 MB), time under 3 x the peer, and the memory back
// within 150 MB of where it was. Run it pinned to two cores: taskset -c 0,1 save_bench.
#include "result/SaveAndCopy.h"
#include "result/SaveProgressSheet.h"
#include "result/ShowImageView.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewLinks.h"

#include "bench_support.h"
#include "save_photo.h"
#include "workspace_bench_support.h"

#include "brush/vl.h"
#include "paintdoc/vld.h"
#include "platform/scene/headless_scene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = bench::kSavePhotoWidth, kHeight = bench::kSavePhotoHeight;
constexpr double kBufferMB = kWidth * double(kHeight) * 4 / (1024 * 1024);
constexpr int kWindowWidth = 1440, kWindowHeight = 877;
constexpr int kPaneWidth = 720;

std::string g_self;
fs::path g_folder;
std::map<std::string, std::vector<double>> g_seconds, g_peakMB, g_afterMB;

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The program's objects for one save, as the workspace view wires them.
struct Workspace {
    void* context = nullptr;
    QWidget window;
    ScribbleView* scribble = nullptr;
    ShowImageView* pane = nullptr;
    std::unique_ptr<workspace::ShowImageViewLink> link;
    SaveAndCopy* saver = nullptr;

    bool open(const fs::path& folder, std::string& why) {
        context = bench::openPaintDocument(folder / "save.dwdb", kWindowWidth, kWindowHeight, why);
        if (context == nullptr) return false;
        window.resize(kWindowWidth, kWindowHeight);
        scribble = new ScribbleView(&window);
        scribble->setGeometry(0, 0, kPaneWidth, kWindowHeight);
        scribble->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, kWindowWidth, kWindowHeight + workspace::kTitleBarHeight};
        });
        scribble->setDWContext(context);
        pane = new ShowImageView(&window);
        pane->setGeometry(kPaneWidth, 0, kWindowWidth - kPaneWidth, kWindowHeight);
        link = std::make_unique<workspace::ShowImageViewLink>(pane);
        scribble->setShowImageView(link.get());
        pane->setScribbleView(scribble);
        saver = new SaveAndCopy(&window);
        saver->setPanes(scribble, pane);
        window.show();
        return true;
    }

    bool settle() {
        for (int round = 0; round < 3; ++round) {
            if (!bench::spinUntil([&] { return scribble->isEndThreadStatus(); }, 600)) return false;
            bench::spinUntil([] { return false; }, 0.05);
        }
        return scribble->isEndThreadStatus();
    }

    // The photo opened, cut on the default rectangle, over its own blurred photo.
    bool prepare(const fs::path& photo, std::string& why) {
        if (scribble->importImage(QString::fromStdString(photo.string())) != 0) {
            why = "the photo could not be imported";
            return false;
        }
        scribble->setKestravMode(1);
        scribble->grabCutWithScribble();
        if (!settle()) {
            why = "the cut did not finish";
            return false;
        }
        pane->onImageBackground();
        if (!bench::spinUntil([&] { return !pane->backgroundPreview().isNull(); }, 120)) {
            why = "the background photo did not arrive";
            return false;
        }
        bench::spinUntil([] { return false; }, 0.3); // the preview's filters and the status line settle
        return true;
    }

    bool saved(const fs::path& out) const {
        return fs::exists(out) && !(saver->progressSheet() && saver->progressSheet()->isVisible());
    }

    ~Workspace() {
        delete scribble; // joins the worker before the document closes
        if (context != nullptr) VLD_CloseDatabase(context);
    }
};

// The child's work; prints "seconds peakMB afterMB cpuSeconds" on success.
int runChild(const std::string& what, const fs::path& photo, const fs::path& out) {
    std::string error;
    auto gl = cocos2d::CreateHeadlessScene(64, 64, &error);
    if (!gl) {
        std::fprintf(stderr, "no headless GL context: %s\n", error.c_str());
        return 1;
    }
    if (what == "png") {
        // The saved composite in OpenCV's order, then the plain encode.
        cv::Mat composite = cv::imread(photo.string(), cv::IMREAD_UNCHANGED);
        if (composite.empty()) return 1;
        const double baseline = bench::residentMB("VmRSS:");
        bench::resetPeakResident();
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        if (!cv::imwrite(out.string(), composite)) return 1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%.6f %.3f %.3f %.6f\n", seconds, bench::residentMB("VmHWM:") - baseline,
                    bench::residentMB("VmRSS:") - baseline, cpuSeconds() - cpu);
        return 0;
    }
    if (what == "save1") cv::setNumThreads(1);
    Workspace workspace;
    if (!workspace.open(out.parent_path(), error) || !workspace.prepare(photo, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double baseline = bench::residentMB("VmRSS:");
    bench::resetPeakResident();
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    workspace.saver->dealSaveImage(QString::fromStdString(out.string()));
    // The main thread waits in its event loop as the program's does behind the sheet, looking for the end
    // every 10 ms (a tighter poll would take the cores the save runs on).
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (workspace.saved(out) || workspace.saver->lastAlert() ||
            Clock::now() - start > std::chrono::minutes(10))
            loop.quit();
    });
    check.start(10);
    loop.exec();
    if (!workspace.saved(out) || workspace.saver->lastAlert()) return 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuUsed = cpuSeconds() - cpu;
    const double peak = bench::residentMB("VmHWM:") - baseline;
    bench::spinUntil([] { return false; }, 0.5); // what the program still holds once the save is over
    std::printf("%.6f %.3f %.3f %.6f\n", seconds, peak, bench::residentMB("VmRSS:") - baseline, cpuUsed);
    return 0;
}

bool measureInChild(const std::string& what, const fs::path& in, const fs::path& out, double& seconds,
                    double& peakMB, double& afterMB, double& cpu) {
    const std::string command = g_self + " --child " + what + " " + in.string() + " " + out.string();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    // The engines and the paint document talk on standard output; the figures are the line of four numbers.
    char line[512];
    bool read = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (std::sscanf(line, "%lf %lf %lf %lf", &seconds, &peakMB, &afterMB, &cpu) == 4) read = true;
    return pclose(pipe) == 0 && read;
}

void BM_Child(benchmark::State& state, std::string what, std::string name) {
    const fs::path saved = g_folder / "saved.png";
    for (auto _ : state) {
        const bool png = what == "png";
        if (png && !fs::exists(saved)) {
            state.SkipWithError("no saved composite to encode");
            return;
        }
        const fs::path in = png ? saved : g_folder / "photo.jpg";
        const fs::path out = png ? g_folder / "peer.png" : saved;
        if (!png) fs::remove(saved);
        double seconds = 0, peakMB = 0, afterMB = 0, cpu = 0;
        if (!measureInChild(what, in, out, seconds, peakMB, afterMB, cpu)) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["peak_MB"] = peakMB;
        state.counters["peak_x_buffer"] = peakMB / kBufferMB;
        state.counters["after_MB"] = afterMB;
        state.counters["cpu_ms"] = cpu * 1000;
        g_seconds[name].push_back(seconds);
        g_peakMB[name].push_back(peakMB);
        g_afterMB[name].push_back(afterMB);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The view's temporary folder goes beside the output, removed with it.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(fs::path(argv[4]).parent_path().string()));
        QApplication app(argc, argv);
        return runChild(argv[2], argv[3], argv[4]);
    }
    g_self = fs::canonical("/proc/self/exe").string();
    g_folder = fs::temp_directory_path() / ("save_bench_" + std::to_string(getpid()));
    fs::create_directories(g_folder);
    fs::permissions(g_folder, fs::perms::owner_all, fs::perm_options::replace);
    bench::makeSavePhoto(g_folder / "photo.jpg");
    // Alternately, so that both see the same load on a shared machine.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const auto& [name, what] : {std::pair{"save/full_size", "save"},
                                     {"save/opencv_png", "png"},
                                     {"save/full_size_1thread", "save1"}})
        benchmark::RegisterBenchmark(name, BM_Child, std::string(what), std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double saveSeconds = bench::median(g_seconds["save/full_size"]);
    const double pngSeconds = bench::median(g_seconds["save/opencv_png"]);
    const double peak = bench::median(g_peakMB["save/full_size"]);
    const double after = bench::median(g_afterMB["save/full_size"]);
    if (saveSeconds > 0 && pngSeconds > 0) {
        std::printf(
            "full-size save (OpenCV's pool on %d threads) / OpenCV PNG (one thread) = %.2f: %s (target "
            "under 3)\n",
            cv::getNumThreads(), saveSeconds / pngSeconds, saveSeconds / pngSeconds < 3 ? "met" : "NOT MET");
        const double oneThread = bench::median(g_seconds["save/full_size_1thread"]);
        if (oneThread > 0)
            std::printf("full-size save on one thread / OpenCV PNG (one thread) = %.2f\n",
                        oneThread / pngSeconds);
        std::printf("save peak %.0f MB = %.2f x the %.0f MB RGBA buffer: %s (target under 3)\n", peak,
                    peak / kBufferMB, kBufferMB, peak / kBufferMB < 3 ? "met" : "NOT MET");
        std::printf("held after the save %.0f MB: %s (target within 150)\n", after,
                    after < 150 ? "met" : "NOT MET");
    }
    fs::remove_all(g_folder);
    return 0;
}
