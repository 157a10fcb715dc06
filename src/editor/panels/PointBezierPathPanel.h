// The text path panel: the cubic Bezier path p[0] .. p[3] along which a text layer's line is laid out
// (the record's BPx0, BPy0 .. BPx3, BPy3, canvas px).
//
// - Fourteen preset buttons (tags 1 to 14, "text_bPathType<tag>.png"): p[0] cut to whole canvas px and
//   stored back, p[1] .. p[3] at the preset's fixed offsets from it; one recorded change, written in
//   either state; then the sliders show the new points.
// - Eight sliders (tags 101 + r, r = 2 j + (0 for x, 1 for y) for point j) in screen points: with
//   (X, Y, W, H) the visible canvas rectangle, cx = int(X + W / 2), cy = int(Y + H / 2) and (VW, VH) the
//   visible size, s = int((p - c) * 2048 / W + V / 2) and back p = int(c + (s - V / 2) * W / 2048) (H,
//   VH for y). A slider previews while it moves and records one change on release; its label (201 + r)
//   shows its screen value. The ranges are 0 .. VW and 0 .. VH at layout time; a point off the view
//   shows its slider held at the end, and the layer keeps its point until that slider moves.
// - setPathType (the canvas view's post, and each preset) shows eight screen values without writing; the
//   sliders write again 0.5 s later (each post starts its own delay: the first to end ends the pause).
// - Without a usable view rectangle (no document, a size of 0) nothing is mapped and the sliders write
//   nothing; a preset still writes its points.
// - Layout (setContentSize, C = height - the title bar's): the backdrop "text_bPathBG.png" 226 x C at
//   (2, 2); preset i centred at (40 + 75 (i mod 3), int(C - (i div 3)(k + 1) - k / 2)), 74 x k with
//   k = (C - 8) / 5; row r of labels (left edge x = 245) and sliders (centre x = 387) at
//   y = C / 8 (7 - r) + C / 16. Children are made by the first layout; the owner sizes the panel once.
//
// Ownership: the panel owns its children; the canvas view is not owned. Thread: main only.
#pragma once

#include "CanvasServices.h"

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"

#include <array>
#include <optional>

class PointBezierPathPanel : public CIPanel {
public:
    static constexpr int kPresetCount = 14;
    static constexpr int kTagFirstSlider = 101;
    static constexpr int kTagFirstLabel = 201;
    static constexpr float kShowingSeconds = 0.5f;
    // The offsets of p[1], p[2] and p[3] from p[0] of preset tag t, at index t - 1.
    struct Preset {
        float dx1, dy1, dx2, dy2, dx3, dy3;
    };
    static const std::array<Preset, kPresetCount> kPresets;

    PointBezierPathPanel();
    ~PointBezierPathPanel() override;
    // A new panel; autoreleased.
    static PointBezierPathPanel* create();

    void SetView(CanvasServices* view) { m_pDrawView = view; }
    void setContentSize(const cocos2d::CCSize& size) override;

    // The presets' action; a sender of another tag does nothing.
    void onButton(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The sliders' action.
    void sliderChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Observer: {"pointBezierPath_<i>_x", "pointBezierPath_<i>_y"} for i 0 to 3, CCFloat screen points; a
    // dictionary missing one of them (or holding a number that is not finite) is ignored whole.
    virtual void setPathType(cocos2d::CCObject* object);
    void setCanBePostNotification();
    bool canBePostNotification() const { return m_bCanBePostNotification; }

private:
    // The visible canvas rectangle's centre and size with the visible size, as the mapping uses them.
    struct Mapping {
        int cx, cy;
        float w, h, vw, vh;
        float toScreenX(float px) const;
        float toScreenY(float py) const;
        float toCanvasX(float sx) const;
        float toCanvasY(float sy) const;
    };
    std::optional<Mapping> mapping() const;
    void initUI(float width, float height);

    CanvasServices* m_pDrawView = nullptr;
    bool m_bCanBePostNotification = true;
    bool m_bLaidOut = false;
};
