// Where the program's resource files live, for every layer that looks one up (the scene layer's file
// utilities and the paint document engine's bundle resources), so that both always agree.
//
// The resource folder is the first "resources" folder found beside the executable or up to three
// folders above it (the build tree), else "<prefix>/share/photocutout/resources" for an installed
// program. Resource names are looked up in that folder and then in its "shaders" and "pictures"
// subfolders.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace detail {

// Found once; thread-safe.
inline const std::string& foundResourceDirectory() {
    static const std::string directory = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return std::string();
        fs::path dir = exe.parent_path();
        for (int up = 0; up <= 3 && !dir.empty(); ++up) {
            const fs::path candidate = dir / "resources";
            if (fs::is_directory(candidate, ec)) return candidate.string();
            if (dir == dir.parent_path()) break;
            dir = dir.parent_path();
        }
        const fs::path installed = exe.parent_path().parent_path() / "share" / "photocutout" / "resources";
        if (fs::is_directory(installed, ec)) return installed.string();
        return std::string();
    }();
    return directory;
}

inline std::string& resourceDirectoryOverride() {
    static std::string folder;
    return folder;
}

} // namespace detail

// The resource folder, or "" when none was found.
inline const std::string& programResourceDirectory() {
    const std::string& forced = detail::resourceDirectoryOverride();
    return forced.empty() ? detail::foundResourceDirectory() : forced;
}

// For tests only (tests/support/resource_override.h): makes `folder` the resource folder, "" the one found
// beside the executable again. Called on the main thread while no other thread looks resources up; the
// scene layer's file utilities keep their search paths until they are told to forget them.
inline void setResourceDirectoryOverride(const std::string& folder) {
    detail::resourceDirectoryOverride() = folder;
}

// The folders searched for a resource name, in order; empty when there is no resource folder.
inline std::vector<std::string> resourceSearchFolders() {
    const std::string& root = programResourceDirectory();
    if (root.empty()) return {};
    return {root, (std::filesystem::path(root) / "shaders").string(),
            (std::filesystem::path(root) / "pictures").string()};
}

// The full path of the resource file `fileName` (a plain file name), or "" when no search folder holds
// such a file.
inline std::string findResourceFile(const std::string& fileName) {
    if (fileName.empty()) return {};
    std::error_code ec;
    for (const std::string& folder : resourceSearchFolders()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

} // namespace platform
