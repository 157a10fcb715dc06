// The controller's overlay and view are Qt children of the host window once attached; they are guarded
// pointers because the host may tear its window down first, and they are deleted here (view first, so its
// worker ends before the overlay goes) when they are still alive.
#include "plugin/QuillonController.h"

#include "plugin/OverLayerWindow.h"
#include "scribble/ScribbleViewImport.h"
#include "view/HelpWindow.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/user_defaults.h"

#include <QApplication>
#include <QMainWindow>

namespace {

constexpr DW_PLUGIN_ID kPluginID = 3;
constexpr const char* kPluginVersion = "1.0";
// The tutorial opens this long after a run, once the workspace has finished its set-up.
constexpr double kHelpWindowDelaySeconds = 0.8;

} // namespace

QuillonController::QuillonController() { initData(); }

void QuillonController::initData() {
    m_pluginID = kPluginID;
    m_sPluginVersion = kPluginVersion;
    m_bHideHelpWindow = ui::UserDefaults::standard().boolForKey(kHideHelpWindowDefault);
    auto& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, workspace::kHideHelpWindowNotification,
                       [this](const ui::Notification& n) { setHiddenHelpWindow(n); });
    center.addObserver(this, workspace::kWindowResizeNotification,
                       [this](const ui::Notification& n) { windowResized(n); });
}

QuillonController::~QuillonController() {
    ui::cancelPreviousPerformRequests(this);
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    delete m_quillonView.data();
    delete m_overLayerWindow.data();
    workspace::removePhotoImageResizeFolder();
}

QWidget* QuillonController::hostWindow() const { return static_cast<QWidget*>(m_parentWindow); }

QWidget* QuillonController::hostContentView() const {
    QWidget* window = hostWindow();
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

QRect QuillonController::hostContentRect() const {
    QWidget* window = hostWindow();
    QWidget* content = hostContentView();
    if (!window || !content) return {};
    if (content == window) return window->rect();
    return QRect(content->mapTo(window, QPoint(0, 0)), content->size());
}

void QuillonController::run() {
    DaubworkPluginBase::run();
    loadViews();
}

void QuillonController::stop() {
    DaubworkPluginBase::stop();
    unloadView();
}

void QuillonController::undo(void* event) {
    DaubworkPluginBase::undo(event);
    VLD_UndoStroke(m_DWContext);
}

void QuillonController::redo(void* event) {
    DaubworkPluginBase::redo(event);
    VLD_RedoStroke(m_DWContext);
}

void QuillonController::loadViews() {
    const QRect contentRect = hostContentRect();
    QWidget* host = hostWindow();
    if (!m_overLayerWindow) {
        m_overLayerWindow = new OverLayerWindow(contentRect, host);
        m_overLayerWindow->setNextResponder(hostContentView());
    }
    if (!m_quillonView) loadWorkspaceView(contentRect);
    if (host) {
        // Above every other child of the host window, the GL view included.
        m_overLayerWindow->raise();
        m_overLayerWindow->show();
    }
    addView();
    ui::performAfterDelay(this, kHelpWindowDelaySeconds, [this] { showHelpWindow(); });
}

// The workspace's interface is built in code: its top-level object is the workspace view, which finishes
// its own set-up (awakeFromNib) before the controller wires it.
void QuillonController::loadWorkspaceView(const QRect& contentRect) {
    ++m_interfaceLoadCount;
    m_quillonView = new QuillonView();
    m_quillonView->awakeFromNib();
    m_quillonView->setGeometry(0, 0, contentRect.width(), contentRect.height());
    m_quillonView->addTrackingArea();
    m_quillonView->setDWContext(m_DWContext);
    m_quillonView->setPluginID(m_pluginID);
    m_quillonView->setParentWindow(hostWindow());
    m_quillonView->setTutorialOpener([this](const QRect& frame) { openTutorialFromWorkspace(frame); });
}

void QuillonController::openTutorialFromWorkspace(const QRect& frame) {
    // Over the workspace, without the start-up check box.
    HelpWindow::runModalOver(frame, true, hostWindow());
}

void QuillonController::addView() {
    if (!m_quillonView || !m_overLayerWindow) return;
    QWidget* content = m_overLayerWindow->contentView();
    m_quillonView->setParent(content);
    // The host may have been resized while the view was out.
    m_quillonView->setGeometry(content->rect());
    m_quillonView->show();
}

void QuillonController::unloadView() {
    if (m_quillonView) {
        m_quillonView->hide();
        m_quillonView->setParent(nullptr);
    }
    if (m_overLayerWindow) m_overLayerWindow->hide();
}

void QuillonController::showHelpWindow() {
    if (m_bHideHelpWindow) return;
    QWidget* host = hostWindow();
    HelpWindow::runModalOver(host ? host->frameGeometry() : QRect(), false, host);
}

void QuillonController::setHiddenHelpWindow(const ui::Notification& notification) {
    m_bHideHelpWindow = notification.value.toBool();
    ui::UserDefaults::standard().setBool(kHideHelpWindowDefault, m_bHideHelpWindow);
}

void QuillonController::windowResized(const ui::Notification& notification) {
    QWidget* host = hostWindow();
    // Nothing before the first run either: there is no overlay yet.
    if (!host || !m_overLayerWindow ||
        notification.object == static_cast<const void*>(m_overLayerWindow.data()))
        return;
    const QSize oldSize = m_overLayerWindow->size();
    m_overLayerWindow->setGeometry(hostContentRect());
    if (m_quillonView && QApplication::activeWindow() == host)
        m_quillonView->viewDidResize(QSizeF(oldSize), QSizeF(m_overLayerWindow->size()));
}
