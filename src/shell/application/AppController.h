// The application delegate: it launches the program (the main window by the launch geometry rule with the
// GL view as its content, the engine-side application and its scene, the menus, the cut-out plug-in
// registered and run), hands open-file requests to the workspace as "openImage", reports resizes as
// "KestravWindowResize", asks before the window closes, saves the live paint document, and tears the
// whole down in order before the toolkit goes. It also holds what nothing in the program calls: the
// rating prompt and the loading of plug-ins that come as libraries of their own.
//
// The window's client area is the launch frame: the menu bar fills the title-bar strip along its top
// (kTitleBarHeight) and the GL view the launch content rectangle below it, so the GL view's launch size is
// the content size that the canvas host and the workspace share.
//
// Teardown (shutdown, also run by the destructor): the bridge's observers go; the root layer is released,
// which destroys the brush, stops and destroys the cut-out plug-in and closes the document (its save
// thread joined) and the brush package; then the director ends. All of it while the window and its GL
// context still exist.
//
// Ownership: owns the window (with the GL view and the plug-in's overlay in it) and the engine-side
// application. Thread: main only.
#pragma once

#include "shell/application/AppDelegate.h"
#include "shell/application/OpenFileRequests.h"
#include "shell/bridges/AppControllerBridge.h"

#include "paintdoc/vld.h"
#include "workspace/LaunchGeometry.h"
#include "workspace/plugin/DaubworkPluginAPI.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppController;
class CIEAGLView;
class DrawView;
class QAction;
class QComboBox;
class QMessageBox;

// The one main window: its close asks the delegate, its resizes are reported.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppController& controller);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppController& m_controller;
};

class AppController : public QObject, public AppControllerBridge {
    Q_OBJECT

public:
    // The plug-in table the program registers; the program's is the cut-out plug-in's getPlugin().
    using PluginSource = std::function<DW_PLUGIN_MODULE*()>;
    // The plug-in id that the cut-out plug-in registers under.
    static constexpr DW_PLUGIN_ID kCutoutPluginID = kQuillonPluginID;

    // The questions the delegate asks the user; each may be replaced (tests answer them).
    struct Questions {
        // True to quit.
        std::function<bool()> quit;
        // The path chosen for Save As (with the name field preset), or "" when cancelled.
        std::function<QString(const QString& name)> saveAs;
        // The picture chosen for import, or "".
        std::function<QString()> importImage;
        // Told that the document could not be saved, with the reason.
        std::function<void(const QString& message)> saveFailed;
    };

    explicit AppController(PluginSource plugin, QObject* parent = nullptr);
    ~AppController() override;

    // The launch, in order, until the live document is open. False when the program cannot work (no
    // cache folder, no GL, no brush package, no document that can be made); startupError() says why,
    // naming the folder or file and the reason. False too when the user quit meanwhile (quitDecided()):
    // the launch stops at its next step, with no error. `files` (the command line's) are requested as by
    // openRequestedFiles once the window and the workspace are made, before the wait for the document:
    // their photo's preparation and delay run beside the document's first open. Those refused are told
    // once the document is open. A launch that fails opens none of `files` and tells only its reason.
    bool applicationDidFinishLaunching(const workspace::ScreenFrame& screen, const QStringList& files = {});
    const QString& startupError() const { return m_startupError; }
    // Whether the user chose to quit (at any moment, the launch included).
    bool quitDecided() const { return m_quitting; }

    // The platform's open-file request: true when the file is taken ("openImage" follows 1.0 s later).
    bool openFile(const QString& path);
    // The files named on the command line, or handed over by a later start, as open-file requests; those
    // refused are named together in one alert on the window, which is raised and activated (also when no
    // file is named: a later start without any). `pathsBeyond` more files were named than one hand-over
    // takes: they are counted among the refused.
    void openRequestedFiles(const QStringList& paths, qsizetype pathsBeyond = 0);
    // The alert of the last such request with refused files, while it shows.
    QMessageBox* refusedFilesAlert() const { return m_refusedFilesAlert; }
    // The window asks before closing: true lets it close (and the program quit). Files handed over while
    // the quit question is up cancel the quit: the question closes and the photo opens, as the user's
    // latest request.
    bool windowShouldClose();
    // Whether a later start's files are taken now: only once the launch has succeeded, and not once the
    // quit is decided. Before, the launch may yet fail or be quit, and the program end without opening
    // them; after, it ends. The later start waits meanwhile, and once this program has ended runs the
    // program itself.
    bool takesHandOvers() const { return m_running && !m_quitting; }
    void windowDidResize();
    // The ordered teardown; idempotent.
    void shutdown();

