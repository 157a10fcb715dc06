// The program's bundle: its resource folder (pictures, shaders, word lists) and its information values.
#pragma once

#include <QString>

namespace ui {

// The resource folder, without a trailing "/"; "" when the program has none.
QString resourceFolder();

// The full path of the resource "name.type" ("name" alone when `type` is empty, a type given without its
// dot), looked up in the resource folder and then its "shaders" and "pictures" subfolders; "" when there is
// no such file.
QString pathForResource(const QString& name, const QString& type);

// The program's information value for `key`: "CFBundleName" (the name the program's texts use),
// "CFBundleVersion" (its version); "" for any other key.
QString infoValue(const QString& key);

} // namespace ui
