// One side of the result pane's filters (the background or the cut-out): its three controls (a popup of
// "Null" and the catalogue's filters, a popup of the chosen filter's parameters, a value slider), the
// filter on top, the image filtered so far, its rendered preview, and the chain that records every filter
// applied with its values on the full-size image.
//
// Filters accumulate: a chosen filter is created for what the side already shows, so its preview starts
// at the filter's own defaults; the chain records the values the filter actually holds (times the side's
// full-size ratio for lengths in pixels), so a replay at full size agrees with the preview. Choosing the
// top filter again, or moving its slider, replaces its chain entry; "Null" shows the source and empties
// the chain. Main thread only.
#pragma once

#include "YUpFrame.h"
#include "result/FilterChain.h"
#include "result/PreviewRenderer.h"

#include "platform/imaging/filter_image.h"

#include <QImage>
#include <QSize>

#include <functional>

class FloatSlider;
class QComboBox;

class FilterChainSide {
public:
    struct Controls {
        QComboBox* filterPopup;
        QComboBox* paraPopup;
        FloatSlider* slider;
    };
    // What differs between the two sides, asked when needed.
    struct Context {
        std::function<double()> ratio;                   // full-size pixels per pixel of the source
        std::function<QSize()> previewSize;              // points of the preview bitmap
        std::function<workspace::ViewRect()> sourcePart; // the part of the source shown (its points, y up)
        std::function<void()> redraw;
        bool renderSourceOnNull; // "Null" renders the source into the preview (else the pane draws it as is)
    };

    FilterChainSide(Controls controls, Context context, PreviewRenderer& renderer, int rendererSlot);
    ~FilterChainSide();
    FilterChainSide(const FilterChainSide&) = delete;
    FilterChainSide& operator=(const FilterChainSide&) = delete;

    // Fills the filter popup with "Null" and the catalogue's display names.
    void fillFilterPopup();
    // Fills the parameter popup with filter f's parameter names and selects the first; empties it for a
    // filter without parameters (or f = -1).
    void fillParaPopup(int f);
    // Enables or disables the three controls; the parameter popup only for a filter with parameters.
    void setControlsEnabled(bool enabled);

    // The controls' actions.
    void onFilter();
    void onFilterPara();
    void onFilterSlider();

    // Replaces the filter on top by the popup's filter, created for what the side shows, and renders.
    void dealFilterImage();
    // Divides the slider's range by the ratio when parameter j of filter f is a length in pixels.
    void updateFilterUI(int f, int j);
    // Records the filter on top in the chain; -1 empties the chain.
    void updateFiltersInfo(int a);

    // The unfiltered source, which also becomes the image filtered so far; the null image for none.
    void setSource(const imaging::FilterImage& image);
    const imaging::FilterImage& source() const { return m_source; }
    const imaging::FilterImage& filtered() const { return m_filtered; }

    // The rendered preview of the image filtered so far (null until the first one arrives).
    const QImage& preview() const { return m_preview; }
    void clearPreview();
    bool previewPending() const;

    // The popup item in force (-1 none).
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }

    const FilterChain& chain() const { return m_chain; }

    const Controls& controls() const { return m_controls; }

    // Renders the preview of the image filtered so far again, at the preview size in force.
    void renderPreview();

private:
    int selectedFilter() const; // the filter popup's item - 1

    Controls m_controls;
    Context m_context;
    PreviewRenderer& m_renderer;
    int m_slot;
    void* m_handle = nullptr; // the filter on top; kept through "Null" until the next filter
    imaging::FilterImage m_source;
    imaging::FilterImage m_filtered;
    QImage m_preview;
    int m_currentIndex = -1;
    FilterChain m_chain;
};
