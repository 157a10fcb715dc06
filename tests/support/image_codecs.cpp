// The test programs' cv::imread, cv::imwrite, cv::imdecode and cv::imencode (declared by
// <opencv2/imgcodecs.hpp>): OpenCV's own codecs, reached through the program's codecs module
// (libphotocutout_codecs.so) as the program reaches them. The test programs do not link OpenCV's codecs
// library, whose hundred format libraries (GDAL, HDF5, poppler, ...) every test process would load at its
// start and, under AddressSanitizer, scan for leaks at its end: over half a second of each suite's run
// there. A test that needs another function of that header links opencv_imgcodecs itself.
#include "platform/base/program_module.h"

#include "codecs_module.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <iterator>

namespace {

// The module opened on first use, for the tests' own files only: a test that replaces the program's
// module (imaging::detail::CodecsModuleForTesting) still writes and reads its fixtures.
struct FixtureCodecs {
    platform::ProgramModule module{"libphotocutout_codecs.so"};
    std::string failure;
    decltype(&photocutout_codecs_decode) decode =
        module.function<decltype(&photocutout_codecs_decode)>("photocutout_codecs_decode", &failure);
    decltype(&photocutout_codecs_encode) encode =
        module.function<decltype(&photocutout_codecs_encode)>("photocutout_codecs_encode", &failure);
};

const FixtureCodecs& fixtureCodecs() {
    static const FixtureCodecs codecs;
    if (!codecs.decode || !codecs.encode)
        ADD_FAILURE() << "The image codecs for test files: " << codecs.failure;
    return codecs;
}

} // namespace

namespace cv {

Mat imdecode(InputArray buf, int flags) {
    const Mat bytes = buf.getMat();
    Mat image;
    if (bytes.empty() || !bytes.isContinuous() || !fixtureCodecs().decode) return image;
    fixtureCodecs().decode(bytes.ptr(), bytes.total() * bytes.elemSize(), flags, &image);
    return image;
}

bool imencode(const String& ext, InputArray img, std::vector<uchar>& buf, const std::vector<int>& params) {
    const Mat image = img.getMat();
    return fixtureCodecs().encode && fixtureCodecs().encode(ext.c_str(), &image, params.data(), params.size(),
                                                            &buf) == kPhotocutoutCodecsDone;
}

Mat imread(const String& filename, int flags) {
    std::ifstream file(filename, std::ios::binary);
    const std::vector<uchar> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return imdecode(bytes, flags);
}

// The format is the file name's extension, as OpenCV's own imwrite takes it.
bool imwrite(const String& filename, InputArray img, const std::vector<int>& params) {
    const std::size_t dot = filename.rfind('.');
    std::vector<uchar> bytes;
    if (dot == String::npos || !imencode(filename.substr(dot), img, bytes, params)) return false;
    std::ofstream file(filename, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file.flush());
}

} // namespace cv
