// The engine hands its results to plain callbacks without a context pointer, so the callbacks post
// notifications that every scribble view's jobs observe, as the engine's results are the open photo's.
// A job's own observers run on the worker inside the engine call that produced the result.
#include "scribble/ScribbleViewJobs.h"

#include "scribble/ScribbleViewLinks.h"
#include "workspace_notifications.h"

#include "paintdoc/vld.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"

#include <QVariant>
#include <opencv2/core/core_c.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace workspace {

namespace {

const char* const kCuttingStatus = "The object is being cut out.";
const char* const kWorkingMattingStatus = "Fine-tuning is in processing. ";
const char* const kKeptMattingStatus = "Fine-tuning is in processing.";

// The messages of a save that the full-size job cannot make; the real reason goes with them.
const char* const kNoPictureText = "There is no picture to save.";
const char* const kNotReadyText = "The cut-out is not ready yet.";
const char* const kUnreadableText = "The picture could not be read at its full size.";
const char* const kFullSizeFailedText = "The cut-out could not be made at the picture's full size.";
// The message of any other job that fails.
const char* const kCutFailedText = "The object could not be cut out.";

// What a job's exception says: the image library's own message, or that memory ran out.
std::string describeFailure(const std::exception& error) {
    if (const auto* cv = dynamic_cast<const cv::Exception*>(&error))
        return cv->err.empty() ? std::string(cv->what()) : cv->err + " (in " + cv->func + ")";
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return imaging::describeDecodeError(imaging::DecodeError::OutOfMemory);
    return error.what();
}

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

void postStatus(const char* text) {
    ui::NotificationCenter::defaultCenter().postNotification(kRefreshInfoStatusNotification, nullptr,
                                                             QString::fromUtf8(text));
}

// The engine's callbacks.
void displayMattImageCallback(IplImage* image) {
    if (image == nullptr) return;
    // The image object owns a converted copy: the engine keeps its own result.
    const ui::RgbaImage rgba = ui::RgbaImage::fromEngineBGRA(cv::cvarrToMat(image));
    ui::NotificationCenter::defaultCenter().postNotification(kDisplayMattImageNotification, nullptr,
                                                             QVariant::fromValue(rgba));
}

void postTrimap(const char* name, const char* data, int width, int height) {
    // The block is ours to free; what travels on is a reference-counted copy.
    QByteArray bytes = (data != nullptr && width > 0 && height > 0)
                           ? QByteArray(data, static_cast<qsizetype>(width) * height)
                           : QByteArray();
    std::free(const_cast<char*>(data));
    ui::NotificationCenter::defaultCenter().postNotification(
        name, nullptr, {}, {{kTrimapDataKey, bytes}, {kTrimapWidthKey, width}, {kTrimapHeightKey, height}});
}

void refreshTrimapMaskCallback(const char* data, int width, int height) {
    postTrimap(kRefreshTrimapMaskNotification, data, width, height);
}

void refreshExpandTrimapMaskCallback(const char* data, int width, int height) {
    postTrimap(kRefreshExpandTrimapMaskNotification, data, width, height);
}

void refreshInfoStatusCallback(const char* text) { postStatus(text != nullptr ? text : ""); }

EngineCallbacks callbacksFor(EngineRole role) {
    switch (role) {
    case EngineRole::Working:
        return {displayMattImageCallback, nullptr, refreshExpandTrimapMaskCallback, nullptr};
    case EngineRole::Preview:
        return {displayMattImageCallback, refreshTrimapMaskCallback, nullptr, refreshInfoStatusCallback};
    case EngineRole::FullSize:
        break;
    }
    return {displayMattImageCallback, nullptr, nullptr, nullptr};
}

} // namespace

// ---- codings ---------------------------------------------------------------------------------------------

void scribbleLabels(const unsigned char* rgba, int width, int height, unsigned char* labels,
                    const std::atomic<bool>* stop) {
    for (int i = 0; i < height && !stopped(stop); ++i) {
        const unsigned char* pixel = rgba + static_cast<std::size_t>(i) * width * 4;
        unsigned char* out = labels + static_cast<std::size_t>(height - 1 - i) * width;
        for (int j = 0; j < width; ++j, pixel += 4) out[j] = pixel[0] != 0 ? 0 : pixel[1] != 0 ? 1 : 3;
    }
}

