// A temporary resource folder for tests (F6): while it lives, the program's resource folder, for the scene
// layer's file utilities, the bundle and the paint document engine alike, is a fresh temporary folder
// holding only what the test puts there (small pictures made under the exact names, word lists, other
// files). The folder found beside the executable comes back afterwards. Header only: for test programs
// that link platform_scene.
#pragma once

#include "platform/base/resource_directory.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCTextureCache.h"
#include "support/image_codecs.h"
#include "support/temp_dir.h"

#include <opencv2/core.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

class TemporaryResources {
public:
    TemporaryResources() {
        std::filesystem::create_directories(m_dir.File("pictures"));
        platform::setResourceDirectoryOverride(m_dir.Path());
        forget();
    }
    ~TemporaryResources() {
        platform::setResourceDirectoryOverride("");
        forget();
    }
    TemporaryResources(const TemporaryResources&) = delete;
    TemporaryResources& operator=(const TemporaryResources&) = delete;

    const std::string& folder() const { return m_dir.Path(); }
    // A picture of one colour (RGBA, straight alpha) of `width` x `height` under `name` in "pictures".
    std::string addPicture(const std::string& name, int width, int height, cv::Scalar rgba) {
        const std::string path = m_dir.File("pictures/" + name);
        cv::Mat bgra(height, width, CV_8UC4, cv::Scalar(rgba[2], rgba[1], rgba[0], rgba[3]));
        test_support::imwrite(path, bgra);
        return path;
    }
    // A file of `content` under `name` at the folder's top (word lists and the like).
    std::string addFile(const std::string& name, const std::string& content) {
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    // The file utilities and the texture cache forget what they found in the other folder.
    static void forget() {
        cocos2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        cocos2d::CCTextureCache::sharedTextureCache()->removeAllTextures();
    }

    TempDir m_dir{"resources"};
};

} // namespace test_support
