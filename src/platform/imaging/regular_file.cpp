/*
 * Keeps the descriptor only when open, fstat and the regular-file check all succeed; each failure
 * closes what it opened and records an errno value, and the destructor closes the kept descriptor.
 */
#include "regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

RegularFile::RegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved before close, which may change errno.
        m_openError = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        m_openError = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        m_notRegular = true;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = std::uint64_t(info.st_size);
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

ssize_t RegularFile::read(void* out, std::size_t count) const {
    if (m_fd < 0) return -1;
    ssize_t got;
    // A read interrupted by a signal is restarted, so -1 means a real error.
    do {
        got = ::read(m_fd, out, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace imaging
