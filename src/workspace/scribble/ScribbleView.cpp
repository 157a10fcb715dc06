// An import changes nothing until the new photo is ready: it is checked, decoded and its engines loaded
// aside (ScribbleViewImport.h), so a photo that cannot be opened leaves the open photo, its layers, strokes
// and history as they were. The engines are only replaced with the worker idle (the cancel's bounded wait
// decides), and the teardown joins the import threads and then the worker before anything they read goes
// away.
#include "scribble/ScribbleView.h"

#include "scribble/ScribbleViewImport.h"
#include "workspace_notifications.h"

#include "paintdoc/vld.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/notification_center.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <opencv2/core.hpp>

#include <cstring>
#include <utility>
#include <vector>

using workspace::CanvasView;
using workspace::ImageRect;
using workspace::PaneGeometry;
using workspace::ViewPoint;
using workspace::ViewRect;

namespace {

constexpr int kImageLayerType = 2;

// The preparation of the photo at `file` on an import thread: the same for an import and a prefetch.
workspace::ImportThreads::Prepare photoPreparation(const workspace::CutOutJobs* jobs, std::string file) {
    // The preparation keeps its own copy of the path and a pointer to the jobs. The destructor
    // resets both thread sets before m_jobs, so the pointer stays valid while any preparation
    // runs. The import thread's cancel flag is passed on to preparePhoto by address.
    return [jobs, file = std::move(file)](const std::atomic<bool>& cancelled) {
        return workspace::preparePhoto(file, *jobs, &cancelled);
    };
}

double secondsSince1970() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// The jobs read the document the view holds; the view outlives its jobs' worker.
class DocumentReader final : public workspace::LayerReader {
public:
    // Holds the document by raw pointer. setDocument installs a new reader with each new document,
    // and does so only after cancelCutOutImageThread has returned 0.
    explicit DocumentReader(workspace::ScribbleDocument* document) : m_document(document) {}
    int getBoundRect(int id, int& x, int& y, int& width, int& height) override {
        return m_document->getBoundRect(id, x, y, width, height);
    }
    int copyToContinuousMemory(int id, const VL_RECT& rect, unsigned char* out) override {
        return m_document->copyToContinuousMemory(id, rect, out);
    }

private:
    workspace::ScribbleDocument* m_document;
};

void postSetZoom() {
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kSetZoomNotification);
}

} // namespace

// m_screenFrame keeps the function primaryScreenFrame, which paneGeometry calls on every use, so
// the launch geometry follows the current screen. The three observers are registered with this
// view as owner, and the destructor removes them together.
ScribbleView::ScribbleView(QWidget* parent, workspace::EngineFactory engines)
    : QWidget(parent), m_screenFrame(workspace::primaryScreenFrame),
      m_jobs(std::make_unique<workspace::CutOutJobs>(std::move(engines))),
      m_importThreads(std::make_unique<workspace::ImportThreads>()),
      m_prefetchThreads(std::make_unique<workspace::ImportThreads>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto& center = ui::NotificationCenter::defaultCenter();
    // A trimap-change notification reruns the cut from the scribbles and the current rectangle,
    // the same path that mouseUp takes in cut-out mode.
    center.addObserver(this, workspace::kChangeTrimapNotification,
                       [this](const ui::Notification&) { grabCutWithScribble(); });
    center.addObserver(this, workspace::kStopCutOutThreadNotification,
                       [this](const ui::Notification&) { m_jobs->stopCutOutImageThread(); });
    center.addObserver(this, workspace::kChangeGrabcutViewFrameNotification,
                       [this](const ui::Notification&) { changeGrabcutViewFrame(); });
}

// The order matters. The import and prefetch threads go first, because their preparations read
// *m_jobs and their deliveries write into this view. Then the jobs go, whose worker reads the
// document through DocumentReader. Only after that are the observers removed and the brush
// destroyed, while m_document is still held.
ScribbleView::~ScribbleView() {
    m_importThreads.reset();
    m_prefetchThreads.reset();
    m_prefetch.reset();
    m_jobs.reset(); // stops and joins the worker
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_document != nullptr && m_hBrush != nullptr) m_document->DestroyBursh(m_hBrush);
    workspace::removePhotoImageResizeFolder();
    // The three layers belong to the document, which the host closes.
}

// The pane is kept here for images and rectangles, and it is also given to the jobs.
void ScribbleView::setShowImageView(workspace::ResultPane* pane) {
    m_showImageView = pane;
    m_jobs->setResultPane(pane);
}