void convertTrimp32To8(const unsigned char* rgba, unsigned char* trimap, int width, int height, bool flip,
                       const std::atomic<bool>* stop) {
    for (int i = 0; i < height && !stopped(stop); ++i) {
        const unsigned char* pixel = rgba + static_cast<std::size_t>(i) * width * 4;
        unsigned char* out = trimap + static_cast<std::size_t>(flip ? height - 1 - i : i) * width;
        for (int j = 0; j < width; ++j, pixel += 4) out[j] = pixel[0] != 0 ? 0 : pixel[1] != 0 ? 255 : 128;
    }
}

void convertTrimp8To32(const unsigned char* trimap, unsigned char* rgba, int width, int height, bool flip) {
    for (int i = 0; i < height; ++i) {
        const unsigned char* in = trimap + static_cast<std::size_t>(i) * width;
        unsigned char* pixel = rgba + static_cast<std::size_t>(flip ? height - 1 - i : i) * width * 4;
        for (int j = 0; j < width; ++j, pixel += 4) {
            const std::uint32_t value = in[j] == 0     ? kTrimapBackgroundPixel
                                        : in[j] == 255 ? kTrimapForegroundPixel
                                                       : 0u;
            // Memory order R, G, B, A: the low byte first.
            pixel[0] = value & 0xFF;
            pixel[1] = (value >> 8) & 0xFF;
            pixel[2] = (value >> 16) & 0xFF;
            pixel[3] = value >> 24;
        }
    }
}

// ---- lifecycle
// ---------------------------------------------------------------------------------------------

CutOutJobs::CutOutJobs(EngineFactory factory) : m_engineFactory(std::move(factory)) {
    makeEngines();
    auto& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, kDisplayMattImageNotification,
                       [this](const ui::Notification& n) { displayMattImage(n); });
    center.addObserver(this, kRefreshTrimapMaskNotification,
                       [this](const ui::Notification& n) { refreshTrimapMask(n); });
    center.addObserver(this, kRefreshExpandTrimapMaskNotification,
                       [this](const ui::Notification& n) { refreshExpandTrimapMask(n); });
    m_worker = std::make_unique<CutOutWorker>(
        [this](const CutOutJob& job) { dealCutOutImage(job); }, [this](bool stop) { setEngineStops(stop); },
        [this](const CutOutJob& job, const std::string& reason) { reportJobFailure(job.code, reason); });
}

CutOutJobs::~CutOutJobs() {
    // The worker first: after the join no job reads the engines, the trimaps or the photo. The pointer
    // stays set until the join is over, as a job that ends meanwhile still asks the worker about its stop.
    delete m_worker.get();
    (void)m_worker.release();
    ui::NotificationCenter::defaultCenter().removeObserver(this);
}

void CutOutJobs::makeEngines() {
    m_sharematting = m_engineFactory(EngineRole::Working, callbacksFor(EngineRole::Working));
    m_sharemattingLowResolution = m_engineFactory(EngineRole::Preview, callbacksFor(EngineRole::Preview));
    m_sharemattingHighResolution = m_engineFactory(EngineRole::FullSize, callbacksFor(EngineRole::FullSize));
}

void CutOutJobs::setEngineStops(bool stop) {
    for (CutOutEngine* engine :
         {m_sharemattingLowResolution.get(), m_sharematting.get(), m_sharemattingHighResolution.get()})
        if (engine != nullptr) engine->stopThread(stop);
}

bool CutOutJobs::setLayerReader(std::unique_ptr<LayerReader> reader) {
    return m_worker->withIdleWorker([&] { m_layerReader = std::move(reader); });
}

