// The event history: appending lines, the text save, the in-memory gzip codec and the compressed
// history file.
#include "event_history.h"

#include "c_locale.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace brush {
namespace {

// Size of the stack buffers used for file reads, deflate output and inflate input and output.
constexpr std::size_t kChunk = 4096;
// The ten-byte gzip member header, with a zero flags byte so the raw deflate data follows it
// directly.
constexpr unsigned char kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};

// Little-endian, low byte first: 0x01020304 is appended as 04 03 02 01.
void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The inverse of put_u32; p needs four readable bytes.
std::uint32_t get_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// True only when every byte was written.
bool write_all(FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Bytes read from a stream as far as they go, in chunks: a lying length costs no more memory than the
// file holds.
bool read_exactly(FILE* file, std::size_t size, std::vector<unsigned char>* out) {
    // On a short read, out keeps the bytes read so far and the result is false.
    out->clear();
    unsigned char chunk[kChunk];
    while (out->size() < size) {
        const std::size_t want = std::min(kChunk, size - out->size());
        const std::size_t got = std::fread(chunk, 1, want, file);
        out->insert(out->end(), chunk, chunk + got);
        if (got != want) return false;
    }
    return true;
}

// The lines of a decoded block, or false when the block is not exactly what SaveEvents writes.
bool parse_block(const unsigned char* data, std::size_t length, std::vector<std::string>* lines) {
    // Block layout: u32 total length including these eight bytes, u32 line count, then per line a
    // u32 size counting its terminating zero, the text and the zero. The first word must equal the
    // decoded length.
    if (length < 8 || get_u32(data) != length) return false;
    const std::uint32_t count = get_u32(data + 4);
    std::size_t pos = 8;
    for (std::uint32_t i = 0; i < count; i++) {
        // Written as length - pos, which cannot overflow because pos never passes length.
        if (length - pos < 4) return false;
        const std::uint32_t size = get_u32(data + pos);
        pos += 4;
        // Size 0 is refused since every size counts a terminator; size - 1 above kMaxHistoryLine
        // is longer than AddHistoryLine ever stores.
        if (size == 0 || size > length - pos || size - 1 > kMaxHistoryLine) return false;
        const char* text = reinterpret_cast<const char*>(data + pos);
        // The only zero must be the last byte: "ab\0\0" with size 4 gives strnlen 2, and 2 + 1 !=
        // 4, so it is refused.
        if (strnlen(text, size) + 1 != size) return false;
        lines->emplace_back(text, size - 1);
        pos += size;
    }
    // Bytes left over after the counted lines make the block invalid.
    return pos == length;
}

} // namespace

void AddHistoryLine(PAINT_CANVAS* canvas, std::string line, bool printed) {
    if (canvas == nullptr) return;
    // Truncating here keeps every stored line within the limit that parse_block checks when the
    // history is loaded back.
    if (line.size() > kMaxHistoryLine) line.resize(kMaxHistoryLine);
    if (printed) print_c_locale("%s", line.c_str());
    canvas->HistoryRecord.push_back(std::move(line));
}

// Lines are written back to back with no separator added, stopping at the first failed write.
int WriteHistoryText(const PAINT_CANVAS* canvas, FILE* file) {
    for (const std::string& line : canvas->HistoryRecord)
        if (!write_all(file, line.data(), line.size())) return -1;
    return 0;
}

template <int GrowStep, int Level, int Strategy>
void CA2GZIPT<GrowStep, Level, Strategy>::append(const unsigned char* bytes, std::size_t count) {
    const std::size_t needed = buffer.size() + count;
    // Capacity grows to the next multiple of GrowStep past the need: GrowStep 10 and needed 23
    // reserve 30.
    if (needed > buffer.capacity()) buffer.reserve(needed / GrowStep * GrowStep + GrowStep);
    buffer.insert(buffer.end(), bytes, bytes + count);
}