void ScribbleView::setDocument(std::unique_ptr<workspace::ScribbleDocument> document) {
    // A nonzero result means the worker did not go idle. The old document and its reader then stay
    // in place, and the new document is dropped.
    if (m_jobs->cancelCutOutImageThread() != 0) return; // a job still reads the old document
    m_jobs->clearPhoto();
    m_hBrush = nullptr;
    m_document = std::move(document);
    // A null document leaves the jobs with no layer reader.
    m_jobs->setLayerReader(m_document ? std::make_unique<DocumentReader>(m_document.get()) : nullptr);
    initImageData();
}

QString ScribbleView::getImageFilePath() const { return QString::fromStdString(m_jobs->photo().imagePath); }

QString ScribbleView::getImageFileOriginalPath() const {
    return QString::fromStdString(m_jobs->photo().originalPath);
}

// ---- import ----------------------------------------------------------------------------------------------

void ScribbleView::initImageData() {
    // A scale of 0 marks "no photo": most geometry, brush and stroke methods check m_fScale and
    // return while it is 0 or less.
    m_nKestravMode = kKestravModeNone;
    m_fScale = m_fMinScale = m_fMaxScale = 0;
    m_bFitted = false;
    m_GrabcutRectInImage = ImageRect();
    m_jobs->clearPhoto();
}

// Prepares on the calling thread, with no cancel flag, and then takes the same adoption path as
// the threaded imports.
int ScribbleView::importImage(const QString& path) {
    m_preparedPhoto =
        std::make_unique<workspace::PreparedPhoto>(workspace::preparePhoto(path.toStdString(), *m_jobs));
    return adoptPreparedPhoto();
}

void ScribbleView::startPreparation(workspace::ImportThreads::Prepare prepare, std::function<void()> ready) {
    // The delivery only parks the photo in m_preparedPhoto and calls ready. Adopting it is left to
    // adoptPreparedPhoto.
    m_importThreads->start(std::move(prepare),
                           [this, ready = std::move(ready)](workspace::PreparedPhoto photo) {
                               m_preparedPhoto = std::make_unique<workspace::PreparedPhoto>(std::move(photo));
                               if (ready) ready();
                           });
}

// The record is shared by m_prefetch and the delivery lambda, so the lambda can still fill it
// after takePrefetch has dropped m_prefetch.
struct ScribbleView::Prefetch {
    std::string path;
    workspace::FileStamp stamp;                      // the file when the prefetch began
    std::unique_ptr<workspace::PreparedPhoto> photo; // delivered, not yet taken
    bool taken = false;                              // an import waits for it
    std::function<void()> ready;                     // that import's
};

void ScribbleView::prefetchImport(const QString& path) {
    std::string file = path.toStdString();
    const workspace::FileStamp stamp = workspace::fileStamp(file);
    // A repeated request for the same path with an unchanged stamp keeps the prefetch that is
    // running or already delivered. Any other request replaces m_prefetch and starts a new
    // preparation.
    if (m_prefetch && m_prefetch->path == file && m_prefetch->stamp == stamp) return;
    auto prefetch = std::make_shared<Prefetch>();
    prefetch->path = file;
    prefetch->stamp = stamp;
    m_prefetch = prefetch;
    m_prefetchThreads->start(photoPreparation(m_jobs.get(), std::move(file)),
                             [this, prefetch](workspace::PreparedPhoto photo) {
                                 auto prepared = std::make_unique<workspace::PreparedPhoto>(std::move(photo));
                                 // Until an import claims the prefetch, the result waits in the
                                 // record. After takePrefetch has set taken, the result goes
                                 // straight to m_preparedPhoto and the import's ready callback
                                 // runs.
                                 if (!prefetch->taken) {
                                     prefetch->photo = std::move(prepared);
                                     return;
                                 }
                                 m_preparedPhoto = std::move(prepared);
                                 // ready is moved out of the record before it runs, so it runs at
                                 // most once.
                                 if (const std::function<void()> ready = std::move(prefetch->ready)) ready();
                             });
}

bool ScribbleView::isPrefetching() const { return m_prefetchThreads->busy(); }

