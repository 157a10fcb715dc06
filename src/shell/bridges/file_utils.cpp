// The application's file utilities over the platform services.
#include "ApplicationHost.h"

#include "platform/ui/bundle.h"
#include "platform/ui/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>

namespace shell {

namespace {

std::string getDocumentPath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() && !QDir::homePath().isEmpty()) documents = QDir::homePath() + "/Documents";
    while (documents.size() > 1 && documents.endsWith('/')) documents.chop(1);
    return documents.toStdString();
}

std::string getCachesPath() { return ui::cacheFolder().toStdString(); }

// "" rather than "/" when there is no private folder: callers append names to it and must not land in
// the root folder.
std::string getTempPath() {
    const QString folder = ui::temporaryFolder();
    return folder.isEmpty() ? std::string() : (folder + "/").toStdString();
}

double getTimeSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string getPathForResource(const char* name, const char* type) {
    if (!name) return {};
    return ui::pathForResource(QString::fromUtf8(name), QString::fromUtf8(type ? type : "")).toStdString();
}

std::string configFavouriteBrushFile() {
    const QString documents = QString::fromStdString(getDocumentPath());
    if (documents.isEmpty()) return {};
    const QString path = documents + "/favouritebrushconfig.txt";
    if (!QFileInfo::exists(path)) {
        const QString initial = ui::pathForResource("favouritebrushconfig", "txt");
        // The list is rewritten by the brush panels, so the copy must be the user's to write even when the
        // installed resource is read-only.
        if (!initial.isEmpty() && QDir().mkpath(documents) && QFile::copy(initial, path))
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return path.toStdString();
}

} // namespace

void addFileUtilities(EditorHost& host) {
    host.getDocumentPath = &getDocumentPath;
    host.getCachesPath = &getCachesPath;
    host.getTempPath = &getTempPath;
    host.getTimeSince1970 = &getTimeSince1970;
    host.getPathForResource = &getPathForResource;
    host.configFavouriteBrushFile = &configFavouriteBrushFile;
}

} // namespace shell
