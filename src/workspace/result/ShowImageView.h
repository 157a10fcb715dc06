// The result pane: shows the current cut-out exactly where the photo lies in the scribble pane, over the
// background the user chose (a transparent checkerboard, a plain colour, the photo itself or a dropped
// photo, each photo with its own filters), holds the switch between the two cut algorithms and the filter
// controls of the background and of the cut-out, and passes its mouse events on to the scribble pane so
// strokes can be drawn on either pane.
//
// Geometry is y up (workspace::ViewRect), in points of this view, as the scribble pane computes it.
// Every member runs on the main thread except cancelDrawFiltersInThread and isDrawFiltersCancelled. The
// filter previews are rendered off the main thread (PreviewRenderer); the newest request wins.
#pragma once

#include "workspace/YUpFrame.h"
#include "workspace/result/FilterChain.h"
#include "workspace/result/ResultExporter.h"

#include "platform/imaging/filter_image.h"
#include "platform/ui/rgba_image.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class FilterChainSide;
class FloatSlider;
class PreviewRenderer;
class QColorDialog;
class QComboBox;
class QPushButton;
class ScribblePane;
class SegmentedControl;

namespace ui {
struct Notification;
}

namespace workspace {

// A control of a row: the width it asks for and the least it still works at; a stretching control also
// takes whatever room the row has left over.
struct RowControl {
    int preferred = 0;
    int least = 0;
    bool stretch = false;
};

// The widths of a row of controls fitted into `room` points, `gap` points apart. While the preferred widths
// fit, each control has its own and the stretching ones share the rest; then all shrink toward their least
// widths, each in proportion to what it can give; then controls go from the end of the row until the others
// fit at their least widths. A width of 0 is a control not shown.
QList<int> fitRow(const QList<RowControl>& controls, int room, int gap);

// The result pane's controls, sized as the widgets ask (sizes below come from their size hints).
struct ResultControlSizes {
    QList<RowControl> backgroundButtons; // "Transparent", "Color", "Photo", "Dropped Photo"
    RowControl filterPopup, parameterPopup, slider;
    int buttonHeight = 0, popupHeight = 0, sliderHeight = 0;
    QSize algorithmSwitch;
};

// Where the result pane's controls lie in a pane `width` x `height` points: the algorithm switch at the top
// right; along the bottom, in two rows of half the control band, the background buttons followed by the
// background's filter panel, and under them the cut-out's filter panel across the pane. A narrow pane
// shrinks the controls, then leaves out what no longer fits from the end of each row (the background's
// slider, parameter popup and filter popup, then the buttons from "Dropped Photo"); a row or the switch
// that does not fit in height is left out whole. The filters' rectangles are in their panel's coordinates;
// a null rectangle is a control not shown. Nothing shown overlaps another or leaves the pane (or panel).
struct ResultControlsLayout {
    QRect algorithmSwitch;
    QList<QRect> backgroundButtons;
    QRect backgroundPanel;
    QList<QRect> backgroundFilter; // filter popup, parameter popup, slider
    QRect foregroundPanel;
    QList<QRect> foregroundFilter;
};
ResultControlsLayout resultControlsLayout(int width, int height, const ResultControlSizes& sizes);

// Puts a control at `at` in its parent or, for a null rectangle, just below the parent's bottom edge: out
// of sight, while it keeps its own shown or hidden state.
void placeOrPutAway(QWidget* control, const QRect& at, QSize awaySize);

} // namespace workspace

class ShowImageView : public QWidget {
    Q_OBJECT

public:
    // Background modes.
    static constexpr int kBackgroundNone = 0;        // none chosen yet: checkerboard
    static constexpr int kBackgroundTransparent = 1; // checkerboard
    static constexpr int kBackgroundColor = 2;       // m_backgroundColor over the cut-out's rectangle
    static constexpr int kBackgroundPhoto = 3;       // the photo itself, filtered
    static constexpr int kBackgroundDropped = 4;     // a dropped photo, filtered
    // Cut algorithms, as the scribble pane's jobs know them.
    static constexpr int kGrabCut = 1;
    static constexpr int kOneCut = 2;
    // Height of the band of controls along the bottom of the pane, in points.
    static constexpr int kControlBand = 68;

    explicit ShowImageView(QWidget* parent = nullptr);
    ~ShowImageView() override;

    // Links and plain setters.
    void setScribbleView(ScribblePane* scribbleView) { m_scribbleView = scribbleView; }
    void setImageSize(QSize workingSize) { m_imageSize = workingSize; } // the photo's working size, pixels
    void changeScale(float scale) { m_fScale = scale; }

