// The latency a user feels after a scribble stroke, beside OpenCV's GrabCut on the same photo in the same
// run.
//
// Each photo of $EVAL_DIR/grabcut is scaled (bilinear) to a longer side of 1472 pixels, the working size,
// written as a PNG and imported into a scribble view over a real paint document (headless GL context) with
// the real cut-out engines, the target rectangle set to the photo's benchmark rectangle. Keep strokes
// (green, over the deepest point of the true object) and remove strokes (red, over the deepest background
// point inside the rectangle) are drawn with the package's pen through the view's mouse path, alternately.
// For each timed stroke the clock starts as the mouse goes up and stops when the result pane is handed:
//  - the preview matte (the first image: the preview engine's cut and matting, composed at working size),
//  - the working-size matte (the second image: the working engine's matting of the handed-over trimap).
// The pane is a recording stand-in: what is timed is the moment the main thread hands it the image (its
// own redraw is measured by pane_bench). Between strokes the worker is let go idle.
//
// The first stroke on a freshly imported photo is timed apart ("first"): it pays for what the engines
// make once per photo, as every GrabCut call makes all it needs afresh. The targets are judged on it, cold
// against cold; the later strokes (engines warm) are printed beside it.
//
// The peer is `cv::grabCut` with 3 iterations, initialised with a mask made of the same rectangle
// (outside background, inside probable foreground) and the same scribbles (keep foreground, remove
// background) as read back from the scribble layer, at two sizes: on the working-size photo, and on the
// photo at the preview size our cut segments at (fitted into 320 x 240 or 240 x 320, mask and rectangle
// scaled alike, nearest neighbour), so that the segmentations compare at the same size.
//
// Both sides use OpenCV's thread pool as it is set (the summary prints its thread count; our worker is
// one thread that fans out into the same pool); run it as `taskset -c 0,1 scribble_bench` for the 2-core
// figures. After the table a summary prints per photo the median latencies, GrabCut's median time,
// the ratios and the error rates (working matte thresholded at 128, GrabCut's foreground; pixels whose
// truth is 0 or 255), and whether the targets are met: preview matte under 1/20 and working matte under
// 1/5 of GrabCut's time (medians over the photos of the per-photo ratios), on the first stroke.
#include "scribble/ScribbleView.h"

#include "bench_support.h"
#include "gl_bench_support.h"
#include "workspace_bench_support.h"

#include "brush/vl.h"
#include "paintdoc/vld.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using workspace::ImageRect;
using workspace::ViewPoint;
using workspace::ViewRect;

constexpr int kWindowWidth = 1440, kWindowHeight = 877; // a common laptop screen's content
constexpr int kPaneWidth = 960;
constexpr float kBrushSlider = 1.6094f; // ln 5: a brush of 5 points on screen at any zoom
constexpr int kTimedStrokes = 6;        // per photo, keep and remove alternately
constexpr int kGrabCutRuns = 2;

class Rectangle final : public workspace::TargetRectangle {
public:
    void setRectangleRect(const ViewRect& r) override { rect = r; }
    ViewRect getRectangleRect() const override { return rect; }
    ViewRect rect;
};

// Records when each image was handed over, on the main thread.
class Pane final : public workspace::ResultPane {
public:
    struct Shown {
        Clock::time_point at;
        int width = 0;
    };
    void setImage(const ui::RgbaImage& image) override {
        if (image.isNull()) return;
        shown.push_back({Clock::now(), image.width()});
        last = image;
    }
    void refresh() override {}
    void setImageSize(QSize) override {}
    void onTransparentBackground() override {}
    void setImageCutAlgorithm(int value) override { algorithm = value; }
    int getImageCutAlgorithm() const override { return algorithm; }
    void hideCutAlgorithm(bool) override {}
    void changebgImageOffset(float, float) override {}
    void changeImageRect(const ViewRect&) override {}
    void cancelDrawFiltersInThread(bool) override {}

    std::vector<Shown> shown;
    ui::RgbaImage last;
    int algorithm = 2;
};

// A photo at working size with its truth, rectangle and the two strokes' rows and spans.
struct Photo {
    std::string name;
    fs::path file; // the working-size PNG the view imports
    cv::Mat bgr, truth;
    cv::Rect rect;
    cv::Point keep, remove; // stroke centres, photo pixels, y down
    int keepHalf = 0, removeHalf = 0;

