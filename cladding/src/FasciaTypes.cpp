// The fascia type list and the beam records of a type (Cladding/FasciaTypes.hpp).
#include "Cladding/FasciaTypes.hpp"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr char kProjectTag[4] = {'F', 'A', 'P', 'L'};
constexpr Int32 kStrReadFailed = 12;    // "Reading xml-file %s failed: Line %d column %d."
constexpr Int32 kStrWriteFailed = 14;   // "Writing file %s failed."
constexpr Int32 kStrOpenFailed = 65;    // "Error opening file %s for reading."
constexpr Int32 kStrUntitled = 166;     // "Untitled"
constexpr Int32 kStrCopy = 167;         // " - Copy"
constexpr Int32 kStrImportCounts = 173; // "Added %d, replaced %d, skipped %d. ..."
constexpr const char* kNewFascia = "<fascia id=\"\"></fascia>";
// A name part this long leaves room for a number within the compared length.
constexpr std::size_t kBaseMax = 245;

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeText>;

std::string NodeText(const XMLItem& node, bool formatted) {
  CText text(XMLItem::ToText(node, formatted));
  if (text == nullptr) throw std::bad_alloc();
  return std::string(text.get());
}

// A UTF-8 text parsed as it is (no code page between); the empty node when it does not.
XMLItem ParseUtf8(const std::string& text, XMLParseStatus& status) {
  status = XMLParseStatus();
  XMLItem top = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (top.IsEmpty() || status.error != kXmlOk) return XMLItem();
  return top;
}

// The copy is made by writing the node out and parsing it again, so a type does not hang on the
// document it came from. It throws when the text does not parse, which AddFromXml turns into a
// skipped fascia.
XMLItem CopyNode(const XMLItem& node) {
  const std::string text = NodeText(node, false);
  XMLParseStatus status;
  XMLItem copy = ParseUtf8(text, status);
  if (copy.IsEmpty()) XMLException::Throw(node, "Could not copy the fascia: %.2000s", text.c_str());
  // The parse gives a nameless root over the element: keep the element itself.
  if (copy.GetName() == nullptr && copy.GetChildCount() > 0) {
    for (Int32 i = 0; i < copy.GetChildCount(); ++i)
      if (copy.GetChild(i).GetName() != nullptr && !copy.GetChild(i).IsDeclaration()) return copy.GetChild(i);
  }
  return copy;
}

void SetAttr(XMLItem& node, const char* name, const char* value) {
  // An existing attribute is overwritten, so the name is not added twice. The two calls take their
  // arguments in opposite order: SetAttr has the value first, AddAttr the name.
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value, name, name);
  else
    node.AddAttr(name, value);
}

// Case is ignored at first and then decides between ids that are otherwise equal, so "Beam" comes
// before "beam" whatever order they were added in. FindById, by contrast, tells the two apart.
bool IdLess(const CFasciaPtr& a, const CFasciaPtr& b) {
  const std::string ia = a->Id(), ib = b->Id();
  const int folded = strcasecmp(ia.c_str(), ib.c_str());
  if (folded != 0) return folded < 0;
  return std::strcmp(ia.c_str(), ib.c_str()) < 0;
}

// A project that has no module data yet counts as read, with an empty store. False means an error
// or damage, and then Save leaves the project alone rather than write over data it could not read.
bool ReadProject(kl::CAcadChunkStore& store) {
  const GSErrCode err = store.ReadFromProject();
  if (err == APIERR_NOMODULEDATA) {
    store.Clear();
    return true;
  }
  return err == NoError && !store.IsDamaged();
}

// The text goes to a neighbouring .tmp file that replaces the target only after it is complete, so
// a full disk leaves the old file as it was. The sense of the result is reversed: an empty string
// means success.
std::string SaveBesideAndRename(const std::string& path, const std::string& text) {
  const std::string beside = path + ".tmp";
  std::FILE* file = FOpenUtf8(beside.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && RenameFileUtf8(beside.c_str(), path.c_str()) != 0) written = false;
  if (written) return std::string();
  RemoveFileUtf8(beside.c_str());
  return "failed";
}

// --- the beam record's fields --------------------------------------------------

enum class Form { Str, Real, Int, Flag, Short, Count };

