// Filter chains: what the controls record (entries appended or replaced, values on the full-size image,
// the ratio of a reduced background or photo), the reset of the cut-out's chain by every new cut-out, and
// replays that agree with the previews, at the same size and at full size.
#include "pane_fixture.h"

#include "result/BackgroundPhoto.h"
#include "result/FilterChain.h"
#include "result/PreviewRenderer.h"

#include "platform/imaging/image_filter.h"
#include "platform/imaging/imaging.h"

#include "support/death_test_support.h"
#include "support/image_codecs.h"
#include "support/temp_dir.h"

#include <atomic>
#include <thread>

using test_widgets::spinFor;
using test_widgets::spinUntil;
using workspace::ViewRect;

namespace {

// A smooth picture with some edges: gradients, a disc and a bar, premultiplied RGBA.
cv::Mat scene(int width, int height) {
    // Blue rises left to right and green top to bottom by integer division, and red stays 90; at x
    // = 32 of 64, blue is 255 × 32 / 64 = 127.
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(255 * x / width), uchar(255 * y / height), 90);
    // For 64 × 48 the disc is centred at (21, 24) with radius 12.
    cv::circle(bgr, {width / 3, height / 2}, height / 4, cv::Scalar(250, 240, 20), cv::FILLED);
    // For 64 × 48 the bar is the rectangle at (38, 9), 10 wide and 28 high.
    cv::rectangle(bgr, cv::Rect(width * 3 / 5, height / 5, width / 6, height * 3 / 5),
                  cv::Scalar(10, 30, 220), cv::FILLED);
    // The scene stays 8-bit BGR; premultiplied() converts it for the filters.
    return bgr;
}

imaging::FilterImage premultiplied(const cv::Mat& bgr) {
    // The conversion writes straight into rgba's buffer, top row first, and the result is wrapped
    // as the filters' image type.
    cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4);
    EXPECT_TRUE(
        imaging::toPremultipliedRGBA(bgr, bgr.cols, bgr.rows, imaging::RowOrder::TopFirst, rgba.data));
    return imaging::FilterImage(rgba);
}

// A preview bitmap as premultiplied RGBA.
cv::Mat pixelsOf(const QImage& image) {
    // Converting first fixes the layout at four premultiplied bytes per pixel, whatever the
    // preview's own format.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // The Mat borrows the converted image's buffer with that image's row stride, since rows may be
    // padded, and clone() copies it before the temporary goes away.
    return cv::Mat(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                   size_t(rgba.bytesPerLine()))
        .clone();
}

// `chain` replayed on `image` and drawn whole into a transparent canvas of `size`.
cv::Mat replay(const imaging::FilterImage& image, const FilterChain& chain, cv::Size size) {
    cv::Mat canvas(size, CV_8UC4, cv::Scalar::all(0));
    // The destination rectangle is the whole canvas and the source rectangle the whole image, so
    // the image is scaled to `size`; a matching size draws it one to one.
    drawImageWithFiltersInContex(canvas, {0, 0, double(size.width), double(size.height)}, image,
                                 {0, 0, double(image.width()), double(image.height())}, chain);
    return canvas;
}

double largestDifference(const cv::Mat& a, const cv::Mat& b) {
    // Differing sizes or types return 1e9, which fails every limit the tests use, instead of
    // letting cv::norm assert.
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    // NORM_INF gives the largest single-channel difference, from 0 to 255.
    return cv::norm(a, b, cv::NORM_INF);
}

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar m = cv::mean(d);
    // The per-channel means of the absolute difference are averaged over all four channels, alpha
    // included.
    return (m[0] + m[1] + m[2] + m[3]) / 4;
}

float platformDefault(const char* filterName, const char* key) {
    // Reads the default from the platform filter rather than the catalogue, so tests compare what
    // the pane records with what the filter runs with.
    return imaging::ImageFilter::withName(filterName)->defaultValue(key);
}

std::vector<int> indexesOf(const FilterChain& chain) {
    std::vector<int> out;
    // Only the filter indexes, in chain order, so tests compare a chain's make-up without its
    // values.
    for (const FilterChainEntry& e : chain) out.push_back(e.filterIndex);
    return out;
}

class FilterChainTest : public PaneTest {
protected:
    // A 64 x 48 background shown at its own size: the ratio is 1.
    void smallBackground() {
        // The source is kept so replays filter exactly the pixels the pane was given.
        source = premultiplied(scene(64, 48));
        pane->setImageBackground(source, {0, 0, 64, 48}, {0, 0, 64, 48});
    }

