// The two drop targets, driven with synthetic drag-and-drop events carrying file URLs: what they accept,
// what they post, and that they leave mouse events to the widget behind them.
#include "widgets/DragDropBackgroundImageView.h"
#include "widgets/DragDropImageView.h"
#include "workspace_notifications.h"

#include "support/notification_capture.h"
#include "support/poll.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Builds drag data whose URLs are the given paths as local files, followed by the extra URLs
// unchanged. The caller owns the result. For example, filesData({}, {a web link}) is a drag that
// carries only a non-file link.
std::unique_ptr<QMimeData> filesData(const QStringList& paths, const QList<QUrl>& extra = {}) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    urls.append(extra);
    data->setUrls(urls);
    return data;
}

// Drags `data` onto the view and drops it there; returns whether the view accepted the drag.
bool dragAndDrop(QWidget& view, const QMimeData& data) {
    // The enter and the drop use the same point. QDragEnterEvent takes a QPoint and QDropEvent a
    // QPointF, so the point is converted for the enter.
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent delivers synchronously, so isAccepted() already shows what the view's handler
    // decided. The drag offers both copy and move, and the view must pick copy.
    QApplication::sendEvent(&view, &enter);
    // No drop follows a refused enter. Callers use false to check that the view ignored the data.
    if (!enter.isAccepted()) return false;
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    return true;
}

// Each case pairs a view with the notification it must post and the one it must not post. The
// capture listens for both, so a wrong post shows up as a second entry or a wrong name.
TEST(DropTargets, ThreeFilesMakeOneNotificationWithThreePaths) {
    struct Case {
        std::function<std::unique_ptr<DragDropImageView>()> make;
        const char* posts;
        const char* silent;
    } cases[] = {
        {[] { return std::make_unique<DragDropImageView>(); }, workspace::kOpenImageNotification,
         workspace::kSetBackgroundImageNotification},
        {[] { return std::make_unique<DragDropBackgroundImageView>(); },
         workspace::kSetBackgroundImageNotification, workspace::kOpenImageNotification},
    };
    for (const Case& k : cases) {
        // Made anew on each pass of the loop, so each case starts with an empty capture.
        const test_support::NotificationCapture capture({k.posts, k.silent});
        auto view = k.make();
        EXPECT_TRUE(view->acceptDrops());
        EXPECT_DOUBLE_EQ(view->alphaValue(), 0.6);
        // The list holds a file that is not an image and a path with a space. The expected paths
        // equal this list in this order, so nothing is filtered out and local paths come back
        // intact.
        const QStringList paths = {"/photos/a.jpg", "/photos/notes.txt", "/photos/c d.png"};
        ASSERT_TRUE(dragAndDrop(*view, *filesData(paths)));
        const auto received = capture.received();
        ASSERT_EQ(received.size(), 1u) << k.posts;
        EXPECT_EQ(received[0].name, k.posts);
        EXPECT_EQ(received[0].object, nullptr);
        EXPECT_EQ(received[0].userInfo.value(workspace::kFileNamesKey).toStringList(), paths);
        // The highlight has to be off after a completed drop, not only after a drag leaves.
        EXPECT_FALSE(view->highlight);
    }
}

TEST(DropTargets, OnlyDragsOfFilesAreTaken) {
    const test_support::NotificationCapture capture({workspace::kOpenImageNotification});
    DragDropImageView view;
    QMimeData text;
    text.setText("just text");
    EXPECT_FALSE(dragAndDrop(view, text));
    // A drag that carries only a web link is refused like plain text, and nothing is posted.
    EXPECT_FALSE(dragAndDrop(view, *filesData({}, {QUrl("https://example.org/a.png")})));
    EXPECT_TRUE(capture.received().empty());

    // Files among other links: the files are posted.
    ASSERT_TRUE(dragAndDrop(view, *filesData({"/a.png"}, {QUrl("https://example.org/b.png")})));
    // The web link is dropped from the notification, and only one notification is posted for the
    // drop.
    ASSERT_EQ(capture.received().size(), 1u);
    EXPECT_EQ(capture.received()[0].userInfo.value(workspace::kFileNamesKey).toStringList(),
              QStringList{"/a.png"});
}

// The highlight follows enter and leave alone; no drop is needed to switch it.
TEST(DropTargets, HighlightWhileADragIsOver) {
    DragDropImageView view;
    const auto data = filesData({"/a.png"});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.highlight);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.highlight);
}

// A widget that counts the mouse presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    // Counts every press that this widget receives, whatever the button.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The target covers the whole pane. A click sent to the target is counted by the pane only if the
// target lets the press go on to its parent.
TEST(DropTargets, MouseEventsGoToTheWidgetBehind) {
    PressCounter pane;
    pane.resize(200, 100);
    // Parented to the pane, which deletes it.
    auto* target = new DragDropImageView(&pane);
    target->setGeometry(0, 0, 200, 100);
    pane.show();
    // mouseClick needs a shown, exposed window; the wait is bounded by the shared deadline.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, test_support::kDeadlineMilliseconds));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(pane.presses, 1);
}

} // namespace