// FormatField and ParseField cast the void pointer by form alone, and the compiler cannot check
// that. A row whose form does not fit its member, such as Int on an Int16, would read and write
// the neighbouring bytes.
struct Field {
  const char* name;
  Form form;
  void* (*at)(SFasciaBeam&);  // the field's storage, of the form's type
};

#define SP_FB(name, member, form) \
  Field { name, Form::form, [](SFasciaBeam& b) -> void* { return &b.member; } }
#define SP_FBX(name, member, c) \
  Field { name, Form::Real, [](SFasciaBeam& b) -> void* { return &b.member.c; } }

// Rows 1 to 71 in the order they are written.
const Field kFields[] = {
    SP_FB("beam_name", name, Str),
    SP_FB("beam_layer_name", layerName, Str),
    SP_FB("beam_beg_x", begX, Real),
    SP_FB("beam_beg_y", begY, Real),
    SP_FB("beam_beg_z", begZ, Real),
    SP_FB("beam_end_x", endX, Real),
    SP_FB("beam_end_y", endY, Real),
    SP_FB("beam_end_z", endZ, Real),
    SP_FB("beam_slant_angle", slantAngle, Real),
    SP_FB("beam_profile_angle", profileAngle, Real),
    SP_FB("beam_width", width, Real),
    SP_FB("beam_height", height, Real),
    SP_FB("closer_to_top", closerToTop, Flag),
    SP_FB("closer_to_90", closerTo90, Flag),
    SP_FB("beam_is_flipped", isFlipped, Flag),
    SP_FB("beam_beg_is_anchored_to_edge_beg", begAnchoredToEdgeBeg, Flag),
    SP_FB("beam_end_is_anchored_to_edge_beg", endAnchoredToEdgeBeg, Flag),
    SP_FB("beam_is_hole_conture_on", holeContourOn, Flag),
    SP_FB("beam_is_auto_on_story_visibility", autoOnStoryVisibility, Flag),
    SP_FB("beam_hole_height", holeHeight, Real),
    SP_FB("beam_hole_level", holeLevel, Real),
    SP_FB("beam_hole_width", holeWidth, Real),
    SP_FB("beam_view_depth_limitation", viewDepthLimitation, Int),
    SP_FB("beam_profile_attr", profileAttr, Int),
    SP_FB("beam_profile_type", profileType, Int),
    SP_FB("beam_bot_mat_attribute_index", botMat, Int),
    SP_FB("beam_bot_mat_overridden", botMatOverridden, Flag),
    SP_FB("beam_left_mat_attribute_index", leftMat, Int),
    SP_FB("beam_left_mat_overridden", leftMatOverridden, Flag),
    SP_FB("beam_right_mat_attribute_index", rightMat, Int),
    SP_FB("beam_right_mat_overridden", rightMatOverridden, Flag),
    SP_FB("beam_top_mat_attribute_index", topMat, Int),
    SP_FB("beam_top_mat_overridden", topMatOverridden, Flag),
    SP_FB("beam_side_mat_attribute_index", sideMat, Int),
    SP_FB("beam_side_mat_overridden", sideMatOverridden, Flag),
    SP_FB("beam_hole_type", holeType, Int),
    SP_FB("beam_display_option", displayOption, Int),
    SP_FB("beam_story_visibility_show_all_above", showAllAbove, Flag),
    SP_FB("beam_story_visibility_show_all_below", showAllBelow, Flag),
    SP_FB("beam_story_visibility_show_on_home", showOnHome, Flag),
    SP_FB("beam_story_visibility_show_rel_above", showRelAbove, Short),
    SP_FB("beam_story_visibility_show_rel_home", showRelHome, Short),
    SP_FB("beam_home_story_difference", homeStoryDifference, Short),
    SP_FB("beam_new_creation_mode", newCreationMode, Int),
    SP_FB("beam_model_elem_structure", modelElemStructure, Int),
    SP_FB("beam_cut_fill_background_pen", cutFillBgPen, Short),
    SP_FB("beam_cut_fill_pen", cutFillPen, Short),
    SP_FB("beam_override_cut_fill_background_pen", overrideCutFillBgPen, Flag),
    SP_FB("beam_override_cut_fill_pen", overrideCutFillPen, Flag),
    SP_FB("beam_building_material", buildingMaterial, Int),
    SP_FB("beam_pen", pen, Short),
    SP_FB("beam_ref_pen", refPen, Short),
    SP_FB("beam_ltype_ind", ltypeInd, Int),
    SP_FB("beam_sectltype", sectLtype, Int),
    SP_FB("beam_sect_pen", sectPen, Short),
    SP_FB("roof_class", roofClass, Int),
    SP_FB("roof_edge_count", roofEdgeCount, Count),
    SP_FB("roof_edge_type", edge.type, Int),
    SP_FB("roof_edge_top", roofEdgeTop, Real),
    SP_FBX("roof_edge_beg_x", edge.beg, x),
    SP_FBX("roof_edge_beg_y", edge.beg, y),
    SP_FBX("roof_edge_beg_z", edge.beg, z),
    SP_FBX("roof_edge_end_x", edge.end, x),
    SP_FBX("roof_edge_end_y", edge.end, y),
    SP_FBX("roof_edge_end_z", edge.end, z),
    SP_FB("roof_angle", roofAngle, Real),
    SP_FBX("roof_edge_vec_to_90_x", vecTo90, x),
    SP_FBX("roof_edge_vec_to_90_y", vecTo90, y),
    SP_FBX("roof_edge_vec_to_90_z", vecTo90, z),
    SP_FB("roof_side_type", roofSideType, Int),
    SP_FB("cos_angle", cosAngle, Real),
};
static_assert(sizeof kFields / sizeof kFields[0] == kFasciaBeamFields, "a beam has 71 fields");