    // Filled by the scribble run: the rectangle the view cut with and the labels it read.
    cv::Rect cutRect;
    cv::Mat labels; // 0 remove, 1 keep, 3 not painted
    std::vector<double> previewSeconds, workingSeconds, grabcutSeconds, grabcutPreviewSeconds;
    double firstPreviewSeconds = -1, firstWorkingSeconds = -1;
    double oursError = -1, grabcutError = -1;
    std::string failure;
};

std::vector<std::unique_ptr<Photo>> g_photos;
fs::path g_folder;

// The deepest point of `region` (distance to its edge) and a half-length for a stroke through it.
cv::Point deepest(const cv::Mat& region, int& half) {
    cv::Mat distance;
    cv::distanceTransform(region, distance, cv::DIST_L2, 3);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(distance, nullptr, &best, nullptr, &at);
    half = std::clamp(static_cast<int>(best * 0.6), 0, 60);
    return at;
}

bool preparePhoto(const fs::path& source, Photo& photo, std::string& why) {
    bench::GrabcutPhoto loaded;
    if (!bench::loadGrabcutPhoto(source, loaded, why)) return false;
    photo.name = loaded.name;
    const int own = std::max(loaded.own.cols, loaded.own.rows);
    const double k = static_cast<double>(workspace::kWorkingSizeLimit) / own;
    cv::Size size(static_cast<int>(std::lround(loaded.own.cols * k)),
                  static_cast<int>(std::lround(loaded.own.rows * k)));
    (loaded.own.cols >= loaded.own.rows ? size.width : size.height) = workspace::kWorkingSizeLimit;
    cv::resize(loaded.own, photo.bgr, size, 0, 0, cv::INTER_LINEAR);
    cv::resize(loaded.truth, photo.truth, size, 0, 0, cv::INTER_NEAREST);
    const cv::Rect r = loaded.ownRect;
    photo.rect = cv::Rect(static_cast<int>(r.x * k), static_cast<int>(r.y * k), static_cast<int>(r.width * k),
                          static_cast<int>(r.height * k)) &
                 cv::Rect(0, 0, size.width, size.height);
    photo.file = g_folder / (photo.name + ".png");
    if (!cv::imwrite(photo.file.string(), photo.bgr)) {
        why = "the working-size photo could not be written";
        return false;
    }
    cv::Mat inRect = cv::Mat::zeros(size, CV_8UC1);
    inRect(photo.rect).setTo(255);
    photo.keep = deepest((photo.truth == 255) & inRect, photo.keepHalf);
    photo.remove = deepest((photo.truth == 0) & inRect, photo.removeHalf);
    return true;
}

// Share of the pixels whose truth is 0 or 255 that `foreground` (non-zero) gets wrong, in %.
double errorRate(const cv::Mat& foreground, const cv::Mat& truth) {
    const cv::Mat decided = (truth == 0) | (truth == 255);
    const int counted = cv::countNonZero(decided);
    if (counted == 0) return -1;
    return 100.0 * cv::countNonZero(((foreground != 0) != (truth == 255)) & decided) / counted;
}

// The view, its document and its links, made once (after the GL context) and reused for every photo.
struct Session {
    void* context = nullptr;
    QWidget window;
    QWidget* container = nullptr;
    ScribbleView* view = nullptr;
    Pane pane;
    Rectangle rectangle;

    bool open(std::string& why) {
        context = bench::openPaintDocument(g_folder / "strokes.dwdb", kWindowWidth, kWindowHeight, why);
        if (context == nullptr) return false;
        window.resize(kWindowWidth, kWindowHeight);
        container = new QWidget(&window);
        container->setGeometry(0, 0, kWindowWidth, kWindowHeight);
        view = new ScribbleView(container);
        view->setGeometry(0, 0, kPaneWidth, kWindowHeight);
        view->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, kWindowWidth, kWindowHeight + workspace::kTitleBarHeight};
        });
        view->setDWContext(context);
        view->setShowImageView(&pane);
        view->setRectangleMarkerView(&rectangle);
        return true;
    }

    QPoint corner() const {
        int x = 0, y = 0, w = 0, h = 0;
        VLD_GetBoundRect(context, view->imageLayerID(), &x, &y, &w, &h);
        return QPoint(x, y);
    }
    ViewPoint overPixel(int x, int y) const {
        return workspace::convertCanvasViewToNSViewPoint(view->paneGeometry(),
                                                         QPointF(corner().x() + x, corner().y() + y));
    }
    bool settle() {
        for (int round = 0; round < 3; ++round) {
            if (!bench::spinUntil([&] { return view->isEndThreadStatus(); }, 600)) return false;
            bench::spinUntil([] { return false; }, 0.02);
        }
        return view->isEndThreadStatus();
    }
    // Draws a horizontal stroke of 9 samples through `centre`; returns the moment the mouse went up.
    Clock::time_point stroke(bool keep, cv::Point centre, int half) {
        view->setPaintStatus(keep ? ScribbleView::kToolGreen : ScribbleView::kToolRed);
        view->changeColor(keep ? ScribbleView::kGreenColour : ScribbleView::kRedColour);
        view->mouseDown(overPixel(centre.x - half, centre.y));
        for (int i = 1; i <= 8; ++i) view->mouseDragged(overPixel(centre.x - half + half * i / 4, centre.y));
        const Clock::time_point up = Clock::now();
        view->mouseUp();
        return up;
    }
    // The scribble layer's labels as the cut reads them.
    cv::Mat labels(int width, int height) const {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4, 0);
        VLD_PaintLayer_CopyToContinuousMemory(context, view->scribbleLayerID(),
                                              VL_RECT{corner().x(), corner().y(), width, height},
                                              rgba.data());
        cv::Mat labels(height, width, CV_8UC1);
        workspace::scribbleLabels(rgba.data(), width, height, labels.data);
        return labels;
    }
};

