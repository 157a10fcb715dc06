// The files a photo's import and save make: the working size of a large photo, and its PNG copies (the
// working copy, the full-size copy of a save) in the folder "/PhotoImage_Resize" under the user's
// temporary folder.
#pragma once

#include <string>

namespace workspace {

// The working size of a photo, in place: a longer side above kWorkingSizeLimit becomes that limit and
// the other side trunc(float(shorter * limit) / float(longer)), at least 1. True when a side changed.
bool resetImageSize(int& width, int& height);

// The folder of the copies ("<temporary folder>/PhotoImage_Resize"); "" when the user has no temporary
// folder. Not created here.
std::string photoImageResizeFolder();

// Where the working copy of `source` goes: the folder above and the source's file name. When that is the
// source itself (a pasted or earlier copy being imported again) the name gets the prefix "Resize_", so the
// copy never replaces its own source.
std::string workingCopyPath(const std::string& source);

// Writes `source`, decoded upright by the program's decoder and scaled to exactly width x height pixels,
// as PNG data to `target` (whatever its extension), creating the copies' folder when missing and
// replacing any file at `target` atomically. True on success; false (nothing written) when the source
// cannot be decoded, the size is not positive, or the write fails.
bool resizeFile(const std::string& source, const std::string& target, int width, int height);

// Removes the copies' folder with everything in it (the view's teardown).
void removePhotoImageResizeFolder();

} // namespace workspace
