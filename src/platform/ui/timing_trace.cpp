// The file is opened once in append mode and each line goes out in one write(2), so lines of different
// threads never interleave and a crash loses nothing already traced.
#include "timing_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace ui {
namespace {

int traceFile() {
    static const int fd = [] {
        const char* path = std::getenv("PHOTOCUTOUT_TRACE");
        if (path == nullptr || *path == '\0') return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    return fd;
}

void writeLine(int fd, const char* milestone) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%lld.%06ld %s\n", static_cast<long long>(now.tv_sec),
                                now.tv_nsec / 1000, milestone);
    if (n <= 0) return;
    const std::size_t size = std::min(static_cast<std::size_t>(n), sizeof line - 1);
    if (::write(fd, line, size) < 0) return; // a lost line only costs the developer a reading
}

} // namespace

bool timingTraceEnabled() { return traceFile() >= 0; }

void traceMilestone(const char* milestone) {
    const int fd = traceFile();
    if (fd >= 0) writeLine(fd, milestone);
}

void traceMilestoneOnce(const char* milestone) {
    const int fd = traceFile();
    if (fd < 0) return;
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        const std::lock_guard lock(mutex);
        if (!seen.insert(milestone).second) return;
    }
    writeLine(fd, milestone);
}

} // namespace ui
