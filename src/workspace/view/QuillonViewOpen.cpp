// The roads of a photo into the workspace: the open panel, the clipboard (written first as a PNG file in
// the workspace's temporary folder), a drop and the host's open-file request (both "openImage"). Each
// road prepares the view and imports the file a moment later, so the status line shows before the
// import blocks the main thread.
//
// An import waits while a full-size save is under way: importing would cancel the save's job, and the
// save would then write nothing while its sheet stayed up.
#include "view/QuillonView.h"

#include "result/SaveAndCopy.h"
#include "result/SaveProgressSheet.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "widgets/FloatSlider.h"
#include "workspace_notifications.h"

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/bundle.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

QString importingText() { return QStringLiteral("Image is being imported."); }

// The last picture the clipboard holds: its image, or else the last of its local files that is one.
QImage lastClipboardImage(const QMimeData* data) {
    if (data == nullptr) return {};
    const QList<QUrl> urls = data->urls();
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) {
        if (!it->isLocalFile()) continue;
        const QString path = it->toLocalFile();
        if (!imaging::hasImageFileType(path.toStdString())) continue;
        QImage image(path);
        if (!image.isNull()) return image;
    }
    if (data->hasImage()) return qvariant_cast<QImage>(data->imageData());
    return {};
}

// Writes `image` as the PNG file "pasted.png" of the workspace's temporary folder, replacing the one of an
// earlier paste; its path, or "" with the reason in `error`.
QString writePastedImage(const QImage& image, std::string& error) {
    const std::string folder = workspace::photoImageResizeFolder();
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
        error = "the temporary folder cannot be made";
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) {
        error = "the picture cannot be encoded";
        return {};
    }
    const std::string path = folder + "/pasted.png";
    std::error_code removed;
    std::filesystem::remove(path, removed);
    if (!imaging::writeFileAtomically(path, std::vector<unsigned char>(png.begin(), png.end()), &error))
        return {};
    return QString::fromStdString(path);
}

} // namespace

workspace::ZoomRange workspace::zoomSliderRange(float scale) {
    return {std::min(0.5f * scale, 1.0f), std::max(6.0f * scale, 1.0f)};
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

void QuillonView::openImage(const ui::Notification& notification) {
    const QStringList paths =
        notification.userInfo.value(QString::fromLatin1(workspace::kFileNamesKey)).toStringList();
    if (paths.isEmpty()) return;
    const QString& path = paths.first();
    if (!QFileInfo::exists(path) || !imaging::hasImageFileType(path.toStdString())) return;
    startImport(path);
}

void QuillonView::onPaste() {
    const QImage image = lastClipboardImage(QApplication::clipboard()->mimeData());
    if (image.isNull()) return;
    std::string error;
    const QString path = writePastedImage(image, error);
    if (path.isEmpty()) {
        showAlert(tr("The pasted picture could not be kept."), QString::fromStdString(error));
        return;
    }
    startImport(path);
}

void QuillonView::startImport(const QString& path) {
    m_helpLeftView->hide();
    m_helpRightView->hide();
    m_imageViewLeftBg->hide();
    m_zoomLabel->show();
    m_sliderZoom->show();
    dealRefreshInfoStatus(importingText());
    ui::traceMilestone("import delay start");
    ui::performAfterDelay(this, kImportDelay, [this, path] {
        ui::traceMilestone("import delay end");
        dealOpenImage(path);
    });
}

void QuillonView::dealOpenImage(const QString& path) {
    if (!m_scribbleView) return;
    const SaveProgressSheet* sheet = m_saveAndCopy->progressSheet();
    const bool saving = sheet && sheet->isVisible();
    const int result = saving ? ScribbleView::kImportBusy : m_scribbleView->importImage(path);
    if (result == ScribbleView::kImportBusy) {
        // Nothing changed: the save (or a cut that would not stop) is left to end first.
        dealRefreshInfoStatus(importingText());
        ui::performAfterDelay(this, kImportDelay, [this, path] { dealOpenImage(path); });
        return;
    }
    dealRefreshInfoStatus(QString());
    if (result == -1) {
        showDamagedPictureAlert();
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
    const float s = m_scribbleView->getCanvasScale();
    const workspace::ZoomRange range = workspace::zoomSliderRange(s);
    // The maximum first: every range holds 1, so the slider's range is never empty in between.
    m_sliderZoom->setMaxValue(range.maximum);
    m_sliderZoom->setMinValue(range.minimum);
    m_sliderZoom->setDoubleValue(s);
}

void QuillonView::showDamagedPictureAlert() {
    showAlert(tr("Attention"), tr("The picture is likely to be damaged, please import the correct picture."));
}

bool QuillonView::setMainWindowTitle(const QString& path) {
    QWidget* target = m_pParentWindow ? m_pParentWindow.data() : window();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target != nullptr)
        target->setWindowTitle(QStringLiteral("%1 - %2").arg(ui::infoValue(QStringLiteral("CFBundleName")),
                                                             QFileInfo(path).fileName()));
    return true;
}
