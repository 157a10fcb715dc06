// The preparation refuses a photo from its header before it decodes anything of its size: a file the
// decoder does not read, a photo too small to frame and cut out, and a photo larger than the full-size
// engine of a save may load (the engine's own rule), are refused with their reason while the open photo
// stays as it is. What passes is decoded once, at the working size where the codec can reduce (JPEG); the
// engines, the image layer and the result pane all take that one decode.
#include "scribble/ScribbleViewImport.h"

#include "cutout/SharedMatting.h"

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace workspace {

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A photo that will not be put in place keeps nothing but its reason: not its engines, pixels or copies.
PreparedPhoto refuse(PreparedPhoto photo, const std::string& name, const std::string& reason) {
    photo.engines = PhotoEngines();
    photo.layerPixels = {};
    photo.paneImage = {};
    photo.files.clear();
    photo.error = name + ": " + reason + ".";
    return photo;
}

PreparedPhoto refuse(PreparedPhoto photo, const std::string& name, imaging::DecodeError why) {
    return refuse(std::move(photo), name, imaging::describeDecodeError(why));
}

bool isCancelled(const std::atomic<bool>* cancelled) { return cancelled != nullptr && cancelled->load(); }

const char* const kCancelled = "the import was cancelled";

// Why a photo of `size` from `bytes` bytes of file cannot be opened: more than the full-size pass of a
// save may load; "" when it can.
std::string tooLargeToSave(cv::Size size, std::int64_t bytes) {
    const std::string over = SharedMatting::overBudgetReason(size, bytes);
    return over.empty() ? over : over + ", so it could never be saved at its full size";
}

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

std::int64_t fileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The rest of the preparation, from the photo decoded upright with every stored channel (at its own size,
// or reduced by the codec toward the working size); `photo.path` is set.
PreparedPhoto prepareDecoded(PreparedPhoto photo, const cv::Mat& stored, cv::Size original,
                             const CutOutJobs& jobs, const std::atomic<bool>* cancelled) {
    const std::string name = fileName(photo.path);
    int w = original.width, h = original.height;
    const bool reduced = resetImageSize(w, h);
    try {
        const cv::Mat working = imaging::resizeImage(stored, cv::Size(w, h));
        cv::Mat rgba(h, w, CV_8UC4);
        if (working.empty() ||
            !imaging::toPremultipliedRGBA(working, w, h, imaging::RowOrder::TopFirst, rgba.data))
            return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
        photo.imagePath = photo.path;
        bool copied = true;
        std::string copyError;
        std::jthread writer; // the working copy is written while the engines load; joined on every way out
        if (reduced) {
            photo.originalPath = photo.path;
            photo.imagePath = workingCopyPath(photo.path);
            photo.files.emplace_back(photo.imagePath);
            writer = std::jthread([&rgba, target = photo.files.back().staged(), &copied, &copyError] {
                copied = writePngCopy(rgba, target, &copyError);
            });
        }
        // The image layer takes the rows bottom first.
        photo.layerPixels.resize(std::size_t(w) * h * 4);
        for (int row = 0; row < h; ++row)
            std::memcpy(&photo.layerPixels[std::size_t(h - 1 - row) * w * 4], rgba.ptr(row),
                        std::size_t(w) * 4);
        photo.paneImage = ui::RgbaImage::fromPixels(rgba);
        std::string error;
        const bool loaded =
            !isCancelled(cancelled) && jobs.loadPhotoEngines(working, photo.engines, error) == 0;
        if (writer.joinable()) writer.join();
        if (isCancelled(cancelled)) return refuse(std::move(photo), name, kCancelled);
        if (!copied) {
            photo.notKept = true;
            return refuse(std::move(photo), name, "its working copy could not be written: " + copyError);
        }
        if (!loaded) return refuse(std::move(photo), name, error);
    } catch (const std::bad_alloc&) {
        return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
    } catch (const cv::Exception&) {
        return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
    }
    photo.originalWidth = original.width;
    photo.originalHeight = original.height;
    photo.width = w;
    photo.height = h;
    return photo;
}

// A pasted picture decoded, after the checks a photo's file gets; empty with the reason in `reason` (and
// `tooSmall` set when that is its size).
cv::Mat decodePastedPicture(const ClipboardPicture& picture, std::string& reason, bool& tooSmall) {
    imaging::DecodeError why = imaging::DecodeError::None;
    cv::Size size;
    std::int64_t bytes = 0;
    bool sized = true;
    if (!picture.file.empty()) {
        sized = imaging::readImageFileSize(picture.file, size, &why);
        bytes = fileBytes(picture.file);
    } else if (!picture.encoded.empty()) {
        sized = imaging::readImageSize(picture.encoded, size, &why);
        bytes = static_cast<std::int64_t>(picture.encoded.size());
    } else if (!picture.image.empty()) {
        size = picture.image.size();
        if (!imaging::imageSizeAllowed(size.width, size.height)) {
            sized = false;
            why = imaging::DecodeError::TooLarge;
        }
    } else {
        reason = "the clipboard holds no picture";
        return {};
    }
    if (!sized) {
        reason = imaging::describeDecodeError(why);
        return {};
    }
    if (reason = tooSmallToFrame(size); !reason.empty()) {
        tooSmall = true;
        return {};
    }
    if (reason = tooLargeToSave(size, bytes); !reason.empty()) return {};
    cv::Mat stored = picture.image;
    if (!picture.file.empty())
        stored = imaging::decodeImageFile(picture.file, imaging::DecodeChannels::AsStored, &why);
    else if (!picture.encoded.empty())
        stored = imaging::decodeImage(picture.encoded, imaging::DecodeChannels::AsStored, &why);
    if (stored.empty()) reason = imaging::describeDecodeError(why);
    return stored;
}

} // namespace

StagedFile::StagedFile(std::string target) : m_target(std::move(target)) {
    static std::atomic<unsigned> made{0};
    // A name of its own, short whatever the target's: the target's name may already be at the limit.
    m_staged = (std::filesystem::path(m_target).parent_path() /
                (".staged-" + std::to_string(::getpid()) + "-" + std::to_string(++made)))
                   .string();
}

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_staged(std::exchange(other.m_staged, {})), m_target(std::move(other.m_target)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_staged = std::exchange(other.m_staged, {});
        m_target = std::move(other.m_target);
    }
    return *this;
}

