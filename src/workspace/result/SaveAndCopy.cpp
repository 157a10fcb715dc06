#include "result/SaveAndCopy.h"

#include "result/SaveProgressSheet.h"
#include "result/ShowImageView.h"
#include "scribble/ScribblePane.h"
#include "workspace_notifications.h"

#include "platform/imaging/atomic_file.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/user_defaults.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// Texts go through the translation table with themselves as keys: untranslated, they show as written.
QString localized(const char* text) { return QCoreApplication::translate("QuillonView", text); }

// `name` without the extension after its last dot (a leading dot starts the name, not an extension).
QString withoutExtension(const QString& name) {
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

constexpr int kIdlePollMs = 10;
// A save of a photo used at its own size shows its sheet only when its matte takes this long to complete.
constexpr double kWorkingSaveSheetDelay = 0.3;

// `name` with its extension replaced by `extension` (or given it, when it has none).
QString withExtension(const QString& name, const QString& extension) {
    return withoutExtension(name) + QLatin1Char('.') + extension;
}

// The save panel. The format popup decides the file's extension, so before the panel checks the chosen
// name (and asks whether to replace an existing file) the name field gets that extension: the file the
// panel confirms is the file the save writes.
class SavePanel : public QFileDialog {
public:
    SavePanel(QWidget* parent, std::function<QString()> extension)
        : QFileDialog(parent), m_extension(std::move(extension)) {}

    void accept() override {
        const QStringList files = selectedFiles();
        auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A folder's name opens the folder, as the panel does it.
        if (files.size() == 1 && nameField && !nameField->text().isEmpty() && !QFileInfo(files[0]).isDir()) {
            const QString extension = m_extension();
            if (!extension.isEmpty()) {
                // The panel selects the listed file that the field names and, unless the field has the
                // focus, writes every selected name back into it: a file selected before would then
                // come first again.
                const QString name = SaveAndCopy::savedFileName(nameField->text(), extension);
                for (auto* view : findChildren<QAbstractItemView*>()) view->clearSelection();
                nameField->setText(name);
            }
        }
        QFileDialog::accept();
    }

private:
    std::function<QString()> m_extension;
};

} // namespace

const QStringList& SaveAndCopy::formatTitles() {
    static const QStringList titles = {QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("BMP"),
                                       QStringLiteral("TIFF"), QStringLiteral("GIF")};
    return titles;
}

QString SaveAndCopy::extensionForFormat(const QString& title) {
    const QString lower = title.toLower();
    return lower == QLatin1String("jpeg") ? QStringLiteral("jpg") : lower;
}

QString SaveAndCopy::savedFileName(const QString& typed, const QString& extension) {
    const QStringList own = resultExtensions(resultFormatForExtension(extension));
    return own.contains(fileExtension(typed)) ? typed : withExtension(typed, extension);
}

QString SaveAndCopy::waitText() {
    return localized("It may take a few minutes to save big files, please wait!");
}
QString SaveAndCopy::successText() { return localized("Save successfully"); }
QString SaveAndCopy::failureText() { return localized("The file could not be saved."); }
QString SaveAndCopy::busyText() { return localized("The object is being cut out. Please wait a moment."); }

SaveAndCopy::SaveAndCopy(QWidget* view) : QObject(view), m_view(view) {
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(kIdlePollMs);
    ui::NotificationCenter::defaultCenter().addObserver(
        this, workspace::kSaveOriginalImageNotification,
        [this](const ui::Notification& n) { saveOriginalImage(n); });
    ui::NotificationCenter::defaultCenter().addObserver(
        this, workspace::kSaveOriginalImageFailedNotification,
        [this](const ui::Notification& n) { saveOriginalImageFailed(n); });
}

SaveAndCopy::~SaveAndCopy() {
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    ui::cancelPreviousPerformRequests(this);
}

void SaveAndCopy::setPanes(ScribblePane* scribbleView, ShowImageView* showImageView) {
    m_scribbleView = scribbleView;
    m_showImageView = showImageView;
}

