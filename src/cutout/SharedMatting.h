// SharedMatting: the cut-out engine's object and the subsystem's public interface. One instance holds
// one photo at one size with everything a cut and a matting run need: the trimap, three per-pixel work
// maps, the sample lists, the alpha matte, the foreground and background colour estimates and the
// composed cut-out. Results leave through the callbacks given at construction.
//
// The cut-out workspace keeps three instances per photo:
//  - preview: `sourcePhoto` holds the photo at working size and `photo` a copy fitted into 320 x 240 or
//    240 x 320 (never enlarged); it runs the cut and composes its results back at working size;
//  - working: the photo at working size (the photo's own, or 1472 on the longer side);
//  - full size: the photo's own size, used only by the full-size pass.
//
// Images are held as cv::Mat, 8 bits per channel, top row first, colour in blue, green, red (alpha)
// order; they are handed out as IplImage headers over the engine's own pixels, valid until the next
// load, run or the destructor. Every image the engine creates starts zero-filled.
//
// Threads: an engine is used by one thread at a time (the main thread loads and destroys it, the
// cut-out worker runs everything else). `stopFlag` is the only member two threads touch: stopThread
// writes it from any thread and the stages poll it; no other ordering is needed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include "pixel_map.h"

// Receives a composed cut-out: 8-bit BGRA, premultiplied, rows of width x 4 bytes. The image stays the
// engine's; the receiver may read or convert it in place during the call and keeps no reference.
typedef void (*DisplayMattImageCB)(IplImage* image);
// Receives a trimap: width x height bytes from malloc, rows top first without padding, 0 background,
// 255 foreground, anything between unknown. The receiver owns `data` and frees it with free.
typedef void (*TrimapMaskCB)(const char* data, int width, int height);
// Receives a status text (UTF-8).
typedef void (*InfoStatusCB)(const char* text);

// The best sample pair of one unknown pixel (colours blue, green, red, fourth value 0).
struct Tuple {
    cv::Scalar fgColour;
    cv::Scalar bgColour;
    float fgSpread = 0.0f;
    float bgSpread = 0.0f;
    int valid = -1; // 1 when a pair was found, -1 when none
};

// The refined record of one pixel.
struct Ftuple {
    cv::Scalar fgColour;
    cv::Scalar bgColour;
    float alphaEstimate = 0.0f; // 0 to 1
    float confidence = 0.0f;    // 0 to 1
};

// A rectangle of pixels: x and width count columns, y and height rows, from the top left.
struct INT_RECT {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A label found by the expansion for one pixel (0 background, 255 foreground).
struct labelPoint {
    int row = 0;
    int column = 0;
    int label = 0;
};

// Graph-cut algorithms of CutWithScibbleInRect.
enum CutAlgorithm { kCutGrabCut = 1, kCutOneCut = 2 };

// The places where a matting run or a cut polls the stop request. A test can watch them through the
// stop probe to stop a run at any one of them.
enum class StopPlace {
    ExpandCopy,         // expansion: before the trimap copy
    ExpandRow,          // expansion: before each scan row
    ExpandLabels,       // expansion: before writing the labels found
    GatherPixel,        // gathering: before each unknown pixel
    GatherForeground,   // gathering: before each foreground sample
    GatherBackground,   // gathering: before each background sample but the first
    RefineKnownRow,     // refinement, known pixels: before each row
    RefineKnownPixel,   // refinement, known pixels: before each pixel but a row's first
    RefineUnknown,      // refinement: before each unknown pixel
    SmoothPixel,        // local smoothing: before each unknown pixel
    EstimateRow,        // colour estimates: before each row
    EstimatePixel,      // colour estimates: before each pixel but a row's first
    MatteAfterStages,   // the run: before extracting the matte
    ComposeRow,         // composition: before each row
    ComposePixel,       // composition: before each pixel but a row's first
    MatteBeforeShow,    // the run: before the display callback
    ForegroundRow,      // foreground recomputation: before each row
    ForegroundPixel,    // foreground recomputation: before each pixel but a row's first
    FullSizeBeforeShow, // the full-size pass: before the display callback
    ListUnknownRow,     // unknownPoint: before each row
    CutLabelRow,        // the cut: before each row of scribble labels
    CutSegment,         // the cut: before the segmentation
    CutBlur,            // the cut: before the trimap blur
};

class SharedMatting {
public:
    // display is required; the others may be null. infoStatus is stored and never called.
    SharedMatting(DisplayMattImageCB display, TrimapMaskCB trimapMask, TrimapMaskCB expandTrimap,
                  InfoStatusCB status);
    SharedMatting(const SharedMatting&) = delete;
    SharedMatting& operator=(const SharedMatting&) = delete;

