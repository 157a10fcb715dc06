// OpenCV's image codecs and the TIFF writer, reached through the codecs module (codecs_module.h), which is
// opened the first time a file needs it, from whichever thread, and then stays open. Without the module
// these calls fail with CodecStatus::Missing; JPEG and GIF never need it (libjpeg and giflib are called
// directly).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imaging::detail {

struct LoadedCodecs;

// The module's file name, looked for where platform::ProgramModule looks.
inline constexpr const char* kCodecsLibrary = "libphotocutout_codecs.so";

enum class CodecStatus { Done, Failed, OutOfMemory, Missing };

// cv::imdecode of `encoded` with `flags` into `image`.
CodecStatus decodeWithCodecs(const std::vector<unsigned char>& encoded, int flags, cv::Mat& image);

// cv::imencode of `image` in the format of `extension` (".tiff") with `params` into `out`.
CodecStatus encodeWithCodecs(const char* extension, const cv::Mat& image, const std::vector<int>& params,
                             std::vector<unsigned char>& out);

// `straightRgba` (CV_8UC4, straight RGBA) as a TIFF with unassociated alpha into `out`.
CodecStatus encodeTiffWithCodecs(const cv::Mat& straightRgba, std::vector<unsigned char>& out);

// Why the module cannot be used ("" when it can); opens it when it was not yet tried.
const std::string& codecsFailure();

// For tests: while one lives, the codecs are looked for as `fileName` in `folders` only, and the
// program's own module is not used. Made and destroyed while no other thread uses the codecs.
class CodecsModuleForTesting {
public:
    CodecsModuleForTesting(const std::string& fileName, const std::vector<std::filesystem::path>& folders);
    ~CodecsModuleForTesting();
    CodecsModuleForTesting(const CodecsModuleForTesting&) = delete;
    CodecsModuleForTesting& operator=(const CodecsModuleForTesting&) = delete;

private:
    LoadedCodecs* m_loaded;
};

} // namespace imaging::detail