template <int GrowStep, int Level, int Strategy>
bool CA2GZIPT<GrowStep, Level, Strategy>::Init(const char* data, int length) {
    buffer.clear();
    // Null data leaves an empty buffer and still counts as success.
    if (data == nullptr) return true;
    // A negative length means the data is zero-terminated text.
    const std::size_t size = length < 0 ? std::strlen(data) : static_cast<std::size_t>(length);

    z_stream stream{};
    // Negative window bits give raw deflate with no wrapper, so the gzip header and trailer are
    // written by hand.
    if (deflateInit2(&stream, Level, Z_DEFLATED, -MAX_WBITS, 8, Strategy) != Z_OK) return false;
    append(kGzipHeader, sizeof kGzipHeader);
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char chunk[kChunk];
    const unsigned char* next = reinterpret_cast<const unsigned char*>(data);
    std::size_t left = size;
    int status = Z_OK;
    // Fed in pieces that fit zlib's 32-bit counters.
    do {
        // Empty input still makes one pass with a zero piece and Z_FINISH, so an empty stream is
        // properly ended.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, next, piece);
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = piece;
        next += piece;
        left -= piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled chunk means deflate may hold more output, so it is called again.
        do {
            stream.next_out = chunk;
            stream.avail_out = kChunk;
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) break;
            append(chunk, kChunk - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0 && status != Z_STREAM_ERROR);
    deflateEnd(&stream);
    // Only Z_STREAM_END means the stream was finished; anything else discards the partial output.
    if (status != Z_STREAM_END) {
        buffer.clear();
        return false;
    }
    std::vector<unsigned char> trailer;
    put_u32(trailer, static_cast<std::uint32_t>(crc));
    // The trailer holds the CRC-32 of the input, then its size modulo 2^32.
    put_u32(trailer, static_cast<std::uint32_t>(size));
    append(trailer.data(), trailer.size());
    return true;
}

// result always ends with a zero, so new bytes go in just before it.
template <int GrowStep> void CGZIP2AT<GrowStep>::append(const unsigned char* bytes, std::size_t count) {
    // The terminating zero stays last.
    const std::size_t needed = result.size() + count;
    if (needed > result.capacity()) result.reserve(needed / GrowStep * GrowStep + GrowStep);
    result.insert(result.end() - 1, bytes, bytes + count);
}

template <int GrowStep> bool CGZIP2AT<GrowStep>::Init() {
    result.assign(1, '\0');
    // On failure the partial output is dropped and result is only the terminator again.
    if (decode()) return true;
    result.assign(1, '\0');
    return false;
}

template <int GrowStep> bool CGZIP2AT<GrowStep>::decode() {
    const unsigned char* data = input;
    const std::size_t length = inputLength;
    // Input that does not open with the gzip magic, including empty or one-byte input, is copied
    // unchanged.
    if (length < 2 || data[0] != 0x1F || data[1] != 0x8B) {
        append(data, length);
        return true;
    }
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::size_t pos = 0;
    bool ok = true;
    unsigned char chunk[kChunk];
    // Each pass decodes one gzip member; members that follow one another are decoded in turn into
    // the same result.
    for (;;) {
        // Header: magic, method 8, no reserved flags, then the optional fields the flags announce.
        if (length - pos < 10 || data[pos + 2] != 8 || (data[pos + 3] & 0xE0) != 0) {
            ok = false;
            break;
        }
        const unsigned flags = data[pos + 3];
        pos += 10;
        // Flag 0x04: a two-byte little-endian length, then that many bytes skipped.
        if (flags & 0x04) {
            if (length - pos < 2) {
                ok = false;
                break;
            }
            const std::size_t extra = data[pos] | static_cast<std::size_t>(data[pos + 1]) << 8;
            pos += 2;
            if (length - pos < extra) {
                ok = false;
                break;
            }
            pos += extra;
        }
        // Flags 0x08 and 0x10 each announce a zero-terminated field, skipped through its zero.
        for (unsigned flag : {0x08u, 0x10u}) {
            if ((flags & flag) == 0 || !ok) continue;
            const void* end = std::memchr(data + pos, 0, length - pos);
            if (end == nullptr)
                ok = false;
            else
                pos = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - data) + 1;
        }
        // Flag 0x02: a two-byte header CRC, skipped without being checked.
        if (ok && (flags & 0x02)) {
            if (length - pos < 2)
                ok = false;
            else
                pos += 2;
        }
        if (!ok) break;

        // Deflate data up to the end of the stream.
        uLong crc = crc32(0L, Z_NULL, 0);
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            const std::size_t before = pos;
            stream.next_in = const_cast<Bytef*>(data + pos);
            stream.avail_in = static_cast<uInt>(std::min<std::size_t>(length - pos, kChunk));
            stream.next_out = chunk;
            stream.avail_out = kChunk;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) break;
            const std::size_t produced = kChunk - stream.avail_out;
            // pos moves by exactly what inflate consumed of this chunk.
            pos = before + (static_cast<std::size_t>(stream.next_in - (data + before)));
            crc = crc32(crc, chunk, static_cast<uInt>(produced));
            append(chunk, produced);
            // No input left and no output made: the stream is cut short.
            if (status == Z_OK && produced == 0 && pos == length) break;
        }
        // The stored CRC must match the decoded bytes; the size word after it is skipped
        // unchecked.
        if (status != Z_STREAM_END || length - pos < 8 ||
            get_u32(data + pos) != static_cast<std::uint32_t>(crc)) {
            ok = false;
            break;
        }
        pos += 8;
        // Without a further magic the loop ends with ok still true, so trailing bytes of any other
        // kind are ignored.
        if (length - pos < 2 || data[pos] != 0x1F || data[pos + 1] != 0x8B) break;
        inflateReset(&stream);
    }
    inflateEnd(&stream);
    return ok;
}

