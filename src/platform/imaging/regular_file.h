// A regular file opened for reading. Anything else at the path (a folder, a pipe, a device) is refused
// without waiting on it: the open does not block (a FIFO opens without a writer), and the type is checked
// on the descriptor itself, so the path cannot be swapped in between.
// Thread: one owner; reads with an offset (pread) may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace imaging {

class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the file is not open: ENOENT when nothing is at the path, EISDIR for a folder, EINVAL for
    // another kind of file, another errno value otherwise.
    int openError() const { return m_openError; }
    // True when something other than a regular file is at the path (then not open).
    bool notRegular() const { return m_notRegular; }
    // The file's size in bytes when it was opened.
    std::uint64_t size() const { return m_size; }
    int descriptor() const { return m_fd; }
    // Up to `count` bytes from where the last read ended; 0 at the end, -1 on an error.
    ssize_t read(void* out, std::size_t count) const;

private:
    int m_fd = -1;
    int m_openError = 0;
    bool m_notRegular = false;
    std::uint64_t m_size = 0;
};

} // namespace imaging
