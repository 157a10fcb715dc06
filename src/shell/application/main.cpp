// The program's entry: standard streams that are open, a standard output that cannot hold the program up,
// one running program per user (a second start hands its files over and ends), then the application
// delegate's launch, the files named on the command line as open-file requests, the event loop, and the
// ordered teardown before the toolkit goes.
#include "AppController.h"
#include "ConsoleOutput.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "shell/bridges/dialog_focus.h"
#include "shell/bridges/message_box.h"

#include "platform/ui/timing_trace.h"
#include "workspace/plugin/DaubworkPluginAPI.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The command line's files as absolute paths: the running program may have another working folder.
QStringList commandLineFiles(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) files << QFileInfo(arguments[i]).absoluteFilePath();
    return files;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output would otherwise become the X connection, and
    // every print would go into it.
    shell::openClosedStandardStreams();
    // Before anything is printed; it goes last, once nothing of the program prints any more.
    const shell::ConsoleOutput console;
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is told as a full disk is (the
    // start's alert, the save's), instead of the signal ending the program without a word and with its
    // document half written.
    std::signal(SIGXFSZ, SIG_IGN);
    ui::traceMilestone("process start");
    if (!haveDisplay()) {
        std::fprintf(stderr, "No display: run it on a desktop, or under Xvfb with: xvfb-run -a %s [photo]\n",
                     argv[0]);
        return 2;
    }
    // The tutorial's web engine refuses to start its sandbox as root and takes the program down with it.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The tutorial's web engine, loaded from its library when the tutorial first opens, draws through GL
    // contexts shared with the application's: they must be shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Every pointer position of a drag makes the scribble's path: when the program falls behind, the platform
    // would merge the queued moves into the last one, and a scribble's corners would be cut. Set after the
    // application exists, as creating it switches the merging on.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    const QStringList files = commandLineFiles(QCoreApplication::arguments());
    // From here on every start failure is shown in an alert as well.
    shell::installMessageBox();
    shell::installDialogFocusReturn();

    // The controller is made first and so goes last: the instance may hand it files while it lives.
    AppController controller(getPlugin);
    shell::SingleInstance instance(shell::SingleInstance::userFolders());
    const std::optional<int> ended =
        shell::startProgram(instance, controller, files, workspace::primaryScreenFrame());
    if (ended) {
        controller.shutdown();
        return *ended;
    }
    const int result = application.exec();
    controller.shutdown();
    return result;
}
