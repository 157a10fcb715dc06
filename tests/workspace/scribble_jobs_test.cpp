// The scribble view's cut-out jobs against stand-in engines and layers: the codings, which job runs, the
// status texts, stops and cancels at every moment of a job, the kept trimap's hand-over, saves, and a
// random stress of scribbles, cancels and imports (run under ThreadSanitizer with the "threads" label).
#include "fake_cutout_engine.h"

#include "scribble/ScribbleViewJobs.h"
#include "workspace_notifications.h"

#include "support/event_loop.h"
#include "support/notification_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

using workspace::CutOutJobs;
using workspace::EngineRole;
using workspace::ImageRect;
using workspace::JobPhoto;

namespace {

constexpr int kImageLayer = 11, kTrimapLayer = 12, kScribbleLayer = 13;
const std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// The number a stand-in matte carries (see fake::Engine::showMatte).
int matteNumber(const ui::RgbaImage& image) {
    const unsigned char* p = image.pixels().ptr<unsigned char>(0);
    return p[2] | (p[1] << 8);
}

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        jobs = std::make_unique<CutOutJobs>(fake::engineFactory(control));
        jobs->setResultPane(&pane);
        openPhoto();
    }
    void TearDown() override { jobs.reset(); }

    // A photo of the stand-in load size whose three layers lie at (-20, -15).
    void openPhoto(const std::string& originalPath = "") {
        ASSERT_EQ(jobs->cancelCutOutImageThread(), 0);
        auto reader = std::make_unique<fake::Layers>();
        layers = reader.get();
        const int w = control.loadWidth, h = control.loadHeight;
        for (int id : {kImageLayer, kTrimapLayer, kScribbleLayer})
            layers->set(id, {-20, -15, w, h, std::vector<unsigned char>(std::size_t(w) * h * 4, 0)});
        ASSERT_TRUE(jobs->setLayerReader(std::move(reader)));
        workspace::PhotoEngines engines;
        std::string error;
        ASSERT_EQ(jobs->loadPhotoEngines(cv::Mat(h, w, CV_8UC3, cv::Scalar(9, 9, 9)), engines, error), 0);
        JobPhoto photo{"photo.png", originalPath, w, h, kImageLayer, kTrimapLayer, kScribbleLayer};
        ASSERT_TRUE(jobs->setPhoto(photo, w * 2, h * 2, std::move(engines)));
    }

    // Runs the main loop until the worker is idle with nothing queued and nothing more arrives.
    bool settle() {
        return test_support::spinUntilSettled([&] { return jobs->worker().hasNoWork(); });
    }

    std::vector<QString> statuses() const {
        std::vector<QString> texts;
        for (const ui::Notification& n : capture.received())
            if (n.name == workspace::kRefreshInfoStatusNotification) texts.push_back(n.value.toString());
        return texts;
    }
    ui::Notification last(const char* name) const {
        ui::Notification found;
        for (const ui::Notification& n : capture.received())
            if (n.name == name) found = n;
        return found;
    }
    int posted(const char* name) const {
        int n = 0;
        for (const ui::Notification& note : capture.received()) n += note.name == name;
        return n;
    }

    fake::EngineControl control;
    fake::ResultPane pane;
    fake::Layers* layers = nullptr;
    test_support::NotificationCapture capture{
        {workspace::kRefreshInfoStatusNotification, workspace::kSaveOriginalImageNotification,
         workspace::kSaveOriginalImageFailedNotification, workspace::kCutOutFailedNotification}};
    std::unique_ptr<CutOutJobs> jobs;
};

} // namespace

// ---- codings ----

