// The scribble view's cut-out jobs: the three engine objects of the open photo, the worker that runs the
// jobs on them, the codings between the paint document's scribble and trimap layers and the engine, the
// engine's result callbacks and the observers that turn results into views' changes and follow-up jobs.
//
// Job codes and their status texts:
//   1 GrabCut cut, 5 OneCut cut      "The object is being cut out."   preview matte, then the trimap
//   2 trimap-layer matting, preview  "The object is being cut out."   then job 3 unless stopped
//   3 trimap-layer matting, working  "Fine-tuning is in processing. "
//   4 kept-trimap matting, working   "Fine-tuning is in processing."
//   6 full-size pass of a save       (none)
// Every job ends by posting "refreshInfoStatus" with "".
//
// Job 6 serves every save: it completes a stopped or stale working-size matting first; for a reduced photo
// it then decodes the photo's own file into the full-size engine, composes the full-size cut-out, lets go
// of the full-size photo and posts "saveOriginalImage" (or reuses the last result when no job ran since);
// for a photo used at its own size it posts "saveOriginalImage" once the pane has been handed the complete
// matte. What it cannot do it posts as "saveOriginalImageFailed" with a message and the reason
// (kFailureDetailKey). Any other failed job posts "cutOutFailed" the same way, for the workspace view.
//
// Threads (see CutOutWorker.h for the queue's rules):
//  - Main thread: queueing, stop, cancel, the photo's replacement (only with the worker idle, under the
//    queue lock), KeepTrimapMask and everything that changes a view.
//  - Worker: the job bodies, every engine callback and the observers of the names posted there. The
//    observers change no view: they hand images and trimaps to the main thread, which drops what a job
//    taken before the last cancel (an import, a teardown) handed over.
//  - The kept trimap and the expanded trimap are QByteArrays (shared, reference-counted) swapped under
//    m_trimapMutex; a job takes its own reference, so a newer trimap never frees what a job reads.
//  - The photo's facts (path, sizes, layer ids) change only with the worker idle; the full size and the
//    two save flags, which job 6 changes, are atomics.
#pragma once

#include "scribble/CutOutWorker.h"
#include "scribble/ScribbleViewEngine.h"

#include "platform/ui/rgba_image.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct VL_RECT;

namespace ui {
struct Notification;
}

namespace workspace {

class ResultPane;

// Job codes.
enum CutOutJobCode : int {
    kJobGrabCut = 1,
    kJobTrimapMattingPreview = 2,
    kJobTrimapMattingWorking = 3,
    kJobKeptTrimapMatting = 4,
    kJobOneCut = 5,
    kJobFullSize = 6,
};

// The longest side of a photo's working size, in pixels; a result image wider or higher than this is the
// full-size result of a save.
constexpr int kWorkingSizeLimit = 1472;

// The brush colours of the scribble and trimap layers, as 32-bit pixels read in memory order R, G, B, A.
constexpr std::uint32_t kTrimapBackgroundPixel = 0xFF0000FFu; // opaque red
constexpr std::uint32_t kTrimapForegroundPixel = 0xFF00FF00u; // opaque green

// Scribble labels of the cut, from `rgba` (width x height premultiplied R, G, B, A, bottom row first, as
// the paint document copies a layer): label row 0 is the photo's top row; R not 0 gives 0, else G not 0
// gives 1, else 3. `labels` holds width x height bytes. Stops early (leaving the rest as it was) once
// `stop` reads true.
void scribbleLabels(const unsigned char* rgba, int width, int height, unsigned char* labels,
                    const std::atomic<bool>* stop = nullptr);

// A trimap layer's pixels to trimap bytes: R not 0 gives 0, else G not 0 gives 255, else 128. With `flip`
// source row i goes to trimap row height - 1 - i. Stops early once `stop` reads true.
void convertTrimp32To8(const unsigned char* rgba, unsigned char* trimap, int width, int height, bool flip,
                       const std::atomic<bool>* stop = nullptr);
// Trimap bytes to the trimap layer's pixels (4 bytes each): 0 gives opaque red, 255 opaque green, any
// other value transparent.
void convertTrimp8To32(const unsigned char* trimap, unsigned char* rgba, int width, int height, bool flip);

// The layer reads of the jobs, the two paint document calls that are safe on the worker.
class LayerReader {
public:
    virtual ~LayerReader() = default;
    // VLD_GetBoundRect.
    virtual int getBoundRect(int layerID, int& x, int& y, int& width, int& height) = 0;
    // VLD_PaintLayer_CopyToContinuousMemory: bottom row first, only cells with content written.
    virtual int copyToContinuousMemory(int layerID, const VL_RECT& rect, unsigned char* out) = 0;
};

// What the jobs know of the open photo. Set with the worker idle; read by the jobs.
struct JobPhoto {
    std::string imagePath;    // the file the engines loaded (the working copy when one was made); "" none
    std::string originalPath; // the photo's own file when a working copy was made, else ""
    int width = 0;            // working size
    int height = 0;
    int imageLayerID = -1;
    int trimapLayerID = -1;
    int scribbleLayerID = -1;
};

// The engine objects of a photo being imported, made and loaded aside while the open photo's work goes on.
struct PhotoEngines {
    std::unique_ptr<CutOutEngine> working;
    std::unique_ptr<CutOutEngine> preview;
    std::unique_ptr<CutOutEngine> fullSize;
};

class CutOutJobs {
public:
    // The cancel's wait for a running job.
    static constexpr std::chrono::milliseconds kCancelBound{5000};

