// The workspace view's tools: the two modes, the three brushes, clear, undo and redo, zoom, the pan and
// move toggles, and the cursor that shows the brush's size over the panes. Every tool action does nothing
// before the first photo (a canvas scale of 0).
#include "view/QuillonView.h"

#include "library_resources.h"
#include "result/ShowImageView.h"
#include "scribble/ScribbleView.h"
#include "widgets/FloatSlider.h"
#include "widgets/RectangleMarkerView.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// How the brush's size on the screen grows with the slider's value.
constexpr double kBrushGrowth = 1.01;
// Divides the exponent in brushCircleDiameter, so the eraser's smaller value makes its circle grow
// faster per slider step than the two colour brushes' circles.
constexpr double kEraserGrowth = 0.85;
// The circle's diameter when the brush-size control is not a slider.
constexpr double kDefaultCircle = 20;
// Each zoom-in or zoom-out click moves the canvas scale by this much, then clamps it to the
// slider's bounds.
constexpr double kZoomStep = 0.1;
// The hot spot, in pixels from the top left, of the move cursor's picture (mat-cursor_move.png).
constexpr int kMoveCursorHotSpot = 13;

// Links a toolbar control's "tag" property to the paint status it selects and to its idle and
// active button pictures. changeBrushStatus finds the pressed control here, and resumeButtonImage
// puts back every idle picture.
struct BrushTool {
    int tag;
    int status;
    const char* picture;
    const char* activePicture;
};
constexpr BrushTool kBrushTools[] = {
    {QuillonView::kForegroundTag, ScribbleView::kToolGreen, "mat-green.png", "mat-green-a.png"},
    {QuillonView::kBackgroundTag, ScribbleView::kToolRed, "mat-red.png", "mat-red-a.png"},
    {QuillonView::kEraserTag, ScribbleView::kToolEraser, "mat-eraser.png", "mat-eraser-a.png"},
};

// Posts the named notification with no user info on the default center. The cut-out stop in
// onRectangle goes out this way.
void post(const char* name) {
    ui::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name));
}

} // namespace

namespace workspace {

// The scale appears twice: as a factor and, through its log, inside the exponent. With k near 1
// the two nearly cancel at radius 0. Example: scale 1, radius 1, a colour brush gives
// 2·exp(1/1.01) ≈ 5.38 px, and the eraser gives 2·exp(1/0.85) ≈ 6.49 px. Scale 2, radius 0 gives
// 4·exp(−0.693/1.01) ≈ 2.01 px.
double brushCircleDiameter(double scale, double radius, int paintStatus) {
    const double k = paintStatus == ScribbleView::kToolEraser ? kEraserGrowth : kBrushGrowth;
    return 2 * scale * std::exp((radius - std::log(scale)) / k);
}

// The picture is d+2 pixels wide, rounded up, so the 1-pixel outline drawn at (1,1) is not
// clipped. d = 20 gives a 22-pixel square, and a zero or negative d still gives at least 1. The
// eraser sets no brush, so its circle is an outline only.
QPixmap brushCirclePicture(double d, int paintStatus) {
    const int side = std::max(1, int(std::ceil(d + 2)));
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1, 1, d, d);
    if (paintStatus == ScribbleView::kToolGreen) painter.setBrush(QColor::fromRgbF(0, 1, 0, 0.5));
    if (paintStatus == ScribbleView::kToolRed) painter.setBrush(QColor::fromRgbF(1, 0, 0, 0.5));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(circle);
    return picture;
}

} // namespace workspace

// The status line's text while the view is in cut-out mode (set in onRectangle).
QString QuillonView::rectangleText() {
    return QStringLiteral(
        "Select a target:You should select the smallest possible rectangle that must be the "
        "SAME SIZE as the target object.");
}

QString QuillonView::fineTuningText() {
    return QStringLiteral("Fine-tuning is in processing. Transparent area could be erased using the "
                          "\u201c"
                          "Eraser"
                          "\u201d tool on the toolbox.");
}

// A canvas scale above 0 is the sign that a photo is loaded. With no scribble view the answer is
// false.
bool QuillonView::hasPhoto() const { return m_scribbleView && m_scribbleView->getCanvasScale() > 0; }

// ---- modes ----------------------------------------------------------------------------------------------

