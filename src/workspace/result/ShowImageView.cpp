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
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

using workspace::ViewRect;
using workspace::YUpFrame;

namespace {

// The pane's own copy of a cut-out, each colour cut down to its alpha: that is all the encoders' division by
// alpha leaves of it in a saved file. A colour above its alpha (a straight colour under alpha 0, say) would
// otherwise add itself to the checkerboard behind it, where the file shows the checkerboard.
ui::RgbaImage paneCopy(const ui::RgbaImage& image) {
    if (image.isNull()) return {};
    ui::RgbaImage copy(image.width(), image.height());
    const cv::Mat& from = image.pixels();
    cv::Mat& to = copy.pixels();
    for (int y = 0; y < from.rows; ++y) {
        const std::uint8_t* p = from.ptr<std::uint8_t>(y);
        std::uint8_t* q = to.ptr<std::uint8_t>(y);
        for (int x = 0; x < from.cols; ++x, p += 4, q += 4) {
            for (int c = 0; c < 3; ++c) q[c] = std::min(p[c], p[3]);
            q[3] = p[3];
        }
    }
    return copy;
}

constexpr int kBackgroundSlot = 0;
constexpr int kForegroundSlot = 1;
// Popups that still show their arrow and a few letters, and a slider that can still be dragged.
constexpr int kLeastPopupWidth = 52;
constexpr int kLeastSliderWidth = 40;
constexpr int kSliderWidth = 80;

} // namespace

namespace workspace {

QList<int> fitRow(const QList<RowControl>& controls, int room, int gap) {
    QList<int> widths(controls.size(), 0);
    const auto least = [&](qsizetype i) { return std::max(0, controls[i].least); };
    const auto preferred = [&](qsizetype i) { return std::max(least(i), controls[i].preferred); };
    // The controls that fit at their least widths, from the start of the row.
    qsizetype shown = 0;
    for (int used = -gap; shown < controls.size(); ++shown) {
        used += gap + least(shown);
        if (used > room) break;
    }
    int wanted = int(std::max<qsizetype>(0, shown - 1)) * gap, give = 0, stretching = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        wanted += preferred(i);
        give += preferred(i) - least(i);
        stretching += controls[i].stretch ? 1 : 0;
    }
    if (wanted <= room) {
        int extra = room - wanted;
        for (qsizetype i = 0; i < shown; ++i) {
            widths[i] = preferred(i);
            if (!controls[i].stretch) continue;
            const int share = extra / stretching--; // the last stretching control takes the remainder
            widths[i] += share;
            extra -= share;
        }
        return widths;
    }
    // Each gives up its part of the shortfall in proportion to what it can give; the running totals keep
    // the parts whole numbers that add up to the shortfall.
    const qint64 cut = wanted - room;
    qint64 offered = 0, taken = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        offered += preferred(i) - least(i);
        const qint64 upTo = cut * offered / give;
        widths[i] = preferred(i) - int(upTo - taken);
        taken = upTo;
    }
    return widths;
}

namespace {

constexpr int kPaneMargin = 4;   // between the controls and the pane's edges
constexpr int kControlGap = 4;   // between neighbours in a row
constexpr int kPanelPadding = 4; // inside a filter panel, around its controls
constexpr int kPanelInset = 2;   // above and below the controls in a panel

// Lays a row of controls from the pane's left margin, `widths` as fitRow gives them.
QList<QRect> rowRects(const QList<int>& widths, int top, const QList<int>& heights, int rowHeight) {
    QList<QRect> rects;
    int x = kPaneMargin;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        if (widths[i] <= 0) {
            rects << QRect();
            continue;
        }
        const int height = std::min(heights[i], rowHeight);
        rects << QRect(x, top + (rowHeight - height) / 2, widths[i], height);
        x += widths[i] + kControlGap;
    }
    return rects;
}

// A filter panel from the rectangles of its three controls laid in a row whose top is `top`: the panel's
// padding on both sides is counted in the filter popup's width (the popup is the last of them to go), so
// here the popup gives up the padding and the others move left by one side's worth.
void fitFilterPanel(const QList<QRect>& row, int top, int rowHeight, QRect& panel, QList<QRect>& inPanel) {
    inPanel = {QRect(), QRect(), QRect()};
    panel = QRect();
    if (row[0].isNull()) return;
    QList<QRect> controls{row[0].adjusted(kPanelPadding, 0, -kPanelPadding, 0)};
    for (qsizetype i = 1; i < row.size(); ++i)
        controls << (row[i].isNull() ? QRect() : row[i].translated(-kPanelPadding, 0));
    int end = 0;
    for (const QRect& r : controls)
        if (!r.isNull()) end = r.right() + 1;
    panel = QRect(row[0].left(), top, end + kPanelPadding - row[0].left(), rowHeight);
    for (qsizetype i = 0; i < controls.size(); ++i)
        if (!controls[i].isNull()) inPanel[i] = controls[i].translated(-panel.topLeft());
}

} // namespace

