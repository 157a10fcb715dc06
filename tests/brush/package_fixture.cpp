/*
 * Builds the package test fixtures. TempFolder makes a fresh folder under the test temporary
 * directory, named from the process id and a counter, and removes it on destruction. zip_files
 * builds a shell command for the configured zip program, and first_entry_data_offset reads the
 * lengths in a ZIP local header.
 */
#include "package_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Quotes a word for the shell.
std::string quoted(const std::string& word) {
    std::string out = "'";
    // Each single quote closes the quoting, adds an escaped quote and opens the quoting again.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TempFolder::TempFolder() {
    // The counter keeps folders apart when one process creates several fixtures.
    static std::atomic<int> serial{0};
    folder = std::filesystem::path(testing::TempDir()) /
             ("brush_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    // Clears anything left behind by an earlier run that had the same process id.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::filesystem::remove_all(folder, ec);
}

std::string TempFolder::write(const std::string& name, const std::string& content) const {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

bool zip_files(const std::string& archive, const std::vector<std::string>& files, const std::string& password,
               bool store) {
    // -q runs quietly, -j stores plain file names and -X leaves out extra file attributes.
    std::string command = quoted(ZIP_EXECUTABLE) + " -q -j -X";
    if (store) command += " -0";
    if (!password.empty()) command += " -P " + quoted(password);
    command += " " + quoted(archive);
    for (const std::string& file : files) command += " " + quoted(file);
    return std::system(command.c_str()) == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t first_entry_data_offset(const std::string& archive) {
    if (archive.size() < 30 || archive.compare(0, 4, "PK\x03\x04") != 0) return 0;
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(archive[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(archive[at + 1])) << 8;
    };
    // The local header is 30 fixed bytes, followed by the name (its length at offset 26) and the
    // extra field (its length at offset 28).
    return 30 + u16(26) + u16(28);
}
