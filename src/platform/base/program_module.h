// The program's own loadable modules: libraries that are opened on first use instead of at the program's
// start, because what they link costs start-up time that most runs never need (the web engine of the
// tutorial, OpenCV's codecs with their many format libraries).
//
// A module is looked for, by its file name, in the build tree's "lib" folder (the folder holding
// CMakeCache.txt at or up to three folders above the executable: every program, test and benchmark of a
// build finds the modules of that build) and then in "lib/photocutout" beside an installed program's
// "bin" folder. The resource folder is not used for this: tests point it elsewhere, and builds of single
// targets (the ThreadSanitizer and fuzz builds) have none.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The folders where the program's modules are looked for, in order.
inline std::vector<std::filesystem::path> programModuleFolders() {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return folders;
    fs::path dir = exe.parent_path();
    for (int up = 0; up <= 3 && !dir.empty(); ++up) {
        if (fs::is_regular_file(dir / "CMakeCache.txt", ec)) {
            folders.push_back(dir / "lib");
            break;
        }
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    folders.push_back(exe.parent_path().parent_path() / "lib" / "photocutout");
    return folders;
}

// One of the program's modules, opened by its full path from the first folder that holds it, and never
// closed (what a module links may not support unloading). Keep it in a function-local static so that it
// is opened once, whichever thread asks first:
//     static const platform::ProgramModule module("libphotocutout_example.so");
// Everything is set by the constructor; the const object may be used from any thread.
class ProgramModule {
public:
    explicit ProgramModule(const std::string& fileName) : ProgramModule(fileName, programModuleFolders()) {}

    ProgramModule(const std::string& fileName, const std::vector<std::filesystem::path>& folders) {
        for (const std::filesystem::path& folder : folders) {
            const std::filesystem::path candidate = folder / fileName;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(candidate, ec)) continue;
            m_handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m_handle) m_failure = describeDlError(fileName + " cannot be opened");
            return;
        }
        m_failure = fileName + " was not found";
    }

    ProgramModule(const ProgramModule&) = delete;
    ProgramModule& operator=(const ProgramModule&) = delete;

    bool isOpen() const { return m_handle != nullptr; }

    // Why the module is not open; "" when it is.
    const std::string& failure() const { return m_failure; }

    // The module's C function `name`, or nullptr with `why` (when given) saying why.
    template <typename Function> Function function(const char* name, std::string* why) const {
        if (!m_handle) {
            if (why) *why = m_failure;
            return nullptr;
        }
        ::dlerror();
        void* found = ::dlsym(m_handle, name);
        if (!found && why) *why = describeDlError(std::string(name) + " is missing from the module");
        return reinterpret_cast<Function>(found);
    }

private:
    static std::string describeDlError(const std::string& fallback) {
        const char* error = ::dlerror();
        return error ? std::string(error) : fallback;
    }

    void* m_handle = nullptr;
    std::string m_failure;
};

} // namespace platform
