// What the benchmarks of the workspace over a real paint document share: the brush package opened and a
// document whose view is a window of the given size, centred on the canvas origin (headless GL context
// first).
#pragma once

#include "brush/vl.h"
#include "paintdoc/vld.h"

#include <filesystem>
#include <string>

namespace bench {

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
