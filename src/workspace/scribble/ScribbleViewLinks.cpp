/*
 * Forwards each call of the two link classes unchanged to the view held in m_view, adding no
 * state, checks or conversions of its own, so what a call does depends only on that view.
 */
#include "scribble/ScribbleViewLinks.h"

#include "result/ShowImageView.h"
#include "widgets/RectangleMarkerView.h"

namespace workspace {

// Each ShowImageViewLink method passes its arguments and result straight through, and m_view must
// point to a live view before any call, since none tests it.
void ShowImageViewLink::setImage(const ui::RgbaImage& image) { m_view->setImage(image); }
void ShowImageViewLink::refresh() { m_view->refresh(); }
void ShowImageViewLink::setImageSize(QSize size) { m_view->setImageSize(size); }
void ShowImageViewLink::onTransparentBackground() { m_view->onTransparentBackground(); }
void ShowImageViewLink::setImageCutAlgorithm(int algorithm) { m_view->setImageCutAlgorithm(algorithm); }
int ShowImageViewLink::getImageCutAlgorithm() const { return m_view->getImageCutAlgorithm(); }
void ShowImageViewLink::hideCutAlgorithm(bool hide) { m_view->hideCutAlgorithm(hide); }
void ShowImageViewLink::changebgImageOffset(float dx, float dy) { m_view->changebgImageOffset(dx, dy); }
void ShowImageViewLink::fitBackground() { m_view->fitBackground(); }
void ShowImageViewLink::changeImageRect(const ViewRect& rect) { m_view->changeImageRect(rect); }
void ShowImageViewLink::cancelDrawFiltersInThread(bool cancel) { m_view->cancelDrawFiltersInThread(cancel); }

// The rectangle is set and read through the same m_view, so a get returns what the view holds, not
// a copy kept here.
void RectangleMarkerViewLink::setRectangleRect(const ViewRect& rect) { m_view->setRectangleRect(rect); }
ViewRect RectangleMarkerViewLink::getRectangleRect() const { return m_view->getRectangleRect(); }

} // namespace workspace
