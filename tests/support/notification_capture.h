// Records the notifications of some names posted on the program's notification centre while it lives,
// for tests that check what a piece of code posts. Header only: used by test programs that link
// platform_ui.
#pragma once

#include "platform/ui/notification_center.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace test_support {

class NotificationCapture {
public:
    explicit NotificationCapture(const QStringList& names) {
        for (const QString& name : names)
            ui::NotificationCenter::defaultCenter().addObserver(this, name,
                                                                [this](const ui::Notification& n) {
                                                                    std::lock_guard lock(m_mutex);
                                                                    m_received.push_back(n);
                                                                });
    }
    ~NotificationCapture() { ui::NotificationCenter::defaultCenter().removeObserver(this); }
    NotificationCapture(const NotificationCapture&) = delete;
    NotificationCapture& operator=(const NotificationCapture&) = delete;

    // Every notification received so far, in the order of delivery.
    std::vector<ui::Notification> received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ui::Notification> m_received;
};

} // namespace test_support
