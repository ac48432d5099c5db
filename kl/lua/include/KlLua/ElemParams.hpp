// Element fields by name: short words ("pen", "fontsize", "material", "libname")
// that stand for one or more fields of a host element record.
//
// A name maps to a field id; each element type has a table of entries (id, byte
// offset, kind) in a fixed order: get reads the first usable entry, set writes
// every entry of the id, compare stops at the first difference. Attribute fields
// take an index, an attribute name or a name pattern ("Oak*|Pine*"). Every offset
// in the tables lies inside the record, checked when the tables are built.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

namespace kl {

class CAcadXmlToElem;

// Field ids.
enum ElemFieldId : Int16 {
  kFieldFontName = 1, kFieldFontSize, kFieldFontStyle, kFieldJust, kFieldPen, kFieldLineType, kFieldDimLinePen,
  kFieldMarkerSize, kFieldMarkerPen, kFieldMarkerType, kFieldRadius, kFieldLevel, kFieldHeight, kFieldThickness,
  kFieldFill, kFieldCutFill, kFieldCutLinePen, kFieldCutFillPen, kFieldCutFillBgPen, kFieldMaterial,
  kFieldMaterialRgb, kFieldTextPaper, kFieldWallComposite, kFieldLibName
};

// Kinds of table entries: the field's storage.
enum ElemFieldKind : Int16 {
  kFieldByte = 1,
  kFieldShort = 2,
  kFieldInt = 4,
  kFieldDouble = 8,
  kFieldOverridable = 16,  // {Int32 index, UInt8 overridden flag at +4}
};

struct SAcadElemParamField {
  Int16 id;      // 0 ends a table
  Int16 offset;  // byte offset in HostElementRecord
  Int16 kind;
};

struct SElemParamRequest {
  enum Mode : Int32 { kGet = 0, kSet = 1, kCompare = 2 };

  Int32 mode = kGet;
  const char* name = nullptr;            // a leading "#" is skipped
  CAcadXmlToElem* converter = nullptr;   // number parsing and its hook; may be null
  double number = 0.0;                   // value when no text is given
  const char* text = nullptr;            // value as text; may be null
  XMLItem node;                          // the fragment being applied (named by parse errors)
  double resultNumber = 0.0;             // get: the value read
  char* resultText = nullptr;            // get: a value given as text ("materialrgb")
  Int32 resultTextSize = 0;
  Int32 compareResult = 0;               // compare: 0 when the element matches
  Int32 attrType = 0;                    // get: attribute type of the value, 0 when none
  Int32 fieldId = 0;                     // id of the name, stored when known
};

// True when the name was understood for this element's type; effects per mode.
// Number texts that a converter cannot parse throw XMLException at the request's node.
bool ElemParamAccess(HostElementRecord& element, SElemParamRequest& request);
// The table-driven part of ElemParamAccess.
bool ElemParamAccessTable(HostElementRecord& element, SElemParamRequest& request);

// The field id of a name (without "#"), 0 when unknown.
Int32 ElemParamFieldId(const char* name);
// The entries of an element type, ended by id 0; null for types without fields.
const SAcadElemParamField* ElemParamFields(Int32 elemType);

// Always 0; record receives the material (type 6) whose surface colour is nearest
// to text "r,g,b" (each 0..1).
Int32 FindNearestMaterial(HostAttributeRecord& record, const char* text);

}  // namespace kl

// Attribute index of text: a number, an exact name, or a pattern list; 0 when
// there is no such attribute.
Int32 FindAttrIndex(Int32 attrType, const char* text, kl::CAcadXmlToElem* converter);
// Attribute index for library-part parameter kinds 8 (line type), 9 (material)
// and 10 (fill, or a negated composite); handled is false for other kinds.
Int32 ParamAttrIndex(Int32 paramKind, const char* text, bool* handled, kl::CAcadXmlToElem* converter);
