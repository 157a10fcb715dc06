// Fixtures for the brush file and package tests: a private temporary folder, files written into it, and
// ZIP archives packed by the same zip program and options as the build's brush package.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // Writes `content` (bytes as given) to the file `name` in the folder; returns its path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path folder;
};

// Packs `files` (paths) into `archive` under their plain names, appending when the archive exists.
// A non-empty password encrypts the entries; `store` packs them without compression. True on success.
bool zip_files(const std::string& archive, const std::vector<std::string>& files, const std::string& password,
               bool store);

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// The offset of the data (after the local header) of the first entry of a ZIP archive's bytes, or 0.
std::size_t first_entry_data_offset(const std::string& archive);
