// The pane draws from what it holds and never waits for a filter: the background and the filtered
// cut-out are bitmaps rendered ahead (PreviewRenderer), so a redraw is a few blits and the checkerboard.
#include "result/ShowImageView.h"

#include "result/BackgroundPhoto.h"
#include "result/CAImageFilterInfo.h"
#include "result/Checkerboard.h"
#include "result/FilterChainSide.h"
#include "result/PreviewRenderer.h"
#include "scribble/ScribblePane.h"
#include "widgets/FloatSlider.h"
#include "widgets/MouseForwarding.h"
#include "widgets/SegmentedControl.h"
#include "workspace_notifications.h"

#include "platform/imaging/imaging.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using workspace::ViewRect;
using workspace::YUpFrame;

namespace {

constexpr int kBackgroundSlot = 0;
constexpr int kForegroundSlot = 1;

} // namespace

ShowImageView::ShowImageView(QWidget* parent)
    : QWidget(parent), m_renderer(std::make_unique<PreviewRenderer>()) {
    initView();
    ui::NotificationCenter::defaultCenter().addObserver(
        this, workspace::kSetBackgroundImageNotification,
        [this](const ui::Notification& n) { setBackgroundImage(n); });
}

ShowImageView::~ShowImageView() {
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    ui::cancelPreviousPerformRequests(this);
}

// --- Set-up ---

QWidget* ShowImageView::makeFilterPanel(QComboBox*& filterPopup, QComboBox*& paraPopup,
                                        FloatSlider*& slider) {
    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.4f));
    panel->setPalette(palette);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    filterPopup = new QComboBox(panel);
    paraPopup = new QComboBox(panel);
    slider = new FloatSlider(panel);
    slider->setMinimumWidth(80);
    row->addWidget(filterPopup);
    row->addWidget(paraPopup);
    row->addWidget(slider, 1);
    return panel;
}

void ShowImageView::initView() {
    m_segmentedControl = new SegmentedControl({QStringLiteral("OneCut"), QStringLiteral("GrabCut")}, this);
    m_segmentedControl->setSelectedSegment(-1);
    m_bgImageView = makeFilterPanel(m_filterPopBtn, m_filterParaPopBtn, m_sliderFilter);
    m_foregroundImageView =
        makeFilterPanel(m_filterPopBtnForeground, m_filterParaPopBtnForeground, m_sliderFilterForeground);

    auto* backgrounds = new QHBoxLayout;
    const std::pair<const char*, void (ShowImageView::*)()> buttons[] = {
        {"Transparent", &ShowImageView::onTransparentBackground},
        {"Color", &ShowImageView::onColorBackground},
        {"Photo", &ShowImageView::onImageBackground},
        {"Dropped Photo", &ShowImageView::onDragedBackgroundPhoto}};
    for (const auto& [title, action] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(title), this);
        connect(button, &QPushButton::clicked, this, action);
        backgrounds->addWidget(button);
    }
    backgrounds->addWidget(m_bgImageView, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(0);
    column->addWidget(m_segmentedControl, 0, Qt::AlignRight);
    column->addStretch(1);
    column->addLayout(backgrounds);
    column->addWidget(m_foregroundImageView);
    for (QWidget* w : {static_cast<QWidget*>(m_bgImageView), m_foregroundImageView})
        w->setFixedHeight(kControlBand / 2);

    makeSides();
    connectControls();
}

void ShowImageView::makeSides() {
    m_background = std::make_unique<FilterChainSide>(
        FilterChainSide::Controls{m_filterPopBtn, m_filterParaPopBtn, m_sliderFilter},
        FilterChainSide::Context{
            [this] { return backgroundRatio(); },
            [this] { return QSize(int(m_scaleBgImageRect.width), int(m_scaleBgImageRect.height)); },
            [this] { return m_bgImageRect; }, [this] { update(); }, true},
        *m_renderer, kBackgroundSlot);
    m_foreground = std::make_unique<FilterChainSide>(
        FilterChainSide::Controls{m_filterPopBtnForeground, m_filterParaPopBtnForeground,
                                  m_sliderFilterForeground},
        FilterChainSide::Context{
            [this] { return foregroundRatio(); }, [this] { return m_imageSize; },
            [this] {
                return ViewRect{0, 0, double(m_imageSize.width()), double(m_imageSize.height())};
            },
            [this] { update(); }, false},
        *m_renderer, kForegroundSlot);

    // Every new background starts on "Disc Blur" (catalogue filter 0, its radius from 0 to 20 at 8); the
    // cut-out starts on "Null". Nothing can be chosen until there is something to filter.
    m_background->fillFilterPopup();
    m_filterPopBtn->setCurrentIndex(1);
    m_background->fillParaPopup(0);
    m_sliderFilter->setMinValue(GetFilterParamMin(0, 0));
    m_sliderFilter->setMaxValue(GetFilterParamMax(0, 0));
    m_sliderFilter->setDoubleValue(GetFilterParamDefault(0, 0));
    m_background->setControlsEnabled(false);
    m_foreground->fillFilterPopup();
    m_filterPopBtnForeground->setCurrentIndex(0);
    m_foreground->fillParaPopup(-1);
    m_foreground->setControlsEnabled(false);
}

