// The program's text field of edit boxes on a real X server: a line edit over the GL view where the box
// is drawn, keys typed into the window reaching the box's delegate, the decimal mode, and the field
// following the window's resizing and the box's moves.
#include "shell/bridges/CIEAGLView.h"
#include "shell/bridges/edit_box_field.h"

#include "platform/scene/CCEditBox.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCTextureCache.h"
#include "platform/scene/scene_graph.h"
#include "support/edit_box_double.h"
#include "support/image_codecs.h"
#include "support/poll.h"
#include "support/temp_dir.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Listener = test_support::EditBoxListener;

class EditBoxFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        view = new CIEAGLView(window.get());
        view->setGeometry(0, 0, 400, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(view->MakeCurrent());
        CCDirector::sharedDirector()->setOpenGLView(view);
        view->setDesignResolutionSize(400, 300, kResolutionNoBorder);
        shell::installEditBoxFields(view);

        const std::string picture = dir.File("field.png");
        test_support::imwrite(picture, cv::Mat(10, 10, CV_8UC3, cv::Scalar(255, 255, 255)));
        box = CCEditBox::create(CCSize(115, 18), CCScale9Sprite::create(picture.c_str()));
        ASSERT_NE(box, nullptr);
        box->setAnchorPoint(CCPointZero);
        box->setPosition(CCPoint(60, 40)); // the view's points 60..175 across, 242..260 down
        box->setDelegate(&listener);
        CCScene* scene = CCScene::create();
        scene->addChild(box);
        CCDirector::sharedDirector()->runWithScene(scene);
        field = view->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->runWithScene(nullptr);
        CCPoolManager::sharedPoolManager()->drain();
        shell::installEditBoxFields(nullptr);
        if (view->MakeCurrent()) CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCDirector::sharedDirector()->setOpenGLView(nullptr);
        window.reset();
        QCoreApplication::processEvents(); // the line edit goes later than its field
    }
    // Gives the box the keyboard as the caret does, and waits for the field to have it.
    void Focus() {
        window->activateWindow();
        box->touchDownAction(nullptr, CCControlEventTouchUpInside);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test_support::kDeadlineMilliseconds));
    }

    test_support::TempDir dir{"edit_box_field"};
    std::unique_ptr<QWidget> window;
    CIEAGLView* view = nullptr;
    CCEditBox* box = nullptr;
    QLineEdit* field = nullptr;
    Listener listener;
};

TEST_F(EditBoxFieldTest, KeysTypedIntoTheWindowReachTheDelegate) {
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->geometry(), QRect(60, 242, 115, 18));
    box->setText("ready");
    EXPECT_EQ(field->text(), "ready");
    EXPECT_TRUE(listener.heard.empty());

    box->setText("");
    Focus();
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    QTest::keyClick(window->windowHandle(), Qt::Key_B);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "text a", "text ab"}));
    EXPECT_STREQ(box->getText(), "ab");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, test_support::kDeadlineMilliseconds));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "text a", "text ab", "return", "ended"}));

    // The decimal mode drops what cannot start a number.
    listener.heard.clear();
    box->setText("");
    box->setInputMode(kEditBoxInputModeDecimal);
    Focus();
    for (Qt::Key key : {Qt::Key_1, Qt::Key_X, Qt::Key_Period, Qt::Key_5})
        QTest::keyClick(window->windowHandle(), key);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "text 1", "text 1.", "text 1.5"}));
}

TEST_F(EditBoxFieldTest, TheFieldFollowsAResizeAndTheBoxsMoves) {
    // The design stays anchored at the view's bottom: a lower window moves the box up in its coordinates.
    window->resize(400, 250);
    view->setGeometry(0, 0, 400, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() == 250; }, test_support::kDeadlineMilliseconds));
    EXPECT_EQ(field->geometry(), QRect(60, 192, 115, 18));
    box->setPosition(CCPoint(80, 10));
    EXPECT_EQ(field->geometry(), QRect(80, 222, 115, 18));
    box->setVisible(false);
    EXPECT_FALSE(field->isVisible());
    box->setVisible(true);
    EXPECT_TRUE(field->isVisible());
    box->removeFromParentAndCleanup(true);
    EXPECT_FALSE(field->isVisible());
}

} // namespace
