// The brush preview.
#include "ShowBrushView.h"

#include "editor/host/file_utils.h"
#include "paintdoc/vld.h"
#include "platform/scene/CCDirector.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace cocos2d;

namespace {

// The document's view rectangle and render targets: 1024 x 1024 canvas pixels centred on the origin.
constexpr int kView = 1024;
constexpr float kTick = 0.05f;   // seconds between two points of the stroke
constexpr int kStepPerTick = 20; // view points the stroke advances per point
constexpr float kPressure = 0.5f;
constexpr float kFirstTime = 5.1f; // above 5 s: the engine takes the point as a stroke's first
// The backdrop of blur brushes, 0xRRGGBBAA: green left of x = 0, blue right of it, two cells high.
constexpr unsigned kBackdropLeft = 0x00FF00FF;
constexpr unsigned kBackdropRight = 0x0000FFFF;

int NotifyRefreshCallback1(int, int) { return 0; }

} // namespace

ShowBrushView* ShowBrushView::create() {
    auto* view = new ShowBrushView;
    view->autorelease();
    return view;
}

ShowBrushView::~ShowBrushView() {
    releaseData();
    removeAllChildren();
}

void ShowBrushView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    initData(size.width, size.height);
}

void ShowBrushView::initData(float, float) {
    // A second sizing keeps the document and brush it has.
    if (m_pContext != nullptr) return;
    const std::string temporary = getTempPath();
    // Without the private temporary folder the name would land in the root folder: no preview then.
    if (temporary.empty()) return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%f.dwdb", temporary.c_str(), getTimeSince1970());
    m_pContext = VLD_OpenDatabaseAndTable2(path, NotifyRefreshCallback1, -kView / 2, -kView / 2, kView, kView,
                                           kView, kView);
    if (m_pContext == nullptr) return;
    m_sDocumentPath = path;
    m_pBrush = createBrush("brush_1.bru");
    m_nScale = 2;
    schedule(schedule_selector(ShowBrushView::pumpRefresh));
}

void* ShowBrushView::createBrush(const std::string& entry) {
    // The canvas view opens the package at its start and closes it when it goes; the preview shares it
    // while it is open and opens it itself otherwise.
    if (void* brush = VLD_CreateBrushFromPackage(m_pContext, entry.c_str())) return brush;
    const std::string package = getPathForResource("brush", "dat");
    if (package.empty() || VLD_Init(package.c_str()) == nullptr) return nullptr;
    return VLD_CreateBrushFromPackage(m_pContext, entry.c_str());
}

bool ShowBrushView::isPainting() const { return m_bStroke; }

void ShowBrushView::showBrush(const char* name) {
    if (name == nullptr) return;
    m_sShownBrush = name;
    if (m_pContext == nullptr) return;
    // The running stroke ends before its brush goes: every stroke begun must be ended.
    if (m_bStroke) {
        unschedule(schedule_selector(ShowBrushView::drawTest));
        VLD_EndOneStroke(m_pContext);
        m_bStroke = false;
    }
    const std::string brushName = name;
    VLD_DestroyBursh(m_pContext, m_pBrush);
    m_pBrush = createBrush(brushName + ".bru");

    const int layer = VLD_Layer_GetActive(m_pContext);
    VLD_Layer_Clear(m_pContext, layer);
    if (brushName.find("Blur_") != std::string::npos) {
        VLD_SetCellsColor(m_pContext, layer, -4, -1, kBackdropLeft, 4, 2);
        VLD_SetCellsColor(m_pContext, layer, 0, -1, kBackdropRight, 4, 2);
    }

    m_nStep = 0;
    VLD_BeginOneStroke(m_pContext);
    m_bStroke = true;
    if (m_pBrush != nullptr) {
        int x = 0, y = 0;
        pointOfStep(0, &x, &y);
        VLD_StrokeTo(m_pContext, m_pBrush, 0, x, y, kPressure, kFirstTime);
    }
    schedule(schedule_selector(ShowBrushView::drawTest), kTick);
    CCDirector::sharedDirector()->setNeedsDisplay();
}

void ShowBrushView::drawTest(float) {
    if (m_pBrush == nullptr || m_nStep > m_nScale * getContentSize().width) {
        if (m_bStroke) VLD_EndOneStroke(m_pContext);
        m_bStroke = false;
        unschedule(schedule_selector(ShowBrushView::drawTest));
        return;
    }
    int x = 0, y = 0;
    pointOfStep(m_nStep, &x, &y);
    VLD_StrokeTo(m_pContext, m_pBrush, 0, x, y, kPressure, kTick);
    m_nStep += kStepPerTick;
}

void ShowBrushView::pointOfStep(int step, int* x, int* y) const {
    const CCSize v = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize s = getContentSize();
    int viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    VLD_GetPos(m_pContext, &viewX, &viewY, &viewW, &viewH);
    const int cx = static_cast<int>(viewW * 0.5f + viewX);
    const int cy = static_cast<int>(viewH * 0.5f + viewY);
    // The wave on the screen, k times the view's size around the screen's centre: one period over the
    // steps 0 to 600.
    const float sx = (v.width - m_nScale * s.width) * 0.5f + static_cast<float>(step);
    const auto amplitude = static_cast<float>(static_cast<double>(s.height) * m_nScale * 0.25);
    const float sy =
        v.height - (v.height * 0.5f + amplitude * static_cast<float>(std::sin(2.0 * step * M_PI / 600)));
    *x = static_cast<int>(cx + (sx - 0.5f * v.width) * viewW / kView);
    *y = static_cast<int>(cy + (sy - 0.5f * v.height) * viewH / kView);
}

void ShowBrushView::pumpRefresh(float) {
    if (m_pContext == nullptr) return;
    VLD_CanvasDisplayPrepare(m_pContext);
    if (VLD_CanvasDisplayStamp(m_pContext) != m_uShownStamp) CCDirector::sharedDirector()->setNeedsDisplay();
}

void ShowBrushView::draw() {
    if (m_pContext == nullptr) return;
    VLD_CanvasDisplayPrepare(m_pContext);
    m_uShownStamp = VLD_CanvasDisplayStamp(m_pContext);
    const CCSize v = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize s = getContentSize();
    const float w = m_nScale * s.width, h = m_nScale * s.height;
    // The middle k S.w x k S.h of the document's view, drawn into the view's own rectangle.
    const dwpoint texture1{(kView - w) / 2, (kView - h) / 2};
    const dwpoint texture2{w + (kView - w) / 2, h + (kView - h) / 2};
    const dwpoint view1{0, v.height - s.height};
    const dwpoint view2{s.width, v.height};
    VLD_CanvasDisplay2(m_pContext, texture1, texture2, view1, view2);
}

void ShowBrushView::releaseData() {
    unschedule(schedule_selector(ShowBrushView::drawTest));
    unschedule(schedule_selector(ShowBrushView::pumpRefresh));
    if (m_bStroke && m_pContext != nullptr) VLD_EndOneStroke(m_pContext);
    m_bStroke = false;
    if (m_pBrush != nullptr) VLD_DestroyBursh(m_pContext, m_pBrush);
    m_pBrush = nullptr;
    if (m_pContext == nullptr) return;
    VLD_CloseDatabase(m_pContext);
    m_pContext = nullptr;
    // The document was the preview's alone: it goes with the preview.
    std::error_code ignored;
    std::filesystem::remove(m_sDocumentPath, ignored);
    m_sDocumentPath.clear();
}