TEST(ScribbleCoding, LabelsFromScribblePixelsWithRowsReversed) {
    // Two rows, bottom row first as the layer copy delivers them.
    struct Case {
        std::uint32_t pixel;
        unsigned char label;
    };
    const Case cases[] = {{kRed, 0},        {kGreen, 1},      {0, 3},
                          {0xFF00FFFFu, 0}, {0x80008000u, 1}, {0x00000000u, 3}};
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba(2 * 2 * 4, 0);
        std::memcpy(&rgba[0], &c.pixel, 4); // bottom row, left pixel
        unsigned char labels[4] = {9, 9, 9, 9};
        workspace::scribbleLabels(rgba.data(), 2, 2, labels);
        EXPECT_EQ(labels[2], c.label) << std::hex << c.pixel; // the bottom row is label row 1
        EXPECT_EQ(labels[0], 3);
        EXPECT_EQ(labels[3], 3);
    }
}

TEST(ScribbleCoding, TrimapRoundTripThroughTheLayer) {
    struct Case {
        unsigned char in, out;
        std::uint32_t pixel;
    };
    const Case cases[] = {{0, 0, kRed}, {255, 255, kGreen}, {128, 128, 0}, {64, 128, 0}, {254, 128, 0}};
    for (const Case& c : cases) {
        const unsigned char trimap[2] = {c.in, 255};
        unsigned char rgba[8];
        workspace::convertTrimp8To32(trimap, rgba, 1, 2, false);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, rgba, 4);
        EXPECT_EQ(pixel, c.pixel) << int(c.in);
        unsigned char back[2] = {1, 1};
        workspace::convertTrimp32To8(rgba, back, 1, 2, false);
        EXPECT_EQ(back[0], c.out) << int(c.in);
        workspace::convertTrimp32To8(rgba, back, 1, 2, true); // flipped: the rows swap
        EXPECT_EQ(back[1], c.out);
        EXPECT_EQ(back[0], 255);
    }
}

// ---- which job runs, and what it says ----

TEST_F(JobsTest, OnlyTheNewestQueuedJobRuns) {
    control.holdNext("CutWithScibbleInRect", true); // occupies the worker while the queue fills
    jobs->grabCutWithScribble({1, 1, 10, 10});
    ASSERT_TRUE(control.waitEntered());
    jobs->worker().queue({5, {}, 0});
    jobs->worker().queue({5, {}, 0});
    jobs->sharedMattingWithGrabCutMask();
    control.clearCalls();
    control.release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.count("CutWithScibbleInRect"), 0);
    EXPECT_GE(control.count("solveAlpha"), 1);
}

TEST_F(JobsTest, StatusTextsOfEveryJob) {
    const QString cut = "The object is being cut out.";
    struct Case {
        const char* what;
        std::function<void(CutOutJobs&)> queue;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"cut, then the kept trimap's matting",
         [](CutOutJobs& j) {
             j.grabCutWithScribble({2, 2, 20, 20});
         },
         {cut, "", "Fine-tuning is in processing.", ""}},
        {"trimap matting, preview then working",
         [](CutOutJobs& j) { j.sharedMattingWithTrimp(true); },
         {cut, "", "Fine-tuning is in processing. ", ""}},
        {"working trimap matting",
         [](CutOutJobs& j) { j.sharedMattingWithTrimp(false); },
         {"Fine-tuning is in processing. ", ""}},
        {"a code of no job",
         [](CutOutJobs& j) {
             j.worker().queue({9, {}, 0});
         },
         {""}},
        {"save", [](CutOutJobs& j) { j.sharemattingOriginalPath(); }, {""}},
    };
    for (const Case& c : cases) {
        const std::size_t before = statuses().size();
        c.queue(*jobs);
        ASSERT_TRUE(settle()) << c.what;
        const std::vector<QString> all = statuses();
        EXPECT_EQ(std::vector<QString>(all.begin() + before, all.end()), c.expected) << c.what;
    }
}

TEST_F(JobsTest, TheCutAlgorithmFollowsTheResultPane) {
    for (int algorithm : {1, 2, 0}) {
        pane.algorithm = algorithm;
        jobs->grabCutWithScribble({0, 0, 5, 5});
        ASSERT_TRUE(settle());
        EXPECT_EQ(control.lastAlgorithm.load(), algorithm == 2 ? 2 : 1) << algorithm;
    }
}

