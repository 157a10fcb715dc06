// The brush preview: a layer with a small paint document of its own on which a picked brush paints one
// period of a wave across the view, a point every 0.05 s, so the stroke is seen being drawn. The document
// (1024 x 1024 view and canvas, the view rectangle centred on the canvas origin) is shown at half size:
// the middle 2w x 2h canvas pixels fill the w x h view. Brushes whose name holds "Blur_" paint over an
// opaque green and blue backdrop, since they only move colour that is already there.
//
// Ownership: create() is autoreleased. The document and the brush are opened when the size is first set
// and released by releaseData() or the destructor, whichever comes first; the temporary document file
// goes with them.
// Thread: main only (the document's refresh threads call a callback that does nothing).
#pragma once

#include "platform/scene/CCLayer.h"

#include <string>

class ShowBrushView : public cocos2d::CCLayer {
public:
    // A plain layer with touches off; nothing is opened before the size is set. Autoreleased.
    static ShowBrushView* create();
    ~ShowBrushView() override;
    ShowBrushView(const ShowBrushView&) = delete;
    ShowBrushView& operator=(const ShowBrushView&) = delete;

    // Sets the size, then opens the document and the default brush on the first call.
    void setContentSize(const cocos2d::CCSize& size) override;
    void draw() override;

    // Clears what the previous brush painted and paints the wave with the brush `name` (a package entry
    // "<name>.bru"). A stroke still being painted is ended first.
    void showBrush(const char* name);
    // Destroys the brush and closes the document (and deletes its file); a second call does nothing.
    void releaseData();

    // What tests read: the document (null when not open), the brush (null when none loaded), the stroke's
    // progress in view points, and whether the stroke is still being painted.
    void* context() const { return m_pContext; }
    void* brush() const { return m_pBrush; }
    int step() const { return m_nStep; }
    bool isPainting() const;
    // The name showBrush was last given (also without a document to paint it in); empty before.
    const std::string& shownBrush() const { return m_sShownBrush; }

private:
    ShowBrushView() = default;

    // Opens the brush package (unless one is open already), the document and the brush "brush_1.bru".
    void initData(float width, float height);
    // The brush `entry` from the open package, opening the package first when none is open.
    void* createBrush(const std::string& entry);
    // One tick of the stroke: the next point, or the end after the last.
    void drawTest(float dt);
    // The refresh of the document runs on ticks; the scene is drawn again when its picture changed.
    void pumpRefresh(float dt);
    // The document point of step `step` of the wave.
    void pointOfStep(int step, int* x, int* y) const;

    void* m_pContext = nullptr; // owned
    void* m_pBrush = nullptr;   // owned
    int m_nStep = 0;
    int m_nScale = 2;       // document pixels per view point
    bool m_bStroke = false; // a stroke began and has not ended
    std::string m_sDocumentPath;
    std::string m_sShownBrush;
    unsigned long long m_uShownStamp = 0;
};