void ShowImageView::connectControls() {
    connect(m_segmentedControl, &SegmentedControl::activated, this, &ShowImageView::onCutAlgorithmSwitch);
    connect(m_filterPopBtn, &QComboBox::activated, this, &ShowImageView::onFilter);
    connect(m_filterParaPopBtn, &QComboBox::activated, this, &ShowImageView::onFilterPara);
    connect(m_sliderFilter, &FloatSlider::moved, this, &ShowImageView::onFilterSlider);
    connect(m_filterPopBtnForeground, &QComboBox::activated, this, &ShowImageView::onForegroundFilter);
    connect(m_filterParaPopBtnForeground, &QComboBox::activated, this,
            &ShowImageView::onForegroundFilterPara);
    connect(m_sliderFilterForeground, &FloatSlider::moved, this, &ShowImageView::onForegroundFilterSlider);
}

void ShowImageView::addTrackingArea() {
    const QRect area(m_segmentedControl->mapTo(window(), QPoint(0, 0)), m_segmentedControl->size());
    m_trackingAreas << area << area; // one for the workspace view, one for this pane
}

// --- Display ---

void ShowImageView::setImage(const ui::RgbaImage& image) {
    m_showImage = image.clone(); // shared read-only from here on, with the painter and the filters
    m_cgShowImage = m_showImage.toQImage();
    m_foreground->setSource(m_showImage.isNull() ? imaging::FilterImage()
                                                 : imaging::FilterImage(m_showImage.pixels()));
    ui::performAfterDelay(this, 0, [this] { refreshFilterUI(); });
}

void ShowImageView::refresh() {
    if (m_bRefreshing) return;
    m_bRefreshing = true;
    update();
}

void ShowImageView::changeImageRect(const ViewRect& rect) {
    m_imageRect = rect;
    ui::performAfterDelay(this, 0.2, [this] { refresh(); });
}

void ShowImageView::changebgImageOffset(float dx, float dy) {
    m_scaleBgImageRect.x += dx;
    m_scaleBgImageRect.y += dy;
}

void ShowImageView::paintEvent(QPaintEvent*) {
    if (m_showImage.isNull()) return; // a pending refresh stays pending
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const YUpFrame frame(height());
    switch (m_nBackgroundMode) {
    case kBackgroundPhoto:
    case kBackgroundDropped:
        if (const QImage& background = m_background->preview(); !background.isNull())
            painter.drawImage(frame.toQt(m_scaleBgImageRect), background);
        break;
    case kBackgroundColor:
        painter.fillRect(frame.toQt(m_imageRect), m_backgroundColor);
        break;
    default:
        workspace::drawCheckerboard(painter, frame, m_imageRect,
                                    ViewRect{0, 0, double(width()), double(height())});
    }
    painter.drawImage(frame.toQt(m_imageRect), shownForeground());
    m_bRefreshing = false;
    ui::traceMilestone("result pane painted");
}

QImage ShowImageView::shownForeground() const {
    return m_filterPopBtnForeground->currentIndex() != 0 ? m_foreground->preview() : m_cgShowImage;
}

// --- Cut algorithm switch ---

void ShowImageView::onCutAlgorithmSwitch(int segment) {
    if (!m_scribbleView || m_scribbleView->getCanvasScale() <= 0) return;
    if (segment == 0)
        m_nCutAlgorithm = kOneCut;
    else if (segment == 1)
        m_nCutAlgorithm = kGrabCut;
    setSegmentUIImage();
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kChangeTrimapNotification);
}

void ShowImageView::setImageCutAlgorithm(int algorithm) {
    m_nCutAlgorithm = algorithm;
    m_segmentedControl->setSelectedSegment(2 - algorithm);
    setSegmentUIImage();
}

void ShowImageView::setSegmentUIImage() {
    // The "-a" picture marks the selected segment.
    switch (m_segmentedControl->selectedSegment()) {
    case 0:
        m_segmentedControl->setImage(0, QStringLiteral("mat-v2-a.png"));
        m_segmentedControl->setImage(1, QStringLiteral("mat-v1.png"));
        break;
    case 1:
        m_segmentedControl->setImage(0, QStringLiteral("mat-v2.png"));
        m_segmentedControl->setImage(1, QStringLiteral("mat-v1-a.png"));
        break;
    default:
        break;
    }
}

