// Truss presets (Trusses/TrussPresets.hpp): one table of the preset's attributes, in
// the order the writer first adds them, with the truss types that write and read each.
#include "Trusses/TrussPresets.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Which truss types write or read an attribute.
enum class For { All, NotMono, Scissor, Clerestory, NotClerestory, TopEnding, Never };
// How a value is kept: a number, a flag set by a value above 0, a flag set by any value
// other than 0 (a NaN too), an ending shape (the number truncated towards zero).
enum class Kind { Number, Flag, AnyFlag, Ending };

// One attribute and the field it is kept in. Get and Put copy raw bytes at the offset, so the kind
// must match the field's type: a double for Number, one byte for the flags, an Int32 for Ending. A
// wrong kind would read or overwrite neighbouring fields. Writing and reading have their own sets
// because they differ for some attributes; "eaver2" is not written for a mono truss but is read
// for one.
struct SAttr {
  const char* name;
  Kind kind;
  std::size_t offset;
  For write;
  For read;
  double fallback;  // when the attribute is missing
};

// Offsets of the three endings within the shape. ENDING adds a field's offset within SEnding to
// one of them, which gives Get and Put a single offset from the start of the shape.
constexpr std::size_t kLeft = offsetof(CFrameTrussShape, left), kRight = offsetof(CFrameTrussShape, right),
                      kTop = offsetof(CFrameTrussShape, top);
#define SHAPE(field) offsetof(CFrameTrussShape, field)
#define ENDING(base, field) (base + offsetof(CFrameTrussShape::SEnding, field))

// "eavetop" is read by the clerestory's special case (ReadTrussPreset), never here.
const SAttr kAttrs[] = {
    {"eaveleft", Kind::Number, SHAPE(eaveleft), For::All, For::All, 0},
    {"eaveright", Kind::Number, SHAPE(eaveright), For::All, For::All, 0},
    {"eavetop", Kind::Number, SHAPE(eavetop), For::All, For::Never, 0},
    {"supportleft", Kind::Number, SHAPE(supportleft), For::All, For::All, 0},
    {"supportright", Kind::Number, SHAPE(supportright), For::All, For::All, 0},
    {"sidepostleft", Kind::Number, SHAPE(sidepostleft), For::All, For::All, 0},
    {"sidepostright", Kind::Number, SHAPE(sidepostright), For::All, For::All, 0},
    {"roofanglea", Kind::Number, SHAPE(roofanglea), For::All, For::All, 32},
    {"roofangleb", Kind::Number, SHAPE(roofangleb), For::NotMono, For::NotMono, 32},
    {"loweranglea", Kind::Number, SHAPE(loweranglea), For::Scissor, For::Scissor, 10},
    {"lowerangleb", Kind::Number, SHAPE(lowerangleb), For::Scissor, For::Scissor, 10},
    {"lowerchordthick", Kind::Number, SHAPE(lowerchordthick), For::All, For::All, 0},
    {"rafterthicky", Kind::Number, SHAPE(rafterthicky), For::All, For::All, 0},
    {"eaver1", Kind::Number, SHAPE(eaver1), For::All, For::All, 0},
    {"eaver2", Kind::Number, SHAPE(eaver2), For::NotMono, For::All, 0},
    {"heighth", Kind::Number, SHAPE(heighth), For::All, For::All, 0},
    {"eaver3", Kind::Number, SHAPE(eaver3), For::Clerestory, For::Clerestory, 0},
    {"heighth2", Kind::Number, SHAPE(heighth2), For::Clerestory, For::Clerestory, 0},
    {"heighth3", Kind::Number, SHAPE(heighth3), For::Clerestory, For::Clerestory, 0},
    {"widthx1", Kind::Number, SHAPE(widthx1), For::Clerestory, For::Clerestory, 0},
    {"hasrafterendingleft", Kind::Flag, SHAPE(hasrafterendingleft), For::All, For::All, 0},
    {"rafterendlefttype", Kind::Ending, ENDING(kLeft, type), For::All, For::All, 0},
    {"rafterendleft1", Kind::Number, ENDING(kLeft, end1), For::All, For::All, 0},
    {"rafterendleft2", Kind::Number, ENDING(kLeft, end2), For::All, For::All, 0},
    {"rafterendleftangle", Kind::Number, ENDING(kLeft, angle), For::All, For::All, 0},
    {"hasrafterendingright", Kind::Flag, SHAPE(hasrafterendingright), For::All, For::All, 0},
    {"rafterendrighttype", Kind::Ending, ENDING(kRight, type), For::All, For::All, 0},
    {"rafterendright1", Kind::Number, ENDING(kRight, end1), For::All, For::All, 0},
    {"rafterendright2", Kind::Number, ENDING(kRight, end2), For::All, For::All, 0},
    {"rafterendrightangle", Kind::Number, ENDING(kRight, angle), For::All, For::All, 0},
    {"hasrafterendingtop", Kind::Flag, SHAPE(hasrafterendingtop), For::Clerestory, For::Clerestory, 0},
    {"rafterendtop1", Kind::Number, ENDING(kTop, end1), For::Clerestory, For::TopEnding, 0},
    {"rafterendtop2", Kind::Number, ENDING(kTop, end2), For::Clerestory, For::TopEnding, 0},
    {"rafterendtopangle", Kind::Number, ENDING(kTop, angle), For::Clerestory, For::TopEnding, 0},
    {"rafterendtophasdrip", Kind::Flag, ENDING(kTop, hasdrip), For::Clerestory, For::TopEnding, 0},
    {"rafterendtopdripstart", Kind::Number, ENDING(kTop, dripstart), For::Clerestory, For::TopEnding, 0},
    {"rafterendtopdripdepth", Kind::Number, ENDING(kTop, dripdepth), For::Clerestory, For::TopEnding, 0},
    {"rafterendtopdripangle", Kind::Number, ENDING(kTop, dripangle), For::Clerestory, For::TopEnding, 0},
    {"hasatticspace", Kind::Flag, SHAPE(hasatticspace), For::NotClerestory, For::NotClerestory, 0},
    {"attictop", Kind::Number, SHAPE(attictop), For::NotClerestory, For::NotClerestory, 0},
    {"atticbottom", Kind::Number, SHAPE(atticbottom), For::NotClerestory, For::NotClerestory, 0},
    {"atticheight", Kind::Number, SHAPE(atticheight), For::NotClerestory, For::NotClerestory, 0},
    {"atticbottomoffset", Kind::Number, SHAPE(atticbottomoffset), For::NotClerestory, For::NotClerestory, 0},
    {"hasoffsets", Kind::Flag, SHAPE(hasoffsets), For::All, For::All, 0},
    {"offsettop", Kind::Number, SHAPE(offsettop), For::All, For::All, 0},
    {"offsetside", Kind::Number, SHAPE(offsetside), For::All, For::All, 0},
    {"offsetbottom", Kind::Number, SHAPE(offsetbottom), For::All, For::All, 0},
    {"offseteaveleft", Kind::Number, SHAPE(offseteaveleft), For::All, For::All, 0},
    {"offseteaveright", Kind::Number, SHAPE(offseteaveright), For::All, For::All, 0},
    {"offseteavetop", Kind::Number, SHAPE(offseteavetop), For::Clerestory, For::Never, 0},
    {"hasbeamcuts", Kind::AnyFlag, SHAPE(hasbeamcuts), For::All, For::All, 0},
    {"beamcutleftheight", Kind::Number, SHAPE(beamcutleftheight), For::All, For::All, 0},
    {"beamcutleftwidth", Kind::Number, SHAPE(beamcutleftwidth), For::All, For::All, 0},
    {"beamcutrightheight", Kind::Number, SHAPE(beamcutrightheight), For::All, For::All, 0},
    {"beamcutrightwidth", Kind::Number, SHAPE(beamcutrightwidth), For::All, For::All, 0},
};
#undef SHAPE
#undef ENDING

