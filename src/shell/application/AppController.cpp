// The application delegate's launch, actions and teardown.
#include "AppController.h"

#include "MainView.h"
#include "PluginBundle.h"
#include "shell/bridges/ApplicationHost.h"
#include "shell/bridges/CIEAGLView.h"
#include "shell/bridges/DocumentCopy.h"
#include "shell/bridges/edit_box_field.h"
#include "shell/bridges/platform_panels_qt.h"
#include "shell/canvas/DrawView.h"

#include "platform/scene/CCDirector.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/ui/bundle.h"
#include "platform/ui/folders.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"
#include "platform/ui/user_defaults.h"
#include "workspace/view/HelpWindow.h"
#include "workspace/view/QuillonView.h"
#include "workspace/workspace_notifications.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPushButton>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int kGLStartMs = 10000;
// The document's first open comes on the scene's first ticks; a loaded machine may take long to tick.
constexpr int kDocumentStartMs = 60000;

// The program's page in the desktop's software centre, by the name of its desktop entry.
constexpr const char* kStorePage = "appstream://photocutout.desktop";

QString bundleName() { return ui::infoValue("CFBundleName"); }

// The window title after Save As: the file's name up to its first ".".
QString titleForDocument(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace

// ---- the window ------------------------------------------------------------------------------------------

MainWindow::MainWindow(AppController& controller) : m_controller(controller) {}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_controller.windowShouldClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    m_controller.windowDidResize();
}

// ---- launch ----------------------------------------------------------------------------------------------

AppController::AppController(PluginSource plugin, QObject* parent)
    : QObject(parent), m_plugin(std::move(plugin)) {}

AppController::~AppController() { shutdown(); }

bool AppController::applicationDidFinishLaunching(const workspace::ScreenFrame& screen,
                                                  const QStringList& files) {
    // A quit decided in the launch's last turn of the loop finds it done: the program ends all the same.
    m_running = launch(screen, files) && !m_quitting;
    if (m_running) return true;
    // Nothing is opened over the reason the program cannot start, nor by a program that ends: the
    // requests go, scheduled and held.
    m_openFiles.reset();
    return false;
}

bool AppController::launch(const workspace::ScreenFrame& screen, const QStringList& files) {
    // Before any window: without the folder there is nowhere to keep the document.
    QString why;
    if (ui::cacheFolder(&why).isEmpty()) {
        m_startupError = "There is no folder to keep the document in: " + why + ".";
        return false;
    }
    s_appControllerInstance = this;
    setEditorHost(shell::applicationHost());
    observeBridgeNotifications();
    // Requests are taken from the start; the workspace hears them once its set-up is done and the live
    // document is open.
    m_openFiles = std::make_unique<shell::OpenFileRequests>(workspace::kQuillonViewReadyNotification);
    m_openFiles->holdUntilDocumentOpens();
    createWindow(screen);
    // The launch waits on the loop from here on, where the window can be closed: a quit decided then
    // stops it at once, and no reason is told, as the user asked to end.
    const bool glReady = waitForGL();
    if (m_quitting) return false;
    if (!glReady) {
        m_startupError = "OpenGL is not available for the window.";
        return false;
    }
    m_glView->makeCurrent();
    m_application.run();
    m_launched = true;
    MainView* root = m_application.getMainView();
    if (!root) {
        m_startupError = "The canvas could not be created.";
        return false;
    }
    if (const char* error = root->getDrawView()->getStartupError()) {
        m_startupError = QString::fromUtf8(error);
        return false;
    }
    initMenu();
    loadQuillonPlugin();
    runPlugins();
    // Requested now, so that their preparation and delay run beside the document's first open.
    const QStringList refused = files.isEmpty() ? QStringList() : m_openFiles->openFiles(files);
    // A live document that cannot be made (a full disk, say) fails the launch: the workspace would
    // otherwise refuse every photo as damaged, as it has nowhere to put it. Such a start tells only why.
    if (!waitForDocument(*root->getDrawView())) return false;
    m_openFiles->documentOpened();
    // As a hand-over's: the files that cannot be opened are named in one alert, not one alert each.
    tellRefusedFiles(refused, 0);
    return true;
}