// A job that fails tells why: an exception of the image library with its own message, any other as an
// unknown error; a save's pass as the save's failure. The job still ends, and the worker goes on.
TEST_F(JobsTest, AFailedJobIsReportedWithItsReason) {
    const struct {
        const char* name;
        std::function<void(CutOutJobs&)> queue;
        const char* call;
        bool unknown;
        const char* notification;
        const char* message;
        const char* detail;
    } cases[] = {
        {"cut",
         [](CutOutJobs& j) {
             j.grabCutWithScribble({2, 2, 30, 20});
         },
         "CutWithScibbleInRect", false, workspace::kCutOutFailedNotification,
         "The object could not be cut out.", "fake failure (in CutWithScibbleInRect)"},
        {"fine-tuning", [](CutOutJobs& j) { j.sharedMattingWithTrimp(true); }, "loadTrimapWithLowResolution",
         false, workspace::kCutOutFailedNotification, "The object could not be cut out.", "fake failure"},
        {"unknown in a cut",
         [](CutOutJobs& j) {
             j.grabCutWithScribble({2, 2, 30, 20});
         },
         "CutWithScibbleInRect", true, workspace::kCutOutFailedNotification,
         "The object could not be cut out.", "an unknown error"},
        {"unknown in a save", [](CutOutJobs& j) { j.sharemattingOriginalPath(); },
         "matteWithAlphaAndBackground", true, workspace::kSaveOriginalImageFailedNotification,
         "The cut-out could not be made at the picture's full size.", "an unknown error"},
    };
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.loadWidth = 1600; // the full-size engine's photo
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = posted(c.notification);
        const std::size_t statusesBefore = statuses().size();
        control.throwIn = c.call;
        control.throwsUnknown = c.unknown;
        c.queue(*jobs);
        ASSERT_TRUE(settle());
        ASSERT_EQ(posted(c.notification), before + 1);
        const ui::Notification failure = last(c.notification);
        EXPECT_EQ(failure.value.toString(), c.message);
        EXPECT_TRUE(failure.userInfo.value("detail").toString().contains(c.detail))
            << failure.userInfo.value("detail").toString().toStdString();
        EXPECT_GT(statuses().size(), statusesBefore);
        EXPECT_EQ(statuses().back(), "") << "the status line is cleared";
    }
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 0);
    jobs->sharedMattingWithTrimp(false); // the worker goes on
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(EngineRole::Working).back(), "solveAlpha");
    EXPECT_EQ(posted(workspace::kCutOutFailedNotification), 3);
}

// The engine catches a segmentation's exception itself and answers -1; the cut still fails aloud, naming
// the algorithm that the result pane chose (1 GrabCut, 2 OneCut; no choice cuts with GrabCut).
TEST_F(JobsTest, ACutTheEngineRefusedIsReportedNamingTheAlgorithm) {
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    const struct {
        int algorithm;
        const char* named;
        const char* other;
    } cases[] = {{1, "GrabCut", "OneCut"}, {2, "OneCut", "GrabCut"}, {0, "GrabCut", "OneCut"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm);
        pane.algorithm = c.algorithm;
        const int before = posted(workspace::kCutOutFailedNotification);
        control.failCuts = true;
        jobs->grabCutWithScribble({2, 2, 30, 20});
        ASSERT_TRUE(settle());
        ASSERT_EQ(posted(workspace::kCutOutFailedNotification), before + 1);
        const ui::Notification failure = last(workspace::kCutOutFailedNotification);
        EXPECT_EQ(failure.value.toString(), "The object could not be cut out.");
        const QString detail = failure.userInfo.value("detail").toString();
        EXPECT_EQ(detail, QString(c.named) + " could not segment the photo");
        EXPECT_FALSE(detail.contains(c.other)) << detail.toStdString();
        EXPECT_EQ(statuses().back(), "") << "the status line is cleared";
    }
}

