// The canvas view's document life: the fixed live and transfer paths, the brush package, the deferred
// first open and the reopen paths, undo and redo with the background announcement, plug-ins, export and
// shutdown.
//
// The live document has a fixed name in the caches folder and is deleted at the next start, so every run
// begins with an empty document. The first open is deferred to the first ticks of the running scene: the
// application registers and runs the cut-out plug-in on the handle before the document exists.
#include "DrawView.h"

#include "post_notification.h"

#include "brush/vl.h"
#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScheduler.h"
#include "platform/scene/CCString.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two fixed documents of the caches folder, named by constant times (not the current time).
constexpr double kLiveDocumentStamp = 1374142160.064110;
constexpr double kTransferDocumentStamp = 1374142160.000000;
constexpr const char* kDefaultBrush = "brush_1.bru";
constexpr int kBackgroundNameSize = 512;

// folder + "/" + the stamp with six decimals + ".dwdb"; the decimal point does not follow the locale.
std::string documentPath(const std::string& folder, double stamp) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, stamp, std::chars_format::fixed, 6);
    return folder + "/" + std::string(digits, result.ptr) + ".dwdb";
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// Why no document can be made at `path`: something other than a file in its way, or the system's answer
// to a file written beside it (a full disk takes a new name but not its bytes). "" when none is found.
std::string whyNoDocument(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "something that is not a file is in its way";
    const std::string probe = path + ".probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    std::string why;
    const std::vector<char> bytes(64 * 1024, 0); // a new document's first pages and its journal
    for (std::size_t written = 0; written < bytes.size() && why.empty();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += std::size_t(n);
        else if (n == 0 || errno != EINTR)
            why = n == 0 ? "the disk takes no more" : std::strerror(errno);
    }
    if (why.empty() && ::fsync(fd) != 0) why = std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return why;
}

// The same file by name, or by identity when both exist.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return fileExists(a) && fileExists(b) && std::filesystem::equivalent(a, b, ec);
}

} // namespace

struct DrawView::DocumentSteps {
    // Steps shared by the deferred and the immediate open: the flags, the brush package, and the live
    // file made fresh (or a copy of `path`).
    static void prepareLiveDocument(DrawView& view, const char* path);
    // After the document is open: the default brush, the 100 % view size, no background, no controller.
    static void finishOpen(DrawView& view);
    // The tail of every reopen path.
    static void announceReopened(DrawView& view);
    static void stepLog(DrawView& view, int (*step)(void*));
    // What the layer list shows of the stack: each layer's id, kind and visibility bottom up, then the
    // active layer (pure reads: none of them ends an undo state).
    static std::vector<int> layerRows(const DrawView& view);
    static void reportStartupError(DrawView& view, const std::string& sentence);
};

DrawView::DrawView() {
    const std::string caches = getCachesPath();
    if (caches.empty()) return; // reported by init: there is nowhere to keep the document
    m_sTempFilePath = documentPath(caches, kLiveDocumentStamp);
    m_sTransferFilePath = documentPath(caches, kTransferDocumentStamp);
}

DrawView::~DrawView() { releaseData(); }

DrawView* DrawView::create() {
    auto* view = new DrawView;
    if (view->init()) return view;
    view->release();
    return nullptr;
}

bool DrawView::init() {
    if (!CCLayer::init()) return false;
    setTouchMode(cocos2d::kCCTouchesAllAtOnce);
    setTouchEnabled(true);
    initDataWithoutDataFile(nullptr);
    schedule(schedule_selector(DrawView::pumpRefresh));
    return true;
}

void DrawView::DocumentSteps::reportStartupError(DrawView& view, const std::string& sentence) {
    if (!view.m_sStartupError.empty()) return; // the first cause explains the rest
    view.m_sStartupError = sentence;
    std::fprintf(stderr, "%s\n", sentence.c_str());
}