bool AppController::waitForDocument(const DrawView& canvas) {
    QElapsedTimer clock;
    clock.start();
    while (!canvas.isFirstOpenDone() && !m_quitting && clock.elapsed() < kDocumentStartMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_quitting) return false;
    if (const char* error = canvas.getStartupError()) {
        m_startupError = QString::fromUtf8(error);
        return false;
    }
    return true;
}

void AppController::createWindow(const workspace::ScreenFrame& screen) {
    const workspace::LaunchGeometry launch = workspace::launchGeometry(screen);
    m_window = std::make_unique<MainWindow>(*this);
    createMenus();
    createAccessoryView();
    m_window->menuBar()->setFixedHeight(workspace::kTitleBarHeight);
    m_glView = new CIEAGLView;
    m_glView->setFixedSize(int(launch.content.width), int(launch.content.height));
    m_window->setCentralWidget(m_glView);
    m_window->setGeometry(launch.x, launch.y, launch.width, launch.height);
    setWindow(m_window.get());
    setGLView(m_glView);
    m_glView->setOpenFileHandler([this](const QString& path) { return openFile(path); });
    // The platform pieces behind the engine side: text fields of edit boxes over the GL view, the shared
    // colour and font panels. The alerts are the program's from its start on (main).
    shell::installEditBoxFields(m_glView);
    shell::installPlatformPanels(m_window.get());

    m_window->setWindowTitle(bundleName());
    m_window->show();
    ui::traceMilestone("window shown");
    m_window->raise();
    m_window->activateWindow();
    // The GL view's launch size is the design size; afterwards it follows the window, which never grows
    // beyond its launch frame.
    m_glView->setFrameZoomFactor(1.0f);
    m_glView->setMinimumSize(0, 0);
    m_glView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_window->setMaximumSize(launch.maximumSize);
}

