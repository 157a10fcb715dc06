// TIFF writing through libtiff's client interface into memory: the caller writes the bytes out atomically,
// as for every other format, so a failed save leaves no partial file.
#include "tiff_encoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace imaging::detail {
namespace {

// The file libtiff writes: a growing byte vector and a position in it.
struct MemoryFile {
    // The file's contents. Grows to cover each write; a gap left by seeking past the end and then
    // writing is zero-filled by resize.
    std::vector<unsigned char> bytes;
    // Where the next read or write starts; seekFile does not bound it, so it may pass the end.
    std::uint64_t position = 0;
    // Set when growing the vector throws. libtiff sees only a failed write, so encodeTiff uses
    // this flag to tell OutOfMemory from Failed.
    bool outOfMemory = false;
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

// Copies at most size bytes from position onward and returns the count, 0 at or past the end.
// Example: 10 bytes, position 6, size 8 copies 4.
tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    if (size <= 0 || file.position >= file.bytes.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), file.bytes.size() - file.position);
    std::memcpy(buffer, file.bytes.data() + file.position, n);
    file.position += n;
    return tmsize_t(n);
}

// Overwrites in place and extends the vector when the write runs past its end. Example: 100 bytes,
// position 96, size 8 resizes to 104.
tmsize_t writeFile(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    if (size <= 0) return 0;
    const std::uint64_t end = file.position + std::uint64_t(size);
    try {
        if (end > file.bytes.size()) file.bytes.resize(end);
    } catch (const std::bad_alloc&) {
        file.outOfMemory = true;
        return 0;
    } catch (const std::length_error&) {
        file.outOfMemory = true;
        return 0;
    }
    std::memcpy(file.bytes.data() + file.position, buffer, std::size_t(size));
    file.position = end;
    return size;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
    MemoryFile& file = fileOf(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? file.position
                               : whence == SEEK_END ? file.bytes.size()
                                                    : 0;
    // Offsets are unsigned: a step back arrives wrapped around, and wraps back here.
    file.position = base + offset;
    // Example: position 50, SEEK_CUR with offset 2^64 - 10 gives 40. The new position is returned.
    return file.position;
}

// Nothing to release: the bytes belong to encodeTiff's MemoryFile, which outlives the TIFF.
int closeFile(thandle_t) { return 0; }
toff_t fileSize(thandle_t handle) { return fileOf(handle).bytes.size(); }
int mapFile(thandle_t, void**, toff_t*) { return 0; }
void unmapFile(thandle_t, void*, toff_t) {}

// libtiff's errors and warnings are not the program's output: the caller reports the failure.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// With TiffDeleter, frees the options and closes the TIFF on every exit from encodeTiff, including
// a thrown bad_alloc.
struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Stops at the first tag libtiff refuses. The fourth sample is declared unassociated alpha, so
// readers take the stored colour as straight; the horizontal predictor stores each sample as its
// difference from the one to its left before LZW.
bool setTags(TIFF* tiff, const cv::Mat& rgba) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(rgba.cols)) &&
           TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(rgba.rows)) &&
           TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
           TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
           TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
           TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
           TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
           TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
}

// The rows strip by strip; libtiff may change a strip's bytes as it encodes them, so each is a copy.
bool writeStrips(TIFF* tiff, const cv::Mat& rgba) {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Bounded to 1..rows so the strip buffer is never empty nor taller than the image. Example:
    // 1000 rows at 256 per strip give strips 0 to 3, the last of 232 rows.
    const int stripRows = int(std::clamp<std::uint32_t>(rowsPerStrip, 1, std::uint32_t(rgba.rows)));
    const std::size_t rowBytes = std::size_t(rgba.cols) * 4;
    std::vector<unsigned char> strip(rowBytes * std::size_t(stripRows));
    for (int top = 0, index = 0; top < rgba.rows; top += stripRows, ++index) {
        const int rows = std::min(stripRows, rgba.rows - top);
        for (int r = 0; r < rows; ++r)
            std::memcpy(&strip[std::size_t(r) * rowBytes], rgba.ptr(top + r), rowBytes);
        // The byte count covers only the rows copied, so the last strip is not padded.
        if (TIFFWriteEncodedStrip(tiff, std::uint32_t(index), strip.data(), tmsize_t(rowBytes) * rows) < 0)
            return false;
    }
    // Writes out pending data and the directory; 1 means success.
    return TIFFFlush(tiff) == 1;
}

} // namespace

TiffResult encodeTiff(const cv::Mat& rgba, std::vector<unsigned char>& out) {
    if (rgba.empty() || rgba.type() != CV_8UC4) return TiffResult::Failed;
    MemoryFile file;
    try {
        const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
        if (!options) return TiffResult::OutOfMemory;
        // Set on the open options, these handlers apply to this TIFF only.
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignoreMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreMessage, nullptr);
        bool written = false;
        {
            // Scoped so TIFFClose runs, with whatever it still writes, before outOfMemory and the
            // bytes are read.
            const std::unique_ptr<TIFF, TiffDeleter> tiff(
                TIFFClientOpenExt("image", "wl", &file, readFile, writeFile, seekFile, closeFile, fileSize,
                                  mapFile, unmapFile, options.get()));
            written = tiff && setTags(tiff.get(), rgba) && writeStrips(tiff.get(), rgba);
        }
        // Checked first: a failed growth also makes libtiff fail, and is reported as OutOfMemory.
        if (file.outOfMemory) return TiffResult::OutOfMemory;
        if (!written) return TiffResult::Failed;
    } catch (const std::bad_alloc&) {
        return TiffResult::OutOfMemory;
    }
    // out is left untouched on every failure.
    out = std::move(file.bytes);
    return TiffResult::Done;
}

} // namespace imaging::detail
