// The cut-out plug-in's controller: turns the table's run and stop into the workspace's presence over the
// host window. The first run lays an overlay (OverLayerWindow) over the host window's content, builds
// the workspace view, wires it to the engine handle, the plug-in id and the host window and puts it into
// the overlay; later runs only show the overlay again. Stop takes the view out of the overlay and hides
// the overlay; both are kept for a later run. Each run opens the tutorial window 0.8 s later unless the
// user switched that off (user default "hideHelpWindow", absent reads false).
//
// Observes "KestravWindowResize" (refits the overlay to the host's content) and "hideHelpWindow" (keeps
// the tutorial check box in the user default). Its end removes the overlay and the view and deletes the
// workspace's temporary folder. Thread: main.
#pragma once

#include "plugin/DaubworkPluginBase.h"
#include "plugin/OverLayerWindow.h"
#include "view/QuillonView.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "paintdoc/vld.h"

namespace ui {
struct Notification;
}

class QuillonController : public DaubworkPluginBase {
public:
    // The user default that switches the tutorial off at start-up.
    static constexpr const char* kHideHelpWindowDefault = "hideHelpWindow";

    QuillonController();
    ~QuillonController() override;

    void run() override;
    void stop() override;
    // Step the paint document's history one step back or forward; the event is not looked at.
    void undo(void* event) override;
    void redo(void* event) override;

    DW_PLUGIN_ID getPluginID() const { return m_pluginID; }
    // "1.0" and "Quillon": constants that live as long as the process.
    const char* getPluginVersion() const { return m_sPluginVersion; }
    const char* getPluginName() const { return "Quillon"; }

    // Opens the tutorial window modally over the host window's frame, unless switched off.
    void showHelpWindow();

    // The host window, its content view (the central widget of a QMainWindow, else the window) and that
    // content's rectangle in the window's coordinates (empty without a host window).
    QWidget* hostWindow() const;
    QWidget* hostContentView() const;
    QRect hostContentRect() const;

    // For tests: the overlay and the workspace view (null before the first run), whether the tutorial is
    // switched off, and how often the interface was built.
    OverLayerWindow* overLayerWindow() const { return m_overLayerWindow; }
    QuillonView* workspaceView() const { return m_quillonView; }
    bool hideHelpWindow() const { return m_bHideHelpWindow; }
    int interfaceLoadCount() const { return m_interfaceLoadCount; }

private:
    void initData();
    void loadViews();
    void unloadView();
    void addView();
    void loadWorkspaceView(const QRect& contentRect);
    void openTutorialFromWorkspace(const QRect& frame);
    void setHiddenHelpWindow(const ui::Notification& notification);
    void windowResized(const ui::Notification& notification);

    DW_PLUGIN_ID m_pluginID = 0;
    const char* m_sPluginVersion = nullptr;
    // Both are children of widgets the host may destroy first: guarded, deleted here when still alive.
    QPointer<OverLayerWindow> m_overLayerWindow;
    QPointer<QuillonView> m_quillonView;
    bool m_bHideHelpWindow = false;
    int m_interfaceLoadCount = 0;
};
