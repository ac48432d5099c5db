// Name and field tables of element fields by name.
//
// Offsets are the host element record's: where the record declaration names a
// field (a wall's height and base offset) the entry uses that name; the other
// fields sit at their fixed offsets in the record's type-specific bytes. ElemParamFields checks once that every entry lies inside
// the record and answers no table at all otherwise.
#include <cstddef>
#include <cstring>

#include "KlLua/ElemParams.hpp"

namespace kl {
namespace {

#define SP_FIELD(id, off, kind) \
  SAcadElemParamField { static_cast<Int16>(id), static_cast<Int16>(off), static_cast<Int16>(kind) }


const SAcadElemParamField kTextFields[] = {
    SP_FIELD(kFieldFontName, 116, kFieldShort),  SP_FIELD(kFieldFontSize, 128, kFieldDouble),
    SP_FIELD(kFieldFontStyle, 114, kFieldShort), SP_FIELD(kFieldJust, 124, kFieldInt),
    SP_FIELD(kFieldPen, 112, kFieldShort),       SP_FIELD(kFieldTextPaper, 184, kFieldByte),
    SP_FIELD(0, 0, 0)};

const SAcadElemParamField kDimensionFields[] = {
    SP_FIELD(kFieldFontName, 146, kFieldShort),  SP_FIELD(kFieldFontSize, 152, kFieldDouble),
    SP_FIELD(kFieldFontStyle, 294, kFieldShort), SP_FIELD(kFieldPen, 144, kFieldShort),
    SP_FIELD(kFieldDimLinePen, 112, kFieldShort), SP_FIELD(kFieldMarkerSize, 448, kFieldDouble),
    SP_FIELD(kFieldMarkerPen, 446, kFieldShort), SP_FIELD(kFieldMarkerType, 440, kFieldInt),
    SP_FIELD(0, 0, 0)};

// A label's own font, size and style come first, then those of its text.
const SAcadElemParamField kLabelFields[] = {
    SP_FIELD(kFieldFontName, 370, kFieldShort),  SP_FIELD(kFieldFontName, 116, kFieldShort),
    SP_FIELD(kFieldFontSize, 376, kFieldDouble), SP_FIELD(kFieldFontSize, 128, kFieldDouble),
    SP_FIELD(kFieldFontStyle, 372, kFieldShort), SP_FIELD(kFieldFontStyle, 114, kFieldShort),
    SP_FIELD(kFieldJust, 124, kFieldInt),        SP_FIELD(kFieldPen, 392, kFieldShort),
    SP_FIELD(kFieldPen, 422, kFieldShort),       SP_FIELD(kFieldPen, 112, kFieldShort),
    SP_FIELD(0, 0, 0)};

const SAcadElemParamField kLineFields[] = {SP_FIELD(kFieldPen, 112, kFieldShort),
                                           SP_FIELD(kFieldLineType, 116, kFieldInt), SP_FIELD(0, 0, 0)};

const SAcadElemParamField kAngleDimensionFields[] = {
    SP_FIELD(kFieldPen, 112, kFieldShort),       SP_FIELD(kFieldPen, 142, kFieldShort),
    SP_FIELD(kFieldPen, 300, kFieldShort),       SP_FIELD(kFieldFontSize, 304, kFieldDouble),
    SP_FIELD(kFieldMarkerSize, 144, kFieldDouble), SP_FIELD(kFieldRadius, 840, kFieldDouble),
    SP_FIELD(0, 0, 0)};

const SAcadElemParamField kWallFields[] = {
    SP_FIELD(kFieldPen, 112, kFieldShort),
    SP_FIELD(kFieldLineType, 116, kFieldInt),
    SP_FIELD(kFieldHeight, offsetof(HostWallPart, height), kFieldDouble),
    SP_FIELD(kFieldLevel, offsetof(HostWallPart, bottomOffset), kFieldDouble),
    SP_FIELD(kFieldFill, offsetof(HostWallPart, buildingMaterial), kFieldInt),
    SP_FIELD(kFieldWallComposite, offsetof(HostWallPart, composite), kFieldInt),
    SP_FIELD(kFieldThickness, offsetof(HostWallPart, thickness), kFieldDouble),
    SP_FIELD(kFieldThickness, offsetof(HostWallPart, thickness1), kFieldDouble),
    SP_FIELD(kFieldMaterial, offsetof(HostWallPart, refMat), kFieldOverridable),
    SP_FIELD(kFieldMaterial, offsetof(HostWallPart, oppMat), kFieldOverridable),
    SP_FIELD(kFieldMaterial, offsetof(HostWallPart, sideMat), kFieldOverridable),
    SP_FIELD(0, 0, 0)};

const SAcadElemParamField kObjectFields[] = {
    SP_FIELD(kFieldPen, 112, kFieldShort),         SP_FIELD(kFieldLineType, 116, kFieldInt),
    SP_FIELD(kFieldLibName, offsetof(HostObjectPart, libInd), kFieldInt),
    SP_FIELD(kFieldMaterial, offsetof(HostObjectPart, mat), kFieldInt),
    SP_FIELD(kFieldLevel, offsetof(HostObjectPart, level), kFieldDouble),
    SP_FIELD(kFieldCutFill, 124, kFieldInt),       SP_FIELD(kFieldCutLinePen, 132, kFieldShort),
    SP_FIELD(kFieldCutFillPen, 128, kFieldShort),  SP_FIELD(kFieldCutFillBgPen, 130, kFieldShort),
    SP_FIELD(0, 0, 0)};

#undef SP_FIELD

constexpr bool InsideRecord(const SAcadElemParamField* f) {
  for (; f->id != 0; ++f) {
    const int size = f->kind == kFieldOverridable ? 5 : f->kind;
    if (f->offset < static_cast<int>(sizeof(HostElementHeader)) || f->offset + size > kElementRecordSize) return false;
  }
  return true;
}

const char* const kNames[] = {nullptr,      "fontname",  "fontsize",  "fontstyle",  "just",        "pen",
                              "linetype",   "dimlinepen", "markersize", "markerpen", "markertype",  "radius",
                              "level",      "height",    "thickness", "fill",       "cutfill",     "cutlinepen",
                              "cutfillpen", "cutfillbgpen", "material", nullptr,   "textpaper",   nullptr,
                              "libname"};

}  // namespace

Int32 ElemParamFieldId(const char* name) {
  if (name == nullptr) return 0;
  if (name[0] == '#') ++name;
  if (std::strcmp(name, "materialrgb") == 0) return kFieldMaterialRgb;
  for (Int32 id = 1; id < static_cast<Int32>(sizeof kNames / sizeof kNames[0]); ++id)
    if (kNames[id] != nullptr && std::strcmp(kNames[id], name) == 0) return id;
  return 0;
}

const SAcadElemParamField* ElemParamFields(Int32 elemType) {
  static const bool checked = InsideRecord(kTextFields) && InsideRecord(kDimensionFields) &&
                              InsideRecord(kLabelFields) && InsideRecord(kLineFields) &&
                              InsideRecord(kAngleDimensionFields) && InsideRecord(kWallFields) &&
                              InsideRecord(kObjectFields);
  if (!checked) return nullptr;
  switch (elemType) {
    case HostElemType::Text: return kTextFields;
    case HostElemType::Dimension: return kDimensionFields;
    case HostElemType::Label: return kLabelFields;
    case HostElemType::Line: return kLineFields;
    case HostElemType::AngleDimension: return kAngleDimensionFields;
    case HostElemType::Wall: return kWallFields;
    case HostElemType::Object: return kObjectFields;
    default: return nullptr;
  }
}

}  // namespace kl
