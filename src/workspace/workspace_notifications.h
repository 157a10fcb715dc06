// The names of the platform notifications that the cut-out workspace posts or observes, and the keys of
// their dictionaries. "openImage", "prepareImage" and "KestravWindowResize" are posted by the application
// shell.
#pragma once

namespace workspace {

// Posted once by each workspace view (QuillonView) when its set-up is done and its observers are
// registered; object: the view. Main thread.
inline constexpr const char* kQuillonViewReadyNotification = "quillonViewReady";
// Files to open as the photo; user info {kFileNamesKey: list of paths}, the first one is used.
inline constexpr const char* kOpenImageNotification = "openImage";
// A file that an "openImage" will name a moment later (posted when the request is taken), so that the
// workspace may prepare it meanwhile; the same user info. Heard from the workspace view's creation on.
inline constexpr const char* kPrepareImageNotification = "prepareImage";
// The main window was resized; no payload.
inline constexpr const char* kWindowResizeNotification = "KestravWindowResize";
// The tutorial window's check box; object: a boolean, true when ticked.
inline constexpr const char* kHideHelpWindowNotification = "hideHelpWindow";
// A matte result for display; object: the image.
inline constexpr const char* kDisplayMattImageNotification = "displayMattImage";
// Trimap masks; user info {kTrimapDataKey, kTrimapWidthKey, kTrimapHeightKey}.
inline constexpr const char* kRefreshTrimapMaskNotification = "refreshTrimapMask";
inline constexpr const char* kRefreshExpandTrimapMaskNotification = "refreshExpandTrimapMask";
// The status line's text; object: the text ("" clears it).
inline constexpr const char* kRefreshInfoStatusNotification = "refreshInfoStatus";
inline constexpr const char* kSetZoomNotification = "setZoom";
inline constexpr const char* kSaveOriginalImageNotification = "saveOriginalImage";
// A save's full-size pass could not make its result; object: the message (text), user info
// {kFailureDetailKey}. Posted on the worker.
inline constexpr const char* kSaveOriginalImageFailedNotification = "saveOriginalImageFailed";
// A cut or matting job ended on an error; object: what failed (text); user info {kFailureDetailKey: the
// reason}. Posted on the worker.
inline constexpr const char* kCutOutFailedNotification = "cutOutFailed";
inline constexpr const char* kStopCutOutThreadNotification = "stopCutOutThread";
inline constexpr const char* kChangeTrimapNotification = "changeTrimap";
inline constexpr const char* kChangeGrabcutViewFrameNotification = "changeGrabcutViewFrame";
// A handle of the target rectangle pressed (its tag) or released (-1); object: the integer.
inline constexpr const char* kCustomBtnMouseDownNotification = "customBtnMouseDown";
// A handle dragged; object: {"deltaX", "deltaY", "tag"}.
inline constexpr const char* kMoveCustomButtonNotification = "moveCustomButton";
inline constexpr const char* kMouseRangeOutNotification = "mouseRangeOut";
// Files dropped as the result pane's background; user info {kFileNamesKey: list of paths}.
inline constexpr const char* kSetBackgroundImageNotification = "setBackgroundImage";

// The user info key of the dropped or opened files' paths (a list of path strings).
inline constexpr const char* kFileNamesKey = "fileNames";
// The keys of "moveCustomButton": the handle's total movement since its press (floats, points, y up) and
// its tag (an integer).
inline constexpr const char* kDeltaXKey = "deltaX";
inline constexpr const char* kDeltaYKey = "deltaY";
inline constexpr const char* kTagKey = "tag";
// The keys of the trimap masks: the mask's bytes, one a pixel, rows top first (a byte array), and its width
// and height (integers).
inline constexpr const char* kTrimapDataKey = "data";
inline constexpr const char* kTrimapWidthKey = "width";
inline constexpr const char* kTrimapHeightKey = "height";
// The key of "saveOriginalImageFailed": why the pass failed (text).
inline constexpr const char* kFailureDetailKey = "detail";

} // namespace workspace
