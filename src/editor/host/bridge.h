// The bridge functions: how engine-side code (the canvas host, the editor's panels and widget kit) reaches
// the application delegate without any platform type. Each calls the function of the installed host table
// (EditorHost.h); the application's table posts a notification on the platform notification centre for all
// but refreshToolTipArea, which it hands to the application delegate directly. Delivery is synchronous:
// every handler has run when a function returns. With no table installed they do nothing.
//
// Rectangles are in the GL view's points with the origin at the bottom left. A null text posts nothing.
// Thread: main only.
#pragma once

#include <string>

extern "C" {

// 0 reports the tool panel closed, 1 the colour panel, 2 the layer panel; any other value nothing.
void closePanel(int panel);
// Replaces the tooltip rectangle registered under `key` (enable != 0) or only removes it (enable 0).
// Nothing happens while there is no application delegate.
void refreshToolTipArea(int key, int enable, float x, float y, float width, float height, std::string text);
// Announces the mouse tracking area `name` over the rectangle (replacing an earlier one of that name).
void addMouseTrackingArea(const char* name, float x, float y, float width, float height);
// Withdraws the mouse tracking area `name`.
void removeMouseTrackingArea(const char* name);
// Reports the tool state's name ("kDaubworkStateDraw" and the like).
void setDaubworkState(const char* state);
void importBackgroundImage();
void clearLayer();
void setWindowTitle(const char* title);
void alertApplyTransform();
}
