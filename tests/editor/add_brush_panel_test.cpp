// The favourite brush panel over the headless harness: its tabs filled from the word lists (a missing, a
// damaged and an overlong list among them), pictures selected and previewed by touch and by switching
// tabs, tab pictures dropped on the favourites row and favourites moved along it by real drags, the
// favourites file rewritten whole by Done, a short, damaged or unwritable favourites file, and one Done
// leaves as it is because it could not be read whole (too long, a FIFO). The
// pictures are small ones under the exact names in a temporary resource folder; the favourites file lies
// in a temporary documents folder; the preview is asked for brushes without a document of its own.
#include "editor/kit/CIPanelDelegate.h"
#include "editor/kit/CITabView.h"
#include "editor/panels/AddBrushPanel.h"
#include "editor/panels/BrushLists.h"
#include "editor/panels/ShowBrushView.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCLayer.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/bridge_recorder.h"
#include "support/hostile_files.h"
#include "support/panel_fixture.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;

namespace {

using Names = std::vector<std::string>;

using editor_test::ReadAll;

using editor_test::Pt;

// What the message box said, while a test listens.
std::vector<std::string> g_messages;
void RecordMessage(const char* message, const char* title) {
    g_messages.push_back(std::string(title) + ": " + message);
}

const char* const kFavourites = "Fav_0\nFav_1\nFav_2\nFav_3\nFav_4\nFav_5\nFav_6\nEighth\n";

// A panel 300 x 480 at the scene's origin, as the root layer makes it: a 23-point title bar, a bottom
// strip 40 high (B), the preview 300 x 120 at (0, 40), the tab view 300 x 217 at (0, 160) whose pages
// are 300 x 187 (7 columns, gaps of 11.25: picture i at x 26.25 + 41.25 col, y 320.75 - 41.25 row), the
// favourites centred on y = 417 at x = 30 + 40 i.
class AddBrushPanelTest : public ::testing::Test {
protected:
    static constexpr float kRowY = 417;

    void SetUp() override {
        bridge.documents = documents.Path();
        for (const char* name : {"replacebrush_brush.png", "replacebrush_pen.png", "replacebrush_blur.png",
                                 "replacebrush_decoration.png", "replacebrush_pencil.png"})
            resources.addPicture(name, 12, 6, cv::Scalar(200, 200, 0, 255));
        resources.addPicture("replacebrush_bottom.png", 150, 20, cv::Scalar(90, 90, 90, 255)); // scaled 2x
        resources.addPicture("replacebrush_done.png", 60, 28, cv::Scalar(0, 0, 255, 255));
        resources.addPicture("arrow.png", 30, 70, cv::Scalar(255, 128, 0, 255));
        resources.addPicture("Icon.png", 16, 16, cv::Scalar(255, 255, 255, 255));
        resources.addPicture("citabview_bg.png", 8, 8, cv::Scalar(100, 100, 100, 255));
        for (const char* name :
             {"Brush_Round", "Brush_Soft", "Brush_Large", "Pen_Fine", "Pen_Ink", "Deco_Spray", "Fav_0",
              "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6", "Eighth"})
            resources.addPicture(std::string(name) + "_prev.png", 8, 8, cv::Scalar(0, 200, 0, 255));
        resources.addFile("brush.txt", "Brush_Round\nBrush_Soft\nBrush_Large\n");
        resources.addFile("pen.txt", "Pen_Fine\r\nPen_Ink"); // no blur.txt at all
        resources.addFile("decoration.txt", std::string("Deco\x01"
                                                        "Dots ../../x Deco_Spray\n") +
                                                '\0' + "Deco_Tail");
        std::string others;
        for (int i = 0; i < 150; i++) {
            others += "Other_" + std::to_string(i) + "\n";
            if (i < 100)
                resources.addPicture("Other_" + std::to_string(i) + "_prev.png", 2, 2,
                                     cv::Scalar(9, 9, 9, 255));
        }
        resources.addFile("other.txt", others);
        favourites = documents.File("favouritebrushconfig.txt");
        std::ofstream(favourites, std::ios::binary) << kFavourites;
        g_messages.clear();
        previousBox = CCSetMessageBoxHandler(&RecordMessage);
    }
    void TearDown() override {
        if (panel) {
            panel->enable(false);
            panel->release();
        }
        CCSetMessageBoxHandler(previousBox);
    }

