// A paint document in memory for the scribble view's tests: a layer stack with ids, order, the active
// layer, visibility and opacity; 64 x 64 cells with signed indices; a view rectangle and canvas size; an
// event log whose undo and redo can move the active layer; brushes that paint square dabs. It records the
// calls the view makes. Header only.
#pragma once

#include "scribble/ScribbleDocument.h"

#include "paintdoc/vld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

// Layers are kept bottom first, so a layer's index is its position. Undoable steps are stored as
// redo and undo closure pairs with a cursor m_done; UndoStroke and RedoStroke move the cursor and
// run the closures. m_mutex guards the cell maps that the worker reads through getBoundRect and
// copyToContinuousMemory.
class Document final : public workspace::ScribbleDocument {
public:
    // The edge of a cell in pixels. A cell holds 64 x 64 RGBA pixels in rows, 16384 bytes, and is
    // allocated only when it is first written.
    static constexpr int kCell = 64;
    using Cell = std::vector<unsigned char>;
    using Cells = std::map<std::pair<int, int>, Cell>;

    struct Layer {
        int id = 0;
        int type = 0;
        bool visible = true;
        int alpha = 255;
        // Only Layer_Add_ImageData sets these. Paint layers keep zeros, so getBoundRect reports an
        // empty rectangle for them.
        int x = 0, y = 0, width = 0, height = 0; // image layers: where the image lies
        Cells cells;
    };
    struct StrokeCall {
        unsigned colour;
        int x, y;
        float pressure, seconds;
    };

    // The first layer gets id 1 at position 0, becomes active and counts one logged step.
    Document() { addLayer(0, 0); } // the host's bottom paint layer

    // --- what the tests read ---
    std::vector<Layer> layers;
    int active = -1;
    int viewX = -512, viewY = -512, viewW = 1024, viewH = 1024;
    int canvasW = 2048, canvasH = 2048;
    std::vector<StrokeCall> strokes;
    std::vector<std::pair<int, float>> brushParams;
    // Counts every step the host would record: added and deleted layers, saved alpha changes and
    // each log() call. It counts whether or not the step can be undone here.
    int loggedSteps = 0;
    int refreshes = 0;

    Layer* find(int id) {
        for (Layer& l : layers)
            if (l.id == id) return &l;
        return nullptr;
    }
    // The pixel at canvas (x, y) of a layer (R, G, B, A low byte first), 0 where no cell is stored.
    std::uint32_t pixel(int id, int x, int y) {
        std::lock_guard lock(m_mutex);
        Layer* l = find(id);
        if (l == nullptr) return 0;
        auto it = l->cells.find({floorDiv(x), floorDiv(y)});
        if (it == l->cells.end()) return 0;
        std::uint32_t v;
        // The offset inside the cell is (y - cy * 64) * 64 + (x - cx * 64), times 4 bytes. For
        // example, x = -1 lies in cell -1 at column -1 + 64 = 63.
        std::memcpy(&v, &it->second[((y - floorDiv(y) * kCell) * kCell + (x - floorDiv(x) * kCell)) * 4], 4);
        return v;
    }

    // --- view ---
    int GetPos(int& x, int& y, int& w, int& h) override {
        x = viewX, y = viewY, w = viewW, h = viewH;
        return 0;
    }
    int MoivingToPos(int x, int y, int w, int h) override {
        viewX = x, viewY = y, viewW = w, viewH = h;
        return 0;
    }
    int GetCanvasSize(int& w, int& h) override {
        w = canvasW, h = canvasH;
        return 0;
    }
    // The comma operator counts the refresh and then returns 0.
    int StartRefreshing() override { return ++refreshes, 0; }
    int StartRefreshingActiveLayer() override { return ++refreshes, 0; }

