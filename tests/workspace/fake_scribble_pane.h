// A stand-in for the scribble pane: a plain widget that records the mouse and wheel events passed on to
// it, with settable answers about the open photo, and a stand-in for the worker's full-size job of a save.
#pragma once

#include "scribble/ScribblePane.h"

#include <QEvent>
#include <QPointF>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class FakeScribblePane : public QWidget, public ScribblePane {
public:
    struct Received {
        QEvent::Type type;
        QPointF local;
        Qt::MouseButtons buttons;
    };

    explicit FakeScribblePane(QWidget* parent = nullptr) : QWidget(parent) {}
    ~FakeScribblePane() override;

    QWidget* scribbleWidget() override { return this; }
    float getCanvasScale() const override { return canvasScale; }
    workspace::ViewRect getImageRectInView() override { return imageRectInView; }
    QString getImageFilePath() const override { return imageFilePath; }
    QString getImageFileOriginalPath() const override { return imageFileOriginalPath; }
    int getImageHeight() const override { return imageHeight; }
    int getImageOriginalHeight() const override { return imageOriginalHeight; }
    // The area set, or the whole pane.
    workspace::ViewRect photoArea() const override {
        return area.width > 0 ? area : workspace::ViewRect{0, 0, double(width()), double(height())};
    }
    bool isFitted() const override { return fitted; }

    float canvasScale = 0;
    workspace::ViewRect imageRectInView; // no photo: no area
    QString imageFilePath;
    QString imageFileOriginalPath;
    int imageHeight = 0;
    int imageOriginalHeight = 0;
    workspace::ViewRect area; // empty: the whole pane
    bool fitted = false;
    std::vector<Received> received;

    // The full-size job: on a thread of its own it waits while `matting` (a working-size matting that
    // runs) is true, as the real job lets it complete, then posts "saveOriginalImage" there. Cancelling
    // ends the wait and joins the thread.
    bool isEndThreadStatus() const override { return !matting.load() && !m_jobRunning.load(); }
    void sharemattingOriginalPath() override;
    int cancelCutOutImageThread() override;
    ui::RgbaImage getImgOriginalMatteImage() const override;
    void setImgOriginalMatteImage(const ui::RgbaImage& image);
    // Waits for the full-size job's thread to end.
    void joinJob();

    std::atomic<bool> matting{false};
    int shareMattingCalls = 0;
    int cancelCalls = 0;
    std::atomic<bool> saveOriginalImagePosted{false};

protected:
    bool event(QEvent* event) override;

private:
    mutable std::mutex m_mutex;
    ui::RgbaImage m_originalMatte;
    std::thread m_job;
    std::atomic<bool> m_jobRunning{false};
    std::atomic<bool> m_stop{false};
};
