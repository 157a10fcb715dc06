// The filter on top is the only one that can still change: the ones below it live on as the recipe of
// the image it was created for. Its values are read back from the filter whenever the chain is written,
// never taken from the slider, so what is recorded is what the preview used.
#include "result/FilterChainSide.h"

#include "result/CAImageFilterInfo.h"
#include "widgets/FloatSlider.h"

#include <QComboBox>

FilterChainSide::FilterChainSide(Controls controls, Context context, PreviewRenderer& renderer,
                                 int rendererSlot)
    : m_controls(controls), m_context(std::move(context)), m_renderer(renderer), m_slot(rendererSlot) {}

FilterChainSide::~FilterChainSide() {
    m_renderer.cancel(m_slot);
    if (m_handle) DestroyImageFilter(m_handle);
}

void FilterChainSide::fillFilterPopup() {
    m_controls.filterPopup->clear();
    m_controls.filterPopup->addItem(QStringLiteral("Null"));
    for (int i = 0; i < GetFiltersCount(); ++i) m_controls.filterPopup->addItem(GetFilterName(i));
}

void FilterChainSide::fillParaPopup(int f) {
    QComboBox* popup = m_controls.paraPopup;
    popup->clear();
    if (f < 0) return;
    for (int j = 0; j < GetFilterParaCount(f); ++j) popup->addItem(GetFilterParamName(f, j));
    if (popup->count() > 0) popup->setCurrentIndex(0);
}

void FilterChainSide::setControlsEnabled(bool enabled) {
    const int f = selectedFilter();
    m_controls.filterPopup->setEnabled(enabled);
    m_controls.paraPopup->setEnabled(enabled && f >= 0 && GetFilterParaCount(f) > 0);
    m_controls.slider->setEnabled(enabled);
}

int FilterChainSide::selectedFilter() const { return m_controls.filterPopup->currentIndex() - 1; }

void FilterChainSide::onFilter() {
    const int k = m_controls.filterPopup->currentIndex();
    if (k == m_currentIndex) return;
    FloatSlider* slider = m_controls.slider;
    if (k > 0) {
        const int f = k - 1;
        fillParaPopup(f);
        const bool hasParameters = GetFilterParaCount(f) > 0;
        m_controls.paraPopup->setEnabled(hasParameters);
        slider->setEnabled(hasParameters);
        if (hasParameters) {
            slider->setMinValue(GetFilterParamMin(f, 0));
            slider->setMaxValue(GetFilterParamMax(f, 0));
            slider->setDoubleValue(GetFilterParamDefault(f, 0));
            updateFilterUI(f, 0);
        }
        dealFilterImage();
        // A reduced source: the slider's value (the catalogue default, in the source's pixels) goes into
        // the new filter, which otherwise keeps its own defaults.
        if (m_context.ratio() != 1) onFilterSlider();
    } else {
        fillParaPopup(-1);
        m_controls.paraPopup->setEnabled(false);
        slider->setEnabled(false);
        m_filtered = m_source;
        if (m_context.renderSourceOnNull) renderPreview();
        m_context.redraw();
    }
    m_currentIndex = k;
    updateFiltersInfo(k - 1);
}

void FilterChainSide::onFilterPara() {
    const int f = selectedFilter(), j = m_controls.paraPopup->currentIndex();
    FloatSlider* slider = m_controls.slider;
    slider->setEnabled(true);
    if (f < 0 || j < 0 || GetFilterParamMin(f, j) >= GetFilterParamMax(f, j)) {
        slider->setEnabled(false);
        return;
    }
    slider->setMinValue(GetFilterParamMin(f, j));
    slider->setMaxValue(GetFilterParamMax(f, j));
    slider->setDoubleValue(GetImageFilterParm(m_handle, j));
    updateFilterUI(f, j);
}

void FilterChainSide::onFilterSlider() {
    // The slider's own state decides, not its parents': a hidden pane's controls still work.
    if (!m_controls.slider->isEnabledTo(m_controls.slider->parentWidget()) || !m_handle) return;
    ModifyImageFilterParm(m_handle, m_controls.paraPopup->currentIndex(),
                          float(m_controls.slider->doubleValue()));
    m_filtered = GetOutImage(m_handle);
    renderPreview();
    m_context.redraw();
    updateFiltersInfo(selectedFilter());
}

void FilterChainSide::dealFilterImage() {
    if (m_handle) DestroyImageFilter(m_handle);
    m_handle = nullptr;
    if (m_filtered.isNull()) m_filtered = m_source;
    if (selectedFilter() < 0) return;
    m_handle = CreateFilterForImage(m_filtered, selectedFilter(), 0);
    m_filtered = GetOutImage(m_handle);
    renderPreview();
    m_context.redraw();
}

void FilterChainSide::updateFilterUI(int f, int j) {
    if (!isFilterParamEffectByScale(f, j)) return;
    // The catalogue's range is in full-size pixels; the slider works in pixels of the source.
    const double r = m_context.ratio();
    FloatSlider* slider = m_controls.slider;
    slider->setMinValue(slider->minValue() / r);
    slider->setMaxValue(slider->maxValue() / r);
}

void FilterChainSide::updateFiltersInfo(int a) {
    if (a == -1) {
        m_chain.clear();
        return;
    }
    const int item = m_controls.filterPopup->currentIndex();
    if (item < 1) return;
    if (!m_chain.empty() && item == m_chain.back().filterIndex + 1) m_chain.pop_back();
    FilterChainEntry entry;
    entry.filterIndex = item - 1;
    entry.filterParaCount = GetFilterParaCount(entry.filterIndex);
    const double r = m_context.ratio();
    for (int i = 0; i < entry.filterParaCount; ++i) {
        const double value = GetImageFilterParm(m_handle, i);
        entry.filterParaValues.push_back(
            float(isFilterParamEffectByScale(entry.filterIndex, i) ? value * r : value));
    }
    m_chain.push_back(std::move(entry));
}

void FilterChainSide::setSource(const imaging::FilterImage& image) {
    m_source = image;
    m_filtered = image;
}

void FilterChainSide::clearPreview() { m_preview = QImage(); }

bool FilterChainSide::previewPending() const { return m_renderer.pending(m_slot); }

void FilterChainSide::renderPreview() {
    const workspace::ViewRect part = m_context.sourcePart();
    m_renderer.request(m_slot, m_filtered, {part.x, part.y, part.width, part.height}, m_context.previewSize(),
                       [this](const QImage& preview) {
                           m_preview = preview;
                           m_context.redraw();
                       });
}
