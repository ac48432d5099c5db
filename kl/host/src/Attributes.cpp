// Attribute lookups through the host's attribute calls.
#include "KlHost/Attributes.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

// Finds, reads and creates host attributes by index or name, and follows a composite's skins to
// their building materials. Names are matched in the host's default code, so UTF-8 names are
// converted first. A name search supplies an index, and the full record is then read afresh by
// that index. Records are zeroed before each request, since they carry both the question and the
// answer.
constexpr std::size_t kNameMax = sizeof(HostAttrHead::name) - 1;  // 255 characters

// Bounded by the field size, so a name that fills the field without a terminator is not read past
// its end.
std::string NameOf(const HostAttributeRecord& r) {
  return std::string(r.header.name, strnlen(r.header.name, sizeof r.header.name));
}

std::string Lower(std::string text) {
  CHtoLower(text.data(), CC_Default);
  return text;
}

// On false the record still carries the requested type and index, so callers must go by the
// result.
bool ReadAttr(Int32 type, Int32 index, HostAttributeRecord& record) {
  ResetAttribute(record);
  record.header.typeID = type;
  record.header.index = index;
  return HostAttributeGet(&record) == NoError;
}

std::string Utf8ToDefault(const char* utf8) {
  return GS::FromUtf16(GS::ToUtf16(utf8 != nullptr ? utf8 : "", CC_UTF8), CC_Default);
}

}  // namespace

void ResetAttribute(HostAttributeRecord& record) {
  // The host hands out no texture objects through this interface; a material's
  // texture pointer is never owned here, so zeroing is the whole release.
  std::memset(&record, 0, sizeof record);
}

bool AttributeExists(Int32 type, Int32 index) {
  HostAttributeRecord r{};
  bool found = ReadAttr(type, index, r);
  ResetAttribute(r);
  return found;
}

// Tries the host's own search first and scans with wildcards only after it fails. A null name
// counts as empty. Use the record only on true: a name that is too long leaves it untouched.
bool FindAttrByName(Int32 type, const char* name, HostAttributeRecord& record) {
  std::string wanted(name != nullptr ? name : "");
  if (wanted.size() > kNameMax) return false;  // no attribute has a longer name
  ResetAttribute(record);
  record.header.typeID = type;
  std::memcpy(record.header.name, wanted.c_str(), wanted.size() + 1);
  if (HostAttributeSearch(&record) == NoError) {
    Int32 index = record.header.index;
    return ReadAttr(type, index, record);
  }
  if (wanted.find_first_of("?*") == std::string::npos) return false;
  const std::string pattern = Lower(wanted);
  Int32 count = 0;
  if (HostAttributeGetCount(type, &count) != NoError) return false;
  // Indices start at 1. Unreadable ones are skipped, and the lowest matching index wins.
  for (Int32 i = 1; i <= count; ++i) {
    if (!ReadAttr(type, i, record)) continue;
    // Both sides are lowered, so "WALL*" is compared as "wall*".
    if (WildcardMatch(pattern.c_str(), Lower(NameOf(record)).c_str())) return true;
  }
  // The scan leaves its last candidate in the record, which must not pass for a match.
  ResetAttribute(record);
  return false;
}

// Returns 0 when nothing matches; wildcards work here too, through FindAttrByName.
Int32 AttrIndexByName(Int32 type, const char* utf8Name) {
  HostAttributeRecord r{};
  Int32 index = FindAttrByName(type, Utf8ToDefault(utf8Name).c_str(), r) ? r.header.index : 0;
  ResetAttribute(r);
  return index;
}

// The buffer is emptied before the read, so a host error leaves an empty text. The name is
// returned in UTF-8, by way of UTF-16.
GSErrCode GetAttrName(Int32 type, Int32 index, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return APIERR_BADPARS;
  buffer[0] = '\0';
  HostAttributeRecord r{};
  r.header.typeID = type;
  r.header.index = index;
  GSErrCode err = HostAttributeGet(&r);
  if (err == NoError) {
    std::u16string wide = GS::ToUtf16(NameOf(r), CC_Default);
    CHUnicode2ANSI(wide.c_str(), Int32(wide.size()), buffer, Int32(size), CC_UTF8);
  }
  ResetAttribute(r);
  return err;
}

