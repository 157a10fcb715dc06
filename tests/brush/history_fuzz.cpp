// libFuzzer target for the compressed history reader: arbitrary bytes as a history file and as gzip
// input. A file that loads must hold only lines that fit a 300-byte buffer; one that fails must leave the
// history as it was. Build with clang and -DFUZZ=ON; seeds in fuzz_seeds/history.
#include "brush/vl.h"
#include "event_history.h"
#include "paint_canvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The canvas brings its cell surface along; nothing here paints.
unsigned char* VLD_GetTileMemory(void*, int, int, int) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brush::GzipReader reader(data, size);
    if (reader.Init() && reader.psz()[reader.Length()] != '\0') __builtin_trap();

    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    brush::PAINT_CANVAS canvas;
    canvas.HistoryRecord.push_back("CreateCanvas = 1\n\r");
    const int result = brush::GetEventsFromFile(&canvas, file);
    std::fclose(file);
    if (result != 0 && canvas.HistoryRecord.size() != 1) __builtin_trap();
    for (const auto& line : canvas.HistoryRecord)
        if (line.size() > brush::kMaxHistoryLine) __builtin_trap();
    return 0;
}
