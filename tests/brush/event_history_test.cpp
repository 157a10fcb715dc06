// The compressed event history: the in-memory gzip writer and reader, and saving and loading the
// history file, including truncated, corrupt and lying files.
#include "event_history.h"
#include "paint_canvas.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace brush {
namespace {

using Bytes = std::vector<unsigned char>;

// Runs the writer over the whole text and copies Length() bytes from pgzip(); a failed Init is
// recorded as a test failure, but the copy still happens.
Bytes gzip(const std::string& text) {
    GzipWriter writer;
    EXPECT_TRUE(writer.Init(text.data(), static_cast<int>(text.size())));
    return Bytes(writer.pgzip(), writer.pgzip() + writer.Length());
}

// Decodes with the reader; "<failed>" when it reports an error.
std::string gunzip(const Bytes& bytes) {
    GzipReader reader(bytes.data(), bytes.size());
    if (!reader.Init()) return "<failed>";
    // The decoded text must have a zero byte just past Length(), so psz() can also be read as a C
    // string.
    EXPECT_EQ(reader.psz()[reader.Length()], '\0');
    return std::string(reader.psz(), reader.Length());
}

// Decodes with zlib's own gzip mode.
std::string zlib_gunzip(const Bytes& bytes) {
    z_stream s{};
    // A window of 31 is zlib's 15-bit window plus 16, which makes it accept only a gzip wrapper.
    EXPECT_EQ(inflateInit2(&s, 31), Z_OK);
    // The output is fixed at 1 MiB, so a single Z_FINISH call must finish the stream; a longer
    // text would fail the Z_STREAM_END check.
    std::string out(1 << 20, '\0');
    s.next_in = const_cast<Bytef*>(bytes.data());
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    inflateEnd(&s);
    return out;
}

// A member written by zlib's gzip mode with a name, a comment, an extra field and a header CRC.
Bytes zlib_gzip_with_header_fields(const std::string& text) {
    z_stream s{};
    // Level 6 with a window of 31 makes zlib write a gzip wrapper, which deflateSetHeader then
    // fills in.
    EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // One extra subfield: id 'A','B', a little-endian length of 2, then its two data bytes.
    unsigned char extra[] = {'A', 'B', 2, 0, 'x', 'y'};
    char name[] = "history.bin", comment[] = "a comment";
    gz_header header{};
    header.extra = extra;
    header.extra_len = sizeof extra;
    header.name = reinterpret_cast<Bytef*>(name);
    header.comment = reinterpret_cast<Bytef*>(comment);
    // A non-zero hcrc adds a CRC16 over the header, so the reader has to skip two more header
    // bytes.
    header.hcrc = 1;
    EXPECT_EQ(deflateSetHeader(&s, &header), Z_OK);
    // Room for the whole input plus the header fields, so one Z_FINISH call can end the stream
    // even if the text does not shrink.
    Bytes out(text.size() + 256);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string sample_text() {
    std::string text;
    // 3000 lines of 26 fixed bytes plus 10890 digits make 88890 bytes; the lines repeat closely,
    // so the text compresses well.
    for (int i = 0; i < 3000; i++) text += "StrokeTo canvas = 7, x= " + std::to_string(i) + "\n\r";
    return text;
}

TEST(GzipCodec, WriterMakesOneStandardMember) {
    const std::string text = sample_text();
    const Bytes member = gzip(text);
    // Magic 1F 8B, method 8 (deflate), no flags, zero modification time, extra flags 0 and OS 3.
    const Bytes header = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    // 18 bytes is the 10-byte header plus the 8-byte trailer of CRC32 and size, so a larger member
    // also holds data.
    ASSERT_GT(member.size(), 18u);
    EXPECT_EQ(Bytes(member.begin(), member.begin() + 10), header);
    // The repetitive sample has to shrink to under a quarter of its size.
    EXPECT_LT(member.size(), text.size() / 4);
    // Compared whole, without printing 90 kB on a failure.
    EXPECT_TRUE(zlib_gunzip(member) == text);
    EXPECT_TRUE(gunzip(member) == text);

    // -1 takes the text up to its zero; an empty text is still a member.
    GzipWriter writer;
    // A length of -1 makes the writer measure the text up to its terminating zero.
    ASSERT_TRUE(writer.Init("abc", -1));
    EXPECT_EQ(gunzip(Bytes(writer.pgzip(), writer.pgzip() + writer.Length())), "abc");
    EXPECT_EQ(zlib_gunzip(gzip("")), "");
    // A null text with a non-zero length still succeeds, and its output is empty.
    ASSERT_TRUE(writer.Init(nullptr, 5));
    EXPECT_EQ(writer.Length(), 0u);
}

TEST(GzipCodec, ReaderTakesMembersInSequenceHeaderFieldsAndPlainInput) {
    Bytes two = gzip("first part, ");
    const Bytes second = gzip("second part");
    two.insert(two.end(), second.begin(), second.end());
    // Members placed back to back decode to their texts joined in order.
    EXPECT_EQ(gunzip(two), "first part, second part");

    EXPECT_EQ(gunzip(zlib_gzip_with_header_fields("with fields")), "with fields");

    const std::string plain = "not compressed \x1F";
    // Input without the gzip magic pair passes through unchanged, even when it ends in 0x1F.
    EXPECT_EQ(gunzip(Bytes(plain.begin(), plain.end())), plain);
    // A lone 0x1F is not a full magic pair, so it is returned as it is.
    EXPECT_EQ(gunzip(Bytes{0x1F}), "\x1F");
    // Empty input gives an empty result, not a failure.
    EXPECT_EQ(gunzip(Bytes{}), "");
}

TEST(GzipCodec, ReaderRejectsBrokenMembers) {
    const Bytes good = gzip(sample_text());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes crc = good;
    // The trailer is CRC32 followed by the 4-byte size, so size - 6 lands on the third byte of the
    // CRC.
    crc[crc.size() - 6] ^= 0x01;
    cases.push_back({"wrong CRC", crc});
    Bytes method = good;
    // Byte 2 is the compression method, and only 8 is accepted.
    method[2] = 7;
    cases.push_back({"method 7", method});
    Bytes reserved = good;
    // 0x20 in the flag byte is a reserved bit, which makes the member invalid.
    reserved[3] = 0x20;
    cases.push_back({"reserved flag", reserved});
    Bytes data = good;
    // Byte 40 lies inside the deflate data, because the member is far longer than its 10-byte
    // header.
    data[40] ^= 0xFF;
    cases.push_back({"damaged data", data});
    // A cut at 2 leaves only the magic pair, so the input already counts as gzip and must fail
    // rather than pass through. A cut at 9 ends inside the header, and cuts at 12 and 60 end
    // inside the data.
    for (std::size_t cut : {2u, 9u, 12u, 60u})
        cases.push_back({"cut", Bytes(good.begin(), good.begin() + cut)});
    cases.push_back({"cut trailer", Bytes(good.begin(), good.end() - 3)});
    // Flag 0x08 announces a file name, but the name has no terminating zero before the input ends.
    Bytes unterminatedName = {0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 3, 'n', 'a', 'm', 'e'};
    cases.push_back({"unterminated name", unterminatedName});
    // Flag 0x04 announces an extra field of length 0xFFFF, but only two bytes follow.
    Bytes lyingExtra = {0x1F, 0x8B, 0x08, 0x04, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 1, 2};
    cases.push_back({"extra past the end", lyingExtra});
    Bytes secondBroken = good;
    // A valid member followed by one with a bad CRC must fail as a whole, not return the first
    // text.
    secondBroken.insert(secondBroken.end(), crc.begin(), crc.end());
    cases.push_back({"second member broken", secondBroken});
    for (const Case& c : cases) EXPECT_EQ(gunzip(c.bytes), "<failed>") << c.name;
}

// A canvas whose history holds `lines`.
std::unique_ptr<PAINT_CANVAS> canvas_with(const std::vector<std::string>& lines) {
    auto canvas = std::make_unique<PAINT_CANVAS>();
    canvas->HistoryRecord = lines;
    return canvas;
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File file_with(const Bytes& bytes) {
    File file(std::tmpfile(), std::fclose);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // The file has just been written, so it is rewound to let the loader read from byte 0.
    std::rewind(file.get());
    return file;
}

Bytes saved_history(const std::vector<std::string>& lines) {
    File file(std::tmpfile(), std::fclose);
    EXPECT_EQ(SaveEvents(canvas_with(lines).get(), file.get()), 0);
    // The file position after the save is taken as the number of bytes written.
    Bytes bytes(static_cast<std::size_t>(std::ftell(file.get())));
    std::rewind(file.get());
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    return bytes;
}

void put_u32(Bytes& out, std::uint32_t v) {
    // Writes v little-endian: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A history file around `block`, compressed or as it is.
Bytes history_file(const Bytes& block, bool compressed = true) {
    // The file layout is a 4-byte little-endian body length followed by the body.
    const Bytes body = compressed ? gzip(std::string(block.begin(), block.end())) : block;
    Bytes file;
    put_u32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A block of lines with their sizes; `sizeDelta` and `countDelta` make it lie.
Bytes block_of(const std::vector<std::string>& lines, int sizeDelta = 0, int countDelta = 0,
               int lineSizeDelta = 0) {
    // The block size counts its own 8-byte header (size and count) plus, for each line, a 4-byte
    // size, the text and a zero. For kLines that is 8 + 24 + 38 + 25 = 95.
    std::uint32_t total = 8;
    for (const std::string& line : lines) total += static_cast<std::uint32_t>(line.size() + 5);
    Bytes block;
    // The deltas are cast to unsigned before adding, so -1 wraps around and gives total - 1.
    put_u32(block, total + static_cast<std::uint32_t>(sizeDelta));
    put_u32(block, static_cast<std::uint32_t>(lines.size()) + static_cast<std::uint32_t>(countDelta));
    for (const std::string& line : lines) {
        // Each line's size counts its terminating zero: "DestroyCanvas = 12\n\r" is 20 characters
        // and is stored as 21.
        put_u32(block,
                static_cast<std::uint32_t>(line.size() + 1) + static_cast<std::uint32_t>(lineSizeDelta));
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(0);
    }
    return block;
}

const std::vector<std::string> kLines = {"CreateCanvas = 12\n\r", "StrokeTo canvas = 12, color=255\n\r",
                                         "DestroyCanvas = 12\n\r"};

TEST(HistoryFile, SavedHistoryLoadsAfterTheLinesACanvasHas) {
    const Bytes bytes = saved_history(kLines);
    // The saved bytes must match the layout built here byte for byte.
    EXPECT_EQ(bytes, history_file(block_of(kLines))) << "int32 length, then one member over the block";
    auto other = canvas_with({"CreateCanvas = 99\n\r"});
    File file = file_with(bytes);
    // Loading appends the file's lines after the ones the canvas already has.
    ASSERT_EQ(GetEventsFromFile(other.get(), file.get()), 0);
    std::vector<std::string> expected = {"CreateCanvas = 99\n\r"};
    expected.insert(expected.end(), kLines.begin(), kLines.end());
    EXPECT_EQ(other->HistoryRecord, expected);

    // An empty history round-trips too, and an uncompressed block passes through the reader.
    File empty = file_with(saved_history({}));
    EXPECT_EQ(GetEventsFromFile(other.get(), empty.get()), 0);
    File plain = file_with(history_file(block_of(kLines), false));
    EXPECT_EQ(GetEventsFromFile(other.get(), plain.get()), 0);
    // The single starting line, plus three lines twice and none from the empty file, gives 7.
    EXPECT_EQ(other->HistoryRecord.size(), 7u);
}

TEST(HistoryFile, TruncatedCorruptOrLyingFilesAppendNothing) {
    const Bytes good = saved_history(kLines);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"length only", Bytes(good.begin(), good.begin() + 4)},
        {"cut member", Bytes(good.begin(), good.end() - 5)},
        {"block size too large", history_file(block_of(kLines, 1))},
        {"block size too small", history_file(block_of(kLines, -1))},
        {"line count too large", history_file(block_of(kLines, 0, 1))},
        {"line count too small", history_file(block_of(kLines, 0, -1))},
        {"line size too large", history_file(block_of(kLines, 0, 0, 1))},
        {"line size too small", history_file(block_of(kLines, 0, 0, -1))},
        {"line too long for a 300-byte buffer", history_file(block_of({std::string(300, 'x')}))},
        {"huge line count", history_file(block_of({}, 0, 0x7FFFFFF0))},
        {"short block", history_file(Bytes{8, 0, 0})},
    };
    Bytes lyingLength = good;
    // Raising the low three bytes of the length field makes it claim far more bytes than the file
    // holds.
    lyingLength[0] = 0xFF;
    lyingLength[1] = 0xFF;
    lyingLength[2] = 0xFF;
    cases.push_back({"length past the file", lyingLength});
    Bytes badCrc = good;
    // The gzip member ends the file, so size - 8 is the first byte of its CRC32.
    badCrc[badCrc.size() - 8] ^= 0x10;
    cases.push_back({"wrong CRC", badCrc});
    // Cuts start at 5, just past the complete length field, and move in steps of 7 through the
    // member.
    for (std::size_t cut = 5; cut < good.size(); cut += 7)
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});

    for (const Case& c : cases) {
        auto canvas = canvas_with({"CreateCanvas = 1\n\r"});
        File file = file_with(c.bytes);
        // Each bad file returns -1 and must leave the canvas with only its starting line; no
        // partial lines may be appended.
        EXPECT_EQ(GetEventsFromFile(canvas.get(), file.get()), -1) << c.name;
        EXPECT_EQ(canvas->HistoryRecord.size(), 1u) << c.name;
    }
}

TEST(HistoryFile, FailedWritesAreReported) {
    // Writes to /dev/full fail with no space left, so the save has to report the failure.
    File full(std::fopen("/dev/full", "w"), std::fclose);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(SaveEvents(canvas_with(kLines).get(), full.get()), -1);
}

} // namespace
} // namespace brush
