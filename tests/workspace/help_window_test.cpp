// The tutorial window: where it opens, its page loaded from the resource folder (and the line it shows
// when a page cannot be loaded), its check box posting the user's choice while the window stays open,
// and its modal run ending when it is closed.
#include "plugin/QuillonController.h"
#include "view/HelpWindow.h"
#include "workspace_notifications.h"

#include "platform/ui/bundle.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/user_defaults.h"
#include "support/notification_capture.h"
#include "support/poll.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// A page can take a while the first time: the web engine starts its helper process.
constexpr int kLoadTimeoutMs = 60000;

// The window's web view, from the tutorial library.
QWebEngineView* web(const HelpWindow& window) { return qobject_cast<QWebEngineView*>(window.webView()); }

// The cases trace the rule: for the frame (50, 30, 1280, 1024), a tenth in is 128 and 102.4,
// giving x 178 and y 132 with the fraction dropped, and the size is eight tenths, 1024 and 819.2,
// giving 819. For the 9 × 9 frame, a tenth is 0.9 and drops to 0, so the negative origin stays as
// it is and the size is 7.2, which drops to 7.
TEST(HelpWindowGeometry, OpensATenthInFromTheReferenceFrame) {
    struct Case {
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1000, 800), QRect(100, 80, 800, 640)},
        {QRect(50, 30, 1280, 1024), QRect(178, 132, 1024, 819)},
        {QRect(-200, 10, 9, 9), QRect(-200, 10, 7, 7)},
    };
    // The frame's x is streamed into a failure so the message shows which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(HelpWindow::contentRectForFrame(c.frame), c.expected) << c.frame.x();
}

// Shows the window and waits for its page.
bool showAndLoad(HelpWindow& window, QList<QVariant>& result) {
    // web() is a qobject_cast, so it is null when the window's view is not a QWebEngineView;
    // returning false fails the caller's ASSERT and avoids dereferencing null below.
    if (!web(window)) return false;
    // The spy is made before show() so that a loadFinished emitted while the window is shown or
    // exposed is not missed.
    QSignalSpy loaded(web(window), &QWebEngineView::loadFinished);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, test_support::kDeadlineMilliseconds)) return false;
    // The page may finish while the window is still being exposed, so the wait runs only when
    // nothing has been recorded yet.
    if (loaded.isEmpty() && !loaded.wait(kLoadTimeoutMs)) return false;
    // These are the arguments of the first loadFinished; element 0 is its ok flag, which callers
    // read with toBool().
    result = loaded.takeFirst();
    return true;
}

TEST(HelpWindowPage, ShowsTheTutorialPageFromTheResourceFolder) {
    const QUrl page = HelpWindow::tutorialUrl();
    ASSERT_TRUE(page.isLocalFile());
    // This is the content rect that the first geometry case gives for a 1000 × 800 frame.
    HelpWindow window(QRect(100, 80, 800, 640));
    EXPECT_EQ(window.windowTitle(), ui::infoValue("CFBundleName") + " Tutorial");
    // The loading text is checked before show(), while no load has finished yet.
    EXPECT_EQ(window.infoLine()->text(), HelpWindow::kLoadingText);
    QList<QVariant> result;
    ASSERT_TRUE(showAndLoad(window, result));
    EXPECT_TRUE(result.at(0).toBool());
    EXPECT_EQ(web(window)->url(), page);
    // The title comes from the page itself, so matching it shows that the tutorial page was loaded
    // and not some other file.
    EXPECT_EQ(web(window)->title(), "Cutting out a photo");
    // After a successful load the info line is hidden, and the web view takes its place.
    EXPECT_FALSE(window.infoLine()->isVisible());
    // The web view fills the window above the bar with the check box and the Close button.
    EXPECT_EQ(window.webView()->geometry(), QRect(0, 0, 800, 640 - 38));
    // The bar is 38 pixels high. The check box starts 32 pixels in at the bar's top, and the Close
    // button sits 105 pixels from the right edge and 5 pixels below the bar's top, because 640 −
    // 33 is 5 more than 640 − 38.
    EXPECT_EQ(window.checkButton()->geometry(), QRect(32, 640 - 38, 400, 38));
    EXPECT_EQ(window.closeButton()->geometry(), QRect(800 - 105, 640 - 33, 60, 28));
    EXPECT_TRUE(window.checkButton()->isVisible());
}

