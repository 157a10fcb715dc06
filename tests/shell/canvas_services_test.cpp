// The canvas view's services on a real document: each change read back from the document and undone and
// redone through the view; the layer list's rows, cells and touches; the filter bar's values; import;
// text at the caret; colour, brush and pressure.
#include "support/canvas_view_fixture.h"
#include "support/image_codecs.h"
#include "support/message_box_recorder.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CITableViewCell.h"
#include "platform/scene/CCBool.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTexture2D.h"

#include <algorithm>
#include <fstream>
#include <functional>

using cocos2d::CCPoint;

namespace canvas_test {
namespace {

using Services = CanvasViewTest;

// A missing key or a value of another type gives -999 instead of a null dereference, so a wrong
// key shows up as a failed comparison.
int intOf(cocos2d::CCDictionary* values, const std::string& key) {
    auto* value = dynamic_cast<cocos2d::CCInteger*>(values->objectForKey(key));
    return value ? value->getValue() : -999;
}

// The float counterpart of intOf, with the same -999 result for a missing or mistyped value.
float floatOf(cocos2d::CCDictionary* values, const std::string& key) {
    auto* value = dynamic_cast<cocos2d::CCFloat*>(values->objectForKey(key));
    return value ? value->getValue() : -999.0f;
}

// The zeroed 256-byte buffer is read with a limit of 255, so the text stays terminated even at
// full length.
std::string layerText(void* context, int layer) {
    char text[256] = {};
    VLD_LayerText_GetText(context, layer, text, 255);
    return text;
}

// The name of the catalogue's first filter with a parameter of `type` (and that parameter's index).
std::string filterWithParam(int type, int* param) {
    // Searches the catalogue in index order and returns the first algorithm that has a parameter
    // of the type asked for. When there is none it returns an empty string and leaves *param as it
    // was.
    for (int index = 0; index < VLD_GetSupportedCount(); ++index)
        for (int p = 0; p < VLD_GetParamCount(index); ++p)
            if (VLD_GetParamInfo(index, p).nType == type) {
                char name[512] = {};
                VLD_GetAlgorithmName(index, name);
                if (param) *param = p;
                return name;
            }
    return "";
}

// Every service that changes the document, one after another on the same document: the change is seen in
// the document, undoing its logged steps through the view gives the document before it back, and redoing
// them gives the change again.
TEST_F(Services, EachChangeIsReadBackUndoneAndRedone) {
    // A plain 30 x 20 picture on disk for the import case at the end of the table.
    const std::string pictureFile = caches.File("picture.png");
    ASSERT_TRUE(test_support::imwrite(pictureFile, cv::Mat(20, 30, CV_8UC3, cv::Scalar(10, 200, 30))));
    int floatParam = -1;
    // The filter and parameter index used by the add, tune and remove cases below.
    const std::string floatFilter = filterWithParam(PARAM_TYPE_FLOAT, &floatParam);
    ASSERT_FALSE(floatFilter.empty());

    // prepare runs before the snapshot, so its change is not part of what is undone. steps must
    // equal the number of undo entries act makes; too few or too many leaves the document unlike
    // the snapshot.
    struct Case {
        const char* name;
        std::function<void()> prepare; // not part of the change
        std::function<void()> act;
        std::function<void()> check;
        int steps; // logged steps the change makes
    };
    const auto topText = [this] { return layerText(context, active()); };
    // The cases run in order on one document, and each one starts from what the one before left.
    // The paint layer is added first (count 2) and the text layer above it (count 3); the text
    // cases then work on that text layer until it is deleted.
    const Case cases[] = {
        {"clear a painted layer", [&] { paintCell(active(), 0, 0, 0xFF0000FF); }, [&] { view->clearLayer(); },
         [&] { EXPECT_EQ(contentSum(active(), 0, 0, 64, 64), 0u); }, 1},
        {"add a paint layer above the active one", nullptr, [&] { view->addLayer(); },
         [&] {
             EXPECT_EQ(count(), 2);
             EXPECT_EQ(active(), idAt(1));
             EXPECT_EQ(VLD_Layer_GetType(context, active()), PAINT_LAYER);
         },
         1},
        {"add a text layer", nullptr, [&] { view->addLayer2(); },
         [&] {
             EXPECT_EQ(count(), 3);
             EXPECT_EQ(active(), idAt(2));
             EXPECT_EQ(VLD_Layer_GetType(context, active()), TEXT_LAYER);
         },
         1},
        {"set the text", nullptr, [&] { view->setLayerText(cocos2d::CCString::create("Hello")); },
         [&] { EXPECT_EQ(topText(), "Hello"); }, 1},
        {"format the text", nullptr,
         [&] {
             DRAWING_TEXT_FORMAT f = view->getLayerTextDrawingFormat(-1);
             f.FontColor = 0xFF102030;
             view->setLayerTextDrawingFormat(&f, true);
         },
         [&] { EXPECT_EQ(view->getLayerTextDrawingFormat(-1).FontColor, 0xFF102030u); }, 1},
        {"choose the font", nullptr,
         [&] {
             auto* values = cocos2d::CCDictionary::create();
             // The font file does not exist; only the size is checked, and 31.7 is stored as 31.
             values->setObject(cocos2d::CCString::create("/no/such/face.ttf"), "fontName");
             values->setObject(cocos2d::CCFloat::create(31.7f), "fontSize");
             view->setLayerTextFont(values);
         },
         [&] {
             char font[VLD_TEXT_FONT_PATH_BUFFER] = {};
             int size = 0, map = 0;
             VLD_LayerText_GetFont(context, active(), font, size, map);
             EXPECT_EQ(size, 31);
         },
         1},
        {"clear the text layer", nullptr, [&] { view->clearLayer(); }, [&] { EXPECT_EQ(topText(), ""); }, 1},
        {"delete the active layer", nullptr, [&] { view->deleteLayer(); },
         [&] {
             // Deleting the text layer brings the count back to 2, with the paint layer added
             // earlier now on top.
             EXPECT_EQ(count(), 2);
             EXPECT_EQ(VLD_Layer_GetType(context, idAt(1)), PAINT_LAYER);
         },
         1},
        {"move the top row below the next", nullptr, [&] { view->tableCellMoved(0, 1); },
         [&] { EXPECT_EQ(VLD_Layer_GetOrder(context, active()), 0); }, 1},
        {"hide a layer with its eye", nullptr,
         [&] {
             // Row 0 shows the top layer, idAt(1). Tag 456 is its eye button, and pressing it
             // hides that layer.
             cocos2d::extension::CCTableViewCell* cell = view->tableCellAtIndex(nullptr, 0);
             view->onLayerVisible(cell->getChildByTag(456), cocos2d::extension::CCControlEventTouchUpInside);
         },
         [&] { EXPECT_EQ(VLD_Layer_IsVisible(context, idAt(1)), 0); }, 1},
        {"set the opacity", nullptr, [&] { view->LayerPos_SetAlpha(100, true); },
         [&] { EXPECT_EQ(view->LayerPos_GetAlpha(), 100); }, 1},
        {"move the layer", nullptr, [&] { view->setLayerOffset(12, -7); },
         [&] {
             int x = 0, y = 0;
             VLD_Layer_GetOffset(context, active(), &x, &y);
             EXPECT_EQ(x, 12);
             EXPECT_EQ(y, -7);
         },
         1},
        {"add a filter", nullptr, [&] { view->layerChangeFilter(floatFilter); },
         [&] {
             EXPECT_EQ(VLD_Layer_GetImageFiltersCount(context, active()), 1);
             EXPECT_EQ(view->m_nCurrentFilterIndex, 0);
         },
         1},
        {"tune the filter", nullptr,
         [&] {
             // Zero-initialised, then only fValue is set, because the chosen parameter is of float
             // type.
             VARIABLE_VALUE value{};
             value.fValue = 0.375f;
             view->layerSetFilterParam(floatParam, value, true);
         },
         [&] { EXPECT_EQ(VLD_Layer_GetFilterParam(context, active(), 0, floatParam).fValue, 0.375f); }, 1},
        {"remove the filter", nullptr, [&] { view->layerChangeFilter("Null"); },
         [&] { EXPECT_EQ(VLD_Layer_GetImageFiltersCount(context, active()), 0); }, 1},
        {"choose a background", nullptr, [&] { view->setBackgroundImage("cipanel_close.png", true, true); },
         [&] { EXPECT_EQ(view->m_sBackgroundName, "cipanel_close.png"); }, 1},
        {"scale the background", nullptr, [&] { view->setBackgroundRatio(2.5f, true); },
         [&] { EXPECT_EQ(view->getBackgroundRatio(), 2.5f); }, 1},
        {"clear the background", nullptr, [&] { view->setBackgroundImage("null", false, false); },
         [&] {
             char name[512] = {};
             VLD_GetBackground(context, name);
             EXPECT_STREQ(name, "null");
         },
         1},
        // The top row: an import goes above it, and its undo brings this layer back as the active one.
        {"touch another row", nullptr,
         [&] { view->tableCellTouched(nullptr, view->tableCellAtIndex(nullptr, 0)); },
         [&] { EXPECT_EQ(active(), idAt(1)); }, 1},
        // The engine logs an import as five undo steps (the layer, its limit, the pixels' stroke and
        // its offset), each undone on its own.
        {"import a picture", nullptr, [&] { EXPECT_EQ(view->importImage(pictureFile.c_str(), false), 0); },
         [&] {
             EXPECT_EQ(count(), 3);
             EXPECT_EQ(VLD_Layer_GetType(context, active()), IMAGE_LAYER);
         },
         5},
    };
    // Compares the whole document before and after the change. Undoing exactly steps entries must
    // give back the before state, and redoing them must give the after state, which is also the
    // state the next case starts from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare();
        const std::string before = document();
        c.act();
        const std::string after = document();
        EXPECT_NE(before, after);
        c.check();
        for (int i = 0; i < c.steps; ++i) view->onUndo();
        EXPECT_EQ(document(), before);
        for (int i = 0; i < c.steps; ++i) view->onRedo();
        EXPECT_EQ(document(), after);
    }
}

// A layer made again by an undo or redo step was made while nothing recorded: what is painted on it
// afterwards must still be stored, so that undoing a clear brings it back.
TEST_F(Services, AClearOfALayerMadeAgainIsUndone) {
    // Two ways a layer is made again by history: a redo of its addition and an undo of its
    // deletion. Painting on it and clearing it must still be undoable.
    const struct {
        const char* name;
        std::function<void()> makeAgain;
    } cases[] = {
        {"redo of its addition",
         [&] {
             view->addLayer();
             view->onUndo();
             view->onRedo();
         }},
        {"undo of its deletion",
         [&] {
             view->addLayer();
             view->deleteLayer();
             view->onUndo();
         }},
    };
    // Both cases run on the same document; the second adds a further layer on top of what the
    // first left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.makeAgain();
        paintCell(active(), 0, 0, 0xFF0000FF);
        view->clearLayer();
        // Waits for the engine to finish refreshing before reading pixels back, so the sums show
        // the result of the clear and of the undo.
        VLD_WaitRefreshed2(context);
        EXPECT_EQ(contentSum(active(), 0, 0, 64, 64), 0u);
        view->onUndo();
        VLD_WaitRefreshed2(context);
        EXPECT_NE(contentSum(active(), 0, 0, 64, 64), 0u);
    }
}