    // A background file of 2944 x 1000 pixels, held at 1472 x 500: the ratio is 2.
    void reducedBackground() {
        fullSize = scene(2944, 1000);
        // The file must exist on disk because the pane opens backgrounds by path.
        ASSERT_TRUE(test_support::imwrite(dir.File("wide.png"), fullSize));
        pane->dealOpenBgImage(QString::fromStdString(dir.File("wide.png")));
        // 1472 × 500 is 2944 × 1000 halved, the ratio 2 by which recorded lengths are multiplied.
        ASSERT_EQ(pane->filteredBackground().size(), cv::Size(1472, 500));
    }

    cv::Mat backgroundPreview() {
        // Pending previews are finished first so the bitmap reflects the chain as it stands.
        pane->finishFilterPreviews();
        return pixelsOf(pane->backgroundPreview());
    }

    test_support::TempDir dir{"chains"};
    imaging::FilterImage source;
    cv::Mat fullSize;
};

TEST_F(FilterChainTest, FiltersAccumulateAndTheTopOneIsReplacedWhenAdjusted) {
    smallBackground();
    const int gaussian = filter("Gaussian Blur"), sepia = filter("Sepia Tone"), disc = filter("Disc Blur");
    EXPECT_EQ(indexesOf(pane->backgroundFiltersInfo()), std::vector<int>{disc}); // every background starts so

    // Popup item 0 empties the chain; filter index k is item k + 1.
    choose(pane->filterPopup(), 0);
    EXPECT_TRUE(pane->backgroundFiltersInfo().empty());
    // Each choice of a filter other than the top one appends an entry.
    choose(pane->filterPopup(), gaussian + 1);
    choose(pane->filterPopup(), sepia + 1);
    EXPECT_EQ(indexesOf(pane->backgroundFiltersInfo()), (std::vector<int>{gaussian, sepia}));
    // An untouched Gaussian blur records the platform filter's default radius.
    EXPECT_EQ(pane->backgroundFiltersInfo()[0].filterParaValues,
              std::vector<float>{platformDefault("CIGaussianBlur", "inputRadius")});

    pane->filterSlider()->moveToTick(250); // intensity 0.5 of 0 to 2
    FilterChain chain = pane->backgroundFiltersInfo();
    // Moving the slider changed the top entry's value instead of adding an entry.
    EXPECT_EQ(indexesOf(chain), (std::vector<int>{gaussian, sepia}));
    EXPECT_EQ(chain[1].filterParaValues, std::vector<float>{0.5f});
    // Preview and replay of the recorded chain may differ by at most 1 per channel.
    EXPECT_LE(largestDifference(backgroundPreview(), replay(source, chain, {64, 48})), 1);

    choose(pane->filterPopup(), disc + 1); // acts on the sepia result
    choose(pane->filterPopup(), sepia + 1);
    choose(pane->filterPopup(), disc + 1);
    chain = pane->backgroundFiltersInfo();
    // A filter already in the chain is appended again when it is not the top entry, so sepia and
    // disc each appear twice.
    EXPECT_EQ(indexesOf(chain), (std::vector<int>{gaussian, sepia, disc, sepia, disc}));
    EXPECT_LE(largestDifference(backgroundPreview(), replay(source, chain, {64, 48})), 1);

    choose(pane->filterPopup(), 0);
    EXPECT_TRUE(pane->backgroundFiltersInfo().empty());
    // With nothing to adjust, the slider is disabled.
    EXPECT_FALSE(pane->filterSlider()->isEnabled());
    EXPECT_LE(largestDifference(backgroundPreview(), replay(source, {}, {64, 48})), 1); // the plain source
}

TEST_F(FilterChainTest, ChoosingTheSameItemAgainDoesNothing) {
    smallBackground();
    choose(pane->filterPopup(), filter("Sepia Tone") + 1);
    // Tick 100 of 1000 over the range 0 to 2 is 0.2.
    pane->filterSlider()->moveToTick(100);
    pane->finishFilterPreviews();
    const FilterChain before = pane->backgroundFiltersInfo();
    choose(pane->filterPopup(), filter("Sepia Tone") + 1);
    // Choosing the top filter again starts no preview and leaves the chain, values included, as it
    // was.
    EXPECT_FALSE(pane->filterPreviewsPending());
    EXPECT_EQ(pane->backgroundFiltersInfo(), before);
    EXPECT_DOUBLE_EQ(pane->filterSlider()->doubleValue(), 0.2); // the slider keeps the user's value
}