    // --- layers ---
    int Layer_GetCount() override { return int(layers.size()); }
    // Position 0 is the bottom layer; a position out of range gives -1.
    int Layer_GetIDWithOrder(int position) override {
        return position >= 0 && position < int(layers.size()) ? layers[position].id : -1;
    }
    int Layer_GetActive() override { return active; }
    int Layer_SetActive(int id) override {
        // Asking for a missing layer or for the one already active fails without a step. Otherwise
        // the change is logged, which is how undo and redo move the active layer.
        if (find(id) == nullptr || id == active) return -1;
        const int before = active;
        log([this, id] { active = id; }, [this, before] { active = before; });
        return 0;
    }
    int Layer_Delete(int id) override {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i].id == id) {
                layers.erase(layers.begin() + long(i));
                // The layer that now sits at the deleted index becomes active, or the top layer if
                // none does. For example, deleting id 3 from ids 1, 2, 3 gives index min(2, 1) =
                // 1, so id 2 becomes active. Deletion is counted but cannot be undone.
                active = layers.empty() ? -1 : layers[std::min(i, layers.size() - 1)].id;
                ++loggedSteps;
                return 0;
            }
        return -1;
    }
    int Layer_SetVisible(int id, bool visible) override {
        Layer* l = find(id);
        if (l == nullptr) return -1;
        const bool before = l->visible;
        log([this, id, visible] { find(id)->visible = visible; },
            [this, id, before] { find(id)->visible = before; });
        return 0;
    }
    int Layer_GetAlpha(int id) override { return find(id) ? find(id)->alpha : -1; }
    int Layer_SetAlpha(int id, int alpha, bool save) override {
        if (find(id) == nullptr) return -1;
        // With save false the change is not counted; alpha changes are never undoable.
        if (save) ++loggedSteps;
        find(id)->alpha = alpha;
        return 0;
    }
    int Layer_Add(int position) override { return addLayer(position, 0); }
    int Layer_Add_ImageData(int type, int position, const unsigned char* pixels, int w, int h, int x,
                            int y) override {
        // addLayer makes the new layer active, and the pixels below are written into it.
        addLayer(position, type);
        Layer& l = *find(active);
        l.x = x, l.y = y, l.width = w, l.height = h;
        // Buffer row r goes to canvas row y + h - 1 - r. For example, with h = 3, row 0 lands on y
        // + 2.
        for (int r = 0; r < h; ++r) // buffer row 0 is the image's bottom row
            for (int c = 0; c < w; ++c)
                std::memcpy(cellPixel(l, x + c, y + h - 1 - r), pixels + (std::size_t(r) * w + c) * 4, 4);
        return 0;
    }
    int Layer_Clear(int id) override {
        Layer* l = find(id);
        if (l == nullptr) return -1;
        Cells before;
        {
            std::lock_guard lock(m_mutex);
            // The snapshot is taken under the lock, so the undo closure restores exactly what was
            // cleared.
            before = l->cells;
        }
        log([this, id] { find(id)->cells.clear(); }, [this, id, before] { find(id)->cells = before; });
        return 0;
    }
    unsigned char* Layer_GetCellBuffer(int id, int cx, int cy, int) override {
        std::lock_guard lock(m_mutex);
        Layer* l = find(id);
        if (l == nullptr) return nullptr;
        Cell& cell = l->cells[{cx, cy}];
        // A missing cell is created zeroed so the caller has somewhere to write. Every request,
        // repeats included, is recorded in cellsWritten; the last argument is ignored.
        if (cell.empty()) cell.assign(kCell * kCell * 4, 0);
        cellsWritten.push_back({cx, cy});
        return cell.data();
    }
    int Layer_SaveCellInfo(int, int cx, int cy) override {
        cellsSaved.push_back({cx, cy});
        return 0;
    }
    void LayerBeginOneStroke(int id) override {
        std::lock_guard lock(m_mutex);
        // This shares m_strokeBefore with BeginOneStroke, so the two kinds of stroke must not
        // interleave. LayerEndOneStroke must name the same layer as this call.
        m_strokeBefore = find(id)->cells;
    }
    void LayerEndOneStroke(int id) override {
        Cells before, after;
        {
            std::lock_guard lock(m_mutex);
            before = m_strokeBefore, after = find(id)->cells;
        }
        log([this, id, after] { find(id)->cells = after; }, [this, id, before] { find(id)->cells = before; });
    }

    // --- undo ---
    int UndoStroke() override {
        std::lock_guard lock(m_mutex);
        // Runs the undo of the last applied step and moves the cursor back one step. Returns -1
        // when no step is left to undo.
        if (m_done == 0) return -1;
        m_log[--m_done].second();
        return 0;
    }
    int RedoStroke() override {
        std::lock_guard lock(m_mutex);
        // Returns -1 when no undone step is left to redo.
        if (m_done == m_log.size()) return -1;
        m_log[m_done++].first();
        return 0;
    }

    // --- brushes and strokes ---
    void* CreateBrushFromPackage(const char* name) override {
        const std::string n = name;
        // The brush handles are the addresses of two members; StrokeTo compares against them to
        // find the eraser. Any other name gives nullptr.
        if (n == "pen_1.bru") return &m_pen;
        if (n == "eraser_1.bru") return &m_eraser;
        return nullptr;
    }
    void DestroyBursh(void*) override {}
    void SetBrushParam(void*, int index, float value) override {
        brushParams.push_back({index, value});
        // Parameter 3 is read as the log of the radius. For example, a value of 1.0986 gives a
        // radius of about 3.
        if (index == 3) m_radius = std::exp(value);
    }
    void BeginOneStroke() override {
        std::lock_guard lock(m_mutex);
        m_strokeBefore = find(active)->cells;
    }
    void StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float seconds) override {
        strokes.push_back({colour, x, y, pressure, seconds});
        std::lock_guard lock(m_mutex);
        Layer* l = find(active);
        // A dab is a square of 2r + 1 pixels a side, with r at least 1. The default radius of 2
        // gives 5 x 5 pixels.
        const int r = std::max(1, int(m_radius));
        // 0x00BBGGRR to R, G, B, A bytes; the eraser clears.
        const std::uint32_t value = brush == &m_eraser ? 0u : (colour & 0xFFFFFFu) | 0xFF000000u;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) std::memcpy(cellPixel(*l, x + dx, y + dy), &value, 4);
    }
    int EndOneStroke() override {
        // The step is logged against the layer active now, so the active layer must not change
        // between BeginOneStroke and this call.
        const int id = active;
        Cells before, after;
        {
            std::lock_guard lock(m_mutex);
            before = m_strokeBefore, after = find(id)->cells;
        }
        log([this, id, after] { find(id)->cells = after; }, [this, id, before] { find(id)->cells = before; });
        return 0;
    }

    // --- worker reads ---
    int getBoundRect(int id, int& x, int& y, int& w, int& h) override {
        std::lock_guard lock(m_mutex);
        Layer* l = find(id);
        // A missing layer reports zeros and still returns 0.
        x = l ? l->x : 0, y = l ? l->y : 0, w = l ? l->width : 0, h = l ? l->height : 0;
        return 0;
    }
    int copyToContinuousMemory(int id, const VL_RECT& rect, unsigned char* out) override {
        std::lock_guard lock(m_mutex);
        Layer* l = find(id);
        if (l == nullptr) return -1;
        // Canvas row rect.y + r goes to output row rect.height - 1 - r, so the output is bottom
        // first. Pixels in cells that were never stored leave the output untouched, so the caller
        // must fill it first.
        for (int r = 0; r < rect.height; ++r)
            for (int c = 0; c < rect.width; ++c) {
                const int x = rect.x + c, y = rect.y + r;
                auto it = l->cells.find({floorDiv(x), floorDiv(y)});
                if (it == l->cells.end()) continue;
                std::memcpy(out + (std::size_t(rect.height - 1 - r) * rect.width + c) * 4,
                            &it->second[((y - floorDiv(y) * kCell) * kCell + (x - floorDiv(x) * kCell)) * 4],
                            4);
            }
        return 0;
    }

    // Both lists are in call order and keep repeats.
    std::vector<std::pair<int, int>> cellsWritten, cellsSaved;

