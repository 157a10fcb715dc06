#include "dialog_focus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace shell {
namespace {

// The popups that `dialog` opened and that still show (its file name field's completion list, say), closed:
// whether there were any. Such a popup outlives its dialog otherwise, on screen and holding the keyboard
// and the pointer until the next click anywhere. A completion list has no parent: it names its field as
// its focus proxy.
bool closePopupsOf(const QWidget& dialog) {
    bool closed = false;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        const QWidget* opener = popup->parentWidget() ? popup->parentWidget() : popup->focusProxy();
        if (opener == nullptr || opener->window() != &dialog) break;
        popup->close();
        if (QApplication::activePopupWidget() == popup) break; // it refused to close
        closed = true;
    }
    return closed;
}

class DialogFocusReturn final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) closed(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void closed(QWidget& dialog) {
        const QWidget* parent = dialog.parentWidget();
        if (!dialog.isWindow() || dialog.windowType() == Qt::Popup || parent == nullptr ||
            dialog.windowHandle() == nullptr)
            return;
        // Only a dialog that had the keyboard gives it back (a user at work elsewhere keeps it there); a
        // popup of its own that showed had it; popups give it back themselves.
        const bool focused = QGuiApplication::focusWindow() == dialog.windowHandle();
        if (!closePopupsOf(dialog) && !focused) return;
        // On the next turn: a dialog that opens in its place (the save's sheet after its panel) has the
        // keyboard by then, and a window manager may have handed it back already.
        const QPointer<QWidget> owner = parent->window();
        QTimer::singleShot(0, owner, [owner] {
            const QWindow* focus = QGuiApplication::focusWindow();
            if (!owner || !owner->isVisible() || (focus != nullptr && focus->isVisible())) return;
            // A dialog that opened meanwhile and is still to take the keyboard blocks the window: the
            // keyboard is the dialog's, never the blocked window's.
            QWidget* modal = QApplication::activeModalWidget();
            (modal != nullptr && modal->isVisible() ? modal : owner.data())->activateWindow();
        });
    }
};

} // namespace

void installDialogFocusReturn() {
    static QPointer<DialogFocusReturn> installed;
    if (installed) return;
    installed = new DialogFocusReturn(qApp);
    qApp->installEventFilter(installed);
}

} // namespace shell