// A save must not wait for ever on a pass that failed: the exception's reason goes to the save, and the
// full-size photo is let go as after any save.
TEST_F(JobsTest, AnExceptionInTheFullSizePassFailsTheSaveWithItsReason) {
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.loadWidth = 1600;
    control.throwIn = "matteWithAlphaAndBackground";
    const int releases = control.releases.load();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    ASSERT_EQ(posted(workspace::kSaveOriginalImageFailedNotification), 1);
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 0);
    const ui::Notification failure = last(workspace::kSaveOriginalImageFailedNotification);
    EXPECT_EQ(failure.value.toString(), "The cut-out could not be made at the picture's full size.");
    EXPECT_TRUE(failure.userInfo.value("detail").toString().contains("fake failure"));
    EXPECT_GT(control.releases.load(), releases);
    EXPECT_TRUE(jobs->originalMatteImage().isNull());

    jobs->sharemattingOriginalPath(); // the worker goes on, and the next save works
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 1);
}

// ---- cut results and the kept trimap ----

TEST_F(JobsTest, ACutShowsItsMatteKeepsItsTrimapAndMattesAtWorkingSize) {
    layers->paint(kScribbleLayer, 3, 4, kGreen);
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    const QByteArray trimap = jobs->keptTrimap();
    ASSERT_EQ(trimap.size(), control.loadWidth * control.loadHeight);
    EXPECT_EQ(static_cast<unsigned char>(trimap[4 * control.loadWidth + 3]), 255); // the green pixel
    EXPECT_EQ(static_cast<unsigned char>(trimap[0]), 128);
    ASSERT_EQ(pane.images.size(), 2u); // the preview matte, then the working one
    EXPECT_LT(matteNumber(pane.images[0]), matteNumber(pane.images[1]));
    EXPECT_EQ(control.callNames(EngineRole::Working),
              (std::vector<std::string>{"loadImage", "loadTrimap", "solveAlpha"}));
}

TEST_F(JobsTest, AStopDuringACutKeepsTheLastGoodTrimapAndQueuesNoMatting) {
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    const QByteArray good = jobs->keptTrimap();
    ASSERT_FALSE(good.isEmpty());

    layers->paint(kScribbleLayer, 0, 0, kGreen); // would change the trimap
    control.holdNext("CutWithScibbleInRect");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(control.waitEntered());
    control.clearCalls();
    jobs->stopCutOutImageThread(); // a mouse down
    ASSERT_TRUE(settle());
    EXPECT_EQ(jobs->keptTrimap(), good);
    EXPECT_EQ(control.count("solveAlpha"), 0);
    EXPECT_TRUE(jobs->isStopPending()); // sticky until the next job
}

TEST_F(JobsTest, TheJobsGoWhileACutStillHandsOverItsTrimap) {
    // A cut that no stop interrupts, released while the jobs are being destroyed: its trimap arrives
    // while the worker is joined.
    control.holdNext("CutWithScibbleInRect", true);
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(control.waitEntered());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control.release();
    });
    jobs.reset();
    releaser.join();
    SUCCEED();
}

TEST_F(JobsTest, TrimapMattingFollowsWithTheWorkingSizeUnlessStopped) {
    layers->paint(kTrimapLayer, 0, 0, kRed);
    jobs->sharedMattingWithTrimp(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(EngineRole::Preview).back(), "solveAlpha");
    EXPECT_EQ(control.callNames(EngineRole::Working).back(), "solveAlpha");

    control.clearCalls();
    control.holdNext("solveAlpha");
    jobs->sharedMattingWithTrimp(true);
    ASSERT_TRUE(control.waitEntered());
    jobs->stopCutOutImageThread();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(control.callNames(EngineRole::Working).empty());
}

