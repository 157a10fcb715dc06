// The paint document engine's filter catalogue as the image filter bar and the filter list read it: the
// algorithms by registry index (0 to count() - 1), their names and their parameters (without the hidden
// opacity). The engine's catalogue is the one the program uses; a test hands the bar or the list a
// catalogue of its own (a parameter type the engine does not have, say).
// Thread: main only (the engine's catalogue itself may be read from any thread).
#pragma once

#include "paintdoc/vld.h"

#include <string>

// The list's first row and the canvas view's name for "no filter".
inline constexpr const char* kImageFilterNone = "Null";

class ImageFilterCatalogue {
public:
    virtual ~ImageFilterCatalogue() = default;

    // The number of algorithms.
    virtual int count() const;
    // The algorithm's name; "" for an index outside the catalogue.
    virtual std::string name(int index) const;
    // Its parameters; -1 for an index outside the catalogue.
    virtual int paramCount(int index) const;
    // A copy of the parameter's description; all zero outside the catalogue.
    virtual UNI_VARIABLE paramInfo(int index, int param) const;

    // The engine's catalogue.
    static const ImageFilterCatalogue& engine();
};