int CutOutJobs::loadPhotoEngines(const cv::Mat& photo, PhotoEngines& engines, std::string& error) const {
    engines.working = m_engineFactory(EngineRole::Working, callbacksFor(EngineRole::Working));
    engines.preview = m_engineFactory(EngineRole::Preview, callbacksFor(EngineRole::Preview));
    engines.fullSize = m_engineFactory(EngineRole::FullSize, callbacksFor(EngineRole::FullSize));
    if (engines.preview->loadImageWithLowResolution(photo) != 0) {
        error = engines.preview->lastLoadError();
        return -1;
    }
    int width = 0, height = 0;
    if (engines.working->loadImage(photo, width, height) != 0) {
        error = engines.working->lastLoadError();
        return -1;
    }
    return 0;
}

bool CutOutJobs::setPhoto(const JobPhoto& photo, int originalWidth, int originalHeight,
                          PhotoEngines engines) {
    return m_worker->withIdleWorker([&] {
        if (engines.working != nullptr) {
            m_sharematting = std::move(engines.working);
            m_sharemattingLowResolution = std::move(engines.preview);
            m_sharemattingHighResolution = std::move(engines.fullSize);
            m_completedMatteVersion = ~0u; // only jobs read it, and none runs
        }
        m_photo = photo;
        m_nImageOriginalWidth = originalWidth;
        m_nImageOriginalHeight = originalHeight;
        m_bNeedLoadOriginalImage = true;
        m_bNeedSave = true;
        std::lock_guard lock(m_resultMutex);
        m_imgOriginalMatteImage = ui::RgbaImage();
    });
}

bool CutOutJobs::clearPhoto() { return setPhoto(JobPhoto(), 0, 0); }

// ---- queue ------------------------------------------------------------------------------------------------

void CutOutJobs::grabCutWithScribble(const ImageRect& rect) {
    stopCutOutImageThread();
    ResultPane* pane = m_showImageView.load();
    const int code = pane != nullptr && pane->getImageCutAlgorithm() == kCutOneCut ? kJobOneCut : kJobGrabCut;
    m_worker->queue({code, rect, 0});
}

void CutOutJobs::sharedMattingWithTrimp(bool small) {
    stopCutOutImageThread();
    m_worker->queue({small ? kJobTrimapMattingPreview : kJobTrimapMattingWorking, {}, 0});
}

void CutOutJobs::sharedMattingWithGrabCutMask() { m_worker->queue({kJobKeptTrimapMatting, {}, 0}); }

void CutOutJobs::sharemattingOriginalPath() { m_worker->queue({kJobFullSize, {}, 0}); }

int CutOutJobs::stopCutOutImageThread() {
    m_worker->stop();
    return 0;
}

int CutOutJobs::cancelCutOutImageThread() {
    ResultPane* pane = m_showImageView.load();
    const bool idle = m_worker->cancel(m_cancelBound, [pane] {
        if (pane != nullptr) pane->cancelDrawFiltersInThread(true);
    });
    return idle ? 0 : -1;
}

// ---- trimaps
// -----------------------------------------------------------------------------------------------

unsigned CutOutJobs::bumpTrimap(TrimapSource source) {
    std::lock_guard lock(m_trimapMutex);
    m_trimapSource = source;
    return ++m_trimapVersion;
}

void CutOutJobs::noteWorkingMatte(unsigned version) {
    if (!m_sharematting->matteIsComplete()) return;
    std::lock_guard lock(m_trimapMutex);
    m_completedMatteVersion = version;
}

void CutOutJobs::noteTrimapLayerChanged() { bumpTrimap(TrimapSource::Layer); }

void CutOutJobs::KeepTrimapMask(const QByteArray& data, int width, int height, unsigned generation) {
    // A trimap of a job taken before the last cancel belongs to what the cancel replaced.
    if (generation != m_worker->cancelGeneration()) return;
    {
        std::lock_guard lock(m_trimapMutex);
        m_dataTraimapMask = data;
        m_nTrimapWidth = width;
        m_nTrimapHeight = height;
        m_trimapSource = TrimapSource::Kept;
        ++m_trimapVersion;
    }
    if (!m_worker->stopRequested()) sharedMattingWithGrabCutMask();
}

