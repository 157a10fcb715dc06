// The workspace view's tree, its set-up, the menus it adds to the host window, its cursor areas, the
// status line and the notifications it observes. The tools and zoom are in QuillonViewTools.cpp, the roads
// of a photo into the workspace in QuillonViewOpen.cpp.
//
// The panes sit inside their drop targets: a drop over a pane (or over the hint panels, which let the
// mouse through) reaches the drop target as the pane's parent, and the scribble pane's grandparent is this
// view, whose centre places the canvas origin.
#include "view/QuillonView.h"

#include "library_resources.h"
#include "result/SaveAndCopy.h"
#include "result/ShowImageView.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewLinks.h"
#include "widgets/DragDropBackgroundImageView.h"
#include "widgets/DragDropImageView.h"
#include "widgets/FloatSlider.h"
#include "widgets/RectangleMarkerView.h"
#include "widgets/SegmentedControl.h"
#include "workspace_notifications.h"

#include "platform/ui/bundle.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"
#include "platform/ui/user_defaults.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QUrl>

#include <algorithm>

namespace workspace {

// Lies under the workspace's controls and hides the host's canvas everywhere but over the scribble pane.
// The canvas draws the photo wherever it lies, and a photo larger than the scribble pane (zoomed in, or
// once the window was made smaller) would otherwise show through the tool column and the result pane,
// whose checkerboard leaves every other cell to what lies behind it.
class CanvasCover final : public QWidget {
public:
    explicit CanvasCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("canvasCover"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The part left open, in this widget's coordinates.
    void setOpening(const QRect& opening) {
        if (opening == m_opening) return;
        m_opening = opening;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setClipRegion(QRegion(rect()).subtracted(m_opening));
        // The paper of the host's canvas, so the covered parts look as an empty canvas does.
        painter.fillRect(rect(), Qt::white);
    }

private:
    QRect m_opening;
};

// What the scribble pane asks of the workspace view.
class QuillonViewLink final : public WorkspaceView {
public:
    explicit QuillonViewLink(QuillonView* view) : m_view(view) {}

    QSizeF frameSize() const override { return m_view->size(); }

    ViewPoint convertFromScribblePane(const ViewPoint& inPane) const override {
        const QWidget* pane = m_view->scribbleView();
        const QPointF qt = YUpFrame(pane->height()).toQt(inPane);
        const QPointF mapped = qt + QPointF(pane->mapTo(m_view, QPoint(0, 0)));
        return YUpFrame(m_view->height()).fromQt(mapped);
    }

    std::optional<float> brushSizeSliderValue() const override {
        if (auto* slider = qobject_cast<FloatSlider*>(m_view->viewWithTag(QuillonView::kRadiusSliderTag)))
            return float(slider->doubleValue());
        return std::nullopt;
    }