private:
    // Rounds toward negative infinity: -1 gives -((1 + 63) / 64) = -1, -64 gives -1 and -65 gives
    // -2. Plain division would put -1 in cell 0.
    static int floorDiv(int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
    unsigned char* cellPixel(Layer& l, int x, int y) {
        // Creates the cell zeroed if it is missing, so writes anywhere on the canvas succeed.
        Cell& cell = l.cells[{floorDiv(x), floorDiv(y)}];
        if (cell.empty()) cell.assign(kCell * kCell * 4, 0);
        return &cell[((y - floorDiv(y) * kCell) * kCell + (x - floorDiv(x) * kCell)) * 4];
    }
    int addLayer(int position, int type) {
        std::lock_guard lock(m_mutex);
        Layer l;
        l.id = m_nextID++;
        l.type = type;
        // An out-of-range position is clamped. For example, position 10 with 2 layers inserts the
        // new layer on top. The new layer is counted but is not an undoable step.
        position = std::clamp(position, 0, int(layers.size()));
        layers.insert(layers.begin() + position, l);
        active = l.id;
        ++loggedSteps;
        return l.id;
    }
    // Runs `redo` now and keeps the step; a new step cuts the undone part of the history.
    void log(std::function<void()> redo, std::function<void()> undo) {
        std::lock_guard lock(m_mutex);
        // The closures run under m_mutex. That mutex is not recursive, so they call find and must
        // not lock it again.
        redo();
        // Dropping everything past m_done discards the undone steps, so they can no longer be
        // redone.
        m_log.resize(m_done);
        m_log.push_back({std::move(redo), std::move(undo)});
        m_done = m_log.size();
        ++loggedSteps;
    }

    std::mutex m_mutex; // the worker's reads against the main thread's writes
    std::vector<std::pair<std::function<void()>, std::function<void()>>> m_log;
    // The number of applied steps. The steps from m_done up to the end of m_log are the ones that
    // can be redone.
    std::size_t m_done = 0;
    Cells m_strokeBefore;
    int m_nextID = 1;
    int m_pen = 0, m_eraser = 0;
    float m_radius = 2;
};

} // namespace fake