#undef SP_FB
#undef SP_FBX

// Older files wrote the cut fill pen's override under the background pen's name.
constexpr const char* kLegacyOverrideName = "beam_override_cut_fill_background_pen";

// Real values are written with six decimals: 0.12345678 becomes 0.123457, and 0.0000004 becomes
// 0.000000. The const_cast is only there because "at" takes a mutable beam; nothing is written
// through it.
std::string FormatField(const SFasciaBeam& beam, const Field& f) {
  const auto* at = static_cast<const unsigned char*>(f.at(const_cast<SFasciaBeam&>(beam)));
  char buf[64];
  switch (f.form) {
    case Form::Str: return *reinterpret_cast<const std::string*>(at);
    case Form::Real: std::snprintf(buf, sizeof buf, "%f", *reinterpret_cast<const double*>(at)); break;
    case Form::Int: std::snprintf(buf, sizeof buf, "%i", int(*reinterpret_cast<const Int32*>(at))); break;
    case Form::Flag: std::snprintf(buf, sizeof buf, "%i", int(*at)); break;
    case Form::Short: std::snprintf(buf, sizeof buf, "%i", int(*reinterpret_cast<const Int16*>(at))); break;
    case Form::Count: std::snprintf(buf, sizeof buf, "%zi", std::size_t(*reinterpret_cast<const UInt64*>(at))); break;
  }
  return buf;
}

// The text of an element without the whitespace formatting puts around it.
std::string TrimmedText(const XMLItem& node) {
  // The pieces of text are joined and only the outer blanks go, so a 2.5 on an indented line of
  // its own gives "2.5". A name read this way loses blanks at its ends but keeps those inside.
  std::string text;
  for (Int32 i = 0; i < node.GetTextCount(); ++i) text += node.GetText(i) != nullptr ? node.GetText(i) : "";
  const std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

void ParseField(SFasciaBeam& beam, const Field& f, const std::string& text) {
  auto* at = static_cast<unsigned char*>(f.at(beam));
  // Numbers from the start of the text: a malformed value reads as 0.
  const long long whole = std::strtoll(text.c_str(), nullptr, 10);
  // "12abc" reads as 12. A flag is 1 for a nonzero number, so 2 gives 1, but the word "true" holds
  // no number and gives 0.
  switch (f.form) {
    case Form::Str: *reinterpret_cast<std::string*>(at) = text; break;
    case Form::Real: *reinterpret_cast<double*>(at) = std::strtod(text.c_str(), nullptr); break;
    case Form::Int: *reinterpret_cast<Int32*>(at) = Int32(whole); break;
    case Form::Flag: *at = whole != 0 ? 1 : 0; break;
    case Form::Short: *reinterpret_cast<Int16*>(at) = Int16(whole); break;
    case Form::Count: *reinterpret_cast<UInt64*>(at) = UInt64(std::strtoull(text.c_str(), nullptr, 10)); break;
  }
}

}  // namespace

// --- types -------------------------------------------------------------------------

