// Stand-ins for what the scribble view's jobs drive: a cut-out engine that records its calls, can hold a
// call until a stop or a latch releases it, can throw, and reports small synthetic results through the
// callbacks it was made with; a paint document's layers in memory; a result pane that records what it was
// shown. Header only.
#pragma once

#include "scribble/ScribbleViewEngine.h"
#include "scribble/ScribbleViewJobs.h"
#include "scribble/ScribbleViewLinks.h"

#include "paintdoc/vld.h"
#include "support/poll.h"

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fake {

using workspace::EngineRole;

// What the test asks of the engines, shared by the three objects of a factory.
struct EngineControl {
    struct Call {
        EngineRole role;
        std::string name;
    };

    // Blocks the next call named `name` (any role) until a stop arrives, or, with `ignoreStop`, until
    // release(). entered() tells when the call is being held.
    void holdNext(const std::string& name, bool ignoreStop = false) {
        std::lock_guard lock(mutex);
        holdName = name;
        holdIgnoresStop = ignoreStop;
        holding = false;
        released = false;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    bool waitEntered(double seconds = test_support::kDeadlineSeconds) {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return holding; });
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex);
        return log;
    }
    std::vector<std::string> callNames(EngineRole role) const {
        std::vector<std::string> names;
        for (const Call& c : calls())
            if (c.role == role) names.push_back(c.name);
        return names;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const Call& c : calls()) n += c.name == name;
        return n;
    }
    void clearCalls() {
        std::lock_guard lock(mutex);
        log.clear();
    }

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Call> log;
    std::string holdName;
    bool holdIgnoresStop = false;
    bool holding = false;  // a call is being held now
    bool released = false; // release() came
    std::atomic<bool> heldCallReturned{false};
    std::string throwIn;        // the name of a call that throws cv::Exception once
    bool throwsUnknown = false; // what it throws is then no std::exception
    int loadWidth = 40;         // what loadImage of a path reports (a decoded photo: its own size)
    int loadHeight = 30;
    std::atomic<bool> failLoads{false}; // every load answers -1, with loadError as its reason
    std::string loadError = "photo.jpg: the file does not exist";
    std::atomic<int> releases{0};   // releasePhoto calls
    std::atomic<int> matteValue{1}; // the alpha of the next matte shown; counts up by one per matte
    std::atomic<int> lastAlgorithm{0};
    std::atomic<bool> failCuts{false};     // CutWithScibbleInRect answers -1, as when its segmentation threw
    std::atomic<int> randomDelayMicros{0}; // each matting call sleeps up to this long (stress)
};

// Thrown by a call when the test asks for an exception that names nothing.
struct UnknownFailure {};

class Engine final : public workspace::CutOutEngine {
public:
    Engine(EngineRole role, const workspace::EngineCallbacks& callbacks, EngineControl& control)
        : m_role(role), m_callbacks(callbacks), m_control(control) {}

