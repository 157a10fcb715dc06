// The scene window (see scene_window.h).
#include <epoxy/gl.h> // before Qt's GL headers

#include "scene_window.h"

#include "support/event_loop.h"

#include "platform/gl/context_host.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCEGLView.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCShaderCache.h"
#include "platform/scene/CCTextureCache.h"

#include <QDir>
#include <QOpenGLWidget>
#include <QWindow>

#include <cstdlib>

using namespace cocos2d;

namespace test_support {

// The window itself: a GL widget that is also the engine's GL view and the context host.
class SceneWindow::View : public QOpenGLWidget, public CCEGLView, public platform::gl::ContextHost {
public:
    // The fixed size keeps the widget at exactly `width` x `height` logical pixels, so that, once
    // the design resolution is set to the same numbers, one design point maps to one logical
    // pixel.
    View(int width, int height) {
        setFixedSize(width, height);
        setWindowTitle(QStringLiteral("scene"));
    }
    // The caches are purged only when initializeGL ran, with the context made current so the GL
    // objects die in the context that made them. The host slot is cleared only if it still points
    // here, so a host registered later is left alone.
    ~View() override {
        if (m_contextReady) {
            makeCurrent();
            CCTextureCache::purgeSharedTextureCache();
            CCShaderCache::purgeSharedShaderCache();
            doneCurrent();
        }
        if (platform::gl::GetContextHost() == this) platform::gl::SetContextHost(nullptr);
    }

    // Both flags are needed: initializeGL ran once, and isValid() turns false again if the context
    // is lost or the widget is torn down.
    bool contextReady() const { return m_contextReady && isValid(); }

    // Only a paint draws: the harness's clock draws on every tick, and outside a paint the framebuffer
    // bound is not the window's.
    bool isOpenGLReady() override { return m_painting; }
    // A tick that changed what is shown asks for a paint, as the program's view does.
    void requestDraw() override { update(); }

    // With no valid context it reports failure instead of calling makeCurrent on a widget that has
    // none.
    bool MakeCurrent() override {
        if (!isValid()) return false;
        makeCurrent();
        return true;
    }
    void DoneCurrent() override { doneCurrent(); }
    unsigned DefaultFramebuffer() const override { return defaultFramebufferObject(); }
    // Device pixels, truncated: a 200-wide widget at ratio 1.5 gives 300, at ratio 1.25 gives 250.
    int Width() const override { return int(width() * devicePixelRatioF()); }
    int Height() const override { return int(height() * devicePixelRatioF()); }

protected:
    // Qt calls this once the widget's context exists, so the view becomes the context host only
    // from here.
    void initializeGL() override {
        platform::gl::SetContextHost(this);
        m_contextReady = true;
    }
    // Skips drawing if the director has moved to another view. m_painting is true only around
    // drawScene, so isOpenGLReady lets the director draw only here, where Qt has the window's
    // framebuffer bound.
    void paintGL() override {
        CCDirector* director = CCDirector::sharedDirector();
        if (director->getOpenGLView() != this) return;
        glClearColor(0, 0, 0, 1);
        director->setProjection2D();
        m_painting = true;
        director->drawScene();
        m_painting = false;
    }

private:
    bool m_contextReady = false;
    bool m_painting = false;
};

// The order matters: the old design size is read before this view is attached, the view is
// attached before the wait so ticks have a view, and the design size is set only after the wait.
// Then the context is made current for the test's textures, and the touch injector is built on
// this view.
SceneWindow::SceneWindow(int width, int height)
    : m_view(std::make_unique<View>(width, height)),
      m_previousDesign(CCDirector::sharedDirector()->getWinSize()) {
    m_view->setFrameSize(float(width), float(height));
    CCDirector::sharedDirector()->setOpenGLView(m_view.get());
    m_view->show();
    spinUntil(
        [this] {
            return m_view->contextReady() && m_view->windowHandle() && m_view->windowHandle()->isExposed();
        },
        30.0);
    m_view->setDesignResolutionSize(float(width), float(height), kResolutionNoBorder);
    if (m_view->contextReady()) m_view->makeCurrent();
    m_touches = std::make_unique<TouchInjector>(*m_view);
    m_scene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(m_scene);
}

// Teardown runs the constructor backwards. The scene ends and the pool drains while the view still
// exists. The view is detached only if the director still uses it. Destroying the view purges the
// caches, and then the design size recorded at construction comes back.
SceneWindow::~SceneWindow() {
    CCDirector* director = CCDirector::sharedDirector();
    director->runWithScene(nullptr);
    CCPoolManager::sharedPoolManager()->drain();
    m_touches.reset();
    if (director->getOpenGLView() == m_view.get()) director->setOpenGLView(nullptr);
    m_view.reset();
    director->setDesignResolutionSize(m_previousDesign.width, m_previousDesign.height);
}

bool SceneWindow::ready() const { return m_view->contextReady(); }

// grabFramebuffer renders through paintGL and reads the result back. The fixed RGBA8888 format
// gives saved and compared images one layout.
QImage SceneWindow::draw() {
    QImage image = m_view->grabFramebuffer();
    m_view->makeCurrent(); // for the textures the test makes next
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Flips y because image rows run top first: in a 100-high image, design y 0 is row 99 and y 99 is
// row 0. Points outside the image give a default-constructed, invalid QColor.
QColor SceneWindow::colourAt(const QImage& image, const CCPoint& point) {
    const int x = int(point.x), y = image.height() - 1 - int(point.y);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return QColor();
    return image.pixelColor(x, y);
}

// mkpath also creates missing parent folders and succeeds when the folder already exists.
bool SceneWindow::save(const QImage& image, const std::string& folder, const std::string& name) {
    if (!QDir().mkpath(QString::fromStdString(folder))) return false;
    return image.save(QString::fromStdString(folder + "/" + name), "PNG");
}

// Alpha is not compared. With the default tolerance of 8, (100,100,100) matches (108,92,100) but
// not (109,100,100).
bool SameColour(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult ShowsColour(const QImage& image, const cocos2d::CCPoint& at,
                                       const QColor& expected) {
    // Uses SameColour's default tolerance. A failure names the point and both colours as hex
    // names.
    const QColor found = SceneWindow::colourAt(image, at);
    if (SameColour(found, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << at.x << ", " << at.y << ") " << found.name().toStdString() << " instead of "
           << expected.name().toStdString();
}

// Alpha is always 255, whatever the colour's own alpha.
cv::Scalar Rgba(const QColor& colour) { return cv::Scalar(colour.red(), colour.green(), colour.blue(), 255); }

} // namespace test_support