// ---- cancel ----

TEST_F(JobsTest, TheWorkerIsNotIdleWhileACutsTrimapIsOnItsWayToTheMainThread) {
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(test_support::pollUntil([&] { return jobs->worker().hasNoWork(); }));
    // The cut has ended; its trimap waits for the main thread, which will queue the working matting.
    EXPECT_FALSE(jobs->isEndThreadStatus());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(jobs->isEndThreadStatus());
    EXPECT_EQ(control.callNames(EngineRole::Working).back(), "solveAlpha");
}

TEST_F(JobsTest, CancelOfAnIdleWorkerReturnsAtOnceWithoutAStop) {
    ASSERT_TRUE(settle());
    EXPECT_EQ(jobs->cancelCutOutImageThread(), 0);
    EXPECT_FALSE(jobs->isStopPending());
    EXPECT_EQ(pane.cancelRequests.load(), 0);
}

TEST_F(JobsTest, CancelWaitsUntilTheRunningCallHasReturned) {
    control.holdNext("solveAlpha");
    jobs->sharedMattingWithTrimp(false);
    ASSERT_TRUE(control.waitEntered());
    EXPECT_EQ(jobs->cancelCutOutImageThread(), 0);
    EXPECT_TRUE(control.heldCallReturned.load());
    EXPECT_TRUE(jobs->isEndThreadStatus());
    EXPECT_EQ(pane.cancelRequests.load(), 1);
}

TEST_F(JobsTest, ACancelThatTimesOutRefusesTheImportUntilTheJobEnds) {
    jobs->setCancelBound(std::chrono::milliseconds(50));
    control.holdNext("CutWithScibbleInRect", true); // a cut that no stop interrupts
    jobs->grabCutWithScribble({0, 0, 5, 5});
    ASSERT_TRUE(control.waitEntered());
    EXPECT_EQ(jobs->cancelCutOutImageThread(), -1);
    // New engines are made and loaded aside; they replace the running job's only once it has ended.
    const auto newEngines = [&] {
        workspace::PhotoEngines engines;
        std::string error;
        EXPECT_EQ(jobs->loadPhotoEngines(cv::Mat(4, 4, CV_8UC3), engines, error), 0);
        return engines;
    };
    JobPhoto other{"other.png", "", 4, 4, kImageLayer, kTrimapLayer, kScribbleLayer};
    EXPECT_FALSE(jobs->setPhoto(other, 4, 4, newEngines()));
    EXPECT_FALSE(jobs->setPhoto(JobPhoto(), 0, 0));
    EXPECT_EQ(jobs->photo().imagePath, "photo.png");
    control.release();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(jobs->setPhoto(other, 4, 4, newEngines()));
    EXPECT_EQ(jobs->photo().imagePath, "other.png");
}

// A cancel (an import) at each moment of a cut: the worker ends idle, and nothing of the cancelled
// work reaches the result pane or the kept trimap afterwards.
TEST_F(JobsTest, CancelAtEveryMomentLeavesNoStaleResult) {
    enum Moment { BeforeDequeue, DuringCut, DuringMatting, DuringHandOver };
    for (Moment moment : {BeforeDequeue, DuringCut, DuringMatting, DuringHandOver}) {
        SCOPED_TRACE(moment);
        jobs->grabCutWithScribble({1, 1, 10, 10});
        ASSERT_TRUE(settle());
        const QByteArray kept = jobs->keptTrimap();
        const std::size_t shown = pane.images.size();
        layers->paint(kScribbleLayer, moment, 1, kGreen);

        switch (moment) {
        case BeforeDequeue:
            jobs->grabCutWithScribble({1, 1, 10, 10});
            break;
        case DuringCut:
            control.holdNext("CutWithScibbleInRect");
            jobs->grabCutWithScribble({1, 1, 10, 10});
            ASSERT_TRUE(control.waitEntered());
            break;
        case DuringMatting:
            control.holdNext("solveAlpha");
            jobs->sharedMattingWithGrabCutMask();
            ASSERT_TRUE(control.waitEntered());
            break;
        case DuringHandOver:
            // The cut ends and hands its matte and trimap to the main thread, which has not run them.
            jobs->grabCutWithScribble({1, 1, 10, 10});
            ASSERT_TRUE(test_support::pollUntil([&] { return jobs->worker().hasNoWork(); }));
            break;
        }
        ASSERT_EQ(jobs->cancelCutOutImageThread(), 0);
        EXPECT_TRUE(jobs->worker().isIdle());
        ASSERT_TRUE(settle());
        EXPECT_TRUE(jobs->isEndThreadStatus());
        EXPECT_EQ(pane.images.size(), shown);
        EXPECT_EQ(jobs->keptTrimap(), kept);
    }
}

