// The text advanced features panel: the active text layer's text mode (one line along its path, or a
// paragraph wrapped to a width) and, by mode, the outline settings (outline on, filled, scale, line
// width) or the wrap settings (wrap width, line spacing).
//
// - Each control reads the active layer's record, changes its one field and writes the record back:
//   the mode pair (217 one line, 218 wrapped; the highlighted one is the mode) and the switches with
//   commit, the sliders without commit while they move and with commit on release.
// - When the canvas view posts a layer's advanced values (setAdvancedDrawingFormat) the panel shows them
//   and writes nothing until 0.5 s later (one timer: a second post within that time does not put the
//   end off).
// - Layout (setContentSize; rows of f = (height - the title bar's height) / 4 from the bottom): "Edge"
//   and switch 215 and "Filled" and switch 216 at 2.5 f; the scale label 203 and slider 207 (0 to 10)
//   at 1.5 f; the line width label 204 and slider 208 (0 to 3) at 0.5 f; the mode row "Line" 217 "Wrap"
//   218 at 3.5 f - 4 over a rule at 3 f - 2; the wrap width label 211 and slider 209 (0 to 1000) at 2 f
//   and the line spacing label 212 and slider 210 (0 to 2) at f + 4, hidden in the one-line mode.
//   Children are made by the first layout; the owner sizes the panel once.
//
// Ownership: the panel owns its children; the canvas view is not owned. Thread: main only.
#pragma once

#include "CanvasServices.h"

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"

class TextAdvancedFeaturesPanel : public CIPanel {
public:
    static constexpr int kTagEdgeLabel = 201;
    static constexpr int kTagFilledLabel = 202;
    static constexpr int kTagScaleLabel = 203;
    static constexpr int kTagLineWidthLabel = 204;
    static constexpr int kTagScaleSlider = 207;
    static constexpr int kTagLineWidthSlider = 208;
    static constexpr int kTagWrapWidthSlider = 209;
    static constexpr int kTagLineSpacingSlider = 210;
    static constexpr int kTagWrapWidthLabel = 211;
    static constexpr int kTagLineSpacingLabel = 212;
    static constexpr int kTagEdgeSwitch = 215;
    static constexpr int kTagFilledSwitch = 216;
    static constexpr int kTagOneLine = 217;
    static constexpr int kTagWrapped = 218;
    static constexpr float kShowingSeconds = 0.5f;

    TextAdvancedFeaturesPanel();
    ~TextAdvancedFeaturesPanel() override;
    // A new panel; autoreleased.
    static TextAdvancedFeaturesPanel* create();

    void SetView(CanvasServices* view) { m_pDrawView = view; }
    void setContentSize(const cocos2d::CCSize& size) override;

    // Control actions.
    void setTextMode(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextEdgeEnable(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextEdgeFilled(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextEdgeScale(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextEdgeLineWidth(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextWrapStyle(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    // Observer: {"edgeScale", "edgeLineWidth" (CCFloat), "edgeEnabled", "edgeFilled" (CCBool), "textMode"
    // (CCInteger), "lineSpacing" (CCFloat), "lineWidth" (CCInteger)}; a dictionary missing one of them,
    // or holding a number that is not finite, is ignored whole.
    virtual void setAdvancedDrawingFormat(cocos2d::CCObject* object);
    // Back to writing (the timer that ends the showing state).
    void setCanBePostNotification(float dt = 0.0f);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

private:
    void initUI(float width, float height);
    // The mode pair's highlight and groups for the mode, then (while writing) TxtMode with commit.
    void showMode(bool oneLine);
    void setSwitchField(cocos2d::CCObject* sender, int32_t DRAWING_TEXT_FORMAT::*field);
    void setSliderField(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event, int labelTag,
                        const char* format, float DRAWING_TEXT_FORMAT::*field);

    CanvasServices* m_pDrawView = nullptr;
    bool m_bCanBePostNotification = true;
    bool m_bLaidOut = false;
};
