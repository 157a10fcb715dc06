// QuillonView: the cut-out workspace's top-level view, laid over the host's canvas. It holds the scribble
// pane and the result pane side by side (each inside its drop target), the target rectangle over the
// scribble pane, the tool column, the zoom controls and the status line; it adds the workspace's commands
// to the host window's menu bar, routes the workspace's notifications addressed to it, and turns the tool
// buttons, the sliders and the menu commands into settings of the panes. Photos arrive through the open
// panel, the clipboard, a drop and the host's open-file request; save and copy go to its SaveAndCopy.
//
// Set-up: the constructor builds the view tree (the interface definition). The loader then calls
// awakeFromNib, which runs initData at once and initView 0.5 s later; the controller's wiring (frame,
// tracking areas, engine context, plug-in id, host window) comes in between. When initView has registered
// the observers, the view posts kQuillonViewReadyNotification (object: the view), so that open-file
// requests held back until then can be delivered.
//
// Geometry: frames are Qt's (top-left origin); the tracking areas are kept in the top-level window's
// coordinates. Main thread only, except refreshInfoStatus and cutOutFailed, which may be posted on any
// thread and hand what they carry to the main thread.
#pragma once

#include "workspace/YUpFrame.h"
#include "workspace/scribble/ScribblePane.h"
#include "workspace/workspace_notifications.h"

#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class DragDropBackgroundImageView;
class DragDropImageView;
class FloatSlider;
class QAbstractButton;
class QComboBox;
class QCursor;
class QLabel;
class QMenuBar;
class QPixmap;
class QProgressBar;
class QPushButton;
class RectangleMarkerView;
class SaveAndCopy;
class ScribbleView;
class ShowImageView;

namespace ui {
struct Notification;
}

namespace workspace {
class RectangleMarkerViewLink;
class ShowImageViewLink;
class QuillonViewLink;

// The brush circle's diameter in points for a brush-size slider value `radius` at the canvas scale
// `scale`: 2 s exp((r - ln s) / K), K = 0.85 for the eraser (paint status 4), 1.01 otherwise.
double brushCircleDiameter(double scale, double radius, int paintStatus);
// The cursor picture for a circle of diameter `d`: (d + 2) square, the circle in (1, 1, d, d), filled
// half-transparent green (status 2) or red (status 3) with a black outline, the outline alone for the
// eraser (4). Device-independent pixels, premultiplied ARGB.
QPixmap brushCirclePicture(double d, int paintStatus);

// The zoom slider's range for a photo shown at the scale `scale`: from min(0.5 s, 1) to max(6 s, 1).
struct ZoomRange {
    float minimum = 0;
    float maximum = 0;
};
ZoomRange zoomSliderRange(float scale);

// The zoom label's percentage of the canvas scale `scale`, truncated toward zero: 1.555 shows 155. The
// scale is a float, so 0.9 is stored a little below 0.9; the product is taken as the decimal the float
// stands for (within its own precision), or one zoom-out from 100 % would show 89.
int zoomPercent(float scale);

// Where the tool column's controls lie in a column `width` x `height` points: `toolCount` tool buttons
// from the top, the brush-size slider under them, the tutorial button and the version label at the
// bottom. A short column first narrows the gaps and shortens the slider, then makes the buttons smaller,
// then drops the version label, then the slider, and at last the tools that no longer fit, from the end;
// a null rectangle is an item not shown. Nothing shown overlaps another or leaves the column.
struct ToolColumnLayout {
    QList<QRect> tools;
    QRect slider;
    QRect tutorial;
    QRect version;
    int buttonSide = 0; // of the tool buttons and the tutorial button
};
ToolColumnLayout toolColumnLayout(int width, int height, int toolCount);

class CanvasCover;
} // namespace workspace

class QuillonView : public QWidget {
    Q_OBJECT

public:
    // Tags of the controls found with viewWithTag.
    static constexpr int kRectangleTag = 200;
    static constexpr int kForegroundTag = 201;
    static constexpr int kBackgroundTag = 202;
    static constexpr int kEraserTag = 203;
    static constexpr int kTransparentTag = 204;
    static constexpr int kRadiusSliderTag = 50;
    static constexpr int kFormatPopupTag = 100;

    // Modes of the scribble pane (getKestravMode).
    static constexpr int kModeCutOut = kKestravModeCutOut;
    static constexpr int kModeFineTuning = kKestravModeFineTuning;

    // Delays of the deferred steps, in seconds.
    static constexpr double kInitViewDelay = 0.5;
    static constexpr double kImportDelay = 0.1;
    static constexpr double kRectangleAfterImportDelay = 0.5;
    static constexpr double kCursorDelay = 0.05;

    // The heights along the panes' bottoms that the cursor areas leave out (the status line, the result
    // pane's controls), in points.
    static constexpr int kStatusLineHeight = 34;
    static constexpr int kResultControlsHeight = 68;

    // The instruction texts of the two modes, shown along the scribble pane's top.
    static QString rectangleText();
    static QString fineTuningText();

