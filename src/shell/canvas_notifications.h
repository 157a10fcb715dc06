// The engine-side notification names that the canvas view posts or observes, and the keys of their
// dictionaries. Posted on cocos2d::CCNotificationCenter; the payload of each is described where it is posted.
#pragma once

namespace shell {

// Posted by the canvas view.
inline constexpr const char* kNotificationPopUpPanelDisappear = "notificationPopUpPanelDisappear";
inline constexpr const char* kNotificationSetBackgroundCell = "notificationSetBackgroundCell";
inline constexpr const char* kNotificationSetZoomBar = "notificationSetZoomBar";
inline constexpr const char* kNotificationSetTransformBar = "notificationSetTransformBar";
inline constexpr const char* kNotificationTableViewAddLayer = "notificationTableViewAddLayer";
inline constexpr const char* kNotificationTableViewReloadCell = "notificationTableViewReloadCell";
inline constexpr const char* kNotificationLayerPosSetLayerAlpha = "notificationLayerPosSetLayerAlpha";
inline constexpr const char* kNotificationSetTextBarEditbox = "notificationSetTextBarEditbox";
inline constexpr const char* kNotificationSetTextBarGeneralDrawingFormat =
    "notificationSetTextBarGeneralDrawingFormat";
inline constexpr const char* kNotificationSetEdgePanelAdvanceDrawingFormat =
    "notificationSetEdgePanelAdvanceDrawingFormat";
inline constexpr const char* kNotificationSetPointBezierPathPanel = "notificationSetPointBezierPathPanel";
inline constexpr const char* kNotificationSetImageFilterBar = "notificationSetImageFilterBar";

// Observed by the canvas view (the root layer registers it as their target).
inline constexpr const char* kNotificationUndo = "notificationUndo";
inline constexpr const char* kNotificationRedo = "notificationRedo";
inline constexpr const char* kNotificationZoomValue = "notificationZoomValue";
inline constexpr const char* kNotificationTabletPressure = "notificationTabletPressure";
inline constexpr const char* kNotificationTextFontChanged = "notificationTextFontChanged";
inline constexpr const char* kNotificationRightMouseDown = "notificationRightMouseDown";
inline constexpr const char* kNotificationRightMouseMove = "notificationRightMouseMove";
inline constexpr const char* kNotificationRightMouseUp = "notificationRightMouseUp";

} // namespace shell
