// The roads of a photo into the workspace: the open panel, the clipboard (written first as a PNG file in
// the workspace's temporary folder), a drop and the host's open-file request (both "openImage"). Each
// road prepares the view and imports the file a moment later. The photo is read, checked and decoded on a
// thread of its own while the window stays responsive (the status line's spinner turns); only then does it
// replace the open photo, and a photo that cannot be opened changes nothing but the alert it gives. Every
// picture, the clipboard's included, is read by the program's one decoder.
//
// An import waits while a save is under way, from the opening of its panel until its file is written: put
// in place earlier, the new photo would be saved under the name the panel proposed for the open one, or
// the save would fail for want of its cut-out, or lose its job to the import's stop. Only the newest
// prepared photo waits: it has replaced the ones before it.
#include "view/QuillonView.h"

#include "result/SaveAndCopy.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "widgets/FloatSlider.h"
#include "workspace_notifications.h"

#include "platform/imaging/imaging.h"
#include "platform/ui/bundle.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

QString importingText() { return QStringLiteral("Image is being imported."); }

// The clipboard's picture, as the paste decodes it later: the last of its local files whose name ends in
// an image type, else the bytes of the first picture type the decoder reads, else a picture this program
// put there itself. Nothing here reads a file: a path may name a pipe.
workspace::ClipboardPicture clipboardPicture(const QMimeData* data) {
    workspace::ClipboardPicture picture;
    if (data == nullptr) return picture;
    const QList<QUrl> urls = data->urls();
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) {
        if (!it->isLocalFile()) continue;
        const QString path = it->toLocalFile();
        if (!imaging::hasImageFileType(path.toStdString())) continue;
        picture.file = QFile::encodeName(path).toStdString();
        return picture;
    }
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        if (!imaging::hasImageFileType(format.mid(6).toStdString())) continue;
        const QByteArray bytes = data->data(format);
        if (bytes.isEmpty()) continue;
        picture.encoded.assign(bytes.begin(), bytes.end());
        return picture;
    }
    // An image object with no encoded form: put there by this program (another program's picture comes
    // with its encoded types above).
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32);
        if (!image.isNull())
            picture.image = cv::Mat(image.height(), image.width(), CV_8UC4,
                                    const_cast<uchar*>(image.constBits()), std::size_t(image.bytesPerLine()))
                                .clone();
    }
    return picture;
}

} // namespace

workspace::ZoomRange workspace::zoomSliderRange(float scale) {
    return {workspace::minimumScale(scale), workspace::maximumScale(scale)};
}

const QStringList& QuillonView::imageFileTypes() {
    static const QStringList types = [] {
        QStringList list;
        for (const std::string& type : imaging::imageFileTypes()) list << QString::fromStdString(type);
        return list;
    }();
    return types;
}