    CoveredBands coveredBands() const override { return m_view->coveredBands(); }

private:
    QuillonView* m_view;
};

} // namespace workspace

namespace {

constexpr int kToolColumnWidth = 64;
constexpr int kInstructionHeight = 36; // the least height of the mode's instruction
constexpr int kToolButtonSide = 36;
constexpr char kTagProperty[] = "tag";

// The brush-size slider's range and start (the brush's logarithmic radius at scale 1).
constexpr double kRadiusMin = 0.5;
constexpr double kRadiusMax = 4.0;
constexpr double kRadiusStart = 2.0;

// The product's page for the rating prompt.
constexpr char kStorePage[] = "https://kestrav.example.org/rate";

QString localized(const char* text) { return myLibraryLocalizedString(QString::fromUtf8(text)); }

QWidget* viewWithTagIn(const QWidget* root, int tag) {
    if (root == nullptr) return nullptr;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (child->property(kTagProperty).toInt() == tag && child->property(kTagProperty).isValid())
            return child;
    return nullptr;
}

} // namespace

namespace workspace {

namespace {

// The tool column at its full height: 36-point buttons 4 points apart from 8 points below the top, the
// slider 8 points under them and up to 100 long, then at least 4 points of room above the tutorial
// button, which stands 6 points above the version label (20 high, 8 above the bottom).
constexpr int kColumnMargin = 8;
constexpr int kToolGap = 4;
constexpr int kMinToolGap = 2;
constexpr int kSmallToolButtonSide = 28; // smallest before the version label goes
constexpr int kMinToolButtonSide = 20;
constexpr int kSliderGap = 8;
constexpr int kSliderWidth = 20;
constexpr int kSliderLength = 100;
constexpr int kMinSliderLength = 40;
constexpr int kTutorialGap = 4;
constexpr int kVersionGap = 6;
constexpr int kVersionHeight = 20;

} // namespace

ToolColumnLayout toolColumnLayout(int width, int height, int toolCount) {
    ToolColumnLayout layout;
    const int count = std::max(0, toolCount);
    // Below the tools: the tutorial button (as large as they are) and, when shown, the version label.
    const auto below = [](bool version, int side) {
        return kTutorialGap + side + (version ? kVersionGap + kVersionHeight : 0) + kColumnMargin;
    };
    const auto sliderPart = [](bool slider) { return slider ? kSliderGap + kMinSliderLength : 0; };
    // Each stage allows buttons from minSide to maxSide; the side never grows as the column gets lower.
    const struct {
        bool version;
        bool slider;
        int minSide;
        int maxSide;
    } stages[] = {{true, true, kSmallToolButtonSide, kToolButtonSide},
                  {false, true, kMinToolButtonSide, kSmallToolButtonSide},
                  {false, false, kMinToolButtonSide, kMinToolButtonSide}};
    bool version = false, slider = false, fits = false;
    int side = kMinToolButtonSide;
    for (const auto& stage : stages) {
        // The tools at their smallest gaps, the shortest slider, and the tutorial button of their side.
        const int spare = height - kColumnMargin - below(stage.version, 0) -
                          std::max(0, count - 1) * kMinToolGap - sliderPart(stage.slider);
        const int candidate = std::min(stage.maxSide, spare / (count + 1));
        if (candidate >= stage.minSide) {
            version = stage.version;
            slider = stage.slider;
            side = candidate;
            fits = true;
            break;
        }
    }
    layout.buttonSide = side;
    const int room = height - kColumnMargin - below(version, side); // for the tools and the slider
    int shown = count;
    if (!fits) shown = std::clamp((room + kMinToolGap) / (side + kMinToolGap), 0, count);
    int extra = room - (shown * side + std::max(0, shown - 1) * kMinToolGap + sliderPart(slider));
    const int gap = shown > 1 ? std::min(kToolGap, kMinToolGap + std::max(0, extra) / (shown - 1)) : kToolGap;
    extra -= std::max(0, shown - 1) * (gap - kMinToolGap);

    const int x = (width - side) / 2;
    int y = kColumnMargin;
    for (int i = 0; i < count; ++i) {
        if (i < shown) {
            layout.tools << QRect(x, y, side, side);
            y += side + gap;
        } else {
            layout.tools << QRect();
        }
    }
    const int toolsBottom = shown > 0 ? y - gap : kColumnMargin;
    if (slider)
        layout.slider = QRect((width - kSliderWidth) / 2, toolsBottom + kSliderGap, kSliderWidth,
                              std::min(kSliderLength, kMinSliderLength + std::max(0, extra)));
    const int versionTop = height - kColumnMargin - kVersionHeight;
    if (version) layout.version = QRect(0, versionTop, width, kVersionHeight);
    const int tutorialTop = height - kColumnMargin - side - (version ? kVersionGap + kVersionHeight : 0);
    if (tutorialTop >= 0) layout.tutorial = QRect(x, tutorialTop, side, side);
    return layout;
}

} // namespace workspace

QuillonView::QuillonView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuillonView"));
    buildInterface();
    m_saveAndCopy = new SaveAndCopy(this);
    // Heard before the set-up too: a photo named at launch is prepared while the workspace sets up.
    ui::NotificationCenter::defaultCenter().addObserver(
        this, workspace::kPrepareImageNotification, [this](const ui::Notification& n) { prepareImage(n); });
}

QuillonView::~QuillonView() {
    ui::cancelPreviousPerformRequests(this);
    auto& center = ui::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    // The save's jobs read the panes: they go before the panes do.
    delete m_saveAndCopy;
    m_saveAndCopy = nullptr;
    delete m_accessoryView.data();
    // The scribble pane's worker reads the result pane through its link: the scribble pane goes first.
    delete m_rectangleMarkerView;
    m_rectangleMarkerView = nullptr;
    delete m_scribbleView;
    m_scribbleView = nullptr;
    delete m_showImageView;
    m_showImageView = nullptr;
}

// ---- the view tree --------------------------------------------------------------------------------------

QPushButton* QuillonView::makeToolButton(int tag, const QString& picture, const QString& toolTip) {
    auto* button = new QPushButton(m_leftActionBgView);
    button->setFlat(true);
    button->setFixedSize(kToolButtonSide, kToolButtonSide);
    button->setIconSize(QSize(kToolButtonSide - 4, kToolButtonSide - 4));
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    if (tag != 0) button->setProperty(kTagProperty, tag);
    setButtonPicture(button, picture);
    return button;
}