void SaveAndCopy::setAccessoryView(QWidget* accessory, QComboBox* popup) {
    m_accessory = accessory;
    m_formatPopup = popup;
}

QString SaveAndCopy::saveFilePath() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_sSaveFilePath;
}

void SaveAndCopy::setSaveFilePath(const QString& path) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sSaveFilePath = path;
}

ui::UserDefaults& SaveAndCopy::userDefaults() const {
    return m_defaults ? *m_defaults : ui::UserDefaults::standard();
}

// --- Commands ---

bool SaveAndCopy::refusesWhileBusy() {
    if (m_scribbleView->isEndThreadStatus()) return false;
    showAlert(QString(), busyText());
    return true;
}

void SaveAndCopy::onSave() {
    if (!m_scribbleView || m_scribbleView->getCanvasScale() <= 0 || refusesWhileBusy()) return;
    openSavePanel();
}

void SaveAndCopy::onCopyToClipboard() {
    if (!m_scribbleView || m_scribbleView->getCanvasScale() <= 0 || refusesWhileBusy()) return;
    if (m_showImageView) m_showImageView->copyToClipboard();
}

void SaveAndCopy::openSavePanel() {
    if (!m_panel) {
        m_panel = new SavePanel(m_view->window(), [this] { return getFileFormat(); });
        m_panel->setOption(QFileDialog::DontUseNativeDialog);
        m_panel->setAcceptMode(QFileDialog::AcceptSave);
        m_panel->setFileMode(QFileDialog::AnyFile);
        m_panel->setWindowModality(Qt::WindowModal);
        auto* grid = qobject_cast<QGridLayout*>(m_panel->layout());
        if (m_accessory && m_formatPopup) {
            if (grid) grid->addWidget(m_accessory, grid->rowCount(), 0, 1, -1);
        } else {
            m_formatPopup = new QComboBox(m_panel);
            m_formatPopup->addItems(formatTitles());
            if (grid) {
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(QStringLiteral("Format:"), m_panel), row, 0);
                grid->addWidget(m_formatPopup, row, 1);
            }
        }
        connect(m_formatPopup, &QComboBox::activated, this, &SaveAndCopy::changeFileFormat);
        // Queued: the panel names the file from inside its accept(), and the save starts once the panel is
        // gone, on the event loop's next turn (its sheet must not open over the closing panel).
        connect(m_panel, &QFileDialog::fileSelected, this, [this] { m_saveConfirmed = true; });
        connect(m_panel, &QFileDialog::fileSelected, this, &SaveAndCopy::dealSaveImage, Qt::QueuedConnection);
    }
    m_formatPopup->setCurrentIndex(0);
    m_panel->setNameFilter(QStringLiteral("*.png"));
    // Where the last save went, in this run or an earlier one, while that folder is there.
    const QString folder = userDefaults().value(QString::fromLatin1(kLastSaveFolderDefault)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) m_panel->setDirectory(folder);
    // The photo's own name: a reduced photo is worked on in a copy, which may be named otherwise.
    const QString original = m_scribbleView->getImageFileOriginalPath();
    const QString photo =
        QFileInfo(original.isEmpty() ? m_scribbleView->getImageFilePath() : original).fileName();
    m_panel->selectFile(QStringLiteral("%1_cut.png").arg(withoutExtension(photo)));
    m_panel->open();
}

QString SaveAndCopy::getFileFormat() const {
    if (!m_formatPopup || m_formatPopup->currentIndex() < 0) return {};
    return extensionForFormat(m_formatPopup->currentText());
}

void SaveAndCopy::changeFileFormat() {
    if (!m_panel) return;
    const QString extension = getFileFormat();
    auto* nameField = m_panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString name = nameField ? nameField->text() : QString();
    m_panel->setNameFilter(QStringLiteral("*.") + extension);
    const QString renamed = withExtension(name, extension);
    if (nameField)
        nameField->setText(renamed);
    else
        m_panel->selectFile(renamed);
}