    // Builds the view tree: the tool column, the two panes in their drop targets, the target rectangle,
    // the status line and the zoom controls.
    explicit QuillonView(QWidget* parent = nullptr);
    ~QuillonView() override;

    // --- Set-up ---
    void awakeFromNib();
    void initData();
    void initView();
    bool isSetUp() const { return m_bSetUp; }

    // --- Wiring by the controller (before initView) ---
    void setDWContext(void* context);
    void* getDWContext() const { return m_DWContext; }
    void setPluginID(int pluginID);
    int getPluginID() const { return m_pluginID; }
    // The host's main window; not owned. Its menu bar receives the commands, its title names the photo.
    void setParentWindow(QWidget* window) { m_pParentWindow = window; }
    QWidget* parentWindow() const { return m_pParentWindow; }
    // The overlay was resized from `oldSize` to `newSize` (points).
    void viewDidResize(const QSizeF& oldSize, const QSizeF& newSize);
    void addTrackingArea();
    void updateTrackingArea();
    // This view's cursor areas, in the top-level window's coordinates, in order.
    const QList<QRect>& trackingAreas() const { return m_trackingAreas; }
    // What onTutorial does: opens the tutorial over `frame` (this view's frame on the screen). Set by the
    // controller, which owns the tutorial window.
    void setTutorialOpener(std::function<void(const QRect& frame)> opener) {
        m_tutorialOpener = std::move(opener);
    }

    // --- Status line ---
    // Observer of "refreshInfoStatus" (any thread): the text goes to the main thread.
    void refreshInfoStatus(const ui::Notification& notification);
    // "" stops and hides the spinner and hides the text; any other text shows both, the spinner turning.
    void dealRefreshInfoStatus(const QString& text);
    // Observer of "cutOutFailed" (on the cut-out worker): the alert, with the reason, on the main thread.
    // While such an alert is open, the next failure adds nothing.
    void cutOutFailed(const ui::Notification& notification);

    // --- Operations the interface offers that nothing sends ---
    void setOptions(QObject*) {}
    void dealPlay(QObject*) {}
    // The rating prompt, once per name and version (user default "Rate<name><version>").
    void alertRate();
    static QString rateKey();

    // --- Open, paste and import ---
    void onOpen();
    // Observer of "openImage": the first of {"fileNames"}, unless it is an existing file whose name ends in
    // no image type (a missing file is opened, and fails as any other file that cannot be read).
    void openImage(const ui::Notification& notification);
    // Observer of "prepareImage", from the view's creation on: the same file, prepared ahead of its
    // "openImage".
    void prepareImage(const ui::Notification& notification);
    void onPaste();
    void dealOpenImage(const QString& path);
    bool setMainWindowTitle(const QString& path);
    // The lower-case file types the open panel and "openImage" accept.
    static const QStringList& imageFileTypes();

    // --- Save and copy (SaveAndCopy does the work) ---
    void onSave();
    void onCopyToClipboard();
    void changeFileFormat();
    QString getFileFormat() const;
    void dealSaveImage(const QString& path);
    void saveOriginalImageOnMainThread();
    void updateSaveProgressWindow(int percent);
    // The path of the save in progress ("" for none).
    QString saveFilePath() const;

    // --- Tools (the sender is the control that sent the action, or null) ---
    void onRectangle(QObject* sender);
    void onTransparent(QObject* sender);
    void onForegroundBrush(QObject* sender);
    void onBackgroundBrush(QObject* sender);
    void onEraser(QObject* sender);
    void changeBrushStatus(QObject* sender);
    void resumeButtonImage();
    void onClear();
    void onRadius();
    void onUndo();
    void onRedo();
    void onTutorial();

    // --- Zoom, pan and move ---
    void onFitToView();
    void onNormalView();
    void onZoomOut();
    void onZoomIn();
    void onZoomSlider();
    // Observer of "setZoom".
    void setZoomLabel(const ui::Notification& notification);
    void onPan();
    void onMoveRectangle();
    void resumeMoveStatus();
    float scale() const { return m_fScale; }

    // --- Cursor ---
    // Sets the cursor for the mouse at `windowPoint` (top-level window coordinates).
    void setCursorAt(const QPointF& windowPoint);

    // The bands along the panes' top and bottom (points) that the mode's instruction, the algorithm switch,
    // the status line and the result pane's controls cover; a fitted photo lies between them.
    workspace::CoveredBands coveredBands() const;

    // The control with `tag` among this view's descendants (the format popup: in the accessory view).
    QWidget* viewWithTag(int tag) const;

