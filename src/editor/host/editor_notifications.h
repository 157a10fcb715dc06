// The engine-side notification names of the painting editor and the canvas host, posted on the scene
// layer's notification centre (cocos2d::CCNotificationCenter), and the keys of their dictionaries. The
// root layer's table of observers (MainView.cpp) says who observes each name and who posts it; the
// payload of each is described where it is posted.
#pragma once

// ---- the root layer's table, in its order ----
inline constexpr const char* kNotificationColorPickerValueChanged = "notificationColorPickerValueChanged";
inline constexpr const char* kNotificationBackgroundPanelOpen = "notificationBackgroundPanelOpen";
inline constexpr const char* kNotificationActiveAddBrushPanel = "notificationActiveAddBrushPanel";
inline constexpr const char* kNotificationBarTextAppear = "notificationBarTextAppear";
inline constexpr const char* kNotificationBarImageAppear = "notificationBarImageAppear";
inline constexpr const char* kNotificationBarLayerPosAppear = "notificationBarLayerPosAppear";
inline constexpr const char* kNotificationBarTransformAppear = "notificationBarTransformAppear";
inline constexpr const char* kNotificationBarBrushAppear = "notificationBarBrushAppear";
inline constexpr const char* kNotificationBarZoomAppear = "notificationBarZoomAppear";
inline constexpr const char* kNotificationUndo = "notificationUndo";
inline constexpr const char* kNotificationRedo = "notificationRedo";
inline constexpr const char* kNotificationBarEraserAppear = "notificationBarEraserAppear";
inline constexpr const char* kNotificationOpenImageFiltersPanel = "notificationOpenImageFiltersPanel";
inline constexpr const char* kNotificationTextOpenPointBezierPathPanel =
    "notificationTextOpenPointBezierPathPanel";
inline constexpr const char* kNotificationTextFontChanged = "notificationTextFontChanged";
inline constexpr const char* kNotificationTextEdgeColorChanged = "notificationTextEdgeColorChanged";
inline constexpr const char* kNotificationTextFontColorChanged = "notificationTextFontColorChanged";
inline constexpr const char* kNotificationZoomValue = "notificationZoomValue";
inline constexpr const char* kNotificationPlay = "notificationPlay";
inline constexpr const char* kNotificationBarPlayAppear = "notificationBarPlayAppear";
inline constexpr const char* kNotificationPlayEdit = "notificationPlayEdit";
inline constexpr const char* kNotificationPlayExit = "notificationPlayExit";
inline constexpr const char* kNotificationTextOpenAdvancedFeaturesPanel =
    "notificationTextOpenAdvancedFeaturesPanel";
inline constexpr const char* kNotificationStateSelection = "notificationStateSelection";
inline constexpr const char* kNotificationStateLayerPos = "notificationStateLayerPos";
inline constexpr const char* kNotificationStateTransformLayer = "notificationStateTransformLayer";
inline constexpr const char* kNotificationStateDraw = "notificationStateDraw";
inline constexpr const char* kNotificationStateEraser = "notificationStateEraser";
inline constexpr const char* kNotificationStateText = "notificationStateText";
inline constexpr const char* kNotificationStateCanvasZoom = "notificationStateCanvasZoom";
inline constexpr const char* kNotificationStateLayerZoom = "notificationStateLayerZoom";
inline constexpr const char* kNotificationStatePickColor = "notificationStatePickColor";
inline constexpr const char* kNotificationStateImage = "notificationStateImage";
inline constexpr const char* kNotificationSetTextBarFont = "notificationSetTextBarFont";
inline constexpr const char* kNotificationTabletPressure = "notificationTabletPressure";
inline constexpr const char* kNotificationSetTextBarEditbox = "notificationSetTextBarEditbox";
inline constexpr const char* kNotificationSetTextBarGeneralDrawingFormat =
    "notificationSetTextBarGeneralDrawingFormat";
inline constexpr const char* kNotificationSetEdgePanelAdvanceDrawingFormat =
    "notificationSetEdgePanelAdvanceDrawingFormat";
