#include "scribble/ScribbleViewImport.h"

#include "scribble/ScribbleViewJobs.h"

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace workspace {

bool resetImageSize(int& width, int& height) {
    const int longer = std::max(width, height);
    if (longer <= kWorkingSizeLimit) return false;
    const int shorter = std::min(width, height);
    // The product is formed in integers and divided in float, then truncated; an extreme aspect ratio
    // would give 0, which no image can have.
    const int scaled = std::max(
        1, static_cast<int>(static_cast<float>(shorter * kWorkingSizeLimit) / static_cast<float>(longer)));
    if (width >= height) {
        width = kWorkingSizeLimit;
        height = scaled;
    } else {
        width = scaled;
        height = kWorkingSizeLimit;
    }
    return true;
}

std::string photoImageResizeFolder() {
    const QString temporary = ui::temporaryFolder();
    if (temporary.isEmpty()) return {};
    return temporary.toStdString() + "/PhotoImage_Resize";
}

std::string workingCopyPath(const std::string& source) {
    namespace fs = std::filesystem;
    const std::string folder = photoImageResizeFolder();
    const std::string name = fs::path(source).filename().string();
    std::string target = folder + "/" + name;
    std::error_code error;
    const bool sameFile = fs::equivalent(fs::path(source), fs::path(target), error) && !error;
    if (sameFile || fs::path(source).lexically_normal() == fs::path(target).lexically_normal())
        target = folder + "/Resize_" + name;
    return target;
}

bool resizeFile(const std::string& source, const std::string& target, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const cv::Mat image = imaging::decodeImageFile(source, imaging::DecodeChannels::AsStored);
    if (image.empty()) return false;
    cv::Mat rgba(height, width, CV_8UC4);
    if (!imaging::toPremultipliedRGBA(image, width, height, imaging::RowOrder::TopFirst, rgba.data))
        return false;
    std::vector<unsigned char> png;
    if (!imaging::encodeImage(rgba, imaging::EncodedFormat::Png, png)) return false;
    const std::string folder = photoImageResizeFolder();
    // The folder sits inside the user's private temporary folder, so a plain mkdir is enough.
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) return false;
    return imaging::writeFileAtomically(target, png);
}

void removePhotoImageResizeFolder() {
    const std::string folder = photoImageResizeFolder();
    if (folder.empty()) return;
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        std::filesystem::remove_all(folder, error);
}

} // namespace workspace
