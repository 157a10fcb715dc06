// The workspace's save and copy commands: the save panel with its format popup, the working-size save
// written at once, the full-size save of a reduced photo behind a progress sheet with "Cancel", and copy
// to the clipboard. The workspace view owns one and hands it its two panes.
//
// Design notes.
// 1. A save reports only what happened: the encode and the write are checked, a failure shows an error
//    alert (and the sheet's failure text in place of "Save successfully"); a cancelled or failed save
//    leaves nothing at the path but what was there before.
// 2. The render inputs are copied on the main thread when the save starts (ShowImageView's snapshot);
//    the worker's full-size export reads only that copy, the full-size cut-out and the stop flag.
// 3. A save never takes a half-computed matte: every save goes through the worker's full-size job, which
//    completes a stopped or stale working-size matting first. A save started while the worker is busy
//    waits, with the sheet up, until it is idle, then queues the job. A photo used at its own size is
//    written on the main thread once the job says its matte is in the result pane; its sheet shows only
//    when that takes a while.
// 4. "Cancel" clears the pending path and raises the pane's stop flag before it waits for the worker, so
//    a full-size result that arrives later writes nothing; dismissing the sheet twice is harmless.
// 5. A save is under way (saveUnderWay) from its panel's opening until its file is written, it fails or it
//    is cancelled; the workspace view keeps an incoming photo waiting meanwhile, as the panel names the
//    open photo and the save writes whatever photo is open when its job runs.
// Threads: everything on the main thread except saveOriginalImage, which runs on the cut-out worker and
// hands every change of a view to the main thread without waiting for it.
#pragma once

#include "result/ResultExporter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <mutex>

class QComboBox;
class QTimer;
class QWidget;
class SaveProgressSheet;
class ScribblePane;
class ShowImageView;

namespace ui {
struct Notification;
class UserDefaults;
} // namespace ui

class SaveAndCopy : public QObject {
    Q_OBJECT

public:
    // The popup's items, in order, and the extension each gives.
    static const QStringList& formatTitles();
    static QString extensionForFormat(const QString& title);
    // The name a save writes when `typed` is confirmed with the popup's `extension`: the typed name when its
    // extension is one of that format's own (resultExtensions: "cut.tif" for TIFF), else the typed name
    // with `extension` in place of its own.
    static QString savedFileName(const QString& typed, const QString& extension);

    // The user default that keeps the folder of the last save, where the panel opens next time.
    static constexpr const char* kLastSaveFolderDefault = "lastSaveFolder";

    // `view` is the workspace view whose window the panel, sheets and alerts belong to.
    explicit SaveAndCopy(QWidget* view);
    ~SaveAndCopy() override;

    void setPanes(ScribblePane* scribbleView, ShowImageView* showImageView);
    // Where the user defaults are kept: the program's (UserDefaults::standard) unless given; not owned.
    void setUserDefaults(ui::UserDefaults* defaults) { m_defaults = defaults; }
    // The view the panel shows below its fields, holding the format popup; not owned. Without one the
    // panel makes its own "Format:" popup.
    void setAccessoryView(QWidget* accessory, QComboBox* popup);

    // The commands.
    void onSave();
    void onCopyToClipboard();

    // The format popup's action while the panel is open: the popup's extension becomes the only allowed
    // type and replaces the name field's extension.
    void changeFileFormat();
    // The extension of the popup's item ("png", "jpg", "bmp", "tiff", "gif").
    QString getFileFormat() const;

    // Starts writing the result to `path` (the panel's OK calls it with exactly the file the panel confirmed,
    // which already carries the popup's extension).
    void dealSaveImage(const QString& path);
    // Observer of "saveOriginalImage" (on the cut-out worker): writes the full-size result of the save in
    // progress, or has the main thread write a photo used at its own size; nothing without a save.
    void saveOriginalImage(const ui::Notification& notification);
    // Observer of "saveOriginalImageFailed" (on the cut-out worker): the save in progress ends with the
    // worker's reason instead of leaving the sheet up until Cancel.
    void saveOriginalImageFailed(const ui::Notification& notification);
    // The same write made on the main thread, which then dismisses the sheet itself.
    void saveOriginalImageOnMainThread();

    // The progress sheet.
    void showSaveProgressWindow();
    void dismissSaveProgressWindow();
    void updateSaveProgressTips(const QString& text);
    // The wait text, and the spinner at `percent` / 100 of a determinate progress.
    void updateSaveProgressWindow(int percent);
    void cancelAllTaskButtonClicked();

    // True from the moment the save panel opens until that save is over: while the panel is open, the file
    // it confirmed waits to be written, the worker's job for it waits or runs, or its sheet is up. A photo
    // put in place meanwhile would be saved in place of the one the panel named.
    bool saveUnderWay() const;

    // What the tests look at: the open panel, the accessory's popup, the sheet, the last alert shown.
    QFileDialog* savePanel() const { return m_panel; }
    QComboBox* formatPopup() const { return m_formatPopup; }
    SaveProgressSheet* progressSheet() const { return m_sheet; }
    QMessageBox* lastAlert() const { return m_alert; }
    QString saveFilePath() const;

    // The sheet's and the alerts' texts.
    static QString waitText();
    static QString successText();
    static QString failureText();
    static QString busyText();

private:
    ui::UserDefaults& userDefaults() const;
    bool refusesWhileBusy();
    void openSavePanel();
    void saveWorkingSize(const QString& path);
    void queueFullSizeJob();
    void finishWorkingSize(const QString& path);
    // The save in progress, copied under the lock; false without one.
    bool pendingSave(QString& path, ExportSnapshot& snapshot, bool* fullSize = nullptr) const;
    ExportResult writeFullSize(const QString& path, const ExportSnapshot& snapshot) const;
    // `detail`: the underlying reason of a failure, shown in the alert's details.
    void finishFullSize(const ExportResult& result, const QString& detail = QString());
    void reportFailure(const ExportResult& result, bool onSheet, const QString& detail = QString());
    void showAlert(const QString& text, const QString& informative, const QString& detail = QString());
    void setSaveFilePath(const QString& path);

    QWidget* m_view;
    ScribblePane* m_scribbleView = nullptr;
    QPointer<ShowImageView> m_showImageView;
    QPointer<QFileDialog> m_panel;
    QComboBox* m_formatPopup = nullptr; // lives in the panel or in the accessory view
    QPointer<QWidget> m_accessory;
    SaveProgressSheet* m_sheet = nullptr; // made on first use
    QPointer<QMessageBox> m_alert;
    QTimer* m_idleTimer = nullptr;
    bool m_workingSavePending = false; // a photo used at its own size waits for the worker's job
    bool m_saveConfirmed = false;      // the panel has named its file; the save starts on the next turn
    ui::UserDefaults* m_defaults = nullptr;

    mutable std::mutex m_mutex; // guards the three below, read on the worker
    QString m_sSaveFilePath;
    bool m_fullSize = false; // the save in progress is of a reduced photo
    ExportSnapshot m_snapshot;
};