// The newest prefetch, for an import of `path`, when the file has not changed since the prefetch began.
// Older imports give way to it as to any newer import.
bool ScribbleView::takePrefetch(const std::string& path, std::function<void()>& ready) {
    // There are four cases. With no prefetch, or one for another path, this returns false and the
    // caller prepares its own. The same path with a changed stamp cancels the prefetch and returns
    // false. A delivered photo is moved in and ready is called at once. A prefetch still running
    // is marked taken and keeps ready.
    if (!m_prefetch || m_prefetch->path != path) return false;
    // m_prefetch is cleared in every case past the path check, so one prefetch is never taken
    // twice.
    const std::shared_ptr<Prefetch> prefetch = std::exchange(m_prefetch, nullptr);
    if (prefetch->stamp != workspace::fileStamp(path)) {
        m_prefetchThreads->cancel();
        return false;
    }
    m_importThreads->cancel();
    if (prefetch->photo) {
        m_preparedPhoto = std::move(prefetch->photo);
        if (ready) ready();
        return true;
    }
    prefetch->taken = true;
    prefetch->ready = std::move(ready);
    // The running prefetch becomes the import: isPreparingImport and later import cancels now
    // reach its threads, and the old import threads serve the next prefetch.
    std::swap(m_importThreads, m_prefetchThreads);
    return true;
}

void ScribbleView::prepareImport(const QString& path, std::function<void()> ready) {
    // ready is passed by reference. takePrefetch moves it only on its last true path, so after a
    // false return it is still whole for startPreparation.
    if (takePrefetch(path.toStdString(), ready)) return;
    startPreparation(photoPreparation(m_jobs.get(), path.toStdString()), std::move(ready));
}

void ScribbleView::preparePaste(workspace::ClipboardPicture picture, const QString& pastedPath,
                                std::function<void()> ready) {
    // The picture is moved into the preparation and the path is copied, so both live on the import
    // thread. Pastes never use a prefetch.
    const workspace::CutOutJobs* jobs = m_jobs.get();
    startPreparation(
        [jobs, picture = std::move(picture),
         file = pastedPath.toStdString()](const std::atomic<bool>& cancelled) {
            return workspace::preparePastedPhoto(picture, file, *jobs, &cancelled);
        },
        std::move(ready));
}

bool ScribbleView::isPreparingImport() const { return m_importThreads->busy(); }

int ScribbleView::adoptPreparedPhoto(bool waitForJob) {
    // The flags are reset first, so they describe only this attempt. An error returns -1 and drops
    // the prepared photo. kImportBusy keeps m_preparedPhoto, so the same photo can be adopted on a
    // later call.
    m_importCopyFailed = false;
    m_importTooSmall = false;
    if (m_preparedPhoto == nullptr) {
        m_importError = QStringLiteral("No picture was prepared.");
        return -1;
    }
    // A photo prepared while there is no document becomes an ordinary import error.
    if (m_preparedPhoto->error.empty() && m_document == nullptr)
        m_preparedPhoto->error = "There is no document to open the picture in.";
    if (!m_preparedPhoto->error.empty()) {
        m_importError = QString::fromStdString(m_preparedPhoto->error);
        m_importCopyFailed = m_preparedPhoto->notKept;
        m_importTooSmall = m_preparedPhoto->tooSmall;
        m_preparedPhoto.reset();
        return -1;
    }
    // Without waitForJob, the running job is asked to stop, and the adoption gives up at once
    // unless the worker is already idle. In both cases the bounded wait of cancelCutOutImageThread
    // decides last.
    if (!waitForJob) {
        m_jobs->stopCutOutImageThread();
        if (!m_jobs->isEndThreadStatus()) return kImportBusy;
    }
    if (m_jobs->cancelCutOutImageThread() != 0) return kImportBusy;
    // From here on the photo is a local, so every later return drops it.
    const std::unique_ptr<workspace::PreparedPhoto> photo = std::move(m_preparedPhoto);
    m_importError.clear();
    // The prepared files take their names only now: until here the open photo's own stayed as they were.
    for (workspace::StagedFile& file : photo->files) {
        std::string error;
        // The first file that cannot be placed ends the import with -1 and sets
        // m_importCopyFailed.
        if (!file.place(&error)) {
            m_importError = QStringLiteral("%1: its working copy could not be kept: %2.")
                                .arg(QFileInfo(QString::fromStdString(photo->path)).fileName(),
                                     QString::fromStdString(error));
            m_importCopyFailed = true;
            return -1;
        }
    }
    return dealImportImage(*photo);
}

