// Reading a background photo for the result pane: the file decoded upright, premultiplied, and held at
// most 1472 pixels on its longer side (the full-size file is read again by a full-size export).
#pragma once

#include "platform/imaging/filter_image.h"

#include <QString>

// The longest side a background (or a photo's working copy) is held at.
inline constexpr int kMaxWorkingSide = 1472;

// Caps an image size at kMaxWorkingSide on the longer side, keeping its shape: the other side becomes
// int(other * 1472 / longer) (the product in integers, the division in floats); a square becomes
// 1472 x 1472. False, with the size unchanged, when the longer side is 1472 or less.
bool resizeImage(int& width, int& height);

struct BackgroundPhoto {
    imaging::FilterImage image; // premultiplied RGBA at the capped size; null when the file cannot be read
    int fileWidth = 0;          // the file's own size in pixels
    int fileHeight = 0;
};

// Reads the background photo at `path`.
BackgroundPhoto readBackgroundPhoto(const QString& path);

// True when the file at `path` decodes as an image.
bool canReadBackgroundPhoto(const QString& path);