ResultControlsLayout resultControlsLayout(int width, int height, const ResultControlSizes& sizes) {
    ResultControlsLayout layout;
    const int rowHeight = ShowImageView::kControlBand / 2;
    const int room = width - 2 * kPaneMargin;
    const int filterHeight = rowHeight - 2 * kPanelInset;
    QList<RowControl> filters{sizes.filterPopup, sizes.parameterPopup, sizes.slider};
    filters[0].preferred += 2 * kPanelPadding;
    filters[0].least += 2 * kPanelPadding;
    filters[2].stretch = true;
    const QList<int> filterHeights{std::min(sizes.popupHeight, filterHeight),
                                   std::min(sizes.popupHeight, filterHeight),
                                   std::min(sizes.sliderHeight, filterHeight)};

    // The rows from the bottom up, each while the pane is high enough for it.
    const int foregroundTop = height - rowHeight, backgroundTop = height - 2 * rowHeight;
    int top = height;
    layout.foregroundFilter = {QRect(), QRect(), QRect()};
    if (foregroundTop >= 0) {
        const QList<QRect> row =
            rowRects(fitRow(filters, room, kControlGap), foregroundTop, filterHeights, rowHeight);
        fitFilterPanel(row, foregroundTop, rowHeight, layout.foregroundPanel, layout.foregroundFilter);
        top = foregroundTop;
    }
    const qsizetype buttons = sizes.backgroundButtons.size();
    layout.backgroundButtons = QList<QRect>(buttons);
    layout.backgroundFilter = {QRect(), QRect(), QRect()};
    if (backgroundTop >= 0) {
        QList<int> heights(buttons, sizes.buttonHeight);
        heights << filterHeights;
        const QList<QRect> row = rowRects(fitRow(sizes.backgroundButtons + filters, room, kControlGap),
                                          backgroundTop, heights, rowHeight);
        layout.backgroundButtons = row.first(buttons);
        fitFilterPanel(row.sliced(buttons), backgroundTop, rowHeight, layout.backgroundPanel,
                       layout.backgroundFilter);
        top = backgroundTop;
    }
    // The switch at the top right, above the rows.
    const QSize s = sizes.algorithmSwitch;
    if (s.width() <= room && kPaneMargin + s.height() <= top)
        layout.algorithmSwitch = QRect(QPoint(width - kPaneMargin - s.width(), kPaneMargin), s);
    return layout;
}

void placeOrPutAway(QWidget* control, const QRect& at, QSize awaySize) {
    const int bottom = control->parentWidget() ? control->parentWidget()->height() : 0;
    control->setGeometry(at.isNull() ? QRect(QPoint(0, bottom), awaySize) : at);
}

} // namespace workspace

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
    // Placed by layoutControls, which shrinks them or puts them away in a narrow pane.
    filterPopup = new QComboBox(panel);
    paraPopup = new QComboBox(panel);
    slider = new FloatSlider(panel);
    return panel;
}

void ShowImageView::initView() {
    m_segmentedControl = new SegmentedControl({QStringLiteral("OneCut"), QStringLiteral("GrabCut")}, this);
    m_segmentedControl->setSelectedSegment(-1);
    m_bgImageView = makeFilterPanel(m_filterPopBtn, m_filterParaPopBtn, m_sliderFilter);
    m_foregroundImageView =
        makeFilterPanel(m_filterPopBtnForeground, m_filterParaPopBtnForeground, m_sliderFilterForeground);

    const std::pair<const char*, void (ShowImageView::*)()> buttons[] = {
        {"Transparent", &ShowImageView::onTransparentBackground},
        {"Color", &ShowImageView::onColorBackground},
        {"Photo", &ShowImageView::onImageBackground},
        {"Dropped Photo", &ShowImageView::onDragedBackgroundPhoto}};
    for (const auto& [title, action] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(title), this);
        connect(button, &QPushButton::clicked, this, action);
        m_backgroundButtons << button;
    }

    makeSides();
    connectControls();
    layoutControls();
}