// Sets the text's path to a flat line through canvas (0, 0), then switches to the text tool and
// drags from the middle of its bounds. The whole path must shift by the drag, and the drag must be
// undone as one step.
TEST_F(Services, ATextLayerIsMovedByDraggingIt) {
    view->addLayer2();
    const int layer = active();
    view->setLayerText(cocos2d::CCString::create("Drag me"));
    DRAWING_TEXT_FORMAT f = view->getLayerTextDrawingFormat(-1);
    // The path across the middle of the visible area, where the touches land.
    const float xs[4] = {-24, -8, 8, 24};
    float* px[4] = {&f.BPx0, &f.BPx1, &f.BPx2, &f.BPx3};
    float* py[4] = {&f.BPy0, &f.BPy1, &f.BPy2, &f.BPy3};
    // Four path points at x -24, -8, 8 and 24, all at y 0.
    for (int i = 0; i < 4; ++i) *px[i] = xs[i], *py[i] = 0;
    view->setLayerTextDrawingFormat(&f, true);
    VLD_WaitRefreshed2(context);
    int bx = 0, by = 0, bw = 0, bh = 0;
    VLD_GetBoundRect(context, layer, &bx, &by, &bw, &bh);
    ASSERT_GT(bw * bh, 0) << "the text has no bounds to touch";
    view->setDaubworkState(kDaubworkStateText);

    const std::string before = document();
    // Converts the centre of the text's bounds from canvas coordinates to a touch point.
    const CCPoint start = onScreen(bx + bw / 2.0f, by + bh / 2.0f);
    drag(start, CCPoint(start.x + 10, start.y - 6)); // node y up: 6 points down the canvas
    const DRAWING_TEXT_FORMAT moved = view->getLayerTextDrawingFormat(layer);
    // x moves by +10 just as the touch did, while y moves by +6 because the canvas y runs down
    // where the node's y runs up.
    EXPECT_FLOAT_EQ(moved.BPx0, -24 + 10);
    EXPECT_FLOAT_EQ(moved.BPy0, 0 + 6);
    EXPECT_FLOAT_EQ(moved.BPx3, 24 + 10);
    const std::string after = document();
    view->onUndo(); // the drag is one logged change
    EXPECT_EQ(document(), before);
    view->onRedo();
    EXPECT_EQ(document(), after);
}