bool AppController::waitForGL() {
    QElapsedTimer clock;
    clock.start();
    while (!m_glView->isOpenGLReady() && !m_quitting && clock.elapsed() < kGLStartMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_glView->isOpenGLReady();
}

// The menus of the program: the application menu, Edit (at index 1, where the workspace inserts its
// commands after the first item), Window and Help. The host's undo, redo and canvas steps are left out:
// they would move the document behind the workspace's back.
void AppController::createMenus() {
    QMenuBar* bar = m_window->menuBar();
    QMenu* application = bar->addMenu(bundleName());
    m_aboutMenu = application->addAction("About", this, [this] {
        QMessageBox::about(m_window.get(), m_aboutMenu->text(),
                           bundleName() + " " + ui::infoValue("CFBundleVersion"));
    });
    application->addSeparator();
    application->addAction("Save Paint Document", this, [this] { saveButtonPressed(); });
    application->addAction("Save Paint Document As...", this, [this] { saveAsButtonPressed(); });
    application->addSeparator();
    m_hideMenu = application->addAction("Hide", this, [this] { m_window->showMinimized(); });
    application->addSeparator();
    m_quitMenu = application->addAction("Quit", this, [this] { m_window->close(); });
    m_quitMenu->setShortcut(QKeySequence::Quit);

    QMenu* edit = bar->addMenu("Edit");
    QAction* fullScreen = edit->addAction("Full Screen", this, [this] { toggleFullScreen(); });
    fullScreen->setShortcut(QKeySequence::FullScreen);

    QMenu* window = bar->addMenu("Window");
    window->addAction("Minimize", this, [this] { m_window->showMinimized(); });
    window->addAction("Exit Full Screen", this, [this] { exitFullScreen(); });

    QMenu* help = bar->addMenu("Help");
    m_helpMenu = help->addAction("Help", this, [this] { helpMenu(); });
}

// The save panel's accessory: the list of document formats under the panel's own fields.
void AppController::createAccessoryView() {
    m_accessoryView = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(m_accessoryView.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("Format:"));
    m_encodingPopUp = new QComboBox;
    row->addWidget(m_encodingPopUp, 1);
}

void AppController::initMenu() {
    const QString name = bundleName();
    if (m_aboutMenu) m_aboutMenu->setText(QString("About %1").arg(name));
    if (m_hideMenu) m_hideMenu->setText(QString("Hide %1").arg(name));
    if (m_quitMenu) m_quitMenu->setText(QString("Quit %1").arg(name));
    if (m_helpMenu) m_helpMenu->setText(QString("%1 Help").arg(name));
}

void AppController::loadQuillonPlugin() {
    DW_PLUGIN_MODULE* table = m_plugin ? m_plugin() : nullptr;
    if (!table) return;
    // The plug-in works in the main window: it lays its overlay over the window's GL view.
    m_application.registPlugin(table, static_cast<QWidget*>(m_window.get()));
}

void AppController::runPlugins() {
    if (m_plugin) m_application.runPlugin(kCutoutPluginID);
}

QString AppController::pluginFolder() {
    const QString resources = ui::resourceFolder();
    return resources.isEmpty() ? QString() : QDir::cleanPath(resources + "/../PlugIns");
}

std::vector<QObject*> AppController::loadPlugins() { return loadPluginsFrom(pluginFolder()); }

std::vector<QObject*> AppController::loadPluginsFrom(const QString& folder) {
    std::vector<QObject*> kept;
    if (folder.isEmpty()) return kept;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.so"}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        if (!instance) {
            std::fprintf(stderr, "The plug-in \"%s\" was not loaded: %s\n", qPrintable(path),
                         qPrintable(loader.errorString()));
            continue;
        }
        auto* bundle = qobject_cast<PluginBundle*>(instance);
        // A library that gives no table is no plug-in of ours.
        DW_PLUGIN_MODULE* table = bundle ? bundle->getPluginModule() : nullptr;
        if (!table) {
            loader.unload();
            continue;
        }
        // The loader leaves the library loaded when it goes: the registry calls into it from now on.
        kept.push_back(instance);
        m_application.registPlugin(table, static_cast<QWidget*>(m_window.get()));
        const char* pluginName = bundle->pluginName();
        std::fprintf(stderr, " >> loading plugin %s from %s\n", pluginName ? pluginName : "",
                     qPrintable(path));
    }
    return kept;
}

// ---- the rating prompt -----------------------------------------------------------------------------------

void AppController::rateApp() {
    // One prompt at a time: a second would leave the first one's answer unheard.
    if (m_pAlertRate || ui::UserDefaults::standard().boolForKey(kNoRateDefault)) return;
    auto* alert = new QMessageBox(QMessageBox::Information, bundleName(), "Rate the app please",
                                  QMessageBox::NoButton, m_window.get());
    alert->setInformativeText(
        "If you enjoy using Kestrav,would you mind taking a moment to rate it?Thanks for your support!");
    QPushButton* rate = alert->addButton("Rate it now", QMessageBox::AcceptRole);
    QPushButton* noThanks = alert->addButton("No,thanks", QMessageBox::RejectRole);
    QPushButton* later = alert->addButton("Remind me later", QMessageBox::NoRole);
    alert->setDefaultButton(rate);
    alert->setEscapeButton(later);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal); // a sheet: the window's document goes on refreshing
    connect(alert, &QMessageBox::finished, this, [this, alert, rate, noThanks] {
        const QAbstractButton* clicked = alert->clickedButton();
        alertDidEnd(alert, clicked == rate ? kRateItNow : clicked == noThanks ? kNoThanks : kRemindMeLater);
    });
    m_pAlertRate = alert;
    alert->open();
}

void AppController::alertDidEnd(QMessageBox* alert, int returnCode) {
    if (!alert || alert != m_pAlertRate) return;
    m_pAlertRate = nullptr;
    if (returnCode != kRateItNow && returnCode != kNoThanks) return;
    ui::UserDefaults::standard().setBool(kNoRateDefault, true);
    if (returnCode == kRateItNow) QDesktopServices::openUrl(QUrl(kStorePage));
}