std::string CFascia::Id() const {
  // A missing attribute reads as an empty id. The cut means that ids which differ only beyond
  // kIdCompareMax bytes are the same id to FindById and AddFromXml.
  const char* id = node.GetAttr("id");
  std::string text = id != nullptr ? id : "";
  if (text.size() > CFrameFasciaList::kIdCompareMax) text.resize(CFrameFasciaList::kIdCompareMax);
  return text;
}

bool CFascia::IsLocal() const {
  const char* local = node.GetAttr("local");
  // Only the exact text "1" makes a type local. Text uses this to send it to the project's block
  // instead of the settings file.
  return local != nullptr && std::strcmp(local, "1") == 0;
}

// The beam is appended after those already under beamprof, so writing the same one twice gives
// two. The node passed in must hold beamprof directly; ReadFasciaBeams looks for it under eaves.
void WriteFasciaBeam(XMLItem& node, const SFasciaBeam& beam) {
  XMLItem prof = node.GetChildByName("beamprof");
  if (prof.IsEmpty()) kl::ThrowAcadException(-7003, "Beam profile node empty");
  XMLItem b = prof.AddChild("beam");
  for (const Field& f : kFields) {
    XMLItem child = b.AddChild(f.name);
    const std::string text = FormatField(beam, f);
    // An empty string still gets its element, without text, because ReadFasciaBeam throws when an
    // element is missing.
    if (!text.empty()) child.AddText(text.c_str());
  }
}

SFasciaBeam ReadFasciaBeam(const XMLItem& b) {
  SFasciaBeam beam;
  for (const Field& f : kFields) {
    XMLItem child = b.GetChildByName(f.name);
    if (child.IsEmpty() && std::strcmp(f.name, "beam_override_cut_fill_pen") == 0) {
      // An older file: the flag is the second element under the background pen's name.
      child = b.GetChildNth(kLegacyOverrideName, 1);
    }
    if (child.IsEmpty()) XMLException::Throw(b, "Path %s is missing.", f.name);
    ParseField(beam, f, TrimmedText(child));
  }
  return beam;
}

// False means there are no beams, whether eaves, beamprof or the beam elements are absent. A beam
// that lacks a field is another matter: ReadFasciaBeam throws, and beams then holds those read
// before it.
bool ReadFasciaBeams(const XMLItem& fascia, std::vector<SFasciaBeam>& beams) {
  beams.clear();
  const XMLItem eaves = fascia.GetChildByName("eaves");
  if (eaves.IsEmpty()) return false;
  const XMLItem prof = eaves.GetChildByName("beamprof");
  if (prof.IsEmpty()) return false;
  for (Int32 i = 0; i < prof.GetChildCount(); ++i) {
    const XMLItem b = prof.GetChild(i);
    if (b.GetName() == nullptr || std::strcmp(b.GetName(), "beam") != 0) continue;
    beams.push_back(ReadFasciaBeam(b));
  }
  return !beams.empty();
}

// --- the "FAPL" block -----------------------------------------------------------

std::vector<unsigned char> FasciaProjectBlock(const std::string& text) {
  const std::vector<std::string> texts{text};
  // The first call, without a buffer, gives the length needed; the second fills it. The round
  // brackets matter, since they make the number the vector's length.
  std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, buffer.data(), UInt32(buffer.size()));
  return buffer;
}

// As read here, the block starts with a count and the total size, has the first text's length at
// byte 16 and the text itself from byte 20; further texts are ignored. False leaves text empty.
bool ReadFasciaProjectBlock(const unsigned char* data, std::size_t length, std::string& text) {
  text.clear();
  if (data == nullptr || length < 16) return false;
  UInt32 count = 0, total = 0, first = 0;
  std::memcpy(&count, data, 4);
  std::memcpy(&total, data + 4, 4);
  // Counts and sizes are checked in 64 bits against the block before anything is kept.
  if (count == 0 || UInt64(total) > UInt64(length) || total < 16) return false;
  // The test for total < 16 has to come first, or this unsigned subtraction would wrap to a huge
  // number. One text needs a total of at least 24.
  if (UInt64(count) * 8 > UInt64(total) - 16) return false;
  if (length < 20) return false;
  std::memcpy(&first, data + 16, 4);
  // A text of 5 bytes needs a total of 25 or more. Widening first keeps a length near the 32-bit
  // limit from wrapping past the test.
  if (UInt64(first) + 20 > UInt64(total)) return false;
  text.assign(reinterpret_cast<const char*>(data + 20), first);
  return true;
}