// The image layer goes on top first, so a document that refuses it keeps the open photo; then the open
// photo's layers go (every layer but the host's bottom one, which is hidden) and the trimap and scribble
// layers follow, the scribble layer active.
bool ScribbleView::addPhotoLayers(const workspace::PreparedPhoto& photo, QPoint corner,
                                  workspace::JobPhoto& ids) {
    // below is the layer count before the import. The new image goes to order below, on top.
    // Deleting from the top down keeps the lower orders stable. For example, with 4 layers the
    // image lands at order 4, orders 3, 2 and 1 are deleted and order 0 is hidden, which leaves
    // the image at order 1.
    const int below = m_document->Layer_GetCount();
    if (m_document->Layer_Add_ImageData(kImageLayerType, below, photo.layerPixels.data(), photo.width,
                                        photo.height, corner.x(), corner.y()) != 0)
        return false;
    // Each layer's id is read back as the active layer right after it is added.
    ids.imageLayerID = m_document->Layer_GetActive();
    for (int order = below - 1; order >= 1; --order)
        m_document->Layer_Delete(m_document->Layer_GetIDWithOrder(order));
    // An empty document has no bottom layer to hide. The image is then at order 0.
    if (below >= 1) m_document->Layer_SetVisible(m_document->Layer_GetIDWithOrder(0), false);
    m_document->Layer_Add(m_document->Layer_GetCount());
    ids.trimapLayerID = m_document->Layer_GetActive();
    // The trimap layer starts at its editing opacity, not logged.
    m_document->Layer_SetAlpha(ids.trimapLayerID, kEditedLayerAlpha, false);
    m_document->Layer_Add(m_document->Layer_GetCount());
    ids.scribbleLayerID = m_document->Layer_GetActive();
    return true;
}

int ScribbleView::dealImportImage(workspace::PreparedPhoto& prepared) {
    const int w = prepared.width, h = prepared.height;
    // The photo's centre goes to the centre of the area it is fitted in.
    const ViewRect area = photoArea();
    // The fit scale comes from the photo area. photoCorner then places the image layer so that the
    // photo's centre lands on the area's centre, in workspace coordinates.
    const float scale = workspace::fitScale(area.width, area.height, w, h);
    const ViewPoint centre{area.x + area.width / 2, area.y + area.height / 2};
    // Without a workspace view the window stands in for it: the canvas origin lies at the centre of either.
    const ViewPoint inWorkspace = m_workspaceView
                                      ? m_workspaceView->convertFromScribblePane(centre)
                                      : workspace::windowPointUp(*this, QPointF(centre.x, centre.y));
    const QSizeF workspaceSize = m_workspaceView ? m_workspaceView->frameSize() : QSizeF(window()->size());
    const QPoint corner = workspace::photoCorner(inWorkspace, workspaceSize, scale, w, h);

    // The three layer ids start at -1, and addPhotoLayers fills them in.
    workspace::JobPhoto photo{prepared.imagePath, prepared.originalPath, w, h, -1, -1, -1};
    // A refused image layer returns before any view or job state is reset, so the open photo's
    // state stays as it was.
    if (!addPhotoLayers(prepared, corner, photo)) {
        m_importError = QStringLiteral("%1: the document could not take the picture.")
                            .arg(QFileInfo(QString::fromStdString(prepared.path)).fileName());
        return -1;
    }
    // initImageData zeroes the scales and the mode, so the new scale and limits are set only after
    // it.
    initImageData();
    m_jobs->setPhoto(photo, prepared.originalWidth, prepared.originalHeight, std::move(prepared.engines));
    m_fScale = scale;
    m_fMinScale = workspace::minimumScale(scale);
    m_fMaxScale = workspace::maximumScale(scale);

    if (m_showImageView != nullptr) {
        m_showImageView->setImage(prepared.paneImage);
        m_showImageView->setImageSize(QSize(w, h));
        m_showImageView->onTransparentBackground();
        m_showImageView->setImageCutAlgorithm(kCutOneCut);
        m_showImageView->refresh();
    }
    // The first cut rectangle is the middle two thirds of the photo. For a 600×300 photo that is x
    // 100, y 50, width 400, height 200.
    m_GrabcutRectInImage = {w / 6.0f, h / 6.0f, w * 2 / 3.0f, h * 2 / 3.0f};
    // This needs m_fScale above 0, set just above. It recomputes the fit and moves the canvas so
    // the photo shows fitted.
    onFitToView();
    if (m_rectangleMarkerView != nullptr) {
        const ViewRect image = getImageRectInView();
        // The marker is two thirds of the shown image, centred on the area's centre. A shown image
        // of 900×600 gives a 600×400 rectangle whose origin is the centre less (300, 200).
        const double rw = image.width * 2 / 3, rh = image.height * 2 / 3;
        m_rectangleMarkerView->setRectangleRect({centre.x - rw / 2, centre.y - rh / 2, rw, rh});
    }
    return 0;
}

