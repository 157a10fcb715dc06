// Resource lookups go through the one resource-folder rule of the platform layer, so the scene layer,
// the paint document engine and the windows always find the same files.
#include "bundle.h"

#include "platform/base/resource_directory.h"

namespace ui {

QString resourceFolder() { return QString::fromStdString(platform::programResourceDirectory()); }

QString pathForResource(const QString& name, const QString& type) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    return QString::fromStdString(platform::findResourceFile(fileName.toStdString()));
}

QString infoValue(const QString& key) {
    if (key == QLatin1String("CFBundleName")) return QStringLiteral("Kestrav");
    if (key == QLatin1String("CFBundleVersion")) return QStringLiteral(PROGRAM_VERSION);
    return {};
}

} // namespace ui
