// The message box as a modal Qt alert (see message_box.h).
#include "message_box.h"

#include "platform/scene/CCMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace shell {

namespace {

void showAlert(const char* message, const char* title) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title ? title : ""),
                    QString::fromUtf8(message ? message : ""), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void installMessageBox() { cocos2d::CCSetMessageBoxHandler(showAlert); }

} // namespace shell
