// The tests' own image files: OpenCV's codecs reached through the program's codecs module
// (libphotocutout_codecs.so), as the program reaches them. The test programs do not link OpenCV's codecs
// library, whose hundred format libraries (GDAL, HDF5, poppler, ...) every test process would load at its
// start and, under AddressSanitizer, scan for leaks at its end: over half a second of each suite's run
// there. Same arguments and answers as OpenCV's functions of the same names; <opencv2/imgcodecs.hpp> is
// included for its flags.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace test_support {

cv::Mat imdecode(cv::InputArray buf, int flags);
bool imencode(const std::string& ext, cv::InputArray img, std::vector<uchar>& buf,
              const std::vector<int>& params = std::vector<int>());
cv::Mat imread(const std::string& filename, int flags = cv::IMREAD_COLOR);
bool imwrite(const std::string& filename, cv::InputArray img,
             const std::vector<int>& params = std::vector<int>());

} // namespace test_support
