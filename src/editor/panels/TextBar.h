// The text tool's property bar: the active text layer's text (an edit box), alignment, font (the
// platform font panel), font and edge colours (the platform colour panel), character spacing and relief
// style, and two buttons that ask the root layer for the text advanced features panel and the text path
// panel.
//
// - The bar keeps no copy of the text format: each control reads the active layer's record from the
//   canvas view, changes its one field and writes the whole record back (alignment, style, colours with
//   commit; the spacing slider without commit while it moves and with commit on release).
// - When the canvas view posts a layer's values (setDrawingFormat) the bar shows them and writes nothing
//   until 0.5 s later (one timer: a second post within that time does not put the end off). The colour
//   handlers write in either state.
// - Every edit of the box sends the whole text to the canvas view, as typed (UTF-8); a text that is not
//   UTF-8 is refused and the box shows the layer's text again (the last text posted or sent). setText
//   shows a text without sending it. The box losing the keyboard tells the canvas view.
// - Layout (setContentSize, height h; the width is not used): every item centred at y = h / 2 + 1, from
//   the separator S = 60: the edit box (tag 201, 230 x 3h/5, left edge at S + 11), font button S + 294,
//   alignment buttons 300, 301, 302 at S + 366, 399, 432, colour buttons 551 (font) S + 490 and 552
//   (edge) S + 530, advanced S + 595, path S + 632, "Relief effect" S + 680 (bold 12, or smaller to end
//   2 points short of the relief buttons), relief buttons 207/208 at S + 750 (left edges; one of them
//   shown: the style a click switches to), spacing label 202 at S + 790 and slider 206 (-0.5 to 2)
//   centred at S + 910; dividers at S + 254, 335, 462, 559, 665. Children are made by the first layout;
//   the owner sizes the bar once.
//
// Ownership: the bar owns its children and the font and colour panel bridges (each replaced on its
// button's next use). The canvas view is not owned. Thread: main only.
#pragma once

#include "CanvasServices.h"

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"
#include "platform/scene/CCEditBox.h"

#include <memory>
#include <string>

class MyColorPanelMac;
class MyFontPanelMac;

class TextBar : public CIBar, public cocos2d::extension::CCEditBoxDelegate {
public:
    // Tags of the bar's children.
    static constexpr int kTagEditBox = 201;
    static constexpr int kTagSpacingLabel = 202;
    static constexpr int kTagSpacingSlider = 206;
    static constexpr int kTagReliefOff = 207; // shown while the style is plain: a click sets relief
    static constexpr int kTagReliefOn = 208;  // shown while the style is relief: a click sets plain
    static constexpr int kTagAlignLeft = 300;
    static constexpr int kTagAlignCenter = 301;
    static constexpr int kTagAlignRight = 302;
    static constexpr int kTagFontColor = 551;
    static constexpr int kTagEdgeColor = 552;
    static constexpr int kStylePlain = 0;
    static constexpr int kStyleRelief = 11;
    // How long the bar writes nothing after the canvas view posted a layer's values.
    static constexpr float kShowingSeconds = 0.5f;

    TextBar();
    ~TextBar() override;
    // A new bar; autoreleased.
    static TextBar* create();

    void SetView(CanvasServices* view) { m_pDrawView = view; }
    // The bar's strip, then its items for the height.
    void setContentSize(const cocos2d::CCSize& size) override;
    // Shows or hides the bar and, apart from it, its edit box (the platform's field follows the box).
    virtual void setTextBarVisible(bool visible);
    // Gives the edit box the keyboard, as a touch on it would (the root layer's caret on the canvas).
    virtual void touchEditBox();

    // Control actions.
    void openFontPanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextAlignment(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void openColorPanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void openAdvancedFeaturesPanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextPointBezirPath(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextStyle(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void setTextSpacing(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    // Observers: the platform colour panel's pick {"red", "green", "blue", "alpha"} for the edge and the
    // font; the layer's text (CCString); the layer's general values (a dictionary of nine keys). An
    // object that is not of the kind, or a dictionary missing a key, is ignored whole.
    virtual void setEdgeColor(cocos2d::CCObject* object);
    virtual void setFontColor(cocos2d::CCObject* object);
    virtual void setText(cocos2d::CCObject* object);
    virtual void setDrawingFormat(cocos2d::CCObject* object);
    // Back to writing (the timer that ends the showing state).
    void setCanBePostNotification(float dt = 0.0f);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    // The edit box's delegate.
    void editBoxEditingDidBegin(cocos2d::extension::CCEditBox* editBox) override;
    void editBoxEditingDidEnd(cocos2d::extension::CCEditBox* editBox) override;
    void editBoxTextChanged(cocos2d::extension::CCEditBox* editBox, const std::string& text) override;
    void editBoxReturn(cocos2d::extension::CCEditBox* editBox) override;

    MyFontPanelMac* getFontPanel() const { return m_pFontPanel.get(); }
    MyColorPanelMac* getColorPanel() const { return m_pColorPanel.get(); }

private:
    void initUI(float width, float height);
    cocos2d::extension::CCEditBox* editBox() const;
    void tintColourButton(int tag, int red, int green, int blue);
    // Reads the dictionary's colour keys and writes `field` of the record with them, with commit.
    void writeColour(cocos2d::CCObject* object, uint32_t DRAWING_TEXT_FORMAT::*field, int buttonTag);
    // The showing rule of the bar's own controls: nothing while showing, else write with `commit`.
    template <typename Change> void writeField(Change&& change, bool commit);

    CanvasServices* m_pDrawView = nullptr;
    std::unique_ptr<MyFontPanelMac> m_pFontPanel;
    std::unique_ptr<MyColorPanelMac> m_pColorPanel;
    bool m_bCanBePostNotification = true;
    bool m_bLaidOut = false;
    // The layer's text as the bar last showed or sent it: what the box shows again after a refused edit.
    std::string m_sLayerText;
};