    // The panel as the root layer makes it on first use.
    void Open() {
        panel = AddBrushPanel::create();
        panel->setContentSize(CCSize(300, 480));
        panel->setPanelDelegate(&delegate);
        panel->setTitle("Favorite Brushes Selector");
        panel->setParentLayer(root);
        panel->setPosition(CCPoint(0, 0));
    }

    Names Row() const {
        Names names;
        for (const BRUSH_BUTTON_ITEM& item : panel->getFavourites()) names.push_back(item.name);
        return names;
    }
    std::vector<int> RowTags() const {
        std::vector<int> tags;
        for (const BRUSH_BUTTON_ITEM& item : panel->getFavourites()) tags.push_back(item.button->getTag());
        return tags;
    }
    // Each favourite has come to rest in its slot, fully shown, on the panel.
    void ExpectRowAtRest() const {
        const auto& row = panel->getFavourites();
        for (size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "favourite " << i << " " << row[i].name);
            EXPECT_EQ(Pt(row[i].button->getPosition()), Pt(Slot(int(i))));
            EXPECT_TRUE(row[i].button->isVisible());
            EXPECT_EQ(row[i].button->getParent(), panel);
            EXPECT_EQ(row[i].button->getOpacity(), 255);
            EXPECT_FLOAT_EQ(row[i].button->getScale(), 1.0f);
            EXPECT_EQ(row[i].button->getContentSize().width, 36);
        }
    }
    static CCPoint Slot(int i) { return CCPoint(30 + 40.0f * i, kRowY); }
    static CCPoint Picture(int i) {
        return CCPoint(26.25f + 41.25f * float(i % 7), 320.75f - 41.25f * float(i / 7));
    }
    CCControlButton* PictureButton(int tab, int i) const {
        return dynamic_cast<CCControlButton*>(panel->getTabView()->getTab(tab)->getChildByTag(tab * 100 + i));
    }
    // Chooses tab `tab` by a touch on its button in the strip along the top of the tab view.
    void ChooseTab(int tab) { harness.touches().tap(CCPoint(30 + 60.0f * tab, 362)); }
    // Presses on `from`, moves a little (the pressed button's drag-inside), then to `to` in a few steps,
    // and lifts there.
    void DragTo(const CCPoint& from, const CCPoint& to) {
        harness.touches().began(from);
        harness.touches().moved(CCPoint(from.x + 2, from.y + 2));
        for (int step = 1; step <= 3; ++step)
            harness.touches().moved(
                CCPoint(from.x + (to.x - from.x) * step / 3, from.y + (to.y - from.y) * step / 3));
        harness.touches().ended(to);
        SceneClock::runFor(0.5f); // the slides
    }
    std::string Done() {
        panel->onDone(nullptr, CCControlEventTouchDown);
        return ReadAll(favourites);
    }
    // The delegate's calls so far.
    const std::vector<std::string>& Told() const { return told; }

    test_support::TempDir documents{"add_brush_panel_documents"};
    test_support::TemporaryResources resources;
    test_support::BridgeRecorder bridge;
    test_support::SceneHarness harness{400, 520};
    CCLayer* root = [this] {
        CCLayer* layer = CCLayer::create();
        harness.scene()->addChild(layer);
        return layer;
    }();
    std::vector<std::string> told;
    test_support::PanelDelegateRecorder delegate{&told};
    std::string favourites;
    AddBrushPanel* panel = nullptr;
    MessageBoxHandler previousBox = nullptr;
};

