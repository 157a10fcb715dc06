// User defaults over QSettings in INI format, which stores booleans and numbers as readable text.
//
// Each call opens its own QSettings object: Qt makes distinct objects on the same file safe to use from
// different threads (they share one cached copy of the file under Qt's own lock), while a single shared
// object would be synchronised by its owning thread's event loop behind our back.
#include "user_defaults.h"

#include <QSettings>
#include <QStandardPaths>

namespace ui {

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/photocutout/settings.conf"));
    return defaults;
}

bool UserDefaults::boolForKey(const QString& key) const { return value(key).toBool(); }

void UserDefaults::setBool(const QString& key, bool value) { setValue(key, value); }

QVariant UserDefaults::value(const QString& key) const {
    const QSettings settings(m_filePath, QSettings::IniFormat);
    return settings.value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    m_lastWriteSucceeded.store(settings.status() == QSettings::NoError);
}

} // namespace ui