// Rows list the stack from the top: row r holds tag 2 - r, so row 0 is the layer at position 2.
// Moving row 0 to row 2 sends the top layer to the bottom, which gives the order top, bottom,
// middle.
TEST_F(Services, RowsShowTheStackTopFirstAndAMovedRowMovesItsLayer) {
    view->addLayer();
    view->addLayer();
    const int bottom = idAt(0), middle = idAt(1), top = idAt(2);
    EXPECT_EQ(view->numberOfCellsInTableView(nullptr), 3u);
    for (unsigned row = 0; row < 3; ++row)
        EXPECT_EQ(view->tableCellAtIndex(nullptr, row)->getTag(), 2 - static_cast<int>(row));
    view->tableCellMoved(0, 2);
    EXPECT_EQ(idAt(0), top);
    EXPECT_EQ(idAt(1), bottom);
    EXPECT_EQ(idAt(2), middle);
}

TEST_F(Services, ARowShowsItsLayerKindVisibilityAndActivity) {
    // Cells are built at this size, which the thumbnail check below depends on.
    view->setTableViewCellSize(cocos2d::CCSize(200, 50));
    view->addLayer2(); // a text layer on top, active
    // The bottom paint layer is hidden so its row can show a highlighted eye.
    VLD_Layer_SetVisible(context, idAt(0), false);
    // Clears the record so that only the calls made while rows are built are seen.
    root->calls.clear();

    cocos2d::extension::CCTableViewCell* textRow = view->tableCellAtIndex(nullptr, 0);
    // Tag 12345 is shown on the text layer's row and hidden on the paint layer's row; tag 123456
    // is the thumbnail, hidden on the text row.
    EXPECT_TRUE(textRow->getChildByTag(12345)->isVisible());
    EXPECT_FALSE(textRow->getChildByTag(123456)->isVisible());
    auto* eye = dynamic_cast<cocos2d::extension::CCControlButton*>(textRow->getChildByTag(456));
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(eye->isHighlighted());
    EXPECT_TRUE(dynamic_cast<CITableViewCell*>(textRow) != nullptr);
    // The active text layer's row in the Draw state switches to the text tool.
    EXPECT_EQ(root->calls, std::vector<std::string>{"toolText"});

    cocos2d::extension::CCTableViewCell* paintRow = view->tableCellAtIndex(nullptr, 1);
    EXPECT_EQ(paintRow->getTag(), 0);
    EXPECT_FALSE(paintRow->getChildByTag(12345)->isVisible());
    auto* thumbnail = dynamic_cast<cocos2d::CCSprite*>(paintRow->getChildByTag(123456));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_TRUE(thumbnail->isVisible());
    // The middle of the 256 x 256 thumbnail that the visible area covers.
    const int block = static_cast<int>(256 * visible().width / 2048);
    EXPECT_EQ(thumbnail->getTexture()->getPixelsWide(), static_cast<unsigned>(block));
    // The engine's thumbnail is read bottom row first: upright through a sprite flipped vertically.
    EXPECT_TRUE(thumbnail->isFlipY());
    auto* hiddenEye = dynamic_cast<cocos2d::extension::CCControlButton*>(paintRow->getChildByTag(456));
    // A hidden layer's eye is drawn highlighted; the visible text layer's eye above is not.
    EXPECT_TRUE(hiddenEye->isHighlighted());

    // Pressing the eye shows the layer again and clears the highlight.
    view->onLayerVisible(hiddenEye, cocos2d::extension::CCControlEventTouchUpInside);
    EXPECT_EQ(VLD_Layer_IsVisible(context, idAt(0)), 1);
    EXPECT_FALSE(hiddenEye->isHighlighted());
}

