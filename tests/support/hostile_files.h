// Hostile picture files for tests, made at run time: a small PNG that decodes to a huge image, a GIF of a
// few bytes that declares one, and a FIFO that a reader would wait on for ever, with a watchdog that lets
// such a reader go so that the test fails instead of hanging. Header only; the PNG needs zlib.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostile {

namespace detail {

inline void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png,
          static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// Raw deflate of `data` ending in a full flush (byte-aligned, no reference to earlier data) or the end.
inline std::vector<unsigned char> rawDeflate(const std::vector<unsigned char>& data, int flush) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(std::min<std::size_t>(z.total_out, out.size()));
    deflateEnd(&z);
    return out;
}

inline void put16le(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace detail

// A complete, valid RGB PNG of `width` x `height` black pixels (`height` a multiple of 64): 32768 x 8192
// takes about 0.8 MB and decodes to 768 MiB. The zlib stream repeats one compressed band of rows, each
// ending in a full flush, so it is made in a moment however large the image.
inline std::vector<unsigned char> blackPng(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint32_t kBand = 64;
    const std::vector<unsigned char> band(std::size_t(kBand) * (1 + std::size_t(width) * 3), 0);
    const std::vector<unsigned char> bandDeflated = detail::rawDeflate(band, Z_FULL_FLUSH);
    const uLong bandAdler = adler32(adler32(0, nullptr, 0), band.data(), static_cast<uInt>(band.size()));
    std::vector<unsigned char> zlib = {0x78, 0xDA};
    uLong adler = adler32(0, nullptr, 0);
    for (std::uint32_t row = 0; row < height; row += kBand) {
        zlib.insert(zlib.end(), bandDeflated.begin(), bandDeflated.end());
        adler = adler32_combine(adler, bandAdler, static_cast<z_off_t>(band.size()));
    }
    const std::vector<unsigned char> end = detail::rawDeflate({}, Z_FINISH);
    zlib.insert(zlib.end(), end.begin(), end.end());
    detail::put32(zlib, static_cast<std::uint32_t>(adler));

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    detail::put32(ihdr, width);
    detail::put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter choice, no interlace
    detail::chunk(png, "IHDR", ihdr);
    detail::chunk(png, "IDAT", zlib);
    detail::chunk(png, "IEND", {});
    return png;
}

// A 35-byte GIF whose screen and only frame are `width` x `height` (at most 65535 each), with no pixel
// data but a clear and an end code.
inline std::vector<unsigned char> emptyGif(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
    detail::put16le(gif, width);
    detail::put16le(gif, height);
    gif.insert(gif.end(), {0x80, 0, 0});             // a global colour table of two entries
    gif.insert(gif.end(), {0, 0, 0, 255, 255, 255}); // black, white
    gif.push_back(0x2C);                             // the frame: at (0, 0), the whole screen
    detail::put16le(gif, 0);
    detail::put16le(gif, 0);
    detail::put16le(gif, width);
    detail::put16le(gif, height);
    gif.push_back(0);
    gif.insert(gif.end(), {2, 2, 0x2C, 0x00, 0}); // code size 2; clear, end; the block's end
    gif.push_back(0x3B);
    return gif;
}

inline void write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A FIFO at `path` that nothing writes to: opening it for reading without O_NONBLOCK waits for a writer
// for ever. After `seconds` a watchdog plays that writer for whoever waits (and keeps doing so), so a
// reader that waits is let go and the test sees rescued() instead of hanging.
class StuckFifo {
public:
    StuckFifo(std::string path, double seconds) : m_path(std::move(path)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watchdog = std::thread([this, seconds] { watch(seconds); });
    }
    ~StuckFifo() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_watchdog.join();
        ::unlink(m_path.c_str());
    }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }
    // True once a reader had to be let go.
    bool rescued() const {
        std::lock_guard lock(m_mutex);
        return m_rescued;
    }

private:
    void watch(double seconds) {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stop; })) return;
        while (!m_stop) {
            // Succeeds only while a reader has the FIFO open (or waits to).
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_rescued = true;
                ::close(fd);
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_stop; });
        }
    }

    std::string m_path;
    bool m_made = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_rescued = false;
    std::thread m_watchdog;
};

} // namespace hostile