// Every part where the layout puts it, and each tab with what its list holds: a missing list gives an
// empty tab, a damaged one only its good names, an overlong one its first hundred; a brush without a
// picture of its own still has its button.
TEST_F(AddBrushPanelTest, TabsHoldWhatTheirListsHoldAndThePartsStandWhereTheLayoutPutsThem) {
    resources.addFile("pen.txt", "Pen_Fine\r\nPen_Ink Pen_Without_Picture");
    Open();
    EXPECT_EQ(panel->getClassName(), "AddBrushPanel");
    EXPECT_EQ(panel->getTouchPriority(), -2);
    EXPECT_EQ(panel->getParent(), root);

    ASSERT_NE(panel->getDoneButton(), nullptr);
    EXPECT_EQ(Pt(panel->getDoneButton()->getPosition()), Pt(CCPoint(300 - 60 + 10, 20)));
    EXPECT_EQ(panel->getDoneButton()->getTouchPriority(), -10);
    ASSERT_NE(panel->getBrushPreview(), nullptr);
    EXPECT_EQ(Pt(panel->getBrushPreview()->getPosition()), Pt(CCPoint(0, 40)));
    EXPECT_EQ(panel->getBrushPreview()->getContentSize().width, 300);
    EXPECT_EQ(panel->getBrushPreview()->getContentSize().height, 120);
    CITabView* tabs = panel->getTabView();
    EXPECT_EQ(Pt(tabs->getPosition()), Pt(CCPoint(0, 160)));
    EXPECT_EQ(tabs->getContentSize().height, 217);
    EXPECT_EQ(tabs->getCurrentTab(), 0);
    ASSERT_NE(panel->getArrowSprite(), nullptr);
    EXPECT_EQ(Pt(panel->getArrowSprite()->getPosition()), Pt(CCPoint(150, 290)));

    const struct {
        int tab;
        Names names;
    } lists[] = {
        {0, {"Brush_Round", "Brush_Soft", "Brush_Large"}},
        {1, {"Pen_Fine", "Pen_Ink", "Pen_Without_Picture"}},
        {2, {}},
        {3, {"Deco_Spray"}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.tab);
        EXPECT_EQ(panel->getTabBrushes(list.tab), list.names);
        EXPECT_EQ(tabs->getTab(list.tab)->getChildrenCount(), list.names.size());
        for (size_t i = 0; i < list.names.size(); ++i) {
            CCControlButton* picture = PictureButton(list.tab, int(i));
            ASSERT_NE(picture, nullptr) << i;
            EXPECT_EQ(Pt(picture->getPosition()), Pt(CCPoint(Picture(int(i)).x, Picture(int(i)).y - 160)));
            EXPECT_EQ(picture->getContentSize().width, 30);
        }
    }
    ASSERT_EQ(panel->getTabBrushes(4).size(), 100u);
    EXPECT_EQ(panel->getTabBrushes(4).back(), "Other_99");
    EXPECT_EQ(tabs->getTab(4)->getChildByTag(499)->getPositionY(), 187 - (14 * 41.25f + 26.25f));
    EXPECT_EQ(tabs->getTab(4)->getChildByTag(500), nullptr) << "the next tab's tags stay free";

    EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6"}));
    EXPECT_EQ(RowTags(), (std::vector<int>{10000, 10001, 10002, 10003, 10004, 10005, 10006}));
    ExpectRowAtRest();
    EXPECT_EQ(panel->getSelectedBrush(), nullptr);
}

// A touch on a picture selects it (grey, the one before white again) and previews it; choosing a tab
// selects and previews its first picture, and an empty tab changes nothing; a touch on a favourite greys
// it alone and previews it, leaving the tab selection as it is.
TEST_F(AddBrushPanelTest, TouchesAndTabsSelectAndPreviewBrushes) {
    Open();
    const ccColor3B grey{166, 166, 166};
    const auto tint = [](CCControlButton* b) { return b->getBackgroundSprite()->getColor(); };
    const auto same = [](const ccColor3B& a, const ccColor3B& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };

    testing::internal::CaptureStdout();
    harness.touches().tap(Picture(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "button tag = 1, event = 1\n");
    ASSERT_NE(panel->getSelectedBrush(), nullptr);
    EXPECT_STREQ(panel->getSelectedBrush(), "Brush_Soft");
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), "Brush_Soft");
    EXPECT_TRUE(same(tint(PictureButton(0, 1)), grey));

    harness.touches().tap(Picture(2));
    EXPECT_STREQ(panel->getSelectedBrush(), "Brush_Large");
    EXPECT_TRUE(same(tint(PictureButton(0, 1)), ccWHITE));
    EXPECT_TRUE(same(tint(PictureButton(0, 2)), grey));

    ChooseTab(1);
    EXPECT_EQ(panel->getTabView()->getCurrentTab(), 1);
    EXPECT_EQ(panel->getSelectedTag(), 100);
    EXPECT_STREQ(panel->getSelectedBrush(), "Pen_Fine");
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), "Pen_Fine");
    EXPECT_TRUE(same(tint(PictureButton(0, 2)), ccWHITE)) << "the picture of the tab left";

    ChooseTab(2); // empty
    EXPECT_EQ(panel->getTabView()->getCurrentTab(), 2);
    EXPECT_STREQ(panel->getSelectedBrush(), "Pen_Fine");
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), "Pen_Fine");
    harness.touches().tap(Picture(0)); // where tab 0's first picture would be: nothing on this tab
    EXPECT_STREQ(panel->getSelectedBrush(), "Pen_Fine");

    harness.touches().tap(Slot(3));
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), "Fav_3");
    for (const BRUSH_BUTTON_ITEM& item : panel->getFavourites())
        EXPECT_TRUE(same(tint(item.button), item.name == "Fav_3" ? grey : ccWHITE)) << item.name;
    harness.touches().tap(Slot(5));
    EXPECT_TRUE(same(tint(panel->getFavourites()[3].button), ccWHITE));
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), "Fav_5");
    EXPECT_STREQ(panel->getSelectedBrush(), "Pen_Fine");
    EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6"}))
        << "clicks move none";
    ExpectRowAtRest();
}