void DrawView::DocumentSteps::prepareLiveDocument(DrawView& view, const char* path) {
    view.m_bNeedSave = false;
    view.m_sSaveFilePath.clear();

    const std::string package = getPathForResource("brush", "dat");
    if (!VL_Init(package.empty() ? nullptr : package.c_str()))
        reportStartupError(view, "The brush package \"" +
                                     (package.empty() ? std::string("brush.dat") : package) +
                                     "\" cannot be opened.");

    std::printf("%s\n", view.m_sTransferFilePath.c_str());
    std::fflush(stdout);

    const std::string& live = view.m_sTempFilePath;
    if (live.empty()) {
        reportStartupError(view, "There is no cache folder to keep the document in.");
        return;
    }
    const std::string folder = std::filesystem::path(live).parent_path().string();
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        reportStartupError(view, "The cache folder \"" + folder +
                                     "\" cannot be written: " + std::strerror(errno) + ".");

    // Opening the live document itself keeps it: deleting it first would leave nothing to copy.
    if (path && sameFile(path, live)) return;
    if (fileExists(live)) RemoveFile(live.c_str());
    if (!path) return;
    CopyFile(path, live.c_str());
    if (view.m_sTransferFilePath == path) RemoveFile(view.m_sTransferFilePath.c_str());
}

void DrawView::initDataWithoutDataFile(const char* path) {
    DocumentSteps::prepareLiveDocument(*this, path);
    m_pContext = VLD_CreateContext();
    // The node is not running yet, so the timer waits for the scene: it fires on one of its first ticks.
    schedule(schedule_selector(DrawView::openDataFile), 0.0005f, 0, 0.0005f);
}

void DrawView::openDataFile(float) {
    m_bFirstOpenDone = true;
    if (!m_pContext) return;
    if (m_sTempFilePath.empty() ||
        VLD_OpenDatabase(m_pContext, m_sTempFilePath.c_str(), NotifyRefreshCallback, kOpenViewX, kOpenViewY,
                         kCanvasTextureSize, kCanvasTextureSize, kCanvasSize, kCanvasSize) != 0) {
        const std::string why = whyNoDocument(m_sTempFilePath);
        DocumentSteps::reportStartupError(*this, "The live document \"" + m_sTempFilePath +
                                                     "\" cannot be made" +
                                                     (why.empty() ? std::string(".") : ": " + why + "."));
    }
    DocumentSteps::finishOpen(*this);
}

void DrawView::DocumentSteps::finishOpen(DrawView& view) {
    view.m_pBrush = VLD_CreateBrushFromPackage(view.m_pContext, kDefaultBrush);
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetPos(view.m_pContext, &x, &y, &w, &h);
    view.m_nInitViewWidth = w;
    view.m_nInitViewHeight = h;
    view.m_sBackgroundName = "null";
    view.Transform_EnableShowController(false);
    post(kNotificationTableViewReload); // a document of other layers
}

void DrawView::initData(const char* path) {
    DocumentSteps::prepareLiveDocument(*this, path);
    m_pContext =
        VLD_OpenDatabaseAndTable2(m_sTempFilePath.c_str(), NotifyRefreshCallback, kOpenViewX, kOpenViewY,
                                  kCanvasTextureSize, kCanvasTextureSize, kCanvasSize, kCanvasSize);
    if (!m_pContext) return;
    DocumentSteps::finishOpen(*this);
}

void DrawView::DocumentSteps::announceReopened(DrawView& view) {
    view.announceBackground();
    post(kNotificationSetZoomBar);
}

void DrawView::openImage(const char* path) {
    releaseData();
    initData(path);
    VLD_StartRefreshing(m_pContext);
    if (DrawViewHost* root = host()) root->toolBrush();
    DocumentSteps::announceReopened(*this);
}

void DrawView::newImage() {
    releaseData();
    initData(nullptr);
    VLD_StartRefreshing(m_pContext);
    DocumentSteps::announceReopened(*this);
}

