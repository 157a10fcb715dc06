// Open-file requests and their hand-over to the workspace.
#include "OpenFileRequests.h"

#include "platform/imaging/imaging.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/timing_trace.h"
#include "workspace/workspace_notifications.h"

#include <QFileInfo>

#include <utility>

namespace shell {

OpenFileRequests::OpenFileRequests(QString readyName, Scheduler scheduler)
    : m_readyName(std::move(readyName)), m_scheduler(std::move(scheduler)) {
    if (!m_scheduler) {
        m_scheduler = [this](double seconds, std::function<void()> fn) {
            ui::performAfterDelay(this, seconds, std::move(fn));
        };
    }
    ui::NotificationCenter::defaultCenter().addObserver(
        this, m_readyName, [this](const ui::Notification&) { onWorkspaceReady(); });
}

OpenFileRequests::~OpenFileRequests() {
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    ui::cancelPreviousPerformRequests(this);
}

bool OpenFileRequests::takes(const QString& path) {
    if (path.isEmpty()) return false;
    // A missing file goes on, so that the workspace tells it as any file it cannot open.
    return !QFileInfo::exists(path) || imaging::hasImageFileType(path.toStdString());
}

bool OpenFileRequests::openFile(const QString& path) {
    if (!takes(path)) return false;
    ui::traceMilestone("open-file delay start");
    // The workspace may prepare the photo during the delay; what it shows waits for "openImage".
    ui::NotificationCenter::defaultCenter().postNotification(
        workspace::kPrepareImageNotification, nullptr, {},
        {{workspace::kFileNamesKey, QVariant(QStringList{path})}});
    m_scheduler(kOpenFileDelaySeconds, [this, path] {
        ui::traceMilestone("open-file delay end");
        delayOpenFile(path);
    });
    return true;
}

QStringList OpenFileRequests::openFiles(const QStringList& paths) {
    QStringList refused;
    QString shown;
    for (const QString& path : paths) {
        cv::Size size;
        imaging::DecodeError why = imaging::DecodeError::None;
        QString reason;
        if (path.isEmpty()) {
            reason = QStringLiteral("no file was named");
        } else if (!imaging::readImageFileSize(path.toStdString(), size, &why)) {
            reason = QString::fromUtf8(imaging::describeDecodeError(why));
        } else if (!takes(path)) {
            reason = QStringLiteral("its name does not end in a picture's file type");
        }
        if (reason.isEmpty())
            shown = path;
        else
            refused << path + QStringLiteral(": ") + reason;
    }
    // Each picture would replace the one before it: only the last is prepared and opened.
    if (!shown.isEmpty()) openFile(shown);
    return refused;
}

void OpenFileRequests::delayOpenFile(const QString& path) {
    if (!m_ready || !m_documentOpen) {
        m_held.append(path);
        return;
    }
    postOpenImage(path);
}

void OpenFileRequests::onWorkspaceReady() {
    m_ready = true;
    postHeld();
}

void OpenFileRequests::documentOpened() {
    m_documentOpen = true;
    postHeld();
}

void OpenFileRequests::postHeld() {
    if (!m_ready || !m_documentOpen) return;
    // Taken out first: an observer of "openImage" may make a new request.
    const QStringList held = std::exchange(m_held, {});
    for (const QString& path : held) postOpenImage(path);
}

void OpenFileRequests::postOpenImage(const QString& path) {
    ui::traceMilestone("openImage posted");
    ui::NotificationCenter::defaultCenter().postNotification(
        workspace::kOpenImageNotification, nullptr, {},
        {{workspace::kFileNamesKey, QVariant(QStringList{path})}});
}

} // namespace shell
