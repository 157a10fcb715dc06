// The layer position bar: the layer-move tool's property bar. A switch "Auto Selection" makes a touch on
// the canvas pick the layer under it; a slider "Layer Alpha" sets the active layer's opacity. Both act on
// the canvas view through its services.
//
// - The switch is a button whose highlight shows the state: every touch up inside flips it (it starts
//   off) and tells the canvas view. The bar never reads it back.
// - The slider's value v (0 to 1) stands for the alpha int(v * 255) (cut). Moving it previews the alpha,
//   a release (inside or outside the slider) sends the last one again as final.
// - refreshLayerAlpha, the observer of "notificationLayerPosSetLayerAlpha" (its payload is not read), asks
//   the canvas view for the active layer's alpha and sets the slider to a / 255, which previews it back;
//   a negative answer (no active layer) leaves the slider alone.
// - Layout (setContentSize, height h, every item centred at y = h / 2 + 1, S = 60): the tool's icon at 30;
//   "Auto Selection" from 71; the switch from 160; "Layer Alpha" centred at 310; the slider (its track
//   stretched 1.5 times, touch priority -12) centred at 480.
//
// Ownership: the bar owns its controls (children); the services are not owned (SetView before the bar is
// shown; without them the actions change only the bar). Thread: main only.
#pragma once

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"

class CanvasServices;
class CCMyControlSlider;

namespace cocos2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class LayerPosBar : public CIBar {
public:
    LayerPosBar() = default;
    ~LayerPosBar() override;
    // A new bar, autoreleased; its owner sizes it (setContentSize) once.
    static LayerPosBar* create();

    void SetView(CanvasServices* view) { m_pDrawView = view; }
    void setContentSize(const cocos2d::CCSize& size) override;
    // The layout for a bar `height` high (x is not used).
    void initUI(float x, float height);

    // The switch's action (touch up inside).
    void checkAutoSelectLayer(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The slider's action (value changed, touch up inside, touch up outside).
    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void refreshLayerAlpha(cocos2d::CCObject* object);

    bool isAutoSelectLayer() const { return m_bAutoSelectLayer; }
    CCMyControlSlider* getAlphaSlider() const { return m_pAlphaSlider; }
    cocos2d::extension::CCControlButton* getAutoSelectButton() const { return m_pAutoSelectButton; }

private:
    void makeChildren();

    CanvasServices* m_pDrawView = nullptr;
    CCMyControlSlider* m_pAlphaSlider = nullptr;
    cocos2d::extension::CCControlButton* m_pAutoSelectButton = nullptr;
    bool m_bAutoSelectLayer = false;
    cocos2d::CCSprite* m_pIcon = nullptr;
    cocos2d::CCLabelTTF* m_pAutoSelectLabel = nullptr;
    cocos2d::CCLabelTTF* m_pAlphaLabel = nullptr;
};