void QuillonView::buildInterface() {
    m_canvasCover = new workspace::CanvasCover(this); // first: under every other view
    m_leftActionBgView = new QWidget(this);
    m_leftActionBgView->setObjectName(QStringLiteral("toolColumn"));

    auto* open = makeToolButton(0, QStringLiteral("mat-open.png"), tr("Open..."));
    connect(open, &QPushButton::clicked, this, &QuillonView::onOpen);
    auto* save = makeToolButton(0, QStringLiteral("mat-save.png"), tr("Save..."));
    connect(save, &QPushButton::clicked, this, &QuillonView::onSave);
    const struct {
        int tag;
        const char* picture;
        const char* tip;
        void (QuillonView::*action)(QObject*);
    } tools[] = {{kRectangleTag, "mat-rec.png", "Target rectangle", &QuillonView::onRectangle},
                 {kTransparentTag, "mat-alpha.png", "Fine-tuning", &QuillonView::onTransparent},
                 {kForegroundTag, "mat-green.png", "Keep (green brush)", &QuillonView::onForegroundBrush},
                 {kBackgroundTag, "mat-red.png", "Remove (red brush)", &QuillonView::onBackgroundBrush},
                 {kEraserTag, "mat-eraser.png", "Eraser", &QuillonView::onEraser}};
    for (const auto& tool : tools) {
        QPushButton* button = makeToolButton(tool.tag, QString::fromLatin1(tool.picture), tr(tool.tip));
        const auto action = tool.action;
        connect(button, &QPushButton::clicked, this, [this, button, action] { (this->*action)(button); });
    }
    auto* clear = makeToolButton(0, QStringLiteral("mat-clear.png"), tr("Clear"));
    connect(clear, &QPushButton::clicked, this, &QuillonView::onClear);
    m_moveRectangleBtn = makeToolButton(0, QStringLiteral("mat-move.png"), tr("Move the rectangle"));
    connect(m_moveRectangleBtn, &QPushButton::clicked, this, &QuillonView::onMoveRectangle);
    m_panBtn = makeToolButton(0, QStringLiteral("mat-pan.png"), tr("Pan"));
    connect(m_panBtn, &QPushButton::clicked, this, &QuillonView::onPan);

    auto* radius = new FloatSlider(m_leftActionBgView);
    radius->setOrientation(Qt::Vertical);
    radius->setProperty(kTagProperty, kRadiusSliderTag);
    radius->setMinValue(kRadiusMin);
    radius->setMaxValue(kRadiusMax);
    radius->setDoubleValue(kRadiusStart);
    radius->setToolTip(tr("Brush size"));
    connect(radius, &FloatSlider::moved, this, [this] { onRadius(); });

    auto* tutorial = makeToolButton(0, QStringLiteral("mat-help.png"), tr("Tutorial"));
    tutorial->setObjectName(QStringLiteral("tutorialButton"));
    connect(tutorial, &QPushButton::clicked, this, &QuillonView::onTutorial);
    m_versionLabel = new QLabel(m_leftActionBgView);
    m_versionLabel->setAlignment(Qt::AlignCenter);

    // The two panes inside their drop targets; the rectangle and the hint panels over the scribble pane.
    m_dragDropView = new DragDropImageView(this);
    m_scribbleView = new ScribbleView(m_dragDropView);
    m_rectangleMarkerView = new RectangleMarkerView(m_dragDropView);
    m_rectangleMarkerView->hide();
    m_imageViewLeftBg = new QWidget(m_dragDropView);
    m_imageViewLeftBg->setObjectName(QStringLiteral("emptyPane"));
    m_imageViewLeftBg->setAutoFillBackground(true);
    m_imageViewLeftBg->setPalette(QPalette(QColor(236, 236, 236)));
    auto* leftHint = new QLabel(tr("Drop a photo here, paste one, or choose File > Open..."), m_dragDropView);
    m_helpLeftView = leftHint;
    m_dragDropBgView = new DragDropBackgroundImageView(this);
    m_showImageView = new ShowImageView(m_dragDropBgView);
    auto* rightHint = new QLabel(tr("The cut-out shows here. Drop a photo here to use it as the background."),
                                 m_dragDropBgView);
    m_helpRightView = rightHint;
    for (QLabel* hint : {leftHint, rightHint}) {
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
    }
    for (QWidget* passive : {m_imageViewLeftBg, m_helpLeftView, m_helpRightView})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The status line over the bottom of the scribble pane.
    m_statusBgImageView = new QLabel(this);
    m_statusBgImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusProgress = new QProgressBar(this);
    m_statusProgress->setRange(0, 0);
    m_statusProgress->setTextVisible(false);
    m_infoLabel = new QLabel(this);
    // The mode's instruction takes the clicks on it (and does nothing with them): passed on to the
    // scribble pane, a click on it with a brush would paint a stroke where nothing shows it, which the next
    // undo would take back instead of the user's last visible one. A fitted photo lies below it.
    m_statusInfoLabel = new QLabel(this);
    m_statusInfoLabel->setWordWrap(true);
    m_statusInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_sliderZoom = new FloatSlider(this);
    connect(m_sliderZoom, &FloatSlider::moved, this, [this] { onZoomSlider(); });
    m_zoomLabel = new QLabel(this);
    m_fitBtn = makeToolButton(0, QStringLiteral("mat-fit.png"), tr("Zoom to Fit"));
    m_fitBtn->setParent(this);
    connect(m_fitBtn, &QPushButton::clicked, this, &QuillonView::onFitToView);
    m_normalBtn = makeToolButton(0, QStringLiteral("mat-normal.png"), tr("Normal View"));
    m_normalBtn->setParent(this);
    connect(m_normalBtn, &QPushButton::clicked, this, &QuillonView::onNormalView);
    for (QPushButton* button : {m_fitBtn, m_normalBtn}) button->setFixedSize(26, 26);
    m_sliderZoom->hide();
    m_zoomLabel->hide();
    layoutInterface();
}