QMessageBox* AppController::rateAlert() const { return m_pAlertRate; }

// ---- requests and the window -----------------------------------------------------------------------------

bool AppController::openFile(const QString& path) { return m_openFiles && m_openFiles->openFile(path); }

void AppController::openRequestedFiles(const QStringList& paths, qsizetype pathsBeyond) {
    if (!m_openFiles) return;
    // The user asked to quit, then to open a photo: the later request wins, and nothing is lost.
    if (m_quitQuestion) {
        m_quitCancelled = true;
        m_quitQuestion->reject();
    }
    QStringList refused = m_openFiles->openFiles(paths);
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        // Where no window manager keeps a window's dialogs above it, the raise would hide an open panel,
        // sheet or alert behind the window, which then takes no input: the dialog comes forward over it.
        if (QWidget* dialog = QApplication::activeModalWidget();
            dialog && dialog->window() != m_window.get()) {
            dialog->raise();
            dialog->activateWindow();
        }
    }
    tellRefusedFiles(std::move(refused), pathsBeyond);
}

void AppController::tellRefusedFiles(QStringList refused, qsizetype pathsBeyond) {
    if (refused.isEmpty() && pathsBeyond == 0) return;
    const qsizetype count = refused.size() + pathsBeyond;
    // A long list is cut in the alert's text; its details hold every line. The files beyond a hand-over's
    // bound are one line, always shown.
    constexpr qsizetype kShownLines = 10;
    QStringList shown = refused.mid(0, kShownLines);
    const bool cut = refused.size() > kShownLines;
    if (cut) shown << QString("... and %1 more").arg(refused.size() - kShownLines);
    if (pathsBeyond > 0) {
        refused << QString("%1 more files: too many were named at once").arg(pathsBeyond);
        shown << refused.last();
    }
    for (const QString& line : refused) std::fprintf(stderr, "Not opened: %s\n", qPrintable(line));
    auto* box = new QMessageBox(QMessageBox::Warning, "Attention",
                                count == 1 ? QString("This file could not be opened:")
                                           : QString("These %1 files could not be opened:").arg(count),
                                QMessageBox::Ok, m_window.get());
    box->setInformativeText(shown.join('\n'));
    if (cut) box->setDetailedText(refused.join('\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_refusedFilesAlert = box;
    box->open();
}

bool AppController::windowShouldClose() {
    const bool quit = m_questions.quit ? m_questions.quit() : askQuitQuestion();
    if (quit) {
        m_quitting = true;
        // Heard by the event loop once it runs; a quit during the launch, before it, ends the start instead.
        QCoreApplication::quit();
    }
    return quit;
}

bool AppController::askQuitQuestion() {
    QMessageBox box(QMessageBox::Question, "Quit the app?", "Are you sure you want to quit the app?",
                    QMessageBox::NoButton, m_window.get());
    QPushButton* quit = box.addButton("Quit", QMessageBox::AcceptRole);
    box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    m_quitCancelled = false;
    m_quitQuestion = &box;
    ui::runModal(box);
    m_quitQuestion = nullptr;
    // Files handed over while it was asked, even in the same turn of the loop as a press of Quit.
    return box.clickedButton() == quit && !m_quitCancelled;
}

void AppController::windowDidResize() {
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kWindowResizeNotification);
}

// ---- save ------------------------------------------------------------------------------------------------

void AppController::saveButtonPressed() {
    const char* savePath = m_application.getSaveFilePath();
    const QString path = savePath ? QString::fromUtf8(savePath) : QString();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        saveDocument(path, false);
        return;
    }
    saveAsButtonPressed(QString());
}

void AppController::saveAsButtonPressed(const QString& name) {
    resetAccessoryView();
    const QString path = m_questions.saveAs ? m_questions.saveAs(name) : runSavePanel(name);
    if (!path.isEmpty()) saveDocument(path, true);
}

