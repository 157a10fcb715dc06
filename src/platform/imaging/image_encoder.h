// Encoding the workspace's images (8-bit premultiplied RGBA, rows top first) as image files, the format
// chosen by the file name's extension.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace imaging {

enum class EncodedFormat { Png, Jpeg, Bmp, Tiff, Gif, Jpeg2000 };

// The format for a file name: by its extension compared exactly, lower case: "png", "jpg", "bmp",
// "tiff", "gif", "jpf" (JPEG 2000). Any other extension ("JPG", "jpeg", none) gives PNG.
EncodedFormat formatForPath(const std::string& path);

// Encodes `rgba` (CV_8UC4 premultiplied RGBA). PNG, TIFF, BMP (32 bits) and JPEG 2000 keep alpha, stored
// straight (a TIFF declares it as unassociated alpha); GIF keeps the pixels with alpha of at least half, on a
// palette of at most 255 colours from the image and one transparent entry; JPEG (quality 90 of 100) has no
// alpha and stores the premultiplied colour, that is the image over black. JPEG 2000 needs at least 32 pixels
// on each side. False, with `out` untouched, when the image is empty or the encoder fails; `error` (when
// given) then says why when there is more to say than that the encoder refused the image (its module missing,
// memory).
bool encodeImage(const cv::Mat& rgba, EncodedFormat format, std::vector<unsigned char>& out,
                 std::string* error = nullptr);

// Encodes `image` as it is stored in OpenCV's layout (grey, BGR or BGRA, 8 or 16 bits) with OpenCV's
// encoder for `extension` (".png", ".jpg", ...) and its `params` (cv::ImwriteFlags and values), for
// images that are not the workspace's premultiplied RGBA. False, with `error` as above, when it fails.
bool encodeStoredImage(const cv::Mat& image, const char* extension, const std::vector<int>& params,
                       std::vector<unsigned char>& out, std::string* error = nullptr);

// Encodes `rgba` in the format that `path` names and writes it atomically (see writeFileAtomically): on
// failure nothing is left at `path` but what was there before. False, with `error` (when given) saying
// why, when encoding or writing fails.
bool writeImageFile(const std::string& path, const cv::Mat& rgba, std::string* error = nullptr);

} // namespace imaging