void QuillonView::layoutInterface() {
    const int w = width(), h = height();
    const int paneWidth = std::max(0, (w - kToolColumnWidth) / 2);
    m_leftActionBgView->setGeometry(0, 0, kToolColumnWidth, h);
    layoutToolColumn();

    const QRect scribble(kToolColumnWidth, 0, paneWidth, h);
    m_canvasCover->setGeometry(rect());
    m_canvasCover->setOpening(scribble);
    const QRect result(kToolColumnWidth + paneWidth, 0, w - kToolColumnWidth - paneWidth, h);
    m_dragDropView->setGeometry(scribble);
    m_dragDropBgView->setGeometry(result);
    for (QWidget* child :
         std::initializer_list<QWidget*>{m_scribbleView, m_rectangleMarkerView, m_imageViewLeftBg})
        if (child && child->parentWidget() == m_dragDropView) child->setGeometry(0, 0, paneWidth, h);
    if (m_showImageView && m_showImageView->parentWidget() == m_dragDropBgView)
        m_showImageView->setGeometry(0, 0, result.width(), h);
    m_helpLeftView->setGeometry(20, h / 2 - 40, std::max(0, paneWidth - 40), 80);
    m_helpRightView->setGeometry(20, h / 2 - 40, std::max(0, result.width() - 40), 80);

    // The status line: the spinner and the running work, then the zoom controls at the right. In a narrow
    // pane the zoom slider shortens; what no longer fits in the pane goes out of sight below the window,
    // keeping its own shown or hidden state.
    const int top = h - kStatusLineHeight, mid = top + kStatusLineHeight / 2;
    m_statusBgImageView->setGeometry(scribble.x(), top, paneWidth, kStatusLineHeight);
    const int left = scribble.x() + 8;
    int right = scribble.x() + paneWidth - 6;
    const auto pack = [&](QWidget* control, int width, int minWidth, int height, int gap) {
        const int shown = std::min(width, right - left);
        if (shown < minWidth) {
            control->setGeometry(QRect(QPoint(scribble.x(), h), QSize(width, height)));
            return;
        }
        right -= shown;
        control->setGeometry(right, mid - height / 2, shown, height);
        right -= gap;
    };
    pack(m_normalBtn, 26, 26, 26, 2);
    pack(m_fitBtn, 26, 26, 26, 2);
    pack(m_zoomLabel, 44, 44, 20, 4);
    pack(m_sliderZoom, 86, 30, 20, 0);
    m_statusProgress->setGeometry(left, mid - 6, std::clamp(right - left, 0, 40), 12);
    m_infoLabel->setGeometry(left + 46, mid - 10, std::max(0, right - left - 52), 20);
    // The mode's instruction along the top of the scribble pane.
    m_statusInfoLabel->setGeometry(scribble.x() + 8, 4, std::max(0, paneWidth - 16), kInstructionHeight);
    fitStatusInfoLabel();
    if (m_bSetUp) drawStatusLinePicture();
}