    int loadImage(const char*, int& width, int& height) override {
        enter("loadImage");
        if (m_control.failLoads) return -1;
        width = m_control.loadWidth;
        height = m_control.loadHeight;
        m_size = cv::Size(width, height);
        m_complete = false;
        return 0;
    }
    int loadImageForFullSize(const char*, int& width, int& height) override {
        enter("loadImageForFullSize");
        if (m_control.failLoads) return -1;
        width = m_control.loadWidth;
        height = m_control.loadHeight;
        m_size = cv::Size(width, height);
        return 0;
    }
    std::string lastLoadError() const override { return m_control.failLoads ? m_control.loadError : ""; }
    void releasePhoto() override {
        ++m_control.releases;
        m_size = cv::Size();
        m_complete = false;
    }
    int loadImageWithLowResolution(const char*) override {
        enter("loadImageWithLowResolution");
        if (m_control.failLoads) return -1;
        m_size = cv::Size(m_control.loadWidth, m_control.loadHeight);
        return 0;
    }
    int loadImage(const cv::Mat& image, int& width, int& height) override {
        enter("loadImage");
        if (m_control.failLoads) return -1;
        width = image.cols;
        height = image.rows;
        m_size = image.size();
        m_complete = false;
        return 0;
    }
    int loadImageWithLowResolution(const cv::Mat& image) override {
        enter("loadImageWithLowResolution");
        hold("loadImageWithLowResolution"); // an import's preparation, held on its own thread
        if (m_control.failLoads) return -1;
        m_size = image.size();
        return 0;
    }
    int CutWithScibbleInRect(int, int, int, int, const unsigned char* labels, int lw, int lh,
                             int algorithm) override {
        enter("CutWithScibbleInRect");
        m_control.lastAlgorithm = algorithm;
        if (m_control.failCuts) return -1;
        if (!hold("CutWithScibbleInRect")) showMatte();
        // The trimap comes after a stop as well: foreground where the scribble said keep.
        if (m_callbacks.trimap != nullptr && lw > 0 && lh > 0) {
            char* trimap = static_cast<char*>(std::malloc(static_cast<std::size_t>(lw) * lh));
            for (int i = 0; i < lw * lh; ++i) trimap[i] = static_cast<char>(labels[i] == 1 ? 255 : 128);
            m_callbacks.trimap(trimap, lw, lh);
        }
        return 0;
    }
    int loadTrimap(const unsigned char*, int, int, int) override {
        enter("loadTrimap");
        m_complete = false;
        return 0;
    }
    int loadTrimapWithLowResolution(const unsigned char*, int, int, int) override {
        enter("loadTrimapWithLowResolution");
        return 0;
    }
    int solveAlpha() override {
        enter("solveAlpha");
        m_complete = false;
        if (hold("solveAlpha")) return 0;
        showMatte();
        m_complete = !m_stop.load();
        return 0;
    }
    void stopThread(bool stop) override {
        m_stop.store(stop);
        if (stop) {
            std::lock_guard lock(m_control.mutex);
            m_control.wake.notify_all();
        }
    }
    bool matteIsComplete() const override { return m_complete; }
    IplImage* getAlphaMatte() override {
        m_alpha = cv::Mat(m_size, CV_8UC1, cv::Scalar(200));
        m_alphaHeader = cvIplImage(m_alpha);
        return &m_alphaHeader;
    }
    IplImage* getBackgound() override {
        m_background = cv::Mat(m_size, CV_8UC3, cv::Scalar(1, 2, 3));
        m_backgroundHeader = cvIplImage(m_background);
        return &m_backgroundHeader;
    }
    int matteWithAlphaAndBackground(IplImage*, IplImage*) override {
        enter("matteWithAlphaAndBackground");
        if (hold("matteWithAlphaAndBackground")) return 0;
        showMatte();
        return 0;
    }

private:
    void enter(const std::string& name) {
        {
            std::lock_guard lock(m_control.mutex);
            m_control.log.push_back({m_role, name});
            if (m_control.throwIn == name) {
                m_control.throwIn.clear();
                if (m_control.throwsUnknown) throw UnknownFailure{};
                throw cv::Exception(cv::Error::StsError, "fake failure", name, __FILE__, __LINE__);
            }
        }
        if (const int delay = m_control.randomDelayMicros.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % delay));
    }
    // Holds the call when the test asked for it; true when the call ends because of a stop.
    bool hold(const std::string& name) {
        std::unique_lock lock(m_control.mutex);
        if (m_control.holdName != name) return m_stop.load();
        m_control.holdName.clear();
        m_control.holding = true;
        m_control.wake.notify_all();
        const bool ignoreStop = m_control.holdIgnoresStop;
        m_control.wake.wait(lock, [&] { return m_control.released || (!ignoreStop && m_stop.load()); });
        m_control.holding = false;
        m_control.heldCallReturned = true;
        return m_stop.load();
    }
    void showMatte() {
        if (m_stop.load() || m_size.empty()) return;
        const int value = m_control.matteValue.fetch_add(1);
        // The number travels in blue (low byte) and green (high byte), opaque.
        cv::Mat bgra(m_size, CV_8UC4, cv::Scalar(value & 0xFF, (value >> 8) & 0xFF, 0, 255));
        IplImage header = cvIplImage(bgra);
        m_callbacks.display(&header);
    }

    EngineRole m_role;
    workspace::EngineCallbacks m_callbacks;
    EngineControl& m_control;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_complete{false};
    cv::Size m_size;
    cv::Mat m_alpha, m_background;
    IplImage m_alphaHeader{}, m_backgroundHeader{};
};

