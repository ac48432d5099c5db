// The converter's "objparam" tag: library-part parameters of the bound handler,
// the object's sizes A and B, its ID text and its own-line-type / own-material
// switches.
//
// Apply mode writes a value only when it differs from the current one (numbers
// beyond kValueTolerance, texts byte for byte). Compare mode reads the same values
// and records the first difference; it changes neither the record nor the handler.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlLua/ElemParams.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLItem.hpp"

namespace kl {
namespace {

constexpr std::size_t kMessageMax = 512;
// Two to the power of 32, the span of an unsigned 32-bit value.
constexpr double kTwoTo32 = 4294967296.0;

// Unlike IsTag this has no null test, so both texts must be present.
bool Is(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

// For values already known to differ: current 3 against wanted 2 gives 1, and the reverse gives
// -1.
Int32 NumberDifference(double current, double wanted) { return current > wanted ? 1 : -1; }

}  // namespace

void CAcadXmlToElem::SetNumber(const char* name, const HostAddParType& param, double value) {
  // Leaving before NeedEdit means that an unchanged value does not ask for an edit.
  if (std::fabs(param.value.real - value) <= kValueTolerance) return;
  if (compareMode_) {
    NoteDifference(NumberDifference(param.value.real, value));
    return;
  }
  // Edit access comes first, and the value is not set if that is refused. Row and column 0 name no
  // array cell, as cells count from 1. If the handler reports no code of its own, kErrEditRefused
  // is thrown.
  if (!params_->NeedEdit() || !params_->SetNumV(name, value, 0, 0))
    ThrowAcadException(params_->GetErrCode() != NoError ? params_->GetErrCode() : kErrEditRefused, "%s",
                       params_->GetErrContext());
}

void CAcadXmlToElem::SetText(const char* name, const HostAddParType& param, const char* text) {
  char current[kTextMax];
  GS::UniChar value[256];
  // Works on a copy whose last unit is forced to zero, so the conversion ends even if the stored
  // text fills all 256 units.
  std::memcpy(value, param.value.uStr, sizeof value);
  value[255] = 0;
  UniToAnsi(current, value, sizeof current);
  // The comparison minds case, so "Oak" and "oak" differ and the text is rewritten.
  const int order = std::strcmp(current, text);
  if (order == 0) return;
  if (compareMode_) {
    NoteDifference(order > 0 ? 1 : -1);
    return;
  }
  if (!params_->NeedEdit() || !params_->SetStrV(name, text))
    ThrowAcadException(params_->GetErrCode() != NoError ? params_->GetErrCode() : kErrEditRefused, "%s",
                       params_->GetErrContext());
}

// Object fields named like parameters; handled set when the tag ends here.
bool CAcadXmlToElem::ObjectField(const XMLItem& node, const char* name, const char* text, bool* handled) {
  *handled = false;
  // The return value tells whether the name is an object field, and handled whether the tag is
  // finished. On other element types nothing is taken here, so a name like "#id" is looked up as
  // an ordinary parameter.
  if (element_ == nullptr || element_->header.typeID != HostElemType::Object) return false;
  if (Is(name, "a") || Is(name, "b")) {
    // A reference, so that one path below serves both sizes and writes straight into the record.
    double& size = Is(name, "a") ? element_->object.xRatio : element_->object.yRatio;
    const double value = ParseNumberX(node, text);
    const double current = size;
    if (!compareMode_)
      size = value;
    else if (std::fabs(current - value) > kValueTolerance)
      NoteDifference(NumberDifference(current, value));
    return true;  // the parameter of that name follows
  }
  if (Is(name, "#id")) {
    // The memo is reached only through CParamHandler. With another handler, or none, the tag still
    // counts as handled but changes nothing.
    if (auto* handler = dynamic_cast<CParamHandler*>(params_)) {
      // Memo() gives a const view, and the cast lets apply mode change the ID text in place.
      HostElementMemo& memo = const_cast<HostElementMemo&>(handler->Memo());
      if (!compareMode_) {
        SetMemoIdText(memo, text);
      } else {
        // An element without an ID text compares as empty, so an empty wanted text is no
        // difference.
        const std::string current = memo.elemInfoString != nullptr
                                        ? memo.elemInfoString->ToCStr(CC_Default).Str()
                                        : std::string();
        const int order = std::strcmp(current.c_str(), text);
        if (order != 0) NoteDifference(order > 0 ? 1 : -1);
      }
    }
    *handled = true;
    return true;
  }
  if (Is(name, "#useobjlinetype") || Is(name, "#useobjmat")) {
    UInt8& own = Is(name, "#useobjlinetype") ? element_->object.useOwnLtype : element_->object.useOwnMat;
    // Any number other than zero switches it on, so 0.5 is stored as 1. Compare mode then notes 1
    // for on against a wanted off, and -1 for the reverse.
    const UInt8 value = ParseNumberX(node, text) != 0.0 ? 1 : 0;
    if (!compareMode_)
      own = value;
    else if (own != value)
      NoteDifference(Int32(own) - Int32(value));
    *handled = true;
    return true;
  }
  return false;
}

double CAcadXmlToElem::NumericValue(const XMLItem& node, const HostAddParType& param, const char* text) {
  // A type attribute overrides the parameter's own type and is matched by exact case, in either of
  // two spellings.
  const char* type = node.GetAttr("type");
  if (type != nullptr) {
    auto is = [type](const char* a, const char* b) { return std::strcmp(type, a) == 0 || std::strcmp(type, b) == 0; };
    if (is("attr_linetype", "linetype")) return FindAttrIndex(HostAttrType::Linetype, text, this);
    if (is("attr_material", "material")) return FindAttrIndex(HostAttrType::Material, text, this);
    if (is("attr_materialrgb", "materialrgb")) {
      HostAttributeRecord material{};
      FindNearestMaterial(material, text);
      return material.header.index;
    }
    if (is("attr_fill", "fill")) return FindAttrIndex(HostAttrType::Filltype, text, this);
    // Composites are returned negative so that they share one number with fills: composite 7
    // becomes -7, while fill 7 stays 7.
    if (is("attr_composite", "composite")) return -FindAttrIndex(HostAttrType::Composite, text, this);
    // An unknown type raises instead of falling back to the parameter's own type.
    char format[kMessageMax];
    GetString(kBadString, format, sizeof format);
    char message[kMessageMax];
    std::snprintf(message, sizeof message, format, type);
    ThrowAcadException(APIERR_BADID, "%s", message);
  }
  switch (param.typeID) {
    case HostParType::LineTyp: return FindAttrIndex(HostAttrType::Linetype, text, this);
    case HostParType::Material: return FindAttrIndex(HostAttrType::Material, text, this);
    case HostParType::FillPat: {
      const Int32 fill = FindAttrIndex(HostAttrType::Filltype, text, this);
      // Fills are tried first, so a name held by both a fill and a composite gives the fill. If
      // neither is found the result is 0.
      return fill != 0 ? fill : -FindAttrIndex(HostAttrType::Composite, text, this);
    }
    default: return ParseNumberX(node, text);
  }
}

bool CAcadXmlToElem::ParseObjParam(const XMLItem& node, bool strict) {
  const char* name = node.GetAttr("name");
  if (name == nullptr) ThrowXml(node, kMissingAttr, "name");
  const char* raw = node.GetTextByPath(nullptr);
  // Without a bound handler the tag is unhandled, which ParseTag turns into an error under strict.
  if (params_ == nullptr) return false;
  char text[kTextMax];
  if (!StringHook(raw != nullptr ? raw : "", text, sizeof text)) ThrowXml(node, kBadString, raw);

  bool done = false;
  // Both results must be true to stop here. For "a" and "b" done stays false, so after the
  // object's size the parameter of the same name is handled too.
  if (ObjectField(node, name, text, &done) && done) return true;

  // Compare mode only reads: a list read in place is not copied for it.
  const HostAddParType* param = compareMode_ ? params_->FindParamReadV(name) : params_->FindParamV(name);
  char partName[kTextMax] = "";
  if (param == nullptr) {
    // A lenient parse reports the missing parameter as an unhandled tag; only strict raises.
    if (!strict) return false;
    params_->GetLibPartNameV(partName, sizeof partName);
    ThrowXml(node, kMissingParam, partName, name);
  }
  // Arrays of texts raise even in a lenient parse. Numeric arrays take their cells from the child
  // rows, and the tag's own text is then treated below like that of a plain parameter.
  if (param->typeMod == HostParType::ArrayKind) {
    if (param->typeID == HostParType::CString) {
      params_->GetLibPartNameV(partName, sizeof partName);
      ThrowXml(node, kMissingParam, partName, name);
    }
    ParseArrayParam(node, name);
    // the array may have grown
    param = compareMode_ ? params_->FindParamReadV(name) : params_->FindParamV(name);
    // The cells have been dealt with by now, so the tag counts as handled.
    if (param == nullptr) return true;
  }
  if (param->typeID == HostParType::CString) {
    SetText(name, *param, text);
    return true;
  }
  // An empty text leaves a numeric parameter as it is, whereas the text branch above writes it.
  if (text[0] == '\0') return true;
  double value = NumericValue(node, *param, text);
  if (const char* bitmask = node.GetAttr("bitmask")) {
    // The mask is read as decimal, so "0x10" gives 0.
    const UInt32 mask = UInt32(std::strtoul(bitmask, nullptr, 10));
    // The value's low 32 bits; fmod keeps the conversion defined for any size.
    const double low = std::isfinite(value) ? std::fmod(std::trunc(value), kTwoTo32) : 0.0;
    // The step through Int64 matters for negatives: converting -1.0 straight to unsigned is
    // undefined, while Int64 -1 wraps to 4294967295.
    const UInt32 v = UInt32(static_cast<Int64>(low));
    // The mask is added only to a value that is not zero: with mask 4, a value of 4294967298 is
    // reduced to 2 and gives 6, while 0 stays 0.
    value = v != 0 ? double(mask | v) : 0.0;
  }
  SetNumber(name, *param, value);
  return true;
}

void CAcadXmlToElem::ParseArrayParam(const XMLItem& node, const char* name) {
  auto* handler = dynamic_cast<CParamHandler*>(params_);
  // Growing is enabled only when applying, so that a comparison does not enlarge the array.
  if (handler != nullptr && !compareMode_) handler->SetGrowArrays(true);
  Int32 row = 0;
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem rowNode = node.GetChild(i);
    const char* rowName = rowNode.GetName();
    // Other children are passed over without being counted, so they do not shift the row numbers.
    if (rowName == nullptr || std::strcmp(rowName, "row") != 0) continue;
    // Rows, like the columns below, count from 1.
    ++row;
    Int32 column = 0;
    for (Int32 j = 0, m = rowNode.GetChildCount(); j < m; ++j) {
      const XMLItem colNode = rowNode.GetChild(j);
      const char* colName = colNode.GetName();
      if (colName == nullptr || std::strcmp(colName, "col") != 0) continue;
      ++column;
      const char* cell = colNode.GetTextByPath(nullptr);
      // An empty cell keeps its place: in a row of 5, empty, 7 the 7 goes to column 3 and column 2
      // is left alone.
      if (cell == nullptr || cell[0] == '\0') continue;
      double value = 0.0;
      // Cells are read as plain numbers; the type attribute and attribute names are not looked up
      // here.
      if (!ParseNumber(cell, &value)) ThrowXml(colNode, kBadNumber, cell);
      if (!compareMode_) {
        params_->SetNumV(name, value, row, column);
      } else if (handler != nullptr) {
        double current = 0.0;
        // A cell that the handler cannot read counts as smaller than the wanted value.
        if (!handler->GetNum(name, current, row, column))
          NoteDifference(-1);
        else if (std::fabs(current - value) > kValueTolerance)
          NoteDifference(NumberDifference(current, value));
      }
    }
  }
}

}  // namespace kl
