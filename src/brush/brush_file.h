// Brush setting files: the line grammar, its parts, and the readers of a file and of a package entry.
//
// A line is a base part, "<setting> <value>", optionally followed by curve parts, each
// "| <input> (<x> <y>), (<x> <y>)...". Names match without regard to the case of ASCII letters and must be
// followed by a space. Lines or parts that do not fit are ignored, never fatal: a brush file is input.
#pragma once

#include <cstddef>
#include <vector>

namespace brush {

class Brush;

// Limits of the grammar. A longer line is ignored whole, a longer name matches nothing, a longer x text
// or '|' part is ignored with its curve (a base part: with its line).
inline constexpr std::size_t kMaxLineLength = 1023;
inline constexpr std::size_t kMaxNameLength = 29;
inline constexpr std::size_t kMaxXTextLength = 49;
inline constexpr std::size_t kMaxPartLength = 499;

// Package entry names are shorter than this.
inline constexpr std::size_t kMaxEntryNameLength = 255;

// True when the `length` characters at `a` equal the zero-terminated `b`, ignoring the case of ASCII
// letters only (no locale can change the fold).
bool ascii_iequal(const char* a, std::size_t length, const char* b);

// Skips leading spaces and delimiters of `in`, then copies the text up to the next delimiter (or the end)
// into `out` (outSize bytes, always terminated). A token that does not fit leaves `out` empty and sets
// *tooLong (when given). Returns the text after the delimiter, or NULL when this was the last token.
const char* MyStrToK(char* out, std::size_t outSize, const char* in, char delimiter, bool* tooLong = nullptr);

// Copies the line starting at `text` into `out` (outSize bytes, always terminated) without its "\n" and
// one "\r" before it; a line that does not fit comes out empty. Returns the start of the next line, or
// NULL when this line was the last (it may lack its "\n").
const char* GetNextLineData(const char* text, char* out, std::size_t outSize);

// Applies a base part "<setting> <value>". Returns the setting number, -1 when there is no space, -2 when
// the name is not a setting.
int SetBaseValue(const char* text, Brush* brush);

// Applies a curve part "<input> <points>" to `setting`'s curve. The whole curve is checked before the
// brush changes: 2 to 8 points, each two finite numbers, x never decreasing. Returns 0; -1 when there is
// no space after the input name, -2 when the name is not an input, -3 when the points are malformed.
int SetInputPara(const char* text, int setting, Brush* brush);

// Sets point `index` of one curve that already has its point count, from a pair text "(x y)". Returns 0;
// -1 when the pair has no space; -3 when it is not two finite numbers, the index is outside the curve or
// x would fall below the previous point's.
int SetParaValue(int setting, int input, int index, const char* text, Brush* brush);

// Applies one line of a setting file (without its line break).
void ApplyBrushSettingLine(const char* line, Brush* brush);

// Reads a setting file into the brush. Returns 0, or -1 when the file cannot be opened or read.
int LoadBrushSetting(const char* path, Brush* brush);

// Applies the lines of a package entry's text (zero-terminated). Empty and one-character lines are
// skipped.
void ApplyBrushSettingText(const char* text, Brush* brush);

// The brush package: a ZIP archive of setting files, each encrypted with traditional ZIP encryption under
// the engine's password. Open returns NULL when the file is missing or not a ZIP archive; close returns 0,
// or -1 when the archive could not be closed cleanly (it is freed all the same).
void* OpenBrushPackage(const char* path);
int CloseBrushPackage(void* package);

// Reads the entry named `entryName` (ASCII case ignored) with `password`, appending a terminating zero to
// `text`. When `storedName` is given (256 bytes) it receives the entry's name as stored. Returns -1 for a
// name of 256 characters or more, a missing or unencrypted entry, a wrong password, a damaged entry (its
// CRC-32 does not match) or an entry larger than a few MiB.
int ReadPackageEntry(void* package, const char* entryName, const char* password, std::vector<char>* text,
                     char* storedName = nullptr);

// Reads the package entry with the engine's password and applies it to the brush. Returns 0, or -1 as
// ReadPackageEntry (the brush is then unchanged).
int LoadBrushSettingFromPackage(void* package, const char* entryName, Brush* brush,
                                char* storedName = nullptr);

} // namespace brush