void DrawView::playEdit(const char* path, VL_RECT* view) {
    releaseData();
    initData(path);
    if (view) {
        m_rcView = cocos2d::CCRect(view->x, view->y, view->width, view->height);
        VLD_MoivingToPos(m_pContext, view->x, view->y, view->width, view->height);
    }
    VLD_StartRefreshing(m_pContext);
    if (view) {
        m_nInitViewWidth = view->width;
        m_nInitViewHeight = view->height;
    }
    if (DrawViewHost* root = host()) root->toolBrush();
    DocumentSteps::announceReopened(*this);
}

void DrawView::releaseData() {
    // A first open still waiting would otherwise open into the next handle, which is already open.
    unschedule(schedule_selector(DrawView::openDataFile));
    if (m_pContext) {
        VLD_DestroyBursh(m_pContext, m_pBrush);
        VLD_StopPlugin(m_pContext, kCutoutPluginID);
        VLD_UnregisterPlugin(m_pContext, kCutoutPluginID);
        VLD_CloseDatabase(m_pContext); // the save thread writes what is queued first
    }
    // The handle is freed: a tick before the next open must find no handle rather than a dangling one.
    m_pContext = nullptr;
    m_pBrush = nullptr;
    m_mPendingBrushParams.clear();
    VL_Exit();
}

int DrawView::registPlugin(DW_PLUGIN_MODULE* table, void* userData) {
    if (!table) return -1;
    return VLD_RegisterPlugin(m_pContext, *table, userData);
}

int DrawView::runPlugin(DW_PLUGIN_ID id) { return VLD_RunPlugin(m_pContext, id); }

void DrawView::refreshLayerCaches() {
    m_nActiveLayerID = VLD_Layer_GetActive(m_pContext);
    m_nActiveLayerOrder = VLD_Layer_GetOrder(m_pContext, m_nActiveLayerID);
    m_nLayerCount = VLD_Layer_GetCount(m_pContext);
}

namespace {

std::string backgroundName(void* context) {
    char name[kBackgroundNameSize] = {};
    VLD_GetBackground2(context, name, sizeof name);
    return name;
}

} // namespace

void DrawView::announceBackground() {
    m_sBackgroundName = backgroundName(m_pContext);
    post(kNotificationSetBackgroundCell, cocos2d::CCString::create(m_sBackgroundName));
}

std::vector<int> DrawView::DocumentSteps::layerRows(const DrawView& view) {
    std::vector<int> rows;
    const int count = VLD_Layer_GetCount(view.m_pContext);
    for (int position = 0; position < count; ++position) {
        const int id = VLD_Layer_GetIDWithOrder(view.m_pContext, position);
        rows.insert(rows.end(),
                    {id, VLD_Layer_GetType(view.m_pContext, id), VLD_Layer_IsVisible(view.m_pContext, id)});
    }
    rows.push_back(VLD_Layer_GetActive(view.m_pContext));
    return rows;
}

void DrawView::DocumentSteps::stepLog(DrawView& view, int (*step)(void*)) {
    const std::vector<int> before = layerRows(view);
    step(view.m_pContext);
    view.refreshLayerCaches();
    if (backgroundName(view.m_pContext) != view.m_sBackgroundName) view.announceBackground();
    if (layerRows(view) != before) post(kNotificationTableViewReload);
}

void DrawView::onUndo() { DocumentSteps::stepLog(*this, VLD_UndoStroke); }

void DrawView::onRedo() { DocumentSteps::stepLog(*this, VLD_RedoStroke); }

void DrawView::saveImage(unsigned char* buffer, int* width, int* height, const char** path) {
    VLD_ExportAllToImageBuf(m_pContext, buffer, width, height);
    if (path) *path = m_sTempFilePath.c_str();
}

int DrawView::NotifyRefreshCallback(int, int) { return 0; }