// --- Saving ---

bool SaveAndCopy::saveUnderWay() const {
    return (m_panel && m_panel->isVisible()) || m_saveConfirmed || m_workingSavePending ||
           m_idleTimer->isActive() || (m_sheet && m_sheet->isVisible());
}

void SaveAndCopy::dealSaveImage(const QString& path) {
    m_saveConfirmed = false;
    setSaveFilePath(QString());
    userDefaults().setValue(QString::fromLatin1(kLastSaveFolderDefault), QFileInfo(path).absolutePath());
    // What earlier saves to this folder left when the program was killed in the middle of writing.
    imaging::removeStalePartialFiles(QFileInfo(path).absolutePath().toStdString());
    if (!m_showImageView) return;
    if (!m_scribbleView) return saveWorkingSize(path);
    const bool reduced = !m_scribbleView->getImageFileOriginalPath().isEmpty();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_sSaveFilePath = path;
        m_fullSize = reduced;
        m_snapshot = reduced ? m_showImageView->exportSnapshot() : ExportSnapshot();
    }
    if (reduced) {
        m_showImageView->cancelDrawFiltersInThread(false); // a cancel of an earlier save is over
        showSaveProgressWindow();
    } else {
        m_workingSavePending = true;
        ui::performAfterDelay(this, kWorkingSaveSheetDelay, [this] {
            if (m_workingSavePending && !(m_sheet && m_sheet->isVisible())) showSaveProgressWindow();
        });
    }
    queueFullSizeJob();
}

// The job goes behind whatever runs now: queued at once to an idle worker, else once it is idle, so that no
// job a running cut queues (its working-size matting) replaces it.
void SaveAndCopy::queueFullSizeJob() {
    m_idleTimer->stop();
    if (m_scribbleView->isEndThreadStatus()) {
        m_scribbleView->sharemattingOriginalPath();
        return;
    }
    showSaveProgressWindow();
    disconnect(m_idleTimer, nullptr, this, nullptr);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_scribbleView->isEndThreadStatus()) return;
        m_idleTimer->stop();
        if (!saveFilePath().isEmpty()) m_scribbleView->sharemattingOriginalPath(); // not cancelled meanwhile
    });
    m_idleTimer->start();
}

// On the main thread after the pane got the matte that the worker's job completed.
void SaveAndCopy::finishWorkingSize(const QString& path) {
    if (!m_workingSavePending || saveFilePath() != path) return; // cancelled, or a later save's
    m_workingSavePending = false;
    saveWorkingSize(path);
}

void SaveAndCopy::saveWorkingSize(const QString& path) {
    const ExportResult result = m_showImageView->saveImage(path);
    const bool sheetUp = m_sheet && m_sheet->isVisible();
    if (!result.ok()) {
        reportFailure(result, sheetUp);
    } else if (sheetUp) {
        updateSaveProgressTips(successText());
        dismissSaveProgressWindow();
    }
}

bool SaveAndCopy::pendingSave(QString& path, ExportSnapshot& snapshot, bool* fullSize) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    path = m_sSaveFilePath;
    snapshot = m_snapshot;
    if (fullSize) *fullSize = m_fullSize;
    return !path.isEmpty();
}

void SaveAndCopy::saveOriginalImage(const ui::Notification&) {
    QString path;
    ExportSnapshot snapshot;
    bool fullSize = false;
    if (!pendingSave(path, snapshot, &fullSize)) return;
    const QPointer<SaveAndCopy> self(this);
    if (!fullSize) {
        // Handed over after the matte the job put in the pane, so the write sees it.
        ui::performOnMainThread(
            [self, path] {
                if (self) self->finishWorkingSize(path);
            },
            false);
        return;
    }
    ui::performOnMainThread(
        [self] {
            if (self) self->updateSaveProgressTips(waitText());
        },
        false);
    const ExportResult result = writeFullSize(path, snapshot);
    ui::performOnMainThread(
        [self, result] {
            if (self) self->finishFullSize(result);
        },
        false);
}