// --- the list --------------------------------------------------------------------

std::string CFrameFasciaList::Path() const {
  return GetUserSettingsPath(services_.Config().Record(), kFasciaTypesFileName);
}

CFasciaPtr CFrameFasciaList::FindById(const std::string& id, bool required, const CFascia* skip,
                                      std::size_t* index) const {
  // The index is 0 also when nothing is found, so a caller must look at the returned pointer
  // first. The comparison is exact, case included, on ids cut to the same length as those of the
  // list.
  if (index != nullptr) *index = 0;
  std::string sought = id;
  if (sought.size() > kIdCompareMax) sought.resize(kIdCompareMax);
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i].get() == skip) continue;
    if (types[i]->Id() == sought) {
      if (index != nullptr) *index = i;
      return types[i];
    }
  }
  if (required) XMLException::Throw(XMLItem(), "Cannot find fascia %s", sought.c_str());
  return nullptr;
}

// Children with another name are passed over. Each fascia has its own try block, so a bad one is
// logged and counted while the rest still load. A later definition replaces an earlier one of the
// same id, which is how the project wins over the file in Load.
void CFrameFasciaList::AddFromXml(const XMLItem& node, SFasciaCounts* counts) {
  types.reserve(types.size() + std::size_t(std::max<Int32>(0, node.GetChildCount())));
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "fascia") != 0) continue;
    try {
      auto type = std::make_shared<CFascia>();
      type->node = CopyNode(child);
      const std::string id = type->Id();
      if (const CFasciaPtr listed = FindById(id, false)) {
        listed->node = type->node;  // in place: every holder sees the new definition
        if (counts != nullptr)
          ++counts->replaced;
        else
          services_.LogF(nullptr, "NOTE: Replaced fascia \"%s\" with newer one\n", id.c_str());
      } else {
        types.push_back(std::move(type));
        if (counts != nullptr) ++counts->added;
      }
    } catch (const std::exception& e) {
      std::string text;
      try {
        text = NodeText(child, true);
      } catch (...) {
        text = "?";
      }
      services_.LogException(e, "Skipped fascia:\n%s", text.c_str());
      if (counts != nullptr) ++counts->skipped;
    }
  }
}

void CFrameFasciaList::Sort() { std::stable_sort(types.begin(), types.end(), IdLess); }

void CFrameFasciaList::Load() {
  const std::string path = Path();
  types.clear();
  shadowed_.clear();
  // Save reads these two flags: when one is set, it leaves that source as it is, so a typing error
  // in the file does not cost the user its other types.
  fileUnparsed_ = false;
  projectUnparsed_ = false;
  try {
    std::size_t length = 0;
    CText bytes(ReadFileBytes(true, path.c_str(), &length));
    if (bytes != nullptr) {
      XMLParseStatus status;
      const XMLItem top = ParseUtf8(std::string(bytes.get(), length), status);
      if (top.IsEmpty()) {
        fileUnparsed_ = true;
        services_.Log(nullptr, services_.Format(kStrReadFailed, path.c_str(), int(status.line), int(status.column)));
      } else {
        const XMLItem root = top.GetName() == nullptr ? top.GetChildByName("fascias") : top;
        AddFromXml(root.IsEmpty() ? top : root);
      }
    }
    // The definitions are noted before the project's are merged in. AddFromXml only replaces in
    // place or appends, so entry i here still belongs to types[i] below.
    std::vector<XMLItem> fromFile;
    for (const CFasciaPtr& t : types) fromFile.push_back(t->node);
    kl::CAcadChunkStore store;
    if (!ReadProject(store)) {
      projectUnparsed_ = true;
      services_.Log(nullptr, "Reading the project's fascias failed: the project data is damaged.");
    } else {
      const kl::CAcadChunk* header = nullptr;
      const auto* data = static_cast<const unsigned char*>(store.GetChunk(kProjectTag, &header));
      std::string text;
      if (data != nullptr && header != nullptr && ReadFasciaProjectBlock(data, header->length, text)) {
        XMLParseStatus status;
        const XMLItem top = ParseUtf8(text, status);
        if (top.IsEmpty()) {
          projectUnparsed_ = true;
          services_.Log(nullptr, services_.Format(kStrReadFailed, "FAPL", int(status.line), int(status.column)));
        } else {
          const XMLItem root = top.GetName() == nullptr ? top.GetChildByName("fascias") : top;
          AddFromXml(root.IsEmpty() ? top : root);
        }
      } else if (data != nullptr) {
        projectUnparsed_ = true;
        services_.Log(nullptr, "Reading the project's fascias failed: the block \"FAPL\" is malformed.");
      }
    }
    // If the file and the project both define "Beam" and the project's is local, the list shows
    // the project's, and the file's is put in shadowed_ so that Save can write it back. This
    // pairing goes by position, so Sort has to wait until after it.
    for (std::size_t i = 0; i < fromFile.size() && i < types.size(); ++i) {
      if (!(types[i]->node == fromFile[i]) && types[i]->IsLocal()) {
        auto kept = std::make_shared<CFascia>();
        kept->node = fromFile[i];
        if (!kept->IsLocal()) shadowed_.push_back(std::move(kept));
      }
    }
    Sort();
  } catch (const std::exception& e) {
    services_.LogException(e, "Loading fascias failed: %s", path.c_str());
  }
}