TEST_F(FilterChainTest, UntouchedFiltersRecordTheValuesTheyRanWith) {
    // Colour controls' brightness is 1 in the catalogue but 0 in the filter; an untouched filter previews
    // and records the filter's own value, so the replay matches.
    smallBackground();
    const int controls = filter("Color Controls");
    choose(pane->filterPopup(), 0);
    choose(pane->filterPopup(), controls + 1);
    const FilterChain chain = pane->backgroundFiltersInfo();
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].filterParaValues, (std::vector<float>{1, 0, 1}));
    EXPECT_EQ(GetFilterParamDefault(controls, 1), 1.0f);
    EXPECT_LE(largestDifference(backgroundPreview(), replay(source, chain, {64, 48})), 1);
}

TEST_F(FilterChainTest, AReducedBackgroundRecordsLengthsOnTheFullSizeImage) {
    reducedBackground();
    // The disc blur's slider runs over the held image's pixels; its value was put into the filter.
    EXPECT_DOUBLE_EQ(pane->filterSlider()->minValue(), 0);
    EXPECT_DOUBLE_EQ(pane->filterSlider()->maxValue(), 10);
    // The recorded 16 is twice the held image's 8, by the ratio 2.
    EXPECT_EQ(pane->backgroundFiltersInfo()[0].filterParaValues, std::vector<float>{16});
    // Tick 400 of 1000 over 0 to 10 is 4 held pixels, recorded as 8 on file.
    pane->filterSlider()->moveToTick(400);
    EXPECT_EQ(pane->backgroundFiltersInfo()[0].filterParaValues, std::vector<float>{8});

    const int motion = filter("Motion Blur");
    choose(pane->filterPopup(), motion + 1);
    // The motion blur's radius slider also runs over held pixels; its recorded default 40 shows as
    // 20 once chosen again.
    EXPECT_DOUBLE_EQ(pane->filterSlider()->maxValue(), 25);
    EXPECT_EQ(pane->backgroundFiltersInfo()[1].filterParaValues, (std::vector<float>{40, 0}));
    choose(pane->filterParaPopup(), 1); // "Angle": not a length
    EXPECT_DOUBLE_EQ(pane->filterSlider()->minValue(), 0);
    EXPECT_DOUBLE_EQ(pane->filterSlider()->maxValue(), 360);
    EXPECT_DOUBLE_EQ(pane->filterSlider()->doubleValue(), 0);
    // Tick 500 over 0 to 360 gives 180, recorded unscaled because an angle is not a length.
    pane->filterSlider()->moveToTick(500);
    EXPECT_EQ(pane->backgroundFiltersInfo()[1].filterParaValues, (std::vector<float>{40, 180}));
    choose(pane->filterParaPopup(), 0); // "Radius": the range divided again, the value the filter's
    EXPECT_DOUBLE_EQ(pane->filterSlider()->maxValue(), 25);
    EXPECT_DOUBLE_EQ(pane->filterSlider()->doubleValue(), 20);

    choose(pane->filterPopup(), filter("Color Invert") + 1);
    const FilterChain chain = pane->backgroundFiltersInfo();
    ASSERT_EQ(chain.size(), 3u);
    // Color Invert takes no parameters, so its count and values are empty and neither control can
    // be used.
    EXPECT_EQ(chain[2].filterParaCount, 0);
    EXPECT_TRUE(chain[2].filterParaValues.empty());
    EXPECT_FALSE(pane->filterParaPopup()->isEnabled());
    EXPECT_FALSE(pane->filterSlider()->isEnabled());
}