    // Makes the three engine objects through `factory` and starts the worker; observes
    // "displayMattImage", "refreshTrimapMask" and "refreshExpandTrimapMask". Main thread.
    explicit CutOutJobs(EngineFactory factory = makeSharedMattingEngine);
    // Stops and joins the worker before anything it reads goes away.
    ~CutOutJobs();
    CutOutJobs(const CutOutJobs&) = delete;
    CutOutJobs& operator=(const CutOutJobs&) = delete;

    void setResultPane(ResultPane* pane) { m_showImageView.store(pane); }
    // Main thread, worker idle (an import): false while a job runs.
    bool setLayerReader(std::unique_ptr<LayerReader> reader);

    // --- The photo ---
    // Makes the three engine objects of a new photo and loads `photo` (the working-size photo as
    // imaging::decodeImageFile reads it with every stored channel; its pixels must not change afterwards)
    // into the preview and working ones. Any thread: it touches nothing of the open photo. 0, or -1 with
    // the engine's reason in `error`.
    int loadPhotoEngines(const cv::Mat& photo, PhotoEngines& engines, std::string& error) const;
    // Main thread. The photo's facts once its layers exist, with its engines in place of the open photo's
    // (none given: the engines stay); forgets the last full-size result and the complete matte and marks
    // the full-size engine as not loaded. False, with nothing changed, while a job runs.
    bool setPhoto(const JobPhoto& photo, int originalWidth, int originalHeight, PhotoEngines engines = {});
    // The no-photo state. False while a job runs.
    bool clearPhoto();
    const JobPhoto& photo() const { return m_photo; }
    int originalWidth() const { return m_nImageOriginalWidth.load(); }
    int originalHeight() const { return m_nImageOriginalHeight.load(); }

    // --- Queue (main thread; the worker itself queues job 3) ---
    // Stops the running job and queues a cut on `rect` (working-size pixels, captured by the caller):
    // OneCut when the result pane's algorithm is 2, else GrabCut.
    void grabCutWithScribble(const ImageRect& rect);
    // Stops the running job and queues a matting of the trimap layer, preview (2) or working (3) size.
    void sharedMattingWithTrimp(bool small);
    // Queues a working-size matting of the kept trimap (4) without stopping anything.
    void sharedMattingWithGrabCutMask();
    // Queues the save's full-size pass (6) behind a running job, without stopping it.
    void sharemattingOriginalPath();
    int stopCutOutImageThread();
    // Empties the queue and, when a job runs, stops it and waits (bounded). 0 when the worker is idle on
    // return, -1 when the job still runs: the caller must not replace or free what jobs use.
    int cancelCutOutImageThread();
    // True when no job runs, none waits and no cut's trimap is on its way to the main thread (which would
    // queue the working-size matting).
    bool isEndThreadStatus() const { return m_pendingTrimaps.load() == 0 && m_worker->hasNoWork(); }
    bool isStopPending() const { return m_worker->stopRequested(); }