std::string CFrameFasciaList::Text(bool fileTypes, bool localTypes) const {
  std::vector<CFasciaPtr> written;
  for (const CFasciaPtr& t : types)
    if (t->IsLocal() ? localTypes : fileTypes) written.push_back(t);
  // A shadowed definition is written only while no listed type that is not local has its id, or
  // the file would hold the id twice. Sorting again puts these late additions in their place among
  // the others.
  if (fileTypes && !localTypes) {
    for (const CFasciaPtr& kept : shadowed_) {
      const std::string id = kept->Id();
      const bool again = std::any_of(types.begin(), types.end(),
                                     [&id](const CFasciaPtr& t) { return !t->IsLocal() && t->Id() == id; });
      if (!again) written.push_back(kept);
    }
    std::stable_sort(written.begin(), written.end(), IdLess);
  }
  std::string utf8 = "<fascias>\n";
  for (const CFasciaPtr& t : written) utf8 += NodeText(t->node, true);
  utf8 += "</fascias>\n";
  return utf8;
}

// The file and the project are saved independently: a failure of one is noted and the other still
// goes ahead. True means no note was made; error gets the notes joined by line breaks.
bool CFrameFasciaList::Save(std::string* error) {
  Sort();
  std::string message;
  const auto note = [&](const std::string& text) {
    services_.Log(nullptr, text);
    message += message.empty() ? text : "\n" + text;
  };
  const std::string path = Path();
  if (fileUnparsed_) {
    note("The file " + path + " does not parse; it was left as it is.");
  } else if (!SaveBesideAndRename(path, Text(true, false)).empty()) {
    note(services_.Format(kStrWriteFailed, path.c_str()));
  }
  kl::CAcadChunkStore store;
  if (projectUnparsed_ || !ReadProject(store)) {
    note("The project's fascias could not be read; they were left as they are.");
  } else if (std::none_of(types.begin(), types.end(), [](const CFasciaPtr& t) { return t->IsLocal(); }) &&
             store.GetChunk(kProjectTag, nullptr) == nullptr) {
    // No project types and no block of them: the project is left untouched.
  } else {
    // This is also reached when the last local type is gone but a block remains: an empty list
    // then replaces it, or the removed types would come back at the next Load.
    const std::vector<unsigned char> block = FasciaProjectBlock(Text(false, true));
    store.SetChunk(kProjectTag, Int32(block.size()), 0, block.data());
    if (store.WriteToProject() != NoError) note("Writing the project's fascias failed.");
  }
  if (error != nullptr) *error = message;
  return message.empty();
}

bool CFrameFasciaList::LoadFromText(const std::string& utf8, bool clear, SFasciaCounts* counts, std::string* error) {
  XMLParseStatus status;
  const XMLItem top = ParseUtf8(utf8, status);
  if (top.IsEmpty()) {
    if (error != nullptr) *error = services_.Format(kStrReadFailed, "", int(status.line), int(status.column));
    return false;
  }
  // Clearing waits for a successful parse, so a bad text leaves the list as it was. shadowed_ is
  // kept either way.
  if (clear) types.clear();
  const XMLItem root = top.GetName() == nullptr ? top.GetChildByName("fascias") : top;
  AddFromXml(root.IsEmpty() ? top : root, counts);
  return true;
}

