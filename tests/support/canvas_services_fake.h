// The recording fake of the canvas services: every call is logged as "<name> <arguments>" in the order
// made, and what a service returns is a scripted answer the test sets beforehand.
#pragma once

#include "editor/host/editor_notifications.h"
#include "editor/panels/CanvasServices.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCString.h"

#include "editor/kit/CITableView.h"
#include "editor/kit/CITableViewCell.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

class CanvasServicesFake : public CanvasServices {
public:
    std::vector<std::string> calls;

    // ---- layer position bar ----
    int layerAlpha = 255; // LayerPos_GetAlpha's answer
    void LayerPos_EnableAutoSlectLayer(bool enable) override {
        record("LayerPos_EnableAutoSlectLayer", enable);
    }
    void LayerPos_SetAlpha(int alpha, bool commit) override { record("LayerPos_SetAlpha", alpha, commit); }
    int LayerPos_GetAlpha() override {
        record("LayerPos_GetAlpha");
        return layerAlpha;
    }

    // ---- transform bar ----
    // Posts "notificationSetTransformBar", as the canvas view does.
    void Transform_EnableShowController(bool show) override {
        record("Transform_EnableShowController", show);
        cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
            kNotificationSetTransformBar);
    }
    void Transform_Rotate(float degrees, bool commit) override {
        record("Transform_Rotate", degrees, commit);
    }
    void Transform_Apply() override { record("Transform_Apply"); }

    // ---- layer panel ----
    // The layer list: `layerCount` plain rows of `layerRowSize`, each with its grip, tagged with its row,
    // `activeLayerRow` highlighted;
    // a touched row and a dropped row are logged ("tableCellTouched 2", "tableCellMoved 0 -1"). The two
    // accessors are not logged.
    class LayerRows : public CITableViewDataSource, public CITableViewDelegate {
    public:
        explicit LayerRows(CanvasServicesFake* owner) : m_owner(owner) {}
        cocos2d::CCSize cellSizeForTable(cocos2d::extension::CCTableView*) override {
            return m_owner->layerRowSize;
        }
        cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                              unsigned row) override {
            cocos2d::extension::CCTableViewCell* cell = table ? table->dequeueCell() : nullptr;
            if (!cell) {
                CITableViewCell* made = CITableViewCell::create();
                made->setCellDragEnabled(true);
                made->setContentSize(m_owner->layerRowSize);
                cell = made;
            }
            cell->setTag(static_cast<int>(row));
            if (auto* layerRow = dynamic_cast<CITableViewCell*>(cell))
                layerRow->setHighlight(static_cast<int>(row) == m_owner->activeLayerRow);
            return cell;
        }
        unsigned numberOfCellsInTableView(cocos2d::extension::CCTableView*) override {
            return m_owner->layerCount < 0 ? 0u : static_cast<unsigned>(m_owner->layerCount);
        }
        void tableCellTouched(cocos2d::extension::CCTableView*,
                              cocos2d::extension::CCTableViewCell* cell) override {
            m_owner->record("tableCellTouched", cell ? cell->getTag() : -1);
        }
        void tableCellMoved(int from, int to) override { m_owner->record("tableCellMoved", from, to); }
        void scrollViewDidScroll(cocos2d::extension::CCScrollView*) override {}
        void scrollViewDidZoom(cocos2d::extension::CCScrollView*) override {}

    private:
        CanvasServicesFake* m_owner;
    };
    int layerCount = 3;      // getLayerCount's answer and the rows
    int activeLayerRow = -1; // the highlighted row
    cocos2d::CCSize layerRowSize{200, 50};
    LayerRows layerRows{this};
    CITableViewDataSource* layerListDataSource() override { return &layerRows; }
    CITableViewDelegate* layerListDelegate() override { return &layerRows; }
    void addLayer() override { record("addLayer"); }
    void deleteLayer() override { record("deleteLayer"); }
    int getLayerCount() override {
        record("getLayerCount");
        return layerCount;
    }

    // ---- background panel ----
    float backgroundRatio = 1.0f; // getBackgroundRatio's answer
    void setBackgroundImage(const char* name, bool fromResources, bool tiled) override {
        record("setBackgroundImage", name ? name : "(null)", fromResources, tiled);
    }
    void setBackgroundRatio(float ratio, bool commit) override {
        record("setBackgroundRatio", ratio, commit);
    }
    float getBackgroundRatio() override {
        record("getBackgroundRatio");
        return backgroundRatio;
    }

    // ---- brush and eraser bars ----
    // (none: their calls are recorded by support/brush_delegate_recorder.h)

    // ---- text bar, text advanced features panel and text path panel ----
    VL_RECT viewPos{-1024, -1024, 2048, 2048}; // getPos's answer
    // The active text layer's record, which getLayerTextDrawingFormat answers and each write replaces
    // (a new text layer's values to start with).
    DRAWING_TEXT_FORMAT textFormat{0xff208060u, 0xff208060u, 0, 1.0f, 0,    100,  50, 100, 700,  100,
                                   800,         100,         0, 0,    1.0f, 2.0f, 0,  400, 1.0f, 0};
    std::vector<DRAWING_TEXT_FORMAT> writtenFormats; // every record written, in order
    int getPos(int* x, int* y, int* w, int* h) override {
        record("getPos");
        *x = viewPos.x;
        *y = viewPos.y;
        *w = viewPos.width;
        *h = viewPos.height;
        return 0;
    }
    void setLayerText(cocos2d::CCString* text) override {
        record("setLayerText", text ? std::string(text->getCString()) : std::string("(null)"));
    }
    void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) override {
        record("setLayerTextDrawingFormat", commit);
        textFormat = *format;
        writtenFormats.push_back(*format);
    }
    DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int layer) override {
        record("getLayerTextDrawingFormat", layer);
        return textFormat;
    }
    void editBoxLostFocus() override { record("editBoxLostFocus"); }

    // ---- image filter bar and filter list ----
    // layerSetFilterParam logs the value's first four bytes as a float and as hex: "<param> <float>
    // 0x<bits> <commit>".
    void refreshImageFiltersBar() override { record("refreshImageFiltersBar"); }
    void layerChangeFilter(std::string name) override { record("layerChangeFilter", name); }
    void layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit) override {
        char bits[16];
        std::snprintf(bits, sizeof bits, "0x%08X", static_cast<unsigned>(value.uColor));
        record("layerSetFilterParam", param, value.fValue, bits, commit);
    }
    void layerGetFilterParam(std::string name, int filter) override {
        record("layerGetFilterParam", name, filter);
    }

    // ---- playback ----

protected:
    // Logs the call with its arguments separated by blanks; booleans as true or false.
    template <typename... Args> void record(const char* name, const Args&... args) {
        std::ostringstream line;
        line << std::boolalpha << name;
        ((line << ' ' << args), ...);
        calls.push_back(line.str());
    }
};

} // namespace test_support
