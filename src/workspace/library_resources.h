// How the workspace reaches its resources: the program's resource folder, its pictures (read anew on
// every call, never cached) and its localised texts.
#pragma once

#include <QImage>
#include <QString>

// The resource folder ("" when the program has none).
QString myLibraryResourcesBundle();

// The picture in the file `name` of the resource folder (or of its "pictures" folder), read now; a null
// image when the file is missing or is not a picture.
QImage myLibraryImageNamed(const QString& name);

// The localised text for `key` (table "InfoPlist"); the key itself when there is none.
QString myLibraryLocalizedString(const QString& key);