QByteArray CutOutJobs::keptTrimap() const {
    std::lock_guard lock(m_trimapMutex);
    return m_dataTraimapMask;
}

ui::RgbaImage CutOutJobs::originalMatteImage() const {
    std::lock_guard lock(m_resultMutex);
    return m_imgOriginalMatteImage;
}

// ---- observers (worker)
// ------------------------------------------------------------------------------------

void CutOutJobs::displayMattImage(const ui::Notification& n) {
    const ui::RgbaImage image = n.value.value<ui::RgbaImage>();
    if (image.isNull()) return;
    if (image.width() > kWorkingSizeLimit || image.height() > kWorkingSizeLimit) {
        // The full-size result: job 6 posts the save once the full-size engine has let go of its photo.
        {
            std::lock_guard lock(m_resultMutex);
            m_imgOriginalMatteImage = image;
        }
        m_bNeedSave = false;
        m_fullSizeArrived = true;
        return;
    }
    const unsigned generation = m_runningGeneration.load();
    std::weak_ptr<int> alive = m_alive;
    ui::performOnMainThread(
        [this, alive, generation, image] {
            if (alive.expired() || generation != m_worker->cancelGeneration()) return;
            if (ResultPane* pane = m_showImageView.load()) {
                ui::traceMilestone("matte to result pane");
                pane->setImage(image);
                pane->refresh();
            }
        },
        false);
}

void CutOutJobs::refreshTrimapMask(const ui::Notification& n) {
    // A trimap that a stopped cut hands over is freed: it must not replace the last good one.
    if (m_worker->stopRequested()) return;
    const QByteArray data = n.userInfo.value(kTrimapDataKey).toByteArray();
    const int width = n.userInfo.value(kTrimapWidthKey).toInt();
    const int height = n.userInfo.value(kTrimapHeightKey).toInt();
    if (data.size() != static_cast<qsizetype>(width) * height || data.isEmpty()) return;
    const unsigned generation = m_runningGeneration.load();
    std::weak_ptr<int> alive = m_alive;
    ++m_pendingTrimaps;
    ui::performOnMainThread(
        [this, alive, data, width, height, generation] {
            if (alive.expired()) return;
            KeepTrimapMask(data, width, height, generation); // queues job 4 first
            --m_pendingTrimaps;
        },
        false);
}

void CutOutJobs::refreshExpandTrimapMask(const ui::Notification& n) {
    std::lock_guard lock(m_trimapMutex);
    m_dataExpandTrimapMask = n.userInfo.value(kTrimapDataKey).toByteArray();
}

// ---- jobs (worker)
// -----------------------------------------------------------------------------------------

void CutOutJobs::dealCutOutImage(const CutOutJob& job) {
    m_runningGeneration = job.generation;
    if (job.code != kJobFullSize) m_bNeedSave = true;
    if (ResultPane* pane = m_showImageView.load()) pane->cancelDrawFiltersInThread(false);
    switch (job.code) {
    case kJobGrabCut:
    case kJobOneCut:
    case kJobTrimapMattingPreview:
        postStatus(kCuttingStatus);
        break;
    case kJobTrimapMattingWorking:
        postStatus(kWorkingMattingStatus);
        break;
    case kJobKeptTrimapMatting:
        postStatus(kKeptMattingStatus);
        break;
    default:
        break;
    }
    // The engine's image library reports errors by exceptions: the job ends, the user is told why, and the
    // next action cuts again. What cannot be named goes on to the worker, which reports it as unknown.
    try {
        runWork(job);
    } catch (const std::exception& error) {
        reportJobFailure(job.code, describeFailure(error));
    } catch (...) {
        endJob(job);
        throw;
    }
    endJob(job);
}

void CutOutJobs::endJob(const CutOutJob& job) {
    if (job.code == kJobFullSize) releaseFullSizeEngine();
    postStatus("");
}

void CutOutJobs::reportJobFailure(int code, const std::string& reason) {
    if (code == kJobFullSize) return reportSaveFailure(kFullSizeFailedText, reason);
    ui::NotificationCenter::defaultCenter().postNotification(
        kCutOutFailedNotification, nullptr, QString::fromUtf8(kCutFailedText),
        {{kFailureDetailKey, QString::fromStdString(reason)}});
}

