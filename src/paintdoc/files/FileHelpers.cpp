// File, resource, text and timing helpers of the paint document engine, and the blurred image of a pixel
// buffer. They keep no state.
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "platform/base/resource_directory.h"
#include "platform/imaging/filter_image.h"
#include "platform/imaging/image_filter.h"
#include "vld.h"

namespace {

namespace fs = std::filesystem;

// Strict UTF-8 to code points: overlong forms, surrogates and values above U+10FFFF are refused, so a
// name or a text never changes meaning on its way through.
std::optional<std::wstring> decodeUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t point = 0;
        char32_t lowest = 0;
        if (lead < 0x80) {
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, point = lead & 0x1F, lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, point = lead & 0x0F, lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, point = lead & 0x07, lowest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i - 1 < std::size_t(extra)) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        out.push_back(static_cast<wchar_t>(point));
        i += std::size_t(extra) + 1;
    }
    return out;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

std::string getFullPathForResource(const char* fileName) {
    if (fileName == nullptr) return {};
    const std::string_view name(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string base(name.substr(0, dot));
    const std::string type(name.substr(dot + 1));
    return getFullPathForResource(base.c_str(), type.c_str());
}

std::string getFullPathForResource(const char* name, const char* type) {
    if (name == nullptr || *name == '\0') return {};
    std::string fileName(name);
    if (type != nullptr && *type != '\0') fileName += std::string(".") + type;
    // A resource is a plain name inside the resource folder, never a path out of it.
    if (fileName.find('/') != std::string::npos) return {};
    return platform::findResourceFile(fileName);
}

std::string getContentOfFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return {};
    std::string text = content.str();
    return decodeUtf8(text) ? text : std::string();
}

int CopyFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return 0;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return 0;
    if (sameFile(from, to)) return 1;

    // Written beside the destination and renamed over it, so that a failed copy leaves the old file.
    std::string temporary = std::string(to) + ".copy-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return 0;
    ::close(fd);
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return 0;
    }
    return 1;
}

int RemoveFile(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    std::error_code ec;
    const std::uintmax_t removed = fs::remove_all(path, ec);
    return !ec && removed != std::uintmax_t(-1) && removed > 0 ? 1 : 0;
}

void MySleep(double seconds) {
    if (!(seconds > 0)) return;
    // Far beyond any wait of the engine; keeps the conversion to whole seconds in range.
    seconds = std::fmin(seconds, 1e9);
    timespec wait;
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - double(wait.tv_sec)) * 1e9);
    if (wait.tv_nsec > 999999999L) wait.tv_nsec = 999999999L;
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

std::wstring UTF8toWchar(const char* text) {
    if (text == nullptr) return {};
    return decodeUtf8(text).value_or(std::wstring());
}

void* CICreateCIImage(unsigned char* pixels, int width, int height) {
    if (pixels == nullptr || width < 1 || height < 1) return nullptr;
    // The image's own buffer: the rows in reverse order, each pixel's bytes R, G, B, A stored as
    // A, R, G, B (the 32-bit pixel rotated left by 8 bits), the layout the image is described with.
    auto argb = std::make_shared<cv::Mat>(height, width, CV_8UC4);
    for (int row = 0; row < height; ++row) {
        const unsigned char* from = pixels + static_cast<size_t>(height - 1 - row) * width * 4;
        unsigned char* to = argb->ptr<unsigned char>(row);
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[3];
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
    // The filters take R, G, B, A: the image reads its colours out of the A, R, G, B buffer it keeps.
    const imaging::FilterImage image = imaging::FilterImage::deferred(argb->size(), [argb] {
        cv::Mat rgba(argb->size(), CV_8UC4);
        const int fromTo[] = {1, 0, 2, 1, 3, 2, 0, 3};
        cv::mixChannels(argb.get(), 1, &rgba, 1, fromTo, 4);
        return rgba;
    });
    std::unique_ptr<imaging::ImageFilter> blur = imaging::ImageFilter::withName("CIGaussianBlur");
    blur->setInputImage(image);
    blur->setValue("inputRadius", 30);
    return std::make_unique<imaging::FilterImage>(blur->outputImage()).release();
}

void CIDestroyCIImage(void* image) {
    const std::unique_ptr<imaging::FilterImage> owned(static_cast<imaging::FilterImage*>(image));
}
