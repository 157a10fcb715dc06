// Shared fixtures of the layer tests: a store on a temporary file with hand-written cell histories,
// layer rows, paint layers over it, pictures of known bytes and cell read-back.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "layers/CPaintLayer.h"
#include "store_test_support.h"

namespace layer_test {

using Bytes = std::vector<unsigned char>;

// A visible, active layer row of the given kind with opacity 255, no offset and no limit.
inline dw_layer_info Row(int id, int type = PAINT_LAYER) {
    dw_layer_info row{};
    row.layerID = id;
    row.layerType = type;
    row.dOrder = id;
    row.bVisible = 1;
    row.nAlpha = 255;
    row.bActive = 1;
    return row;
}

// width x height pixels of seeded random bytes.
inline Bytes RandomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(static_cast<size_t>(width) * height * 4);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// The bytes of a cell as the cache shows them, copied within one hold of its lock.
inline Bytes CellOf(CCellBufferCache& cache, int cx, int cy) {
    Bytes cell(CELL_DATA_SIZE);
    cache.ReadCell(cx, cy,
                   [&](const unsigned char* bytes) { std::memcpy(cell.data(), bytes, CELL_DATA_SIZE); });
    return cell;
}

inline size_t HashOf(const unsigned char* bytes, size_t size) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// A store on a fresh file and paint layers over it, all seeing the view `view`.
struct LayerFixture : store_test::StoreFixture {
    VL_RECT view{0, 0, 1024, 1024};

    std::unique_ptr<CPaintLayer> MakeLayer(const dw_layer_info& row, int stroke = -1) {
        return std::make_unique<CPaintLayer>(&row, view, store.get(), nullptr, nullptr, stroke);
    }
    // Snapshot rows of `layer` at exactly `stroke`, once everything queued is written.
    int RowsAt(int layer, int stroke) {
        store->WaitFinfishSaving();
        return store_test::Count(
            db(), "SELECT COUNT(*) FROM StrokesDataInfo WHERE layerID = " + std::to_string(layer) +
                      " AND StrokeID = " + std::to_string(stroke));
    }
    // The stored snapshot (stroke, cx, cy), empty when there is none.
    Bytes Stored(int stroke, int cx, int cy) {
        store->WaitFinfishSaving();
        Bytes cell(CELL_DATA_SIZE);
        if (store->GetCellInfoDirect(cell.data(), cx, cy, stroke) != 0) cell.clear();
        return cell;
    }
};

} // namespace layer_test