// Each touch reloads the row of the layer that was active, then the touched row. Touching row 0
// while row 0 is active gives 0, 0; touching row 2 then gives 0, 2, so the list is {0, 0, 0, 2}
// and the bottom layer ends up active.
TEST_F(Services, TouchingARowReloadsTheOldRowThenTheNew) {
    view->addLayer();
    view->addLayer(); // the top layer (row 0) is active
    test_support::NotificationRecorder capture({kNotificationTableViewReloadCell});
    view->tableCellTouched(nullptr, view->tableCellAtIndex(nullptr, 0));
    view->tableCellTouched(nullptr, view->tableCellAtIndex(nullptr, 2));
    std::vector<int> rows;
    for (auto* row : capture.objects<cocos2d::CCInteger>(kNotificationTableViewReloadCell))
        rows.push_back(row ? row->getValue() : -1);
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 0, 2}));
    EXPECT_EQ(active(), idAt(0));
}

TEST_F(Services, TheFilterBarShowsTheLastFilterAndANewOneTakesItsPlace) {
    int param = -1;
    const std::string first = filterWithParam(PARAM_TYPE_FLOAT, &param);
    ASSERT_FALSE(first.empty());
    char second[512] = {};
    // The first name in the catalogue that differs from first; the loop stops as soon as second is
    // not empty.
    for (int index = 0; index < VLD_GetSupportedCount() && !*second; ++index) {
        VLD_GetAlgorithmName(index, second);
        if (first == second) *second = 0;
    }
    test_support::NotificationRecorder capture({kNotificationSetImageFilterBar});
    view->layerChangeFilter("Null"); // no filter: nothing to remove, nothing posted
    EXPECT_EQ(capture.count(kNotificationSetImageFilterBar), 0u);

    view->layerChangeFilter(first);
    VARIABLE_VALUE value{};
    value.fValue = 0.25f;
    view->layerSetFilterParam(param, value, true);
    // Choosing the active filter again keeps its parameter values and the filter count. Across
    // these three calls two dictionaries are posted in all, and the later one carries index, the
    // 0.25 value and parameter 0's name.
    view->layerChangeFilter(first); // the same filter: its values as they are, the layer unchanged
    EXPECT_EQ(VLD_Layer_GetImageFiltersCount(context, active()), 1);
    auto posted = capture.objects<cocos2d::CCDictionary>(kNotificationSetImageFilterBar);
    ASSERT_EQ(posted.size(), 2u);
    int index = -1;
    // The filter's index in the catalogue, expected under the "index" key.
    VLD_GetAlgorithmFromName(first.c_str(), index);
    EXPECT_EQ(intOf(posted[1], "index"), index);
    EXPECT_EQ(floatOf(posted[1], "paramIndex" + std::to_string(param)), 0.25f);
    auto* name = dynamic_cast<cocos2d::CCString*>(posted[1]->objectForKey("paramIndex0Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getCString(), VLD_GetParamInfo(index, 0).szName);

    // A different filter replaces the current one, so the count stays 1 and the name read back is
    // the new one.
    view->layerChangeFilter(second);
    EXPECT_EQ(VLD_Layer_GetImageFiltersCount(context, active()), 1);
    char present[512] = {};
    VLD_Layer_GetFilterName(context, active(), 0, present);
    EXPECT_STREQ(present, second);

    view->refreshImageFiltersBar();
    view->layerChangeFilter("Null");
    posted = capture.objects<cocos2d::CCDictionary>(kNotificationSetImageFilterBar);
    // The change to second, the refresh and the removal each post once, for five in all, and the
    // removal posts index -1 and resets m_nCurrentFilterIndex.
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(intOf(posted[4], "index"), -1);
    EXPECT_EQ(view->m_nCurrentFilterIndex, -1);
}

TEST_F(Services, AColourParameterIsPostedByteByByte) {
    int param = -1;
    std::string filter = filterWithParam(PARAM_TYPE_RGB, &param);
    if (filter.empty()) filter = filterWithParam(PARAM_TYPE_RGBA, &param);
    ASSERT_FALSE(filter.empty()) << "no colour parameter in the catalogue";
    view->layerChangeFilter(filter);
    VARIABLE_VALUE value{};
    // Packed with red in the low byte: 17 | 34 << 8 | 51 << 16 is 0x332211. It is posted as three
    // integers under the parameter key plus Red, Green and Blue, with nothing under the bare key.
    value.uColor = 17u | 34u << 8 | 51u << 16;
    view->layerSetFilterParam(param, value, true);
    test_support::NotificationRecorder capture({kNotificationSetImageFilterBar});
    view->refreshImageFiltersBar();
    auto posted = capture.objects<cocos2d::CCDictionary>(kNotificationSetImageFilterBar);
    ASSERT_EQ(posted.size(), 1u);
    const std::string key = "paramIndex" + std::to_string(param);
    EXPECT_EQ(intOf(posted[0], key + "Red"), 17);
    EXPECT_EQ(intOf(posted[0], key + "Green"), 34);
    EXPECT_EQ(intOf(posted[0], key + "Blue"), 51);
    EXPECT_EQ(posted[0]->objectForKey(key), nullptr);
}

TEST_F(Services, AFilterParameterWithNoFilterChosenChangesNothing) {
    int param = -1;
    const std::string filter = filterWithParam(PARAM_TYPE_FLOAT, &param);
    view->layerChangeFilter(filter);
    const std::string before = document();
    // With the index at -1 the setter must leave the document alone. The undo below then removes
    // the filter's addition, which shows that no parameter step was logged.
    view->m_nCurrentFilterIndex = -1; // as before any filter was chosen
    VARIABLE_VALUE value{};
    value.fValue = 0.9f;
    view->layerSetFilterParam(param, value, true);
    EXPECT_EQ(document(), before);
    view->onUndo(); // the newest logged step is still the filter's addition
    EXPECT_EQ(VLD_Layer_GetImageFiltersCount(context, active()), 0);
}

TEST_F(Services, APictureIsImportedUprightInTheMiddleOfTheView) {
    // 100 x 50: the top half red, the bottom half blue.
    cv::Mat picture(50, 100, CV_8UC3, cv::Scalar(255, 0, 0));
    // The first 25 of the 50 rows are overwritten, so the top and bottom halves differ.
    picture.rowRange(0, 25).setTo(cv::Scalar(0, 0, 255));
    const std::string file = caches.File("halves.png");
    ASSERT_TRUE(test_support::imwrite(file, picture));
    test_support::NotificationRecorder capture({kNotificationTableViewAddLayer});
    ASSERT_EQ(view->importImage(file.c_str(), false), 0);
    EXPECT_EQ(capture.count(kNotificationTableViewAddLayer), 1u);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(active(), idAt(1));
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetBoundRect(context, active(), &x, &y, &w, &h);
    // The 100 x 50 picture is centred on canvas (0, 0), so its bounds start at (-50, -25).
    EXPECT_EQ(x, -50);
    EXPECT_EQ(y, -25);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    // The rendered document (rows top first): every red row above every blue row.
    std::vector<unsigned char> pixels(2048 * 2048 * 4);
    int ew = 2048, eh = 2048;
    ASSERT_EQ(VLD_ExportAllToImageBuf(context, pixels.data(), &ew, &eh), 0);
    int lowestRed = -1, highestBlue = eh;
    for (int row = 0; row < eh; ++row)
        for (int col = 0; col < ew; ++col) {
            // Computed in size_t so the row times the width cannot overflow int on the large
            // buffer.
            const unsigned char* p = &pixels[(static_cast<size_t>(row) * ew + col) * 4];
            if (p[0] > 200 && p[2] < 50) lowestRed = std::max(lowestRed, row);
            if (p[2] > 200 && p[0] < 50) highestBlue = std::min(highestBlue, row);
        }
    ASSERT_GE(lowestRed, 0);
    ASSERT_LT(highestBlue, eh);
    EXPECT_LT(lowestRed, highestBlue);
}

TEST_F(Services, APictureThatCannotBeReadAddsNoLayer) {
    const std::string damaged = caches.File("damaged.png");
    {
        cv::Mat picture(40, 40, CV_8UC3, cv::Scalar(1, 2, 3));
        std::vector<unsigned char> bytes;
        test_support::imencode(".png", picture, bytes);
        bytes.resize(bytes.size() / 2); // cut short: the header reads, the pixels do not
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
    }
    const std::string notAPicture = caches.File("notes.png");
    std::ofstream(notAPicture) << "not a picture at all";
    test_support::NotificationRecorder capture({kNotificationTableViewAddLayer});
    const std::string before = document();
    // Each failure is told once, with its reason, naming the file as the caller knows it.
    const std::pair<std::string, std::string> cases[] = {
        {damaged, "the image file is damaged or incomplete"},
        {notAPicture, "the file is not an image of a known format"},
        {caches.File("missing.png"), "the file does not exist"},
    };
    for (const auto& [path, reason] : cases) {
        test_support::MessageBoxRecorder alerts;
        // The third argument is the name the alert shows in place of the path.
        EXPECT_EQ(view->importImage(path.c_str(), false, "mine.png"), -1) << path;
        EXPECT_EQ(alerts.received(),
                  (std::vector<test_support::MessageBoxRecorder::Message>{
                      {"Picture not imported", "The picture \"mine.png\" was not taken: " + reason + "."}}));
    }
    // A null path is refused with -1 as well.
    EXPECT_EQ(view->importImage(nullptr, false), -1);
    EXPECT_EQ(document(), before);
    // No failed import added a layer or changed the document.
    EXPECT_EQ(capture.count(kNotificationTableViewAddLayer), 0u);
}

TEST_F(Services, ABackgroundThatCannotBeReadIsNotAnnounced) {
    test_support::NotificationRecorder capture({kNotificationSetBackgroundCell});
    // The first, readable background is announced once and recorded.
    view->setBackgroundImage("cipanel_close.png", true, false);
    test_support::MessageBoxRecorder alerts;
    const std::string missing = caches.File("missing.png");
    view->setBackgroundImage(missing.c_str(), false, false);
    // Without a display name the alert quotes the path as it was given.
    EXPECT_EQ(alerts.received(),
              (std::vector<test_support::MessageBoxRecorder::Message>{
                  {"Background not changed",
                   "The background \"" + missing + "\" was not taken: the file does not exist."}}));
    auto names = capture.objects<cocos2d::CCString>(kNotificationSetBackgroundCell);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0]->getCString(), "cipanel_close.png");
    // The failed call leaves the announced and recorded name as it was.
    EXPECT_EQ(view->m_sBackgroundName, "cipanel_close.png");
}

