// Photo decoding shared by every part of the program that reads an image file, so that the cut-out
// engine and the paint document engine always see a photo the same way: upright, with the EXIF
// orientation applied whether the caller wants colour only or every stored channel.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imaging {

enum class DecodeChannels {
    Colour,   // 8-bit, 3 channels, blue green red; alpha dropped, grey expanded
    AsStored, // the channels and depth the file holds (1, 3 or 4 channels; 8 or 16 bits, or float)
};

// Decodes the image file at `path`, rows top first, turned upright by its EXIF orientation.
// Returns an empty matrix when the file is missing, unreadable, not an image, damaged or larger than
// the codecs accept; never throws for a bad file.
cv::Mat decodeImageFile(const std::string& path, DecodeChannels channels);

// The EXIF orientation (1 to 8) of an encoded image held in memory: the tag of the first APP1 "Exif"
// segment of a JPEG stream. 1 (upright) when there is none or the data is malformed.
int readExifOrientation(const std::vector<unsigned char>& encoded);

// Turns `image` in place from the stored orientation `orientation` (1 to 8) to upright. Orientations 5
// to 8 swap width and height; values outside 1 to 8 leave the image as it is.
void applyExifOrientation(cv::Mat& image, int orientation);

} // namespace imaging