void ShowImageView::layoutControls() {
    workspace::ResultControlSizes sizes;
    for (QPushButton* button : m_backgroundButtons) {
        // Narrower than the style would have it, as long as the title shows whole.
        const int least = button->fontMetrics().horizontalAdvance(button->text()) + 8;
        sizes.backgroundButtons << workspace::RowControl{button->sizeHint().width(), least};
    }
    const auto popup = [](QComboBox* p) {
        return workspace::RowControl{p->sizeHint().width(),
                                     std::min(kLeastPopupWidth, p->sizeHint().width())};
    };
    sizes.filterPopup = popup(m_filterPopBtn);
    sizes.parameterPopup = popup(m_filterParaPopBtn);
    sizes.slider = workspace::RowControl{kSliderWidth, kLeastSliderWidth};
    sizes.buttonHeight = m_backgroundButtons.value(0) ? m_backgroundButtons[0]->sizeHint().height() : 0;
    sizes.popupHeight = m_filterPopBtn->sizeHint().height();
    sizes.sliderHeight = m_sliderFilter->sizeHint().height();
    sizes.algorithmSwitch = m_segmentedControl->sizeHint();

    const workspace::ResultControlsLayout layout = workspace::resultControlsLayout(width(), height(), sizes);
    workspace::placeOrPutAway(m_segmentedControl, layout.algorithmSwitch, sizes.algorithmSwitch);
    for (qsizetype i = 0; i < m_backgroundButtons.size(); ++i)
        workspace::placeOrPutAway(m_backgroundButtons[i], layout.backgroundButtons.value(i),
                                  m_backgroundButtons[i]->sizeHint());
    const auto placePanel = [&](QWidget* panel, const QRect& at, const QList<QRect>& controls,
                                std::initializer_list<QWidget*> widgets) {
        workspace::placeOrPutAway(panel, at, QSize(width(), kControlBand / 2));
        qsizetype i = 0;
        for (QWidget* w : widgets) {
            workspace::placeOrPutAway(w, controls.value(i), w->sizeHint());
            ++i;
        }
    };
    placePanel(m_bgImageView, layout.backgroundPanel, layout.backgroundFilter,
               {m_filterPopBtn, m_filterParaPopBtn, m_sliderFilter});
    placePanel(m_foregroundImageView, layout.foregroundPanel, layout.foregroundFilter,
               {m_filterPopBtnForeground, m_filterParaPopBtnForeground, m_sliderFilterForeground});
}

void ShowImageView::resizeEvent(QResizeEvent*) { layoutControls(); }

bool ShowImageView::event(QEvent* event) {
    // A control asks for another size (the switch once it has its pictures, a popup with new items).
    if (event->type() == QEvent::LayoutRequest) layoutControls();
    return QWidget::event(event);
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
    m_showImage = paneCopy(image); // shared read-only from here on, with the painter and the filters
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
    m_sBackgroundFile = path;
    m_backgroundFileSize = QSize(photo.fileWidth, photo.fileHeight);
    m_fBackgroundRatio = double(photo.fileWidth) / photo.image.width();
    setImageBackground(photo.image, ViewRect{0, 0, double(photo.image.width()), double(photo.image.height())},
                       fittedBackgroundRect());
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kRefreshInfoStatusNotification, this,
                                                             QString(""));
}

// The cut-out lies where the scribble pane shows the photo, fitted into its area between the bars: a
// background fitted into the whole pane would stand larger than the cut-out and off its centre.
ViewRect ShowImageView::backgroundArea() const {
    if (m_scribbleView != nullptr) {
        const ViewRect area = m_scribbleView->photoArea();
        if (area.width > 0 && area.height > 0) return area;
    }
    return {0, 0, double(width()), double(height())};
}

// The photo's own file, reduced or not, whichever button or drop made it the background.
bool ShowImageView::backgroundIsThePhotosOwn() const {
    if (m_scribbleView == nullptr || m_sBackgroundFile.isEmpty()) return false;
    const QString original = m_scribbleView->getImageFileOriginalPath();
    return m_sBackgroundFile == (original.isEmpty() ? m_scribbleView->getImageFilePath() : original);
}

ViewRect ShowImageView::fittedBackgroundRect() const {
    // The photo fitted into that area: its rectangle as the canvas placed it, not a second fit whose
    // rounding would set the copy a point apart.
    if (backgroundIsThePhotosOwn() && m_scribbleView->isFitted() && m_imageRect.width > 0 &&
        m_imageRect.height > 0)
        return m_imageRect;
    int dw = m_backgroundFileSize.width(), dh = m_backgroundFileSize.height();
    resetImageSize(&dw, &dh);
    // Centred in the area, with integer halves of the display size.
    const ViewRect area = backgroundArea();
    return {area.x + area.width * 0.5 - dw / 2, area.y + area.height * 0.5 - dh / 2, double(dw), double(dh)};
}

void ShowImageView::fitBackground() {
    if (m_sBackgroundFile.isEmpty()) return;
    const ViewRect to = fittedBackgroundRect();
    if (to == m_scaleBgImageRect) return;
    const bool resized = to.width != m_scaleBgImageRect.width || to.height != m_scaleBgImageRect.height;
    m_scaleBgImageRect = to;
    // The preview is rendered at the display size: a new size renders it anew (drawn scaled meanwhile).
    if (resized && !m_background->source().isNull()) m_background->renderPreview();
    update();
}

bool ShowImageView::resetImageSize(int* width, int* height) const {
    const ViewRect area = backgroundArea();
    const float frameWidth = float(area.width), frameHeight = float(area.height);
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
