// Name and field tables of element fields by name.
//
// Every entry names a field of the host element record's view for its type
// (HostAPI/Records/Element.hpp): its offset comes from the view and its kind from the
// field's declared size, so an entry cannot disagree with the record. Materials with
// an override flag at +4 are read as kFieldOverridable. ElemParamFields checks once
// that every entry lies inside the record and answers no table at all otherwise.
#include <cstddef>
#include <cstring>

#include "KlLua/ElemParams.hpp"

namespace kl {
namespace {

// The kind of a field from its declared size: byte, short, int or double.
template <size_t Size>
constexpr Int16 KindOfSize() {
  // The size itself is returned as the kind, so kFieldByte, kFieldShort, kFieldInt and
  // kFieldDouble must stay equal to 1, 2, 4 and 8. InsideRecord relies on this too, using the kind
  // as a byte count.
  static_assert(Size == 1 || Size == 2 || Size == 4 || Size == 8, "a script field is a byte, short, int or double");
  return static_cast<Int16>(Size);
}

// Offsets are counted from the start of the view and applied to the start of the record, so a view
// has to include the element header. They are stored as Int16 and must fit that range.
#define SP_FIELD(id, View, field)                                                      \
  SAcadElemParamField {                                                                \
    static_cast<Int16>(id), static_cast<Int16>(offsetof(View, field)), KindOfSize<sizeof(View::field)>() \
  }
// The kind is given explicitly because the size of the value alone would make it a plain integer,
// and its flag would then be neither read nor set. The flag must be the byte at +4.
#define SP_FIELD_OVERRIDABLE(id, View, field)                                                   \
  SAcadElemParamField {                                                                         \
    static_cast<Int16>(id), static_cast<Int16>(offsetof(View, field)), static_cast<Int16>(kFieldOverridable) \
  }
// Loops over a table run until id 0, so each table has to end with this entry.
#define SP_END \
  SAcadElemParamField { 0, 0, 0 }

const SAcadElemParamField kTextFields[] = {
    SP_FIELD(kFieldFontName, HostTextPart, font),      SP_FIELD(kFieldFontSize, HostTextPart, size),
    SP_FIELD(kFieldFontStyle, HostTextPart, faceBits), SP_FIELD(kFieldJust, HostTextPart, just),
    SP_FIELD(kFieldPen, HostTextPart, pen),            SP_FIELD(kFieldTextPaper, HostTextPart, paperSized),
    SP_END};

// Text, lines and markers have separate pens here: "pen" reaches the text pen, and the other two
// have names of their own.
const SAcadElemParamField kDimensionFields[] = {
    SP_FIELD(kFieldFontName, HostDimensionPart, font),         SP_FIELD(kFieldFontSize, HostDimensionPart, textSize),
    SP_FIELD(kFieldFontStyle, HostDimensionPart, faceBits),    SP_FIELD(kFieldPen, HostDimensionPart, textPen),
    SP_FIELD(kFieldDimLinePen, HostDimensionPart, linePen),    SP_FIELD(kFieldMarkerSize, HostDimensionPart, markerSize),
    SP_FIELD(kFieldMarkerPen, HostDimensionPart, markerPen),   SP_FIELD(kFieldMarkerType, HostDimensionPart, markerType),
    SP_END};

// A label's own font, size and style come first, then those of its text.
const SAcadElemParamField kLabelFields[] = {
    SP_FIELD(kFieldFontName, HostLabelPart, font2),      SP_FIELD(kFieldFontName, HostLabelPart, font),
    SP_FIELD(kFieldFontSize, HostLabelPart, size2),      SP_FIELD(kFieldFontSize, HostLabelPart, size),
    SP_FIELD(kFieldFontStyle, HostLabelPart, faceBits2), SP_FIELD(kFieldFontStyle, HostLabelPart, faceBits),
    SP_FIELD(kFieldJust, HostLabelPart, just),           SP_FIELD(kFieldPen, HostLabelPart, pen2),
    SP_FIELD(kFieldPen, HostLabelPart, pen3),            SP_FIELD(kFieldPen, HostLabelPart, pen),
    SP_END};

const SAcadElemParamField kLineFields[] = {SP_FIELD(kFieldPen, HostLinePart, pen),
                                           SP_FIELD(kFieldLineType, HostLinePart, ltypeInd), SP_END};

// "pen" covers three fields: a set writes all of them, while a get reports the first, linePen.
// Order therefore matters for reading.
const SAcadElemParamField kAngleDimensionFields[] = {
    SP_FIELD(kFieldPen, HostAngleDimensionPart, linePen),
    SP_FIELD(kFieldPen, HostAngleDimensionPart, witnessPen),
    SP_FIELD(kFieldPen, HostAngleDimensionPart, textPen),
    SP_FIELD(kFieldFontSize, HostAngleDimensionPart, textSize),
    SP_FIELD(kFieldMarkerSize, HostAngleDimensionPart, markerSize),
    SP_FIELD(kFieldRadius, HostAngleDimensionPart, radius),
    SP_END};

// "fill" addresses the building material. The two thickness entries are set together, and a get
// returns the first. The three surface materials carry override flags, so setting "material"
// overrides all three sides at once.
const SAcadElemParamField kWallFields[] = {
    SP_FIELD(kFieldPen, HostWallPart, pen),
    SP_FIELD(kFieldLineType, HostWallPart, ltypeInd),
    SP_FIELD(kFieldHeight, HostWallPart, height),
    SP_FIELD(kFieldLevel, HostWallPart, bottomOffset),
    SP_FIELD(kFieldFill, HostWallPart, buildingMaterial),
    SP_FIELD(kFieldWallComposite, HostWallPart, composite),
    SP_FIELD(kFieldThickness, HostWallPart, thickness),
    SP_FIELD(kFieldThickness, HostWallPart, thickness1),
    SP_FIELD_OVERRIDABLE(kFieldMaterial, HostWallPart, refMat),
    SP_FIELD_OVERRIDABLE(kFieldMaterial, HostWallPart, oppMat),
    SP_FIELD_OVERRIDABLE(kFieldMaterial, HostWallPart, sideMat),
    SP_END};

// The material is a plain field here, without an override flag, so its stored index is the one
// that counts.
const SAcadElemParamField kObjectFields[] = {
    SP_FIELD(kFieldPen, HostObjectPart, pen),           SP_FIELD(kFieldLineType, HostObjectPart, ltypeInd),
    SP_FIELD(kFieldLibName, HostObjectPart, libInd),    SP_FIELD(kFieldMaterial, HostObjectPart, mat),
    SP_FIELD(kFieldLevel, HostObjectPart, level),       SP_FIELD(kFieldCutFill, HostObjectPart, cutFill),
    SP_FIELD(kFieldCutLinePen, HostObjectPart, cutLinePen), SP_FIELD(kFieldCutFillPen, HostObjectPart, cutFillPen),
    SP_FIELD(kFieldCutFillBgPen, HostObjectPart, cutFillBgPen), SP_END};

#undef SP_FIELD
#undef SP_FIELD_OVERRIDABLE
#undef SP_END

// An overridable field takes 5 bytes, 4 for the value and 1 for the flag; for the others the kind
// is the size. The lower bound keeps entries off the header, so a script cannot change the
// element's type through a field.
constexpr bool InsideRecord(const SAcadElemParamField* f) {
  for (; f->id != 0; ++f) {
    const int size = f->kind == kFieldOverridable ? 5 : f->kind;
    if (f->offset < static_cast<int>(sizeof(HostElementHeader)) || f->offset + size > kElementRecordSize) return false;
  }
  return true;
}

// The position of a name is its field id, so "fontsize" is id 2, and the order must follow the
// kField constants. A null slot is an id that cannot be found through this list.
const char* const kNames[] = {nullptr,      "fontname",  "fontsize",  "fontstyle",  "just",        "pen",
                              "linetype",   "dimlinepen", "markersize", "markerpen", "markertype",  "radius",
                              "level",      "height",    "thickness", "fill",       "cutfill",     "cutlinepen",
                              "cutfillpen", "cutfillbgpen", "material", nullptr,   "textpaper",   nullptr,
                              "libname"};

}  // namespace

// Names must match exactly, case included, after one optional leading '#'. An unknown or null name
// gives 0, which is also the id that ends the field tables.
Int32 ElemParamFieldId(const char* name) {
  if (name == nullptr) return 0;
  if (name[0] == '#') ++name;
  // Tested on its own because the name is not in kNames.
  if (std::strcmp(name, "materialrgb") == 0) return kFieldMaterialRgb;
  // Starts at 1 because 0 means "not found"; null slots are skipped since strcmp needs a real
  // string.
  for (Int32 id = 1; id < static_cast<Int32>(sizeof kNames / sizeof kNames[0]); ++id)
    if (kNames[id] != nullptr && std::strcmp(kNames[id], name) == 0) return id;
  return 0;
}

const SAcadElemParamField* ElemParamFields(Int32 elemType) {
  static const struct {
    Int32 type;
    const SAcadElemParamField* fields;
  } kTables[] = {{HostElemType::Text, kTextFields},     {HostElemType::Dimension, kDimensionFields},
                 {HostElemType::Label, kLabelFields},   {HostElemType::Line, kLineFields},
                 {HostElemType::AngleDimension, kAngleDimensionFields},
                 {HostElemType::Wall, kWallFields},     {HostElemType::Object, kObjectFields}};
  // Runs on the first call and keeps its result. One entry outside the record disables the tables
  // of all types, so ElemParamAccessTable then returns false instead of touching memory beyond the
  // record.
  static const bool checked = [] {
    for (const auto& t : kTables)
      if (!InsideRecord(t.fields)) return false;
    return true;
  }();
  if (!checked) return nullptr;
  // A type that is not listed gets null, which callers must check before walking the entries.
  for (const auto& t : kTables)
    if (t.type == elemType) return t.fields;
  return nullptr;
}

}  // namespace kl