    // ---- actions ----
    void saveButtonPressed();
    void saveAsButtonPressed(const QString& name = {});
    void openButtonPressed() {}
    void importImage();
    void undo();
    void redo();
    void canvasZoomUp();
    void canvasZoomDown();
    void canvasZoomLeft();
    void canvasZoomRight();
    void canvasZoomButtonPressed();
    void toggleFullScreen();
    void exitFullScreen();
    void helpMenu();

    // Saves the live document to `path`: on success the need-save flag is cleared and, for Save As, the
    // save path and the title follow; on failure all stay as they were and the user is told.
    bool saveDocument(const QString& path, bool saveAs);

    // ---- the rating prompt ----
    // The user default that stops the prompt once the user answered it.
    static constexpr const char* kNoRateDefault = "NoRate";
    // The prompt's ends, by the button that ended it.
    enum RateAnswer { kRemindMeLater = -1, kNoThanks = 0, kRateItNow = 1 };
    // Unless the user answered it before, asks for a rating in a sheet on the window (rateAlert() while it
    // shows); its end goes to alertDidEnd.
    void rateApp();
    // The end of the prompt `alert` (any other alert changes nothing): "Rate it now" and "No,thanks" keep it
    // from coming again, the first also opening the program's page in the software centre.
    void alertDidEnd(QMessageBox* alert, int returnCode);
    QMessageBox* rateAlert() const;

    // ---- plug-ins that come as libraries of their own ----
    // The folder they are loaded from: "../PlugIns" beside the resource folder.
    static QString pluginFolder();
    // Loads every plug-in library ("*.so") of pluginFolder(); see loadPluginsFrom.
    std::vector<QObject*> loadPlugins();
    // Loads every "*.so" in `folder`, in name order, as a Qt plug-in: a library whose root object is a
    // PluginBundle has the table it gives registered with the main window and is kept (returned, and
    // loaded until the process ends); any other library is unloaded at once. A file that is no plug-in
    // is refused with its reason on standard error.
    std::vector<QObject*> loadPluginsFrom(const QString& folder);

    Questions& questions() { return m_questions; }
    // The save panel's format list (in its accessory view).
    QComboBox* encodingPopUp() const { return m_encodingPopUp; }
    MainWindow* window() const { return m_window.get(); }
    CIEAGLView* glView() const { return m_glView; }
    AppDelegate& application() { return m_application; }
    shell::OpenFileRequests* openFileRequests() const { return m_openFiles.get(); }

private:
    bool launch(const workspace::ScreenFrame& screen, const QStringList& files);
    void createWindow(const workspace::ScreenFrame& screen);
    void createMenus();
    void createAccessoryView();
    void initMenu();
    bool waitForGL();
    // Runs the loop until the canvas's first open has run; false (with the error) when it failed.
    bool waitForDocument(const DrawView& canvas);
    void loadQuillonPlugin();
    void runPlugins();
    bool askQuitQuestion();
    // The alert that names the files refused, and the count of those beyond a hand-over's bound.
    void tellRefusedFiles(QStringList refused, qsizetype pathsBeyond);
    QString runSavePanel(const QString& name);
    void resetAccessoryView();
    QString runImportPanel();
    void reportSaveFailure(const QString& message);

    PluginSource m_plugin;
    Questions m_questions;
    std::unique_ptr<MainWindow> m_window;
    CIEAGLView* m_glView = nullptr; // the window's
    AppDelegate m_application;
    std::unique_ptr<shell::OpenFileRequests> m_openFiles;
    QPointer<QAction> m_aboutMenu, m_hideMenu, m_quitMenu, m_helpMenu;
    QPointer<QMessageBox> m_refusedFilesAlert;
    // The save panel's accessory view with the format list, lent to each panel while it shows.
    std::unique_ptr<QWidget> m_accessoryView;
    QComboBox* m_encodingPopUp = nullptr; // in m_accessoryView
    QPointer<QMessageBox> m_pAlertRate;
    QPointer<QMessageBox> m_quitQuestion; // while it is asked
    bool m_quitCancelled = false;         // by files handed over while it was asked
    bool m_quitting = false;              // the quit is decided
    QString m_startupError;
    bool m_launched = false; // the engine-side application runs: the teardown has it to end
    bool m_running = false;  // the launch succeeded
    bool m_shutDown = false;
};
