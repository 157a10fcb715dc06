// The playback shared by the playback view and panel, on the VLD_ interface alone.
#include "PlaybackSession.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// The playback canvas reports its refreshes; there is nothing to do with them.
int NotifyPlayRefreshCallback(int, int) { return 0; }

// A view coordinate or side truncated to an int (content near the int range gives views beyond it).
int TruncatedInt(double value) {
    return static_cast<int>(
        std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void RemoveIfPresent(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove(path, error);
}

} // namespace

PlaybackSession::PlaybackSession(std::string tempFolder, CopyDocument copy)
    : m_sTempFolder(std::move(tempFolder)), m_copy(std::move(copy)) {}

PlaybackSession::~PlaybackSession() {
    Close();
    RemoveWorkingDocument();
    RemoveSourceCopy();
}

bool PlaybackSession::Open(const char* path) {
    Close();
    m_nEventCursor = 0;
    m_nMaxEventIndex = 0;
    m_fProgress = 0;
    m_bPaused = false;
    // Without a temporary folder the names would be relative to whatever the current folder is.
    if (m_sTempFolder.empty()) return false;
    // New names are chosen while the old files still count, so a restart never reuses the name it frees.
    if (path) {
        const std::string document(path); // `path` may be one of the session's own strings
        std::string source = m_copy ? NewTempPath() : document;
        RemoveSourceCopy();
        m_sSourceFilePath = std::move(source);
        m_bSourceIsCopy = static_cast<bool>(m_copy);
        if (m_bSourceIsCopy && !m_copy(document, m_sSourceFilePath)) RemoveSourceCopy();
    }
    std::string working = NewTempPath();
    RemoveWorkingDocument();
    m_sPlayFilePath = std::move(working);
    if (m_sSourceFilePath.empty()) return false;
    const int origin = -kCanvasSide / 2;
    m_pPlayContext =
        VLD_PB_OpenDatabaseAndTable2(m_sPlayFilePath.c_str(), m_sSourceFilePath.c_str(),
                                     NotifyPlayRefreshCallback, origin, origin, kCanvasSide, kCanvasSide);
    if (!m_pPlayContext) return false;
    m_nMaxEventIndex = std::max(0, VLD_PB_GetMaxEventIndex(m_pPlayContext));
    return true;
}

void PlaybackSession::Close() {
    if (!m_pPlayContext) return;
    VLD_PB_Close_Database(m_pPlayContext);
    m_pPlayContext = nullptr;
}

int PlaybackSession::Step() {
    if (!m_pPlayContext || m_bPaused || m_fProgress == 1.0f) return -1;
    // Without events the cursor over the highest index has no value: the history is shown complete.
    if (m_nMaxEventIndex == 0) {
        m_fProgress = 1.0f;
        return 100;
    }
    const int cursor = PlayEvent(true);
    // The end of the log finishes the playback whatever the cursor says (a source read in place may have
    // grown since it was opened).
    m_fProgress =
        cursor < 0
            ? 1.0f
            : std::min(1.0f, static_cast<float>(m_nEventCursor) / static_cast<float>(m_nMaxEventIndex));
    return static_cast<int>(m_fProgress * 100);
}

int PlaybackSession::PlayEvent(bool pointByPoint) {
    if (!m_pPlayContext) return -1;
    const int cursor = VLD_PB_PlayBackNextEvent(m_pPlayContext, pointByPoint);
    if (cursor >= 0) m_nEventCursor = cursor;
    return cursor;
}

void PlaybackSession::SetSpeed(int speed) {
    if (speed < 1) return;
    m_nSpeed = speed;
    m_fInterval = kSlowestInterval / static_cast<float>(speed);
}

bool PlaybackSession::FitContent(VL_RECT content, float visibleWidth, float visibleHeight) {
    if (!m_pPlayContext) return false;
    const double w = content.width, h = content.height, vw = visibleWidth, vh = visibleHeight;
    // An empty document (or area) has no shape to compare: it is shown as it is.
    if (!(w > 0 && h > 0 && vw > 0 && vh > 0)) return false;
    const bool taller = h * vw >= vh * w; // h / w >= vh / vw
    double side;
    if (taller && h > vh)
        side = std::ceil(h * kCanvasSide / vh);
    else if (!taller && w > vw)
        side = std::ceil(w * kCanvasSide / vw);
    else
        return false;
    VLD_MoivingToPos(m_pPlayContext, TruncatedInt(content.x + w / 2 - side / 2),
                     TruncatedInt(content.y + h / 2 - side / 2), TruncatedInt(side), TruncatedInt(side));
    VLD_StartRefreshing(m_pPlayContext);
    return true;
}

void PlaybackSession::Draw(float visibleWidth, float visibleHeight, float contentWidth, float contentHeight) {
    if (!m_pPlayContext) return;
    VLD_CanvasDisplayPrepare(m_pPlayContext);
    const float side = kCanvasSide;
    VLD_CanvasDisplay2(m_pPlayContext, dwpoint{(side - visibleWidth) / 2, (side - visibleHeight) / 2},
                       dwpoint{(side + visibleWidth) / 2, (side + visibleHeight) / 2},
                       dwpoint{0, visibleHeight - contentHeight}, dwpoint{contentWidth, visibleHeight});
}

std::string PlaybackSession::Edit(VL_RECT* view, char* brushName, float* brushParams) {
    if (!m_pPlayContext) return {};
    int x = 0, y = 0, w = 0, h = 0;
    if (void* handle =
            VLD_PB_EnterEdit(m_pPlayContext, m_sPlayFilePath.c_str(), &x, &y, &w, &h, brushName, brushParams))
        m_pPlayContext = handle;
    if (view) *view = VL_RECT{x, y, w, h};
    // The replay's last writes may still be queued: closing writes them before anyone copies the file.
    Close();
    return m_sPlayFilePath;
}

std::string PlaybackSession::NewTempPath() const {
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%lld.%06lld", static_cast<long long>(since1970 / 1000000),
                  static_cast<long long>(since1970 % 1000000));
    std::string folder = m_sTempFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Two readings within one microsecond give one time: a counter tells the names apart.
    for (int n = 0;; ++n) {
        std::string path = folder + stamp + (n > 0 ? "-" + std::to_string(n) : std::string()) + ".dwdb";
        if (path == m_sSourceFilePath || path == m_sPlayFilePath) continue;
        std::error_code error;
        if (!std::filesystem::exists(path, error)) return path;
    }
}

void PlaybackSession::RemoveWorkingDocument() {
    RemoveIfPresent(m_sPlayFilePath);
    m_sPlayFilePath.clear();
}

void PlaybackSession::RemoveSourceCopy() {
    if (m_bSourceIsCopy) RemoveIfPresent(m_sSourceFilePath);
    m_sSourceFilePath.clear();
    m_bSourceIsCopy = false;
}