void CutOutJobs::runWork(const CutOutJob& job) {
    switch (job.code) {
    case kJobGrabCut:
        dealGrabcutWithScribble(kCutGrabCut, job.rect);
        break;
    case kJobOneCut:
        dealGrabcutWithScribble(kCutOneCut, job.rect);
        break;
    case kJobTrimapMattingPreview:
        dealSharedMattingWithTrimp(true);
        if (!m_worker->stopRequested()) sharedMattingWithTrimp(false);
        break;
    case kJobTrimapMattingWorking:
        dealSharedMattingWithTrimp(false);
        break;
    case kJobKeptTrimapMatting:
        dealSharedMattingWithGrabCutMask();
        break;
    case kJobFullSize:
        dealSharemattingOriginalPath();
        break;
    default:
        break;
    }
}

// The photo's region of a layer, bottom row first: the image layer's bounds, or the working size at the
// origin while a stop is pending (the copy is then skipped and the buffer stays clear).
bool CutOutJobs::readLayerRegion(int layerID, std::vector<unsigned char>& rgba, int& width, int& height) {
    if (m_photo.imagePath.empty() || m_layerReader == nullptr) return false;
    int x = 0, y = 0;
    width = m_photo.width;
    height = m_photo.height;
    const bool stopping = m_worker->stopRequested();
    if (!stopping) m_layerReader->getBoundRect(m_photo.imageLayerID, x, y, width, height);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (!stopping) m_layerReader->copyToContinuousMemory(layerID, VL_RECT{x, y, width, height}, rgba.data());
    return true;
}

void CutOutJobs::dealGrabcutWithScribble(int algorithm, const ImageRect& rect) {
    // The working matte no longer belongs to the scribbles until this cut's trimap is matted: a cut stopped
    // after showing its preview matte must not leave that matte standing for a complete one.
    bumpTrimap(TrimapSource::Kept);
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    if (!readLayerRegion(m_photo.scribbleLayerID, rgba, width, height)) return;
    std::vector<unsigned char> labels(static_cast<std::size_t>(width) * height, 0);
    scribbleLabels(rgba.data(), width, height, labels.data(), m_worker->stopFlag());
    const int result = m_sharemattingLowResolution->CutWithScibbleInRect(
        static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
        static_cast<int>(rect.height), labels.data(), width, height, algorithm);
    // The engine catches its segmentation's exception itself and only answers -1: the job's failure
    // report is where the user hears of it.
    if (result != 0 && !m_worker->stopRequested())
        throw std::runtime_error(algorithm == kCutGrabCut ? "GrabCut could not segment the photo"
                                                          : "OneCut could not segment the photo");
}

void CutOutJobs::dealSharedMattingWithTrimp(bool small) {
    const unsigned version = bumpTrimap(TrimapSource::Layer);
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    if (!readLayerRegion(m_photo.trimapLayerID, rgba, width, height)) return;
    std::vector<unsigned char> trimap(static_cast<std::size_t>(width) * height, 128);
    convertTrimp32To8(rgba.data(), trimap.data(), width, height, true, m_worker->stopFlag());
    if (small) {
        m_sharemattingLowResolution->loadTrimapWithLowResolution(trimap.data(), width, height, 1);
        m_sharemattingLowResolution->solveAlpha();
        return;
    }
    m_sharematting->loadTrimap(trimap.data(), width, height, 1);
    m_sharematting->solveAlpha();
    noteWorkingMatte(version);
}

void CutOutJobs::dealSharedMattingWithGrabCutMask() {
    if (m_photo.imagePath.empty()) return;
    QByteArray trimap;
    unsigned version = 0;
    {
        std::lock_guard lock(m_trimapMutex);
        if (m_nTrimapWidth != m_photo.width || m_nTrimapHeight != m_photo.height) return;
        trimap = m_dataTraimapMask; // our own reference: a newer trimap does not free this one
        version = m_trimapVersion;
    }
    if (trimap.size() != static_cast<qsizetype>(m_photo.width) * m_photo.height) return;
    m_sharematting->loadTrimap(reinterpret_cast<const unsigned char*>(trimap.constData()), m_photo.width,
                               m_photo.height, 1);
    m_sharematting->solveAlpha();
    noteWorkingMatte(version);
}

