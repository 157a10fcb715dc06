/*
 * Adapts a SharedMatting object to the CutOutEngine interface that the jobs hold. Each override
 * passes its arguments straight to the SharedMatting member of the same name and returns that
 * member's result. makeSharedMattingEngine is the factory that builds one engine object with the
 * given callbacks.
 */
#include "scribble/ScribbleViewEngine.h"

namespace workspace {

namespace {

class SharedMattingEngine final : public CutOutEngine {
public:
    // The callbacks reach SharedMatting's constructor in the order display, trimap, expandTrimap,
    // status. Null members of EngineCallbacks are passed through as they are.
    explicit SharedMattingEngine(const EngineCallbacks& c)
        : m_engine(c.display, c.trimap, c.expandTrimap, c.status) {}

    int loadImage(const char* path, int& width, int& height) override {
        return m_engine.loadImage(path, width, height);
    }
    int loadImageForFullSize(const char* path, int& width, int& height) override {
        return m_engine.loadImageForFullSize(path, width, height);
    }
    std::string lastLoadError() const override { return m_engine.lastLoadError(); }
    void releasePhoto() override { m_engine.releasePhoto(); }
    int loadImageWithLowResolution(const char* path) override {
        return m_engine.loadImageWithLowResolution(path);
    }
    int CutWithScibbleInRect(int x, int y, int width, int height, const unsigned char* labels, int labelWidth,
                             int labelHeight, int algorithm) override {
        return m_engine.CutWithScibbleInRect(x, y, width, height, labels, labelWidth, labelHeight, algorithm);
    }
    int loadTrimap(const unsigned char* data, int width, int height, int channels) override {
        return m_engine.loadTrimap(data, width, height, channels);
    }
    int loadTrimapWithLowResolution(const unsigned char* data, int width, int height, int channels) override {
        return m_engine.loadTrimapWithLowResolution(data, width, height, channels);
    }
    int solveAlpha() override { return m_engine.solveAlpha(); }
    void stopThread(bool stop) override { m_engine.stopThread(stop); }
    bool matteIsComplete() const override { return m_engine.matteIsComplete(); }
    IplImage* getAlphaMatte() override { return m_engine.getAlphaMatte(); }
    IplImage* getBackgound() override { return m_engine.getBackgound(); }
    int matteWithAlphaAndBackground(IplImage* alpha, IplImage* background) override {
        return m_engine.matteWithAlphaAndBackground(alpha, background);
    }

private:
    SharedMatting m_engine;
};

} // namespace

// The role is not read, so the working, preview and full-size engines are built alike and differ
// only in the calls the jobs make on them.
std::unique_ptr<CutOutEngine> makeSharedMattingEngine(EngineRole, const EngineCallbacks& callbacks) {
    return std::make_unique<SharedMattingEngine>(callbacks);
}

} // namespace workspace