    // Records the algorithm switch's area (window coordinates, Qt's) for the workspace's cursor;
    // removeTrackingAreas forgets them.
    void addTrackingArea();
    void removeTrackingAreas() { m_trackingAreas.clear(); }
    const QList<QRect>& trackingAreas() const { return m_trackingAreas; }

    // --- Display ---
    // Shows a new cut-out (premultiplied RGBA at the working size; the pane keeps its own copy, each colour
    // at most its alpha, as a saved file keeps it), or none with a null image. The cut-out's filter goes
    // back to "Null" with an empty chain on a following turn of the event loop. The caller asks for the
    // redraw.
    void setImage(const ui::RgbaImage& image);
    // One redraw: nothing more while one is pending.
    void refresh();
    // Where the cut-out is drawn (the photo's rectangle in the scribble pane); redrawn 0.2 s later.
    void changeImageRect(const workspace::ViewRect& rect);
    // Moves the background's display rectangle (the window was resized by twice this much).
    void changebgImageOffset(float dx, float dy);
    // Fits the background photo into the area where the scribble pane fits the photo (the whole pane
    // without a scribble pane) and centres it there. The photo's own background, while the photo shows
    // fitted, lies exactly where the cut-out is drawn: the cut-out covers its own copy. Nothing without a
    // background photo. Call it after the cut-out's rectangle has changed.
    void fitBackground();

    // --- Cut algorithm switch (segment 0 OneCut, segment 1 GrabCut) ---
    void onCutAlgorithmSwitch(int segment);
    void setImageCutAlgorithm(int algorithm);
    int getImageCutAlgorithm() const { return m_nCutAlgorithm; }
    void setSegmentUIImage();
    void hideCutAlgorithm(bool hide);

    // --- Backgrounds ---
    void setBackgroundMode(int mode) { m_nBackgroundMode = mode; }
    int getBackgroundMode() const { return m_nBackgroundMode; }
    void onTransparentBackground();
    void onColorBackground(); // brings up the shared colour panel aimed at changeColor
    void changeColor(const QColor& color);
    void onImageBackground();
    void onDragedBackgroundPhoto();
    // Observer of "setBackgroundImage": the first dropped path becomes the background.
    void setBackgroundImage(const ui::Notification& notification);
    // Reads the background photo at `path`, fits it as fitBackground does and applies the default filter.
    void dealOpenBgImage(const QString& path);
    // Fits a size into the area a background photo is fitted into (fitBackground), scaling it up or down;
    // always true.
    bool resetImageSize(int* width, int* height) const;
    // Installs a new background (its pixels `from`, shown in `to`) and applies "Disc Blur".
    void setImageBackground(const imaging::FilterImage& image, const workspace::ViewRect& from,
                            const workspace::ViewRect& to);

    // --- Filter controls' actions ---
    void onFilter();
    void onFilterPara();
    void onFilterSlider();
    void onForegroundFilter();
    void onForegroundFilterPara();
    void onForegroundFilterSlider();
    // Resets the cut-out's filter controls and empties its chain.
    void refreshFilterUI();

    // Copies of the two chains (values on the full-size image), for a job on another thread.
    FilterChain backgroundFiltersInfo() const;
    FilterChain foregroundFiltersInfo() const;

    // Waits for the filter previews asked so far and shows them (before an export reads them).
    void finishFilterPreviews();
    bool filterPreviewsPending() const;

    // The stop flag of a full-size filtering; any thread.
    void cancelDrawFiltersInThread(bool cancel) { m_bTreadStopFlag.store(cancel); }
    bool isDrawFiltersCancelled() const { return m_bTreadStopFlag.load(); }

