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

class DialogFocusReturn final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) closed(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void closed(QWidget& dialog) {
        // Only a dialog that had the keyboard gives it back (a user at work elsewhere keeps it there);
        // popups give it back themselves.
        const QWidget* parent = dialog.parentWidget();
        if (!dialog.isWindow() || dialog.windowType() == Qt::Popup || parent == nullptr ||
            dialog.windowHandle() == nullptr || QGuiApplication::focusWindow() != dialog.windowHandle())
            return;
        // On the next turn: a dialog that opens in its place (the save's sheet after its panel) has the
        // keyboard by then, and a window manager may have handed it back already.
        const QPointer<QWidget> owner = parent->window();
        QTimer::singleShot(0, owner, [owner] {
            const QWindow* focus = QGuiApplication::focusWindow();
            if (owner && owner->isVisible() && (focus == nullptr || !focus->isVisible()))
                owner->activateWindow();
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
