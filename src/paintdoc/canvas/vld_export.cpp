// The VLD_ functions of the canvas export: each finds the canvas behind its handle, refuses without a
// document, and forwards. An export changes nothing in the document.
#include "canvas/VLDContext.h"

extern "C" {

int VLD_GetExprotImageCount(void* handle, int* columns, int* rows, int tileWidth, int tileHeight) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    int counted[2] = {0, 0};
    const int result =
        canvas ? canvas->GetExprotImageCount(counted[0], counted[1], tileWidth, tileHeight) : -1;
    if (columns) *columns = counted[0];
    if (rows) *rows = counted[1];
    return result;
}

int VLD_ExportToImageBuf(void* handle, unsigned char* buffer, int column, int row, int* width, int* height,
                         int tileWidth, int tileHeight) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->ExportToImageBuf(buffer, column, row, width, height, tileWidth, tileHeight) : -1;
}

int VLD_ExportAllToImageBuf(void* handle, unsigned char* buffer, int* width, int* height) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->ExportAllToImageBuf(buffer, width, height) : -1;
}

} // extern "C"
