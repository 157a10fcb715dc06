// Only drags that carry local files are offered to the view, as a file-name drop target; every such drop
// is accepted as a copy, whatever the files' types and number.
#include "widgets/DragDropImageView.h"

#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace {

QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

} // namespace

DragDropImageView::DragDropImageView(QWidget* parent)
    : DragDropImageView(parent, QString::fromLatin1(workspace::kOpenImageNotification)) {}

DragDropImageView::DragDropImageView(QWidget* parent, QString notificationName)
    : QWidget(parent), m_notificationName(std::move(notificationName)) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void DragDropImageView::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    highlight = true;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragDropImageView::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragDropImageView::dragLeaveEvent(QDragLeaveEvent* event) {
    highlight = false;
    event->accept();
}

void DragDropImageView::dropEvent(QDropEvent* event) {
    m_alphaValue = 0.6;
    highlight = false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->source() == this) return;
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    ui::NotificationCenter::defaultCenter().postNotification(
        m_notificationName, nullptr, {}, {{QString::fromLatin1(workspace::kFileNamesKey), paths}});
}

void DragDropImageView::paintEvent(QPaintEvent*) {}

void DragDropImageView::resizeEvent(QResizeEvent* event) {
    smoothSizes = true;
    QWidget::resizeEvent(event);
}

// Mouse events go on to the parent: the drop target must not take clicks from what lies under it.
void DragDropImageView::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void DragDropImageView::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void DragDropImageView::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