bool CFrameFasciaList::ImportFile(const std::string& path, std::string& message) {
  std::size_t length = 0;
  CText bytes(ReadFileBytes(true, path.c_str(), &length));
  if (bytes == nullptr) {
    message = services_.Format(kStrOpenFailed, path.c_str());
    return false;
  }
  SFasciaCounts counts;
  std::string error;
  if (!LoadFromText(std::string(bytes.get(), length), false, &counts, &error)) {
    message = error;
    return false;
  }
  message = services_.Format(kStrImportCounts, int(counts.added), int(counts.replaced), int(counts.skipped));
  return true;
}

CFasciaPtr CFrameFasciaList::AddType(const CFascia* tmpl) {
  auto type = std::make_shared<CFascia>();
  std::string base;
  if (tmpl != nullptr) {
    type->node = CopyNode(tmpl->node);
    base = tmpl->Id();
    const std::string suffix = services_.Str(kStrCopy);
    // Copying "Beam - Copy" does not pile up to "Beam - Copy - Copy"; the number below sets the
    // two apart, giving "Beam - Copy 1".
    if (base.find(suffix) == std::string::npos) base += suffix;
  } else {
    XMLParseStatus status;
    type->node = CopyNode(ParseUtf8(kNewFascia, status));
    base = services_.Str(kStrUntitled);
  }
  // A trailing number is the start number; only a separating blank before it goes
  // with it ("Beam - Copy2" counts on as "Beam - Copy 3"). A number too long to
  // convert counts as none.
  std::string namePart = base;
  long long number = 0;
  std::size_t digits = base.size();
  while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
  if (digits < base.size()) {
    // strtoll sets errno only on failure, so an old ERANGE would be mistaken for its own. The
    // limit leaves ++number far from overflow.
    errno = 0;
    const long long n = std::strtoll(base.c_str() + digits, nullptr, 10);
    if (errno != ERANGE && n < 1000000000LL) {
      number = n;
      namePart = base.substr(0, digits);
      if (!namePart.empty() && namePart.back() == ' ') namePart.pop_back();
    }
  }
  // Were a long name not cut, the number would fall beyond the compared length, each try would be
  // cut to the same id, and the loop below would not end.
  if (namePart.size() > kBaseMax) namePart.resize(kBaseMax);
  if (base.size() > kIdCompareMax) base.resize(kIdCompareMax);
  std::string id = base;
  // The plain base is tried first. With "Untitled" taken, number goes from 0 to 1 and "Untitled 1"
  // is tried, then "Untitled 2" and so on.
  while (FindById(id, false) != nullptr) {
    ++number;
    id = namePart + " " + std::to_string(number);
  }
  SetAttr(type->node, "id", id.c_str());
  types.push_back(type);
  return type;
}

// The type is found by its address, not its id, so a copy with equal content is not removed. index
// is set only on success. Where a local type was hiding a file definition kept in shadowed_, that
// one stays in the file and shows again after a Save and the next Load.
bool CFrameFasciaList::Remove(const CFascia* type, std::size_t* index) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i].get() != type) continue;
    if (index != nullptr) *index = i;
    types.erase(types.begin() + std::ptrdiff_t(i));
    return true;
  }
  return false;
}

namespace {
struct SFasciaListEntry {
  std::unique_ptr<CFrameFasciaList> list;
};

// The registry of data files is made first, so it is destroyed after the list.
std::unique_ptr<CFrameFasciaList>& ListHolder() {
  CFrameXmlBase::PrepareRegistry();
  return Program().Get<SFasciaListEntry>().list;
}
}  // namespace

// services matters only to the call that creates the list; later calls ignore theirs. Load logs
// its failures instead of passing them on, so a list, perhaps empty, comes back even when the data
// cannot be read.
CFrameFasciaList& FasciaList(const CFrameServices& services) {
  std::unique_ptr<CFrameFasciaList>& holder = ListHolder();
  if (holder == nullptr) {
    holder = std::make_unique<CFrameFasciaList>(services);
    holder->Load();
  }
  return *holder;
}

// References from FasciaList die here, and changes not yet saved are lost; the next FasciaList
// call makes and loads a new list. Types still held through a CFasciaPtr live on.
void ResetFasciaList() { ListHolder().reset(); }
