// Reading, writing and comparing element fields by name.
//
// Fields are read and written with memcpy at table offsets (the tables keep them
// inside the record), so no alignment or aliasing assumption is made. Set writes
// only when a value was found: an attribute, font or library part that does not
// exist leaves the element as it was.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlLua/ElemParams.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/TextFormat.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"

namespace kl {
namespace {

// Two doubles closer than this are the same length.
constexpr double kFieldTolerance = 0.00001;
constexpr double kDegree = GS::Pi / 180.0;
// Longest attribute name the host keeps (characters, without terminator).
constexpr std::size_t kAttrNameChars = 255;
// Bytes of a library part's name converted for matching.
constexpr std::size_t kLibNameBytes = 1024;

// T must match the field's declared width, because nothing here checks it; callers pick it from
// the field's kind.
template <class T>
T ReadAt(const HostElementRecord& e, Int32 offset) {
  T v;
  std::memcpy(&v, e.bytes + offset, sizeof v);
  return v;
}
// Callers name T explicitly, so the number of bytes written follows the field's kind and not the
// type of the value passed in.
template <class T>
void WriteAt(HostElementRecord& e, Int32 offset, T v) {
  std::memcpy(e.bytes + offset, &v, sizeof v);
}

// Byte and double fields are left out. The fontname compare uses this before it treats an entry as
// an attribute index.
bool IsInteger(const SAcadElemParamField& f) {
  return f.kind == kFieldShort || f.kind == kFieldInt || f.kind == kFieldOverridable;
}

// The default case serves kFieldInt and also kFieldOverridable, whose value sits at the offset and
// whose flag at +4 is read separately. A double must not come here, since four of its bytes would
// be taken as an integer; Get and SetAll branch on kFieldDouble first.
Int32 ReadInteger(const HostElementRecord& e, const SAcadElemParamField& f) {
  switch (f.kind) {
    case kFieldByte: return ReadAt<UInt8>(e, f.offset);
    case kFieldShort: return ReadAt<Int16>(e, f.offset);
    default: return ReadAt<Int32>(e, f.offset);
  }
}

// A byte field is written as a flag, so 7 is stored as 1, while a short keeps the low 16 bits of
// v. Writing an overridable field also sets its flag at +4; without that, AttrCompare would go on
// ignoring the new value and use the wall's structure instead.
void WriteInteger(HostElementRecord& e, const SAcadElemParamField& f, Int32 v) {
  switch (f.kind) {
    case kFieldByte: WriteAt<UInt8>(e, f.offset, static_cast<UInt8>(v != 0)); break;
    case kFieldShort: WriteAt<Int16>(e, f.offset, static_cast<Int16>(v)); break;
    case kFieldOverridable:
      WriteAt<Int32>(e, f.offset, v);
      WriteAt<UInt8>(e, f.offset + 4, 1);
      break;
    default: WriteAt<Int32>(e, f.offset, v); break;
  }
}

// Zero counts as positive, but callers get here after the difference has exceeded kFieldTolerance,
// so a result of 0 stays reserved for "equal".
int Sign(double v) { return v < 0 ? -1 : 1; }

// The number a request carries for field id: parsed from its text through the
// converter (and its hook), atof without one, else the request's number.
double NumberValue(SElemParamRequest& r, Int32 id, bool hook = true) {
  // Without a converter the hook argument has no effect, and text that does not start with a
  // number gives 0 from atof.
  if (r.converter == nullptr) return r.text != nullptr ? std::atof(r.text) : r.number;
  double v = r.number;
  // v starts as the request's number and is replaced when there is text to parse. Text that fails
  // to parse is reported against the request's node, using the converter's own message format.
  if (r.text != nullptr && !r.converter->ParseNumber(r.text, &v)) {
    char format[256];
    r.converter->GetString(CAcadXmlToElem::kBadNumber, format, sizeof format);
    char message[512];
    StrPrintf(message, sizeof message, format, r.text);
    // The finished message goes through "%s" so that a percent sign in the user's text is not
    // taken as a format directive.
    XMLException::Throw(r.node, "%s", message);
  }
  return hook ? r.converter->NumberHook(r.node, id, v) : v;
}

// Returns 0 for a null name as well as for a name the host does not find, so callers can treat 0
// as "no such attribute".
Int32 SearchAttr(Int32 type, const char* name) {
  if (name == nullptr) return 0;
  HostAttributeRecord attr{};
  attr.header.typeID = type;
  std::strncpy(attr.header.name, name, kAttrNameChars);
  // strncpy adds no terminator when the name has 255 characters or more, so the last position is
  // set explicitly.
  attr.header.name[kAttrNameChars] = '\0';
  return HostAttributeSearch(&attr) == NoError ? attr.header.index : 0;
}

// A fill index below zero stands for a composite: Filltype with -3 is looked up as Composite 3.
// AttrIndexToSet stores composites in this same form, so the two must change together. The record
// is cleared first, so nothing from an earlier lookup remains in it.
bool ReadAttr(Int32 type, Int32 index, HostAttributeRecord& attr) {
  attr = HostAttributeRecord{};
  if (type == HostAttrType::Filltype && index < 0) {
    type = HostAttrType::Composite;
    index = -index;
  }
  attr.header.typeID = type;
  attr.header.index = index;
  return HostAttributeGet(&attr) == NoError;
}

// The surface material of a wall side that is not overridden: that of its
// building material, or of the first skin of its composite; 0 for other structures.
Int32 WallStructureMaterial(const HostElementRecord& e) {
  Int32 buildingMaterial = 0;
  if (e.wall.structureKind == 0) {
    buildingMaterial = e.wall.buildingMaterial;
  } else if (e.wall.structureKind == 1) {
    HostAttributeDefinition def{};
    if (HostAttributeGetDefinition(HostAttrType::Composite, e.wall.composite, &def) != NoError) return 0;
    // The size check comes before the copy because the handle may hold less than one skin; in that
    // case buildingMaterial stays 0.
    if (def.skins != nullptr && BMGetHandleSize(def.skins) >= static_cast<GSSize>(sizeof(HostSkin))) {
      HostSkin skin;
      std::memcpy(&skin, *def.skins, sizeof skin);
      buildingMaterial = skin.buildingMaterial;
    }
    // The definition's handles are released here, after the first skin has been copied out, so
    // nothing may point into them afterwards.
    if (def.skins != nullptr) BMKillHandle(&def.skins);
    if (def.items != nullptr) BMKillHandle(&def.items);
  } else {
    return 0;
  }
  HostAttributeRecord attr;
  if (!ReadAttr(HostAttrType::BuildingMaterial, buildingMaterial, attr)) return 0;
  return attr.buildingMaterial.material;
}

// MatchAnyPattern of the request's text against the name of every attribute the
// id's entries hold; the first mismatch is the result.
Int32 AttrCompare(const HostElementRecord& e, const SAcadElemParamField* fields, Int32 id, Int32 type,
                  const char* text) {
  // An id can have several entries, such as the three materials of a wall, and they are tested in
  // table order. Entries with index 0 or an unreadable attribute are skipped, so an element with
  // nothing to compare gives 0, the same as a full match.
  for (const SAcadElemParamField* f = fields; f->id != 0; ++f) {
    if (f->id != id) continue;
    Int32 index = ReadInteger(e, *f);
    // With the flag at +4 clear, the stored index is not in force. A wall then shows the material
    // of its structure, so that one is compared; other element types have no such fallback and the
    // entry is skipped.
    if (f->kind == kFieldOverridable && ReadAt<UInt8>(e, f->offset + 4) == 0)
      index = e.header.typeID == HostElemType::Wall ? WallStructureMaterial(e) : 0;
    if (index == 0) continue;
    HostAttributeRecord attr;
    if (!ReadAttr(type, index, attr)) continue;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    const std::string name(attr.header.name, strnlen(attr.header.name, sizeof attr.header.name));
    const Int32 r = MatchAnyPattern(text != nullptr ? text : "", name.c_str(), '|');
    if (r != 0) return r;
  }
  return 0;
}

// Combines the named styles as bits: "bold,underline" gives 1 | 4 = 5. Unknown words add nothing
// and empty text gives 0, which is how a script clears the style.
Int32 FontStyleFlags(SElemParamRequest& r, Int32 id) {
  if (r.text == nullptr) return static_cast<Int32>(NumberValue(r, id));
  // SplitTokens takes a mutable buffer, so it gets a copy, terminator included, and the request's
  // text stays intact.
  std::vector<char> copy(r.text, r.text + std::strlen(r.text) + 1);
  std::vector<char*> tokens;
  SplitTokens(copy.data(), ',', tokens);
  Int32 flags = 0;
  for (const char* t : tokens) {
    if (StrCmpNoCase(t, "bold") == 0) flags |= 1;
    if (StrCmpNoCase(t, "italic") == 0) flags |= 2;
    if (StrCmpNoCase(t, "underline") == 0) flags |= 4;
  }
  return flags;
}

// The position in the list is the stored value, so "right" gives 2 and the order must not change.
// Text that is not in the list gives 0, the same as "left".
Int32 JustValue(SElemParamRequest& r, Int32 id) {
  if (r.text == nullptr) return static_cast<Int32>(NumberValue(r, id));
  const char* names[] = {"left", "center", "right", "full"};
  for (Int32 i = 0; i < 4; ++i)
    if (StrCmpNoCase(r.text, names[i]) == 0) return i;
  return 0;
}

// libname compare: the element's part against the text, by unique ID or name.
Int32 LibNameCompare(const HostElementRecord& e, const SAcadElemParamField* fields, const char* text) {
  const char* pattern = text != nullptr ? text : "";
  Int32 index = 0;
  for (const SAcadElemParamField* f = fields; f->id != 0; ++f)
    if (f->id == kFieldLibName) {
      index = ReadInteger(e, *f);
      break;
    }
  HostLibPartRecord part{};
  part.index = index;
  std::string subject;
  // Without a readable part the subject stays empty and is still matched, so the pattern alone
  // decides the result.
  if (index > 0 && HostLibPartGet(&part) == NoError) {
    if (pattern[0] == '{') {
      subject.assign(part.ownUnID, strnlen(part.ownUnID, sizeof part.ownUnID));
      const std::size_t close = subject.find('}');
      // A unique ID can have two braced halves. When the pattern holds no "}-{", the ID is cut
      // after its first brace, so the pattern "{A}" is compared with "{A}" and not with "{A}-{B}".
      if (std::strstr(pattern, "}-{") == nullptr && close != std::string::npos) subject.resize(close + 1);
    } else {
      // One element longer than the record's name and zero filled, so the text is terminated even
      // when the name uses its whole array.
      GS::UniChar wide[sizeof part.docu_UName / sizeof part.docu_UName[0] + 1] = {};
      std::memcpy(wide, part.docu_UName, sizeof part.docu_UName);
      char name[kLibNameBytes];
      UniToAnsi(name, wide, sizeof name);
      subject = name;
    }
  }
  return MatchAnyPattern(pattern, subject.c_str(), '|');
}

void Get(const HostElementRecord& e, const SAcadElemParamField* fields, SElemParamRequest& r, Int32 id) {
  // No table has an entry for the RGB id; the colour is reached through the element's material
  // index.
  const Int32 readId = id == kFieldMaterialRgb ? kFieldMaterial : id;
  for (const SAcadElemParamField* f = fields; f->id != 0; ++f) {
    if (f->id != readId) continue;
    if (f->kind == kFieldDouble) {
      r.resultNumber = ReadAt<double>(e, f->offset);
      return;
    }
    // If a label's two font entries hold 0 and 7, the first is passed over and 7 is reported; if
    // both are 0, resultNumber is not written.
    const Int32 v = ReadInteger(e, *f);
    if (id == kFieldFontName && v == 0) continue;  // the first font that is set
    r.resultNumber = v;
    // resultNumber still carries the material index here; the colour goes to the text buffer as
    // three comma-separated components.
    if (id == kFieldMaterialRgb && r.resultText != nullptr && r.resultTextSize > 0) {
      HostAttributeRecord attr;
      if (ReadAttr(HostAttrType::Material, v, attr))
        StrPrintf(r.resultText, static_cast<std::size_t>(r.resultTextSize), "%0.8f,%0.8f,%0.8f",
                  attr.material.red, attr.material.green, attr.material.blue);
    }
    return;
  }
}

// Writes all entries of the id, not just the first: setting a wall's thickness changes both
// thickness and thickness1. Integer fields take the value truncated toward zero. An id without an
// entry in this table changes nothing.
void SetAll(HostElementRecord& e, const SAcadElemParamField* fields, Int32 id, double value) {
  for (const SAcadElemParamField* f = fields; f->id != 0; ++f) {
    if (f->id != id) continue;
    if (f->kind == kFieldDouble)
      WriteAt<double>(e, f->offset, value);
    else
      WriteInteger(e, *f, static_cast<Int32>(value));
  }
}

// A result of 0 marks a plain value, which the callers handle as a number instead of an attribute
// index. The fill of a wall is its building material, so the type depends on the element as well
// as on the id.
Int32 AttrTypeOf(const HostElementRecord& e, Int32 id) {
  switch (id) {
    case kFieldFontName: return HostAttrType::Font;
    case kFieldPen: case kFieldDimLinePen: case kFieldMarkerPen: case kFieldCutLinePen: case kFieldCutFillPen:
    case kFieldCutFillBgPen: return HostAttrType::Pen;
    case kFieldLineType: return HostAttrType::Linetype;
    case kFieldFill: case kFieldCutFill:
      return e.header.typeID == HostElemType::Wall ? HostAttrType::BuildingMaterial : HostAttrType::Filltype;
    case kFieldMaterial: case kFieldMaterialRgb: return HostAttrType::Material;
    default: return 0;
  }
}

// The index a set request names for an attribute field, 0 for none.
Int32 AttrIndexToSet(const HostElementRecord& e, SElemParamRequest& r, Int32 id, Int32 type, bool* refuse) {
  // Refusing differs from returning 0: a colour given without text makes the whole request fail,
  // while index 0 leaves the element unchanged and still counts as handled.
  if (id == kFieldMaterialRgb) {
    if (r.text == nullptr) {
      *refuse = true;
      return 0;
    }
    HostAttributeRecord attr{};
    FindNearestMaterial(attr, r.text);
    return attr.header.index;
  }
  if (r.text == nullptr) return static_cast<Int32>(NumberValue(r, id));
  Int32 index = FindAttrIndex(type, r.text, r.converter);
  // A fill name that is not a plain fill is tried as a composite and stored negated, so composite
  // 3 becomes -3, the form ReadAttr expects. A failed search stays 0.
  if (index == 0 && (id == kFieldFill || id == kFieldCutFill) && e.header.typeID != HostElemType::Wall)
    index = -FindAttrIndex(HostAttrType::Composite, r.text, r.converter);
  return index;
}

}  // namespace

bool ElemParamAccessTable(HostElementRecord& e, SElemParamRequest& r) {
  const Int32 id = ElemParamFieldId(r.name);
  // False tells ElemParamAccess to try the names that have no table entry.
  if (id == 0) return false;
  // Empty text means "leave as is" and counts as handled. Font style is let through because an
  // empty list there means no style bits.
  if (r.mode == SElemParamRequest::kSet && r.text != nullptr && r.text[0] == '\0' && id != kFieldFontStyle)
    return true;
  r.fieldId = id;
  const SAcadElemParamField* fields = ElemParamFields(e.header.typeID);
  if (fields == nullptr || id == kFieldWallComposite) return false;
  const Int32 attrType = AttrTypeOf(e, id);

  if (r.mode == SElemParamRequest::kGet) {
    r.attrType = attrType;
    Get(e, fields, r, id);
    return true;
  }

  if (r.mode == SElemParamRequest::kSet) {
    switch (id) {
      case kFieldFontName: {
        // A request with a number and no text finds no font here, so the element keeps the one it
        // has.
        const Int32 index = SearchAttr(HostAttrType::Font, r.text);
        if (index != 0) SetAll(e, fields, id, index);
        break;
      }
      case kFieldFontStyle: SetAll(e, fields, id, FontStyleFlags(r, id)); break;
      case kFieldJust: SetAll(e, fields, id, JustValue(r, id)); break;
      // The converter's number hook is bypassed for this field, and the fraction is dropped, so
      // 2.9 becomes 2.
      case kFieldMarkerType: SetAll(e, fields, id, std::trunc(NumberValue(r, id, false))); break;
      case kFieldTextPaper: SetAll(e, fields, id, NumberValue(r, id) != 0.0 ? 1 : 0); break;
      case kFieldLibName: {
        Int32 index = 0;
        if (r.text == nullptr)
          index = static_cast<Int32>(NumberValue(r, id));
        else if (FindLibPart(r.text, index, nullptr, 4) != NoError)
          index = 0;
        if (index != 0) SetAll(e, fields, id, index);
        break;
      }
      default:
        if (attrType != 0) {
          bool refuse = false;
          const Int32 index = AttrIndexToSet(e, r, id, attrType, &refuse);
          if (refuse) return false;
          if (index == 0) break;
          SetAll(e, fields, id == kFieldMaterialRgb ? kFieldMaterial : id, index);
        } else {
          SetAll(e, fields, id, NumberValue(r, id));  // the lengths
        }
        break;
    }
    return true;
  }

  // Compare.
  r.compareResult = 0;
  switch (id) {
    case kFieldFontName: {
      // The result is the difference of the indices, so font 7 against a named font 4 gives 3. A
      // name that is not found counts as index 0, which differs from any font that is set.
      const Int32 index = SearchAttr(HostAttrType::Font, r.text);
      for (const SAcadElemParamField* f = fields; f->id != 0 && r.compareResult == 0; ++f)
        if (f->id == id && IsInteger(*f) && ReadInteger(e, *f) != 0) r.compareResult = ReadInteger(e, *f) - index;
      break;
    }
    case kFieldFontStyle:
    case kFieldJust: {
      const Int32 v = id == kFieldJust ? JustValue(r, id) : FontStyleFlags(r, id);
      for (const SAcadElemParamField* f = fields; f->id != 0 && r.compareResult == 0; ++f)
        if (f->id == id && ReadInteger(e, *f) != v) r.compareResult = ReadInteger(e, *f) - v;
      break;
    }
    case kFieldMarkerType:
    case kFieldMaterialRgb: break;
    case kFieldLibName: r.compareResult = LibNameCompare(e, fields, r.text); break;
    case kFieldTextPaper: {
      const double v = NumberValue(r, id);
      for (const SAcadElemParamField* f = fields; f->id != 0 && r.compareResult == 0; ++f)
        if (f->id == id && std::fabs(ReadAt<UInt8>(e, f->offset) - v) > kFieldTolerance)
          r.compareResult = Sign(ReadAt<UInt8>(e, f->offset) - v);
      break;
    }
    case kFieldFill:
    case kFieldCutFill:
      // A composite wall is matched by the name of its composite, since its own building material
      // is not what it is built from. The kFieldWallComposite table entry serves this compare and
      // cannot be reached by name.
      if (e.header.typeID == HostElemType::Wall && e.wall.structureKind == 1)
        r.compareResult = AttrCompare(e, fields, kFieldWallComposite, HostAttrType::Composite, r.text);
      else
        r.compareResult = AttrCompare(e, fields, id, attrType, r.text);
      break;
    default:
      if (attrType != 0) {
        r.compareResult = AttrCompare(e, fields, id, attrType, r.text);
      } else {
        const double v = NumberValue(r, id);
        // 2.5 against 2.500004 differs by 0.000004 and counts as equal; 2.5 against 3 gives -1.
        // The first entry outside the tolerance decides.
        for (const SAcadElemParamField* f = fields; f->id != 0 && r.compareResult == 0; ++f)
          if (f->id == id && std::fabs(ReadAt<double>(e, f->offset) - v) > kFieldTolerance)
            r.compareResult = Sign(ReadAt<double>(e, f->offset) - v);
      }
      break;
  }
  return true;
}

// Clears the result text up front, so a failed request cannot leave old text behind. The leading
// '#' is skipped in the request itself, so r.name stays advanced after the call.
bool ElemParamAccess(HostElementRecord& e, SElemParamRequest& r) {
  if (r.resultText != nullptr && r.resultTextSize > 0) r.resultText[0] = '\0';
  if (r.name != nullptr && r.name[0] == '#') ++r.name;
  if (ElemParamAccessTable(e, r)) return true;
  // The names below have no compare. They are matched without regard to case, unlike the table
  // names.
  if (r.mode == SElemParamRequest::kCompare || r.name == nullptr) return false;

  if (e.header.typeID == HostElemType::Object && StrCmpNoCase(r.name, "angle") == 0) {
    const Int32 degrees = r.text != nullptr ? std::atoi(r.text) : static_cast<Int32>(r.number);
    e.object.angle = degrees * kDegree;
    return true;
  }
  if (e.header.typeID == HostElemType::Text && StrCmpNoCase(r.name, "textfixedsize") == 0) {
    // A fixed-size text keeps its box and tab stops in model millimetres.
    if (r.mode == SElemParamRequest::kSet)
      e.text.fixedSize = (r.text != nullptr ? std::atof(r.text) : r.number) != 0 ? 1 : 0;
    else
      r.resultNumber = e.text.fixedSize;
    return true;
  }
  if (e.header.typeID == HostElemType::Dimension) {
    // The dimension's type ("linear" or "cumulative"), its points' default witness
    // kind and gap, and whether its points stay put when the measured elements move.
    HostDimensionPart& d = e.dimension;
    const bool set = r.mode == SElemParamRequest::kSet;
    const double number = r.text != nullptr ? std::atof(r.text) : r.number;
    if (StrCmpNoCase(r.name, "dimensiontype") == 0) {
      if (!set) {
        r.resultNumber = d.cumulative;
      } else if (r.text != nullptr) {
        // Words are applied in order and the last known one wins: "linear,cumulative" ends as 1.
        // If none is known, the type stays as it was.
        std::vector<char> copy(r.text, r.text + std::strlen(r.text) + 1);
        std::vector<char*> tokens;
        SplitTokens(copy.data(), ',', tokens);
        for (const char* t : tokens) {
          if (StrCmpNoCase(t, "linear") == 0) d.cumulative = 0;
          if (StrCmpNoCase(t, "cumulative") == 0) d.cumulative = 1;
        }
      } else {
        d.cumulative = static_cast<Int32>(r.number);
      }
      return true;
    }
    // The kind is a whole number, so text is read with atoi and "2.9" gives 2, whereas the gap
    // below keeps its fraction.
    if (StrCmpNoCase(r.name, "witness") == 0) {
      if (set)
        d.witnessKind = r.text != nullptr ? std::atoi(r.text) : static_cast<Int32>(r.number);
      else
        r.resultNumber = d.witnessKind;
      return true;
    }
    if (StrCmpNoCase(r.name, "dimwitnessgap") == 0) {
      if (set)
        d.witnessGap = number;
      else
        r.resultNumber = d.witnessGap;
      return true;
    }
    if (StrCmpNoCase(r.name, "dimstatic") == 0) {
      if (set)
        d.staticDim = number != 0 ? 1 : 0;
      else
        r.resultNumber = d.staticDim;
      return true;
    }
  }
  return false;
}

}  // namespace kl