TEST_F(FilterChainTest, AChainReplayedAtFullSizeMatchesThePreviewAtDisplaySize) {
    reducedBackground();
    pane->filterSlider()->moveToTick(400);                 // disc blur of 4 held pixels, 8 on file
    choose(pane->filterPopup(), filter("Sepia Tone") + 1); // at its own intensity
    choose(pane->filterPopup(), filter("Gaussian Blur") + 1);
    const FilterChain chain = pane->backgroundFiltersInfo();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2].filterParaValues, std::vector<float>{20}); // the slider's 10 put in, twice on file

    const cv::Mat preview = backgroundPreview();
    ASSERT_EQ(preview.size(), cv::Size(600, 203));
    // The full-size image is replayed into the preview's own size so the two compare pixel for
    // pixel.
    const cv::Mat full = replay(premultiplied(fullSize), chain, preview.size());
    cv::Mat previewBgr, fullBgr;
    cv::cvtColor(preview, previewBgr, cv::COLOR_RGBA2BGR);
    cv::cvtColor(full, fullBgr, cv::COLOR_RGBA2BGR);
    // Both renders are written out for inspection before they are compared.
    test_widgets::writeRender(QImage(previewBgr.data, previewBgr.cols, previewBgr.rows, int(previewBgr.step),
                                     QImage::Format_BGR888),
                              "chain_preview");
    test_widgets::writeRender(
        QImage(fullBgr.data, fullBgr.cols, fullBgr.rows, int(fullBgr.step), QImage::Format_BGR888),
        "chain_full_size_replay");
    // The mean limit catches any general shift, and the largest-difference limit any local one
    // such as a misplaced edge.
    EXPECT_LT(meanDifference(preview, full), 0.5);
    EXPECT_LE(largestDifference(preview, full), 4);
    // The same chain with the held image's values would blur half as much at full size.
    FilterChain unscaled = chain;
    // These are the held image's 4 and 10, half of the recorded 8 and 20.
    unscaled[0].filterParaValues = {4};
    unscaled[2].filterParaValues = {10};
    const cv::Mat wrong = replay(premultiplied(fullSize), unscaled, preview.size());
    // A difference above 16 shows that scaling the lengths is what makes the replay agree.
    EXPECT_GT(largestDifference(preview, wrong), 16);
}

TEST_F(FilterChainTest, EveryNewCutOutEmptiesTheCutOutChain) {
    openPhoto(500, 1000); // a reduced photo: the cut-out side's ratio is 2 (heights)
    showCutOut(halfCutOut(100, 50), {0, 0, 100, 50});
    choose(pane->foregroundFilterPopup(), filter("Box Blur") + 1);
    EXPECT_DOUBLE_EQ(pane->foregroundFilterSlider()->maxValue(), 10);
    ASSERT_EQ(pane->foregroundFiltersInfo().size(), 1u);
    // The recorded 20 is twice a held radius of 10, by the photo's ratio 2.
    EXPECT_EQ(pane->foregroundFiltersInfo()[0].filterParaValues, std::vector<float>{20});
    pane->finishFilterPreviews();
    // Filtering keeps the cut-out at its 100 × 50 size.
    EXPECT_EQ(pane->shownForeground().size(), QSize(100, 50));

    pane->setImage(halfCutOut(100, 50, {0, 255, 0, 255}));
    // The chain is emptied on a later turn of the event loop, so the test spins until it is.
    spinUntil([&] { return pane->foregroundFiltersInfo().empty(); });
    EXPECT_TRUE(pane->foregroundFiltersInfo().empty());
    // The popup is back at item 0, no filter.
    EXPECT_EQ(pane->foregroundFilterPopup()->currentIndex(), 0);
    EXPECT_EQ(pane->shownForeground().pixelColor(10, 10), QColor(Qt::green)); // the new one, unfiltered
}