void SaveAndCopy::saveOriginalImageFailed(const ui::Notification& notification) {
    QString path;
    ExportSnapshot snapshot;
    if (!pendingSave(path, snapshot)) return;
    const ExportResult result{ExportResult::Failed, notification.value.toString().toStdString()};
    const QString detail = notification.userInfo.value(workspace::kFailureDetailKey).toString();
    const QPointer<SaveAndCopy> self(this);
    ui::performOnMainThread(
        [self, result, detail] {
            if (self) self->finishFullSize(result, detail);
        },
        false);
}

void SaveAndCopy::saveOriginalImageOnMainThread() {
    QString path;
    ExportSnapshot snapshot;
    if (!pendingSave(path, snapshot)) return;
    updateSaveProgressTips(waitText());
    finishFullSize(writeFullSize(path, snapshot));
}

ExportResult SaveAndCopy::writeFullSize(const QString& path, const ExportSnapshot& snapshot) const {
    const ShowImageView* pane = m_showImageView.data();
    if (!pane || !m_scribbleView) return {ExportResult::Failed, "the workspace's panes are gone"};
    return pane->saveOriginalImage(snapshot, m_scribbleView->getImgOriginalMatteImage(), path);
}

void SaveAndCopy::finishFullSize(const ExportResult& result, const QString& detail) {
    m_workingSavePending = false;
    // After "Cancel" the sheet is gone and the user expects nothing more.
    if (saveFilePath().isEmpty() || result.status == ExportResult::Cancelled) {
        dismissSaveProgressWindow();
        return;
    }
    if (!result.ok()) {
        reportFailure(result, true, detail);
        return;
    }
    updateSaveProgressTips(successText());
    dismissSaveProgressWindow();
}

void SaveAndCopy::reportFailure(const ExportResult& result, bool onSheet, const QString& detail) {
    if (onSheet) {
        updateSaveProgressTips(failureText());
        dismissSaveProgressWindow();
    }
    // A save with no cut-out to write fails too: the user asked for a file and gets none.
    showAlert(failureText(),
              result.status == ExportResult::Nothing ? localized("There is no cut-out to save.")
                                                     : QString::fromStdString(result.error),
              detail);
}

// --- Progress sheet ---

void SaveAndCopy::showSaveProgressWindow() {
    if (!m_sheet) {
        m_sheet = new SaveProgressSheet(m_view->window());
        connect(m_sheet, &SaveProgressSheet::cancelClicked, this, &SaveAndCopy::cancelAllTaskButtonClicked);
    }
    m_sheet->setText(waitText());
    m_sheet->begin();
}

void SaveAndCopy::dismissSaveProgressWindow() {
    if (m_sheet) m_sheet->end();
}

void SaveAndCopy::updateSaveProgressTips(const QString& text) {
    if (m_sheet) m_sheet->setText(text);
}

void SaveAndCopy::updateSaveProgressWindow(int percent) {
    if (!m_sheet) return;
    m_sheet->setText(waitText());
    m_sheet->setProgress(percent / 100.0);
}

void SaveAndCopy::cancelAllTaskButtonClicked() {
    if (!m_scribbleView) return;
    dismissSaveProgressWindow();
    setSaveFilePath(QString());
    m_workingSavePending = false;
    m_idleTimer->stop();
    if (m_showImageView) m_showImageView->cancelDrawFiltersInThread(true);
    m_scribbleView->cancelCutOutImageThread();
}

void SaveAndCopy::showAlert(const QString& text, const QString& informative, const QString& detail) {
    auto* alert = new QMessageBox(text.isEmpty() ? QMessageBox::NoIcon : QMessageBox::Warning, QString(),
                                  text, QMessageBox::Ok, m_view->window());
    alert->setInformativeText(informative);
    if (!detail.isEmpty()) alert->setDetailedText(detail);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}