// Indexed by type - 1, so the words must stay in the numeric order of the type constants, from
// kTrussGable to kTrussScissor. The words are stored in presets: after changing one, presets
// written with the old word no longer match any type.
const char* const kTypeWords[] = {"common", "mono", "clerestory", "roominattic", "scissor"};

// TrussPresetFile searches by type, so the order here matters only to TrussPresetFileAt and need
// not follow kTypeWords.
const STrussPresetFile kFiles[kTrussPresetFileCount] = {
    {kTrussGable, "SparvikTrussCommonPresets.xml", "trusscommondlg"},
    {kTrussMono, "SparvikTrussMonoPresets.xml", "trussmonodlg"},
    {kTrussClerestory, "SparvikTrussClerestoryPresets.xml", "trussclerestorydlg"},
    {kTrussScissor, "SparvikTrussScissorPresets.xml", "trussscissordlg"},
    {kTrussRoomInAttic, "SparvikTrussRoomInAtticPresets.xml", "trussatticdlg"},
};

// topEnding counts only for For::TopEnding, which appears in the read column alone; that is why
// the writer can pass false. A type of 0, left by an unmatched word, is still admitted by All,
// NotMono and NotClerestory.
bool Admits(For set, Int32 type, bool topEnding) {
  switch (set) {
    case For::All:
      return true;
    case For::NotMono:
      return type != kTrussMono;
    case For::Scissor:
      return type == kTrussScissor;
    case For::Clerestory:
      return type == kTrussClerestory;
    case For::NotClerestory:
      return type != kTrussClerestory;
    case For::TopEnding:
      return type == kTrussClerestory && topEnding;
    case For::Never:
      return false;
  }
  return false;
}

