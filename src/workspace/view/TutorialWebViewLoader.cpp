// The library is opened by its full path, from the folders where a build or an installation puts it.
#include "view/TutorialWebViewLoader.h"

#include "platform/base/resource_directory.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <dlfcn.h>

namespace workspace {

namespace {

using CreateWebView = QWidget* (*)(QWidget* parent);

std::vector<std::filesystem::path> libraryCandidates() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    const std::string& resources = platform::programResourceDirectory();
    if (!resources.empty())
        candidates.push_back(fs::path(resources).parent_path() / "lib" / kTutorialLibrary);
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        candidates.push_back(program.parent_path().parent_path() / "lib" / "photocutout" / kTutorialLibrary);
    return candidates;
}

// The factory, looked up once; the web engine cannot be unloaded, so the library is never closed.
CreateWebView factory(QString* why) {
    static QString failure;
    static const CreateWebView create = []() -> CreateWebView {
        void* library = nullptr;
        for (const std::filesystem::path& candidate : libraryCandidates()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(candidate, ec)) continue;
            library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library) failure = QString::fromLocal8Bit(::dlerror());
            break;
        }
        if (!library) {
            if (failure.isEmpty()) failure = QStringLiteral("%1 was not found").arg(kTutorialLibrary);
            return nullptr;
        }
        auto* found = reinterpret_cast<CreateWebView>(::dlsym(library, "photocutout_createTutorialWebView"));
        if (!found) failure = QString::fromLocal8Bit(::dlerror());
        return found;
    }();
    if (!create && why) *why = failure;
    return create;
}

} // namespace

QWidget* createTutorialWebView(QWidget* parent, QString* why) {
    const CreateWebView create = factory(why);
    return create ? create(parent) : nullptr;
}

} // namespace workspace
