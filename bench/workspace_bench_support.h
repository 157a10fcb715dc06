// What the benchmarks of the workspace over a real paint document share: the brush package opened and a
// document whose view is a window of the given size, centred on the canvas origin (headless GL context
// first), and waiting on the main thread's events.
#pragma once

#include "brush/vl.h"
#include "paintdoc/vld.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <filesystem>
#include <string>

namespace bench {

// Runs the main thread's events until `done` or `seconds` have passed; `done`'s last answer.
template <typename Done> bool spinUntil(Done done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Opens the brush package BRUSH_PACKAGE_FILE (once per process) and the paint document `file`; null with
// the reason in `why` when either fails. The caller closes the document (VLD_CloseDatabase).
inline void* openPaintDocument(const std::filesystem::path& file, int width, int height, std::string& why) {
    if (VL_Init(BRUSH_PACKAGE_FILE) == nullptr) {
        why = "the brush package " BRUSH_PACKAGE_FILE " could not be opened";
        return nullptr;
    }
    void* context = VLD_OpenDatabaseAndTable2(
        file.string().c_str(), [](int, int) { return 0; }, -width / 2, -height / 2, width, height, width,
        height);
    if (context == nullptr) why = "the paint document could not be opened";
    return context;
}

} // namespace bench
