// The platform notification names through which the bridge functions reach the application delegate, and
// the keys of their dictionaries. The application's bridge functions (ApplicationHost.h) post them on the
// program's notification centre (ui::NotificationCenter); the delegate's end of them (AppControllerBridge)
// observes them.
#pragma once

namespace shell {

inline constexpr const char* kCloseToolPanel = "closeToolPanel";
inline constexpr const char* kCloseColorPanel = "closeColorPanel";
inline constexpr const char* kCloseLayerPanel = "closeLayerPanel";
inline constexpr const char* kImportBackgroundImage = "importBackgroundImage";
inline constexpr const char* kClearLayer = "clearLayer";
inline constexpr const char* kAddMouseTrackingArea = "addMouseTrackingArea";
inline constexpr const char* kRemoveMouseTrackingArea = "removeMouseTrackingArea";
inline constexpr const char* kSetDaubworkState = "setDaubworkState";
inline constexpr const char* kRefreshToolTipArea = "refrsheToolTipAreaNName"; // observed; nothing posts it
inline constexpr const char* kSetWindowTitle = "setWindowTitle";
inline constexpr const char* kAlertApplyTransform = "alertApplyTransform";

// Keys of the tracking-area dictionaries.
inline constexpr const char* kTrackingKey = "key";
inline constexpr const char* kTrackingX = "x";
inline constexpr const char* kTrackingY = "y";
inline constexpr const char* kTrackingWidth = "width";
inline constexpr const char* kTrackingHeight = "height";

} // namespace shell