// ---- geometry --------------------------------------------------------------------------------------------

PaneGeometry ScribbleView::paneGeometry() const {
    // This gathers what the geometry helpers need. The pane's origin is in window points, y up,
    // and the frame origin is in the parent, y up. With no document, the view rectangle and canvas
    // size stay at their defaults.
    PaneGeometry g;
    g.paneOrigin = workspace::windowPointUp(*this, QPointF(0, height()));
    if (const QWidget* parent = parentWidget()) {
        const ViewRect frame = workspace::YUpFrame(parent->height()).fromQt(QRectF(geometry()));
        g.paneFrameOrigin = {frame.x, frame.y};
    }
    g.paneSize = size();
    g.windowSize = window()->size();
    const workspace::LaunchGeometry launch = workspace::launchGeometry(m_screenFrame());
    g.launchSize = QSizeF(launch.content.width, launch.content.height);
    if (m_document != nullptr) {
        m_document->GetPos(g.view.x, g.view.y, g.view.width, g.view.height);
        int cw = 0, ch = 0;
        m_document->GetCanvasSize(cw, ch);
        g.canvasSize = QSize(cw, ch);
    }
    g.scale = m_fScale;
    g.photoArea = photoArea();
    return g;
}

ViewRect ScribbleView::photoArea() const {
    // With no workspace view, no covered bands are subtracted.
    return workspace::photoArea(size(), m_workspaceView ? m_workspaceView->coveredBands()
                                                        : workspace::CoveredBands());
}

QPoint ScribbleView::imageCorner() {
    // This is the top-left corner of the image layer's bounding rectangle. It is (0, 0) with no
    // document.
    int x = 0, y = 0, w = 0, h = 0;
    if (m_document != nullptr) m_document->getBoundRect(imageLayerID(), x, y, w, h);
    return QPoint(x, y);
}

void ScribbleView::moveView(const CanvasView& view) {
    // This needs a document, and every caller checks for one first.
    m_document->MoivingToPos(view.x, view.y, view.width, view.height);
    m_document->StartRefreshing();
}

ViewRect ScribbleView::getImageRectInView() {
    return workspace::getImageRectInView(paneGeometry(), imageCorner(), getImageWidth(), getImageHeight());
}

void ScribbleView::changeShowImageRect() {
    if (m_showImageView != nullptr) m_showImageView->changeImageRect(getImageRectInView());
}

void ScribbleView::changeGrabcutViewFrame() {
    // This maps the stored image-space rectangle into the pane. It is skipped before a photo is
    // open.
    if (m_rectangleMarkerView == nullptr || m_document == nullptr || m_fScale <= 0) return;
    m_rectangleMarkerView->setRectangleRect(
        workspace::grabcutViewFrame(paneGeometry(), imageCorner(), m_GrabcutRectInImage));
}

ImageRect ScribbleView::getGrabCutWithRect() {
    const ViewRect r = m_rectangleMarkerView ? m_rectangleMarkerView->getRectangleRect() : ViewRect();
    // The marker's rectangle is read back into image coordinates and stored. Without a photo or a
    // document, the stored value is returned unchanged.
    if (m_fScale > 0 && m_document != nullptr)
        m_GrabcutRectInImage = workspace::getGrabCutWithRect(paneGeometry(), imageCorner(), r);
    return m_GrabcutRectInImage;
}

void ScribbleView::moveCanvasToPos() {
    if (m_document == nullptr || m_fScale <= 0) return;
    moveView(workspace::moveCanvasToPos(paneGeometry(), imageCorner(), getImageWidth(), getImageHeight()));
}

void ScribbleView::changeCanvasScale(float scale) {
    // Any zoom clears m_bFitted, so a later resize keeps this scale instead of fitting again. The
    // brush radius is applied again because it depends on the scale.
    if (scale <= 0 || m_document == nullptr) return;
    moveView(workspace::changeCanvasScale(paneGeometry(), scale));
    m_fScale = scale;
    m_bFitted = false;
    changeShowImageRect();
    postSetZoom();
    applyBrushSlider();
    changeGrabcutViewFrame();
}

