// Named image filters with float parameters by key: created by name, given an input image under their
// input, reset to their own defaults, adjusted key by key, and asked for their output.
//
// The filters ("CIDiscBlur" and eighteen more, listed in image_filter.cpp with their keys and defaults)
// keep the input's extent. Lengths are in pixels of the input, angles in radians. An ImageFilter is used by
// one thread at a time; the images it gives out may be used anywhere.
#pragma once

#include "filter_image.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace imaging {

// The reach of a filter whose result at a pixel depends on the whole image's extent (the vignette).
constexpr int kReachWholeImage = -1;

class ImageFilter {
public:
    // The filter of that name with its parameters at their defaults, or null for a name not provided.
    static std::unique_ptr<ImageFilter> withName(std::string_view name);

    // The names of the filters provided, in a fixed order.
    static std::vector<std::string> names();

    const std::string& name() const;
    // The parameters' keys ("inputRadius", ...), in a fixed order.
    std::vector<std::string> inputKeys() const;

    void setInputImage(const FilterImage& image) { m_input = image; }
    const FilterImage& inputImage() const { return m_input; }

    // Every parameter back to the filter's own default.
    void setDefaults();

    // Sets a parameter; false (and nothing changes) for a key the filter does not have.
    bool setValue(std::string_view key, float value);
    // The parameter's value; 0 for a key the filter does not have.
    float value(std::string_view key) const;
    // The filter's own default for the key; 0 for a key it does not have.
    float defaultValue(std::string_view key) const;

    // The input filtered with the parameters as they are now (later changes do not alter it); computed
    // when its pixels are first asked for. The null image without an input.
    FilterImage outputImage() const;

    // How far the output at a pixel reaches into the input with the parameters as they are now: the
    // largest distance in pixels, along x or y, to an input pixel it depends on (0 for colour filters), or
    // kReachWholeImage. A tile of the input rendered with this much margin on each side matches the whole
    // image's result inside the tile.
    int reach() const;

    struct Definition;

private:
    explicit ImageFilter(const Definition& definition);
    int indexOf(std::string_view key) const;

    const Definition* m_definition;
    std::vector<float> m_values;
    FilterImage m_input;
};

} // namespace imaging
