// The catalogue of the named image filters that the result pane offers (display names, filter names,
// parameters with their keys, defaults and ranges, and which of them are lengths in pixels), and the flat
// interface over the filters: create one for an image by catalogue index, set and read its parameters,
// take its output, and draw an image into a canvas.
//
// The catalogue is built before main runs and never changes; it may be read from any thread. A filter
// handle is used by one thread at a time.
#pragma once

#include "platform/imaging/filter_image.h"

#include <QRectF>
#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Parameter value types. Only floats appear in the catalogue; the integer types are known to the
// equality test.
constexpr std::int32_t kParamTypeInt = 0;
constexpr std::int32_t kParamTypeFloat = 1;
constexpr std::int32_t kParamTypeInt3 = 3;
constexpr std::int32_t kParamTypeInt4 = 4;

// Validity bits of a parameter's mask.
constexpr std::int32_t kParamMaskDefault = 1 << 0;
constexpr std::int32_t kParamMaskMax = 1 << 1;
constexpr std::int32_t kParamMaskMin = 1 << 2;

// One parameter. A value field holds a float (or a 32-bit integer) in its first four bytes.
struct AUNI_VARIABLE {
    char name[100];     // display name, NUL-terminated
    char inputKey[100]; // the filter's key for it, NUL-terminated
    std::int32_t type;  // kParamType...
    unsigned char value[512];
    std::int32_t mask; // kParamMask... bits of the values below that are valid
    unsigned char defaultValue[512];
    unsigned char maxValue[512];
    unsigned char minValue[512];
    bool scaledByResolution; // a length in pixels of the image the filter runs on
};

// One catalogue entry.
struct _AstructAlgorithmItem {
    std::string displayName;
    std::string filterName;
    int id = -1; // 0 in every catalogue entry; nothing reads it
    std::vector<AUNI_VARIABLE> vectorParam;
};

class CAImageFilterInfo {
public:
    CAImageFilterInfo() { Init(); }

    // The one catalogue of the process.
    static CAImageFilterInfo* GetImageFilterInfoInstance();

    const std::vector<_AstructAlgorithmItem>& items() const { return m_items; }

private:
    void Init();

    std::vector<_AstructAlgorithmItem> m_items;
};

// Catalogue queries. Filter indexes run from 0 to GetFiltersCount() - 1 (another is a programming error);
// parameter indexes are checked as each function says.
int GetFiltersCount();
QString GetFilterName(int filterIndex);
int GetFilterParaCount(int filterIndex);
// A null QString when paramIndex is not a parameter of the filter.
QString GetFilterParamName(int filterIndex, int paramIndex);
// 0 when paramIndex is not a parameter of the filter, its type is not float or the mask lacks the value.
float GetFilterParamMax(int filterIndex, int paramIndex);
float GetFilterParamMin(int filterIndex, int paramIndex);
float GetFilterParamDefault(int filterIndex, int paramIndex);
// False when paramIndex is not a parameter of the filter.
bool isFilterParamEffectByScale(int filterIndex, int paramIndex);

// A new filter handle for `image`: the catalogue entry's filter with its own defaults (not the
// catalogue's) and its output read once. Never null; free it with DestroyImageFilter. The float is unused.
void* CreateFilterForImage(const imaging::FilterImage& image, int filterIndex, float);
void DestroyImageFilter(void* handle); // `handle` must not be null

// Sets parameter `paramIndex` of the handle's filter; nothing happens for a null handle, a handle without
// filter or output, or a parameter index the entry does not have. The output is not refreshed.
void ModifyImageFilterParm(void* handle, int paramIndex, float value);
// The filter's present value of the parameter; 0 on the same conditions.
float GetImageFilterParm(void* handle, int paramIndex);
// Reads the filter's output anew and keeps it in the handle; the null image for a null handle or one
// without filter.
imaging::FilterImage GetOutImage(void* handle);

// Draws the part fromRect of `image` into inRect of `context` (CV_8UC4 premultiplied RGBA, rows top first).
// Both rectangles are in points with the origin at the bottom left, y growing upward: fromRect in the
// image's coordinates, inRect in the canvas's.
void RenderCIImage(cv::Mat& context, const imaging::FilterImage& image, const QRectF& inRect,
                   const QRectF& fromRect);

// Equality of two parameters (same type and display name, values equal: floats within 1e-7) and of two
// entries' parameter lists. Parameters of another type, or entries with parameter lists of different
// lengths, are programming errors.
bool IsUnivariableEqual(AUNI_VARIABLE& a, AUNI_VARIABLE& b);
bool IsAlgorithmEqual(_AstructAlgorithmItem& a, _AstructAlgorithmItem& b);

// CreateFilterForImage with the filter named `filterName` in place of the entry's (the path of a filter
// the imaging layer does not provide: the handle then holds neither filter nor output).
void* CreateFilterForImageNamed(const imaging::FilterImage& image, const std::string& filterName,
                                int filterIndex);