void ScribbleView::onFitToView() {
    if (m_fScale <= 0 || m_document == nullptr) return;
    const ViewRect area = photoArea();
    m_fScale = workspace::fitScale(area.width, area.height, getImageWidth(), getImageHeight());
    // The zoom's limits follow the fit, which changes with the pane's size.
    m_fMinScale = workspace::minimumScale(m_fScale);
    m_fMaxScale = workspace::maximumScale(m_fScale);
    m_bFitted = true;
    moveCanvasToPos();
    changeShowImageRect();
    if (m_showImageView != nullptr) m_showImageView->fitBackground();
    changeGrabcutViewFrame();
    postSetZoom();
    applyBrushSlider();
}

void ScribbleView::onNormalView() {
    // The photo is fitted first so the limits follow the current pane. Then the zoom goes to 1.0,
    // one screen point per working-size pixel, which leaves m_bFitted false.
    if (m_fScale <= 0) return;
    onFitToView();
    changeCanvasScale(1.0f);
    postSetZoom();
}

// A photo shown fitted is fitted again into the pane's new size, and the background with it; one the user
// zoomed or panned keeps its scale and moves with the pane, and the background by half the change.
void ScribbleView::resizeScribbleView(double dw, double dh) {
    if (m_document == nullptr) return;
    if (m_bFitted) {
        onFitToView();
        return;
    }
    // A photo the user zoomed or panned keeps its scale; only the view rectangle moves with the
    // pane.
    moveView(workspace::resizeScribbleView(paneGeometry(), dw, dh));
    changeShowImageRect();
    changeGrabcutViewFrame();
    if (m_showImageView != nullptr) m_showImageView->changebgImageOffset(float(dw * 0.5), float(dh * 0.5));
}

void ScribbleView::scrollWheel(double deltaY) {
    if (m_fScale <= 0) return;
    // The limits set at the last fit are passed to scrollZoom. A value comes back only when the
    // wheel gives a new scale.
    if (const auto t = workspace::scrollZoom(m_fScale, deltaY, m_fMinScale, m_fMaxScale))
        changeCanvasScale(*t);
}

// ---- brushes and modes -----------------------------------------------------------------------------------

void ScribbleView::applyBrushSlider() {
    if (m_workspaceView == nullptr) return;
    // The slider's value, when there is one, sets the radius of the current brush.
    if (const auto value = m_workspaceView->brushSizeSliderValue()) changeBrushRadius(*value);
}

void ScribbleView::changeBrushRadius(float radius) {
    if (m_document == nullptr || m_hBrush == nullptr || m_fScale <= 0) return;
    // Parameter 3 is set from logRadius(radius, scale), so it must be set again whenever the scale
    // changes.
    m_document->SetBrushParam(m_hBrush, 3, workspace::logRadius(radius, m_fScale));
}

void ScribbleView::changeBrush(const char* name) {
    if (m_document == nullptr) return;
    // The old brush is destroyed first. A null name or a failed creation leaves no brush, and
    // mouseDown then stops after preparing the layer.
    if (m_hBrush != nullptr) m_document->DestroyBursh(m_hBrush);
    m_hBrush = nullptr;
    if (name == nullptr) return;
    m_hBrush = m_document->CreateBrushFromPackage(name);
    // Only the brush named "eraser_1.bru" gets parameter 4 set to 1.0. Every new brush then takes
    // the slider's current size.
    if (m_hBrush != nullptr && std::strcmp(name, "eraser_1.bru") == 0)
        m_document->SetBrushParam(m_hBrush, 4, 1.0f);
    applyBrushSlider();
}

int ScribbleView::modeLayer() const {
    // The result is -1 in mode none, and stepHistory and mouseDown then leave the layers alone.
    return m_nKestravMode == kKestravModeCutOut       ? scribbleLayerID()
           : m_nKestravMode == kKestravModeFineTuning ? trimapLayerID()
                                                      : -1;
}

// The edited layer at its editing opacity (not logged) and active.
void ScribbleView::prepareModeLayer(int layer) {
    // Each value is checked before it is set, so a layer that is already ready costs no document
    // call.
    if (m_document->Layer_GetAlpha(layer) != kEditedLayerAlpha)
        m_document->Layer_SetAlpha(layer, kEditedLayerAlpha, false);
    if (m_document->Layer_GetActive() != layer) m_document->Layer_SetActive(layer);
}

