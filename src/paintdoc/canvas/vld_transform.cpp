// The VLD_ functions of the transform controller and layer transforms. Only the bake changes the
// document: it enters painting status once the layer and the transform are accepted.
#include "canvas/VLDContext.h"

extern "C" {

int VLD_SetTransformContorllerPoints(void* handle, int show, dwpoint* corners, dwpoint* centre,
                                     int selected) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->SetContorllerPoints(show != 0, corners, centre, selected) : -1;
}

int VLD_Layer_PreviewMovingTransform(void* handle, int layerID, float a, float b, float c, float d, float tx,
                                     float ty) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    DWAffineTransform transform = DWAffineTransformMake(a, b, c, d, tx, ty);
    return canvas->Layer_PreviewMovingTransform(layerID, transform);
}

int VLD_Layer_CancelPreviewTransform(void* handle, int layerID) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->Layer_CancelPreviewTransform(layerID) : -1;
}

int VLD_Layer_ApplyTransform(void* handle, int layerID, float a, float b, float c, float d, float tx,
                             float ty) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    DWAffineTransform transform = DWAffineTransformMake(a, b, c, d, tx, ty);
    return canvas->Layer_ApplyTransform(layerID, transform);
}

} // extern "C"
