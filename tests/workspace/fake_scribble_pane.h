// A stand-in for the scribble pane: a plain widget that records the mouse and wheel events passed on to
// it, with settable answers about the open photo.
#pragma once

#include "ScribblePane.h"

#include <QEvent>
#include <QPointF>
#include <QWidget>

#include <vector>

class FakeScribblePane : public QWidget, public ScribblePane {
public:
    struct Received {
        QEvent::Type type;
        QPointF local;
        Qt::MouseButtons buttons;
    };

    explicit FakeScribblePane(QWidget* parent = nullptr) : QWidget(parent) {}

    QWidget* scribbleWidget() override { return this; }
    float getCanvasScale() const override { return canvasScale; }
    QString getImageFilePath() const override { return imageFilePath; }
    QString getImageFileOriginalPath() const override { return imageFileOriginalPath; }
    int getImageHeight() const override { return imageHeight; }
    int getImageOriginalHeight() const override { return imageOriginalHeight; }

    float canvasScale = 0;
    QString imageFilePath;
    QString imageFileOriginalPath;
    int imageHeight = 0;
    int imageOriginalHeight = 0;
    std::vector<Received> received;

protected:
    bool event(QEvent* event) override;
};
