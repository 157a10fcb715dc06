// The brush panels' word lists and favourites file.
#include "BrushLists.h"

#include "platform/imaging/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace brush_lists {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// A brush name is a file name in the package and in the pictures folder: no folder separator, no control
// character (a damaged file's bytes).
bool fitsAName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7f && c != '/' && c != '\\';
}

} // namespace

std::vector<std::string> readBrushNames(const std::string& path, std::size_t maxNames) {
    std::vector<std::string> names;
    std::ifstream in(path, std::ios::binary);
    if (!in) return names;
    std::string word;
    bool refused = false;
    const auto endWord = [&] {
        if (!word.empty() && !refused) names.push_back(word);
        word.clear();
        refused = false;
    };
    char buffer[4096];
    while (names.size() < maxNames && in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got && names.size() < maxNames; i++) {
            const char c = buffer[i];
            if (isSpace(c)) {
                endWord();
            } else if (!fitsAName(c) || word.size() == kMaxBrushNameLength) {
                refused = true; // the rest of the word is dropped as it comes
            } else if (!refused) {
                word.push_back(c);
            }
        }
    }
    if (names.size() < maxNames) endWord();
    return names;
}

bool writeBrushNames(const std::string& path, const std::vector<std::string>& names, std::string* error) {
    std::vector<unsigned char> bytes;
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\n');
    }
    return imaging::writeFileAtomically(path, bytes, error);
}

std::vector<std::string> favouritesAfterDone(std::vector<std::string> fileNames,
                                             const std::vector<std::string>& row,
                                             const std::string* selected) {
    if (fileNames.size() < row.size()) fileNames.resize(row.size());
    std::copy(row.begin(), row.end(), fileNames.begin());
    if (selected != nullptr) {
        if (fileNames.size() >= kFavouriteCount)
            fileNames[kFavouriteCount - 1] = *selected;
        else
            fileNames.push_back(*selected);
    }
    return fileNames;
}

namespace {

constexpr float kPicture = 30;
constexpr float kLeastGap = 10;

} // namespace

TabGrid tabGrid(float width) {
    TabGrid grid;
    int n = static_cast<int>(width / kPicture);
    const auto gapFor = [width](int columns) { return (width - kPicture * columns) / (columns + 1); };
    float gap = gapFor(std::max(n, 1));
    while (gap < kLeastGap && n > 1) {
        n--;
        gap = gapFor(n);
    }
    grid.columns = std::max(n, 1);
    grid.gap = gapFor(grid.columns);
    return grid;
}

float TabGrid::centreX(int index) const {
    const int column = index % columns;
    return column * (kPicture + gap) + gap + kPicture / 2;
}

float TabGrid::centreY(int index, float height) const {
    const int row = index / columns;
    return height - (row * (kPicture + gap) + gap + kPicture / 2);
}

} // namespace brush_lists