void ShowImageView::hideCutAlgorithm(bool hide) { m_segmentedControl->setHidden(hide); }

// --- Input passed on to the scribble pane ---

void ShowImageView::passToScribblePane(QMouseEvent* event) {
    if (!m_scribbleView) return;
    QWidget* pane = m_scribbleView->scribbleWidget();
    if (!pane) return;
    // The same local point of the scribble pane, measured from the bottom-left corner as the panes are.
    const workspace::ViewPoint local = YUpFrame(height()).fromQt(event->position());
    workspace::sendMouseEvent(pane, *event, YUpFrame(pane->height()).toQt(local));
}

void ShowImageView::mousePressEvent(QMouseEvent* event) { passToScribblePane(event); }
void ShowImageView::mouseMoveEvent(QMouseEvent* event) { passToScribblePane(event); }
void ShowImageView::mouseReleaseEvent(QMouseEvent* event) { passToScribblePane(event); }

void ShowImageView::wheelEvent(QWheelEvent* event) {
    if (!m_scribbleView || !m_scribbleView->scribbleWidget()) return;
    std::unique_ptr<QEvent> copy(event->clone());
    QCoreApplication::sendEvent(m_scribbleView->scribbleWidget(), copy.get());
}

// --- Filter controls ---

void ShowImageView::onFilter() { m_background->onFilter(); }
void ShowImageView::onFilterPara() { m_background->onFilterPara(); }
void ShowImageView::onFilterSlider() { m_background->onFilterSlider(); }
void ShowImageView::onForegroundFilter() { m_foreground->onFilter(); }
void ShowImageView::onForegroundFilterPara() { m_foreground->onFilterPara(); }
void ShowImageView::onForegroundFilterSlider() { m_foreground->onFilterSlider(); }

void ShowImageView::refreshFilterUI() {
    if (!m_showImage.isNull()) {
        m_filterPopBtnForeground->setEnabled(true);
        m_filterPopBtnForeground->setCurrentIndex(0);
        m_filterParaPopBtnForeground->setEnabled(false);
        m_sliderFilterForeground->setEnabled(false);
        m_foreground->setCurrentIndex(0);
    } else {
        m_background->setControlsEnabled(false);
        m_foreground->setControlsEnabled(false);
        m_foreground->setCurrentIndex(-1);
    }
    m_foreground->updateFiltersInfo(-1);
}

FilterChain ShowImageView::backgroundFiltersInfo() const { return m_background->chain(); }
FilterChain ShowImageView::foregroundFiltersInfo() const { return m_foreground->chain(); }

void ShowImageView::finishFilterPreviews() { m_renderer->finish(); }

bool ShowImageView::filterPreviewsPending() const {
    return m_background->previewPending() || m_foreground->previewPending();
}

const imaging::FilterImage& ShowImageView::filteredBackground() const { return m_background->filtered(); }
const QImage& ShowImageView::backgroundPreview() const { return m_background->preview(); }
int ShowImageView::currentBackgroundFilterIndex() const { return m_background->currentIndex(); }
int ShowImageView::currentForegroundFilterIndex() const { return m_foreground->currentIndex(); }

double ShowImageView::foregroundRatio() const {
    if (!m_scribbleView || m_scribbleView->getImageHeight() <= 0 ||
        m_scribbleView->getImageOriginalHeight() <= 0)
        return 1;
    return double(m_scribbleView->getImageOriginalHeight()) / m_scribbleView->getImageHeight();
}

// --- Backgrounds ---

void ShowImageView::disableBackgroundFilterControls() { m_background->setControlsEnabled(false); }

void ShowImageView::onTransparentBackground() {
    if (m_nBackgroundMode == kBackgroundTransparent) return;
    if (m_nBackgroundMode == kBackgroundPhoto || m_nBackgroundMode == kBackgroundDropped)
        disableBackgroundFilterControls();
    m_nBackgroundMode = kBackgroundTransparent;
    update();
}

QColorDialog* ShowImageView::colorPanel() {
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog(this);
        m_colorPanel->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                                 QColorDialog::DontUseNativeDialog);
        m_colorPanel->setModal(false);
    }
    return m_colorPanel;
}

void ShowImageView::onColorBackground() {
    QColorDialog* panel = colorPanel();
    disconnect(panel, &QColorDialog::currentColorChanged, nullptr, nullptr);
    connect(panel, &QColorDialog::currentColorChanged, this, &ShowImageView::changeColor);
    panel->show();
    panel->raise();
}

