// Test access to SharedMatting's members: the engine keeps them private, its tests read and set them.
#pragma once

#include "cutout/SharedMatting.h"

// Static accessors that return references to the engine's private images, maps and settings. Tests
// can read them, and can also write into them in place, as the full-size test does when it resizes
// a matte straight into `alphaImage`.
struct SharedMattingTestAccess {
    static cv::Mat& photo(SharedMatting& m) { return m.photo; }
    static cv::Mat& sourcePhoto(SharedMatting& m) { return m.sourcePhoto; }
    static cv::Mat& trimapImage(SharedMatting& m) { return m.trimapImage; }
    static cv::Mat& photoWithAlpha(SharedMatting& m) { return m.photoWithAlpha; }
    static cv::Mat& alphaImage(SharedMatting& m) { return m.alphaImage; }
    static cv::Mat& resultImage(SharedMatting& m) { return m.resultImage; }
    static cv::Mat& foregroundImage(SharedMatting& m) { return m.foregroundImage; }
    static cv::Mat& backgroundImage(SharedMatting& m) { return m.backgroundImage; }
    static cv::Mat& colourBins(SharedMatting& m) { return m.colourBins; }
    // The bin count and edge variance come back by value, so tests can only read them.
    static int usedBinCount(SharedMatting& m) { return m.usedBinCount; }
    static float edgeVariance(SharedMatting& m) { return m.edgeVariance; }
    // True only when all three maps are non-empty. Tests use it to check that an ordinary load
    // built the maps and that the full-size load did not.
    static bool mapsMade(SharedMatting& m) {
        return !m.unknownIndex.empty() && !m.trimapValues.empty() && !m.alphaValues.empty();
    }
    // Reads the atomic stop flag with a plain `load()`, so a test sees the value `stopThread` last
    // stored.
    static bool stopFlag(SharedMatting& m) { return m.stopFlag.load(); }
    // Matting internals.
    static PixelMap& trimapValues(SharedMatting& m) { return m.trimapValues; }
    static PixelMap& alphaValues(SharedMatting& m) { return m.alphaValues; }
    static std::vector<cv::Point>& unknownPixels(SharedMatting& m) { return m.unknownPixels; }
    static std::vector<Tuple>& tuples(SharedMatting& m) { return m.tuples; }
    static std::vector<Ftuple>& ftuples(SharedMatting& m) { return m.ftuples; }
    static int& searchRadius(SharedMatting& m) { return m.searchRadius; }
    // Always passes 75.0f as the third argument, so tests get the label for that one setting.
    static int ringLabel(SharedMatting& m, int i, int j) { return m.ringLabel(i, j, 75.0f); }
    // Watches every stop poll; an empty function removes the probe.
    static void setStopProbe(SharedMatting& m, std::function<void(StopPlace)> probe) {
        m.stopProbe = std::move(probe);
    }
    // Overwrites the engine's width and height before asking for the kernel size, so the engine
    // keeps the sizes given here afterwards.
    static int smoothingKernelSize(SharedMatting& m, int width, int height) {
        m.imageWidth = width;
        m.imageHeight = height;
        return m.smoothingKernelSize();
    }
};