    // The most memory one engine may take for a photo: its images, work maps, matte, colour estimates,
    // composed result and full-size pass, and the decoding on the way, counted as kEngineBytesPerPixel
    // bytes a pixel plus the file's size. 6 GiB takes photos up to about 160 megapixels. It fits a 24 GB
    // machine with room to spare because only the full-size engine ever holds a photo that large: the
    // preview and working engines hold it at working size (at most 1472 pixels on the longer side, under
    // 2.2 megapixels, about 0.25 GB with a matting run's lists), and the paint document's copy of the photo
    // takes 4 bytes a pixel (0.6 GB at 160 megapixels), which leaves over 15 GB to the rest of the system.
    // A matting run adds about 100 bytes for each pixel of the engine's photo (its per-pixel lists; about
    // 70 of them stay held until the photo changes): the program mattes at working size only.
    static constexpr std::int64_t kEngineMemoryBudget = std::int64_t(6) << 30;
    static constexpr std::int64_t kEngineBytesPerPixel = 40;

    // Loading a photo. Each returns 0, or -1 after printing "Loading Image Failed!" and a line with the
    // source and the reason (not found, not an image, damaged, too large for the engine's memory budget,
    // out of memory). A failed load leaves the previous photo and everything with it in place; a load
    // also drops the previous trimap, background estimate and result. The file is decoded once, upright
    // (EXIF orientation applied), with every stored channel: the photo is its colour, `photoWithAlpha`
    // its own alpha when it has 4 channels (8-bit, or 16-bit reduced), else the photo with alpha 255.
    //
    // Preview engine: the file at working size becomes `sourcePhoto`, its fitted copy `photo`, and the
    // colour bins and edge variance for the cut are computed.
    int loadImageWithLowResolution(const char* path);
    // Working or full-size engine: the file becomes `photo`; width, height (out) get its size.
    int loadImage(const char* path, int& width, int& height);
    // Full-size engine, for the full-size pass only: as loadImage, but only the photo is kept (and its own
    // alpha when the file has one): no work maps, matte or colour estimates are made, as the pass makes
    // what it reads. A matting run on this engine is not possible, and the photo is released as soon as
    // the full-size pass has composed its result (one pass per load).
    int loadImageForFullSize(const char* path, int& width, int& height);
    // Why the last load failed: the source and the reason, as printed; "" after a successful load.
    const std::string& lastLoadError() const { return loadError; }
    // Drops the photo and everything made from it, freeing their memory: the engine is as if new (its
    // callbacks stay). The full-size engine is released so when a save ends.
    void releasePhoto();
    // Makes `photoWithAlpha` from the file alone, as the loaders do. Returns 0.
    int loadOriginalImageWithAlpha(const char* path);
    // As loadImage and loadImageWithLowResolution, from width x height pixels of `channels` (1, 3 or 4)
    // bytes in blue, green, red (alpha) order, rows of channels x width bytes, bottom row first. The
    // photo is taken as opaque.
    int loadImageWithBuffer(const unsigned char* data, int width, int height, int channels);
    int loadSmallImageWithBuffer(const unsigned char* data, int width, int height, int channels);

    // The preview size of a working-size photo, in place: fitted into 320 x 240 (landscape or square)
    // or 240 x 320 (portrait), never enlarged, each side at least 1.
    static void resetImageSize(int& width, int& height);

    // Trimap input: width x height pixels of `channels` (1 to 4) bytes, rows top first without padding;
    // only the first channel counts (0 background, 255 foreground, else unknown). A buffer of another
    // size than the engine's is resized bilinearly. Both return 0, or -1 (and leave no trimap) for no
    // data, a bad size or channel count, or an engine without a photo.
    // While stopped, loadTrimap keeps the previous trimap and loadTrimapWithLowResolution drops it.
    int loadTrimap(const unsigned char* data, int width, int height, int channels);
    int loadTrimapWithLowResolution(const unsigned char* data, int width, int height, int channels);
    // The trimap from an image file (first channel of its colour decoding); -1 when it yields none.
    int loadTrimap(const char* path);
    // Empties the sample lists of the last run.
    void initTrimapData();
    // Frees the three per-pixel maps.
    void releaseLoadData();
    // Debugging aid: writes the matte and the colour estimates as PNG files into the folder
    // "cutout-debug" under the system's temporary folder; `path` is not used. 0, or -1 when a write failed.
    int save(const char* path);

