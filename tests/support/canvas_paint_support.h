// Fixtures of the painting tests: a document opened through the VLD_ interface, the brush package, strokes
// painted through the interface, and layers and targets read back.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "brush/vl.h"
#include "support/canvas_test_support.h"

namespace paint_test {

using canvas_test::Bytes;
using gpu_test::Rgba;

// A VLD_ handle on a document, closed at the end of the scope.
class Document {
public:
    Document(const std::string& path, VL_RECT view, int size)
        : m_handle(VLD_OpenDatabaseAndTable2(path.c_str(), canvas_test::RecordingCallback, view.x, view.y,
                                             view.width, view.height, size, size)) {}
    ~Document() { VLD_CloseDatabase(m_handle); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void* handle() const { return m_handle; }
    CPaintCanvas& canvas() const { return *CanvasOf(m_handle); }
    CDatabase& store() const { return *canvas().GetDatabase(); }

private:
    void* m_handle;
};

// Opens the build's brush package (one per process: another test may have closed it).
inline bool OpenBrushPackage() { return VL_Init(BRUSH_PACKAGE_FILE) != nullptr; }

// A stroke through the interface: the first point starts it (dtime above 5), the others follow at 10 ms.
// The end's result.
inline int PaintStroke(void* handle, void* brush, unsigned int colour,
                       const std::vector<std::pair<int, int>>& points) {
    VLD_BeginOneStroke(handle);
    float dtime = 5.1f;
    for (auto [x, y] : points) {
        VLD_StrokeTo(handle, brush, colour, x, y, 1.0f, dtime);
        dtime = 0.01f;
    }
    return VLD_EndOneStroke(handle);
}

// A horizontal line of points from (x0, y) to (x1, y), 4 pixels apart.
inline std::vector<std::pair<int, int>> Line(int x0, int x1, int y) {
    std::vector<std::pair<int, int>> points;
    for (int x = x0; x <= x1; x += 4) points.push_back({x, y});
    return points;
}

// The layer's pixels of `rect` (layer pixels), bottom row first.
inline Bytes LayerPixels(CPaintCanvas& canvas, int id, VL_RECT rect) {
    Bytes bytes(static_cast<size_t>(rect.width) * rect.height * 4, 0);
    EXPECT_EQ(canvas.PaintLayer_CopyToContinuousMemory(id, rect, bytes.data()), 0);
    return bytes;
}

// Whether any byte is not zero.
inline bool AnyInk(const Bytes& bytes) {
    for (unsigned char byte : bytes)
        if (byte != 0) return true;
    return false;
}

// The whole composite after the canvas is refreshed.
inline gpu_test::Picture Composite(CPaintCanvas& canvas) {
    EXPECT_TRUE(canvas_test::TickUntilRefreshed(canvas));
    return gpu_test::ReadBack(*canvas.GetCompositeTexture());
}

// The pixel (x, y from the top) of a picture read back bottom row first.
inline Rgba TopDown(const gpu_test::Picture& picture, int x, int y) {
    return picture.at(x, picture.height - 1 - y);
}

// The classes of the document's events, oldest first (after the pending writes).
inline std::vector<int> Classes(CDatabase& store) {
    store.WaitFinfishSaving();
    std::vector<int> classes;
    for (const myeventinfo& event : canvas_test::EventsOf(store)) classes.push_back(event.EventClass);
    return classes;
}

} // namespace paint_test