void ShowImageView::changeColor(const QColor& color) {
    m_backgroundColor = color.toRgb();
    if (m_nBackgroundMode == kBackgroundPhoto || m_nBackgroundMode == kBackgroundDropped)
        disableBackgroundFilterControls();
    m_nBackgroundMode = kBackgroundColor;
    update();
}

void ShowImageView::startBackgroundImport(int mode, const QString& path, double delay) {
    m_nBackgroundMode = mode;
    ui::NotificationCenter::defaultCenter().postNotification(
        workspace::kRefreshInfoStatusNotification, this,
        QStringLiteral("Background Image is being imported."));
    m_sBackgroundPath = path;
    ui::performAfterDelay(this, delay, [this, path] { dealOpenBgImage(path); });
}

void ShowImageView::onImageBackground() {
    if (m_nBackgroundMode == kBackgroundPhoto || !m_scribbleView ||
        m_scribbleView->getImageFilePath().isEmpty())
        return;
    // A reduced photo's own file: the background keeps the photo's full detail.
    const QString original = m_scribbleView->getImageFileOriginalPath();
    startBackgroundImport(kBackgroundPhoto,
                          original.isEmpty() ? m_scribbleView->getImageFilePath() : original, 0.05);
}

void ShowImageView::onDragedBackgroundPhoto() {
    if (m_nBackgroundMode == kBackgroundDropped || m_sDragedBackgroundImagePath.isEmpty()) return;
    startBackgroundImport(kBackgroundDropped, m_sDragedBackgroundImagePath, 0.05);
}

void ShowImageView::setBackgroundImage(const ui::Notification& notification) {
    if (!m_scribbleView || m_scribbleView->getCanvasScale() <= 0) {
        showSheet(QString(), QStringLiteral("Drag-and-drop your image into Kestrav."));
        return;
    }
    const QStringList paths = notification.userInfo.value(workspace::kFileNamesKey).toStringList();
    if (paths.isEmpty() || !QFileInfo::exists(paths.first())) return;
    const QString path = paths.first();
    if (!imaging::hasImageFileType(path.toLower().toStdString())) return;
    if (!canReadBackgroundPhoto(path)) {
        showSheet(QStringLiteral("Attention"),
                  QStringLiteral("The picture is likely to be damaged, please import the correct picture."));
        return;
    }
    m_sDragedBackgroundImagePath = path;
    startBackgroundImport(kBackgroundDropped, path, 0.1);
}

void ShowImageView::showSheet(const QString& message, const QString& informative) {
    auto* sheet = new QMessageBox(QMessageBox::NoIcon, message, message, QMessageBox::Ok, window());
    sheet->setInformativeText(informative);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ShowImageView::dealOpenBgImage(const QString& path) {
    const BackgroundPhoto photo = readBackgroundPhoto(path);
    if (photo.image.isNull()) return;
    int dw = photo.fileWidth, dh = photo.fileHeight;
    resetImageSize(&dw, &dh);
    // Centred in the pane, with integer halves of the display size.
    const ViewRect to{width() * 0.5 - dw / 2, height() * 0.5 - dh / 2, double(dw), double(dh)};
    m_fBackgroundRatio = double(photo.fileWidth) / photo.image.width();
    setImageBackground(photo.image, ViewRect{0, 0, double(photo.image.width()), double(photo.image.height())},
                       to);
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kRefreshInfoStatusNotification, this,
                                                             QString(""));
}

bool ShowImageView::resetImageSize(int* width, int* height) const {
    const float frameWidth = float(this->width()), frameHeight = float(this->height());
    const float r = float(*width) / float(*height), R = frameWidth / frameHeight;
    if (r > R) {
        *height = int(float(*height) * frameWidth / float(*width));
        *width = int(frameWidth);
    } else {
        *width = int(float(*width) * frameHeight / float(*height));
        *height = int(frameHeight);
    }
    return true;
}

void ShowImageView::setImageBackground(const imaging::FilterImage& image, const ViewRect& from,
                                       const ViewRect& to) {
    m_background->setControlsEnabled(true);
    m_background->setSource(image);
    m_bgImageRect = from;
    m_scaleBgImageRect = to;
    m_background->clearPreview(); // the last background's bitmap is not drawn in the new rectangle
    m_background->setCurrentIndex(-1);
    m_background->updateFiltersInfo(-1);
    m_filterPopBtn->setCurrentIndex(1); // every new background starts blurred with "Disc Blur"
    onFilter();
}

double ShowImageView::backgroundRatio() const { return m_fBackgroundRatio; }