    // --- Trimaps ---
    // Main thread: keeps a cut's trimap (unless a cancel came after the job that made it) and, unless a
    // stop is pending, queues job 4.
    void KeepTrimapMask(const QByteArray& data, int width, int height, unsigned generation);
    // The last kept trimap (width x height bytes, rows top first), empty when none.
    QByteArray keptTrimap() const;
    // The trimap layer was changed without a job (cleared): a save's matting reads that layer.
    void noteTrimapLayerChanged();

    // --- The save's result ---
    // The last full-size result (null when none, or for a photo used at its own size, whose saved matte
    // is the result pane's). Any thread.
    ui::RgbaImage originalMatteImage() const;
    bool needSave() const { return m_bNeedSave.load(); }

    // Test seams.
    CutOutWorker& worker() { return *m_worker; }
    void setCancelBound(std::chrono::milliseconds bound) { m_cancelBound = bound; }

private:
    enum class TrimapSource { Kept, Layer };

    void dealCutOutImage(const CutOutJob& job);
    // The status line cleared and, after a save's pass, the full-size photo let go: after every job.
    void endJob(const CutOutJob& job);
    // A failed save goes to the save ("saveOriginalImageFailed"), any other job to "cutOutFailed".
    void reportJobFailure(int code, const std::string& reason);
    void runWork(const CutOutJob& job);
    void setEngineStops(bool stop);
    void makeEngines();
    bool readLayerRegion(int layerID, std::vector<unsigned char>& rgba, int& width, int& height);
    void dealGrabcutWithScribble(int algorithm, const ImageRect& rect);
    void dealSharedMattingWithTrimp(bool small);
    void dealSharedMattingWithGrabCutMask();
    void dealSharemattingOriginalPath();
    bool ensureWorkingMatte();
    bool loadFullSizeEngine(std::string& reason);
    void releaseFullSizeEngine();
    void reportSaveFailure(const char* message, const std::string& reason);
    unsigned bumpTrimap(TrimapSource source);
    void noteWorkingMatte(unsigned version);

    void displayMattImage(const ui::Notification& n);
    void refreshTrimapMask(const ui::Notification& n);
    void refreshExpandTrimapMask(const ui::Notification& n);

    EngineFactory m_engineFactory;
    // Engines: replaced only under the worker's queue lock with the worker idle.
    std::unique_ptr<CutOutEngine> m_sharematting;               // working
    std::unique_ptr<CutOutEngine> m_sharemattingLowResolution;  // preview
    std::unique_ptr<CutOutEngine> m_sharemattingHighResolution; // full size
    std::unique_ptr<LayerReader> m_layerReader;
    JobPhoto m_photo;

    std::atomic<ResultPane*> m_showImageView{nullptr};
    std::atomic<int> m_nImageOriginalWidth{0};
    std::atomic<int> m_nImageOriginalHeight{0};
    std::atomic<bool> m_bNeedLoadOriginalImage{true};
    std::atomic<bool> m_bNeedSave{true};

    mutable std::mutex m_trimapMutex; // guards the trimaps and their version; taken before no other lock
    QByteArray m_dataTraimapMask;
    int m_nTrimapWidth = 0;
    int m_nTrimapHeight = 0;
    QByteArray m_dataExpandTrimapMask;
    TrimapSource m_trimapSource = TrimapSource::Kept;
    unsigned m_trimapVersion = 0;
    unsigned m_completedMatteVersion = ~0u; // the trimap version of the working engine's complete matte

    mutable std::mutex m_resultMutex; // guards m_imgOriginalMatteImage
    ui::RgbaImage m_imgOriginalMatteImage;

    // Worker thread only: the running job's generation, and whether the job saw a full-size result.
    std::atomic<unsigned> m_runningGeneration{0};
    std::atomic<bool> m_fullSizeArrived{false};
    std::atomic<int> m_pendingTrimaps{0}; // trimaps handed to the main thread and not yet kept or dropped

    std::chrono::milliseconds m_cancelBound = kCancelBound;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // calls handed to the main thread test it
    std::unique_ptr<CutOutWorker> m_worker;                  // last: destroyed (stopped and joined) first
};

} // namespace workspace

Q_DECLARE_METATYPE(ui::RgbaImage)
