// The catalogue of GPU image filter algorithms: their ids, names and parameters, the shader files of
// each, and equality of parameters and filter records.
//
// The catalogue is built once (on first use) and never changes, so any thread may read it. Its names
// and constants reach stored documents and the editor's panels: they are spelled exactly as stored.
#pragma once

#include "vld.h"

#include <string>
#include <vector>

// One filter definition, or one filter's current state (its parameters' varValue).
struct _structAlgorithmItem {
    int nAlgorithm = -1; // ENUM_IMAGE_ALGORITHM, -1 in a fresh record
    std::string Name;
    int Type = -1;                         // 0 for every catalogue algorithm
    std::vector<UNI_VARIABLE> vectorParam; // "opacity" first
};

// One row of the shader table: the algorithm and its vertex and fragment shader resource names.
struct SHADER_FILE_ITEM {
    int nAlgorithm;
    const char* szVertexShader;
    const char* szFragmentShader;
};

class CImageFilterInfo {
public:
    static CImageFilterInfo* GetImageFilterInfoInstance();

    // Fills vectorAlgorithm with the catalogue, in registry order. Called once by the constructor.
    void Init();

    // 0 and a copy of the record for an id of the catalogue; -1 and `item` untouched otherwise.
    int GetAlogorithmItem(ENUM_IMAGE_ALGORITHM id, _structAlgorithmItem& item) const;
    // The id and (in `index`) the registry index of the algorithm named exactly `name`; -1 and `index`
    // untouched when no algorithm has that name.
    int GetAlgorithmFromName(const std::string& name, int& index) const;
    // Parameters of the algorithm at a registry index, "opacity" included; -1 for an index outside.
    int GetParamCount(int index) const;
    // The record at a registry index, or nullptr outside the catalogue.
    const _structAlgorithmItem* GetItemAt(int index) const;
    int GetCount() const { return static_cast<int>(vectorAlgorithm.size()); }

    // The shader table: one row per algorithm, in registry order.
    static const SHADER_FILE_ITEM s_ShaderFile[19];

    std::vector<_structAlgorithmItem> vectorAlgorithm;

private:
    CImageFilterInfo() { Init(); }
};

// Types 0, 3 and 4 compare bit for bit, floats within 1e-7; names and types must match. Any other type is
// a programming error.
bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b);
// Same algorithm and pairwise equal parameters; names and Type are not compared. Records of one algorithm
// with different parameter counts are a programming error.
bool IsAlgorithmEqual(const _structAlgorithmItem& Alg1, const _structAlgorithmItem& Alg2);
