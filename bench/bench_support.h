// What the benchmarks share: where the evaluation data lies, medians, and the photos of the GrabCut set
// with their ground truth and rectangles at the photo's own size and at the cut-out's preview size.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cutout/SharedMatting.h"
#include "platform/imaging/imaging.h"

namespace bench {

// $EVAL_DIR, else the shared folder beside the repository.
inline std::filesystem::path evalDir() {
    if (const char* env = std::getenv("EVAL_DIR"); env && *env) return env;
    return std::filesystem::path(BENCH_REPO_DIR) / ".." / "shared" / "eval";
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A size line of /proc/self/status ("VmRSS:" now, "VmHWM:" the peak since resetPeakResident), in MiB.
inline double residentMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::char_traits<char>::length(key);
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(length)) / 1024;
    return 0;
}

// Resets the peak resident size of this process to its current size.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The photo files of $EVAL_DIR/grabcut/images in name order; empty when the folder is missing.
inline std::vector<std::filesystem::path> grabcutPhotos() {
    const std::filesystem::path images = evalDir() / "grabcut" / "images";
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    if (!std::filesystem::is_directory(images, ec)) return paths;
    for (const auto& entry : std::filesystem::directory_iterator(images)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One photo of the GrabCut set: decoded as the engine decodes it, with its truth (0, 255, and 128 on
// the mixed band) and its benchmark rectangle, and the same at the preview size the cut-out works at.
struct GrabcutPhoto {
    std::string name;
    cv::Mat own, truth, preview;
    cv::Rect ownRect, previewRect;
};

inline bool loadGrabcutPhoto(const std::filesystem::path& imagePath, GrabcutPhoto& photo, std::string& why) {
    const std::filesystem::path root = imagePath.parent_path().parent_path();
    photo.name = imagePath.stem().string();
    photo.own = imaging::decodeImageFile(imagePath.string(), imaging::DecodeChannels::Colour);
    photo.truth = cv::imread((root / "gt" / (photo.name + ".png")).string(), cv::IMREAD_GRAYSCALE);
    std::ifstream box(root / "bboxes" / (photo.name + ".txt"));
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    box >> x0 >> y0 >> x1 >> y1;
    if (photo.own.empty() || photo.truth.empty() || !box) {
        why = "photo, ground truth or rectangle missing or unreadable";
        return false;
    }
    if (photo.own.size() != photo.truth.size()) {
        why = "photo and ground truth differ in size";
        return false;
    }
    const cv::Rect bounds(0, 0, photo.own.cols, photo.own.rows);
    photo.ownRect = cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1) & bounds; // the file's corners are inclusive

    int w = photo.own.cols;
    int h = photo.own.rows;
    SharedMatting::resetImageSize(w, h);
    cv::resize(photo.own, photo.preview, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    // Scaled the way the engine's driver scales a rectangle: by the ratio of the heights.
    const float scale = static_cast<float>(photo.own.rows) / static_cast<float>(h);
    const cv::Rect r = photo.ownRect;
    photo.previewRect = cv::Rect(static_cast<int>(r.x / scale), static_cast<int>(r.y / scale),
                                 static_cast<int>(r.width / scale), static_cast<int>(r.height / scale)) &
                        cv::Rect(0, 0, w, h);
    return true;
}

} // namespace bench