bool AppController::saveDocument(const QString& path, bool saveAs) {
    const char* live = m_application.getTempFilePath();
    std::string error;
    if (!live || !shell::copyDocument(live, path.toStdString(), &error)) {
        if (error.empty()) error = "there is no document";
        std::fprintf(stderr, "Error saving: %s\n", error.c_str());
        reportSaveFailure(QString::fromStdString(error));
        return false;
    }
    if (saveAs) {
        m_window->setWindowTitle(titleForDocument(path));
        m_application.setSaveFilePath(path.toUtf8().constData());
    }
    m_application.setNeedSave(false);
    return true;
}

void AppController::reportSaveFailure(const QString& message) {
    if (m_questions.saveFailed) {
        m_questions.saveFailed(message);
        return;
    }
    // A sheet on the window: it does not hold up the document's refresh while the user reads it.
    auto* box = new QMessageBox(QMessageBox::Warning, "Error saving",
                                "The document was not saved: " + message, QMessageBox::Ok, m_window.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void AppController::resetAccessoryView() {
    if (!m_encodingPopUp) return; // no window yet
    m_encodingPopUp->clear();
    m_encodingPopUp->addItem("dwdb");
}

QString AppController::runSavePanel(const QString& name) {
    QFileDialog panel(m_window.get());
    // The panel of our own: a native one takes no accessory view.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    // Lent to the panel while it shows, under its own fields; taken back before the panel goes.
    struct Lent {
        QWidget* accessory;
        ~Lent() {
            accessory->hide();
            accessory->setParent(nullptr);
        }
    } lent{m_accessoryView.get()};
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout()))
        grid->addWidget(lent.accessory, grid->rowCount(), 0, 1, grid->columnCount());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter("dwdb (*.dwdb)");
    panel.setDefaultSuffix("dwdb");
    panel.selectFile(name);
    panel.setWindowModality(Qt::WindowModal);
    if (ui::runModal(panel) != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    return panel.selectedFiles().first();
}

// ---- other actions ---------------------------------------------------------------------------------------

void AppController::importImage() {
    const QString path = m_questions.importImage ? m_questions.importImage() : runImportPanel();
    if (!path.isEmpty()) m_application.importImage(path.toUtf8().constData());
}

QString AppController::runImportPanel() {
    QStringList patterns;
    for (const QString& type : QuillonView::imageFileTypes()) patterns << "*." + type;
    QFileDialog panel(m_window.get());
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Images (" + patterns.join(' ') + ")");
    panel.setWindowModality(Qt::WindowModal);
    if (ui::runModal(panel) != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    return panel.selectedFiles().first();
}

void AppController::undo() { m_application.undo(); }
void AppController::redo() { m_application.redo(); }
void AppController::canvasZoomUp() { m_application.canvasZoomUp(); }
void AppController::canvasZoomDown() { m_application.canvasZoomDown(); }
void AppController::canvasZoomLeft() { m_application.canvasZoomLeft(); }
void AppController::canvasZoomRight() { m_application.canvasZoomRight(); }
void AppController::canvasZoomButtonPressed() { m_application.toolCanvasZoom(); }

void AppController::toggleFullScreen() {
    if (m_window->isFullScreen())
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

void AppController::exitFullScreen() {
    if (m_window->isFullScreen()) m_window->showNormal();
}

// The tutorial pages that the workspace's tutorial window shows.
void AppController::helpMenu() { QDesktopServices::openUrl(HelpWindow::tutorialUrl()); }

// ---- teardown --------------------------------------------------------------------------------------------

void AppController::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    removeBridgeObservers();
    m_openFiles.reset();
    if (m_launched) {
        // The canvas view frees GL objects as it goes: its context must be current.
        if (m_glView) m_glView->makeCurrent();
        m_application.releaseMainView();
        cocos2d::CCDirector* director = cocos2d::CCDirector::sharedDirector();
        director->end();
        cocos2d::CCPoolManager::sharedPoolManager()->drain();
        director->setOpenGLView(nullptr);
        if (m_glView) m_glView->doneCurrent();
    }
    if (s_appControllerInstance == this) s_appControllerInstance = nullptr;
}