TEST_F(Services, ATextTypedAtTheCaretMakesOneLayerStartingThere) {
    // A caret on the canvas makes the next text start a new text layer at that point; taking the
    // text removes the caret.
    root->addFocusOnCanvas(CCPoint(40, 20)); // node space: 8 right of the middle, 12 below it
    test_support::NotificationRecorder capture({kNotificationSetTextBarEditbox});
    view->setLayerText(cocos2d::CCString::create("Here"));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(VLD_Layer_GetType(context, active()), TEXT_LAYER);
    EXPECT_EQ(layerText(context, active()), "Here");
    EXPECT_EQ(root->getChildByTag(kTextCaretTag), nullptr);
    const DRAWING_TEXT_FORMAT f = view->getLayerTextDrawingFormat(-1);
    // The view (-1024, -1024, 2048, 2048) shows one canvas pixel per point around canvas (0, 0).
    const float cx = 40 - visible().width / 2, cy = visible().height / 2 - 20;
    EXPECT_FLOAT_EQ(f.BPx0, cx);
    EXPECT_FLOAT_EQ(f.BPy0, cy);
    // The rest of the path keeps its shape (a new layer's points are 0,100 50,100 700,100 800,100).
    EXPECT_FLOAT_EQ(f.BPx3 - f.BPx0, 800);
    EXPECT_FLOAT_EQ(f.BPy3, f.BPy0);
    auto texts = capture.objects<cocos2d::CCString>(kNotificationSetTextBarEditbox);
    ASSERT_FALSE(texts.empty());
    EXPECT_STREQ(texts.back()->getCString(), "Here");

    view->setLayerText(cocos2d::CCString::create("Again")); // no caret: the same layer
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(layerText(context, active()), "Again");
}