// The working engine's matte must come from the current trimap and be complete before anything is saved
// from it: a newer cut may have stopped its matting, or none ran yet.
bool CutOutJobs::ensureWorkingMatte() {
    auto current = [this](TrimapSource& source) {
        std::lock_guard lock(m_trimapMutex);
        source = m_trimapSource;
        return m_sharematting->matteIsComplete() && m_completedMatteVersion == m_trimapVersion;
    };
    TrimapSource source = TrimapSource::Kept;
    if (current(source)) return true;
    if (source == TrimapSource::Layer)
        dealSharedMattingWithTrimp(false);
    else
        dealSharedMattingWithGrabCutMask();
    return current(source);
}

// The original file itself, decoded once: no copy of it is written.
bool CutOutJobs::loadFullSizeEngine(std::string& reason) {
    if (!m_bNeedLoadOriginalImage) return true;
    int width = 0, height = 0;
    if (m_sharemattingHighResolution->loadImageForFullSize(m_photo.originalPath.c_str(), width, height) !=
        0) {
        reason = m_sharemattingHighResolution->lastLoadError();
        return false;
    }
    m_nImageOriginalWidth = width;
    m_nImageOriginalHeight = height;
    m_bNeedLoadOriginalImage = false;
    return true;
}

// The full-size photo is the largest thing the program holds: it goes as soon as a save is over, and the
// next save decodes it again.
void CutOutJobs::releaseFullSizeEngine() {
    m_sharemattingHighResolution->releasePhoto();
    m_bNeedLoadOriginalImage = true;
}

void CutOutJobs::reportSaveFailure(const char* message, const std::string& reason) {
    ui::NotificationCenter::defaultCenter().postNotification(
        kSaveOriginalImageFailedNotification, nullptr, QString::fromUtf8(message),
        {{kFailureDetailKey, QString::fromStdString(reason)}});
}

void CutOutJobs::dealSharemattingOriginalPath() {
    if (m_photo.imagePath.empty()) return reportSaveFailure(kNoPictureText, "no picture is open");
    const bool reduced = !m_photo.originalPath.empty();
    if (reduced && !m_bNeedSave) {
        ui::NotificationCenter::defaultCenter().postNotification(kSaveOriginalImageNotification);
        return;
    }
    if (!ensureWorkingMatte()) {
        if (!m_worker->stopRequested())
            reportSaveFailure(kNotReadyText, keptTrimap().isEmpty()
                                                 ? "no cut has been made yet"
                                                 : "the working-size matting did not complete");
        return;
    }
    if (!reduced) {
        // The photo is its own full size: the result pane holds the complete working-size matte, handed to
        // the main thread before this post, and the save writes it there.
        ui::NotificationCenter::defaultCenter().postNotification(kSaveOriginalImageNotification);
        return;
    }
    {
        // The stale result goes first, so that it and the new one are never held together.
        std::lock_guard lock(m_resultMutex);
        m_imgOriginalMatteImage = ui::RgbaImage();
    }
    std::string reason;
    if (!loadFullSizeEngine(reason)) return reportSaveFailure(kUnreadableText, reason);
    m_fullSizeArrived = false;
    const int result = m_sharemattingHighResolution->matteWithAlphaAndBackground(
        m_sharematting->getAlphaMatte(), m_sharematting->getBackgound());
    releaseFullSizeEngine(); // before the file is written: the write needs the result only
    if (m_fullSizeArrived) {
        ui::NotificationCenter::defaultCenter().postNotification(kSaveOriginalImageNotification);
    } else if (!m_worker->stopRequested()) {
        reportSaveFailure(kFullSizeFailedText, result != 0 ? "the working-size matte does not fit the picture"
                                                           : "the full-size pass showed no result");
    }
}

} // namespace workspace