// A tab picture dropped away from the row changes nothing; dropped between the second and third
// favourites it becomes the third, the seventh is gone for good and its tag goes to the new one; Done
// writes the new seven and the selected picture as the eighth, the file rewritten whole.
TEST_F(AddBrushPanelTest, APictureDroppedOnTheRowReplacesTheSeventhAndDoneWritesIt) {
    Open();
    const unsigned children = panel->getChildrenCount();
    DragTo(Picture(2), CCPoint(150, 250));
    EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6"}));
    EXPECT_EQ(panel->getChildrenCount(), children) << "the dragged picture is gone again";
    EXPECT_EQ(panel->getDragButton(), nullptr);
    ExpectRowAtRest();

    // Held over the row between the second and third favourites: the third on make room, the seventh
    // leaves the panel's view; taken away from the row again, all come back.
    CCControlButton* seventh = panel->getFavourites()[6].button;
    seventh->retain(); // to see it go
    harness.touches().began(Picture(1));
    harness.touches().moved(CCPoint(Picture(1).x + 2, Picture(1).y + 2));
    ASSERT_NE(panel->getDragButton(), nullptr);
    EXPECT_EQ(panel->getDragButton()->getOpacity(), 128);
    EXPECT_FLOAT_EQ(panel->getDragButton()->getScale(), 1.2f);
    harness.touches().moved(CCPoint(90, kRowY + 10));
    SceneClock::runFor(0.4f);
    EXPECT_EQ(panel->getDragSlot(), 2);
    EXPECT_EQ(Pt(panel->getDragButton()->getPosition()), Pt(CCPoint(90, kRowY + 10)));
    EXPECT_EQ(Pt(panel->getFavourites()[1].button->getPosition()), Pt(Slot(1)));
    EXPECT_EQ(Pt(panel->getFavourites()[2].button->getPosition()), Pt(Slot(3)));
    EXPECT_EQ(Pt(panel->getFavourites()[5].button->getPosition()), Pt(Slot(6)));
    EXPECT_FALSE(seventh->isVisible());
    harness.touches().moved(CCPoint(90, kRowY - 40));
    SceneClock::runFor(0.4f);
    EXPECT_EQ(panel->getDragSlot(), -1);
    EXPECT_TRUE(seventh->isVisible());
    ExpectRowAtRest();
    // And back over the row to be dropped there.
    harness.touches().moved(CCPoint(85, kRowY - 20));
    harness.touches().ended(CCPoint(85, kRowY - 20));
    SceneClock::runFor(0.5f);

    EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Brush_Soft", "Fav_2", "Fav_3", "Fav_4", "Fav_5"}));
    EXPECT_EQ(seventh->getParent(), nullptr) << "the old seventh is gone for good";
    EXPECT_EQ(seventh->retainCount(), 1u) << "nothing but the test holds it";
    seventh->release();
    const std::vector<int> tags = RowTags();
    EXPECT_EQ(tags[2], 10006);
    EXPECT_EQ(std::set<int>(tags.begin(), tags.end()).size(), 7u);
    ExpectRowAtRest();
    EXPECT_STREQ(panel->getSelectedBrush(), "Brush_Soft") << "pressing the picture selected it";

    EXPECT_EQ(Done(), "Fav_0\nFav_1\nBrush_Soft\nFav_2\nFav_3\nFav_4\nFav_5\nBrush_Soft\n");
    EXPECT_EQ(Told(), (std::vector<std::string>{"delegate done", "delegate close"}));
    EXPECT_TRUE(g_messages.empty());
}

