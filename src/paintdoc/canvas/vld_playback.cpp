// The VLD_PB_ functions: a playback canvas behind an ordinary context, so the canvas functions (drawing,
// layers) take its handle too.
#include <filesystem>
#include <system_error>

#include "canvas/CPlayBackPaintCanvas.h"
#include "canvas/VLDContext.h"

namespace {

// The source is only read: a missing file is refused, not created empty.
bool IsSourceDocument(const char* path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The working document is always a new one (a missing or empty file): the replay writes into it and going
// back empties it, which must never happen to a document with content, the source above all.
bool IsNewDocumentPath(const char* path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    return status.type() == std::filesystem::file_type::regular &&
           std::filesystem::file_size(path, error) == 0 && !error;
}

CPlayBackPaintCanvas* PlaybackOf(void* handle) {
    return dynamic_cast<CPlayBackPaintCanvas*>(OpenCanvasOf(handle));
}

} // namespace

extern "C" {

void* VLD_PB_OpenDatabaseAndTable2(const char* workPath, const char* sourcePath, NOTIFY_REFRESH_CB callback,
                                   int x, int y, int w, int h) {
    if (!workPath || !sourcePath || w <= 0 || h <= 0) return nullptr;
    if (!IsSourceDocument(sourcePath) || !IsNewDocumentPath(workPath)) return nullptr;
    std::error_code error;
    const bool workExisted = std::filesystem::exists(workPath, error);
    auto canvas = std::make_unique<CPlayBackPaintCanvas>(workPath, sourcePath, VL_RECT{x, y, w, h}, callback);
    if (canvas->HasDocument() && canvas->GetSourceDatabase()->IsOpen())
        return new VLD_CONTEXT{std::move(canvas)};
    // A source that is no document: the working document made for it goes too.
    canvas.reset();
    if (!workExisted) std::filesystem::remove(workPath, error);
    return nullptr;
}

void* VLD_PB_OpenDatabaseAndTable(const char* workPath, const char* sourcePath, NOTIFY_REFRESH_CB callback) {
    return VLD_PB_OpenDatabaseAndTable2(workPath, sourcePath, callback, -512, -512, 1024, 1024);
}

int VLD_PB_PlayBackNextEvent(void* handle, bool pointByPoint) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->PlayBackNextEvent(pointByPoint) : -1;
}

int VLD_PB_PlayBackSeekTo(void* handle, int index) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->PlayBackSeekTo(index) : -1;
}

int VLD_PB_PlayAgain(void* handle) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->PlayAgain() : -1;
}

int VLD_PB_GetMaxStroke(void* handle) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->GetMaxStroke() : -1;
}

int VLD_PB_GetMaxEventIndex(void* handle) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->GetMaxEventIndex() : -1;
}

void* VLD_PB_EnterEdit(void* handle, const char* path, int* x, int* y, int* w, int* h, char* brushName,
                       float* brushParams) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    if (!canvas) return nullptr;
    canvas->Edit(path, x, y, w, h, brushName, brushParams);
    return handle;
}

int VLD_PB_PlayBackNext(void* handle, int unused) {
    CPlayBackPaintCanvas* canvas = PlaybackOf(handle);
    return canvas ? canvas->PlayBackNext(unused) : 0;
}

void VLD_PB_Close_Database(void* handle) { delete static_cast<VLD_CONTEXT*>(handle); }

} // extern "C"
