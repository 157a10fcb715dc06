// ScribbleView: the workspace's transparent left pane over the host canvas. It owns the open photo's three
// layers in the shared paint document (the photo as an image layer, the trimap and the scribbles as paint
// layers above it), the cut-out jobs with their engines and worker (ScribbleViewJobs.h), and the mapping
// between its window and the canvas (ScribbleViewGeometry.h). It draws nothing itself: the host canvas
// shows the layers through it.
//
// Tools (m_paintStatus): 0 none, 2 green scribble (keep), 3 red scribble (remove), 4 eraser. Modes
// (m_nKestravMode, tagKestravMode): 0 after an import, 1 cut-out with scribbles, 2 fine-tuning on the
// trimap.
//
// Main thread only; the jobs run on the worker and hand their results back to the main thread, and a photo
// being imported is prepared on a thread of its own (ImportThreads.h).
#pragma once

#include "scribble/ImportThreads.h"
#include "scribble/ScribbleDocument.h"
#include "scribble/ScribblePane.h"
#include "scribble/ScribbleViewGeometry.h"
#include "scribble/ScribbleViewImport.h"
#include "scribble/ScribbleViewJobs.h"
#include "scribble/ScribbleViewLinks.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class ScribbleView : public QWidget, public ScribblePane {
    Q_OBJECT