std::unique_ptr<Session> g_session;

void BM_Strokes(benchmark::State& state, Photo* photo) {
    if (!bench::EnsureGLContext(state)) return;
    if (!g_session) {
        g_session = std::make_unique<Session>();
        std::string why;
        if (!g_session->open(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    Session& s = *g_session;
    const auto fail = [&](const std::string& why) {
        photo->failure = why;
        state.SkipWithError(why.c_str());
    };
    if (s.view->importImage(QString::fromStdString(photo->file.string())) != 0)
        return fail("the import failed");
    const int width = s.view->getImageWidth(), height = s.view->getImageHeight();
    if (width != photo->bgr.cols || height != photo->bgr.rows) return fail("the working size differs");
    s.view->setKestravMode(1);
    s.view->changeBrush("pen_1.bru");
    s.view->changeBrushRadius(kBrushSlider);
    s.rectangle.rect =
        workspace::grabcutViewFrame(s.view->paneGeometry(), s.corner(),
                                    ImageRect{float(photo->rect.x), float(photo->rect.y),
                                              float(photo->rect.width), float(photo->rect.height)});
    // Both scribbles once, so every timed stroke repaints what is there and cuts the same labels. The
    // first is the photo's first stroke: its latency is kept apart.
    s.pane.shown.clear();
    const Clock::time_point firstUp = s.stroke(true, photo->keep, photo->keepHalf);
    if (!bench::spinUntil([&] { return s.pane.shown.size() >= 2; }, 600))
        return fail("no first working matte came");
    photo->firstPreviewSeconds = std::chrono::duration<double>(s.pane.shown[0].at - firstUp).count();
    photo->firstWorkingSeconds = std::chrono::duration<double>(s.pane.shown[1].at - firstUp).count();
    if (!s.settle()) return fail("the first cut did not end");
    s.stroke(false, photo->remove, photo->removeHalf);
    if (!s.settle()) return fail("the second cut did not end");

    int index = 0;
    for (auto _ : state) {
        const bool keep = index++ % 2 == 0;
        s.pane.shown.clear();
        const Clock::time_point up = keep ? s.stroke(true, photo->keep, photo->keepHalf)
                                          : s.stroke(false, photo->remove, photo->removeHalf);
        // The preview engine composes its matte at the working size too: the first image is the preview
        // matte (job 5), the second the working engine's (job 4).
        if (!bench::spinUntil([&] { return s.pane.shown.size() >= 2; }, 600))
            return fail("no working matte came");
        const Pane::Shown preview = s.pane.shown[0], working = s.pane.shown[1];
        const double seconds = std::chrono::duration<double>(working.at - up).count();
        photo->previewSeconds.push_back(std::chrono::duration<double>(preview.at - up).count());
        photo->workingSeconds.push_back(seconds);
        state.SetIterationTime(seconds);
        state.PauseTiming();
        if (!s.settle()) return fail("the worker did not go idle");
        if (s.pane.shown.size() != 2 || working.width != width)
            return fail("not one preview and one working matte");
        state.ResumeTiming();
    }
    photo->cutRect =
        cv::Rect(int(s.view->grabcutRectInImage().x), int(s.view->grabcutRectInImage().y),
                 int(s.view->grabcutRectInImage().width), int(s.view->grabcutRectInImage().height));
    photo->labels = s.labels(width, height);
    cv::Mat alpha;
    cv::extractChannel(s.pane.last.pixels(), alpha, 3);
    photo->oursError = errorRate(alpha >= 128, photo->truth);
    state.counters["preview_ms"] = 1000 * bench::median(photo->previewSeconds);
}

// The size our cut segments at: the photo fitted into 320 x 240 (landscape) or 240 x 320 (portrait).
cv::Size previewSize(cv::Size working) {
    const bool landscape = working.width >= working.height;
    const double k =
        std::min((landscape ? 320.0 : 240.0) / working.width, (landscape ? 240.0 : 320.0) / working.height);
    return cv::Size(std::max(1, int(std::lround(working.width * k))),
                    std::max(1, int(std::lround(working.height * k))));
}

// GrabCut on the working-size photo (`atPreview` false) or on the photo scaled to the preview size.
void BM_GrabCut(benchmark::State& state, Photo* photo, bool atPreview) {
    if (photo->labels.empty()) {
        state.SkipWithError("the scribble run did not finish");
        return;
    }
    cv::Mat bgr = photo->bgr, labels = photo->labels;
    cv::Rect rect = photo->cutRect;
    if (atPreview) {
        const cv::Size size = previewSize(photo->bgr.size());
        const double kx = double(size.width) / photo->bgr.cols, ky = double(size.height) / photo->bgr.rows;
        cv::resize(photo->bgr, bgr, size, 0, 0, cv::INTER_LINEAR);
        cv::resize(photo->labels, labels, size, 0, 0, cv::INTER_NEAREST);
        rect = cv::Rect(int(rect.x * kx), int(rect.y * ky), int(rect.width * kx), int(rect.height * ky)) &
               cv::Rect(0, 0, size.width, size.height);
    }
    cv::Mat mask;
    for (auto _ : state) {
        mask = cv::Mat(bgr.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
        mask(rect).setTo(cv::Scalar(cv::GC_PR_FGD));
        mask.setTo(cv::Scalar(cv::GC_FGD), labels == 1);
        mask.setTo(cv::Scalar(cv::GC_BGD), labels == 0);
        cv::Mat background, foreground;
        cv::setRNGSeed(12345);
        const Clock::time_point start = Clock::now();
        cv::grabCut(bgr, mask, rect, background, foreground, 3, cv::GC_INIT_WITH_MASK);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        (atPreview ? photo->grabcutPreviewSeconds : photo->grabcutSeconds).push_back(seconds);
        state.SetIterationTime(seconds);
    }
    if (!atPreview) photo->grabcutError = errorRate(mask & 1, photo->truth);
}

void registerCases() {
    const std::vector<fs::path> paths = bench::grabcutPhotos();
    if (paths.empty()) {
        std::printf("scribble_bench: no photos in %s/grabcut/images; nothing to measure.\n",
                    bench::evalDir().string().c_str());
        return;
    }
    for (const fs::path& path : paths) {
        auto photo = std::make_unique<Photo>();
        std::string why;
        if (!preparePhoto(path, *photo, why)) {
            std::printf("scribble_bench: %s skipped: %s\n", path.filename().string().c_str(), why.c_str());
            continue;
        }
        benchmark::RegisterBenchmark(("stroke/" + photo->name + "/working_matte").c_str(), BM_Strokes,
                                     photo.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kTimedStrokes);
        for (const bool atPreview : {false, true})
            benchmark::RegisterBenchmark(
                ("stroke/" + photo->name + (atPreview ? "/grabcut_preview_size" : "/grabcut")).c_str(),
                BM_GrabCut, photo.get(), atPreview)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kGrabCutRuns);
        g_photos.push_back(std::move(photo));
    }
}

void printSummary() {
    std::printf("\nLatency from the end of a stroke at working size (medians, ms), beside cv::grabCut "
                "(3 iterations, same rectangle and scribbles); OpenCV threads: %d\n",
                cv::getNumThreads());
    std::printf("GrabCut at working size (gc) and at the preview size our cut segments at (gc-pv); our first "
                "stroke on the photo apart (first: preview / working matte)\n");
    std::printf("%-10s %11s %9s %9s %13s %9s %9s %8s %8s %8s %8s %8s %7s %7s\n", "image", "size", "preview",
                "working", "first", "grabcut", "gc-pv", "prev/gc", "work/gc", "1prev/gc", "1work/gc",
                "prev/pv", "ours%", "gc%");
    std::vector<double> previewRatios, workingRatios, previewToPreviewRatios, previews, workings, grabcuts,
        grabcutPreviews, firstPreviews, firstWorkings, firstPreviewRatios, firstWorkingRatios;
    for (const auto& photo : g_photos) {
        if (photo->previewSeconds.empty() && photo->failure.empty()) continue; // filtered out
        if (photo->previewSeconds.empty() || photo->grabcutSeconds.empty()) {
            std::printf("%-10s not measured%s%s\n", photo->name.c_str(), photo->failure.empty() ? "" : ": ",
                        photo->failure.c_str());
            continue;
        }
        const double preview = 1000 * bench::median(photo->previewSeconds);
        const double working = 1000 * bench::median(photo->workingSeconds);
        const double grabcut = 1000 * bench::median(photo->grabcutSeconds);
        const double grabcutPreview =
            photo->grabcutPreviewSeconds.empty() ? 0 : 1000 * bench::median(photo->grabcutPreviewSeconds);
        previews.push_back(preview);
        workings.push_back(working);
        grabcuts.push_back(grabcut);
        grabcutPreviews.push_back(grabcutPreview);
        firstPreviews.push_back(1000 * photo->firstPreviewSeconds);
        firstWorkings.push_back(1000 * photo->firstWorkingSeconds);
        previewRatios.push_back(preview / grabcut);
        workingRatios.push_back(working / grabcut);
        firstPreviewRatios.push_back(1000 * photo->firstPreviewSeconds / grabcut);
        firstWorkingRatios.push_back(1000 * photo->firstWorkingSeconds / grabcut);
        if (grabcutPreview > 0) previewToPreviewRatios.push_back(preview / grabcutPreview);
        std::printf("%-10s %4d x %-4d %9.1f %9.1f %6.0f / %-6.0f %9.1f %9.1f %8.3f %8.3f %8.3f %8.3f %8.3f "
                    "%7.2f %7.2f\n",
                    photo->name.c_str(), photo->bgr.cols, photo->bgr.rows, preview, working,
                    1000 * photo->firstPreviewSeconds, 1000 * photo->firstWorkingSeconds, grabcut,
                    grabcutPreview, preview / grabcut, working / grabcut, firstPreviewRatios.back(),
                    firstWorkingRatios.back(), grabcutPreview > 0 ? preview / grabcutPreview : 0.0,
                    photo->oursError, photo->grabcutError);
    }
    if (previewRatios.empty()) return;
    const double previewRatio = bench::median(firstPreviewRatios);
    const double workingRatio = bench::median(firstWorkingRatios);
    std::printf("%-10s %11s %9.1f %9.1f %6.0f / %-6.0f %9.1f %9.1f %8.3f %8.3f %8.3f %8.3f %8.3f   (medians "
                "over %zu photos)\n",
                "all", "", bench::median(previews), bench::median(workings), bench::median(firstPreviews),
                bench::median(firstWorkings), bench::median(grabcuts), bench::median(grabcutPreviews),
                bench::median(previewRatios), bench::median(workingRatios), previewRatio, workingRatio,
                previewToPreviewRatios.empty() ? 0.0 : bench::median(previewToPreviewRatios),
                previewRatios.size());
    std::printf("Targets, on the first stroke (cold, as every GrabCut call is): preview matte under 1/20 of "
                "GrabCut's time: %s (%.3f); working matte under 1/5: %s (%.3f)\n",
                previewRatio < 0.05 ? "met" : "NOT met", previewRatio, workingRatio < 0.2 ? "met" : "NOT met",
                workingRatio);
    int previewMet = 0, workingMet = 0;
    for (double r : firstPreviewRatios) previewMet += r < 0.05;
    for (double r : firstWorkingRatios) workingMet += r < 0.2;
    std::printf("Photos meeting them: preview %d of %zu, working %d of %zu\n", previewMet,
                previewRatios.size(), workingMet, workingRatios.size());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_folder = fs::temp_directory_path() / ("scribble_bench_" + std::to_string(getpid()));
    fs::create_directories(g_folder);
    fs::permissions(g_folder, fs::perms::owner_all, fs::perm_options::replace);
    // The view's temporary folder goes under ours, removed with it.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(g_folder.string()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerCases();
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    if (g_session) {
        delete g_session->view; // joins the worker before the document closes
        if (g_session->context != nullptr) VLD_CloseDatabase(g_session->context);
        g_session.reset();
    }
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    return 0;
}
