// Writing a whole file so that readers see either the old file or the complete new one, never a part,
// and clearing away the partial files of writes that were killed before they finished.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace imaging {

// How long an empty partial file must have gone unchanged before removeStalePartialFiles takes it for
// stale.
inline constexpr std::chrono::seconds kStalePartialFileAge{60};

// Writes `bytes` to a new partial file in the same folder as `path`, flushes it to the disk and renames
// it over `path`. True on success. On any failure (folder missing or not writable, disk full, file size
// limit) the partial file is removed, an existing file at `path` is left as it was, `error` (when given)
// receives a sentence saying what failed, and the result is false. The new file gets the old file's
// permissions, or 0666 less the umask when there was none.
//
// The partial file is hidden and named for the target: "." + the file name + ".photocutout-partial-"
// + six random characters (the file name shortened when the whole would be too long for the folder).
// The writer holds an exclusive flock on it from its creation until it is renamed or removed, so a
// process killed mid-write leaves a partial file that nobody holds.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error = nullptr);

// True when `name` (a file name, no folder) has the naming of writeFileAtomically's partial files.
bool isPartialFileName(const std::string& name);

// Removes the partial files that killed writes left in `folder`: regular files of this user with the
// partial files' naming that no running write holds (their lock can be taken); an empty one only once
// unchanged for `minimumAge`, since its writer may not have locked it yet. Everything else is left
// alone. Returns how many were removed; a folder that cannot be read removes none.
int removeStalePartialFiles(const std::string& folder,
                            std::chrono::seconds minimumAge = kStalePartialFileAge);

} // namespace imaging
