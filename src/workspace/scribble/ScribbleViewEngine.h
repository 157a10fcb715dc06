// The part of the cut-out engine that the scribble view drives: the calls its jobs make on one engine
// object, behind an interface so that the jobs can run against a stand-in engine that blocks, fails or
// reports on demand. The program's engines are SharedMatting objects (makeSharedMattingEngine).
//
// Threads: one engine object is used by one thread at a time: the main thread loads it (only while the
// worker is idle), the cut-out worker runs everything else; stopThread may come from any thread while the
// worker is inside a call on the same object.
#pragma once

#include "cutout/SharedMatting.h"

#include <functional>
#include <memory>
#include <string>

namespace workspace {

// The three engine objects of a photo.
enum class EngineRole {
    Working,  // the photo at working size; working-size matting
    Preview,  // the photo fitted into 320 x 240 (240 x 320 upright); the cut and the quick matte
    FullSize, // the photo at its own size; the full-size pass of a save
};

// The result callbacks an engine object is made with; every one but `display` may be null.
struct EngineCallbacks {
    DisplayMattImageCB display = nullptr;
    TrimapMaskCB trimap = nullptr;
    TrimapMaskCB expandTrimap = nullptr;
    InfoStatusCB status = nullptr;
};

// The engine calls of the jobs, with SharedMatting's contracts (SharedMatting.h).
class CutOutEngine {
public:
    virtual ~CutOutEngine() = default;

    virtual int loadImage(const char* path, int& width, int& height) = 0;
    // The full-size engine's load: the photo alone (SharedMatting::loadImageForFullSize).
    virtual int loadImageForFullSize(const char* path, int& width, int& height) = 0;
    // Why the last load failed ("" after a success).
    virtual std::string lastLoadError() const = 0;
    // Frees the photo and everything made of it.
    virtual void releasePhoto() = 0;
    virtual int loadImageWithLowResolution(const char* path) = 0;
    virtual int CutWithScibbleInRect(int x, int y, int width, int height, const unsigned char* labels,
                                     int labelWidth, int labelHeight, int algorithm) = 0;
    virtual int loadTrimap(const unsigned char* data, int width, int height, int channels) = 0;
    virtual int loadTrimapWithLowResolution(const unsigned char* data, int width, int height,
                                            int channels) = 0;
    virtual int solveAlpha() = 0;
    virtual void stopThread(bool stop) = 0;
    virtual bool matteIsComplete() const = 0;
    virtual IplImage* getAlphaMatte() = 0;
    virtual IplImage* getBackgound() = 0;
    virtual int matteWithAlphaAndBackground(IplImage* alpha, IplImage* background) = 0;
};

// Makes the engine object of a role with the given callbacks.
using EngineFactory =
    std::function<std::unique_ptr<CutOutEngine>(EngineRole role, const EngineCallbacks& callbacks)>;

// The program's engine: a SharedMatting object.
std::unique_ptr<CutOutEngine> makeSharedMattingEngine(EngineRole role, const EngineCallbacks& callbacks);

} // namespace workspace