// The temporary folder is empty and none.html is never written, so the load is certain to fail.
TEST(HelpWindowPage, APageThatCannotBeLoadedSaysSo) {
    test_support::TempDir folder("help-missing");
    HelpWindow window(QRect(100, 80, 600, 400),
                      QUrl::fromLocalFile(QString::fromStdString(folder.File("none.html"))));
    QList<QVariant> result;
    ASSERT_TRUE(showAndLoad(window, result));
    EXPECT_FALSE(result.at(0).toBool());
    EXPECT_TRUE(window.infoLine()->isVisible());
    EXPECT_EQ(window.infoLine()->text(), HelpWindow::kNotConnectedText);
    // A failed load leaves the window open, with only the info line changed.
    EXPECT_TRUE(window.isVisible()) << "the window stays usable";
}

TEST(HelpWindowCheckBox, PostsTheChoiceAndTheControllerKeepsItAsTheUserDefault) {
    // Clearing the default first means the first read after a click cannot come from an earlier
    // run.
    ui::UserDefaults::standard().setValue(QuillonController::kHideHelpWindowDefault, QVariant());
    // The controller is built before any click so that its observer is already registered when the
    // first notification is posted.
    QuillonController controller; // keeps the check box's notification as the user default
    test_support::NotificationCapture capture({workspace::kHideHelpWindowNotification});
    // An empty URL is used because the check box works without a page.
    HelpWindow window(QRect(100, 80, 600, 400), QUrl());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test_support::kDeadlineMilliseconds));
    for (bool expected : {true, false, true}) {
        // The click lands near the box's left edge, at 19, which is half the 38-pixel bar height
        // checked in the page test. Starting unchecked, the clicks toggle the box to true, false,
        // true.
        QTest::mouseClick(window.checkButton(), Qt::LeftButton, {}, QPoint(8, 19));
        // This is an ASSERT so that back() below is never called on an empty list.
        ASSERT_FALSE(capture.received().empty());
        EXPECT_EQ(capture.received().back().value.toBool(), expected);
        EXPECT_EQ(window.checkButton()->isChecked(), expected);
        EXPECT_EQ(ui::UserDefaults::standard().boolForKey(QuillonController::kHideHelpWindowDefault),
                  expected);
        // Posting the choice does not close the window.
        EXPECT_TRUE(window.isVisible());
    }
    // Each click posts exactly one notification, so three clicks give exactly three.
    EXPECT_EQ(capture.received().size(), 3u);
    // Resetting to an empty value leaves the default absent again for later tests.
    ui::UserDefaults::standard().setValue(QuillonController::kHideHelpWindowDefault, QVariant());
}

// runModalOver blocks until the window closes, so everything the test needs is read inside the
// timer's callback while the modal run is going on.
TEST(HelpWindowModal, RunEndsWhenTheWindowIsClosedAndTheTutorialControlHidesTheCheckBox) {
    struct Case {
        const char* how;
        bool hideCheckBox;
        bool byCloseButton;
    };
    const Case cases[] = {{"Close button, start-up", false, true},
                          {"close box, tutorial control", true, false}};
    for (const Case& c : cases) {
        bool sawModalRun = false;
        bool checkBoxShown = false;
        QRect geometry;
        // The timer is local to each iteration, so it stops when that iteration's case is done.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // activeModalWidget() is null, or not yet a HelpWindow, until runModalOver has shown
            // the window; returning early makes the next tick try again.
            auto* help = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
            if (!help || !help->isVisible()) return;
            // This is recorded here, because once runModalOver returns, the modal run is over.
            sawModalRun = ui::inModalRun();
            checkBoxShown = help->checkButton()->isVisible();
            geometry = help->geometry();
            if (c.byCloseButton)
                QTest::mouseClick(help->closeButton(), Qt::LeftButton);
            else
                help->close();
        });
        // The timer is started before the blocking call and repeats every 50 ms until it finds the
        // shown window.
        closer.start(50);
        HelpWindow::runModalOver(QRect(0, 0, 1000, 800), c.hideCheckBox);
        EXPECT_TRUE(sawModalRun) << c.how;
        EXPECT_EQ(checkBoxShown, !c.hideCheckBox) << c.how;
        // This is the same frame as the first geometry case, so the modal window opens at (100,
        // 80, 800, 640).
        EXPECT_EQ(geometry, QRect(100, 80, 800, 640)) << c.how;
    }
}

} // namespace
