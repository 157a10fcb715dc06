// The VLD_ functions of text layers. The setters other than the guide's change the document: they enter
// painting status once the layer is found and the change will happen (a refused call keeps the redo
// history).
#include <algorithm>
#include <cstring>

#include "canvas/VLDContext.h"
#include "layers/CTextLayer.h"

namespace {

// Copies `text` into `buffer` of `size` bytes, cut to size - 1 bytes and a terminating zero.
void CopyCut(const std::string& text, char* buffer, int size) {
    // A null buffer or a size of zero or less writes nothing. For size 4 and text "hello", copied
    // is 3, so the buffer holds "hel" and the terminating zero.
    if (!buffer || size <= 0) return;
    const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
}

} // namespace

extern "C" {

int VLD_LayerText_SetFont(void* handle, int layerID, const char* path, int size, int charMap) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->LayerText_SetFont(layerID, path, size, charMap);
}

int VLD_LayerText_SetText(void* handle, int layerID, const char* text) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->LayerText_SetText(layerID, text);
}

int VLD_LayerText_SetDrawingTextFormat(void* handle, int layerID, DRAWING_TEXT_FORMAT* format, bool save) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->LayerText_SetDrawingTextFormat(layerID, format, save);
}

// Showing the guide is not a document change, so there is no PaintingCall here.
int VLD_LayerText_SetShowBezier(void* handle, int layerID, bool show) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->LayerText_SetShowBezier(layerID, show) : -1;
}

// The caller's path buffer must hold VLD_TEXT_FONT_PATH_BUFFER bytes.
int VLD_LayerText_GetFont(void* handle, int layerID, char* path, int& size, int& charMap) {
    return VLD_LayerText_GetFont2(handle, layerID, path, VLD_TEXT_FONT_PATH_BUFFER, size, charMap);
}

int VLD_LayerText_GetFont2(void* handle, int layerID, char* path, int pathSize, int& size, int& charMap) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    CVirtualLayer* layer = canvas ? canvas->GetLayerFromLayerID(layerID) : nullptr;
    // A missing canvas, a missing layer or a non-text layer all give an empty path and still
    // return 0; size and charMap are then left as the caller set them.
    if (!layer || layer->GetLayerType() != TEXT_LAYER) {
        CopyCut("", path, pathSize);
        return 0;
    }
    std::string file;
    canvas->LayerText_GetFont(layerID, file, size, charMap);
    CopyCut(file, path, pathSize);
    return 0;
}

int VLD_LayerText_GetText(void* handle, int layerID, char* buffer, int n) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    // n counts the characters to keep, so the buffer needs n + 1 bytes, and a negative n becomes
    // 0, which writes only the terminator. For n 5 and text "abcdefg", size is 6 and the buffer
    // holds "abcde".
    const int size = std::max(n, 0) + 1;
    if (!canvas) {
        CopyCut("", buffer, size);
        return -1;
    }
    const std::string text = canvas->LayerText_GetText(layerID);
    CopyCut(text, buffer, size);
    // Returns the full text length, which is larger than n when the text was cut (7 in the example
    // above).
    return static_cast<int>(text.size());
}

DRAWING_TEXT_FORMAT VLD_LayerText_GetDrawingTextFormat(void* handle, int layerID) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    // When no format pointer comes back, the defaults from CTextLayer::InitTextFormat are
    // returned, so the caller always gets a filled struct by value.
    const DRAWING_TEXT_FORMAT* format = canvas ? canvas->LayerText_GetDrawingTextFormat(layerID) : nullptr;
    if (format) return *format;
    DRAWING_TEXT_FORMAT defaults;
    CTextLayer::InitTextFormat(&defaults);
    return defaults;
}

} // extern "C"
