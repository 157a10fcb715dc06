// The brush panels' word lists and favourites file.
#include "BrushLists.h"

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace brush_lists {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// A brush name is a file name in the package and in the pictures folder: no folder separator, no control
// character (a damaged file's bytes).
bool fitsAName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7f && c != '/' && c != '\\';
}

// Gathers the names of a list's bytes as they come: a word is kept when it ends, whole and fit to name a
// brush; once `maxNames` are kept, any further word makes the list more than was read. A word dropped
// (too long, or holding a byte that cannot name a brush) makes the list less than the file holds, so it
// is not whole either: written back, the file would lose that word.
class NameScanner {
public:
    NameScanner(NameList& list, std::size_t maxNames) : m_list(list), m_maxNames(maxNames) {}
    // False once no more names are wanted.
    bool feed(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; i++) {
            const char c = bytes[i];
            if (isSpace(c)) {
                endWord();
            } else if (m_list.names.size() == m_maxNames) {
                m_list.whole = false;
                return false;
            } else if (!fitsAName(c) || m_word.size() == kMaxBrushNameLength) {
                m_refused = true; // the rest of the word is dropped as it comes
            } else if (!m_refused) {
                m_word.push_back(c);
            }
        }
        return true;
    }
    void endWord() {
        if (m_refused)
            m_list.whole = false;
        else if (!m_word.empty())
            m_list.names.push_back(m_word);
        m_word.clear();
        m_refused = false;
    }

private:
    NameList& m_list;
    std::size_t m_maxNames;
    std::string m_word;
    bool m_refused = false;
};

} // namespace

NameList readNameList(const std::string& path, std::size_t maxNames) {
    NameList list;
    const imaging::RegularFile file(path);
    if (!file.isOpen()) {
        list.whole = file.openError() == ENOENT; // nothing there, nothing to lose
        return list;
    }
    NameScanner scanner(list, std::min(maxNames, kMaxListNames));
    char buffer[4096];
    std::size_t total = 0;
    for (;;) {
        // One byte past the bound tells a file of exactly kMaxListBytes from a longer one.
        const std::size_t room = std::min(sizeof buffer, kMaxListBytes + 1 - total);
        const ssize_t got = file.read(buffer, room);
        if (got < 0) list.whole = false;
        if (got <= 0) break;
        const std::size_t kept = std::min<std::size_t>(std::size_t(got), kMaxListBytes - total);
        total += std::size_t(got);
        if (!scanner.feed(buffer, kept)) return list;
        if (total > kMaxListBytes) {
            list.whole = false;
            return list; // the word the bound cut is not a name
        }
    }
    scanner.endWord();
    return list;
}

std::vector<std::string> readBrushNames(const std::string& path, std::size_t maxNames) {
    return readNameList(path, maxNames).names;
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