void QuillonView::layoutToolColumn() {
    QList<QPushButton*> tools = m_leftActionBgView->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    auto* tutorial = m_leftActionBgView->findChild<QPushButton*>(QStringLiteral("tutorialButton"));
    tools.removeAll(tutorial);
    const int h = m_leftActionBgView->height();
    const workspace::ToolColumnLayout column =
        workspace::toolColumnLayout(kToolColumnWidth, h, int(tools.size()));
    // What does not fit goes below the column's edge, out of sight, and keeps its own shown or hidden state
    // (the move toggle's follows the mode).
    const int side = column.buttonSide;
    for (qsizetype i = 0; i < tools.size(); ++i) {
        tools[i]->setFixedSize(side, side);
        tools[i]->setIconSize(QSize(side - 4, side - 4));
        workspace::placeOrPutAway(tools[i], column.tools.value(i), QSize(side, side));
    }
    if (tutorial) {
        tutorial->setFixedSize(side, side);
        tutorial->setIconSize(QSize(side - 4, side - 4));
        workspace::placeOrPutAway(tutorial, column.tutorial, QSize(side, side));
    }
    if (QWidget* radius = viewWithTagIn(m_leftActionBgView, kRadiusSliderTag))
        workspace::placeOrPutAway(radius, column.slider, QSize(20, 40));
    workspace::placeOrPutAway(m_versionLabel, column.version, QSize(kToolColumnWidth, 20));
}

void QuillonView::fitStatusInfoLabel() {
    const int width = m_statusInfoLabel->width();
    // Every line of the text, as far as the pane reaches down to the status line.
    const int wanted = std::max(kInstructionHeight, m_statusInfoLabel->heightForWidth(width));
    m_statusInfoLabel->resize(width, std::min(wanted, instructionRoom()));
}

int QuillonView::instructionRoom() const {
    return std::max(0, height() - m_statusInfoLabel->y() - kStatusLineHeight);
}

int QuillonView::instructionHeight() const {
    // Measured once for each width, room and font: the scribble pane's geometry, which asks for it, is
    // made on every pointer event of a stroke.
    MeasuredInstruction& m = m_measuredInstruction;
    const int width = m_statusInfoLabel->width(), room = instructionRoom();
    const QFont font = m_statusInfoLabel->font();
    if (m.width == width && m.room == room && m.font == font) return m.height;
    // Measured as the label measures its plain text when it wraps words.
    const QFontMetrics metrics(font);
    const QRect bounds(0, 0, width, std::max(1, room));
    int tallest = kInstructionHeight;
    for (const QString& text : {rectangleText(), fineTuningText()})
        tallest = std::max(
            tallest,
            metrics.boundingRect(bounds, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text).height());
    m = {width, room, font, std::min(tallest, room)};
    return m.height;
}

workspace::CoveredBands QuillonView::coveredBands() const {
    // Both panes show the photo at the same place: the instruction (the scribble pane's) and the algorithm
    // switch (the result pane's) along the top, the status line and the result pane's controls along the
    // bottom.
    double top = m_statusInfoLabel->y() + instructionHeight();
    if (m_showImageView) {
        const QRect algorithmSwitch = m_showImageView->segmentedControl()->geometry();
        // A switch put away for want of room lies below the pane's controls.
        if (algorithmSwitch.bottom() < m_showImageView->height() - ShowImageView::kControlBand)
            top = std::max(top, double(algorithmSwitch.bottom() + 1));
    }
    return {top, double(std::max(kStatusLineHeight, kResultControlsHeight))};
}

void QuillonView::resizeEvent(QResizeEvent*) { layoutInterface(); }

QWidget* QuillonView::viewWithTag(int tag) const {
    if (QWidget* found = viewWithTagIn(this, tag)) return found;
    return viewWithTagIn(m_accessoryView, tag);
}

void QuillonView::setButtonPicture(QWidget* control, const QString& picture) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) return;
    const QImage image = myLibraryImageNamed(picture);
    button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    button->setProperty("picture", picture);
}

// ---- set-up ---------------------------------------------------------------------------------------------

void QuillonView::awakeFromNib() {
    initData();
    ui::traceMilestone("set-up delay start");
    ui::performAfterDelay(this, kInitViewDelay, [this] {
        ui::traceMilestone("set-up delay end");
        initView();
    });
}

void QuillonView::initData() {
    m_trackingAreaRect = QRect();
    delete m_accessoryView.data();
    m_accessoryView = nullptr;
    m_DWContext = nullptr;
    m_pParentWindow = nullptr;
    m_fScale = 1.0f;
    m_pluginID = 0;
}

