// The widget kit's test fixture.
#include "kit_test_support.h"

#include "editor/kit/BrushConfig.h"
#include "support/gl_environment.h"

#include <QVariantMap>

using namespace cocos2d;

namespace kit_test {

namespace {

const bool g_gl = test_support::RegisterHeadlessGL();

std::string Rect(float x, float y, float w, float h) {
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", x, y, w, h);
    return text;
}

} // namespace

void ToolTipRecorder::refrsheToolTipAreaImp(const CCRect& rect, const std::string&, int key, bool enable) {
    m_log->push_back("tip " + std::to_string(key) + (enable ? " on " : " off ") +
                     Rect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
}

void KitTest::SetUp() {
    view.setFrameSize(400, 300);
    CCDirector::sharedDirector()->setOpenGLView(&view);
    view.setDesignResolutionSize(400, 300, kResolutionNoBorder);
    scene = CCScene::create();
    root = CCLayer::create();
    scene->addChild(root);
    CCDirector::sharedDirector()->runWithScene(scene);
    s_appControllerInstance = &tips;
    ui::NotificationCenter& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, shell::kAddMouseTrackingArea, [this](const ui::Notification& n) {
        const QVariantMap a = n.value.toMap();
        log.push_back("area " + a.value("key").toString().toStdString() + " " +
                      Rect(a.value("x").toFloat(), a.value("y").toFloat(), a.value("width").toFloat(),
                           a.value("height").toFloat()));
    });
    center.addObserver(this, shell::kRemoveMouseTrackingArea, [this](const ui::Notification& n) {
        log.push_back("area " + n.value.toMap().value("key").toString().toStdString() + " removed");
    });
}

void KitTest::TearDown() {
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    s_appControllerInstance = nullptr;
    CCDirector::sharedDirector()->runWithScene(nullptr);
    CCDirector::sharedDirector()->setOpenGLView(nullptr);
    CCPoolManager::sharedPoolManager()->drain();
    BrushConfig::purgeSharedBrushConfig();
}

void KitTest::Send(void (CCEGLView::*phase)(int, int[], float[], float[]), int id, float x, float y) {
    float viewY = 300 - y; // the view counts from its top
    (view.*phase)(1, &id, &x, &viewY);
}

void KitTest::Press(int id, float x, float y) { Send(&CCEGLView::handleTouchesBegin, id, x, y); }
void KitTest::Drag(int id, float x, float y) { Send(&CCEGLView::handleTouchesMove, id, x, y); }
void KitTest::Release(int id, float x, float y) { Send(&CCEGLView::handleTouchesEnd, id, x, y); }
void KitTest::Cancel(int id, float x, float y) { Send(&CCEGLView::handleTouchesCancel, id, x, y); }

std::vector<std::string> KitTest::Entries(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    return found;
}

} // namespace kit_test