// Writes a known format and then reads it back through the text bar's notifications. The first
// general dictionary holds the layer's values; the second, from the initial format, holds zeros
// and a spacing of 1.0.
TEST_F(Services, TheTextBarGetsTheLayerValuesUnderTheirKeys) {
    view->addLayer2();
    view->setLayerText(cocos2d::CCString::create("Keys"));
    DRAWING_TEXT_FORMAT f = view->getLayerTextDrawingFormat(-1);
    f.FontColor = 0xFF332211;
    f.EdgeColor = 0xFF665544;
    f.Align = 2;
    f.Spacing = 1.5f;
    f.bEdge = 1;
    f.LineW = 321;
    view->setLayerTextDrawingFormat(&f, true);
    test_support::NotificationRecorder capture({kNotificationSetTextBarGeneralDrawingFormat,
                                                kNotificationSetEdgePanelAdvanceDrawingFormat,
                                                kNotificationSetPointBezierPathPanel});
    view->getAndSetTextUIInfo(active());
    view->setTextBarInitialDrawingFormat();
    auto general = capture.objects<cocos2d::CCDictionary>(kNotificationSetTextBarGeneralDrawingFormat);
    ASSERT_EQ(general.size(), 2u);
    // Colours come out low byte first: 0xFF332211 gives fontRed 0x11, fontGreen 0x22 and fontBlue
    // 0x33. The key "aglinment" has to match as spelled.
    const std::pair<const char*, int> values[] = {{"fontRed", 0x11}, {"fontGreen", 0x22},  {"fontBlue", 0x33},
                                                  {"edgeRed", 0x44}, {"edgeGreen", 0x55},  {"edgeBlue", 0x66},
                                                  {"aglinment", 2},  {"textStyleIndex", 0}};
    for (const auto& [key, value] : values) {
        EXPECT_EQ(intOf(general[0], key), value) << key;
        EXPECT_EQ(intOf(general[1], key), 0) << key << " initially";
    }
    EXPECT_EQ(floatOf(general[0], "spacing"), 1.5f);
    EXPECT_EQ(floatOf(general[1], "spacing"), 1.0f);
    auto advanced = capture.objects<cocos2d::CCDictionary>(kNotificationSetEdgePanelAdvanceDrawingFormat);
    ASSERT_EQ(advanced.size(), 1u);
    auto* edge = dynamic_cast<cocos2d::CCBool*>(advanced[0]->objectForKey("edgeEnabled"));
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->getValue());
    EXPECT_EQ(intOf(advanced[0], "lineWidth"), 321);
    EXPECT_NE(dynamic_cast<cocos2d::CCFloat*>(advanced[0]->objectForKey("lineSpacing")), nullptr);
    auto path = capture.objects<cocos2d::CCDictionary>(kNotificationSetPointBezierPathPanel);
    ASSERT_EQ(path.size(), 1u);
    // Point 0 of a new layer (0, 100) on the screen, y from the top: the middle plus (0, 100).
    EXPECT_EQ(floatOf(path[0], "pointBezierPath_0_x"), static_cast<int>(visible().width / 2));
    EXPECT_EQ(floatOf(path[0], "pointBezierPath_0_y"), static_cast<int>(100 + visible().height / 2));
}

