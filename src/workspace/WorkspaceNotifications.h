// The names of the platform notifications that the workspace's views post and observe, with the keys of
// their dictionaries. Every poster and observer spells a name through these constants.
#pragma once

namespace workspace {

// Name                                               Object / dictionary
inline constexpr char kOpenImage[] = "openImage"; // {kFileNames: list of paths}
inline constexpr char kDisplayMattImage[] = "displayMattImage";
inline constexpr char kRefreshTrimapMask[] = "refreshTrimapMask";
inline constexpr char kRefreshExpandTrimapMask[] = "refreshExpandTrimapMask";
inline constexpr char kRefreshInfoStatus[] = "refreshInfoStatus"; // status text; "" clears the line
inline constexpr char kSetZoom[] = "setZoom";
inline constexpr char kSaveOriginalImage[] = "saveOriginalImage";
inline constexpr char kStopCutOutThread[] = "stopCutOutThread";
inline constexpr char kChangeTrimap[] = "changeTrimap";
inline constexpr char kChangeGrabcutViewFrame[] = "changeGrabcutViewFrame";
inline constexpr char kCustomBtnMouseDown[] = "customBtnMouseDown"; // int: the handle's tag, -1 on release
inline constexpr char kMoveCustomButton[] = "moveCustomButton";     // {kDeltaX, kDeltaY, kTag}
inline constexpr char kMouseRangeOut[] = "mouseRangeOut";
inline constexpr char kSetBackgroundImage[] = "setBackgroundImage"; // {kFileNames: list of paths}

// Dictionary keys.
inline constexpr char kFileNames[] = "fileNames";
inline constexpr char kDeltaX[] = "deltaX"; // float, points, y up, total since the press
inline constexpr char kDeltaY[] = "deltaY";
inline constexpr char kTag[] = "tag"; // int

} // namespace workspace
