// The document store's layer rows (table Layer, written directly on the caller's thread), the copy of a
// layer's newest picture into another layer, the cutting of an RGBA block into a layer's cells, and a text
// layer's state looked up from its newest events.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/base/fatal_assert.h"
#include "store/CDatabase.h"
#include "store/CSqlStatement.h"

namespace {

// Layer ids from this value up are left out of GetMaxLayerID.
constexpr int kSelectionLayerID = 99999;
// Cells are kCellSide by kCellSide RGBA pixels, stored row by row, as the target offset in
// PasteImageDataToLayer indexes them.
constexpr int kCellSide = 64;

// The column order is the one GetLayerInfo reads by position: 0 id, 1 type, 2 dOrder, 3 to 13 the
// eleven integers.
const char* const kLayerColumns = "SELECT layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,nAlpha ,"
                                  "nMethod, bActive, bDelete, nLeft, nTop, nWidth, nHeight FROM Layer ";

// `block` goes under `cell`, both premultiplied: out = cell + block * (1 - cellAlpha), rounded to the
// nearest integer so that white under a transparent cell stays white.
void BlendUnder(unsigned char* cell, const unsigned char* block) {
    // For example, a transparent cell over opaque white gives (255 * 255 + 127) / 255 = 255 per
    // channel and alpha 255. A cell of alpha 128 over a transparent block keeps alpha 255 - (255 *
    // 127 + 127) / 255 = 128.
    int uncovered = 255 - cell[3];
    for (int c = 0; c < 3; ++c) {
        int value = cell[c] + (block[c] * uncovered + 127) / 255;
        cell[c] = static_cast<unsigned char>(value > 255 ? 255 : value);
    }
    cell[3] = static_cast<unsigned char>(255 - ((255 - block[3]) * uncovered + 127) / 255);
}

} // namespace

