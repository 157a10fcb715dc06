// The kit's HSV colour picker: a disc ("colour.png") whose angle around its centre is the hue (degrees
// counter-clockwise from the +x axis, y up) and whose distance from the centre is the saturation, a dot
// ("dian.png") on the chosen point, and beside the disc a vertical brightness slider (the value).
//
// - The reported colour is always RGBfromHSV(hue, saturation, value) with each channel times 255, cut to
//   a whole number. Every change reaches the delegate: a touch on the disc, a slider change, a colour
//   set from code (which reports twice: once through the slider, once more at the end).
// - The disc's centre is the grey of the current brightness; an 8-bit colour set from code comes back
//   as exactly that colour.
// - Layout (setContentSize, w x h): disc diameter min(w - 35, h) - 20 centred at ((w - 35) / 2, h / 2);
//   the slider ("slider.png" track and progress, "hdt-1.png" thumb, range 0 .. 1, priority -10) centred
//   at (w - 17, h / 2) over its frame ("cicolorpicker_sliderbg.png", 2 points larger than the track);
//   the dot on the disc's centre; then the slider is set to the stored value, which reports the colour.
//   Children are made by the first layout and placed by every one.
// - Touches: one at a time, priority -5 (after the slider's -10); a touch is claimed only when it begins
//   on the disc (edge included), and moves off the disc are ignored.
//
// Ownership: create() gives the caller the first reference (not autoreleased); the delegate is not
// owned. Thread: main only.
#pragma once

#include "platform/scene/CCControl.h"
#include "platform/scene/CCLayer.h"

class CIColorPickerDelegate;
class CIControlSlider;

namespace cocos2d {
class CCSprite;
}

class CIColorPicker : public cocos2d::CCLayer {
public:
    // The caller owns the first reference.
    static CIColorPicker* create();
    // Hue, saturation and value 0; touches on, one at a time, priority -5.
    bool init() override;
    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    void setColorPickerDelegate(CIColorPickerDelegate* delegate) { m_pDelegate = delegate; }
    CIColorPickerDelegate* getColorPickerDelegate() const { return m_pDelegate; }
    // Channels 0 to 255; shows the colour and reports it.
    void setRGBColor(float r, float g, float b);
    // The colour's channels 0 to 255, not cut.
    void getRGBColor(float* r, float* g, float* b) const;
    // Shows the stored colour (dot, slider, tints) and reports it.
    void updateControlPicker();
    // The brightness slider's action.
    void valueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Tints the disc grey by the brightness `x` (0 to 1).
    void brightnessChanged(float x);
    // A point in the picker's space: on the disc, the dot goes there and the colour follows (true);
    // elsewhere nothing changes (false).
    bool checkSliderPosition(const cocos2d::CCPoint& point);
    // Hue and saturation from a point on the disc; tints the slider and reports.
    void updateSliderPosition(const cocos2d::CCPoint& point);

    double getHue() const { return m_dHue; }
    double getSaturation() const { return m_dSaturation; }
    double getValue() const { return m_dValue; }
    CIControlSlider* getBrightnessSlider() const { return m_pSlider; }
    cocos2d::CCSprite* getDisc() const { return m_pDisc; }
    cocos2d::CCSprite* getDot() const { return m_pDot; }

private:
    cocos2d::CCPoint discCentre() const;
    // Half the disc's width as drawn; 0 without a disc.
    float discRadius() const;
    void makeChildren();
    // The slider's track and progress show the chosen colour at full brightness.
    void tintSlider();
    void report();

    CIColorPickerDelegate* m_pDelegate = nullptr;
    bool m_bMade = false; // the first layout made the children
    double m_dHue = 0.0;
    double m_dSaturation = 0.0;
    double m_dValue = 0.0;
    CIControlSlider* m_pSlider = nullptr;
    cocos2d::CCSprite* m_pSliderFrame = nullptr;
    cocos2d::CCSprite* m_pDisc = nullptr;
    cocos2d::CCSprite* m_pDot = nullptr;
};