// ---- saves ----

// The full-size photo is decoded from the photo's own file for every save that computes (it is let go when
// the save ends); a save without changes reuses the result without loading anything.
TEST_F(JobsTest, ASaveOfAReducedPhotoReusesAnUnchangedResultAndFreesTheFullSizePhoto) {
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.loadWidth = 1600; // the full-size engine's photo
    control.loadHeight = 1000;
    control.clearCalls();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(EngineRole::FullSize),
              (std::vector<std::string>{"loadImageForFullSize", "matteWithAlphaAndBackground"}));
    EXPECT_EQ(jobs->originalMatteImage().width(), 1600);
    EXPECT_FALSE(jobs->needSave());
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 1);
    EXPECT_GE(control.releases.load(), 1);

    control.clearCalls();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(control.calls().empty());
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 2);

    jobs->sharedMattingWithGrabCutMask(); // any job makes the result stale
    ASSERT_TRUE(settle());
    control.clearCalls();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(EngineRole::FullSize),
              (std::vector<std::string>{"loadImageForFullSize", "matteWithAlphaAndBackground"}));
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 3);
}

TEST_F(JobsTest, ASaveCompletesAStoppedWorkingMatteFirst) {
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.holdNext("solveAlpha");
    jobs->sharedMattingWithGrabCutMask();
    ASSERT_TRUE(control.waitEntered());
    jobs->stopCutOutImageThread(); // a newer action stopped the working matte part-way
    ASSERT_TRUE(settle());
    control.loadWidth = 1600;
    control.clearCalls();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    std::vector<std::string> order;
    for (const auto& c : control.calls()) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"loadTrimap", "solveAlpha", "loadImageForFullSize",
                                               "matteWithAlphaAndBackground"}));
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 1);
}

TEST_F(JobsTest, ASaveQueuedBehindARunningMattingWaitsForIt) {
    openPhoto("/nowhere/photo.jpg");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.holdNext("solveAlpha", true);
    jobs->sharedMattingWithGrabCutMask();
    ASSERT_TRUE(control.waitEntered());
    control.loadWidth = 1600;
    jobs->sharemattingOriginalPath();
    EXPECT_FALSE(jobs->isStopPending());
    control.clearCalls();
    control.release();
    ASSERT_TRUE(settle());
    std::vector<std::string> order;
    for (const auto& c : control.calls()) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"loadImageForFullSize", "matteWithAlphaAndBackground"}));
}

// A cut that was stopped after it showed its preview matte leaves no complete working matte behind: the
// save of a photo used at its own size mattes the kept trimap again before the pane's matte is written.
TEST_F(JobsTest, ASaveAfterAStoppedCutMattesAgainAtWorkingSize) {
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.holdNext("CutWithScibbleInRect");
    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(control.waitEntered());
    jobs->stopCutOutImageThread();
    ASSERT_TRUE(settle());
    control.clearCalls();
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(EngineRole::Working), (std::vector<std::string>{"loadTrimap", "solveAlpha"}));
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 1);
}