TEST_F(Services, ABrushIsRecordedOnceAndAMissingOneKeepsTheCurrent) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    // The view's own value, in effect even while its slider moves: the brush is untouched.
    view->setBrushProperty(kBrushPropertyPressure, 0.8f, false);
    EXPECT_EQ(view->m_fPressure, 0.8f);
    // The first setBrush records the brush with its own radius and hardness and the pressure
    // already set on the view.
    view->setBrush("brush_1");
    ASSERT_NE(view->m_pBrush, nullptr);
    ASSERT_TRUE(config->doesHaveRecord("brush_1"));
    float radius = 0, opaque = 0, pressure = 0, hardness = 0;
    config->readBrushParam("brush_1", &radius, &opaque, &pressure, &hardness);
    EXPECT_EQ(pressure, 0.8f);
    EXPECT_EQ(radius, VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius));
    EXPECT_EQ(hardness, VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyHardness));

    // The record is changed directly, and the second setBrush must not overwrite it.
    config->modifyBrushParam("brush_1", kBrushPropertyRadius, 4.5f);
    view->setBrush("brush_1"); // the second time leaves the record as it is
    config->readBrushParam("brush_1", &radius, &opaque, &pressure, &hardness);
    EXPECT_EQ(radius, 4.5f);

    // Committed, so the value goes straight into the brush.
    view->setBrushProperty(kBrushPropertyRadius, 2.25f, true);
    EXPECT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), 2.25f);

    void* current = view->m_pBrush;
    // An unknown name keeps the current brush and its 2.25 radius, and adds no record.
    view->setBrush("no_such_brush");
    EXPECT_EQ(view->m_pBrush, current);
    EXPECT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), 2.25f);
    EXPECT_FALSE(config->doesHaveRecord("no_such_brush"));
}