    // Sets the stop request read by every stage and always raises the OneCut stop flag.
    void stopThread(bool stop);

    // The matting run on the loaded trimap: expansion, gathering, refinement and local smoothing (each
    // stage prints its name, "    over!!!" and its processor time to standard output), then the matte,
    // the colour estimates, the smoothed matte and the composition, shown through the display callback.
    // A stopped run (stopThread(true) before or during it) changes neither the matte nor the composed
    // image and shows nothing. Returns 0, or -1 doing nothing when no photo or no trimap is loaded.
    int solveAlpha();
    // The same run without expansion: every unknown pixel of the trimap stays unknown.
    int solveAlphaWithExpandTrimp();
    // True once an unstopped run finished on the current trimap; a trimap or photo load and the start of
    // a run clear it. A full-size pass needs a complete matte and background estimate.
    bool matteIsComplete() const { return matteComplete; }
    // Hands the expanded trimap (0, 255, other values unknown) of the last run to the expand-trimap
    // callback: engine size, rows top first, from malloc, owned by the receiver. Returns 0, or -1 with no
    // call when there is no such callback, no photo, or the engine is stopped.
    int callbackExpandTrimap();

    // The cut. Segments the preview photo inside the rectangle (x, y, width, height, in working-size
    // pixels) with scribble labels (labelWidth x labelHeight bytes, rows top first: 0 remove, 1 keep,
    // anything else unmarked; normally the working size), by `algorithm` (kCutGrabCut, kCutOneCut; any
    // other value segments nothing), turns the segmentation into a trimap with a thin unknown band,
    // mattes the preview photo (display callback) and hands the trimap over at working size through the
    // trimap callback, also after a stop. Returns 0; -1 with no callback when the segmentation fails
    // (printing "grabCut error"), for null labels or a bad label size, or without a loaded photo.
    int CutWithScibbleInRect(int x, int y, int width, int height, const unsigned char* labels, int labelWidth,
                             int labelHeight, int algorithm);
    // Fills `mask` (engine size, CV_8UC1) with 0 and the rectangle, clamped so that it never covers the
    // last row or column, with 3 (probable foreground). Returns the clamped rectangle, or all zero when
    // it is empty.
    INT_RECT setRectInMask(cv::Mat& mask, INT_RECT rect);
    // Scribble labels (width x height bytes) into the engine-size `mask`: a mask pixel becomes 0 when any
    // label pixel it covers is 0, else 1 when any is 1; others keep their value. Returns 0.
    int changeCutInputMask(cv::Mat& mask, const unsigned char* labels, int width, int height);
    // Segmentation (0 and 2 background, 1 and 3 foreground) to a binary trimap of 0 and 255. Returns 0.
    int mapMaskTo255(const cv::Mat& mask, cv::Mat& trimap);
    // Hands `trimap` over, resized bilinearly to the working size, through the trimap callback. Returns 0,
    // or -1 when there is no callback or no working-size photo.
    int callbackTrimapMask(const cv::Mat& trimap);
    // GrabCut initialised from the rectangle alone (working-size pixels), then the trimap hand-over and
    // the matting run.
    void grabCutInRect(int x, int y, int width, int height);
    int cutoutWithGrabcutRect(INT_RECT rect);
    // Nearest-neighbour resize of width x height labels into `mask`'s size. Returns 0.
    static int resizeMask(const unsigned char* labels, int width, int height, cv::Mat& mask);

    IplImage* getAlphaMatte();
    IplImage* getBackgound();
    IplImage* getForegound();