void QuillonView::onRectangle(QObject* sender) {
    if (!hasPhoto()) return;
    // A running cut stops even when the mode stays: the rectangle is about to change.
    post(workspace::kStopCutOutThreadNotification);
    // When the mode is already cut-out, only the stop above takes effect. Button pictures, status
    // text and scribbles stay as they are.
    if (m_scribbleView->getKestravMode() == kModeCutOut) return;
    setButtonPicture(qobject_cast<QWidget*>(sender), QStringLiteral("mat-rec-a.png"));
    setButtonPicture(viewWithTag(kTransparentTag), QStringLiteral("mat-alpha.png"));
    m_statusInfoLabel->setText(rectangleText());
    fitStatusInfoLabel();
    // The cut that clearScribble starts reads the rectangle: the mode and the rectangle come first.
    m_scribbleView->setKestravMode(kModeCutOut);
    // The marker view may be absent. The move button is assumed to exist.
    if (m_rectangleMarkerView) m_rectangleMarkerView->show();
    m_moveRectangleBtn->show();
    m_scribbleView->clearScribble();
}

// Switches to fine-tuning: marks this button active, hides the rectangle marker and its move
// button, and selects the eraser. Nothing happens when that mode is already on.
void QuillonView::onTransparent(QObject* sender) {
    if (!hasPhoto() || m_scribbleView->getKestravMode() == kModeFineTuning) return;
    setButtonPicture(qobject_cast<QWidget*>(sender), QStringLiteral("mat-alpha-a.png"));
    setButtonPicture(viewWithTag(kRectangleTag), QStringLiteral("mat-rec.png"));
    m_statusInfoLabel->setText(fineTuningText());
    fitStatusInfoLabel();
    m_scribbleView->setKestravMode(kModeFineTuning);
    if (m_rectangleMarkerView) m_rectangleMarkerView->hide();
    m_moveRectangleBtn->hide();
    QWidget* eraser = viewWithTag(kEraserTag);
    // The eraser control is passed only when it is a button. Otherwise brushAction gets nullptr,
    // and changeBrushStatus then leaves the pictures and the paint status alone.
    onEraser(qobject_cast<QAbstractButton*>(eraser) ? eraser : nullptr);
}

// ---- brushes --------------------------------------------------------------------------------------------

void QuillonView::brushAction(QObject* sender, int status, const char* brush) {
    // Choosing the brush that is already current does nothing. Only the two colour brushes change
    // the colour, so the eraser keeps the last colour chosen.
    if (!hasPhoto() || m_scribbleView->getPaintStatus() == status) return;
    changeBrushStatus(sender);
    if (status == ScribbleView::kToolGreen) m_scribbleView->changeColor(ScribbleView::kGreenColour);
    if (status == ScribbleView::kToolRed) m_scribbleView->changeColor(ScribbleView::kRedColour);
    m_scribbleView->changeBrush(brush);
}

// Both colour brushes use the same brush file. They differ only in status and colour.
void QuillonView::onForegroundBrush(QObject* sender) {
    brushAction(sender, ScribbleView::kToolGreen, "pen_1.bru");
}
void QuillonView::onBackgroundBrush(QObject* sender) {
    brushAction(sender, ScribbleView::kToolRed, "pen_1.bru");
}
void QuillonView::onEraser(QObject* sender) {
    brushAction(sender, ScribbleView::kToolEraser, "eraser_1.bru");
}

// A control with no "tag" property, or with a tag missing from kBrushTools, changes nothing. On a
// match all three pictures go back to idle first, so only one brush button looks active.
void QuillonView::changeBrushStatus(QObject* sender) {
    auto* control = qobject_cast<QWidget*>(sender);
    if (control == nullptr || !m_scribbleView) return;
    const QVariant tag = control->property("tag");
    for (const BrushTool& tool : kBrushTools) {
        if (!tag.isValid() || tag.toInt() != tool.tag) continue;
        resumeButtonImage();
        setButtonPicture(control, QString::fromLatin1(tool.activePicture));
        m_scribbleView->setPaintStatus(tool.status);
        return;
    }
}

void QuillonView::resumeButtonImage() {
    for (const BrushTool& tool : kBrushTools)
        setButtonPicture(viewWithTag(tool.tag), QString::fromLatin1(tool.picture));
}

// Unlike the brushes, clearing does not check for a photo and leaves that to the scribble view.
void QuillonView::onClear() {
    if (m_scribbleView) m_scribbleView->clearScribble();
}

// Reads the radius slider's value as a float. Without that slider, or without a scribble view,
// nothing changes.
void QuillonView::onRadius() {
    auto* slider = qobject_cast<FloatSlider*>(viewWithTag(kRadiusSliderTag));
    if (slider && m_scribbleView) m_scribbleView->changeBrushRadius(float(slider->doubleValue()));
}