void ScribbleView::showModeLayers(int shown, int hidden) {
    // The other layer is hidden first. The shown layer is then made visible, given its editing
    // opacity and made active.
    m_document->Layer_SetVisible(hidden, false);
    m_document->Layer_SetVisible(shown, true);
    prepareModeLayer(shown);
}

void ScribbleView::setKestravMode(int mode) {
    // The mode is stored even when nothing else can happen yet, because modeLayer, mouseUp and
    // clearScribble read it. Entering fine-tuning first writes the kept trimap onto the trimap
    // layer.
    m_nKestravMode = mode;
    if (m_document == nullptr || imageLayerID() < 0 ||
        (mode != kKestravModeCutOut && mode != kKestravModeFineTuning))
        return;
    if (mode == kKestravModeFineTuning) {
        importTrimapMask(m_jobs->keptTrimap());
        showModeLayers(trimapLayerID(), scribbleLayerID());
    } else {
        showModeLayers(scribbleLayerID(), trimapLayerID());
    }
    if (m_showImageView != nullptr) m_showImageView->hideCutAlgorithm(mode == kKestravModeFineTuning);
}

void ScribbleView::importTrimapMask(const QByteArray& trimap) {
    if (trimap.isEmpty() || m_jobs->isStopPending() || m_document == nullptr) return;
    int x = 0, y = 0, w = 0, h = 0;
    m_document->getBoundRect(imageLayerID(), x, y, w, h);
    // The trimap holds one byte per pixel of the image layer's bounds. A 600×300 photo needs
    // 180000 bytes and a 720000-byte RGBA buffer. Any other size is skipped.
    if (w <= 0 || h <= 0 || trimap.size() != qsizetype(w) * h) return; // another photo's trimap
    const int layer = trimapLayerID();
    std::vector<unsigned char> rgba(std::size_t(w) * h * 4);
    workspace::convertTrimp8To32(reinterpret_cast<const unsigned char*>(trimap.constData()), rgba.data(), w,
                                 h, false);
    m_document->LayerBeginOneStroke(layer);
    // setMask fetches each cell writable (readOnly 0) and saves its info after writing. The writes
    // are bracketed as one stroke on the trimap layer.
    workspace::setMask(
        rgba.data(), x, y, w, h,
        [&](int cx, int cy) { return m_document->Layer_GetCellBuffer(layer, cx, cy, 0); },
        [&](int cx, int cy) { m_document->Layer_SaveCellInfo(layer, cx, cy); });
    m_document->LayerEndOneStroke(layer);
    // The refresh is requested only when the trimap layer is the active one.
    if (m_document->Layer_GetActive() == layer) m_document->StartRefreshingActiveLayer();
}

// ---- strokes ---------------------------------------------------------------------------------------------

bool ScribbleView::canStroke() const {
    // A stroke needs a document, an open photo (a scale above 0 and a working path) and a chosen
    // tool.
    return m_document != nullptr && m_fScale > 0 && !m_jobs->photo().imagePath.empty() &&
           m_paintStatus != kToolNone;
}

void ScribbleView::mouseDown(ViewPoint windowPoint) {
    if (!canStroke()) return;
    // The running job is stopped before any painting changes the layer it may read.
    m_jobs->stopCutOutImageThread();
    if (const int layer = modeLayer(); layer >= 0) prepareModeLayer(layer);
    if (m_hBrush == nullptr) return;
    m_document->BeginOneStroke();
    const QPoint p = workspace::strokePoint(paneGeometry(), windowPoint);
    m_document->StrokeTo(m_hBrush, m_nColor, p.x(), p.y(), 1.0f, 5.1f);
    // A nonzero m_dPrevTime marks a stroke in progress. When there is no brush it stays 0, so
    // drags and the release are ignored and EndOneStroke is never called without a begin.
    m_dPrevTime = secondsSince1970();
}

void ScribbleView::mouseDragged(ViewPoint windowPoint) {
    if (!canStroke() || m_dPrevTime == 0) return;
    const QPoint p = workspace::strokePoint(paneGeometry(), windowPoint);
    const double now = secondsSince1970();
    if (m_hBrush != nullptr)
        m_document->StrokeTo(m_hBrush, m_nColor, p.x(), p.y(), 1.0f, float(now - m_dPrevTime));
    m_dPrevTime = now;
}