// Goes through WriteDirect, so the row is written under the write lock between the save thread's
// batches. It returns -1 when the document is closed, when preparing fails or when the step does
// not finish.
int CDatabase::UpdateOrCreateLayer(const dw_layer_info* layer) {
    return WriteDirect([&] {
        CSqlStatement statement(
            m_pDB, "INSERT OR REPLACE INTO Layer(layerID , layerType, dOrder ,bVisible ,nOffsetX "
                   ",nOffsetY ,nAlpha ,nMethod, bActive,bDelete, nLeft, nTop, nWidth, nHeight) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
        if (!statement.Prepared()) return -1;
        sqlite3_stmt* s = statement.Get();
        const int32_t before[] = {layer->layerID, layer->layerType};
        const int32_t after[] = {layer->bVisible, layer->nOffsetX, layer->nOffsetY, layer->nAlpha,
                                 layer->nMethod,  layer->bActive,  layer->bDelete,  layer->nLeft,
                                 layer->nTop,     layer->nWidth,   layer->nHeight};
        // Bind order follows the column list: 1 id, 2 type, 3 dOrder as a double, then 4 to 14 for
        // the eleven integers.
        sqlite3_bind_int(s, 1, before[0]);
        sqlite3_bind_int(s, 2, before[1]);
        sqlite3_bind_double(s, 3, layer->dOrder);
        for (int i = 0; i < 11; ++i) sqlite3_bind_int(s, 4 + i, after[i]);
        if (statement.Run() != SQLITE_DONE) {
            std::printf("Error9:layer %d not saved: %s\n", layer->layerID, sqlite3_errmsg(m_pDB));
            return -1;
        }
        return 0;
    });
}

int CDatabase::UpdateDeleteLayer(int bDelete, int layerID) {
    // Only sets the flag; GetLayerInfo skips rows whose bDelete is not 0.
    return RunChange(SqlFormat("UPDATE Layer SET bDelete = %d WHERE LayerID = %d", bDelete, layerID));
}

int CDatabase::DeleteLayer(int layerID) {
    return RunChange(SqlFormat("DELETE FROM Layer WHERE layerID = %d", layerID));
}

int CDatabase::DeleteLayersInfo() { return RunChange("DELETE FROM Layer"); }

// A negative layerID asks for every layer not marked deleted. `layers` is cleared first, and an
// empty result returns -1 just as a failed prepare does.
int CDatabase::GetLayerInfo(int layerID, std::vector<dw_layer_info>& layers) {
    std::string sql = layerID < 0 ? kLayerColumns + std::string("where bDelete = 0")
                                  : kLayerColumns + SqlFormat("where layerID = %d AND bDelete = 0", layerID);
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    layers.clear();
    while (statement.Step() == SQLITE_ROW) {
        dw_layer_info row;
        row.layerID = statement.ColumnInt(0);
        row.layerType = statement.ColumnInt(1);
        row.dOrder = statement.ColumnDouble(2);
        int32_t* rest[] = {&row.bVisible, &row.nOffsetX, &row.nOffsetY, &row.nAlpha,
                           &row.nMethod,  &row.bActive,  &row.bDelete,  &row.nLeft,
                           &row.nTop,     &row.nWidth,   &row.nHeight};
        for (int i = 0; i < 11; ++i) *rest[i] = statement.ColumnInt(3 + i);
        layers.push_back(row);
    }
    return layers.empty() ? -1 : 0;
}

int CDatabase::GetMaxLayerID() {
    CSqlStatement statement(
        m_pDB, SqlFormat("SELECT MAX(layerID) FROM Layer where layerID < %d", kSelectionLayerID));
    if (!statement.Prepared()) {
        std::printf("Error4:%s\n", m_pDB ? sqlite3_errmsg(m_pDB) : "the document is not open");
        return -1;
    }
    return statement.Step() == SQLITE_ROW ? statement.ColumnInt(0) : 0;
}

int CDatabase::CopyLayer(int fromLayer, int toLayer) {
    if (!IsOpen()) return -1;
    if (fromLayer == toLayer) return 0;
    // One wait: a failed save returned by a second one must not read as a layer without snapshots.
    if (WaitPending() != 0) return -1;
    int newestStroke = 0, nMaxStrokeFrom = -1;
    if (QueryMaxStroke(-1, newestStroke) < 0 || QueryMaxStroke(fromLayer, nMaxStrokeFrom) < 0) return -1;
    // The source layer must have at least one stroke, and at least one visible layer row is
    // asserted below.
    FATAL_ASSERT(nMaxStrokeFrom >= 0);
    // For example, with newest stroke 41 in the document, every copied cell is queued under stroke
    // 42.
    int copyStroke = newestStroke + 1;
    std::vector<dw_layer_info> vectorLayerInfo;
    GetLayerInfo(fromLayer, vectorLayerInfo);
    FATAL_ASSERT(vectorLayerInfo.size() > 0);
    NewestSnapshotMap newest;
    if (GetMaxStrokesInfo(nMaxStrokeFrom, newest, fromLayer) != 0) return -1;
    auto cell = std::make_unique<unsigned char[]>(CELL_DATA_SIZE);
    // `newest` pairs each cell position with the stroke whose snapshot is read there. SaveCellInfo
    // copies the buffer into the queue, so the one buffer is reused on each pass.
    for (const auto& [pos, stroke] : newest) {
        // A damaged snapshot has been reported by the read; the copy goes on without it.
        if (GetCellInfoDirect(cell.get(), pos.posX, pos.posY, stroke) != 0) continue;
        SaveCellInfo(cell.get(), pos.posX, pos.posY, copyStroke, toLayer);
    }
    return 0;
}

int CDatabase::PasteImageDataToLayer(int x, int y, int layerID, const unsigned char* pixels, int width,
                                     int height, int stroke) {
    if (!IsOpen()) return -1;
    if (width <= 0 || height <= 0) return 0;
    // The range comes from single-precision products, and its end from the block's far edge itself: a
    // block ending on a cell boundary also queues the (untouched) cell beyond it.
    const float inverse = 1.0f / kCellSide;
    // std::floor keeps negative coordinates in the right cell: x = -10 gives cx0 = -1. For
    // example, x = 100 and width 28 give cx0 = 1 and cx1 = 2, and cell 2 gets left = right = 128,
    // so no pixels.
    int cx0 = static_cast<int>(std::floor(static_cast<float>(x) * inverse));
    int cx1 = static_cast<int>(std::floor(static_cast<float>(x + width) * inverse));
    int cy0 = static_cast<int>(std::floor(static_cast<float>(y) * inverse));
    int cy1 = static_cast<int>(std::floor(static_cast<float>(y + height) * inverse));

    NewestSnapshotMap newest;
    if (GetMaxStrokesInfo(stroke, newest, layerID) != 0) return -1;
    auto cell = std::make_unique<unsigned char[]>(CELL_DATA_SIZE);
    // With x = 100 (100 % 64 = 36), the first column of cells takes the block's pixels as they
    // are. With x = 128 every existing cell has the block blended under it. A negative x that is
    // not a multiple of 64 also leaves a nonzero remainder.
    const bool firstColumnReplaces = x % kCellSide != 0;
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            auto existing = newest.find(STROKE_POSXY{cx, cy});
            // A missing snapshot or a failed read both start the cell from zeros and copy the
            // block's pixels in unblended.
            bool blank =
                existing == newest.end() || GetCellInfoDirect(cell.get(), cx, cy, existing->second) != 0;
            if (blank) std::memset(cell.get(), 0, CELL_DATA_SIZE);
            // Replacing copies even fully transparent block pixels; blending skips them and leaves
            // the cell's pixel unchanged.
            bool replace = blank || (cx == cx0 && firstColumnReplaces);
            // The block's pixels inside this cell, in canvas pixels.
            int left = std::max(x, cx * kCellSide), right = std::min(x + width, (cx + 1) * kCellSide);
            int top = std::max(y, cy * kCellSide), bottom = std::min(y + height, (cy + 1) * kCellSide);
            for (int py = top; py < bottom; ++py) {
                // The block is width pixels per row at 4 bytes each; the size_t cast keeps the row
                // product out of int range.
                const unsigned char* source = pixels + (static_cast<size_t>(py - y) * width + (left - x)) * 4;
                unsigned char* target =
                    cell.get() + ((py - cy * kCellSide) * kCellSide + (left - cx * kCellSide)) * 4;
                for (int px = left; px < right; ++px, source += 4, target += 4) {
                    if (replace) {
                        std::memcpy(target, source, 4);
                    } else if (source[3] != 0) {
                        BlendUnder(target, source);
                    }
                }
            }
            // Queued under the caller's stroke, including the cells the block did not reach.
            SaveCellInfo(cell.get(), cx, cy, stroke, layerID);
        }
    }
    return 0;
}

