// Drawn with antialiasing so the rounded corners blend with what lies beneath them.
#include "view/BarPicture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace workspace {

namespace {
constexpr int kBarGrey = 221;
constexpr qreal kCornerRadius = 4.0;
} // namespace

QImage bottomRoundedBarPicture(const QSize& size) {
    if (size.isEmpty()) return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const qreal r = std::min({kCornerRadius, bounds.width() / 2, bounds.height()});
    // Square top corners, rounded bottom ones (top-left origin).
    QPainterPath path;
    path.moveTo(bounds.topLeft());
    path.lineTo(bounds.topRight());
    path.lineTo(bounds.right(), bounds.bottom() - r);
    path.arcTo(QRectF(bounds.right() - 2 * r, bounds.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(bounds.left() + r, bounds.bottom());
    path.arcTo(QRectF(bounds.left(), bounds.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(kBarGrey, kBarGrey, kBarGrey));
    return picture;
}

} // namespace workspace