// Turns any kind of field into a double, flags into 0 or 1. The bytes are copied out, so no
// pointer of the field's type is made from a bare offset.
double Get(const CFrameTrussShape& s, const SAttr& a) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(&s) + a.offset;
  switch (a.kind) {
    case Kind::Number: {
      double v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    case Kind::Flag:
    case Kind::AnyFlag:
      return *at != 0 ? 1 : 0;
    case Kind::Ending: {
      Int32 v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
  }
  return 0;
}

// The reverse of Get. The two flag kinds part on negative values: -1 clears a Flag but sets an
// AnyFlag, while 0.5 sets both.
void Put(CFrameTrussShape& s, const SAttr& a, double value) {
  unsigned char* at = reinterpret_cast<unsigned char*>(&s) + a.offset;
  switch (a.kind) {
    case Kind::Number:
      std::memcpy(at, &value, sizeof value);
      break;
    case Kind::Flag:
      *at = value > 0 ? 1 : 0;
      break;
    case Kind::AnyFlag:
      *at = value != 0 ? 1 : 0;
      break;
    case Kind::Ending: {
      // Truncated towards zero; a value no ending shape could have reads as none.
      const Int32 v = std::isfinite(value) && std::fabs(value) < 1e9 ? Int32(value) : 0;
      // The limit of 1e9 lies within Int32, since converting a double outside its range is
      // undefined. So 2.9 is stored as 2, -1.5 as -1 and 3e9 as 0.
      std::memcpy(at, &v, sizeof v);
      break;
    }
  }
}

}  // namespace

// Null when no row has the type, so callers must test the result. The pointer leads into a
// constant table and stays valid.
const STrussPresetFile* TrussPresetFile(Int32 type) {
  for (const STrussPresetFile& f : kFiles)
    if (f.type == type) return &f;
  return nullptr;
}

// The index must be from 0 to kTrussPresetFileCount - 1.
const STrussPresetFile& TrussPresetFileAt(int index) { return kFiles[index]; }

// Writes six decimals and then drops what says nothing: 1.5 goes from "1.500000" to "1.5", and 32
// from "32.000000" to "32". The decimal separator is a point whatever the locale, as
// TrussPresetValue expects.
std::string TrussPresetNumber(double value) {
  // The longest finite double takes 309 digits, a sign, a point and six decimals, 317 characters
  // in all, so the conversion cannot run out of room.
  char text[400];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
  std::string s(text, r.ptr);
  // Zeros are trimmed only when there is a point, so those of a whole number are out of reach.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative value such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

// Null, text that does not start with a number and a number out of range all give 0. Whatever
// follows the number is ignored, so "12abc" gives 12.
double TrussPresetValue(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
  // first.
  if (*text == '+') ++text;
  double value = 0;
  const std::from_chars_result r = std::from_chars(text, text + std::strlen(text), value);
  return r.ec == std::errc() ? value : 0;
}

// Sets the type word and then, in table order, the attributes whose write set admits the type.
// Attributes that are not admitted are left as they are in the item.
void WriteTrussPreset(const CFrameTrussShape& s, XMLItem& preset) {
  const auto set = [&](const char* name, const std::string& value) { preset.SetAttr(value.c_str(), nullptr, name); };
  // Guards the index into kTypeWords. Any other type is written as "custom", which ReadTrussPreset
  // matches to no word and reads as type 0.
  const bool known = s.type >= kTrussGable && s.type <= kTrussScissor;
  set("type", known ? kTypeWords[s.type - 1] : "custom");
  for (const SAttr& a : kAttrs)
    if (Admits(a.write, s.type, false)) set(a.name, TrussPresetNumber(Get(s, a)));
}

// Fills a fresh shape and assigns it whole at the end, so nothing of the caller's old shape
// survives: a field the preset's type does not use becomes 0. The type is found first because it
// decides which rows are read.
void ReadTrussPreset(CFrameTrussShape& shape, const XMLItem& preset) {
  CFrameTrussShape s;  // every byte 0
  const char* word = preset.GetAttr("type");
  for (Int32 t = kTrussGable; word != nullptr && t <= kTrussScissor; ++t)
    if (std::strcmp(word, kTypeWords[t - 1]) == 0) s.type = t;
  // Looked up ahead of the table, as the rows of the top ending depend on it: with the flag at 0,
  // a stored "rafterendtop1" is ignored and its field stays 0.
  const bool topEnding = TrussPresetValue(preset.GetAttr("hasrafterendingtop")) > 0;
  for (const SAttr& a : kAttrs) {
    // A row passed over here leaves 0 and not its fallback, so the roofangleb of a mono truss is 0
    // and not 32.
    if (!Admits(a.read, s.type, topEnding)) continue;
    const char* text = preset.GetAttr(a.name);
    // The fallback stands in only for a missing attribute: without "roofanglea" the angle is 32,
    // but one with unreadable text gives 0.
    Put(s, a, text != nullptr ? TrussPresetValue(text) : a.fallback);
  }
  if (s.type == kTrussClerestory) {
    // A preset of the top eave offset's own attribute keeps the top eave length in
    // "eavetop"; an older one holds the offset there.
    if (const char* offset = preset.GetAttr("offseteavetop")) {
      // With "offseteavetop" at 0.2 and "eavetop" at 1, the offset becomes 0.2 and the length 1.
      // With "eavetop" at 0.2 alone, the offset becomes 0.2 and the length stays 0.
      s.offseteavetop = TrussPresetValue(offset);
      s.eavetop = TrussPresetValue(preset.GetAttr("eavetop"));
    } else {
      s.offseteavetop = TrussPresetValue(preset.GetAttr("eavetop"));
    }
  }
  shape = s;
}
