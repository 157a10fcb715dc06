// Pictures are read through Qt's image readers (they are the program's own PNG files, not photos).
#include "library_resources.h"

#include "platform/ui/bundle.h"

#include <QCoreApplication>

QString myLibraryResourcesBundle() { return ui::resourceFolder(); }

QImage myLibraryImageNamed(const QString& name) {
    const QString path = ui::pathForResource(name, QString());
    if (path.isEmpty()) return {};
    return QImage(path);
}

QString myLibraryLocalizedString(const QString& key) {
    return QCoreApplication::translate("InfoPlist", key.toUtf8().constData());
}
