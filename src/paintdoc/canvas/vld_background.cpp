// The VLD_ functions of the background. Setting an image or a ratio changes the document: it ends an undo
// or redo state first (painting status), once the image has been read or the ratio checked.
#include <algorithm>
#include <cstring>

#include "canvas/VLDContext.h"

namespace {

// The fixed buffer that VLD_GetBackground's callers pass.
constexpr int kBackgroundNameBuffer = 512;

} // namespace

extern "C" {

int VLD_SetBackground(void* handle, const char* name, bool fromResource, bool tile) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas || !name) return -1;
    PaintingCall call(*canvas);
    return canvas->SetBackground(name, fromResource, tile, true);
}

int VLD_GetBackground(void* handle, char* buffer) {
    return VLD_GetBackground2(handle, buffer, kBackgroundNameBuffer) < 0 ? -1 : 0;
}

int VLD_GetBackground2(void* handle, char* buffer, int size) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    const bool room = buffer && size > 0;
    if (!canvas) {
        if (room) buffer[0] = '\0';
        return -1;
    }
    const std::string name = canvas->getCurrentBackground();
    if (room) {
        const size_t copied = std::min(name.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(name.size());
}

int VLD_SetBackgroundRatio(void* handle, float ratio, bool save) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->SetBackgroundRatio(ratio, save);
}

float VLD_GetBackgroundRatio(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->GetBackgroundRatio() : -1.0f;
}

} // extern "C"
