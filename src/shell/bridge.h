// The bridge functions: how engine-side code (the canvas host, the editor's panels and widget kit)
// reaches the application delegate without any platform type. All but refreshToolTipArea post a
// notification on the platform notification centre, with the payload as the notification's value (its
// object); refreshToolTipArea calls the delegate (s_appControllerInstance) directly. Delivery is
// synchronous: every handler has run when a function returns.
//
// Rectangles are in the GL view's points with the origin at the bottom left. A null text posts nothing.
// Thread: main only.
#pragma once

#include <string>

namespace shell {

// The names the functions post, which the application delegate observes.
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

extern "C" {

// 0 posts closeToolPanel, 1 closeColorPanel, 2 closeLayerPanel; any other value posts nothing.
void closePanel(int panel);
// Replaces the tooltip rectangle registered under `key` (enable != 0) or only removes it (enable 0).
// Nothing happens while there is no application delegate.
void refreshToolTipArea(int key, int enable, float x, float y, float width, float height, std::string text);
// Posts addMouseTrackingArea with {"key": name, "x", "y", "width", "height": numbers}.
void addMouseTrackingArea(const char* name, float x, float y, float width, float height);
// Posts removeMouseTrackingArea with {"key": name}.
void removeMouseTrackingArea(const char* name);
// Posts setDaubworkState with the state's name ("kDaubworkStateDraw" and the like).
void setDaubworkState(const char* state);
void importBackgroundImage();
void clearLayer();
// Posts setWindowTitle with the title.
void setWindowTitle(const char* title);
void alertApplyTransform();
}
