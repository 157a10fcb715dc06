// The playback through the root layer of the running program, over the canvas view's live document
// (a picture imported, moved and filtered, and a text layer; the canvas view paints no strokes itself):
// "play" makes the playback view over the canvas, which replays the live document's copy to 100 %; "edit"
// reopens the canvas view on the replayed document, which exports the picture the live document had, and the
// view goes with its temporary files; "exit" removes a second view and leaves the canvas's document as it
// was.
#include "root_layer_fixture.h"

#include "shell/canvas/DrawView.h"

#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "editor/panels/PlayView.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCString.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

constexpr int kExportSide = 2048; // the canvas view's canvas size

class RootLayerPlayback : public RootLayerPanels {
protected:
    void SetUp() override {
        RootLayerPanels::SetUp();
        if (HasFatalFailure()) return;
        canvas = root->getDrawView();
        ASSERT_NE(canvas, nullptr);
    }

    std::vector<unsigned char> Exported() {
        std::vector<unsigned char> pixels(static_cast<size_t>(kExportSide) * kExportSide * 4, 0);
        int width = kExportSide, height = kExportSide;
        canvas->saveImage(pixels.data(), &width, &height, nullptr);
        pixels.resize(static_cast<size_t>(width) * height * 4);
        return pixels;
    }
    static int LargestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        if (a.size() != b.size()) return 255;
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
        return largest;
    }
    PlayView* Held() const { return dynamic_cast<PlayView*>(root->heldPanel(kPanelKindPlayView).node); }

    DrawView* canvas = nullptr;
};

TEST_F(RootLayerPlayback, PlayEditAndExitReachTheViewAndTheCanvas) {
    // A picture imported, moved and filtered, and a text layer, through the canvas view's services.
    QImage picture(40, 30, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(x * 6, y * 8, 200));
    const std::string picturePath = home.File("picture.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(picturePath)));
    ASSERT_EQ(canvas->importImage(picturePath.c_str(), false), 0);
    canvas->setLayerOffset(30, 20);
    char filter[128] = {};
    ASSERT_EQ(VLD_GetAlgorithmName(1, filter), 0);
    canvas->layerChangeFilter(filter);
    canvas->addLayer2();
    canvas->setLayerText(CCString::create("Replayed"));
    const std::vector<unsigned char> original = Exported();
    ASSERT_TRUE(std::any_of(original.begin(), original.end(), [](unsigned char c) { return c != 0; }));

    post(kNotificationPlay);
    PlayView* view = Held();
    ASSERT_NE(view, nullptr) << "the factory makes the real view";
    EXPECT_EQ(view->getParent(), root);
    const PlaybackSession& session = view->session();
    ASSERT_NE(session.GetHandle(), nullptr);
    EXPECT_GE(session.GetMaxEventIndex(), 5);
    EXPECT_EQ(std::filesystem::path(session.GetSourcePath()).parent_path(),
              std::filesystem::path(getTempPath()).parent_path())
        << "a copy in the program's temporary folder";
    post(kNotificationPlay);
    EXPECT_EQ(Held(), view) << "one view at a time";
    ASSERT_TRUE(test_support::spinUntil([&] { return session.GetProgress() == 1.0f; }, 60));
    const std::string copy = session.GetSourcePath(), working = session.GetWorkingPath();

    post(kNotificationPlayEdit);
    EXPECT_EQ(Held(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(working)) << "copied into the live document, then removed";
    // Exported at once: the reopened text layer already knows its bounds, before anything draws it.
    const std::vector<unsigned char> edited = Exported();
    EXPECT_EQ(edited.size(), original.size());
    EXPECT_LE(LargestDifference(original, edited), 2) << "the canvas shows every replayed event";

    // Exit: the second view goes, the canvas's document stays as it was.
    post(kNotificationPlay);
    ASSERT_NE(Held(), nullptr);
    ASSERT_TRUE(test_support::spinUntil([&] { return Held()->session().GetEventCursor() > 3; }, 30));
    post(kNotificationPlayExit);
    EXPECT_EQ(Held(), nullptr);
    EXPECT_LE(LargestDifference(original, Exported()), 2);
}

} // namespace
