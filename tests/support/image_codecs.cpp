// The tests' image codecs over the program's codecs module, opened on first use (image_codecs.h says why).
#include "support/image_codecs.h"

#include "platform/base/program_module.h"

#include "codecs_module.h"

#include <gtest/gtest.h>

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

namespace test_support {

cv::Mat imdecode(cv::InputArray buf, int flags) {
    const cv::Mat bytes = buf.getMat();
    cv::Mat image;
    if (bytes.empty() || !bytes.isContinuous() || !fixtureCodecs().decode) return image;
    fixtureCodecs().decode(bytes.ptr(), bytes.total() * bytes.elemSize(), flags, &image);
    return image;
}

bool imencode(const std::string& ext, cv::InputArray img, std::vector<uchar>& buf,
              const std::vector<int>& params) {
    const cv::Mat image = img.getMat();
    return fixtureCodecs().encode && fixtureCodecs().encode(ext.c_str(), &image, params.data(), params.size(),
                                                            &buf) == kPhotocutoutCodecsDone;
}

cv::Mat imread(const std::string& filename, int flags) {
    std::ifstream file(filename, std::ios::binary);
    const std::vector<uchar> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return test_support::imdecode(bytes, flags);
}

// The format is the file name's extension, as OpenCV's own imwrite takes it.
bool imwrite(const std::string& filename, cv::InputArray img, const std::vector<int>& params) {
    const std::size_t dot = filename.rfind('.');
    std::vector<uchar> bytes;
    if (dot == std::string::npos || !test_support::imencode(filename.substr(dot), img, bytes, params))
        return false;
    std::ofstream file(filename, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file.flush());
}

} // namespace test_support
