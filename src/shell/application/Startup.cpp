// The start and its failures.
#include "Startup.h"

#include "AppController.h"
#include "SingleInstance.h"

#include "platform/scene/CCMessageBox.h"
#include "platform/ui/timing_trace.h"

#include <cstdio>

namespace shell {

void reportStartFailure(const QString& why) {
    // Also for a start from a terminal or a script.
    std::fprintf(stderr, "%s: %s\n", kStartFailureTitle, qPrintable(why));
    cocos2d::CCMessageBox(why.toUtf8().constData(), kStartFailureTitle);
}

std::optional<int> startProgram(SingleInstance& instance, AppController& controller, const QStringList& files,
                                const workspace::ScreenFrame& screen) {
    switch (instance.claim(files)) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Failed:
        reportStartFailure(instance.error());
        return 1;
    case SingleInstance::Role::Primary:
        break;
    }
    instance.setReceiver([&controller](const QStringList& paths, qsizetype pathsBeyond) {
        controller.openRequestedFiles(paths, pathsBeyond);
    });
    instance.setTaking([&controller] { return controller.takesHandOvers(); });
    const bool launched = controller.applicationDidFinishLaunching(screen, files);
    // The user quit while the launch ran, before the event loop that would have heard it: the start ends
    // here, and no process is left without its window.
    if (controller.quitDecided()) return 0;
    if (!launched) {
        reportStartFailure(controller.startupError());
        return 1;
    }
    ui::traceMilestone("launched");
    return std::nullopt;
}

} // namespace shell
