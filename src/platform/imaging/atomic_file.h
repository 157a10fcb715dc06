// Writing a whole file so that readers see either the old file or the complete new one, never a part.
#pragma once

#include <string>
#include <vector>

namespace imaging {

// Writes `bytes` to a new temporary file in the same folder as `path`, flushes it to the disk and renames
// it over `path`. True on success. On any failure (folder missing or not writable, disk full, file size
// limit) the temporary file is removed, an existing file at `path` is left as it was, `error` (when
// given) receives a sentence saying what failed, and the result is false. The new file gets the old
// file's permissions, or 0666 less the umask when there was none.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error = nullptr);

} // namespace imaging
