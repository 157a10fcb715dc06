// Delivery works on a snapshot: the registrations matching a post are copied (as shared pointers) under
// the lock, the lock is released, and each handler is called unless its registration was removed in the
// meantime. So handlers run without the lock (they may post or change registrations freely), a handler
// stays alive while it runs even if it is removed, and observers added during a delivery see only later
// posts.
#include "notification_center.h"

#include <atomic>
#include <iterator>

namespace ui {

struct NotificationCenter::Registration {
    const void* observer;
    const void* sender;
    Handler handler;
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, Handler handler,
                                     const void* sender) {
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->sender = sender;
    registration->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    RegistrationList& list = m_byName[name];
    for (const auto& r : list)
        if (r->observer == observer) return;
    list.push_back(std::move(registration));
}

void NotificationCenter::dropObserver(RegistrationList& list, const void* observer) {
    std::erase_if(list, [observer](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer) return false;
        r->removed.store(true, std::memory_order_release);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_byName.begin(); it != m_byName.end();) {
        dropObserver(it->second, observer);
        it = it->second.empty() ? m_byName.erase(it) : std::next(it);
    }
}

void NotificationCenter::removeObserver(const void* observer, const QString& name) {
    std::lock_guard lock(m_mutex);
    const auto it = m_byName.find(name);
    if (it == m_byName.end()) return;
    dropObserver(it->second, observer);
    if (it->second.empty()) m_byName.erase(it);
}

void NotificationCenter::postNotification(const QString& name, const void* object, const QVariant& value,
                                          const QVariantMap& userInfo) {
    RegistrationList matching;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_byName.find(name);
        if (it == m_byName.end()) return;
        for (const auto& r : it->second)
            if (r->sender == nullptr || r->sender == object) matching.push_back(r);
    }
    const Notification notification{name, object, value, userInfo};
    for (const auto& r : matching)
        if (!r->removed.load(std::memory_order_acquire)) r->handler(notification);
}

} // namespace ui