void QuillonView::onOpen() {
    if (!m_openPanel) {
        m_openPanel = new QFileDialog(window());
        m_openPanel->setOption(QFileDialog::DontUseNativeDialog);
        m_openPanel->setAcceptMode(QFileDialog::AcceptOpen);
        m_openPanel->setFileMode(QFileDialog::ExistingFile);
        m_openPanel->setWindowModality(Qt::WindowModal);
        QStringList patterns;
        for (const QString& type : imageFileTypes()) patterns << QStringLiteral("*.") + type;
        m_openPanel->setNameFilter(tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
        connect(m_openPanel, &QFileDialog::fileSelected, this, [this](const QString& path) {
            if (!path.isEmpty()) startImport(path);
        });
    }
    m_openPanel->open();
}

namespace {

// The file an "openImage" or "prepareImage" names: the first of its list, unless it is an existing file
// whose name ends in no image type ("" then). A missing file is taken all the same, so that its failure is
// told as any other's.
QString requestedFile(const ui::Notification& notification) {
    const QStringList paths =
        notification.userInfo.value(QString::fromLatin1(workspace::kFileNamesKey)).toStringList();
    if (paths.isEmpty()) return {};
    const QString& path = paths.first();
    if (QFileInfo::exists(path) && !imaging::hasImageFileType(path.toStdString())) return {};
    return path;
}

} // namespace

void QuillonView::openImage(const ui::Notification& notification) {
    const QString path = requestedFile(notification);
    if (!path.isEmpty()) startImport(path);
}

void QuillonView::prepareImage(const ui::Notification& notification) {
    const QString path = requestedFile(notification);
    if (!path.isEmpty() && m_scribbleView) m_scribbleView->prefetchImport(path);
}

void QuillonView::onPaste() {
    workspace::ClipboardPicture picture = clipboardPicture(QApplication::clipboard()->mimeData());
    if (picture.empty()) return;
    const QString pasted = QString::fromStdString(workspace::photoImageResizeFolder() + "/pasted.png");
    prepareImportView();
    ui::performAfterDelay(this, kImportDelay, [this, picture = std::move(picture), pasted]() mutable {
        if (!m_scribbleView) return;
        m_scribbleView->preparePaste(std::move(picture), pasted, [this, pasted] { adoptImport(pasted); });
    });
}

void QuillonView::prepareImportView() {
    m_helpLeftView->hide();
    m_helpRightView->hide();
    m_imageViewLeftBg->hide();
    m_zoomLabel->show();
    m_sliderZoom->show();
    dealRefreshInfoStatus(importingText());
}

void QuillonView::startImport(const QString& path) {
    prepareImportView();
    // The photo is prepared during the delay; the import step then only puts it in place.
    if (m_scribbleView) m_scribbleView->prefetchImport(path);
    ui::traceMilestone("import delay start");
    ui::performAfterDelay(this, kImportDelay, [this, path] {
        ui::traceMilestone("import delay end");
        dealOpenImage(path);
    });
}

void QuillonView::dealOpenImage(const QString& path) {
    if (!m_scribbleView) return;
    m_scribbleView->prepareImport(path, [this, path] { adoptImport(path); });
}

void QuillonView::adoptImport(const QString& path) { tryAdoptImport(path, ++m_adoption); }

void QuillonView::tryAdoptImport(const QString& path, unsigned adoption) {
    if (adoption != m_adoption) return; // a newer photo's adoption took over
    const bool saving = m_saveAndCopy->saveUnderWay();
    const int result = saving ? ScribbleView::kImportBusy : m_scribbleView->adoptPreparedPhoto(false);
    if (result == ScribbleView::kImportBusy) {
        // Nothing changed: the save (or a cut that would not stop) is left to end first.
        dealRefreshInfoStatus(importingText());
        ui::performAfterDelay(this, kImportDelay, [this, path, adoption] { tryAdoptImport(path, adoption); });
        return;
    }
    dealRefreshInfoStatus(QString());
    if (result == -1) {
        showImportFailure();
        return;
    }
    ui::traceMilestone("photo imported");
    setMainWindowTitle(path);
    QWidget* rectangleTool = viewWithTag(kRectangleTag);
    ui::traceMilestone("rectangle delay start");
    ui::performAfterDelay(this, kRectangleAfterImportDelay, [this, rectangleTool] {
        ui::traceMilestone("rectangle delay end");
        onRectangle(rectangleTool);
    });
    showFittedZoomRange();
}

namespace {

// `lines` with `reason` as a line of its own, unless it is one already.
QString withLine(const QString& lines, const QString& reason) {
    if (lines.split(QLatin1Char('\n')).contains(reason)) return lines;
    return lines.isEmpty() ? reason : lines + QLatin1Char('\n') + reason;
}

} // namespace

// The alert keeps its sentence for a picture that cannot be opened; the real reason is its detail. A
// picture that is not damaged but too small says so, its size and the minimum in sight. Pictures that fail
// the same way one after another while that alert is still open (several files handed over at once) add
// their reasons to it instead of stacking an alert each.
void QuillonView::showImportFailure() {
    const QString reason = m_scribbleView->importError();
    if (m_scribbleView->importCopyFailed()) {
        showAlert(tr("The picture could not be kept."), reason);
        return;
    }
    const bool open = m_alert && m_alert->isVisible();
    if (m_scribbleView->importTooSmall()) {
        const QString text = tr("The picture is too small to frame and cut out.");
        if (open && m_alert->text() == text)
            m_alert->setInformativeText(withLine(m_alert->informativeText(), reason));
        else
            showAlert(text, reason);
        return;
    }
    const QString sentence = tr("The picture is likely to be damaged, please import the correct picture.");
    if (open && m_alert->informativeText() == sentence)
        m_alert->setDetailedText(withLine(m_alert->detailedText(), reason));
    else
        showAlert(tr("Attention"), sentence, reason);
}

bool QuillonView::setMainWindowTitle(const QString& path) {
    QWidget* target = m_pParentWindow ? m_pParentWindow.data() : window();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target != nullptr)
        target->setWindowTitle(QStringLiteral("%1 - %2").arg(ui::infoValue(QStringLiteral("CFBundleName")),
                                                             QFileInfo(path).fileName()));
    return true;
}
