// The views are placed by hand (not by a layout) at fixed offsets from the window's edges; the info line
// lies over the web view, the check box and the Close button over the bottom bar, in that order.
#include "view/HelpWindow.h"

#include "view/BarPicture.h"
#include "view/TutorialWebViewLoader.h"
#include "workspace_notifications.h"

#include "platform/ui/bundle.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarHeight = 38;
constexpr int kInfoLineHeight = 50;
constexpr int kInfoFontPoints = 20;
constexpr int kCheckBoxX = 32;
constexpr int kCheckBoxWidth = 400;
// The Close button: its left edge this far from the window's right edge, its top this far above the
// window's bottom edge.
constexpr int kCloseFromRight = 105;
constexpr int kCloseFromBottom = 33;
constexpr int kCloseWidth = 60;
constexpr int kCloseHeight = 28;

} // namespace

const char* const HelpWindow::kLoadingText = "Opening the web page, please wait.";
const char* const HelpWindow::kNotConnectedText = "You Are Not Connected to the Internet";

void HelpWindow::runModalOver(const QRect& referenceFrame, bool hideCheckBox, QWidget* parent) {
    HelpWindow window(contentRectForFrame(referenceFrame), tutorialUrl(), parent);
    window.hideCheckButton(hideCheckBox);
    ui::traceMilestone("tutorial opened");
    ui::runModal(window);
}

// The window is inset a tenth of the frame on each side and truncated by integer division: a frame
// at (100, 50) sized 1000×600 gives a window at (200, 110) sized 800×480.
QRect HelpWindow::contentRectForFrame(const QRect& frame) {
    return QRect(frame.x() + frame.width() / 10, frame.y() + frame.height() / 10, frame.width() * 4 / 5,
                 frame.height() * 4 / 5);
}

QUrl HelpWindow::tutorialUrl() {
    const QString folder = ui::resourceFolder();
    // Without a resource folder the URL is empty and invalid, so initViews loads no page and the
    // loading text stays up.
    if (folder.isEmpty()) return {};
    return QUrl::fromLocalFile(folder + QStringLiteral("/tutorial/index.html"));
}

HelpWindow::HelpWindow(const QRect& contentRect, const QUrl& page, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setGeometry(contentRect);
    initViews(page);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::initViews(const QUrl& page) {
    setWindowTitle(QStringLiteral("%1 Tutorial").arg(ui::infoValue(QStringLiteral("CFBundleName"))));

    QString why;
    // A null result, with `why` filled in, means the library could not be loaded. A blank widget
    // then takes the view's place, so layoutViews and the accessors never meet a null pointer.
    m_urlView = workspace::createTutorialWebView(this, &why);
    m_bWebView = m_urlView != nullptr;
    if (m_bWebView) {
        // The first navigation means the page is on its way.
        connect(m_urlView, SIGNAL(loadFinished(bool)), this, SLOT(pageLoadFinished(bool)));
        connect(m_urlView, SIGNAL(navigationRequested()), this, SLOT(navigationRequested()));
    } else {
        std::fprintf(stderr, "The tutorial cannot be shown: %s\n", qPrintable(why));
        m_urlView = new QWidget(this);
    }

    // The info line is created after the web view, so as a later sibling it is stacked over it.
    m_textFieldShowConnectInfo = new QLabel(QString::fromUtf8(kLoadingText), this);
    QFont infoFont = m_textFieldShowConnectInfo->font();
    infoFont.setPointSize(kInfoFontPoints);
    m_textFieldShowConnectInfo->setFont(infoFont);
    m_textFieldShowConnectInfo->setAlignment(Qt::AlignCenter);

    // The bar is created before the check box and the Close button, so they are drawn over it.
    m_bottomBar = new QLabel(this);

    m_checkButton = new QCheckBox(QStringLiteral(" Don't show this on startup"), this);
    // `clicked` carries the box's state after the click, so a ticked box posts true.
    connect(m_checkButton, &QCheckBox::clicked, this, &HelpWindow::setHideHelpWindow);

    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setFlat(true);
    m_closeButton->setAutoDefault(false);
    const QString picture = ui::pathForResource(QStringLiteral("mat-close"), QStringLiteral("png"));
    // If the picture is missing, the button keeps its plain text "Close".
    if (!picture.isEmpty())
        m_closeButton->setStyleSheet(
            QStringLiteral("QPushButton { border-image: url(\"%1\"); }").arg(picture));
    connect(m_closeButton, &QPushButton::clicked, this, &HelpWindow::closeHelpWindow);

    // The geometry is set before the page is requested. Without a web view, the info line switches
    // straight to the not-connected text.
    layoutViews();
    if (!m_bWebView)
        m_textFieldShowConnectInfo->setText(QString::fromUtf8(kNotConnectedText));
    else if (page.isValid())
        m_urlView->setProperty("url", page);
}

void HelpWindow::layoutViews() {
    const int w = width();
    const int h = height();
    // This is clamped so that a window shorter than the bar gives a zero-height web view. The info
    // line is centred in the web area: with h = 480, webHeight = 442 and the line's top is (442 -
    // 50) / 2 = 196.
    const int webHeight = std::max(0, h - kBarHeight);
    m_urlView->setGeometry(0, 0, w, webHeight);
    m_textFieldShowConnectInfo->setGeometry(0, (webHeight - kInfoLineHeight) / 2, w, kInfoLineHeight);
    m_bottomBar->setGeometry(0, h - kBarHeight, w, kBarHeight);
    // The bar picture is redrawn at every layout so its rounded corners match the current width.
    m_bottomBar->setPixmap(QPixmap::fromImage(workspace::bottomRoundedBarPicture(QSize(w, kBarHeight))));
    m_checkButton->setGeometry(kCheckBoxX, h - kBarHeight, kCheckBoxWidth, kBarHeight);
    // For an 800×480 window the button lies at (695, 447), 60×28, inside the bar, which starts at
    // y = 442.
    m_closeButton->setGeometry(w - kCloseFromRight, h - kCloseFromBottom, kCloseWidth, kCloseHeight);
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    // The base handler runs first; layoutViews reads width() and height(), which already hold the
    // new size.
    QDialog::resizeEvent(event);
    layoutViews();
}

void HelpWindow::hideCheckButton(bool hide) { m_checkButton->setHidden(hide); }

void HelpWindow::setHideHelpWindow(bool hide) {
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kHideHelpWindowNotification, this,
                                                             QVariant(hide));
}

void HelpWindow::closeHelpWindow() { close(); }

void HelpWindow::done(int result) {
    // Whichever way the window closes, the page stops loading before the modal run ends.
    if (m_bWebView) QMetaObject::invokeMethod(m_urlView, "stop");
    QDialog::done(result);
}

// The first navigation hides the loading text before the page has finished loading.
void HelpWindow::navigationRequested() { m_textFieldShowConnectInfo->hide(); }

void HelpWindow::pageLoadFinished(bool ok) {
    ui::traceMilestone("tutorial page loaded");
    if (ok) {
        m_textFieldShowConnectInfo->hide();
        return;
    }
    // A failed load shows the line again with the not-connected text, even after a navigation hid
    // it.
    m_textFieldShowConnectInfo->setText(QString::fromUtf8(kNotConnectedText));
    m_textFieldShowConnectInfo->show();
}
