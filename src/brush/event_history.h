// The event history of a canvas: text lines appended per interface call, saved as text or in a
// compressed form, one gzip member over a block of the lines, written and read in memory over zlib's raw
// deflate.
//
// Compressed history file: int32 n, then n bytes of one gzip member. The member holds the block: int32
// total size (8 + the sum of (line length + 5)), int32 line count, then per line int32 (length + 1), the
// characters and a zero byte. Every integer is little-endian.
#pragma once

#include "paint_canvas.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace brush {

// A history line holds at most this many characters, so that a 300-byte buffer takes any line.
inline constexpr std::size_t kMaxHistoryLine = 299;

// Appends `line`, cut to kMaxHistoryLine characters, and prints it when `printed`. A NULL canvas records
// nothing.
void AddHistoryLine(PAINT_CANVAS* canvas, std::string line, bool printed);

// Writes the lines verbatim. Returns 0, or -1 when a write fails.
int WriteHistoryText(const PAINT_CANVAS* canvas, FILE* file);

// Writes the compressed history file at the file's position. Returns 0, or -1 when compression or a
// write fails.
int SaveEvents(PAINT_CANVAS* canvas, FILE* file);

// Reads a compressed history file and appends its lines. Everything is checked before the history
// changes: a truncated, corrupt or inconsistent file appends nothing and returns -1.
int GetEventsFromFile(PAINT_CANVAS* canvas, FILE* file);

// In-memory gzip writer: one member of a fixed 10-byte header (no name, time 0, system 3), raw deflate at
// `Level` with `Strategy`, then CRC-32 and length. The result buffer grows in steps of `GrowStep` bytes.
template <int GrowStep, int Level, int Strategy> class CA2GZIPT {
public:
    // Compresses `length` bytes of `data` (-1: up to its terminating zero). False when deflate failed;
    // the result is then empty. A NULL `data` gives an empty result and true.
    bool Init(const char* data, int length);

    const unsigned char* pgzip() const { return buffer.data(); }
    std::size_t Length() const { return buffer.size(); }

private:
    void append(const unsigned char* bytes, std::size_t count);
    std::vector<unsigned char> buffer;
};

// In-memory gzip reader over `length` bytes at `data` (borrowed until Init returns). Input that does not
// start with the gzip magic passes through unchanged; members in sequence decode into one result.
template <int GrowStep> class CGZIP2AT {
public:
    CGZIP2AT(const unsigned char* data, std::size_t length) : input(data), inputLength(length) {}

    // Decodes the whole input. False on a malformed header, a truncated or corrupt stream, or a CRC-32
    // that does not match; the result is then empty.
    bool Init();

    // The decoded bytes, followed by a zero byte that Length does not count.
    const char* psz() const { return result.data(); }
    std::size_t Length() const { return result.size() - 1; }

private:
    bool decode();
    void append(const unsigned char* bytes, std::size_t count);

    const unsigned char* input;
    std::size_t inputLength;
    std::vector<char> result = std::vector<char>(1, '\0');
};

using GzipWriter = CA2GZIPT<10, -1, 0>;
using GzipReader = CGZIP2AT<1024>;

} // namespace brush
