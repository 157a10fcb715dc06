// The tutorial window's web view, made by the tutorial library (tutorial/TutorialWebView.cpp), which is
// loaded the first time a view is asked for and then stays loaded. The view is a QWebEngineView with the
// signals loadFinished(bool) and navigationRequested(), the property "url" (setting it loads the page)
// and the slot stop(). Thread: main.
#pragma once

#include <QString>

class QWidget;

namespace workspace {

// The library's file name, looked for where the program's modules are (platform/base/program_module.h):
// the build tree's lib/ folder, then lib/photocutout beside an installed program's bin/ folder.
inline constexpr const char* kTutorialLibrary = "libphotocutout_tutorial.so";

// A new web view owned by `parent`, or nullptr when the library cannot be loaded (`why` says why).
QWidget* createTutorialWebView(QWidget* parent, QString* why);

} // namespace workspace
