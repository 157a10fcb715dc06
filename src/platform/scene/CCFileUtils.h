// Finding and reading the program's resource files (shaders and the like).
//
// A name is looked up in the search paths, in order: the paths added with addSearchPath, then the
// program's resource folders (platform/base/resource_directory.h).
//
// Thread: any; the search paths are set up on the main thread before other threads look names up.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class CCFileUtils {
public:
    static CCFileUtils* sharedFileUtils();

    // The full path of an existing file: `filename` itself when it is an absolute path to a file, else
    // the first search path that holds it; "" when no such file exists.
    std::string fullPathForFilename(const char* filename);
    // Searched before the paths already known.
    void addSearchPath(const char* path);
    const std::vector<std::string>& getSearchPaths();
    // Replaces the whole list (the defaults included) by `paths`.
    void setSearchPaths(const std::vector<std::string>& paths);
    // The resource folder, or "" when none was found.
    std::string getResourceDirectory();
    // Forgets the search paths (those added too): the next look-up starts again from the resource folder
    // as it is then.
    void purgeCachedEntries();

    bool isFileExist(const std::string& path) const;
    // The whole file as text; false (and `text` cleared) when it cannot be read.
    bool getStringFromFile(const std::string& path, std::string* text) const;

private:
    void ensureDefaults();

    bool m_defaultsLoaded = false;
    std::string m_resourceDir;
    std::vector<std::string> m_searchPaths;
};

} // namespace cocos2d