TEST_F(FilterChainTest, AJobWorksOnItsOwnCopyWhileThePaneChangesItsChains) {
    openPhoto();
    showCutOut(halfCutOut(64, 48), {0, 0, 64, 48});
    smallBackground();
    choose(pane->filterPopup(), filter("Sepia Tone") + 1);
    choose(pane->foregroundFilterPopup(), filter("Gaussian Blur") + 1);
    const FilterChain background = pane->backgroundFiltersInfo(), foreground = pane->foregroundFiltersInfo();
    // The expected image is taken before the job starts, from the same copy the job replays.
    const cv::Mat expected = replay(source, background, {64, 48});

    std::atomic<bool> stop{false};
    std::atomic<int> replays{0}, mismatches{0};
    // The chains are captured by value, so the changes the pane makes below never reach the job's
    // replays.
    std::thread job([&, background, foreground] {
        while (!stop) {
            // Any replay of the copied background that differs at all from the expected image
            // counts as a mismatch.
            if (largestDifference(replay(source, background, {64, 48}), expected) > 0) ++mismatches;
            replay(source, foreground, {64, 48});
            ++replays;
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Items 1 to 5 in turn, with ticks spread over 0 to 999 by i × 37 mod 1000.
        choose(pane->filterPopup(), 1 + (i % 5));
        pane->filterSlider()->moveToTick(i * 37 % 1000);
        // Each new cut-out makes the pane empty its cut-out chain again.
        pane->setImage(halfCutOut(64, 48));
        spinFor(0.002); // the cut-out chain is emptied on the next turn
    }
    EXPECT_TRUE(
        test_widgets::spinUntil([&] { return replays > 3 && pane->foregroundFiltersInfo().empty(); }));
    stop = true;
    job.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(pane->foregroundFiltersInfo().empty());
}

TEST(FilterChainReach, TilesFilteredWithTheReachMatchTheWholeImage) {
    const imaging::FilterImage image = premultiplied(scene(200, 150));
    const FilterChain chain = {{0, 1, {3}}, {1, 1, {2}}, {17, 1, {1}}}; // disc, gaussian, sepia
    const int reach = filterChainReach(chain);
    int sum = 0;
    // Each entry's reach is taken alone, and the chain's reach must be their sum.
    for (const FilterChainEntry& e : chain) sum += filterChainReach({e});
    EXPECT_EQ(reach, sum);
    // The reach exceeds the sum of the two blur radii, 3 + 2.
    EXPECT_GT(reach, 3 + 2);

    const cv::Mat whole = applyFilterChain(image, chain).pixels();
    const cv::Rect tile(70, 40, 60, 50);
    // The crop widens the tile by `reach` on every side; with the tile at (70, 40) in a 200 × 150
    // image, it stays inside while reach is at most 40.
    const cv::Rect crop(tile.x - reach, tile.y - reach, tile.width + 2 * reach, tile.height + 2 * reach);
    const cv::Mat part = applyFilterChain(imaging::FilterImage(image.pixels()(crop).clone()), chain).pixels();
    // Filtering the crop alone and cutting the tile out of its middle matches the whole image
    // within 1, so `reach` pixels of margin suffice.
    EXPECT_LE(largestDifference(part(cv::Rect(reach, reach, tile.width, tile.height)), whole(tile)), 1);

    EXPECT_EQ(filterChainReach({{18, 2, {1, 0.5f}}}), imaging::kReachWholeImage); // the vignette
    // An empty chain needs no margin.
    EXPECT_EQ(filterChainReach({}), 0);
}

TEST(FilterChainReplayDeathTest, AnEntryWithAnotherParameterCountStops) {
    const imaging::FilterImage image = premultiplied(scene(8, 8));
    // The entry claims 2 parameters, which differs from the catalogue's count for index 0, so the
    // replay's assertion ends the process.
    EXPECT_DEATH(applyFilterChain(image, {{0, 2, {1, 2}}}),
                 assertion_pattern("nParaCount == GetFilterParaCount(nFilterIndex)"));
}

TEST(PreviewRendererTest, OnlyTheNewestRequestOfASlotIsHandedOver) {
    PreviewRenderer renderer;
    std::vector<int> delivered;
    // Five requests go to slot 0, with red 40, 80, 120, 160 and 200; each replaces the one before.
    for (int i = 1; i <= 5; ++i) {
        cv::Mat pixels(40, 40, CV_8UC4, cv::Scalar(i * 40, 0, 0, 255));
        renderer.request(
            0, imaging::FilterImage(pixels), {0, 0, 40, 40}, QSize(20, 20),
            [&delivered](const QImage& preview) { delivered.push_back(qRed(preview.pixel(5, 5))); });
    }
    // Slot 1 is separate: its request neither replaces slot 0's nor is replaced by it.
    renderer.request(1, {}, {0, 0, 1, 1}, QSize(3, 2), [&](const QImage& preview) {
        EXPECT_EQ(preview.size(), QSize(3, 2)); // nothing to draw: a clear bitmap
        EXPECT_EQ(preview.pixel(1, 1), 0u);
    });
    EXPECT_TRUE(renderer.pending(0));
    renderer.finish();
    // Only the newest request of slot 0, red 200, reached its callback.
    EXPECT_EQ(delivered, std::vector<int>{200});
    EXPECT_FALSE(renderer.pending(0));
    EXPECT_FALSE(renderer.pending(1));
    spinFor(0.02); // the queued hand-overs find nothing newer to give
    EXPECT_EQ(delivered, std::vector<int>{200});

    renderer.request(0, imaging::FilterImage(cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(255))), {0, 0, 4, 4},
                     QSize(4, 4), [&](const QImage&) { delivered.push_back(-1); });
    // Cancelling before finish drops the request, so its callback never runs.
    renderer.cancel(0);
    renderer.finish();
    spinFor(0.02);
    EXPECT_EQ(delivered, std::vector<int>{200});
}

} // namespace