TEST_F(JobsTest, ASaveWithoutAnyCutOrWithAnUnreadableFullSizeIsReportedAsFailed) {
    auto lastFailure = [&] {
        const ui::Notification n = last(workspace::kSaveOriginalImageFailedNotification);
        return std::pair{n.value.toString(), n.userInfo.value("detail").toString()};
    };
    openPhoto("/nowhere/photo.jpg");
    jobs->sharemattingOriginalPath(); // no trimap yet
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(workspace::kSaveOriginalImageFailedNotification), 1);
    EXPECT_EQ(lastFailure(),
              std::pair(QString("The cut-out is not ready yet."), QString("no cut has been made yet")));

    jobs->grabCutWithScribble({2, 2, 30, 20});
    ASSERT_TRUE(settle());
    control.failLoads = true;
    jobs->sharemattingOriginalPath();
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(workspace::kSaveOriginalImageFailedNotification), 2);
    EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 0);
    // The message stays; the engine's reason comes with it.
    EXPECT_EQ(lastFailure(), std::pair(QString("The picture could not be read at its full size."),
                                       QString::fromStdString(control.loadError)));
}

// The observer keeps a full-size result; the save is posted by the job once its engine let go of the photo.
TEST_F(JobsTest, AResultWiderThanTheWorkingLimitIsTheFullSizeResult) {
    for (const cv::Size size : {cv::Size(1473, 2), cv::Size(2, 1473), cv::Size(1472, 1472)}) {
        const bool fullSize = size.width > 1472 || size.height > 1472;
        const cv::Size kept(jobs->originalMatteImage().width(), jobs->originalMatteImage().height());
        ui::NotificationCenter::defaultCenter().postNotification(
            workspace::kDisplayMattImageNotification, nullptr,
            QVariant::fromValue(ui::RgbaImage(size.width, size.height)));
        EXPECT_EQ(posted(workspace::kSaveOriginalImageNotification), 0) << size;
        const cv::Size now(jobs->originalMatteImage().width(), jobs->originalMatteImage().height());
        EXPECT_EQ(now, fullSize ? size : kept) << size;
    }
}

// ---- stress ----

// Random scribbles, trimap edits, saves, stops, cancels and imports with engines that take random time.
// After every import no matte of an earlier job reaches the result pane.
TEST_F(JobsTest, RandomScribblesCancelsAndImportsStayConsistent) {
    std::mt19937 random(19);
    control.randomDelayMicros = 300;
    int staleFrom = 0;           // mattes numbered below this are stale
    std::size_t checkedUpTo = 0; // pane images already checked
    for (int step = 0; step < 400; ++step) {
        switch (random() % 7) {
        case 0:
        case 1:
            layers->paint(kScribbleLayer, random() % control.loadWidth, random() % control.loadHeight,
                          random() % 2 ? kGreen : kRed);
            jobs->grabCutWithScribble({1, 1, 20, 20});
            break;
        case 2:
            jobs->sharedMattingWithTrimp(true);
            break;
        case 3:
            jobs->stopCutOutImageThread();
            break;
        case 4:
            jobs->sharemattingOriginalPath();
            break;
        case 5: {
            ASSERT_EQ(jobs->cancelCutOutImageThread(), 0);
            for (; checkedUpTo < pane.images.size(); ++checkedUpTo)
                ASSERT_GE(matteNumber(pane.images[checkedUpTo]), staleFrom) << step;
            staleFrom = control.matteValue.load(); // everything numbered before is now stale
            openPhoto();
            break;
        }
        default:
            test_support::spinFor(0.001 * (random() % 5));
            break;
        }
        if (random() % 3 == 0) test_support::spinFor(0.0005);
    }
    ASSERT_TRUE(settle());
    for (; checkedUpTo < pane.images.size(); ++checkedUpTo)
        EXPECT_GE(matteNumber(pane.images[checkedUpTo]), staleFrom);
}
