// What the result pane and the target rectangle ask of the scribble pane: the widget that takes the mouse
// events they pass on, and the few facts about the open photo that their buttons and filters depend on.
// The scribble pane implements it; both views hold it without owning it. Main thread only.
#pragma once

#include <QString>

class QWidget;

class ScribblePane {
public:
    virtual ~ScribblePane() = default;

    // The widget that receives the mouse and wheel events passed on to the scribble pane.
    virtual QWidget* scribbleWidget() = 0;

    // Screen points per working-size pixel; 0 or less while no photo is open.
    virtual float getCanvasScale() const = 0;

    // The path the photo was loaded from (its working copy when it was reduced); "" with no photo.
    virtual QString getImageFilePath() const = 0;

    // The path of the photo's own file when it was reduced on import, else "".
    virtual QString getImageFileOriginalPath() const = 0;

    // The photo's working height and its own (full) height, in pixels; 0 with no photo.
    virtual int getImageHeight() const = 0;
    virtual int getImageOriginalHeight() const = 0;
};
