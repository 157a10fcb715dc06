// The canvas view's sources post their notifications (editor/host/editor_notifications.h) through this.
#pragma once

#include "platform/scene/CCNotificationCenter.h"

// Posts `name` with `object` on the scene's notification centre.
inline void post(const char* name, cocos2d::CCObject* object = nullptr) {
    cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}
