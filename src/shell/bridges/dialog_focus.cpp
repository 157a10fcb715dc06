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

// The topmost modal dialog while one shows, else null.
QWidget* shownModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? modal : nullptr;
}

// Gives the keyboard to `window`, or while a modal dialog shows, to the topmost one: a window under a modal
// dialog takes no keys, and a dialog under another one takes none either.
void giveKeyboard(QWidget& window) {
    QWidget* modal = shownModalDialog();
    (modal != nullptr ? modal : &window)->activateWindow();
}

// The shown top-level widget whose window is `window`, or null (a window of no widget).
QWidget* widgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window && widget->isVisible()) return widget;
    return nullptr;
}

// Whether `modal` was opened over `window`, directly or over a dialog opened over it.
bool opensOver(const QWidget& modal, const QWidget& window) {
    for (const QWidget* under = modal.parentWidget(); under != nullptr; under = under->parentWidget())
        if (under->window() == &window) return true;
    return false;
}

class DialogFocusReturn final : public QObject {
public:
    explicit DialogFocusReturn(QObject* parent) : QObject(parent) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &DialogFocusReturn::focusMoved);
    }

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
            giveKeyboard(*owner);
        });
    }

    // A window that a modal dialog was opened over took the keyboard: the toolkit passes a blocked dialog's
    // loss of the keyboard on to the window it shares with the dialog that blocks it (the main window under
    // two alerts), where no key reaches anything. The topmost modal dialog takes it back, on the next turn,
    // once the toolkit is done with the change.
    static void focusMoved(QWindow* focus) {
        const QWidget* modal = shownModalDialog();
        QWidget* window = focus != nullptr ? widgetOf(focus) : nullptr;
        if (modal == nullptr || window == nullptr || window == modal || !opensOver(*modal, *window)) return;
        const QPointer<QWidget> blocked = window;
        QTimer::singleShot(0, blocked, [blocked] {
            if (blocked && QGuiApplication::focusWindow() == blocked->windowHandle()) giveKeyboard(*blocked);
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