    // --- State read by the workspace, the export and the tests ---
    bool hasImage() const { return !m_showImage.isNull(); }
    QSize imageSize() const { return m_imageSize; }
    workspace::ViewRect imageRect() const { return m_imageRect; }
    workspace::ViewRect bgImageRect() const { return m_bgImageRect; }
    workspace::ViewRect scaleBgImageRect() const { return m_scaleBgImageRect; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QString backgroundPath() const { return m_sBackgroundPath; }
    QString dragedBackgroundImagePath() const { return m_sDragedBackgroundImagePath; }
    // The filtered background (at most 1472 pixels on its longer side) and its rendered preview.
    const imaging::FilterImage& filteredBackground() const;
    const QImage& backgroundPreview() const;
    // The cut-out as drawn: its filtered preview when a cut-out filter is chosen, else the cut-out.
    QImage shownForeground() const;
    int currentForegroundFilterIndex() const;

    // --- Export of the result (ShowImageViewExport.cpp) ---
    // Everything an export reads of the pane, copied (the chains deeply, the images shared read-only, as
    // nobody writes into them), so the export does not depend on what the user does meanwhile. Main thread.
    ExportSnapshot exportSnapshot() const;
    // Writes the working-size composite to `path`, the format named by its extension. Main thread.
    ExportResult saveImage(const QString& path);
    // Puts the working-size composite on the clipboard; true when the clipboard holds it. Main thread.
    bool copyToClipboard();
    // Writes the full-size composite of `snapshot` with `originalCutOut` (the cut-out at the photo's full
    // size) to `path`. Reads nothing of the live pane but the stop flag (cancelDrawFiltersInThread), which
    // ends it between tiles and before the write: any thread, the cut-out worker's in the program.
    ExportResult saveOriginalImage(const ExportSnapshot& snapshot, const ui::RgbaImage& originalCutOut,
                                   const QString& path) const;

    // Places the controls for the pane's present size (done on every resize; a pane not shown yet has its
    // resize delivered late, so its owner calls this before it measures them).
    void layoutControls();

    // The controls (the interface's outlets).
    SegmentedControl* segmentedControl() const { return m_segmentedControl; }
    QComboBox* filterPopup() const { return m_filterPopBtn; }
    QComboBox* filterParaPopup() const { return m_filterParaPopBtn; }
    FloatSlider* filterSlider() const { return m_sliderFilter; }
    QComboBox* foregroundFilterPopup() const { return m_filterPopBtnForeground; }
    QComboBox* foregroundFilterParaPopup() const { return m_filterParaPopBtnForeground; }
    FloatSlider* foregroundFilterSlider() const { return m_sliderFilterForeground; }
    const QList<QPushButton*>& backgroundButtons() const { return m_backgroundButtons; }
    QWidget* backgroundFilterPanel() const { return m_bgImageView; }
    QWidget* foregroundFilterPanel() const { return m_foregroundImageView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void initView();
    QWidget* makeFilterPanel(QComboBox*& filterPopup, QComboBox*& paraPopup, FloatSlider*& slider);
    void makeSides();
    void connectControls();
    void disableBackgroundFilterControls();
    void startBackgroundImport(int mode, const QString& path, double delay);
    void showSheet(const QString& message, const QString& informative);
    QColorDialog* colorPanel();
    void passToScribblePane(QMouseEvent* event);
    double backgroundRatio() const;
    workspace::ViewRect backgroundArea() const;
    bool backgroundIsThePhotosOwn() const;
    workspace::ViewRect fittedBackgroundRect() const;
    double foregroundRatio() const;

    ScribblePane* m_scribbleView = nullptr;
    QColor m_backgroundColor; // invalid until a colour is chosen
    QString m_sDragedBackgroundImagePath;
    ui::RgbaImage m_showImage; // the cut-out; its pixels are shared with m_cgShowImage and the filters
    QImage m_cgShowImage;
    QSize m_imageSize;
    workspace::ViewRect m_imageRect;
    bool m_bRefreshing = false;
    float m_fScale = 1.0f;
    workspace::ViewRect m_bgImageRect;      // the background's pixels shown: (0, 0, its size)
    workspace::ViewRect m_scaleBgImageRect; // where the background is drawn
    double m_fBackgroundRatio = 1;          // the background file's width over m_bgImageRect's
    QString m_sBackgroundFile;              // the file of the background photo held; empty: none yet
    QSize m_backgroundFileSize;             // its size in pixels
    int m_nCutAlgorithm = 0;                // 0 until a photo is imported
    int m_nBackgroundMode = kBackgroundNone;
    std::atomic<bool> m_bTreadStopFlag{false};
    QString m_sBackgroundPath;
    QList<QRect> m_trackingAreas;
    QColorDialog* m_colorPanel = nullptr; // made on first use

    SegmentedControl* m_segmentedControl = nullptr;
    QList<QPushButton*> m_backgroundButtons;
    QWidget* m_bgImageView = nullptr;
    QComboBox* m_filterPopBtn = nullptr;
    QComboBox* m_filterParaPopBtn = nullptr;
    FloatSlider* m_sliderFilter = nullptr;
    QWidget* m_foregroundImageView = nullptr;
    QComboBox* m_filterPopBtnForeground = nullptr;
    QComboBox* m_filterParaPopBtnForeground = nullptr;
    FloatSlider* m_sliderFilterForeground = nullptr;

    // Declared before the sides so that it outlives them: they cancel their requests on it.
    std::unique_ptr<PreviewRenderer> m_renderer;
    std::unique_ptr<FilterChainSide> m_background;
    std::unique_ptr<FilterChainSide> m_foreground;
};