// A favourite dragged along the row moves there; one dragged away and let go becomes the last. With no
// tab picture selected Done keeps the file's eighth name and whatever follows it.
TEST_F(AddBrushPanelTest, FavouritesMoveAlongTheRowAndOneDroppedAwayBecomesTheLast) {
    std::ofstream(favourites, std::ios::binary) << kFavourites << "Ninth\n";
    Open();
    DragTo(Slot(0), CCPoint(Slot(4).x - 5, kRowY + 5)); // between the fourth and fifth: index 4 of six left
    EXPECT_EQ(Row(), (Names{"Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_0", "Fav_5", "Fav_6"}));
    ExpectRowAtRest();
    DragTo(Slot(1), CCPoint(200, 250));
    EXPECT_EQ(Row(), (Names{"Fav_1", "Fav_3", "Fav_4", "Fav_0", "Fav_5", "Fav_6", "Fav_2"}));
    ExpectRowAtRest();
    DragTo(Slot(6), CCPoint(0, kRowY)); // before the first
    EXPECT_EQ(Row(), (Names{"Fav_2", "Fav_1", "Fav_3", "Fav_4", "Fav_0", "Fav_5", "Fav_6"}));
    ExpectRowAtRest();
    EXPECT_EQ(panel->getSelectedBrush(), nullptr);

    EXPECT_EQ(Done(), "Fav_2\nFav_1\nFav_3\nFav_4\nFav_0\nFav_5\nFav_6\nEighth\nNinth\n");
    EXPECT_EQ(Told(), (std::vector<std::string>{"delegate done", "delegate close"}));
}

// Drags end only once begun: a plain click on a favourite or a picture, or a touch on the panel's empty
// parts, leaves the row and the file as they were; a drag whose touch is taken away ends where it was
// last seen, leaving no dragged button behind.
TEST_F(AddBrushPanelTest, ClicksChangeNothingAndACancelledDragEndsWhole) {
    Open();
    const unsigned children = panel->getChildrenCount();
    for (const CCPoint& at : {Slot(2), Slot(6), Picture(0), CCPoint(150, 100), CCPoint(290, kRowY)}) {
        SCOPED_TRACE(Pt(at));
        harness.touches().tap(at);
        SceneClock::runFor(0.5f);
        EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6"}));
        EXPECT_EQ(panel->getChildrenCount(), children);
        ExpectRowAtRest();
    }

    harness.touches().began(Picture(0));
    harness.touches().moved(CCPoint(Picture(0).x + 2, Picture(0).y + 2));
    harness.touches().moved(CCPoint(Slot(0).x - 10, kRowY));
    harness.touches().cancelled(CCPoint(Slot(0).x - 10, kRowY));
    SceneClock::runFor(0.5f);
    EXPECT_EQ(panel->getDragButton(), nullptr);
    EXPECT_EQ(Row(), (Names{"Brush_Round", "Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5"}));
    ExpectRowAtRest();
    // The next drag starts afresh.
    DragTo(Slot(0), CCPoint(100, 250));
    EXPECT_EQ(Row(), (Names{"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Brush_Round"}));

    EXPECT_EQ(Done(), "Fav_0\nFav_1\nFav_2\nFav_3\nFav_4\nFav_5\nBrush_Round\nBrush_Round\n");
}

// A short favourites file gives the row what it holds; a picture dropped on a short row is
// added (none drops out) under the next free tag, and Done writes the row and the selected picture after
// it, no gap between.
TEST_F(AddBrushPanelTest, AShortOrDamagedFavouritesFileGivesAShortRowThatGrows) {
    const struct {
        const char* what;
        std::string file;
        Names row;
        std::string written; // after Brush_Large is dropped between the first two (or first on an empty row)
    } cases[] = {
        {"three names",
         "Fav_0\nFav_1 Fav_2",
         {"Fav_0", "Fav_1", "Fav_2"},
         "Fav_0\nBrush_Large\nFav_1\nFav_2\nBrush_Large\n"},
        {"empty", "", {}, "Brush_Large\nBrush_Large\n"},
        {"missing", "", {}, "Brush_Large\nBrush_Large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "missing")
            std::remove(favourites.c_str());
        else
            std::ofstream(favourites, std::ios::binary | std::ios::trunc) << c.file;
        told.clear();
        Open();
        EXPECT_EQ(Row(), c.row);
        ExpectRowAtRest();
        // Over the second slot: on an empty row the first is as far as it goes.
        DragTo(Picture(2), CCPoint(Slot(1).x - 5, kRowY));
        Names grown = c.row;
        grown.insert(grown.begin() + std::min<size_t>(1, grown.size()), "Brush_Large");
        EXPECT_EQ(Row(), grown);
        std::vector<int> tags = RowTags();
        std::sort(tags.begin(), tags.end());
        for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], int(10000 + i)) << "tags without a gap";
        ExpectRowAtRest();
        EXPECT_EQ(Done(), c.written);
        EXPECT_EQ(Told(), (std::vector<std::string>{"delegate done", "delegate close"}));
        panel->enable(false);
        panel->release();
        panel = nullptr;
    }
}