inline workspace::EngineFactory engineFactory(EngineControl& control) {
    return [&control](EngineRole role, const workspace::EngineCallbacks& callbacks) {
        return std::make_unique<Engine>(role, callbacks, control);
    };
}

// Layers of a document in memory: each a rectangle of RGBA pixels, rows top first.
class Layers final : public workspace::LayerReader {
public:
    struct Layer {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<unsigned char> rgba;
    };

    void set(int id, Layer layer) {
        std::lock_guard lock(m_mutex);
        m_layers[id] = std::move(layer);
    }
    // Paints one pixel (layer coordinates, top row first) of a layer that exists.
    void paint(int id, int column, int row, std::uint32_t rgbaLowFirst) {
        std::lock_guard lock(m_mutex);
        Layer& l = m_layers.at(id);
        std::memcpy(&l.rgba[(static_cast<std::size_t>(row) * l.width + column) * 4], &rgbaLowFirst, 4);
    }
    int getBoundRect(int id, int& x, int& y, int& width, int& height) override {
        std::lock_guard lock(m_mutex);
        auto it = m_layers.find(id);
        if (it == m_layers.end()) {
            x = y = width = height = 0;
            return 0;
        }
        x = it->second.x;
        y = it->second.y;
        width = it->second.width;
        height = it->second.height;
        return 0;
    }
    int copyToContinuousMemory(int id, const VL_RECT& rect, unsigned char* out) override {
        std::lock_guard lock(m_mutex);
        auto it = m_layers.find(id);
        if (it == m_layers.end()) return -1;
        const Layer& l = it->second;
        for (int r = 0; r < rect.height; ++r) {
            const int row = rect.y + r - l.y; // canvas row rect.y + r, written bottom first
            if (row < 0 || row >= l.height) continue;
            for (int c = 0; c < rect.width; ++c) {
                const int column = rect.x + c - l.x;
                if (column < 0 || column >= l.width) continue;
                std::memcpy(out + (static_cast<std::size_t>(rect.height - 1 - r) * rect.width + c) * 4,
                            &l.rgba[(static_cast<std::size_t>(row) * l.width + column) * 4], 4);
            }
        }
        return 0;
    }

private:
    std::mutex m_mutex;
    std::map<int, Layer> m_layers;
};

// A result pane that records the images it was given (main thread) and its cancel flag (any thread).
class ResultPane final : public workspace::ResultPane {
public:
    void setImage(const ui::RgbaImage& image) override { images.push_back(image); }
    void refresh() override { ++refreshes; }
    void setImageSize(QSize size) override { imageSize = size; }
    void onTransparentBackground() override { ++transparentBackgrounds; }
    void setImageCutAlgorithm(int value) override { algorithm = value; }
    int getImageCutAlgorithm() const override { return algorithm; }
    void hideCutAlgorithm(bool hide) override { cutAlgorithmHidden = hide; }
    void changebgImageOffset(float dx, float dy) override { bgOffsets.push_back({dx, dy}); }
    void fitBackground() override { ++backgroundFits; }
    void changeImageRect(const workspace::ViewRect& rect) override { imageRects.push_back(rect); }
    void cancelDrawFiltersInThread(bool cancel) override {
        cancelled.store(cancel);
        if (cancel) ++cancelRequests;
    }

    std::vector<ui::RgbaImage> images;
    int refreshes = 0;
    QSize imageSize;
    int transparentBackgrounds = 0;
    int algorithm = 2;
    bool cutAlgorithmHidden = false;
    std::vector<std::pair<float, float>> bgOffsets;
    int backgroundFits = 0;
    std::vector<workspace::ViewRect> imageRects;
    std::atomic<bool> cancelled{false};
    std::atomic<int> cancelRequests{0};
};

} // namespace fake
