// The scene layer's message box once the shell installs its alert: a modal alert whose text is the
// message and whose window title is the title; before, and after the standard error is put back, nothing
// modal appears.
#include "shell/bridges/message_box.h"

#include "platform/scene/CCMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MessageBox, TheInstalledAlertShowsTheMessageUnderItsTitleUntilAnswered) {
    shell::installMessageBox();
    QString text, title;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        modal = box->isModal();
        text = box->text();
        title = box->windowTitle();
        box->accept();
    });
    cocos2d::CCMessageBox("The curent Layer is hidden", "Please set the layer visible!");
    EXPECT_TRUE(modal);
    EXPECT_EQ(text, "The curent Layer is hidden");
    EXPECT_EQ(title, "Please set the layer visible!");

    cocos2d::CCSetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    cocos2d::CCMessageBox("message", "title");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "title: message\n");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
