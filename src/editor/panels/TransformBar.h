// The transform bar: the layer transform tool's property bar. It sets the rotation of the active layer's
// transform, 0 to 360 degrees, with a slider or by typing into an edit box, both previewing on the canvas,
// and applies or cancels the transform; the transform and its controller belong to the canvas view.
//
// - The slider holds the angle in effect. Moving it writes the box ("%.1f") and previews the angle.
// - Typing: while the user types, a text that reads as a finite number (leading blanks skipped, the
//   longest decimal prefix, whatever the locale) sets the slider to it clamped to 0 to 360, which
//   previews the clamped angle, and the box keeps the text as typed; return or the end of editing write
//   the angle in effect into the box. A text that does not read as a number changes nothing.
// - Apply bakes the preview and shows a new controller; cancel hides the controller (dropping the
//   preview) and shows a fresh one. The canvas view posts "notificationSetTransformBar" whenever it shows
//   or hides its controller, and setUIValue, its observer, puts the angle back to 0.
// - Layout (setContentSize, height h, every item centred at y = h / 2 + 1, S = 60): the tool's icon at 30;
//   "Rotation angle" from S + 11; the box (115 x 3h/5) from S + 100; the slider (its track stretched 1.5
//   times) from S + 240; apply at S + 700, cancel at S + 740. The slider (touch priority -12) sees a touch
//   before the buttons and the box (-10).
//
// Ownership: the bar owns its controls (children); the services are not owned and must outlive the bar's
// use (SetView before the bar is shown). Thread: main only.
#pragma once

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"
#include "platform/scene/CCEditBox.h"

#include <optional>
#include <string>

class CanvasServices;

namespace cocos2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
} // namespace extension
} // namespace cocos2d

class TransformBar : public CIBar, public cocos2d::extension::CCEditBoxDelegate {
public:
    TransformBar() = default;
    ~TransformBar() override;
    // A new bar, autoreleased; its owner sizes it (setContentSize) once.
    static TransformBar* create();

    void SetView(CanvasServices* view) { m_pDrawView = view; }
    void setContentSize(const cocos2d::CCSize& size) override;
    // The layout for a bar `height` high (the width is not used).
    void initUI(float width, float height);
    // The bar and, separately, its edit box (whose text field lies over the view).
    void setVisible(bool visible) override;

    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void applyTransform(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void cancelTransform(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Toggles the controller, the sender highlighted while shown; no control of the bar calls it.
    void showTransfromController(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Observer of "notificationSetTransformBar": the angle back to 0.
    void setUIValue(cocos2d::CCObject* object = nullptr);

    void editBoxEditingDidBegin(cocos2d::extension::CCEditBox* editBox) override;
    void editBoxEditingDidEnd(cocos2d::extension::CCEditBox* editBox) override;
    void editBoxTextChanged(cocos2d::extension::CCEditBox* editBox, const std::string& text) override;
    void editBoxReturn(cocos2d::extension::CCEditBox* editBox) override;

    // The angle a typed text stands for: the longest decimal prefix after leading blanks, when it is a
    // finite number; none otherwise.
    static std::optional<float> typedAngle(const std::string& text);

    cocos2d::extension::CCControlSlider* getAngleSlider() const { return m_pAngleSlider; }
    cocos2d::extension::CCEditBox* getAngleEditBox() const { return m_pAngleEditBox; }
    cocos2d::extension::CCControlButton* getApplyButton() const { return m_pApplyButton; }
    cocos2d::extension::CCControlButton* getCancelButton() const { return m_pCancelButton; }
    bool isShowController() const { return m_bShowController; }

private:
    void makeChildren(float height);
    // The angle in effect into the box.
    void showAngle();

    CanvasServices* m_pDrawView = nullptr;
    bool m_bShowController = false;
    cocos2d::extension::CCControlSlider* m_pAngleSlider = nullptr;
    cocos2d::extension::CCEditBox* m_pAngleEditBox = nullptr;
    cocos2d::extension::CCControlButton* m_pApplyButton = nullptr;
    cocos2d::extension::CCControlButton* m_pCancelButton = nullptr;
    cocos2d::CCSprite* m_pIcon = nullptr;
    cocos2d::CCLabelTTF* m_pLabel = nullptr;
    bool m_bTyping = false; // the slider is being set from the box: the box keeps what was typed
    bool m_bMade = false;
};
