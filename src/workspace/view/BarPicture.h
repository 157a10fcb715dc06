// The grey bar picture at the foot of the workspace's status line and of the tutorial window: opaque grey
// 221/255 with only its two bottom corners rounded (radius 4 points), transparent outside the corners.
#pragma once

#include <QImage>
#include <QSize>

namespace workspace {

// A picture of `size` (points; a null image for an empty size), premultiplied ARGB.
QImage bottomRoundedBarPicture(const QSize& size);

} // namespace workspace