void QuillonView::onUndo() {
    if (m_scribbleView) m_scribbleView->undo();
}

void QuillonView::onRedo() {
    if (m_scribbleView) m_scribbleView->redo();
}

// The opener gets this view's rectangle in global screen coordinates.
void QuillonView::onTutorial() {
    if (m_tutorialOpener) m_tutorialOpener(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

// ---- zoom -----------------------------------------------------------------------------------------------

void QuillonView::onFitToView() {
    // The slider's limits are refreshed only if the scribble view reports itself fitted after the
    // call.
    if (!m_scribbleView) return;
    m_scribbleView->onFitToView();
    showFittedZoomRange();
}

void QuillonView::onNormalView() {
    if (!m_scribbleView) return;
    m_scribbleView->onNormalView();
    // It fits first: after a resize while zoomed that fit is new, and so are the limits.
    showZoomRange();
}

void QuillonView::showFittedZoomRange() {
    if (m_scribbleView && m_scribbleView->isFitted()) showZoomRange();
}

// Before the first photo the slider keeps its range. Its value is set after both limits so it is
// not clamped to an old range.
void QuillonView::showZoomRange() {
    if (!m_scribbleView || m_scribbleView->getCanvasScale() <= 0) return;
    // The maximum first: every range holds 1, so the slider's range is never empty in between.
    m_sliderZoom->setMaxValue(m_scribbleView->zoomMaximum());
    m_sliderZoom->setMinValue(m_scribbleView->zoomMinimum());
    m_sliderZoom->setDoubleValue(m_scribbleView->getCanvasScale());
}

// Gated on an image path, not on the canvas scale. Example: scale 0.25 with a slider minimum of
// 0.2 gives 0.15, which is clamped to 0.2.
void QuillonView::onZoomOut() {
    if (!m_scribbleView || m_scribbleView->getImageFilePath().isEmpty()) return;
    m_fScale = float(double(m_scribbleView->getCanvasScale()) - kZoomStep);
    m_fScale = std::max(m_fScale, float(m_sliderZoom->minValue()));
    m_scribbleView->changeCanvasScale(m_fScale);
}

void QuillonView::onZoomIn() {
    if (!m_scribbleView || m_scribbleView->getImageFilePath().isEmpty()) return;
    m_fScale = float(double(m_scribbleView->getCanvasScale()) + kZoomStep);
    m_fScale = std::min(m_fScale, float(m_sliderZoom->maxValue()));
    m_scribbleView->changeCanvasScale(m_fScale);
}

void QuillonView::onZoomSlider() {
    if (m_scribbleView) m_scribbleView->changeCanvasScale(float(m_sliderZoom->doubleValue()));
}

int workspace::zoomPercent(float scale) {
    // A float holds about 7 significant digits: a relative nudge of 1e-6 lifts 89.99999761 (0.9f) to 90
    // and leaves a real 0.8999 at 89.
    constexpr double kFloatPrecision = 1e-6;
    const double percent = 100.0 * double(scale);
    // Truncation, not rounding: 1.5f gives "150", and 0.8999 stays 89.
    return int(std::trunc(percent + std::abs(percent) * kFloatPrecision));
}

// Runs on a notification. The label and the slider both follow the canvas scale, so a change made
// elsewhere also moves the slider.
void QuillonView::setZoomLabel(const ui::Notification&) {
    if (!m_scribbleView) return;
    const float s = m_scribbleView->getCanvasScale();
    m_zoomLabel->setText(QStringLiteral("%1%").arg(workspace::zoomPercent(s)));
    m_sliderZoom->setDoubleValue(s);
}

// ---- pan and move ---------------------------------------------------------------------------------------

void QuillonView::resumeMoveStatus() {
    // Turns both pan and rectangle-move off. The two toggles below call this first, so at most one
    // of them is ever on.
    if (!m_scribbleView) return;
    m_scribbleView->setPan(false);
    setButtonPicture(m_panBtn, QStringLiteral("mat-pan.png"));
    if (m_rectangleMarkerView) {
        m_rectangleMarkerView->setCanMove(false);
        setButtonPicture(m_moveRectangleBtn, QStringLiteral("mat-move.png"));
    }
}

void QuillonView::onPan() {
    if (!m_scribbleView || m_scribbleView->getImageFilePath().isEmpty()) return;
    // The state is read before resumeMoveStatus clears it, so the click flips it: on becomes off
    // and off becomes on, while rectangle-move always ends off.
    const bool panning = m_scribbleView->isPanningCanvas();
    resumeMoveStatus();
    m_scribbleView->setPan(!panning);
    setButtonPicture(m_panBtn, panning ? QStringLiteral("mat-pan.png") : QStringLiteral("mat-pan-a.png"));
}

void QuillonView::onMoveRectangle() {
    if (!m_rectangleMarkerView) return;
    // Same toggle pattern as onPan, gated on the marker view rather than on a photo.
    const bool moving = m_rectangleMarkerView->isCanMove();
    resumeMoveStatus();
    m_rectangleMarkerView->setCanMove(!moving);
    setButtonPicture(m_moveRectangleBtn,
                     moving ? QStringLiteral("mat-move.png") : QStringLiteral("mat-move-a.png"));
}

// ---- cursor ---------------------------------------------------------------------------------------------

QPoint QuillonView::trackingPoint(const QPointF& windowPoint) const {
    // Maps a window point into this view, shifted by m_trackingOrigin: the frame in which
    // m_trackingAreas and the result view's areas are given.
    return (windowPoint - QPointF(mapTo(window(), QPoint(0, 0)))).toPoint() + m_trackingOrigin;
}

void QuillonView::trackMouse(const QPointF& windowPoint) {
    const QPoint l = trackingPoint(windowPoint);
    // The index of the first area holding the point, or −1 outside all of them. Moves inside one
    // area return early, so the cursor is rebuilt only on crossing an edge.
    int area = -1;
    for (int i = 0; i < m_trackingAreas.size() && area < 0; ++i)
        if (m_trackingAreas[i].contains(l)) area = i;
    if (area == m_hoveredArea) return;
    m_hoveredArea = area;
    // Crossing an area's edge updates the cursor at once, and again once the panes have settled.
    setCursorAt(windowPoint);
    if (m_scribbleView)
        ui::performAfterDelay(this, kCursorDelay, [this, windowPoint] { setCursorAt(windowPoint); });
}

QCursor QuillonView::brushCircleCursor(int status) const {
    double d = kDefaultCircle;
    if (auto* slider = qobject_cast<FloatSlider*>(viewWithTag(kRadiusSliderTag)))
        d = workspace::brushCircleDiameter(m_scribbleView->getCanvasScale(), slider->doubleValue(), status);
    // The hot spot sits at half the diameter, so the circle is centred on the pointer. The default
    // 20 gives (10, 10) in a 22-pixel picture.
    return QCursor(workspace::brushCirclePicture(d, status), int(d / 2), int(d / 2));
}

void QuillonView::setCursorAt(const QPointF& windowPoint) {
    const QPoint l = trackingPoint(windowPoint);
    const bool inArea = std::any_of(m_trackingAreas.begin(), m_trackingAreas.end(),
                                    [&](const QRect& r) { return r.contains(l); });
    // Precedence from here on: outside every area, or without a scribble view, the arrow; over the
    // result view's controls, the arrow; over the pane while the visible marker can move, the move
    // cursor; while panning, the open hand; otherwise the cursor that fits the paint status.
    if (!inArea || !m_scribbleView) return setCursor(Qt::ArrowCursor);
    if (m_showImageView) {
        const QList<QRect>& controls = m_showImageView->trackingAreas();
        if (std::any_of(controls.begin(), controls.end(), [&](const QRect& r) { return r.contains(l); }))
            return setCursor(Qt::ArrowCursor);
    }
    // The scribble view's rectangle, moved into the same frame as the point.
    const QRect pane(m_scribbleView->mapTo(this, QPoint(0, 0)) + m_trackingOrigin, m_scribbleView->size());
    if (m_rectangleMarkerView && !m_rectangleMarkerView->isHidden() && m_rectangleMarkerView->isCanMove() &&
        pane.contains(l)) {
        const QImage picture = myLibraryImageNamed(QStringLiteral("mat-cursor_move.png"));
        // When the move picture cannot be loaded, the standard size-all cursor is used instead.
        if (picture.isNull()) return setCursor(Qt::SizeAllCursor);
        return setCursor(QCursor(QPixmap::fromImage(picture), kMoveCursorHotSpot, kMoveCursorHotSpot));
    }
    if (m_scribbleView->isPanningCanvas()) return setCursor(Qt::OpenHandCursor);
    switch (const int status = m_scribbleView->getPaintStatus()) {
    case ScribbleView::kToolNone:
        return setCursor(Qt::ArrowCursor);
    case ScribbleView::kToolGreen:
    case ScribbleView::kToolRed:
    case ScribbleView::kToolEraser:
        return setCursor(brushCircleCursor(status));
    // An unknown paint status leaves the current cursor as it is.
    default:
        return;
    }
}
