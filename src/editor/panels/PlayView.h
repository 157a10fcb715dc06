// The playback view: a document's history played back over the canvas.
// Declared with the operations the root layer calls; the view itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "paintdoc/vld.h"
#include "platform/scene/CCLayer.h"

// The brush a played-back document was left with.
struct BRUSH_INFO;

class PlayView : public cocos2d::CCLayer {
public:
    // A view playing back the document at `path` over the canvas rectangle `bounds`, with one reference
    // owned by the caller; nullptr while the view is not part of the program.
    static PlayView* create(const char* path, const VL_RECT& bounds);
    // The working document to edit: its path, view rectangle and brush (`brush` may be null).
    virtual void playEdit(const char** path, VL_RECT* view, BRUSH_INFO* brush) = 0;
};
