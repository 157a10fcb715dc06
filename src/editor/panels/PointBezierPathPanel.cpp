// The text path panel.
#include "PointBezierPathPanel.h"

#include "text_editing.h"

#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCCallFunc.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDelayTime.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCSequence.h"

#include <cstdio>
#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Scale between canvas and screen: Mapping turns a view w canvas pixels wide into this many screen
// units.
constexpr float kCanvasTexture = 2048;
constexpr float kBackdropWidth = 226;
constexpr float kBackdropInset = 2;
constexpr float kPresetWidth = 74;
// Presets sit three per row, in columns at x 40, 115 and 190.
constexpr float kPresetColumnX = 40, kPresetColumnStep = 75;
constexpr float kLabelX = 245, kSliderX = 387;
constexpr float kPathLabelSize = 14;
// One row per coordinate of the four path points, in kFields order.
constexpr int kRows = 8;

// Shown until the first posted update or slider move replaces them.
const char* const kInitialLabels[kRows] = {"p[0].x: 0",   "p[0].y: 0", "p[1].x: 0",   "p[1].y: 0",
                                           "p[2].x: 800", "p[2].y: 0", "p[3].x: 800", "p[3].y: 0"};

// The record's fields in row order: p[0].x, p[0].y, ... p[3].y.
float DRAWING_TEXT_FORMAT::*const kFields[kRows] = {&DRAWING_TEXT_FORMAT::BPx0, &DRAWING_TEXT_FORMAT::BPy0,
                                                    &DRAWING_TEXT_FORMAT::BPx1, &DRAWING_TEXT_FORMAT::BPy1,
                                                    &DRAWING_TEXT_FORMAT::BPx2, &DRAWING_TEXT_FORMAT::BPy2,
                                                    &DRAWING_TEXT_FORMAT::BPx3, &DRAWING_TEXT_FORMAT::BPy3};

// Row 5 gives pointBezierPath_2_y: row / 2 is the point, and the row's parity is the axis.
std::string PointKey(int row) {
    return "pointBezierPath_" + std::to_string(row / 2) + (row % 2 == 0 ? "_x" : "_y");
}

// Truncates toward zero rather than flooring: 3.7 gives 3 and -3.7 gives -3.
float Cut(float value) { return static_cast<float>(static_cast<int>(value)); }

} // namespace

// Each preset holds the offsets of p1, p2 and p3 from p0, which onButton adds to p0; the index is
// the button's tag minus 1.
const std::array<PointBezierPathPanel::Preset, PointBezierPathPanel::kPresetCount>
    PointBezierPathPanel::kPresets = {{
        {50, 0, 700, 0, 800, 0},
        {-142, 399, 598, 399, 456, 0},
        {-238, 507, 384, 507, 146, 0},
        {383, 259, 417, 259, 800, 0},
        {212, -162, 588, -162, 800, 0},
        {383, -298, 417, -298, 800, 0},
        {312.92f, 236.73f, 341.3f, -241.35f, 684.34f, 19.3f},
        {242.95f, 425.2f, 246.53f, -351.8f, 455.88f, 50.48f},
        {-420.62f, -237.91f, -420.12f, -476.42f, 44.82f, -637.19f},
        {525.26f, 9.96f, 529.91f, -509.3f, 0, -509.3f},
        {515.3f, 0, 516.37f, 548.87f, 0, 548.13f},
        {497.53f, -156.7f, 601.77f, -199.58f, 785.31f, -240.85f},
        {497.53f, 184.7f, 601.77f, 240.19f, 785.31f, 287.72f},
        {-0.69f, -208.88f, -2.68f, -387.13f, 0.3f, -571.92f},
    }};

PointBezierPathPanel::PointBezierPathPanel() { setClassName("PointBezierPathPanel"); }

// Children go first; observers and other teardown are left to the base.
PointBezierPathPanel::~PointBezierPathPanel() { removeAllChildren(); }

// Not through init(), which would lay the panel out for the window's size: the owner sizes it once.
PointBezierPathPanel* PointBezierPathPanel::create() {
    auto* panel = new PointBezierPathPanel;
    panel->autorelease();
    return panel;
}

void PointBezierPathPanel::setContentSize(const CCSize& size) {
    // removeButtonDone runs on every resize, but initUI builds the controls only once, so later
    // sizes keep the first layout.
    CIPanel::setContentSize(size);
    removeButtonDone();
    initUI(size.width, size.height);
}