// A value still moving waits for the next stroke; one left for a brush that went is not put on the next.
TEST_F(Services, ABrushSettingNotCommittedWaitsForTheStrokeAndGoesWithItsBrush) {
    view->setBrush("brush_1");
    ASSERT_NE(view->m_pBrush, nullptr);
    const float own = VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius);
    // Not committed: the brush keeps its own radius, while brushForStroke gives a brush carrying
    // the pending value.
    view->setBrushProperty(kBrushPropertyRadius, own + 1, false);
    EXPECT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), own) << "not written yet";
    EXPECT_EQ(VLD_GetBrushParam(context, view->brushForStroke(), kBrushPropertyRadius), own + 1);

    view->setBrushProperty(kBrushPropertyHardness, 0.25f, false);
    // Changing brush drops the pending hardness, so the next stroke uses the new brush's own
    // value.
    view->setBrush("pen_1");
    const float penOwn = VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyHardness);
    ASSERT_NE(penOwn, 0.25f);
    EXPECT_EQ(VLD_GetBrushParam(context, view->brushForStroke(), kBrushPropertyHardness), penOwn)
        << "the value belonged to the brush before";
}

TEST_F(Services, OnlyTheLatestPressureIsKept) {
    // Only the newest pressure is kept, and a value that is not a CCFloat is ignored, so the 1.0
    // from the last push remains.
    for (int i = 1; i <= 1000; ++i) view->pushPressure(cocos2d::CCFloat::create(i / 1000.0f));
    view->pushPressure(cocos2d::CCInteger::create(3)); // not a pressure
    ASSERT_EQ(view->m_vPressure.size(), 1u);
    EXPECT_EQ(view->m_vPressure[0], 1.0f);
}

// Packed red in the low byte: (1, 2, 3) gives 0x030201. A channel outside 0 to 255 leaves the
// previous colour in place, so (256, 0, 0) keeps 0xFFFFFF and (0, 0, 300) keeps 0.
TEST_F(Services, AColourIsTakenOnlyWithEveryChannelInRange) {
    struct {
        int r, g, b;
        uint32_t expected;
    } cases[] = {{1, 2, 3, 0x030201},   {255, 255, 255, 0xFFFFFF},
                 {256, 0, 0, 0xFFFFFF}, {0, -1, 0, 0xFFFFFF},
                 {0, 0, 0, 0},          {0, 0, 300, 0}};
    for (const auto& c : cases) {
        view->setCurrentColor(c.r, c.g, c.b);
        EXPECT_EQ(view->m_nCurrentColor, c.expected) << c.r << " " << c.g << " " << c.b;
    }
}

} // namespace
} // namespace canvas_test