// When the favourites cannot be written (no documents folder, or one that cannot take the file) Done
// says so, the panel stays open with the user's row, and the file is left as it was.
TEST_F(AddBrushPanelTest, DoneThatCannotWriteSaysSoAndKeepsThePanelOpen) {
    Open();
    DragTo(Slot(0), CCPoint(100, 250));
    const struct {
        const char* what;
        std::string documents;
    } cases[] = {
        {"no documents folder", ""},
        {"a documents path that is a file", favourites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        bridge.documents = c.documents;
        EXPECT_EQ(Done(), kFavourites);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].rfind("Favorite Brushes Selector: ", 0), 0u) << g_messages[0];
        EXPECT_TRUE(Told().empty());
        EXPECT_EQ(panel->getParent(), root);
    }
    bridge.documents = documents.Path();
    EXPECT_EQ(Done(), "Fav_1\nFav_2\nFav_3\nFav_4\nFav_5\nFav_6\nFav_0\nEighth\n");
}

// A favourites file the panel cannot read whole (more names than the lists' bound, a word that cannot name
// a brush, or a FIFO) is never rewritten: Done says so, the panel stays open, and the file is left exactly
// as it was. The FIFO's watchdog would let a waiting read go, and tell.
TEST_F(AddBrushPanelTest, DoneLeavesAFavouritesFileItCannotReadWholeAsItIs) {
    std::string longList = kFavourites;
    for (size_t i = 0; i < brush_lists::kMaxListNames; i++) longList += "Extra_" + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string file;
        Names row;
    } cases[] = {
        {"more names than the bound",
         longList,
         {"Fav_0", "Fav_1", "Fav_2", "Fav_3", "Fav_4", "Fav_5", "Fav_6"}},
        {"a damaged name",
         std::string("Fav_0\nFav\x02"
                     "Bad\nFav_1 Fav_2"),
         {"Fav_0", "Fav_1", "Fav_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        std::ofstream(favourites, std::ios::binary | std::ios::trunc) << c.file;
        Open();
        EXPECT_EQ(Row(), c.row);
        DragTo(Slot(0), CCPoint(100, 250));
        EXPECT_EQ(Done(), c.file) << "the list is not cut";
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find("left as it is"), std::string::npos) << g_messages[0];
        EXPECT_TRUE(Told().empty());
        EXPECT_EQ(panel->getParent(), root);
        panel->enable(false);
        panel->release();
        panel = nullptr;
    }

    g_messages.clear();
    std::filesystem::remove(favourites);
    hostile::StuckFifo fifo(favourites, 10);
    ASSERT_TRUE(fifo.made());
    Open();
    EXPECT_TRUE(Row().empty());
    panel->onDone(nullptr, CCControlEventTouchDown);
    EXPECT_FALSE(fifo.rescued()) << "a read waited for a writer";
    EXPECT_TRUE(std::filesystem::is_fifo(favourites)) << "not replaced by a rewrite";
    EXPECT_EQ(g_messages.size(), 1u);
    EXPECT_TRUE(Told().empty());
}

// The hint arrow fades out 3 s after the panel is made, over 1 s, and again each time it is shown.
TEST_F(AddBrushPanelTest, TheHintArrowFadesAndComesBackWithThePanel) {
    Open();
    CCSprite* arrow = panel->getArrowSprite();
    ASSERT_NE(arrow, nullptr);
    SceneClock::runFor(2.9f);
    EXPECT_EQ(arrow->getOpacity(), 255);
    SceneClock::runFor(1.3f);
    EXPECT_EQ(arrow->getOpacity(), 0);
    panel->enable(false);
    panel->enable(true);
    EXPECT_EQ(arrow->getOpacity(), 255);
    SceneClock::runFor(3.5f);
    EXPECT_GT(arrow->getOpacity(), 0);
    EXPECT_LT(arrow->getOpacity(), 255);
    SceneClock::runFor(0.7f);
    EXPECT_EQ(arrow->getOpacity(), 0);
}

} // namespace
