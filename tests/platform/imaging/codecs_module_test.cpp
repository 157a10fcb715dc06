// The codecs module (OpenCV's codecs, opened on first use): when it cannot be loaded, the formats it
// serves fail with a reason that names it, nothing crashes, and JPEG, GIF and PNG writing, which never
// need it, keep working.
#include "codecs.h"
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"

#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/rgba_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using imaging::DecodeChannels;
using imaging::DecodeError;
using imaging::EncodedFormat;
using imaging::detail::kCodecsLibrary;
using test_support::TempDir;

std::vector<unsigned char> encodedBy(const char* extension, const cv::Mat& image) {
    // The helper encodes with test_support::imencode and names the extension when encoding fails;
    // the bytes are then empty.
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(test_support::imencode(extension, image, bytes)) << extension;
    return bytes;
}

TEST(CodecsModule, WithoutTheModuleItsFormatsFailWithTheReason) {
    const cv::Mat bgr = photo_fixture::quadrantPhoto(40, 32);
    const cv::Mat rgba = rgba_fixture::photo(40, 32);
    // The JPEG and GIF inputs are made before the module is swapped out, so they exist in both
    // cases.
    const std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(bgr);
    std::vector<unsigned char> gif;
    ASSERT_TRUE(imaging::encodeImage(rgba, EncodedFormat::Gif, gif));
    // These four formats are decoded only through the module, so each must fail while it is
    // missing.
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> served = {
        {".png", encodedBy(".png", bgr)},
        {".bmp", encodedBy(".bmp", bgr)},
        {".tiff", encodedBy(".tiff", bgr)},
        {".webp", encodedBy(".webp", bgr)}};

    struct Case {
        const char* name;
        const char* fileContent; // nullptr: no file of the module's name in the folder
    };
    // The module fails to load in two ways: no file of its name, or a file of its name that is not
    // a shared library.
    for (const Case& c : {Case{"absent", nullptr}, Case{"not a library", "not a shared library\n"}}) {
        SCOPED_TRACE(c.name);
        const TempDir dir("codecs");
        if (c.fileContent) std::ofstream(dir.File(kCodecsLibrary)) << c.fileContent;
        // While `missing` is in scope, the module is looked for only in the temporary folder.
        // After it ends, the program's own module serves again, as the last checks show.
        const imaging::detail::CodecsModuleForTesting missing(kCodecsLibrary, {dir.Path()});
        EXPECT_NE(imaging::detail::codecsFailure().find(kCodecsLibrary), std::string::npos)
            << imaging::detail::codecsFailure();

        for (const auto& [type, bytes] : served) {
            DecodeError why = DecodeError::None;
            EXPECT_TRUE(imaging::decodeImage(bytes, DecodeChannels::AsStored, &why).empty()) << type;
            EXPECT_EQ(why, DecodeError::CodecsMissing) << type;
        }
        EXPECT_NE(std::string(imaging::describeDecodeError(DecodeError::CodecsMissing)).find(kCodecsLibrary),
                  std::string::npos);
        DecodeError why = DecodeError::None;
        // JPEG and GIF decode without the module.
        EXPECT_EQ(imaging::decodeImage(jpeg, DecodeChannels::Colour, &why).size(), bgr.size());
        EXPECT_EQ(imaging::decodeImage(gif, DecodeChannels::AsStored, &why).size(), rgba.size());

        // The output is preset, so the check after the loop shows that failed encodes leave it as
        // it was.
        std::vector<unsigned char> out = {1, 2, 3};
        std::string error;
        // Encoding to JPEG fails here as well, even though decoding a JPEG worked above.
        for (EncodedFormat format : {EncodedFormat::Jpeg, EncodedFormat::Tiff, EncodedFormat::Bmp}) {
            error.clear();
            EXPECT_FALSE(imaging::encodeImage(rgba, format, out, &error));
            EXPECT_NE(error.find(kCodecsLibrary), std::string::npos) << error;
        }
        EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3}));
        const std::string saved = dir.File("cut.tiff");
        // Writing a TIFF file fails with both the encoding message and the module's name, and
        // leaves no file behind. Writing a PNG still succeeds.
        EXPECT_FALSE(imaging::writeImageFile(saved, rgba, &error));
        EXPECT_NE(error.find("could not be encoded"), std::string::npos) << error;
        EXPECT_NE(error.find(kCodecsLibrary), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_TRUE(imaging::writeImageFile(dir.File("cut.png"), rgba, &error)) << error;
    }

    // The program's own module serves again.
    EXPECT_EQ(imaging::detail::codecsFailure(), "");
    // served[0] is the PNG, which decodes again.
    EXPECT_EQ(imaging::decodeImage(served[0].second, DecodeChannels::AsStored).size(), bgr.size());
}

} // namespace
