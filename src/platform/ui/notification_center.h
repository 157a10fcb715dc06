// The program's notification centre: named notifications with the poster's object, a payload and a
// dictionary, delivered to every matching observer synchronously on the thread that posts, in the order
// the observers registered. Observers are added and removed from any thread; a handler may post, add or
// remove observers (itself included) while it is being delivered to, without a deadlock.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ui {

struct Notification {
    QString name;
    const void* object = nullptr; // the poster's object; observers may filter by it
    QVariant value;               // a payload carried as the notification's object (text, number, paths...)
    QVariantMap userInfo;         // the dictionary payload
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The centre that the whole program shares.
    static NotificationCenter& defaultCenter();

    // Registers `handler` for notifications named `name` posted with `sender` as their object, or by any
    // poster when `sender` is null. `observer` identifies the registration: an observer registers a name
    // once, and a second registration of the same observer and name (whatever its handler or sender) is
    // ignored, as on the scene layer's centre; after its removal it may register again.
    void addObserver(const void* observer, const QString& name, Handler handler,
                     const void* sender = nullptr);

    // Removes the observer's registrations: for every name, or for `name` only. A delivery that has not
    // yet reached the observer's handler skips it; a handler already running on another thread runs to
    // its end (the owner of an observer stops the threads that post to it before it goes away).
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);

    // Delivers the notification to the observers registered for it when the call starts, on this thread,
    // before returning.
    void postNotification(const QString& name, const void* object = nullptr, const QVariant& value = {},
                          const QVariantMap& userInfo = {});

private:
    struct Registration;
    using RegistrationList = std::vector<std::shared_ptr<Registration>>;

    // Marks the observer's registrations in `list` removed and drops them; the caller holds m_mutex.
    static void dropObserver(RegistrationList& list, const void* observer);

    std::mutex m_mutex; // guards m_byName; never held while a handler runs
    std::unordered_map<QString, RegistrationList> m_byName;
};

} // namespace ui
