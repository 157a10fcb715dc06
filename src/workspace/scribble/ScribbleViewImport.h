// A photo's way into the scribble view: the checks that refuse it before anything changes, its one decode
// at the working size, the layouts the document and the result pane take, its engines, and the files the
// import and the save make: the working size of a large photo and its PNG copies (the working copy, the
// full-size copy of a save, the pasted picture) in the folder "/PhotoImage_Resize" under the user's
// temporary folder.
//
// The preparation runs on any thread (the scribble view runs it on a thread of its own): it reads the
// photo's file and the jobs' engine factory, and writes only its own copies.
#pragma once

#include "ScribbleViewJobs.h"

#include "platform/ui/rgba_image.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace workspace {

// The working size of a photo, in place: a longer side above kWorkingSizeLimit becomes that limit and
// the other side trunc(float(shorter * limit) / float(longer)), at least 1. True when a side changed.
bool resetImageSize(int& width, int& height);

// The least side, in pixels, of a photo's working size: at one point per pixel the preset target
// rectangle (the middle two thirds) is then more than the 25 points a rectangle must keep, with
// background on every side of it for the cut.
constexpr int kMinimumPhotoSide = 40;

// Why a photo of `size` (its own, from its header) is too small to frame and cut out: a sentence that
// names its size and the minimum; "" when its working size has kMinimumPhotoSide pixels on each side.
std::string tooSmallToFrame(cv::Size size);

// The folder of the copies ("<temporary folder>/PhotoImage_Resize"); "" when the user has no temporary
// folder. Not created here.
std::string photoImageResizeFolder();

// Where the working copy of `source` goes: the folder above and the source's file name. When that is the
// source itself (a pasted or earlier copy being imported again) the name gets the prefix "Resize_", so the
// copy never replaces its own source.
std::string workingCopyPath(const std::string& source);

// Writes `rgba` (8-bit premultiplied RGBA, rows top first) as PNG data to `target` (whatever its
// extension), creating the copies' folder when missing and replacing any file at `target` atomically.
// False, with the reason in `error` when given, when the encoding or the write fails.
bool writePngCopy(const cv::Mat& rgba, const std::string& target, std::string* error = nullptr);

// Writes `source`, decoded upright by the program's decoder and scaled to exactly width x height pixels,
// as PNG data to `target` (see writePngCopy). True on success; false (nothing written) when the source
// cannot be decoded, the size is not positive, or the write fails.
bool resizeFile(const std::string& source, const std::string& target, int width, int height);

// Removes the copies' folder with everything in it (the view's teardown).
void removePhotoImageResizeFolder();

// What tells whether a file changed between two looks at it: the file it names, its size and its
// modification and change times (all zero when the path names nothing).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// A file the preparation wrote under a name of its own, to be moved to `target` once the photo is put in
// place: the open photo's working copy or pasted picture may have that very name, and a preparation that
// fails or gives way to a newer one must leave them as they are. The staged file goes with this object
// unless it was placed.
class StagedFile {
public:
    StagedFile() = default;
    // A new staged name beside `target` (hidden, unique within the run).
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& staged() const { return m_staged; }
    const std::string& target() const { return m_target; }
    // Renames the staged file to the target, replacing what is there; false, with the reason in `error`,
    // when that fails (the staged file then still goes with this object).
    bool place(std::string* error);

private:
    void discard();
    std::string m_staged;
    std::string m_target;
};

// A photo made ready to replace the open one. Nothing of the open photo changes while it is made.
struct PreparedPhoto {
    std::string path;         // the photo's file ("pasted.png" for a pasted picture)
    std::string imagePath;    // the working copy when one was made, else `path`
    std::string originalPath; // `path` when a working copy was made, else ""
    int originalWidth = 0;    // the photo's own size
    int originalHeight = 0;
    int width = 0; // the working size
    int height = 0;
    // The working-size photo, premultiplied R, G, B, A: for the image layer (bottom row first) and for
    // the result pane (rows top first).
    std::vector<unsigned char> layerPixels;
    ui::RgbaImage paneImage;
    PhotoEngines engines;  // loaded with the working-size photo
    std::string error;     // why the photo cannot be opened (a sentence); "" when it is ready
    bool notKept = false;  // the error is the program's own copy that could not be written, not the photo
    bool tooSmall = false; // the error is the photo's size, below kMinimumPhotoSide
    std::vector<StagedFile> files; // the working copy and the pasted picture, placed when it is adopted
};

// What a paste found on the clipboard, read on the main thread; its decoding is left to the preparation.
struct ClipboardPicture {
    std::string file;                   // a local picture file that the clipboard names, or
    std::vector<unsigned char> encoded; // an encoded picture that the clipboard holds, or
    cv::Mat image;                      // a picture in memory (8-bit blue, green, red, alpha, straight)
    bool empty() const { return file.empty() && encoded.empty() && image.empty(); }
};

// Checks the photo at `path` (a file the decoder reads, not larger than the full-size pass of a save can
// take, not too small to frame), decodes it once at its working size (JPEG by libjpeg's reduced decoding),
// writes the working copy of a large photo and loads the new engines through `jobs`. `cancelled` (may be
// null) ends the work between its steps, with an error.
PreparedPhoto preparePhoto(const std::string& path, const CutOutJobs& jobs,
                           const std::atomic<bool>* cancelled = nullptr);

// The same for a pasted picture: decoded (a file through the program's decoder), written as PNG data to
// `pastedPath` (replacing the last pasted picture), then prepared as the photo at that path.
PreparedPhoto preparePastedPhoto(const ClipboardPicture& picture, const std::string& pastedPath,
                                 const CutOutJobs& jobs, const std::atomic<bool>* cancelled = nullptr);

} // namespace workspace
