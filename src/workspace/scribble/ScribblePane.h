// What the result pane and the target rectangle ask of the scribble pane: the widget that takes the mouse
// events they pass on, and the few facts about the open photo that their buttons and filters depend on.
// The scribble pane implements it; both views hold it without owning it. Main thread only, unless a
// member says otherwise.
#pragma once

#include "workspace/YUpFrame.h"

#include "platform/ui/rgba_image.h"

#include <QString>

class QWidget;

// The scribble pane's modes.
enum tagKestravMode {
    kKestravModeNone = 0,       // after an import, before the first tool is chosen
    kKestravModeCutOut = 1,     // scribbles on the scribble layer, each followed by a cut
    kKestravModeFineTuning = 2, // strokes on the trimap layer, each followed by a matting
};

class ScribblePane {
public:
    virtual ~ScribblePane() = default;

    // The widget that receives the mouse and wheel events passed on to the scribble pane.
    virtual QWidget* scribbleWidget() = 0;

    // Screen points per working-size pixel; 0 or less while no photo is open.
    virtual float getCanvasScale() const = 0;

    // Where the pane shows the photo, in its own coordinates (points, y up); no area with no photo.
    virtual workspace::ViewRect getImageRectInView() = 0;

    // Where the pane fits a photo, in its own coordinates (points, y up): the pane less the bands that the
    // workspace's bars and texts cover.
    virtual workspace::ViewRect photoArea() const = 0;
    // Whether the photo shows fitted into that area: from its import or Zoom to Fit until a zoom or a pan.
    virtual bool isFitted() const = 0;

    // The path the photo was loaded from (its working copy when it was reduced); "" with no photo.
    virtual QString getImageFilePath() const = 0;

    // The path of the photo's own file when it was reduced on import, else "".
    virtual QString getImageFileOriginalPath() const = 0;

    // The photo's working height and its own (full) height, in pixels; 0 with no photo.
    virtual int getImageHeight() const = 0;
    virtual int getImageOriginalHeight() const = 0;

    // --- The save of the result and its full-size job ---
    // True while the cut-out worker runs no job and none is queued or about to be queued (a matting that
    // follows a cut counts as queued). Main thread.
    virtual bool isEndThreadStatus() const = 0;
    // Queues the full-size job without stopping a running matting: the job lets the working-size matte
    // complete first, computes the full-size cut-out (or reuses the last one when nothing changed) and
    // then posts "saveOriginalImage" on the worker. Main thread.
    virtual void sharemattingOriginalPath() = 0;
    // Empties the job queue, stops the running job and the result pane's tiled filtering, and returns when
    // the worker is idle. Main thread.
    virtual int cancelCutOutImageThread() = 0;
    // The last full-size cut-out, premultiplied RGBA at the photo's full size; null before the first. Any
    // thread: the observer of "saveOriginalImage" reads it on the worker.
    virtual ui::RgbaImage getImgOriginalMatteImage() const = 0;
};