    // Composition. smoothAlpha blurs the matte in place (3 x 3 for the preview engine, else a kernel
    // that grows with the image); returns 0.
    int smoothAlpha();
    // Composes `resultImage`: premultiplied BGRA at `sourcePhoto`'s size for the preview engine, else at
    // the engine's size. Nothing without a loaded photo and matte; a stop part-way keeps the previous
    // image.
    void setMatteImage();
    // The full-size pass: alpha (8-bit, 1 channel) and background (8-bit BGR), of one size, are scaled to
    // the engine's size; the foreground is recomputed from the photo where the matte is mixed, the cut-out
    // composed and, unless stopped, shown. Only the composed cut-out is kept: the foreground is computed
    // pixel by pixel as it is composed, the background scaled up only where the matte is mixed (the
    // weights of a bilinear resize; a value may differ from cv::resize's by one), and the scaled matte is
    // dropped once composed (so getAlphaMatte, getBackgound and getForegound give null afterwards).
    // Returns 0, or -1 without any callback for null or mismatched inputs or an engine without a photo.
    int matteWithAlphaAndBackground(IplImage* alpha, IplImage* background);
    // As matteWithAlphaAndBackground, with a given foreground estimate (8-bit BGR) instead of a
    // recomputed one.
    int matteWithAlphaAndForeground(IplImage* alpha, IplImage* foreground);
    // Recomputes `foregroundImage` from the photo, `backgroundImage` and `alphaImage` by inverting
    // I = a F + (1 - a) B where the matte is neither near 0 nor near 1.
    void comForegroundImg();
    // The same for one colour; alpha from 0 to 1. Only the first three values are used and set.
    cv::Scalar comForeground(cv::Scalar colour, cv::Scalar background, float alpha);

    // The stages of a matting run, in the order solveAlpha runs them, and their cost functions. Each
    // stage works on the loaded photo and trimap and on what the stage before it left; each returns at
    // its next stop poll once stopThread(true) was called. Points are (x = row, y = column), colours
    // blue, green, red. A point outside the photo, or a stage run before the one it needs, raises
    // cv::Exception with StsBadArg.
    //
    // Stage 1: copies the trimap (first channel; 0 background, 255 foreground, else unknown) and labels
    // each unknown pixel after a known pixel of nearly its colour within a reach that grows with the
    // photo (0 under 48000 pixels, at most 40); lists the pixels left unknown, in row-major order.
    // Nothing without a trimap.
    void expandKnown();
    // Stage 1 without expansion: copies the trimap and lists every unknown pixel. Returns 0.
    int unknownPoint();
    // Stage 2: for every listed unknown pixel, the best pair of its foreground and background samples
    // (valid -1 when it has no pair), by the pair cost gP.
    void gathering();
    // Appends to F and B the first foreground and the first background pixel met along each of
    // `rayCount` rays from p, walked every second pixel outward; the start angle varies from pixel to
    // pixel.
    void sample(cv::Point p, std::vector<cv::Point>& F, std::vector<cv::Point>& B) const;
    // Samples for every listed unknown pixel at once: F and B get one inner list per pixel, in list
    // order; rays walked one pixel at a time, trimap values above 200 counted as foreground and below 50
    // as background.
    void Sample(std::vector<std::vector<cv::Point>>& F, std::vector<std::vector<cv::Point>>& B) const;
    // The foreground probability of p, from 0 to 1: above 0.5 when p's path to its nearest foreground
    // sample is smoother than to its nearest background sample (1e10 for an empty list).
    float pfP(cv::Point p, const std::vector<cv::Point>& F, const std::vector<cv::Point>& B) const;
    // The path energy from pixel (r1, c1) to (r2, c2): colour changes summed along the straight line;
    // 0 from a pixel to itself.
    float eP(int r1, int c1, int r2, int c2) const;
    // The cost of explaining p by the pair (fp, bp); dpf: the distance |p fp|; pf: pfP of p. 1e20 for a
    // pair whose mix would need an alpha outside 0 to 1.1; not a number when fp and bp have one colour.
    float gP(cv::Point p, cv::Point fp, cv::Point bp, float dpf, float pf) const;
    // How badly the colours F and B explain the 3 x 3 window around (r, c): the sum of squared mix
    // residuals, each over 255.
    float nP(int r, int c, const cv::Scalar& F, const cv::Scalar& B) const;
    // The mean squared colour distance of p's 5 x 5 window to p.
    float sigma2(cv::Point p) const;
    // Stage 3: every known pixel's own colour, alpha and full confidence; every unknown pixel's colours,
    // alpha estimate and confidence from the three best pairs of its 11 x 11 window. Frees the pairs.
    void refineSample();
    // Stage 4: smooths each unknown pixel's colours and alpha over a small disc and sets its final
    // alpha; then fills the colour estimates and empties the run's lists (also when stopped).
    void localSmooth();
    // The refined foreground (background) colours into foregroundImage (backgroundImage, made when
    // absent), engine size, BGR.
    void setForegoundData();
    void setBackgoundData();
    // The run's alpha values into alphaImage, engine size.
    void getMatteAlpha();

private:
    friend struct SharedMattingTestAccess;