void QuillonView::initView() {
    if (m_bSetUp) return; // the menus and observers go in once
    m_zoomLabel->clear();
    m_infoLabel->clear();
    m_statusInfoLabel->clear();
    m_versionLabel->setText(QStringLiteral("v%1").arg(ui::infoValue(QStringLiteral("CFBundleVersion"))));
    m_statusProgress->hide();
    m_leftActionBgView->setAutoFillBackground(true);
    m_leftActionBgView->setPalette(QPalette(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.4f)));
    m_bSetUp = true;
    drawStatusLinePicture();
    makeMissingPanes();
    crossLink();
    if (!m_accessoryView) buildAccessoryView();
    insertMenus();
    addObservers();
    ui::traceMilestone("workspace ready");
    ui::NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(workspace::kQuillonViewReadyNotification), this);
}

void QuillonView::drawStatusLinePicture() {
    const QSize size = m_statusBgImageView->size();
    if (size.isEmpty()) return;
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square top corners, bottom corners rounded by 4 points.
    constexpr qreal r = 4;
    const qreal w = size.width(), h = size.height();
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, h - r);
    path.arcTo(w - 2 * r, h - 2 * r, 2 * r, 2 * r, 0, -90);
    path.lineTo(r, h);
    path.arcTo(0, h - 2 * r, 2 * r, 2 * r, 270, -90);
    path.closeSubpath();
    painter.fillPath(path, QColor(221, 221, 221));
    painter.end();
    m_statusBgImageView->setPixmap(picture);
}

void QuillonView::makeMissingPanes() {
    // A pane the tree does not hold is made bare, outside the tree, so the links below stay valid.
    if (!m_scribbleView) m_scribbleView = new ScribbleView;
    if (!m_showImageView) m_showImageView = new ShowImageView;
    if (!m_dragDropView) m_dragDropView = new DragDropImageView;
    if (!m_dragDropBgView) m_dragDropBgView = new DragDropBackgroundImageView;
    if (!m_rectangleMarkerView) m_rectangleMarkerView = new RectangleMarkerView;
}

void QuillonView::crossLink() {
    if (!m_showImageLink) m_showImageLink = std::make_unique<workspace::ShowImageViewLink>(m_showImageView);
    if (!m_rectangleLink)
        m_rectangleLink = std::make_unique<workspace::RectangleMarkerViewLink>(m_rectangleMarkerView);
    if (!m_workspaceLink) m_workspaceLink = std::make_unique<workspace::QuillonViewLink>(this);
    m_scribbleView->setShowImageView(m_showImageLink.get());
    m_scribbleView->setRectangleMarkerView(m_rectangleLink.get());
    m_scribbleView->setWorkspaceView(m_workspaceLink.get());
    m_showImageView->setScribbleView(m_scribbleView);
    m_rectangleMarkerView->setScribbleView(m_scribbleView);
    m_saveAndCopy->setPanes(m_scribbleView, m_showImageView);
}

void QuillonView::buildAccessoryView() {
    auto* accessory = new QWidget;
    accessory->setFixedSize(423, 58);
    auto* popup = new QComboBox(accessory);
    popup->setGeometry(167, 58 - 18 - 21, 173, 21);
    popup->addItems(SaveAndCopy::formatTitles());
    popup->setCurrentIndex(0);
    popup->setProperty(kTagProperty, kFormatPopupTag);
    auto* label = new QLabel(tr("Format:"), accessory);
    label->setGeometry(90, 58 - 20 - 19, 68, 19);
    m_accessoryView = accessory;
    m_saveAndCopy->setAccessoryView(accessory, popup);
}

// ---- menus ----------------------------------------------------------------------------------------------

QMenuBar* QuillonView::mainMenu() const {
    QWidget* host = m_pParentWindow ? m_pParentWindow.data() : window();
    if (auto* main = qobject_cast<QMainWindow*>(host)) return main->menuBar();
    return host ? host->findChild<QMenuBar*>() : nullptr;
}