// The member definitions exist only in this file, so these parameter sets are instantiated here.
template class CA2GZIPT<10, -1, 0>;
template class CGZIP2AT<1024>;

int SaveEvents(PAINT_CANVAS* canvas, FILE* file) {
    // Eight header bytes plus, per line, four size bytes, the text and its zero: lines "ab" and
    // "c" give 8 + 7 + 6 = 21.
    std::size_t total = 8;
    for (const std::string& line : canvas->HistoryRecord) total += line.size() + 5;
    // The block length must fit the int that Init takes.
    if (total > 0x7FFFFFFF) return -1;
    std::vector<unsigned char> block;
    block.reserve(total);
    put_u32(block, static_cast<std::uint32_t>(total));
    put_u32(block, static_cast<std::uint32_t>(canvas->HistoryRecord.size()));
    for (const std::string& line : canvas->HistoryRecord) {
        put_u32(block, static_cast<std::uint32_t>(line.size() + 1));
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(0);
    }

    GzipWriter writer;
    if (!writer.Init(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()))) return -1;
    if (writer.Length() > 0x7FFFFFFF) return -1;
    std::vector<unsigned char> length;
    // The file holds a u32 compressed length followed by the gzip bytes.
    put_u32(length, static_cast<std::uint32_t>(writer.Length()));
    if (!write_all(file, length.data(), length.size()) || !write_all(file, writer.pgzip(), writer.Length()))
        return -1;
    return std::fflush(file) == 0 ? 0 : -1;
}

int GetEventsFromFile(PAINT_CANVAS* canvas, FILE* file) {
    std::vector<unsigned char> bytes;
    if (!read_exactly(file, 4, &bytes)) return -1;
    const std::uint32_t n = get_u32(bytes.data());
    // read_exactly reads in chunks, so a large n on a short file fails after reading only what the
    // file holds.
    if (n > 0x7FFFFFFF || !read_exactly(file, n, &bytes)) return -1;

    GzipReader reader(bytes.data(), bytes.size());
    if (!reader.Init()) return -1;
    std::vector<std::string> lines;
    // Lines are parsed into a local list first, so a bad block adds nothing to the history.
    if (!parse_block(reinterpret_cast<const unsigned char*>(reader.psz()), reader.Length(), &lines))
        return -1;
    // Loaded lines are appended after any existing history rather than replacing it.
    for (std::string& line : lines) canvas->HistoryRecord.push_back(std::move(line));
    return 0;
}

} // namespace brush
