// Records the notifications of the given names posted on the default centre while it lives, in order.
#pragma once

#include "platform/ui/notification_center.h"

#include <QStringList>

#include <vector>

class NotificationRecorder {
public:
    // Each name gets its own observer, all keyed on this, so the single removeObserver(this) in
    // the destructor drops every one of them.
    explicit NotificationRecorder(const QStringList& names) {
        for (const QString& name : names)
            ui::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const ui::Notification& n) { posted.push_back(n); });
    }
    ~NotificationRecorder() { ui::NotificationCenter::defaultCenter().removeObserver(this); }
    // The observers capture this, so a copy would record nothing, which is why copying is deleted.
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    QStringList names() const {
        QStringList out;
        for (const auto& n : posted) out << n.name;
        return out;
    }
    // The count adds one for each posted notification whose name matches, using bool-to-int
    // promotion.
    int count(const QString& name) const {
        int c = 0;
        for (const auto& n : posted) c += n.name == name;
        return c;
    }

    std::vector<ui::Notification> posted;
};
