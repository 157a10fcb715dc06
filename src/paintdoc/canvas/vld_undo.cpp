// The VLD_ functions of undo and redo. Neither enters painting status: they set it themselves.
#include "canvas/VLDContext.h"

extern "C" {

int VLD_UndoStroke(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->UndoStroke() : -1;
}

int VLD_RedoStroke(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->RedoStroke() : -1;
}

} // extern "C"
