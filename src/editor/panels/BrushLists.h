// The brush panels' word lists and favourites file: reading the names they hold, writing the favourites
// back whole, the favourites the favourite brush panel leaves when it is done, and the grid its tabs lay
// brush pictures out in.
//
// A list is plain text, names separated by white space (one a line in practice); a brush name is a brush
// setting file of the brush package without its ".bru", and the name of its picture before "_prev.png".
// The favourites file is user data: empty, short, damaged or missing files are normal, and nothing here
// reads past what a file holds. Every read is bounded (kMaxListBytes, kMaxListNames) and only a regular
// file is read: a pipe or a device at the path is refused without waiting on it.
// Thread: any (no shared state).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brush_lists {

// The brushes bar shows eight favourites: the favourite brush panel orders the first seven (its row) and
// puts the brush picked in its tabs in the eighth.
inline constexpr std::size_t kFavouriteCount = 8;
inline constexpr std::size_t kFixedFavourites = 7;
// A tab picture's tag is tab * 100 + its index: a tab holds at most 100 names, or tags would run into
// the next tab's.
inline constexpr std::size_t kMaxTabNames = 100;
// Package entry names are shorter than 256 bytes with their ".bru": a longer word cannot name a brush.
inline constexpr std::size_t kMaxBrushNameLength = 251;

// A list of the program's own is a few kilobytes. A read stops after this many bytes of a file (room for
// a damaged stretch between good names) and after this many names (or fewer, when the caller asks for
// fewer): a huge file costs a bounded time and no more memory than the names kept.
inline constexpr std::size_t kMaxListBytes = 16 << 20;
inline constexpr std::size_t kMaxListNames = 1000;

// The names read from a list, and whether they are all it holds.
struct NameList {
    std::vector<std::string> names;
    // False when the file held more than was read (more bytes or names than the bounds, or a word that
    // was dropped because it cannot name a brush), or when something is at the path that was not read
    // (not a regular file, or unreadable). A list that is not whole must
    // not be written back in the file's place: what was not read would be lost. A missing file holds
    // nothing and is whole.
    bool whole = true;
};

// The white-space separated names of the regular file at `path`: at most `maxNames` of them (and at most
// kMaxListNames) from its first kMaxListBytes bytes. Words that cannot name a brush (too long, or holding
// a folder separator or a control character) are skipped without being kept, and the list is then not
// whole. A missing, unreadable or
// non-regular file gives no names; a FIFO is opened without waiting for a writer and then refused.
NameList readNameList(const std::string& path, std::size_t maxNames = kMaxListNames);
// The names of readNameList alone, for lists that are only shown.
std::vector<std::string> readBrushNames(const std::string& path, std::size_t maxNames = kMaxListNames);

// Rewrites the file at `path` whole, each name followed by "\n", through a partial file renamed over it:
// a write that fails or is killed leaves the old file as it was. False, with a sentence in `error` (when
// given), when the file could not be written.
bool writeBrushNames(const std::string& path, const std::vector<std::string>& names,
                     std::string* error = nullptr);

// The favourites to write when the favourite brush panel is done: `fileNames` (the file as read) with
// entry i replaced by row[i] for every row entry and, when `selected` is given, the eighth entry by it.
// A file of fewer than eight names has no eighth entry and no gap is written (a reader would close it
// up): the selected brush then follows the names there are.
std::vector<std::string> favouritesAfterDone(std::vector<std::string> fileNames,
                                             const std::vector<std::string>& row,
                                             const std::string* selected);

// The grid of 30-point brush pictures on a tab page `width` wide: as many columns as leave gaps of at
// least 10 points between the pictures and at the sides (at least one column, however narrow the page).
struct TabGrid {
    int columns = 1;
    float gap = 0;
    // The centre of picture `index` on a page `height` high (y up): rows from the top, no scrolling.
    float centreX(int index) const;
    float centreY(int index, float height) const;
};
TabGrid tabGrid(float width);

} // namespace brush_lists
