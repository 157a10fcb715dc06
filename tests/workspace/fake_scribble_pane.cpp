/*
 * Records the mouse press, release, move and wheel events it receives, and runs one job at a time
 * on a thread of its own. The job polls `matting` every millisecond and, unless `m_stop` was set
 * meanwhile, marks and posts the save-original notification from that thread. `m_stop` and
 * `m_jobRunning` are the atomics it shares with the caller. Starting a job joins the previous one
 * first, and the destructor cancels.
 */
#include "fake_scribble_pane.h"

#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <chrono>

FakeScribblePane::~FakeScribblePane() { cancelCutOutImageThread(); }

void FakeScribblePane::sharemattingOriginalPath() {
    ++shareMattingCalls;
    // Reassigning a joinable std::thread would call std::terminate, so the previous job is joined
    // first.
    joinJob();
    m_stop = false;
    // Set before the thread starts so isEndThreadStatus reads false at once.
    m_jobRunning = true;
    m_job = std::thread([this] {
        while (matting.load() && !m_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!m_stop.load()) {
            saveOriginalImagePosted = true;
            ui::NotificationCenter::defaultCenter().postNotification(
                workspace::kSaveOriginalImageNotification);
        }
        m_jobRunning = false;
    });
}

int FakeScribblePane::cancelCutOutImageThread() {
    ++cancelCalls;
    m_stop = true;
    joinJob();
    return 0;
}

void FakeScribblePane::joinJob() {
    if (m_job.joinable()) m_job.join();
}

ui::RgbaImage FakeScribblePane::getImgOriginalMatteImage() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_originalMatte;
}

void FakeScribblePane::setImgOriginalMatteImage(const ui::RgbaImage& image) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_originalMatte = image;
}

bool FakeScribblePane::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning true consumes the event, so QWidget's own handlers never see it.
        received.push_back({event->type(), mouse->position(), mouse->buttons()});
        return true;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        received.push_back({event->type(), wheel->position(), wheel->buttons()});
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
