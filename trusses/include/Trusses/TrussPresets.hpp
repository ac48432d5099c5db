// Truss presets: named truss shapes, one preset file per truss type in the user's
// settings folder, each preset one "preset" element whose "id" is its name and whose
// other attributes are the shape's fields. The list mechanics (the popup, adding,
// replacing, removing, import and export, writing the file) are CFrameXmlPresets'
// (Core/XmlPresets.hpp); here are the files and the mapping between a shape record
// and a preset element.
//
// Guarantees:
//   - numbers are written with six decimals without trailing zeros or point, the same
//     in every locale ("32", "0.9", "0.123457", "-0.25"), and read back as the leading
//     decimal number of the text (0 when there is none);
//   - a clerestory preset keeps its top eave length: the top eave offset is written
//     under "offseteavetop"; a clerestory preset without it (an older file) holds the
//     offset under "eavetop", and is read that way;
//   - neither operation fails on content: unknown attributes are ignored, missing ones
//     take their defaults.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"
#include "Trusses/TrussShape.hpp"

// The preset file and its root element of a truss type (1 to 5); null for another.
struct STrussPresetFile {
  Int32 type;
  const char* fileName;
  const char* rootElement;
};
const STrussPresetFile* TrussPresetFile(Int32 type);
// The five files in the order they are copied to a new settings folder.
constexpr int kTrussPresetFileCount = 5;
const STrussPresetFile& TrussPresetFileAt(int index);

// Sets the preset's attributes from the record: an attribute the element has is
// replaced in place, a new one appended; those of other truss types stay as they are.
void WriteTrussPreset(const CFrameTrussShape& shape, XMLItem& preset);
// The record the preset describes, replacing the whole record, its type included.
void ReadTrussPreset(CFrameTrussShape& shape, const XMLItem& preset);

// The value text of a number: "%.6f" in the C locale, trailing zeros and point removed.
std::string TrussPresetNumber(double value);
// The leading decimal number of a text, 0 when it begins with none ("nan" reads as NaN).
double TrussPresetValue(const char* text);
