// Test access to SharedMatting's members: the engine keeps them private, its tests read and set them.
#pragma once

#include "cutout/SharedMatting.h"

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
    static int usedBinCount(SharedMatting& m) { return m.usedBinCount; }
    static float edgeVariance(SharedMatting& m) { return m.edgeVariance; }
    static bool mapsMade(SharedMatting& m) {
        return !m.unknownIndex.empty() && !m.trimapValues.empty() && !m.alphaValues.empty();
    }
    static bool stopFlag(SharedMatting& m) { return m.stopFlag.load(); }
    static int smoothingKernelSize(SharedMatting& m, int width, int height) {
        m.imageWidth = width;
        m.imageHeight = height;
        return m.smoothingKernelSize();
    }
};
