// A fresh folder for one test's files, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace test_support {

class TempDir {
public:
    // A folder under $TMPDIR (else /tmp) whose name starts with `name`.
    explicit TempDir(const std::string& name = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `file` inside the folder (the folder itself, with a trailing slash, for "").
    std::string File(const std::string& file) const { return m_path + "/" + file; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace test_support
