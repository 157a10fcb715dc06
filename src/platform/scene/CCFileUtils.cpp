// Resource lookup relative to the running executable.
#include "CCFileUtils.h"

#include "platform/base/resource_directory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace cocos2d {

namespace fs = std::filesystem;

// Function-local static: built on the first call, then the same instance is returned to every
// caller for the rest of the process.
CCFileUtils* CCFileUtils::sharedFileUtils() {
    static CCFileUtils utils;
    return &utils;
}

// Loads the resource folder and the default search list once. Every public accessor calls this
// first, so addSearchPath and setSearchPaths always work on a list that already holds the
// defaults. purgeCachedEntries clears the flag so the next call loads them again.
void CCFileUtils::ensureDefaults() {
    if (m_defaultsLoaded) return;
    m_defaultsLoaded = true;
    m_resourceDir = platform::programResourceDirectory();
    m_searchPaths = platform::resourceSearchFolders();
}

std::string CCFileUtils::fullPathForFilename(const char* filename) {
    if (!filename || !*filename) return {};
    ensureDefaults();
    const fs::path name(filename);
    // An absolute name skips the search paths. It is returned unchanged only when it names a
    // regular file; otherwise the result is "".
    if (name.is_absolute()) return isFileExist(filename) ? std::string(filename) : std::string();
    for (const std::string& dir : m_searchPaths) {
        // Joins with the path operator, so "shaders" and "a.vsh" give "shaders/a.vsh". The first
        // existing match wins, so earlier entries hide later ones.
        const std::string candidate = (fs::path(dir) / name).string();
        if (isFileExist(candidate)) return candidate;
    }
    return {};
}

void CCFileUtils::addSearchPath(const char* path) {
    if (!path || !*path) return;
    ensureDefaults();
    // Inserting at the front means the latest addition is searched first: adding A, then B, gives
    // B, A, then the defaults.
    m_searchPaths.insert(m_searchPaths.begin(), path);
}

const std::vector<std::string>& CCFileUtils::getSearchPaths() {
    ensureDefaults();
    return m_searchPaths;
}

void CCFileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    // Loading the defaults first matters here. Without it, the next accessor's ensureDefaults
    // would overwrite `paths` with the defaults.
    ensureDefaults();
    m_searchPaths = paths;
}

void CCFileUtils::purgeCachedEntries() {
    m_defaultsLoaded = false;
    m_resourceDir.clear();
    m_searchPaths.clear();
}

std::string CCFileUtils::getResourceDirectory() {
    ensureDefaults();
    return m_resourceDir;
}

bool CCFileUtils::isFileExist(const std::string& path) const {
    std::error_code ec;
    // The error_code overload does not throw. A missing path, a directory or a path that cannot be
    // examined all give false.
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool CCFileUtils::getStringFromFile(const std::string& path, std::string* text) const {
    text->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    // Only bad() is checked, because copying an empty file sets failbit without a real error; an
    // empty file therefore gives true with "".
    if (in.bad()) return false;
    *text = content.str();
    return true;
}

} // namespace cocos2d