    // --- Outlets ---
    QWidget* helpLeftView() const { return m_helpLeftView; }
    QWidget* helpRightView() const { return m_helpRightView; }
    QWidget* imageViewLeftBg() const { return m_imageViewLeftBg; }
    FloatSlider* sliderZoom() const { return m_sliderZoom; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* infoLabel() const { return m_infoLabel; }
    QLabel* statusInfoLabel() const { return m_statusInfoLabel; }
    QProgressBar* statusProgress() const { return m_statusProgress; }
    QWidget* leftActionBgView() const { return m_leftActionBgView; }
    QPushButton* fitBtn() const { return m_fitBtn; }
    QPushButton* normalBtn() const { return m_normalBtn; }
    QPushButton* moveRectangleBtn() const { return m_moveRectangleBtn; }
    QPushButton* panBtn() const { return m_panBtn; }
    QWidget* accessoryView() const { return m_accessoryView; }
    DragDropImageView* dragDropView() const { return m_dragDropView; }
    ScribbleView* scribbleView() const { return m_scribbleView; }
    ShowImageView* showImageView() const { return m_showImageView; }
    RectangleMarkerView* rectangleMarkerView() const { return m_rectangleMarkerView; }
    SaveAndCopy* saveAndCopy() const { return m_saveAndCopy; }
    // The alert shown last (a picture that could not be opened, the rating prompt), while it lives.
    QMessageBox* lastAlert() const { return m_alert; }
    // The open panel, once made.
    QFileDialog* openPanel() const { return m_openPanel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildInterface();
    QPushButton* makeToolButton(int tag, const QString& picture, const QString& toolTip);
    void layoutInterface();
    void layoutToolColumn();
    // Gives the mode's instruction the height its text takes at the label's width.
    void fitStatusInfoLabel();
    // The height the instruction takes at most along the scribble pane's top: as much as the taller of the
    // two modes' texts needs at the label's width, within the room above the status line.
    int instructionHeight() const;
    int instructionRoom() const;
    struct MeasuredInstruction {
        int width = -1, room = -1;
        QFont font;
        int height = 0;
    };
    mutable MeasuredInstruction m_measuredInstruction;
    void makeMissingPanes();
    void crossLink();
    void buildAccessoryView();
    void insertMenus();
    QMenuBar* mainMenu() const;
    void addObservers();
    void drawStatusLinePicture();
    void prepareImportView();
    void startImport(const QString& path);
    void adoptImport(const QString& path);
    void tryAdoptImport(const QString& path, unsigned adoption);
    void showImportFailure();
    // `detail`, when given, goes under the alert's "Show Details...".
    void showAlert(const QString& text, const QString& informative, const QString& detail = QString());
    bool hasPhoto() const;
    void setButtonPicture(QWidget* control, const QString& picture);
    // The zoom slider's range: the scribble pane's zoom limits, which follow its last fit (zoomSliderRange
    // of the fit scale), and its value. The fitted form does it only while the photo is shown fitted.
    void showZoomRange();
    void showFittedZoomRange();
    void brushAction(QObject* sender, int status, const char* brush);
    void trackMouse(const QPointF& windowPoint);
    QPoint trackingPoint(const QPointF& windowPoint) const;
    QCursor brushCircleCursor(int status) const;

    workspace::CanvasCover* m_canvasCover = nullptr;
    QWidget* m_helpLeftView = nullptr;
    QWidget* m_helpRightView = nullptr;
    QWidget* m_imageViewLeftBg = nullptr;
    FloatSlider* m_sliderZoom = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_statusInfoLabel = nullptr;
    QProgressBar* m_statusProgress = nullptr;
    QLabel* m_statusBgImageView = nullptr;
    QWidget* m_leftActionBgView = nullptr;
    QPushButton* m_fitBtn = nullptr;
    QPushButton* m_normalBtn = nullptr;
    QPushButton* m_moveRectangleBtn = nullptr;
    QPushButton* m_panBtn = nullptr;
    QPointer<QWidget> m_accessoryView; // lent to the save panel, which may hold it at teardown
    DragDropImageView* m_dragDropView = nullptr;
    DragDropBackgroundImageView* m_dragDropBgView = nullptr;
    ScribbleView* m_scribbleView = nullptr;
    ShowImageView* m_showImageView = nullptr;
    RectangleMarkerView* m_rectangleMarkerView = nullptr;
    QPointer<QWidget> m_pParentWindow;
    int m_pluginID = 0;
    void* m_DWContext = nullptr;
    float m_fScale = 1.0f;
    QRect m_trackingAreaRect;

    // The panes reach each other and this view through these links.
    std::unique_ptr<workspace::ShowImageViewLink> m_showImageLink;
    std::unique_ptr<workspace::RectangleMarkerViewLink> m_rectangleLink;
    std::unique_ptr<workspace::QuillonViewLink> m_workspaceLink;
    SaveAndCopy* m_saveAndCopy = nullptr;

    QList<QRect> m_trackingAreas;
    // This view's corner in the window the areas were measured in: the controller measures them before it
    // puts the view into the overlay.
    QPoint m_trackingOrigin;
    int m_hoveredArea = -1; // index into m_trackingAreas of the area under the mouse, -1 for none
    std::function<void(const QRect&)> m_tutorialOpener;
    QPointer<QMessageBox> m_alert;
    QPointer<QFileDialog> m_openPanel;
    unsigned m_adoption = 0; // the newest prepared photo's adoption; an older one still waiting gives way
    bool m_bSetUp = false;
    bool m_bObserving = false;
};
