// The flat VL_ interface over the canvas handle, the brush, the package reader and the history.
#include "vl.h"

#include "brush.h"
#include "brush_file.h"
#include "c_locale.h"
#include "color_conversions.h"
#include "event_history.h"
#include "paint_canvas.h"
#include "platform/base/fatal_assert.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

using brush::AddHistoryLine;
using brush::Brush;
using brush::format_c_locale;
using brush::PAINT_CANVAS;

namespace {

// The open brush package. Written only by VL_Init and VL_Exit, which the host calls when no brush is
// being created, so it takes no lock.
void* s_ufBrushPackage = nullptr;

// Turns a canvas handle back into its PAINT_CANVAS; a null handle fails the fatal assertion
// instead of returning, so every VL_ call that passes through here treats a null canvas as a
// programming error.
PAINT_CANVAS* canvas_of(void* canvas) {
    FATAL_ASSERT_MSG(canvas != nullptr, "canvas != NULL");
    return static_cast<PAINT_CANVAS*>(canvas);
}

// The brush counterpart of canvas_of. VL_DestroyBursh does not go through it, which is why a null
// brush is accepted there.
Brush* brush_of(void* brush) {
    FATAL_ASSERT_MSG(brush != nullptr, "brush != NULL");
    return static_cast<Brush*>(brush);
}

// A loaded brush, recorded on the canvas when there is one.
void* brush_created(void* canvas, std::unique_ptr<Brush> brush, const char* name) {
    // The canvas is optional: without one the brush is still returned, only no history line is
    // written.
    if (canvas != nullptr) {
        PAINT_CANVAS* c = static_cast<PAINT_CANVAS*>(canvas);
        AddHistoryLine(c, format_c_locale("CreateBrush canvas = %u, file = %s\n\r", c->CanvasID, name), true);
    }
    // Ownership passes to the caller, who frees the brush with VL_DestroyBursh.
    return brush.release();
}

} // namespace

void* VL_Init(const char* packagePath) {
    if (packagePath == nullptr) return nullptr;
    // The old package is closed before the new one is opened, so if the open fails no package is
    // left open.
    VL_Exit();
    s_ufBrushPackage = brush::OpenBrushPackage(packagePath);
    return s_ufBrushPackage;
}

int VL_Exit() {
    if (s_ufBrushPackage == nullptr) return 0;
    const int result = brush::CloseBrushPackage(s_ufBrushPackage);
    // Cleared whatever CloseBrushPackage returned, so a failed close is reported once and not
    // attempted again.
    s_ufBrushPackage = nullptr;
    return result;
}

void* VL_CreateCanvas() {
    auto canvas = std::make_unique<PAINT_CANVAS>();
    // The id is the creation time in whole seconds, so two canvases made within the same second
    // carry the same id in their history lines.
    canvas->CanvasID = static_cast<std::uint32_t>(std::time(nullptr));
    AddHistoryLine(canvas.get(), format_c_locale("CreateCanvas = %u\n\r", canvas->CanvasID), true);
    return canvas.release();
}

void VL_DestroyCanvas(void* canvas) {
    // The unique_ptr takes ownership here, so the canvas is deleted when the function returns,
    // after its history line has been written.
    std::unique_ptr<PAINT_CANVAS> c(canvas_of(canvas));
    AddHistoryLine(c.get(), format_c_locale("DestroyCanvas = %u\n\r", c->CanvasID), true);
}

void VL_SetContext(void* canvas, void* context) { canvas_of(canvas)->pSurface.set_context(context); }

int VL_GetDirtyCellCount(void* canvas) { return canvas_of(canvas)->pSurface.GetDirtyCount(); }

unsigned char* VL_GetDirtyCellInfo(void* canvas, int index, int* cx, int* cy) {
    return canvas_of(canvas)->pSurface.GetDirtyInfo(index, cx, cy);
}

void VL_ClearDirty(void* canvas) { canvas_of(canvas)->pSurface.ClearDirty(); }

int VL_GetStrokeDirtyCellCount(void* canvas) { return canvas_of(canvas)->pSurface.GetStrokeDirtyCount(); }

unsigned char* VL_GetStrokeDirtyCellInfo(void* canvas, int index, int* cx, int* cy) {
    return canvas_of(canvas)->pSurface.GetStrokeDirtyInfo(index, cx, cy);
}

// Only the stroke-dirty set is emptied; the per-step dirty set and the brush's own stroke state
// are left as they are.
void VL_BeginOneStroke(void* canvas) { canvas_of(canvas)->pSurface.ClearStrokeDirty(); }

void VL_EndOneStroke(void* canvas) { canvas_of(canvas)->pSurface.ClearStrokeDirty(); }

void* VL_CreateBrush(void* canvas, const char* path) {
    if (path == nullptr) return nullptr;
    auto brush = std::make_unique<Brush>();
    // A nonzero result is a failure; the unique_ptr then frees the partly filled brush.
    if (brush::LoadBrushSetting(path, brush.get()) != 0) return nullptr;
    return brush_created(canvas, std::move(brush), path);
}

