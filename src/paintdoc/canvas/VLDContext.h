// The record behind a VLD_ handle and what every interface function does with it: find the canvas, refuse
// a handle without one (or without a document), and put the canvas into painting status for the calls
// that change the document.
#pragma once

#include <memory>

#include "canvas/CPaintCanvas.h"

// The context a VLD_ handle points to: it owns its canvas (a playback canvas too, through its base).
struct VLD_CONTEXT {
    std::unique_ptr<CPaintCanvas> pCanvas;
};

// The canvas of `handle`; nullptr for a null handle.
inline CPaintCanvas* CanvasOf(void* handle) {
    return handle ? static_cast<VLD_CONTEXT*>(handle)->pCanvas.get() : nullptr;
}

// The canvas of `handle` when a document is open in it; nullptr otherwise (the call is refused).
inline CPaintCanvas* OpenCanvasOf(void* handle) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas && canvas->HasDocument() ? canvas : nullptr;
}

// For one interface call that changes the document: the canvas enters painting status when the
// operation, its arguments checked, begins to change something (CPaintCanvas::BeginChange).
class PaintingCall {
public:
    explicit PaintingCall(CPaintCanvas& canvas) : m_canvas(canvas) { m_canvas.ArmPaintingStatus(); }
    ~PaintingCall() { m_canvas.DisarmPaintingStatus(); }
    PaintingCall(const PaintingCall&) = delete;
    PaintingCall& operator=(const PaintingCall&) = delete;

private:
    CPaintCanvas& m_canvas;
};