int CDatabase::TEXT_GetText(std::string& text, int layerID, int stroke) {
    myeventinfo event;
    // The text is the FileName of the newest class-61 event for the layer and stroke. It is empty
    // when there is none or the lookup fails, and the result is always 0.
    text = GetMaxEventFromClass(&event, 61, layerID, stroke) == 0 ? event.FileName : std::string();
    return 0;
}

int CDatabase::TEXT_GetFontInfo(std::string& font, int& size, int& second, int layerID, int stroke) {
    myeventinfo event;
    if (GetMaxEventFromClass(&event, 60, layerID, stroke) == 0) {
        font = event.FileName;
        // The 0.001 keeps a stored value such as 71.9999 from truncating to 71.
        size = static_cast<int>(event.Para2 + 0.001);
        second = static_cast<int>(event.Para3 + 0.001);
    } else {
        font.clear();
        // Without a class-60 event the font is empty, the size 72 and `second` 0.
        size = 72;
        second = 0;
    }
    return 0;
}

int CDatabase::TEXT_GetFormat(DRAWING_TEXT_FORMAT* format, int layerID, int stroke) {
    myeventinfo event;
    if (GetMaxEventFromClass(&event, 62, layerID, stroke) == 0)
        DecodeStringToDrawingTextFormat(event.FileName, format);
    return 0;
}