void PointBezierPathPanel::initUI(float, float height) {
    // Until this is set, setPathType ignores posted updates because there are no sliders to move.
    if (m_bLaidOut) return;
    m_bLaidOut = true;
    // The height below the panel bar, shared by the preset grid and the eight rows.
    const float content = height - getPanelBarHeight();
    const auto whole = [](float w, float h) { return CCRect(0, 0, w, h); };
    if (CCScale9Sprite* backdrop = NineSliceFromPicture("text_bPathBG.png", whole)) {
        backdrop->setPreferredSize(CCSize(kBackdropWidth, content));
        backdrop->setAnchorPoint(CCPoint(0, 0));
        backdrop->setPosition(CCPoint(kBackdropInset, kBackdropInset));
        addChild(backdrop);
    }
    // Preset height: the area less 8, split into five rows with 1-point gaps; content 408 gives k
    // 80.
    const float k = (content - 8) / 5;
    for (int i = 0; i < kPresetCount; ++i) {
        char picture[32];
        // Pictures are numbered from 1: preset 0 uses text_bPathType1.png.
        std::snprintf(picture, sizeof picture, "text_bPathType%d.png", i + 1);
        CCControlButton* preset = text_editing::PictureButton(
            picture, nullptr, this, cccontrol_selector(PointBezierPathPanel::onButton));
        // A missing picture skips only that preset; the others keep their grid positions.
        if (!preset) continue;
        preset->setPreferredSize(CCSize(kPresetWidth, k));
        preset->setAdjustBackgroundImage(false);
        // Column i % 3, row i / 3 counted down from the top: with content 408 and k 80, preset 4
        // sits at x 115, y 408 - 81 - 40 = 287.
        preset->setPosition(CCPoint(kPresetColumnX + kPresetColumnStep * (i % 3),
                                    Cut(content - static_cast<float>(i / 3) * (k + 1) - k / 2)));
        // Tag i + 1 lets onButton pick kPresets[tag - 1], and tag 0 never names a preset.
        addChild(preset, 0, i + 1);
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float q = content / kRows;
    for (int r = 0; r < kRows; ++r) {
        // Row 0 is at the top: with content 400 and q 50, row 0 is centred at y 375 and row 7 at
        // 25.
        const float y = q * static_cast<float>(kRows - 1 - r) + q / 2;
        CCLabelTTF* label = text_editing::PanelLabel(kInitialLabels[r], kPathLabelSize);
        label->setColor(ccc3(0, 0, 0));
        label->setAnchorPoint(CCPoint(0, 0.5f));
        label->setPosition(CCPoint(kLabelX, y));
        addChild(label, 0, kTagFirstLabel + r);
        CCMyControlSlider* slider =
            text_editing::PropertySlider(0, r % 2 == 0 ? visible.width : visible.height, 0, this,
                                         cccontrol_selector(PointBezierPathPanel::sliderChanged));
        if (!slider) continue;
        slider->setPosition(CCPoint(kSliderX, y));
        addChild(slider, 0, kTagFirstSlider + r);
    }
}

// ---- screen and canvas ----

float PointBezierPathPanel::Mapping::toScreenX(float px) const {
    // The offset from the view centre is scaled by kCanvasTexture over the view side, then placed
    // from the screen centre: cx 0, w 4096, vw 1024 and px 1000 give 1000 * 0.5 + 512 = 1012.
    return Cut((px - static_cast<float>(cx)) * kCanvasTexture / w + vw / 2);
}
float PointBezierPathPanel::Mapping::toScreenY(float py) const {
    return Cut((py - static_cast<float>(cy)) * kCanvasTexture / h + vh / 2);
}
float PointBezierPathPanel::Mapping::toCanvasX(float sx) const {
    // The inverse of toScreenX, up to truncation: sx 1012 gives 0 + 500 * 2 = 1000.
    return Cut(static_cast<float>(cx) + (sx - vw / 2) * w / kCanvasTexture);
}
float PointBezierPathPanel::Mapping::toCanvasY(float sy) const {
    return Cut(static_cast<float>(cy) + (sy - vh / 2) * h / kCanvasTexture);
}

// A view of no size (no document) maps nothing rather than dividing by it.
std::optional<PointBezierPathPanel::Mapping> PointBezierPathPanel::mapping() const {
    if (!m_pDrawView) return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    m_pDrawView->getPos(&x, &y, &w, &h);
    if (w <= 0 || h <= 0) return std::nullopt;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    // The centre is truncated to int, so an odd side puts it half a pixel off: x 0 and w 5 give cx
    // 2.
    return Mapping{static_cast<int>(static_cast<float>(x) + static_cast<float>(w) / 2),
                   static_cast<int>(static_cast<float>(y) + static_cast<float>(h) / 2),
                   static_cast<float>(w),
                   static_cast<float>(h),
                   visible.width,
                   visible.height};
}

// ---- actions ----

void PointBezierPathPanel::onButton(CCObject* sender, CCControlEvent) {
    const auto* node = dynamic_cast<CCNode*>(sender);
    const int tag = node ? node->getTag() : 0;
    // Tags outside 1..kPresetCount, such as a label's, a slider's or a non-node's, are ignored.
    if (tag < 1 || tag > kPresetCount || !m_pDrawView) return;
    const Preset& preset = kPresets[static_cast<size_t>(tag - 1)];
    DRAWING_TEXT_FORMAT f = m_pDrawView->getLayerTextDrawingFormat(-1);
    // p0 is truncated before the offsets are added: p0.x 10.6 with an offset of 50 puts p1.x at
    // 60.
    f.BPx0 = Cut(f.BPx0);
    f.BPy0 = Cut(f.BPy0);
    f.BPx1 = f.BPx0 + preset.dx1;
    f.BPy1 = f.BPy0 + preset.dy1;
    f.BPx2 = f.BPx0 + preset.dx2;
    f.BPy2 = f.BPy0 + preset.dy2;
    f.BPx3 = f.BPx0 + preset.dx3;
    f.BPy3 = f.BPy0 + preset.dy3;
    // A preset is a deliberate choice: it writes in the showing state as well.
    m_pDrawView->setLayerTextDrawingFormat(&f, true);

    // Without a mapping the format is still written; only the sliders are left where they were.
    const std::optional<Mapping> map = mapping();
    if (!map) return;
    CCDictionary* points = CCDictionary::create();
    for (int r = 0; r < kRows; ++r) {
        const float value = f.*kFields[r];
        points->setObject(CCFloat::create(r % 2 == 0 ? map->toScreenX(value) : map->toScreenY(value)),
                          PointKey(r));
    }
    // Goes through the posted-update path, which holds back sliderChanged's writes while the
    // sliders move, so the format is not written a second time.
    setPathType(points);
}

void PointBezierPathPanel::sliderChanged(CCObject* sender, CCControlEvent event) {
    const auto* slider = dynamic_cast<CCControlSlider*>(sender);
    const int row = slider ? slider->getTag() - kTagFirstSlider : -1;
    if (row < 0 || row >= kRows || !m_pDrawView) return;
    DRAWING_TEXT_FORMAT f = m_pDrawView->getLayerTextDrawingFormat(-1);
    const std::optional<Mapping> map = mapping();
    const float value = slider->getValue();
    // The label follows the slider even when there is no mapping to write through.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagFirstLabel + row))) {
        char text[64];
        // The screen value with two decimals: row 3 at 12.5 reads p[1].y: 12.50.
        std::snprintf(text, sizeof text, "p[%d].%c: %0.2f", row / 2, row % 2 == 0 ? 'x' : 'y', value);
        label->setString(text);
    }
    if (!map) return;
    // Only this row's field is replaced; the others keep what the draw view returned.
    f.*kFields[row] = row % 2 == 0 ? map->toCanvasX(value) : map->toCanvasY(value);
    // While setPathType's hold is on, slider moves update only the labels.
    if (!m_bCanBePostNotification) return;
    // SliderCommit turns the control event into no write, or into a write whose flag is the
    // returned bool.
    if (const std::optional<bool> commit = text_editing::SliderCommit(event))
        m_pDrawView->setLayerTextDrawingFormat(&f, *commit);
}