public:
    // Tools and their brush colours (0x00BBGGRR).
    static constexpr int kToolNone = 0;
    static constexpr int kToolGreen = 2;
    static constexpr int kToolRed = 3;
    static constexpr int kToolEraser = 4;
    static constexpr unsigned kGreenColour = 0x00FF00;
    static constexpr unsigned kRedColour = 0x0000FF;
    // The opacity of the trimap and scribble layers while they are edited.
    static constexpr int kEditedLayerAlpha = 120;
    // importImage's result when a running job did not stop in time: nothing changed, try again.
    static constexpr int kImportBusy = -2;

    explicit ScribbleView(QWidget* parent = nullptr,
                          workspace::EngineFactory engines = workspace::makeSharedMattingEngine);
    ~ScribbleView() override;

    // --- Links (plain setters; nothing is owned) ---
    void setShowImageView(workspace::ResultPane* pane);
    void setRectangleMarkerView(workspace::TargetRectangle* rectangle) { m_rectangleMarkerView = rectangle; }
    void setWorkspaceView(workspace::WorkspaceView* view) { m_workspaceView = view; }
    // The paint document the layers live in (owned); null for none.
    void setDocument(std::unique_ptr<workspace::ScribbleDocument> document);
    // The engine context (VLD_CONTEXT) of the host's document; not owned.
    void setDWContext(void* context) { setDocument(workspace::makeVldDocument(context)); }
    void setPluginID(int id) { m_pluginID = id; }
    // Where the main screen's visible frame comes from (the launch geometry); the primary screen's by
    // default.
    void setScreenFrameSource(std::function<workspace::ScreenFrame()> source) {
        m_screenFrame = std::move(source);
    }

    // --- ScribblePane ---
    QWidget* scribbleWidget() override { return this; }
    float getCanvasScale() const override { return m_fScale; }
    QString getImageFilePath() const override;
    QString getImageFileOriginalPath() const override;
    int getImageHeight() const override { return m_jobs->photo().height; }
    int getImageOriginalHeight() const override { return m_jobs->originalHeight(); }
    bool isEndThreadStatus() const override { return m_jobs->isEndThreadStatus(); }
    void sharemattingOriginalPath() override { m_jobs->sharemattingOriginalPath(); }
    int cancelCutOutImageThread() override { return m_jobs->cancelCutOutImageThread(); }
    ui::RgbaImage getImgOriginalMatteImage() const override { return m_jobs->originalMatteImage(); }

    // --- Import ---
    // The photo at `path` in place of the open one, prepared and put in place on the calling (main)
    // thread: 0; -1 when it cannot be opened (importError() says why; nothing changed); kImportBusy when a
    // running job did not stop in time (nothing changed).
    int importImage(const QString& path);
    // The same in two steps, so that the window stays responsive: the photo at `path` (or a pasted
    // picture, written to `pastedPath` first) is checked, decoded and its engines loaded on a thread of its
    // own while the open photo's work goes on; `ready` runs on the main thread once that is done, unless a
    // newer preparation started first. Then adoptPreparedPhoto puts it in place. When the newest prefetch
    // is of the same file, unchanged since it began, the import takes it instead of starting again (`ready`
    // then runs before this returns if the prefetch is done).
    void prepareImport(const QString& path, std::function<void()> ready);
    // The photo at `path`, which an import will ask for a moment later (an open-file request waits 1.0 s,
    // every import 0.1 s), prepared now on a thread of its own and held for that import. It changes nothing
    // and tells nothing by itself: a photo that cannot be opened says so when its import adopts it. A
    // newer prefetch replaces it; an import already waiting for it keeps it.
    void prefetchImport(const QString& path);
    bool isPrefetching() const;
    void preparePaste(workspace::ClipboardPicture picture, const QString& pastedPath,
                      std::function<void()> ready);
    // True while a preparation runs.
    bool isPreparingImport() const;
    // The prepared photo in place of the open one: importImage's results; after kImportBusy the prepared
    // photo waits for another try. A running job is stopped; with `waitForJob` the call waits for its end
    // (bounded), else it answers kImportBusy at once while the job still runs, so the window never waits.
    int adoptPreparedPhoto(bool waitForJob = true);
    // Why the last import failed (a sentence naming the file), "" when it did not; whether the failure
    // was the program's own copy of the photo that could not be written, not the photo; and whether it was
    // the photo's size, too small to frame and cut out.
    QString importError() const { return m_importError; }
    bool importCopyFailed() const { return m_importCopyFailed; }
    bool importTooSmall() const { return m_importTooSmall; }
    int getImageWidth() const { return m_jobs->photo().width; }
    int getImageOriginalWidth() const { return m_jobs->originalWidth(); }
    int imageLayerID() const { return m_jobs->photo().imageLayerID; }
    int trimapLayerID() const { return m_jobs->photo().trimapLayerID; }
    int scribbleLayerID() const { return m_jobs->photo().scribbleLayerID; }
    workspace::ImageRect grabcutRectInImage() const { return m_GrabcutRectInImage; }

    // --- Tools, modes, brushes ---
    void setPaintStatus(int status) { m_paintStatus = status; }
    int getPaintStatus() const { return m_paintStatus; }
    void changeColor(unsigned colour) { m_nColor = colour; }
    void setPan(bool pan) { m_bPan = pan; }
    bool isPanningCanvas() const { return m_bPan; }
    // One of tagKestravMode; another value leaves the layers as they are.
    void setKestravMode(int mode);
    int getKestravMode() const { return m_nKestravMode; }
    // A brush from the package entry `name`; null releases the brush.
    void changeBrush(const char* name);
    void changeBrushRadius(float radius);
    bool beResponsingMouseEvents() const { return m_dPrevTime != 0; }

    // --- Strokes, in window points (y up) ---
    void mouseDown(workspace::ViewPoint windowPoint);
    void mouseDragged(workspace::ViewPoint windowPoint);
    void mouseUp();
    void scrollWheel(double deltaY);

    // --- Layers ---
    void clearScribble();
    void undo();
    void redo();
    // Writes a trimap (working size, rows top first) into the trimap layer as one logged stroke.
    void importTrimapMask(const QByteArray& trimap);

    // --- View ---
    void changeCanvasScale(float scale);
    void onFitToView();
    void onNormalView();
    void moveCanvasToPos();
    // After the window was resized by (dw, dh) points.
    void resizeScribbleView(double dw, double dh);
    // Whether the photo is shown as onFitToView placed it: until a zoom or a pan moves it.
    bool isFitted() const override { return m_bFitted; }
    // The zoom's limits, which follow the last fit.
    float zoomMinimum() const { return m_fMinScale; }
    float zoomMaximum() const { return m_fMaxScale; }
    // The canvas was panned under the pane.
    void canvasPanned() { m_bFitted = false; }
    workspace::ViewRect getImageRectInView() override;
    void changeShowImageRect();
    void changeGrabcutViewFrame();
    workspace::ImageRect getGrabCutWithRect();
    workspace::PaneGeometry paneGeometry() const;
    // Where a fitted photo lies in the pane (y up): the pane less the bands the workspace's bars cover.
    workspace::ViewRect photoArea() const override;

    // --- Jobs ---
    void grabCutWithScribble();
    workspace::CutOutJobs& jobs() { return *m_jobs; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void initImageData();
    int dealImportImage(workspace::PreparedPhoto& photo);
    bool addPhotoLayers(const workspace::PreparedPhoto& photo, QPoint corner, workspace::JobPhoto& layers);
    struct Prefetch;
    void startPreparation(workspace::ImportThreads::Prepare prepare, std::function<void()> ready);
    bool takePrefetch(const std::string& path, std::function<void()>& ready);
    bool canStroke() const;
    int modeLayer() const;
    void prepareModeLayer(int layer);
    void showModeLayers(int shown, int hidden);
    void applyBrushSlider();
    void moveView(const workspace::CanvasView& view);
    QPoint imageCorner();
    void passAsRightButton(QMouseEvent* event);
    void stepHistory(bool undoing);

    std::unique_ptr<workspace::ScribbleDocument> m_document;
    workspace::ResultPane* m_showImageView = nullptr;
    workspace::TargetRectangle* m_rectangleMarkerView = nullptr;
    workspace::WorkspaceView* m_workspaceView = nullptr;
    std::function<workspace::ScreenFrame()> m_screenFrame;
    int m_pluginID = 0;
    void* m_hBrush = nullptr;
    workspace::ImageRect m_GrabcutRectInImage;
    int m_paintStatus = kToolNone;
    int m_nKestravMode = kKestravModeNone;
    unsigned m_nColor = 0;
    double m_dPrevTime = 0;
    float m_fScale = 0;
    float m_fMinScale = 0;
    float m_fMaxScale = 0;
    bool m_bFitted = false;
    bool m_bPan = false;
    std::unique_ptr<workspace::CutOutJobs> m_jobs; // its worker is stopped and joined first at teardown
    // The preparations read the jobs' engine factory: they are joined before the jobs go.
    std::unique_ptr<workspace::ImportThreads> m_importThreads;
    // The prefetches' thread, and the newest prefetch until an import takes it; taking one still running
    // swaps the two, so that the run goes on as the import and a newer prefetch leaves it alone.
    std::unique_ptr<workspace::ImportThreads> m_prefetchThreads;
    std::shared_ptr<Prefetch> m_prefetch;
    std::unique_ptr<workspace::PreparedPhoto> m_preparedPhoto; // delivered, not yet in place
    QString m_importError;
    bool m_importCopyFailed = false;
    bool m_importTooSmall = false;
};
