// The canvas handle behind the interface's void*: one per paint layer, with its cell surface and the
// history of the calls made on it.
#pragma once

#include "tiled_surface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brush {

struct PAINT_CANVAS {
    // Creation time in whole seconds since 1970; it only labels history lines.
    std::uint32_t CanvasID = 0;
    // One line per recorded call, each at most kMaxHistoryLine characters and ending in "\n\r".
    std::vector<std::string> HistoryRecord;
    TiledSurface pSurface;
};

} // namespace brush