// Takes no wildcard scan, unlike FindAttrByName. The length limit is applied after conversion
// because it concerns the default-code bytes. The first failing step decides the reported error.
bool GetLayerByName(const char* utf8Name, HostAttributeRecord& record, GSErrCode* error) {
  std::string name = Utf8ToDefault(utf8Name);
  ResetAttribute(record);
  GSErrCode err = name.size() > kNameMax ? APIERR_BADNAME : NoError;
  if (err == NoError) {
    record.header.typeID = HostAttrType::Layer;
    std::memcpy(record.header.name, name.c_str(), name.size() + 1);
    err = HostAttributeSearch(&record);
  }
  if (err == NoError) {
    // Saved first, because the reset wipes the index the search delivered.
    Int32 index = record.header.index;
    ResetAttribute(record);
    record.header.typeID = HostAttrType::Layer;
    record.header.index = index;
    err = HostAttributeGet(&record);
  }
  if (error != nullptr) *error = err;
  return err == NoError;
}

// The name is used unconverted, so it must already be in the default code. The index stays 0 on
// failure.
GSErrCode GetOrCreateLayer(const char* name, Int32& index) {
  index = 0;
  std::string text(name != nullptr ? name : "");
  if (text.empty() || text.size() > kNameMax) return APIERR_BADNAME;
  HostAttributeRecord r{};
  r.header.typeID = HostAttrType::Layer;
  std::memcpy(r.header.name, text.c_str(), text.size() + 1);
  GSErrCode err = HostAttributeSearch(&r);
  if (err == NoError) {
    Int32 found = r.header.index;
    if (ReadAttr(HostAttrType::Layer, found, r)) {
      index = found;
      ResetAttribute(r);
      return NoError;
    }
  }
  // The search and read have altered the record, so the creation request is built from zero.
  ResetAttribute(r);
  r.header.typeID = HostAttrType::Layer;
  std::memcpy(r.header.name, text.c_str(), text.size() + 1);
  err = HostAttributeCreate(&r, nullptr);
  if (err == NoError) index = r.header.index;
  ResetAttribute(r);
  return err;
}

// The result points into the skins handle and is valid only while that block is neither moved nor
// freed. Number 2 needs a count of at least 3 and a handle of at least three records.
const HostSkin* GetCompSkin(const CompositeWithDef& composite, Int32 number) {
  const Int32 count = composite.attr.composite.nSkins;
  GSConstHandle skins = composite.def.skins;
  if (number < 0 || number >= count || skins == nullptr) throw std::out_of_range("GetComp");
  // The handle must really hold the skin the count promises.
  const GSSize need = GSSize(number + 1) * GSSize(sizeof(HostSkin));
  if (BMGetHandleSize(skins) < need) throw std::out_of_range("GetComp");
  return reinterpret_cast<const HostSkin*>(*skins) + number;
}

namespace {
bool ReadSkinMaterial(const CompositeWithDef& composite, Int32 number, HostAttributeRecord& r) {
  const HostSkin* skin = GetCompSkin(composite, number);
  return ReadAttr(HostAttrType::BuildingMaterial, skin->buildingMaterial, r);
}
}  // namespace

// An unreadable building material gives 0, while a bad skin number throws out of GetCompSkin.
Int32 GetCompSkinFill(const CompositeWithDef& composite, Int32 number) {
  HostAttributeRecord r{};
  Int32 fill = ReadSkinMaterial(composite, number, r) ? r.buildingMaterial.cutFill : 0;
  ResetAttribute(r);
  return fill;
}

Int32 GetCompSkinMaterial(const CompositeWithDef& composite, Int32 number) {
  HostAttributeRecord r{};
  Int32 material = ReadSkinMaterial(composite, number, r) ? r.buildingMaterial.material : 0;
  ResetAttribute(r);
  return material;
}

}  // namespace kl