    void requireInPhoto(cv::Point p, const char* function) const;
    int ringLabel(int i, int j, float colourThreshold) const;
    Tuple bestPair(cv::Point p, std::vector<cv::Point>& F, std::vector<cv::Point>& B);
    void refinePixel(const cv::Point& p);
    void writeEstimate(cv::Mat& image, bool foreground);
    int runMatting(bool expand);
    // Polled in the stages' inner loops, so defined here to be inlined there.
    bool stopRequested(StopPlace place) {
        if (stopProbe) stopProbe(place);
        return stopFlag.load(std::memory_order_relaxed);
    }
    bool runsSerially() const { return static_cast<bool>(stopProbe); }
    const uchar* pixelAt(int r, int c) const { return pixelData + r * rowStep + c * channelCount; }

    struct PhotoState;
    static std::int64_t loadBytesNeeded(cv::Size size, std::int64_t fileBytes);
    enum class PhotoUse { Preview, Working, FullSize };
    int reportLoadFailure(const char* source, const std::string& reason);
    int refuseOverBudget(const char* source, cv::Size size, std::int64_t fileBytes);
    int loadFile(const char* path, PhotoUse use);
    int loadBuffer(const unsigned char* data, int width, int height, int channels, bool preview);
    void buildPhotoState(PhotoState& state, cv::Mat colour, PhotoUse use) const;
    void adoptPhotoState(PhotoState& state, bool preview) noexcept;
    cv::Mat trimapFromBuffer(const unsigned char* data, int width, int height, int channels) const;
    int smoothingKernelSize() const;
    int fullSizePass(IplImage* alpha, IplImage* colour, bool colourIsBackground);
    bool composeWithBackground(const cv::Mat& matte, const cv::Mat& smallBackground);
    int replaceTrimap(const unsigned char* data, int width, int height, int channels, bool keepWhileStopped);
    void reportResult();
    static IplImage* headerOf(cv::Mat& image, IplImage& header);

    DisplayMattImageCB displayMattImageCallback;
    TrimapMaskCB trimapMaskCallback;
    InfoStatusCB infoStatusCallback;
    TrimapMaskCB expandTrimapCallback;

    cv::Mat photo;           // the photo at the engine's size, BGR; every per-pixel map has its size
    cv::Mat sourcePhoto;     // preview engine only: the photo at working size, BGR
    cv::Mat trimapImage;     // the current trimap at the engine's size; first channel read
    cv::Mat photoWithAlpha;  // BGRA at the loaded size; only its alpha is read
    cv::Mat alphaImage;      // the matte, 1 channel, engine size
    cv::Mat resultImage;     // the composed cut-out, premultiplied BGRA
    cv::Mat foregroundImage; // foreground colour estimate, BGR, engine size
    cv::Mat backgroundImage; // background colour estimate, BGR, engine size; empty until
                             // a run makes it

    std::vector<cv::Point> unknownPixels; // x is the row, y the column
    std::vector<Tuple> tuples;
    // One record per pixel, emptied after each run but keeping its memory until the photo changes: the
    // next run on the same photo reuses it instead of faulting in about 70 bytes a pixel afresh.
    std::vector<Ftuple> ftuples;
    int searchRadius = 10;
    int rayCount = 6;
    PixelMap unknownIndex;
    PixelMap trimapValues;
    PixelMap alphaValues;
    float colourTolerance = 5.0f;
    int imageWidth = 0;
    int imageHeight = 0;
    int rowStep = 0;
    int channelCount = 0;
    unsigned char* pixelData = nullptr; // channel k of (r, c): pixelData[r * rowStep + c * channelCount + k]
    std::atomic<bool> stopFlag{false};
    bool matteComplete = false;
    std::string loadError;
    bool photoForOnePass = false; // loaded by loadImageForFullSize: released once its pass composed
    // Test seam: called at every stop poll, before the flag is read. While set, the stages run on the
    // calling thread only, so that polls come in a fixed order.
    std::function<void(StopPlace)> stopProbe;
    cv::Mat colourBins; // preview engine: CV_32FC1 colour-bin label of each pixel of `photo`
    int usedBinCount = 0;
    float edgeVariance = 0.0f;

    // Interface headers over the images handed out; refreshed at every hand-out.
    IplImage alphaHeader{};
    IplImage backgroundHeader{};
    IplImage foregroundHeader{};
    IplImage resultHeader{};
};
