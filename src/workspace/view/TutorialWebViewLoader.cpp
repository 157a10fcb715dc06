// The library is opened by its full path, from the folders where a build or an installation puts it.
#include "view/TutorialWebViewLoader.h"

#include "platform/base/program_module.h"

#include <string>

namespace workspace {

namespace {

using CreateWebView = QWidget* (*)(QWidget* parent);

struct Factory {
    std::string failure;
    CreateWebView create = nullptr;
};

// The factory, looked up once; the web engine cannot be unloaded, so the library is never closed.
const Factory& factory() {
    static const Factory found = [] {
        static const platform::ProgramModule module(kTutorialLibrary);
        Factory factory;
        factory.create =
            module.function<CreateWebView>("photocutout_createTutorialWebView", &factory.failure);
        return factory;
    }();
    return found;
}

} // namespace

QWidget* createTutorialWebView(QWidget* parent, QString* why) {
    const Factory& found = factory();
    if (!found.create) {
        if (why) *why = QString::fromLocal8Bit(found.failure.c_str());
        return nullptr;
    }
    return found.create(parent);
}

} // namespace workspace