inline constexpr const char* kNotificationLayerPosSetLayerAlpha = "notificationLayerPosSetLayerAlpha";
inline constexpr const char* kNotificationSetPointBezierPathPanel = "notificationSetPointBezierPathPanel";
inline constexpr const char* kNotificationPopUpPanelDisappear = "notificationPopUpPanelDisappear";
inline constexpr const char* kNotificationSetBackgroundCell = "notificationSetBackgroundCell";
inline constexpr const char* kNotificationTableViewReloadCell = "notificationTableViewReloadCell";
inline constexpr const char* kNotificationSetImageFilterBar = "notificationSetImageFilterBar";
inline constexpr const char* kNotificationSetImageFilterBarColorBtn = "notificationSetImageFilterBarColorBtn";
inline constexpr const char* kNotificationBackgroundPanelDone = "notificationBackgroundPanelDone";
inline constexpr const char* kNotificationRightMouseDown = "notificationRightMouseDown";
inline constexpr const char* kNotificationRightMouseMove = "notificationRightMouseMove";
inline constexpr const char* kNotificationRightMouseUp = "notificationRightMouseUp";
inline constexpr const char* kNotificationScrollWheel = "notificationScrollWheel";
inline constexpr const char* kNotificationSetZoomBar = "notificationSetZoomBar";
inline constexpr const char* kNotificationSetTransformBar = "notificationSetTransformBar";

// ---- observed by the panels themselves ----
inline constexpr const char* kNotificationColorItemActive = "notificationColorItemActive";
inline constexpr const char* kNotificationTableViewReload = "notificationTableViewReload";
inline constexpr const char* kNotificationTableViewAddLayer = "notificationTableViewAddLayer";
inline constexpr const char* kNotificationPlayAgain = "notificationPlayAgain";
inline constexpr const char* kNotificationPlayOrPause = "notificationPlayOrPause";
inline constexpr const char* kNotificationPlaySpeedValue = "notificationPlaySpeedValue";
inline constexpr const char* kNotificationPlayProgressValue = "notificationPlayProgressValue";

// The keys of kNotificationScrollWheel's dictionary: the pointer in the GL view's points from its bottom
// left, and the wheel's deltas (CCFloat each).
inline constexpr const char* kMousePositionXKey = "MousePositionX";
inline constexpr const char* kMousePositionYKey = "MousePositionY";
inline constexpr const char* kWheelDeltaXKey = "WheelDeltaX";
inline constexpr const char* kWheelDeltaYKey = "WheelDeltaY";

// The keys of kNotificationSetTextBarGeneralDrawingFormat's dictionary, spelt as the text bar reads them:
// the alignment (CCInteger 0, 1 or 2), the fill and edge colours' bytes (CCInteger 0 to 255 each), the
// letter spacing (CCFloat) and the style (CCInteger).
inline constexpr const char* kTextAlignmentKey = "aglinment";
inline constexpr const char* kTextFontRedKey = "fontRed";
inline constexpr const char* kTextFontGreenKey = "fontGreen";
inline constexpr const char* kTextFontBlueKey = "fontBlue";
inline constexpr const char* kTextEdgeRedKey = "edgeRed";
inline constexpr const char* kTextEdgeGreenKey = "edgeGreen";
inline constexpr const char* kTextEdgeBlueKey = "edgeBlue";
inline constexpr const char* kTextSpacingKey = "spacing";
inline constexpr const char* kTextStyleIndexKey = "textStyleIndex";
// The keys of kNotificationSetEdgePanelAdvanceDrawingFormat's dictionary: the edge's scale and width
// (CCFloat), whether it is drawn and filled (CCBool), the text mode (CCInteger), the line spacing (CCFloat)
// and the line length (CCInteger).
inline constexpr const char* kTextEdgeScaleKey = "edgeScale";
inline constexpr const char* kTextEdgeLineWidthKey = "edgeLineWidth";
inline constexpr const char* kTextEdgeEnabledKey = "edgeEnabled";
inline constexpr const char* kTextEdgeFilledKey = "edgeFilled";
inline constexpr const char* kTextModeKey = "textMode";
inline constexpr const char* kTextLineSpacingKey = "lineSpacing";
inline constexpr const char* kTextLineWidthKey = "lineWidth";