void ScribbleView::mouseUp() {
    if (!canStroke() || m_dPrevTime == 0) return;
    // The stroke is closed first, and then the mode's job runs on the changed layer: the cut in
    // cut-out mode, the matting in fine-tuning.
    m_document->EndOneStroke();
    if (m_nKestravMode == kKestravModeCutOut)
        grabCutWithScribble();
    else if (m_nKestravMode == kKestravModeFineTuning)
        m_jobs->sharedMattingWithTrimp(true);
    m_dPrevTime = 0;
}

void ScribbleView::grabCutWithScribble() {
    // The cut uses the marker's current rectangle, converted to image coordinates and stored.
    if (m_fScale <= 0) return;
    m_jobs->grabCutWithScribble(getGrabCutWithRect());
}

void ScribbleView::clearScribble() {
    if (m_document == nullptr) return;
    m_jobs->stopCutOutImageThread();
    // In cut-out mode, clearing the scribbles reruns the cut. In fine-tuning, the trimap is
    // cleared, the jobs are told, and the result pane goes back to the plain photo decoded from
    // the working file at working size.
    if (m_nKestravMode == kKestravModeCutOut) {
        m_document->Layer_Clear(scribbleLayerID());
        grabCutWithScribble();
    } else if (m_nKestravMode == kKestravModeFineTuning) {
        m_document->Layer_Clear(trimapLayerID());
        m_jobs->noteTrimapLayerChanged();
        if (m_showImageView != nullptr) {
            const cv::Mat photo =
                imaging::decodeImageFile(m_jobs->photo().imagePath, imaging::DecodeChannels::AsStored);
            cv::Mat rgba(getImageHeight(), getImageWidth(), CV_8UC4);
            // If decoding or conversion fails, the pane keeps its image but is still refreshed.
            if (!photo.empty() && imaging::toPremultipliedRGBA(photo, rgba.cols, rgba.rows,
                                                               imaging::RowOrder::TopFirst, rgba.data))
                m_showImageView->setImage(ui::RgbaImage::fromPixels(rgba));
            m_showImageView->refresh();
        }
    }
}

// Steps the history; when the step was not the mode layer's, the opposite step puts it back.
void ScribbleView::stepHistory(bool undoing) {
    const int layer = modeLayer();
    if (m_document == nullptr || layer < 0) return;
    // -1 means nothing was stepped, so nothing is undone or rerun.
    if ((undoing ? m_document->UndoStroke() : m_document->RedoStroke()) == -1) return;
    // For example, an undo in cut-out mode whose step was on the trimap layer leaves another layer
    // active, so RedoStroke reapplies it. A step on the mode layer reruns that mode's job.
    if (m_document->Layer_GetActive() == layer) {
        if (m_nKestravMode == kKestravModeCutOut)
            grabCutWithScribble();
        else
            m_jobs->sharedMattingWithTrimp(true);
        return;
    }
    undoing ? m_document->RedoStroke() : m_document->UndoStroke();
}

void ScribbleView::undo() { stepHistory(true); }
void ScribbleView::redo() { stepHistory(false); }

// ---- Qt events -------------------------------------------------------------------------------------------

void ScribbleView::passAsRightButton(QMouseEvent* event) {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return;
    // A release carries no held buttons, while a press or move carries the right button. The
    // position is mapped into the parent.
    const Qt::MouseButtons buttons =
        event->type() == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton;
    QMouseEvent right(event->type(), mapTo(parent, event->position().toPoint()), event->globalPosition(),
                      Qt::RightButton, buttons, event->modifiers());
    QCoreApplication::sendEvent(parent, &right);
}

void ScribbleView::mousePressEvent(QMouseEvent* event) {
    // Events that are not left-button events are ignored, so they propagate to the parent. While
    // panning, left-button events reach the parent as right-button events.
    if (event->button() != Qt::LeftButton) return event->ignore();
    if (m_bPan) return passAsRightButton(event);
    mouseDown(workspace::windowPointUp(*this, event->position()));
}

void ScribbleView::mouseMoveEvent(QMouseEvent* event) {
    // Moves are tested with buttons(), because button() is NoButton for a move event.
    if (!(event->buttons() & Qt::LeftButton)) return event->ignore();
    if (m_bPan) return passAsRightButton(event);
    mouseDragged(workspace::windowPointUp(*this, event->position()));
}

void ScribbleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    if (m_bPan) return passAsRightButton(event);
    mouseUp();
}

void ScribbleView::wheelEvent(QWheelEvent* event) {
    // Only the vertical angle delta is used, converted by wheelDeltaY before the zoom step.
    scrollWheel(workspace::wheelDeltaY(event->angleDelta().y()));
}
