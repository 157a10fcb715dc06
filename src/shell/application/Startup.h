// The program's start between the toolkit's start and its event loop: the program's place taken (or the
// files handed to the start that holds it), the launch, and the command line's files requested. Every way
// a start can fail is shown to the user, not only printed where nobody may look: a program started from
// a desktop's menu has no terminal.
//
// Thread: main only.
#pragma once

#include "workspace/LaunchGeometry.h"

#include <QString>
#include <QStringList>

#include <optional>

class AppController;

namespace shell {

class SingleInstance;

// Tells the user why the program cannot start: on the standard error and in an alert through the scene
// layer's message box (the program's modal alert once installMessageBox() ran), titled kStartFailureTitle.
inline constexpr const char* kStartFailureTitle = "Cannot start";
void reportStartFailure(const QString& why);

// The start. nullopt when this start runs the program: `controller` is launched and has the command line's
// `files` requested, and the event loop comes next (then controller.shutdown()). Otherwise the exit code
// of a start that ends here: 0 when the running program took `files` or the user quit during the launch,
// 1 after a failure, which was reported.
std::optional<int> startProgram(SingleInstance& instance, AppController& controller, const QStringList& files,
                                const workspace::ScreenFrame& screen);

} // namespace shell