void StagedFile::discard() {
    if (m_staged.empty()) return;
    std::error_code ignored; // the copies' folder may have gone with the view
    std::filesystem::remove(m_staged, ignored);
    m_staged.clear();
}

bool StagedFile::place(std::string* error) {
    if (m_staged.empty()) return true;
    if (::rename(m_staged.c_str(), m_target.c_str()) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    m_staged.clear();
    return true;
}

FileStamp fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), ns(st.st_mtim),
            ns(st.st_ctim)};
}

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

std::string tooSmallToFrame(cv::Size size) {
    cv::Size working = size;
    resetImageSize(working.width, working.height);
    if (std::min(working.width, working.height) >= kMinimumPhotoSide) return {};
    std::string reason = "it is " + sizeText(size) + " pixels";
    if (working != size) reason += ", which the workspace reduces to " + sizeText(working);
    return reason + "; a photo needs at least " + std::to_string(kMinimumPhotoSide) +
           " pixels on each side to be framed and cut out";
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

bool writePngCopy(const cv::Mat& rgba, const std::string& target, std::string* error) {
    std::vector<unsigned char> png;
    if (!imaging::encodeImage(rgba, imaging::EncodedFormat::Png, png)) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    const std::string folder = photoImageResizeFolder();
    // The folder sits inside the user's private temporary folder, so a plain mkdir is enough.
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
        if (error) *error = "the temporary folder cannot be made";
        return false;
    }
    return imaging::writeFileAtomically(target, png, error);
}

bool resizeFile(const std::string& source, const std::string& target, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const cv::Mat image = imaging::decodeImageFile(source, imaging::DecodeChannels::AsStored);
    if (image.empty()) return false;
    cv::Mat rgba(height, width, CV_8UC4);
    if (!imaging::toPremultipliedRGBA(image, width, height, imaging::RowOrder::TopFirst, rgba.data))
        return false;
    return writePngCopy(rgba, target);
}

void removePhotoImageResizeFolder() {
    const std::string folder = photoImageResizeFolder();
    if (folder.empty()) return;
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
        std::filesystem::remove_all(folder, error);
}

PreparedPhoto preparePhoto(const std::string& path, const CutOutJobs& jobs,
                           const std::atomic<bool>* cancelled) {
    PreparedPhoto photo;
    photo.path = path;
    const std::string name = fileName(path);
    imaging::DecodeError why = imaging::DecodeError::None;
    cv::Size size;
    if (!imaging::readImageFileSize(path, size, &why)) return refuse(std::move(photo), name, why);
    if (const std::string reason = tooSmallToFrame(size); !reason.empty()) {
        photo.tooSmall = true;
        return refuse(std::move(photo), name, reason);
    }
    if (const std::string reason = tooLargeToSave(size, fileBytes(path)); !reason.empty())
        return refuse(std::move(photo), name, reason);
    if (isCancelled(cancelled)) return refuse(std::move(photo), name, kCancelled);
    cv::Size working = size;
    resetImageSize(working.width, working.height);
    const cv::Mat stored = imaging::decodeImageFileForSize(path, working, &why);
    if (stored.empty()) return refuse(std::move(photo), name, why);
    return prepareDecoded(std::move(photo), stored, size, jobs, cancelled);
}

PreparedPhoto preparePastedPhoto(const ClipboardPicture& picture, const std::string& pastedPath,
                                 const CutOutJobs& jobs, const std::atomic<bool>* cancelled) {
    PreparedPhoto photo;
    photo.path = pastedPath;
    const std::string name = "the pasted picture";
    try {
        std::string reason;
        const cv::Mat stored = decodePastedPicture(picture, reason, photo.tooSmall);
        if (stored.empty()) return refuse(std::move(photo), name, reason);
        cv::Mat rgba(stored.size(), CV_8UC4);
        if (!imaging::toPremultipliedRGBA(stored, stored.cols, stored.rows, imaging::RowOrder::TopFirst,
                                          rgba.data))
            return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
        StagedFile pasted(pastedPath);
        if (!writePngCopy(rgba, pasted.staged(), &reason)) {
            photo.notKept = true;
            return refuse(std::move(photo), name, "it could not be kept: " + reason);
        }
        photo.files.push_back(std::move(pasted));
        rgba.release();
        return prepareDecoded(std::move(photo), stored, stored.size(), jobs, cancelled);
    } catch (const std::bad_alloc&) {
        return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
    } catch (const cv::Exception&) {
        return refuse(std::move(photo), name, imaging::DecodeError::OutOfMemory);
    }
}

} // namespace workspace