void* VL_CreateBrushFromPackage(void* canvas, const char* entryName) {
    if (s_ufBrushPackage == nullptr || entryName == nullptr) return nullptr;
    auto brush = std::make_unique<Brush>();
    // The history names the entry as stored, whatever the case of the request.
    char storedName[brush::kMaxEntryNameLength + 1];
    if (brush::LoadBrushSettingFromPackage(s_ufBrushPackage, entryName, brush.get(), storedName) != 0)
        return nullptr;
    return brush_created(canvas, std::move(brush), storedName);
}

void VL_SetBrushParam(void* canvas, void* brush, int index, float value) {
    brush_of(brush)->set_base_value(index, value);
    if (canvas != nullptr) {
        PAINT_CANVAS* c = static_cast<PAINT_CANVAS*>(canvas);
        AddHistoryLine(c,
                       format_c_locale("SetBrushParam canvas = %u, nItem = %d, fValue= %f \n\r", c->CanvasID,
                                       index, static_cast<double>(value)),
                       true);
    }
}

float VL_GetBrushParam(void* /*canvas*/, void* brush, int index) {
    return brush_of(brush)->get_base_value(index);
}

void VL_DestroyBursh(void* /*canvas*/, void* brush) { delete static_cast<Brush*>(brush); }

void VL_StrokeTo(void* canvas, void* brush, unsigned int colour, int x, int y, float pressure, float dtime) {
    PAINT_CANVAS* c = canvas_of(canvas);
    Brush* b = brush_of(brush);
    FATAL_ASSERT_MSG(c->pSurface.context() != nullptr, "canvas has a cell provider context");

    // The colour is read as 0x00BBGGRR, and h, s and v briefly hold red, green and blue before the
    // in-place conversion. For example, 0x0000FF00 gives 0, 1, 0, which converts to hue 1/3,
    // saturation 1 and value 1.
    float h = static_cast<float>((colour & 0xFF) / 255.0);
    float s = static_cast<float>(((colour >> 8) & 0xFF) / 255.0);
    float v = static_cast<float>(((colour >> 16) & 0xFF) / 255.0);
    brush::rgb_to_hsv_float(&h, &s, &v);
    b->set_base_value(brush::BRUSH_COLOR_H, h);
    b->set_base_value(brush::BRUSH_COLOR_S, s);
    b->set_base_value(brush::BRUSH_COLOR_V, v);

    // Dabs may only be drawn inside an atomic section, so both the end-of-stroke path and the
    // normal path are bracketed.
    c->pSurface.begin_atomic();
    // With a negative dtime, x, y and pressure are not used for drawing, although they are still
    // written to the history.
    if (dtime < 0.0f)
        b->endstroke(&c->pSurface);
    else
        b->stroketo(&c->pSurface, static_cast<float>(x), static_cast<float>(y), pressure,
                    static_cast<double>(dtime));
    c->pSurface.end_atomic();

    // The last argument is false, so StrokeTo lines are recorded without being printed, unlike the
    // other events.
    AddHistoryLine(
        c,
        format_c_locale("StrokeTo canvas = %u, color=%u, x= %d, y= %d, pressure = %f, interval=%f\n\r",
                        c->CanvasID, colour, x, y, static_cast<double>(pressure), static_cast<double>(dtime)),
        false);
}

void VL_SeedRandom(unsigned int seed) { brush::g_rand_seed_shared(seed); }

void VL_AddEventForSetBackGround(void* canvas, const char* path) {
    PAINT_CANVAS* c = canvas_of(canvas);
    AddHistoryLine(c, format_c_locale("SetBackGround canvas = %u file = %s\n\r", c->CanvasID, path), true);
}

int VL_GetEventCount(void* canvas) { return static_cast<int>(canvas_of(canvas)->HistoryRecord.size()); }

int VL_GetEvent(void* canvas, int index, char* line) {
    PAINT_CANVAS* pPaintCanvas = canvas_of(canvas);
    FATAL_ASSERT_MSG(index >= 0 && static_cast<std::size_t>(index) < pPaintCanvas->HistoryRecord.size(),
                     "nIndex>=0 && nIndex < pPaintCanvas->HistoryRecord.size()");
    const std::string& text = pPaintCanvas->HistoryRecord[static_cast<std::size_t>(index)];
    // Text longer than kMaxHistoryLine is cut off at that length. The caller's buffer therefore
    // needs kMaxHistoryLine + 1 bytes; for a limit of 299, that is 300.
    const std::size_t length = std::min(text.size(), brush::kMaxHistoryLine);
    std::memcpy(line, text.data(), length);
    line[length] = '\0';
    return 0;
}

int VL_SaveEvents(void* canvas, const char* path) {
    PAINT_CANVAS* c = canvas_of(canvas);
    if (path == nullptr) return -1;
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) return -1;
    // Both steps always run, so the file is closed even when writing fails. A failed fclose can
    // mean buffered text never reached the file, so it also returns -1.
    const bool written = brush::WriteHistoryText(c, file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : -1;
}
