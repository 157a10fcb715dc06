// The user's settings that outlive the program ("hideHelpWindow" and the like), kept in one settings file
// of the user's: "$XDG_CONFIG_HOME/photocutout/settings.conf" (else under ~/.config). Safe to use from any
// thread.
#pragma once

#include <QString>
#include <QVariant>

#include <atomic>

namespace ui {

class UserDefaults {
public:
    // Settings kept in the file at `filePath` (created when first written).
    explicit UserDefaults(QString filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's settings. The file's place is taken from the environment on the first call.
    static UserDefaults& standard();

    // False for a key that holds nothing.
    bool boolForKey(const QString& key) const;
    void setBool(const QString& key, bool value);

    // An invalid QVariant for a key that holds nothing.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);

    // Every change is written to the file when it is made; false when the last write failed.
    bool synchronize() const { return m_lastWriteSucceeded.load(); }

    const QString& filePath() const { return m_filePath; }

private:
    const QString m_filePath;
    std::atomic<bool> m_lastWriteSucceeded{true};
};

} // namespace ui
