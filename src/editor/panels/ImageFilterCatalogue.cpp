// The engine's filter catalogue behind the panels' view of it.
#include "ImageFilterCatalogue.h"

namespace {
// The engine copies a name into a buffer of this size.
constexpr int kAlgorithmNameSize = 512;
} // namespace

int ImageFilterCatalogue::count() const { return VLD_GetSupportedCount(); }

std::string ImageFilterCatalogue::name(int index) const {
    char name[kAlgorithmNameSize] = {};
    if (VLD_GetAlgorithmName(index, name) != 0) return "";
    return name;
}

int ImageFilterCatalogue::paramCount(int index) const { return VLD_GetParamCount(index); }

UNI_VARIABLE ImageFilterCatalogue::paramInfo(int index, int param) const {
    return VLD_GetParamInfo(index, param);
}

const ImageFilterCatalogue& ImageFilterCatalogue::engine() {
    static const ImageFilterCatalogue catalogue;
    return catalogue;
}