void QuillonView::insertMenus() {
    QMenuBar* bar = mainMenu();
    if (bar == nullptr) return;
    // Each command reaches this view only while it lives: the items stay in the host's menu bar.
    const auto item = [this](QMenu* menu, const QString& title, const QKeySequence& key,
                             void (QuillonView::*action)()) {
        auto* a = new QAction(title, menu);
        a->setShortcut(key);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    const QList<QAction*> main = bar->actions();
    if (main.size() < 2 || main[1]->menu() == nullptr) return;
    QMenu* edit = main[1]->menu();
    const QList<QAction*> editItems = edit->actions();
    QAction* before = editItems.size() > 1 ? editItems[1] : nullptr;
    edit->insertAction(before,
                       item(edit, tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &QuillonView::onUndo));
    edit->insertAction(
        before, item(edit, tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &QuillonView::onRedo));
    edit->insertSeparator(before);
    edit->insertAction(before, item(edit, tr("Copy to Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                    &QuillonView::onCopyToClipboard));
    edit->insertAction(before,
                       item(edit, tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &QuillonView::onPaste));

    auto* file = new QMenu(tr("File"), bar);
    file->addAction(item(file, tr("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), &QuillonView::onOpen));
    file->addAction(item(file, tr("Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), &QuillonView::onSave));
    QList<QAction*> now = bar->actions();
    bar->insertMenu(now.value(now.size() - 3), file);

    auto* view = new QMenu(tr("View"), bar);
    view->addAction(
        item(view, tr("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), &QuillonView::onZoomOut));
    view->addAction(item(view, tr("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Plus), &QuillonView::onZoomIn));
    view->addSeparator();
    view->addAction(
        item(view, tr("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_0), &QuillonView::onFitToView));
    view->addAction(
        item(view, tr("Normal View"), QKeySequence(Qt::CTRL | Qt::Key_1), &QuillonView::onNormalView));
    now = bar->actions();
    bar->insertMenu(now.value(now.size() - 2), view);
}

// ---- notifications and the status line ------------------------------------------------------------------

void QuillonView::addObservers() {
    if (m_bObserving) return;
    m_bObserving = true;
    auto& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, workspace::kOpenImageNotification,
                       [this](const ui::Notification& n) { openImage(n); });
    center.addObserver(this, workspace::kSetZoomNotification,
                       [this](const ui::Notification& n) { setZoomLabel(n); });
    center.addObserver(this, workspace::kRefreshInfoStatusNotification,
                       [this](const ui::Notification& n) { refreshInfoStatus(n); });
    center.addObserver(this, workspace::kCutOutFailedNotification,
                       [this](const ui::Notification& n) { cutOutFailed(n); });
    // "saveOriginalImage" is observed by the save itself (SaveAndCopy).
}

void QuillonView::refreshInfoStatus(const ui::Notification& notification) {
    const QString text = notification.value.toString();
    const QPointer<QuillonView> self(this);
    ui::performOnMainThread(
        [self, text] {
            if (self) self->dealRefreshInfoStatus(text);
        },
        false);
}

void QuillonView::cutOutFailed(const ui::Notification& notification) {
    const QString message = notification.value.toString();
    const QString reason = notification.userInfo.value(workspace::kFailureDetailKey).toString();
    const QPointer<QuillonView> self(this);
    ui::performOnMainThread(
        [self, message, reason] {
            if (!self) return;
            if (self->m_alert && self->m_alert->isVisible() && self->m_alert->text() == message) return;
            self->showAlert(message, reason);
        },
        false);
}

void QuillonView::dealRefreshInfoStatus(const QString& text) {
    // While a new photo is being read, the open photo's jobs do not take the status line from it.
    if (m_scribbleView && m_scribbleView->isPreparingImport() && !m_infoLabel->text().isEmpty() &&
        text != m_infoLabel->text())
        return;
    m_infoLabel->setText(text);
    const bool empty = text.isEmpty();
    m_statusProgress->setVisible(!empty);
    m_infoLabel->setVisible(!empty);
    // An indeterminate bar turns while shown; a determinate one is still.
    m_statusProgress->setRange(0, empty ? 1 : 0);
}

// ---- the controller's wiring ----------------------------------------------------------------------------

void QuillonView::setDWContext(void* context) {
    m_DWContext = context;
    if (m_scribbleView) m_scribbleView->setDWContext(context);
    onForegroundBrush(nullptr);
}

void QuillonView::setPluginID(int pluginID) {
    m_pluginID = pluginID;
    if (m_scribbleView) m_scribbleView->setPluginID(pluginID);
}

void QuillonView::viewDidResize(const QSizeF& oldSize, const QSizeF& newSize) {
    updateTrackingArea();
    if (!m_scribbleView) return;
    m_scribbleView->resizeScribbleView((newSize.width() - oldSize.width()) * 0.5,
                                       newSize.height() - oldSize.height());
    // A photo fitted again has a new fit, and its zoom new limits.
    showFittedZoomRange();
}

void QuillonView::addTrackingArea() {
    if (!m_scribbleView || !m_showImageView) return;
    // A view that is not shown yet has not laid out its new size: the panes are measured as laid out.
    layoutInterface();
    m_showImageView->layoutControls();
    QWidget* top = window();
    m_trackingOrigin = mapTo(top, QPoint(0, 0));
    const auto area = [&](QWidget* pane, int inset) {
        const QPoint corner = pane->mapTo(top, QPoint(0, 0));
        // The scribble pane's size for both areas; each leaves out a band along its pane's bottom.
        return QRect(corner.x(), corner.y() + (pane->height() - m_scribbleView->height()),
                     m_scribbleView->width(), std::max(0, m_scribbleView->height() - inset));
    };
    m_trackingAreas << area(m_scribbleView, kStatusLineHeight)
                    << area(m_showImageView, kResultControlsHeight);
    m_showImageView->addTrackingArea();
    m_trackingAreas << m_showImageView->trackingAreas().value(0);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    setMouseTracking(true);
}

void QuillonView::updateTrackingArea() {
    m_trackingAreas.clear();
    m_hoveredArea = -1;
    if (m_showImageView) m_showImageView->removeTrackingAreas();
    addTrackingArea();
}

// ---- mouse events on the view itself --------------------------------------------------------------------

void QuillonView::mousePressEvent(QMouseEvent* event) {
    // A right press goes on to the host view beneath; a left one ends here.
    if (event->button() == Qt::RightButton) event->ignore();
}

void QuillonView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::RightButton) {
        event->ignore();
        if (m_scribbleView) {
            m_scribbleView->canvasPanned();
            m_scribbleView->changeShowImageRect();
        }
        ui::NotificationCenter::defaultCenter().postNotification(
            workspace::kChangeGrabcutViewFrameNotification);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (m_rectangleMarkerView && m_rectangleMarkerView->getResponserViewTag() != -1)
            ui::NotificationCenter::defaultCenter().postNotification(workspace::kMouseRangeOutNotification);
        return;
    }
    event->ignore();
    trackMouse(event->scenePosition());
}

void QuillonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return event->ignore();
    if (m_scribbleView && m_scribbleView->beResponsingMouseEvents()) m_scribbleView->mouseUp();
}

void QuillonView::wheelEvent(QWheelEvent*) {}

bool QuillonView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && watched != this) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton) trackMouse(move->scenePosition());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- save and copy --------------------------------------------------------------------------------------

void QuillonView::onSave() { m_saveAndCopy->onSave(); }
void QuillonView::onCopyToClipboard() { m_saveAndCopy->onCopyToClipboard(); }
void QuillonView::changeFileFormat() { m_saveAndCopy->changeFileFormat(); }
QString QuillonView::getFileFormat() const { return m_saveAndCopy->getFileFormat(); }
void QuillonView::dealSaveImage(const QString& path) { m_saveAndCopy->dealSaveImage(path); }
void QuillonView::saveOriginalImageOnMainThread() { m_saveAndCopy->saveOriginalImageOnMainThread(); }
void QuillonView::updateSaveProgressWindow(int percent) { m_saveAndCopy->updateSaveProgressWindow(percent); }
QString QuillonView::saveFilePath() const { return m_saveAndCopy->saveFilePath(); }

// ---- alerts and the rating prompt -----------------------------------------------------------------------

void QuillonView::showAlert(const QString& text, const QString& informative, const QString& detail) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, window());
    alert->setInformativeText(informative);
    alert->setDetailedText(detail);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

QString QuillonView::rateKey() {
    return QStringLiteral("Rate%1%2")
        .arg(ui::infoValue(QStringLiteral("CFBundleName")), ui::infoValue(QStringLiteral("CFBundleVersion")));
}

void QuillonView::alertRate() {
    const QString key = rateKey();
    if (ui::UserDefaults::standard().boolForKey(key)) return;
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QString(), localized("Rate the app please"),
                                  QMessageBox::NoButton, window());
    alert->setInformativeText(localized("If you enjoy using this app, would you mind taking a moment to rate "
                                        "it? Thanks for your support!"));
    QPushButton* rate = alert->addButton(localized("Rate it now"), QMessageBox::AcceptRole);
    QPushButton* never = alert->addButton(localized("No, thanks"), QMessageBox::RejectRole);
    alert->addButton(localized("Remind me later"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(rate);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::buttonClicked, this, [key, rate, never](QAbstractButton* button) {
        if (button != rate && button != never) return;
        ui::UserDefaults::standard().setBool(key, true);
        if (button == rate) QDesktopServices::openUrl(QUrl(QString::fromLatin1(kStorePage)));
    });
    m_alert = alert;
    alert->open();
}
