// Shared fixtures of the canvas tests: the hosts' refresh callbacks (they do nothing), a callback that
// records what the engine reports and on which thread, canvases on temporary documents, pictures imported
// into layers, the host's tick loop, the event log read back, and the canvas's private state.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/CPaintCanvas.h"
#include "canvas/VLDContext.h"
#include "layers/CPaintLayer.h"
#include "support/gpu_test_support.h"
#include "support/poll.h"
#include "support/temp_dir.h"

// The canvas's private state, for tests that put it into an undo state or look at its counters.
struct CPaintCanvasTestAccess {
    // The state an undo leaves: recording off, the cursor at `cursor` below the redo limit.
    static void EnterUndoState(CPaintCanvas& canvas, int cursor) {
        canvas.m_ePaintingStatus = PAINTING_STATUS_UNDOING;
        canvas.m_bRecord = false;
        canvas.m_nEventIndex = cursor;
    }
    static void SetRefreshStatus(CPaintCanvas& canvas, int status) { canvas.m_nRefreshStatus = status; }
    static void SetLastEventIndex(CPaintCanvas& canvas, int index) { canvas.m_nLastEventIndex = index; }
};

struct CPaintLayerRefreshTestAccess {
    static void RefuseThreads(bool refuse) { CPaintLayer::s_bRefuseRefreshThreads = refuse; }
    static size_t HandedOver(CPaintLayer& layer) {
        std::lock_guard<std::mutex> lock(layer.m_mutexLayer);
        return layer.m_vectorCellItem.size();
    }
};

namespace canvas_test {

using test_support::TempDir;
using Bytes = std::vector<unsigned char>;

// The canvas host's and the painting editor's refresh callbacks: they do nothing and return 0, on any
// thread.
inline int NotifyRefreshCallback(int, int) { return 0; }
inline int NotifyPlayRefreshCallback(int, int) { return 0; }
inline int NotifyRefreshCallback1(int, int) { return 0; }

// One report of the engine to its host.
struct Report {
    int code;
    int arg;
    bool onMainThread;
    bool operator==(const Report&) const = default;
};

inline void PrintTo(const Report& report, std::ostream* out) {
    *out << "(" << report.code << ", " << report.arg << (report.onMainThread ? ", main)" : ", thread)");
}

// What RecordingCallback received, in order. Reset it in each test on the main thread.
class ReportLog {
public:
    static ReportLog& Instance() {
        static ReportLog log;
        return log;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
        m_mainThread = std::this_thread::get_id();
    }
    void Add(int code, int arg) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({code, arg, std::this_thread::get_id() == m_mainThread});
    }
    std::vector<Report> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Report> reports;
        reports.swap(m_reports);
        return reports;
    }

private:
    std::mutex m_mutex;
    std::vector<Report> m_reports;
    std::thread::id m_mainThread;
};

inline int RecordingCallback(int code, int arg) {
    ReportLog::Instance().Add(code, arg);
    return 0;
}

// A solid premultiplied picture.
inline Bytes Solid(int width, int height, gpu_test::Rgba colour) {
    Bytes bytes(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = static_cast<unsigned char>(colour.r);
        bytes[i + 1] = static_cast<unsigned char>(colour.g);
        bytes[i + 2] = static_cast<unsigned char>(colour.b);
        bytes[i + 3] = static_cast<unsigned char>(colour.a);
    }
    return bytes;
}

// Imports `pixels` (bottom row first) into the paint layer `id` of `canvas` at layer pixel (x, y), stored
// under the canvas's stroke, which then advances (one stroke number paints one layer).
inline void Import(CPaintCanvas& canvas, int id, Bytes pixels, int width, int height, int x, int y) {
    auto* layer = dynamic_cast<CPaintLayer*>(canvas.GetLayerFromLayerID(id));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->ImportImageData(nullptr, pixels.data(), width, height, x, y, canvas.GetStroke()), 0);
    canvas.PrepareForNextStroke();
}

// Waits until no refresh thread of `canvas` can hand over more without a pump step: each is waiting for
// its batch to be taken, or has ended. A host whose tick is slower than the threads sees exactly this.
inline void WaitForRefreshThreads(CPaintCanvas& canvas) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (CVirtualLayer* layer : canvas.GetLayers()) {
        auto* paint = dynamic_cast<CPaintLayer*>(layer);
        if (!paint) continue;
        while (paint->IsRefreshRunning() && std::chrono::steady_clock::now() < deadline) {
            const size_t handed = CPaintLayerRefreshTestAccess::HandedOver(*paint);
            if (handed > 0 && handed % 256 == 0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

// Runs slow host ticks (WaitForRefreshThreads, then one pump step) until the canvas is idle; false when it
// takes more than `ticks` ticks.
inline bool TickUntilRefreshed(CPaintCanvas& canvas, int ticks = 1000) {
    for (int i = 0; i < ticks; ++i) {
        WaitForRefreshThreads(canvas);
        if (canvas.ContinueRefresh() == 6) return true;
    }
    return false;
}

// Runs the host's tick (one pump step, a short pause) until the canvas is refreshed; false after `limit`.
inline bool PumpUntilRefreshed(CPaintCanvas& canvas, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (canvas.GetRefreshStatus() != CANVAS_REFRESHED) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        canvas.ContinueRefresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The number of threads of this process.
inline int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// Waits until the process has at most `count` threads; the number it has then.
inline int ThreadCountSettlesAt(int count) {
    test_support::pollUntil([&] { return ThreadCount() <= count; });
    return ThreadCount();
}

// Every event of the document's log, oldest first.
inline std::vector<myeventinfo> EventsOf(CDatabase& store) {
    std::vector<myeventinfo> events;
    const int newest = store.GetMaxEventIndex();
    for (int index = 0; index < newest; ++index) {
        myeventinfo event;
        event.EventIndex = -1;
        if (store.GetNextEventInfo(&event, index, false) == index + 1) events.push_back(event);
    }
    return events;
}

// Runs `call` with a VLD_ handle that owns `canvas` for the call's length (the canvas comes back to the
// caller afterwards); the call's result.
template <class Call> auto ThroughHandle(std::unique_ptr<CPaintCanvas>& canvas, Call call) {
    auto* context = new VLD_CONTEXT{std::move(canvas)};
    auto result = call(static_cast<void*>(context));
    canvas = std::move(context->pCanvas);
    delete context;
    return result;
}

// A canvas fixture: documents in a fresh folder, the report log reset, the GL registry's current canvas
// restored afterwards.
struct CanvasFixture : testing::Test {
    TempDir dir{"canvas"};
    VL_RECT view{-128, -128, 256, 256};
    static constexpr int kSize = 256;

    void SetUp() override { ReportLog::Instance().Reset(); }
    void TearDown() override { CPaintLayerRefreshTestAccess::RefuseThreads(false); }

    std::string Path(const std::string& name = "doc.dwdb") const { return dir.File(name); }
    std::unique_ptr<CPaintCanvas> Open(const std::string& name = "doc.dwdb", int size = kSize) {
        return std::make_unique<CPaintCanvas>(Path(name).c_str(), view, RecordingCallback, size, size, 0);
    }
};

} // namespace canvas_test
