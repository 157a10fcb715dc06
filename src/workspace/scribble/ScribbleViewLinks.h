// What the scribble view calls on the views it is linked with: the result pane, the target rectangle and
// the workspace view that holds them. The scribble view holds each through these interfaces without owning
// it; the program's views (ShowImageView, RectangleMarkerView, QuillonView) implement them, directly or
// through a thin adapter. Main thread only, except where a member says otherwise.
#pragma once

#include "YUpFrame.h"

#include "platform/ui/rgba_image.h"

#include <QSize>
#include <QSizeF>

#include <optional>

class QWidget;
class ShowImageView;
class RectangleMarkerView;

namespace workspace {

// The result pane (ShowImageView).
class ResultPane {
public:
    virtual ~ResultPane() = default;

    // Shows a cut-out (premultiplied RGBA, working size), or nothing for a null image.
    virtual void setImage(const ui::RgbaImage& image) = 0;
    // Asks for a redisplay.
    virtual void refresh() = 0;
    // The photo's working size in pixels.
    virtual void setImageSize(QSize size) = 0;
    // The transparent (checkerboard) background.
    virtual void onTransparentBackground() = 0;
    // The cut algorithm: 1 GrabCut, 2 OneCut.
    virtual void setImageCutAlgorithm(int algorithm) = 0;
    virtual int getImageCutAlgorithm() const = 0;
    virtual void hideCutAlgorithm(bool hide) = 0;
    // Moves the background by half the window's resize (points).
    virtual void changebgImageOffset(float dx, float dy) = 0;
    // Fits the background photo into the area a fitted photo lies in, as its import does; the photo's own
    // background goes exactly under the photo while the photo shows fitted. After the photo's rectangle.
    virtual void fitBackground() = 0;
    // Where the photo lies in the scribble pane (points, y up).
    virtual void changeImageRect(const ViewRect& rect) = 0;
    // The cancel flag of a full-size filtering. Any thread.
    virtual void cancelDrawFiltersInThread(bool cancel) = 0;
};

// The target rectangle (RectangleMarkerView), in the scribble pane's points, y up.
class TargetRectangle {
public:
    virtual ~TargetRectangle() = default;

    virtual void setRectangleRect(const ViewRect& rect) = 0;
    virtual ViewRect getRectangleRect() const = 0;
};

// The workspace view (QuillonView) two levels above the scribble pane: the canvas origin is placed from
// its centre, it holds the brush-size slider, and its bars and texts lie over the panes' edges.
class WorkspaceView {
public:
    virtual ~WorkspaceView() = default;

    // The workspace view's frame size in points.
    virtual QSizeF frameSize() const = 0;
    // A point of the scribble pane (points, y up) in the workspace view's coordinates (y up).
    virtual ViewPoint convertFromScribblePane(const ViewPoint& inPane) const = 0;
    // The value of the brush-size slider (the control of tag 50) when that control is a slider.
    virtual std::optional<float> brushSizeSliderValue() const = 0;
    // The bands along the scribble pane's top and bottom that a fitted photo keeps clear of.
    virtual CoveredBands coveredBands() const { return {}; }
};

// The program's views behind the interfaces above; each holds the view without owning it.
class ShowImageViewLink final : public ResultPane {
public:
    explicit ShowImageViewLink(ShowImageView* view) : m_view(view) {}

    void setImage(const ui::RgbaImage& image) override;
    void refresh() override;
    void setImageSize(QSize size) override;
    void onTransparentBackground() override;
    void setImageCutAlgorithm(int algorithm) override;
    int getImageCutAlgorithm() const override;
    void hideCutAlgorithm(bool hide) override;
    void changebgImageOffset(float dx, float dy) override;
    void fitBackground() override;
    void changeImageRect(const ViewRect& rect) override;
    void cancelDrawFiltersInThread(bool cancel) override;

private:
    ShowImageView* m_view;
};

class RectangleMarkerViewLink final : public TargetRectangle {
public:
    explicit RectangleMarkerViewLink(RectangleMarkerView* view) : m_view(view) {}

    void setRectangleRect(const ViewRect& rect) override;
    ViewRect getRectangleRect() const override;

private:
    RectangleMarkerView* m_view;
};

} // namespace workspace