void PointBezierPathPanel::setPathType(CCObject* object) {
    if (!m_bLaidOut) return;
    const auto* points = dynamic_cast<CCDictionary*>(object);
    std::array<float, kRows> values{};
    for (int r = 0; r < kRows; ++r) {
        const std::optional<float> value = text_editing::PostedFloat(points, PointKey(r).c_str());
        // If any of the eight keys yields no value, no slider is touched.
        if (!value) return;
        values[static_cast<size_t>(r)] = *value;
    }
    // The hold stops the sliders' own change events from writing back into the document during
    // this update.
    m_bCanBePostNotification = false;
    for (int r = 0; r < kRows; ++r)
        if (auto* slider = dynamic_cast<CCControlSlider*>(getChildByTag(kTagFirstSlider + r)))
            slider->setValue(values[static_cast<size_t>(r)]);
    // The hold lasts kShowingSeconds; a second update within that time starts another delayed
    // release, and the first release to fire ends the hold.
    runAction(CCSequence::createWithTwoActions(
        CCDelayTime::create(kShowingSeconds),
        CCCallFunc::create(this, callfunc_selector(PointBezierPathPanel::setCanBePostNotification))));
}

void PointBezierPathPanel::setCanBePostNotification() { m_bCanBePostNotification = true; }
