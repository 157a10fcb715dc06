// The tutorial window: the program's own tutorial pages (the resource folder's "tutorial" folder) in a
// web view, an info line over the view while the page loads or when it cannot be loaded, the start-up
// check box " Don't show this on startup" and a Close button. It runs modally; closing it (its close box
// or Close) stops the loading and ends the modal run.
//
// The check box posts "hideHelpWindow" (object: a boolean, true when ticked); the plug-in controller
// keeps it as the user default "hideHelpWindow". The web view comes from the tutorial library, loaded when
// the first window is made; when it cannot be loaded the window says the page cannot be shown, as for a
// page that does not load. Thread: main.
#pragma once

#include <QDialog>
#include <QRect>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPushButton;

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    // Opens the tutorial window over a reference window whose frame (title bar included, global
    // coordinates) is `referenceFrame`, at contentRectForFrame(referenceFrame), and returns once the
    // user has closed it. The host's tick and the delayed calls wait meanwhile (a modal run). The
    // start-up opening shows the check box; the workspace's tutorial control opens it with
    // `hideCheckBox` set.
    static void runModalOver(const QRect& referenceFrame, bool hideCheckBox, QWidget* parent = nullptr);

    // The window's own rectangle (without its title bar) for a reference frame: a tenth of the frame's
    // width and height in from its left and top, four fifths of its width and height.
    static QRect contentRectForFrame(const QRect& referenceFrame);

    // The tutorial's first page: "tutorial/index.html" in the resource folder (empty without one).
    static QUrl tutorialUrl();

    // A window at `contentRect` (global coordinates) that starts loading `page` at once. Not shown.
    explicit HelpWindow(const QRect& contentRect, const QUrl& page = tutorialUrl(),
                        QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Hides or shows the start-up check box.
    void hideCheckButton(bool hide);

    // The check box's action: posts "hideHelpWindow" with `hide`. The window stays open.
    void setHideHelpWindow(bool hide);
    // The Close button's action.
    void closeHelpWindow();

    // The parts, for tests.
    QCheckBox* checkButton() const { return m_checkButton; }
    QLabel* infoLine() const { return m_textFieldShowConnectInfo; }
    // The web view: a QWebEngineView (TutorialWebViewLoader.h), or a blank widget when the tutorial
    // library could not be loaded.
    QWidget* webView() const { return m_urlView; }
    QPushButton* closeButton() const { return m_closeButton; }

    // The info line's texts.
    static const char* const kLoadingText;
    static const char* const kNotConnectedText;

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // The web view's signals, connected by name: the view's class is the library's.
    void pageLoadFinished(bool ok);
    void navigationRequested();

private:
    void initViews(const QUrl& page);
    void layoutViews();

    QCheckBox* m_checkButton = nullptr;
    QLabel* m_textFieldShowConnectInfo = nullptr;
    QWidget* m_urlView = nullptr;
    bool m_bWebView = false;
    QLabel* m_bottomBar = nullptr;
    QPushButton* m_closeButton = nullptr;
};
