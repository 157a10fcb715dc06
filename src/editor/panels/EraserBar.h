// The eraser tool's property bar: the erasers of the resource list "eraser.txt" as picture buttons (the
// picture of eraser "name" is "name_prev.png"), one of them current and tinted grey, and the four sliders
// of the current eraser (BrushSliders.h). An eraser is a brush of the brush package: choosing one makes
// it the canvas's brush through the brush delegate, and the sliders show and change the values last given
// to it during the run.
//
// The root layer owns the bar, sizes it once, gives it the canvas as delegate and calls setCurrentEraser
// when the eraser tool is chosen. A missing or empty list gives a bar without eraser buttons, on which
// setCurrentEraser and setSliderValueFromRecord do nothing.
//
// Touches: eraser buttons and sliders at -10, before the bar (-1), which swallows the rest on the strip.
// Ownership: buttons, labels and sliders are children; the delegate is not owned. Thread: main only.
#pragma once

#include "BrushBarParts.h"

#include "editor/kit/CIBar.h"

#include <string>
#include <vector>

namespace cocos2d::extension {
class CCControlButton;
}
class BrushDelegate;

class EraserBar : public CIBar {
public:
    // A bar with the names of "eraser.txt" read; autoreleased.
    static EraserBar* create();
    EraserBar();
    ~EraserBar() override;

    // Replaces the name list with the white-space separated names of the file (none when it is missing).
    void readEraserNameFromFile(const std::string& path);
    // The base's size and pictures, then the layout for the height (the width is not used).
    void setContentSize(const cocos2d::CCSize& size) override;

    void setBrushDelegate(BrushDelegate* delegate) { m_pBrushDelegate = delegate; }
    BrushDelegate* getBrushDelegate() const { return m_pBrushDelegate; }
    // Sends the current eraser to the delegate, then restores its recorded values.
    virtual void setCurrentEraser();
    void setSliderValueFromRecord();
    // An eraser button's touch up inside: it becomes current (nothing when it already is).
    void selectEraser(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // A slider's value change.
    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    int getCurrentEraser() const { return m_nCurrentEraser; }
    const std::vector<std::string>& getEraserNames() const { return m_vecEraserNames; }
    const std::vector<cocos2d::extension::CCControlButton*>& getEraserButtons() const {
        return m_vecEraserButtons;
    }
    const BrushSliders& sliders() const { return m_sliders; }

private:
    void initUI(float width, float height);
    // The current eraser's name, or null when the current index names none.
    const std::string* currentName() const;

    std::vector<cocos2d::extension::CCControlButton*> m_vecEraserButtons; // entry i has tag i
    std::vector<std::string> m_vecEraserNames;
    BrushDelegate* m_pBrushDelegate = nullptr;
    int m_nCurrentEraser = 0;
    BrushSliders m_sliders;
};
