// The nailing settings record, the user's nailing presets and their file.
#include "Boards/NailingPresets.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

using SSettings = CFrameNailingPresets::SSettings;

// Names the block for ReadNailingSettingsBlock and WriteNailingSettingsBlock alike, so settings
// stored under it are no longer found once it changes.
constexpr char kBlockTag[] = "FENA";
// Main strings.
constexpr Int32 kStrReadFailed = 12;    // "Reading xml-file %s failed: Line %d column %d."
constexpr Int32 kStrWriteFailed = 14;   // "Writing file %s failed."
constexpr Int32 kStrUntitled = 166;     // "Untitled"
constexpr Int32 kStrCopy = 167;         // " - Copy"
// Import fills the three numbers in this order: added, replaced, skipped.
constexpr Int32 kStrImportCounts = 173; // "Added %d, replaced %d, skipped %d. ..."
// The longest path the preset file may have.
constexpr std::size_t kPathMaxChars = 259;
// Numbered new ids run from 1 to this.
constexpr int kMaxNewNumber = 9999;
// Characters of the prefix an id made by AddNew keeps before the suffix.
constexpr std::size_t kNewIdRoom = 60;

// For the plain C buffers handed over by the text and file helpers: they go back through
// std::free, not delete, on the throwing paths too.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;

// The sixteen doubles of a "floats" element in the file's order, with their value when
// the attribute is missing and whether they are spacings or distances (never negative).
struct SFloatField {
  const char* name;
  // A pointer to the member lets one table serve AppendPreset, ReadPreset and BadDistance, so a
  // double added here is written, read and checked together. SetDefaults does not use the table
  // and needs its own line.
  double SSettings::*field;
  // Applies to a "floats" element that lacks the attribute, in place of what SetDefaults gave. The
  // two can differ: mindistmc becomes 0.0 here but 0.01 in SetDefaults.
  double missing;
  // When false the value is an offset that may be negative; BadDistance still wants it finite.
  bool distance;
};
// The names are the attribute names of the file. A renamed entry makes existing files fall back to
// its missing value without an error.
constexpr SFloatField kFloats[] = {
    {"spacingedge", &SSettings::spacingedge, 0.1, true},
    {"spacingmid", &SSettings::spacingmid, 0.2, true},
    {"spacingline", &SSettings::spacingline, 0.2, true},
    {"mindistboardedge", &SSettings::mindistboardedge, 0.01, true},
    {"maxdistboardedge", &SSettings::maxdistboardedge, 0.025, true},
    {"mindistplankedge", &SSettings::mindistplankedge, 0.01, true},
    {"mindistnails", &SSettings::mindistnails, 0.025, true},
    {"plankspacingcross", &SSettings::plankspacingcross, 0.05, true},
    {"plankspacingparallel", &SSettings::plankspacingparallel, 0.2, true},
    {"plankxdistbottom", &SSettings::plankxdistbottom, 0.0, true},
    {"plankxdisttop", &SSettings::plankxdisttop, 0.0, true},
    {"maxdistboardtoplank", &SSettings::maxdistboardtoplank, 0.02, true},
    {"distchecknails", &SSettings::distchecknails, 0.05, true},
    {"movecenterright", &SSettings::movecenterright, 0.0, false},
    {"moveboardfulledgein", &SSettings::moveboardfulledgein, 0.0, false},
    {"mindistmc", &SSettings::mindistmc, 0.0, true},
};

// A text field's length: up to its zero byte, never past the field.
std::size_t FieldLength(const char* field, std::size_t size) {
  const void* zero = std::memchr(field, 0, size);
  // With no zero byte the last byte is left out, the same cut TerminateTexts makes, so both give
  // the same text for an unterminated field.
  return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size - 1;
}

// Whether the bytes are well-formed UTF-8 (ASCII included): every lead byte followed by
// exactly its continuation bytes, no overlong or surrogate forms.
bool IsWellFormedUtf8(const std::string& text) {
  // Unsigned bytes are needed for the range tests: a plain char may be signed, and then 0xE2 would
  // compare as a negative number.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    std::size_t more = 0;
    unsigned int code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Leads 0xC0 and 0xC1 are left out of this range because they could start only overlong
      // forms of ASCII, which is why the code check below has no case for two bytes.
      more = 1;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    // i is below n, so the subtraction cannot wrap; the test keeps the loop below from reading
    // past the end when a character is cut off.
    if (n - i - 1 < more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0u) != 0x80u) return false;
      // Each continuation byte adds six bits. For E2 82 AC the code runs 0x2, 0x82, 0x20AC.
      code = (code << 6) | (p[i + k] & 0x3Fu);
    }
    // The lead byte alone does not exclude these: E0 80 80 gives 0, too small for three bytes, and
    // F4 90 80 80 gives 0x110000, past the last code point.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += more + 1;
  }
  return true;
}

// An id folded for comparisons without case.
std::string FoldedId(const std::string& utf8) { return GS::UniString(utf8).ToLowerCase().ToUtf8(); }

// Copies text into a field, cut to size - 1 bytes (the field's code is single-byte, so
// every byte ends a character) and zero-filled after it.
void SetField(char* field, std::size_t size, const char* text) {
  // The whole field is cleared, not just ended, because records are copied and stored as raw bytes
  // and nothing of an earlier text should stay behind the new one.
  std::memset(field, 0, size);
  if (text == nullptr) return;
  // Leaves at least one zero at the end: ten characters into a field of 8 keep the first 7.
  std::memcpy(field, text, std::min(std::strlen(text), size - 1));
}

// A UTF-8 text of the file into a field in the host's default code, cut as SetField.
void SetFieldFromUtf8(char* field, std::size_t size, const char* utf8) {
  // A null text counts as empty, so the field is then cleared; a null result is taken as memory
  // running out.
  CText text(Utf8ToAnsi(utf8 != nullptr ? utf8 : "", nullptr, 0));
  if (text == nullptr) throw std::bad_alloc();
  SetField(field, size, text.get());
}

// Gives the element's text for the log message on a skipped preset; a null result becomes an empty
// string, so the logging itself has no null to handle.
std::string NodeText(const XMLItem& node) {
  CText text(XMLItem::ToText(node, true));
  return text != nullptr ? std::string(text.get()) : std::string();
}

// A field of the record, in the host's default code, escaped into the UTF-8 file text.
void AppendFieldUtf8(std::string& out, const char* field, std::size_t size) {
  // The field may lack its zero byte, so its length is measured before the conversion gets a
  // terminated copy.
  const std::string text(field, FieldLength(field, size));
  CText utf8(AnsiToUtf8(text.c_str(), nullptr, 0));
  if (utf8 == nullptr) throw std::bad_alloc();
  AppendXmlEscaped(out, utf8.get());
}

void AppendFormat(std::string& out, const char* format, double value) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  // snprintf returns the length it wanted, which can exceed the buffer, hence the cut. With "%.8f"
  // even the largest double needs about 320 characters, so 512 hold it whole.
  if (n > 0) out.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Writes the element in the shape ReadPreset requires: an id and the three children "floats",
// "ints" and "strs". A part renamed or dropped here makes ReadPreset throw, and the preset is then
// skipped on the next load.
void AppendPreset(std::string& out, const SSettings& s) {
  out += "<nailing id=\"";
  AppendXmlEscaped(out, NailingIdUtf8(s).c_str());
  out += "\">\n<floats";
  for (const SFloatField& f : kFloats) {
    out += ' ';
    out += f.name;
    // Eight decimals are kept: 0.025 is written as 0.02500000, and a size under 0.000000005 comes
    // back as zero.
    AppendFormat(out, "=\"%.8f\"", s.*f.field);
  }
  out += "/>\n<ints deleteold=\"";
  // The four flags are reduced to 0 or 1, whatever nonzero byte the record holds; forcenail below
  // is a full integer and keeps its value.
  out += s.deleteold != 0 ? '1' : '0';
  out += "\" doboards=\"";
  out += s.doboards != 0 ? '1' : '0';
  out += "\" doplanks=\"";
  out += s.doplanks != 0 ? '1' : '0';
  out += "\" nofirstlast=\"";
  out += s.nofirstlast != 0 ? '1' : '0';
  out += "\" forcenail=\"";
  out += std::to_string(s.forcenail);
  out += "\"/>\n<strs targetplanks=\"";
  AppendFieldUtf8(out, s.targetplanks, sizeof s.targetplanks);
  out += "\"/>\n</nailing>\n";
}

// One "nailing" element into a new record; throws on a missing part or a bad value.
void ReadPreset(const XMLItem& node, SSettings& s) {
  // Clears the record first, so the bytes no attribute fills, such as the reserved ones, are zero.
  SSettings::SetDefaults(s);
  SetNailingId(s, node.GetAttrStrX("id"));
  const XMLItem floats = node.GetChildByPathX("floats");
  for (const SFloatField& f : kFloats) s.*f.field = floats.GetAttrDouble(f.name, f.missing);
  const XMLItem ints = node.GetChildByPathX("ints");
  // The fallbacks for missing flags are stated here and not taken from SetDefaults, which leaves
  // doboards, doplanks and forcenail at 0 while a file without them means 1.
  s.deleteold = static_cast<unsigned char>(ints.GetAttrInt("deleteold", 1));
  s.doboards = static_cast<unsigned char>(ints.GetAttrInt("doboards", 1));
  s.doplanks = static_cast<unsigned char>(ints.GetAttrInt("doplanks", 1));
  s.nofirstlast = static_cast<unsigned char>(ints.GetAttrInt("nofirstlast", 0));
  s.forcenail = ints.GetAttrInt("forcenail", 1);
  const XMLItem strs = node.GetChildByPathX("strs");
  SetFieldFromUtf8(s.targetplanks, sizeof s.targetplanks, strs.GetAttrStr("targetplanks"));
  // Checked last, when all doubles are in. The throw names the attribute, and ReadText turns it
  // into one skipped preset instead of a failed file.
  if (const char* bad = s.BadDistance()) XMLException::Throw(floats, "Bad value of %s.", bad);
}

// Writes text beside path and renames it over path: a failed write leaves the file at
// path as it was. Empty when written, else string 14 with the path.
std::string WriteBesideAndRename(const CFrameTextCatalogue& texts, const std::string& path, const std::string& text) {
  // The temporary file sits in the same folder, so the rename stays on one volume and needs no
  // copying.
  const std::string beside = path + ".tmp";
  std::FILE* file = FOpenUtf8(beside.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered data may reach the disk only at closing, so a failing fclose counts as a failed write
  // and must be known before the rename.
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && RenameFileUtf8(beside.c_str(), path.c_str()) != 0) written = false;
  if (written) return std::string();
  // Removes the partial file after a failed write, close or rename. If it could not be opened
  // there is nothing of ours to remove.
  if (file != nullptr) RemoveFileUtf8(beside.c_str());
  return texts.Format(kStrWriteFailed, path.c_str());
}

}  // namespace

// --- the record ---------------------------------------------------------------------------

void CFrameNailingPresets::SSettings::SetDefaults(SSettings& s) {
  // Everything not set below becomes zero, including both texts, the two move offsets and the
  // flags other than deleteold.
  std::memset(&s, 0, sizeof s);
  s.spacingedge = 0.1;
  s.spacingmid = 0.2;
  s.spacingline = 0.2;
  s.mindistboardedge = 0.01;
  s.maxdistboardedge = 0.025;
  s.mindistplankedge = 0.01;
  s.mindistnails = 0.025;
  s.plankspacingcross = 0.05;
  s.plankspacingparallel = 0.2;
  s.deleteold = 1;
  s.maxdistboardtoplank = 0.02;
  s.distchecknails = 0.05;
  s.mindistmc = 0.01;
}

// Returns the name of the first failing field in table order, or null when all pass. NaN and
// infinity fail for every field, negative values only where the table says distance; zero passes.
const char* CFrameNailingPresets::SSettings::BadDistance() const {
  for (const SFloatField& f : kFloats) {
    const double v = this->*f.field;
    if (!std::isfinite(v) || (f.distance && v < 0.0)) return f.name;
  }
  return nullptr;
}

// To be called after raw bytes are copied into a record, before its texts are used as C strings. A
// field already terminated loses nothing.
void CFrameNailingPresets::SSettings::TerminateTexts() {
  targetplanks[sizeof targetplanks - 1] = '\0';
  id[sizeof id - 1] = '\0';
}

std::string NailingIdUtf8(const SSettings& settings) {
  const std::string bytes(settings.id, FieldLength(settings.id, sizeof settings.id));
  // The id can be held in UTF-8 or in the host's default code. Bytes that are well-formed UTF-8
  // are taken as such, and only the rest is converted; plain ASCII reads the same either way.
  if (IsWellFormedUtf8(bytes)) return bytes;
  CText utf8(AnsiToUtf8(bytes.c_str(), nullptr, 0));
  if (utf8 == nullptr) throw std::bad_alloc();
  return std::string(utf8.get());
}

void SetNailingId(SSettings& settings, const std::string& utf8) {
  std::memset(settings.id, 0, sizeof settings.id);
  // The cut falls between characters, not inside one. Half a character would fail
  // IsWellFormedUtf8, and NailingIdUtf8 would then convert the id as host code into a different
  // name.
  std::memcpy(settings.id, utf8.data(), Utf8CutLength(utf8, sizeof settings.id - 1));
}

// The exact comparison comes first because it spares two conversions in the common case of equal
// ids.
bool SameNailingId(const std::string& a, const std::string& b) { return a == b || FoldedId(a) == FoldedId(b); }

// --- reading and writing the list ---------------------------------------------------------

bool CFrameNailingPresets::ReadText(const char* utf8, std::size_t length, SCounts& counts, bool logReplaced,
                                    const char* fileName, std::string* error) {
  // The file's UTF-8 is parsed as it is (names, numbers and escapes are ASCII); its
  // two texts are taken into the host's code one by one, which spares converting the
  // whole file there and back.
  XMLParseStatus status;
  const XMLItem root = XMLItem::ParseBuffer(utf8, length, nullptr, &status);
  // Nothing has been added yet at this point, so a file that does not parse leaves the list and
  // the counts as they were.
  if (root.IsEmpty() || status.error != kXmlOk) {
    if (error != nullptr)
      *error = services_.Texts().Format(kStrReadFailed, fileName != nullptr ? fileName : "",
                                        static_cast<int>(status.line), static_cast<int>(status.column));
    return false;
  }
  const Int32 count = root.GetChildCount();
  presets.reserve(presets.size() + static_cast<std::size_t>(count));
  // The ids already listed, to their first place.
  std::unordered_map<std::string, std::size_t> index;
  index.reserve(presets.size() + static_cast<std::size_t>(count));
  // emplace keeps the first entry of a repeated key, so with equal ids at places 2 and 5 a
  // replacement goes to place 2. Keys are raw id bytes, so ids differing in case are separate
  // presets here.
  for (std::size_t i = 0; i < presets.size(); ++i)
    index.emplace(std::string(presets[i]->id, FieldLength(presets[i]->id, sizeof presets[i]->id)), i);
  for (Int32 i = 0; i < count; ++i) {
    const XMLItem child = root.GetChild(i);
    const char* name = child.GetName();
    // Other elements are passed over and appear in none of the counts.
    if (name == nullptr || std::strcmp(name, "nailing") != 0) continue;
    try {
      auto preset = std::make_shared<SSettings>();
      // The preset is read completely into its own record before the list is touched; a bad
      // element therefore cannot leave a listed preset half replaced.
      ReadPreset(child, *preset);
      const auto found = index.find(preset->id);
      if (found != index.end()) {
        // Copies into the existing record instead of exchanging the pointer, so whoever holds this
        // Preset sees the new values and its place in the list stays.
        std::memcpy(presets[found->second].get(), preset.get(), sizeof(SSettings));
        ++counts.replaced;
        if (logReplaced) services_.LogF(nullptr, "NOTE: Replaced nailing preset \"%s\" with newer one\n", preset->id);
      } else {
        // Must precede push_back: the size is the place the preset is about to take, and the
        // pointer is empty once moved. An id occurring twice in one file thus counts as one added
        // and one replaced.
        index.emplace(preset->id, presets.size());
        presets.push_back(std::move(preset));
        ++counts.added;
      }
    } catch (const std::bad_alloc&) {
      // Lack of memory is no defect of this element, so it ends the whole read instead of counting
      // as skipped.
      throw;
    } catch (const std::exception& e) {
      services_.LogException(e, "Skipped nailing:\n%s", NodeText(child).c_str());
      ++counts.skipped;
    }
  }
  return true;
}

std::string CFrameNailingPresets::WriteText() const {
  std::string out;
  // An estimate that saves regrowing the text; longer presets still fit.
  out.reserve(64 + presets.size() * 700);
  out += "<nailings>\n";
  for (const Preset& preset : presets)
    if (preset->id[0] != '\0') AppendPreset(out, *preset);
  out += "</nailings>\n";
  return out;
}

void CFrameNailingPresets::Sort() {
  // Keys made once: the id lower-cased, the id, the list position.
  struct SKey {
    std::string folded;
    std::string id;
    std::size_t position;
  };
  std::vector<SKey> keys(presets.size());
  for (std::size_t i = 0; i < presets.size(); ++i) {
    keys[i].id.assign(presets[i]->id, FieldLength(presets[i]->id, sizeof presets[i]->id));
    // Folded from the UTF-8 form, so ids stored in different codes sort together.
    keys[i].folded = FoldedId(NailingIdUtf8(*presets[i]));
    keys[i].position = i;
  }
  std::sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    if (a.id != b.id) return a.id < b.id;
    // The position makes the order complete: std::sort may swap equal elements, and this keeps
    // presets with the same id in their present order.
    return a.position < b.position;
  });
  std::vector<Preset> sorted;
  sorted.reserve(presets.size());
  for (const SKey& key : keys) sorted.push_back(presets[key.position]);
  // The list is exchanged only once the sorted one is complete, so an exception before this leaves
  // it unchanged.
  presets.swap(sorted);
}

// Starts from an empty list and lets no standard exception out: failures are logged, and the
// caller goes on with the presets read so far.
void CFrameNailingPresets::Load() {
  presets.clear();
  fileUnparsed_ = false;
  std::string path;
  try {
    if (!GetNailingsXmlPath(services_.Config().Record(), path)) {
      services_.LogF(nullptr, "The path of the nailing presets file %s does not fit.\n", kFileName);
      return;
    }
    std::size_t length = 0;
    CText bytes(ReadFileBytes(true, path.c_str(), &length));
    // No bytes means an empty list and no log entry, as on a first start without a file.
    if (bytes == nullptr) return;
    SCounts counts;
    std::string error;
    if (!ReadText(bytes.get(), length, counts, true, path.c_str(), &error)) {
      // Makes Save refuse to write. Without it the empty list left by the failed read would
      // replace a file the user may still repair.
      fileUnparsed_ = true;
      services_.LogF(nullptr, "%s\n", error.c_str());
    }
    Sort();
  } catch (const std::exception& e) {
    services_.LogException(e, "Loading nailing presets failed: %s", path.c_str());
  }
}

// Sorts the list even if the save then fails. Each failure is logged and, when error is given,
// returned there too; on success error is left untouched.
bool CFrameNailingPresets::Save(std::string* error) {
  Sort();
  std::string path;
  std::string message;
  if (!GetNailingsXmlPath(services_.Config().Record(), path)) {
    message = std::string("The path of the nailing presets file ") + kFileName + " does not fit.";
  } else if (fileUnparsed_) {
    message = "The file " + path + " does not parse; it was left as it is.";
  } else {
    message = WriteBesideAndRename(services_.Texts(), path, WriteText());
  }
  if (message.empty()) return true;
  services_.LogF(nullptr, "%s\n", message.c_str());
  if (error != nullptr) *error = message;
  return false;
}

// Merges the file into the list and neither sorts nor saves it; that is left to the caller. When
// no bytes can be read, text stays as it was, so a false result may come without a message.
bool CFrameNailingPresets::Import(const char* utf8Path, std::string& text) {
  std::size_t length = 0;
  CText bytes(ReadFileBytes(true, utf8Path, &length));
  if (bytes == nullptr) return false;
  SCounts counts;
  std::string error;
  if (!ReadText(bytes.get(), length, counts, false, utf8Path, &error)) {
    text = error;
    return false;
  }
  text = services_.Texts().Format(kStrImportCounts, counts.added, counts.replaced, counts.skipped);
  return true;
}

// Writes the list in its present order. Unlike Save it ignores fileUnparsed_, since the target is
// a path given by the caller.
bool CFrameNailingPresets::Export(const char* utf8Path, std::string* error) {
  const std::string message = WriteBesideAndRename(services_.Texts(), utf8Path != nullptr ? utf8Path : "", WriteText());
  if (message.empty()) return true;
  if (error != nullptr) *error = message;
  return false;
}

CFrameNailingPresets::Preset CFrameNailingPresets::AddNew(const SSettings& source, bool copy, std::string* message) {
  auto preset = std::make_shared<SSettings>();
  std::memcpy(preset.get(), &source, sizeof(SSettings));
  // The source is copied as raw bytes, so its texts may arrive without their zero bytes.
  preset->TerminateTexts();
  // Only a copy carries the old id on; a new preset takes source's settings but is named from the
  // suffix alone.
  const std::string whole = copy ? NailingIdUtf8(source) : std::string();
  const std::string suffix = services_.Texts().Get(copy ? kStrCopy : kStrUntitled);
  // The prefix gives way to the suffix, never below nothing, and ends on a character.
  const std::size_t keep = suffix.size() < kNewIdRoom ? kNewIdRoom - suffix.size() : 0;
  // With the suffix " - Copy" of 7 bytes, 53 bytes of the old id are kept at most, leaving room
  // for the number behind 60.
  const std::string prefix = whole.substr(0, Utf8CutLength(whole, keep));
  std::unordered_map<std::string, bool> taken;
  taken.reserve(presets.size());
  // Folded ids are compared, so "untitled1" in the list also blocks "Untitled1", although ReadText
  // would keep the two apart.
  for (const Preset& p : presets) taken.emplace(FoldedId(NailingIdUtf8(*p)), true);
  for (int n = 1; n <= kMaxNewNumber; ++n) {
    std::string id = prefix + suffix + std::to_string(n);
    id.resize(Utf8CutLength(id, kIdSize - 1));
    // Tested after the cut, on the very id that would be stored. The lowest free number wins: with
    // 1 and 3 taken the new one gets 2.
    if (taken.count(FoldedId(id)) != 0) continue;
    SetNailingId(*preset, id);
    presets.push_back(preset);
    return preset;
  }
  const std::string text = "Every name from " + prefix + suffix + "1 to " + std::to_string(kMaxNewNumber) +
                           " is taken; no preset was added.";
  services_.LogF(nullptr, "%s\n", text.c_str());
  if (message != nullptr) *message = text;
  return nullptr;
}

// Compares the raw bytes, case included, so id must be in the form the record stores. A null id is
// sought as an empty one.
CFrameNailingPresets::Preset CFrameNailingPresets::Find(const char* id, std::size_t* index) const {
  const std::string sought = id != nullptr ? id : "";
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (std::string(presets[i]->id, FieldLength(presets[i]->id, sizeof presets[i]->id)) == sought) {
      if (index != nullptr) *index = i;
      return presets[i];
    }
  }
  // Zero is also the index of the first preset, so the returned pointer, not the index, tells
  // whether something was found.
  if (index != nullptr) *index = 0;
  return nullptr;
}

// --- the file's path and the "FENA" block ------------------------------------------------

bool GetNailingsXmlPath(const CFrameSettingsBlock& block, std::string& path) {
  // The folder alone first: a folder that filled the whole path room may have been cut.
  const std::string folder = GetUserSettingsPath(block, "");
  path.clear();
  // path is already empty here, so a failure leaves no stale path behind. A sum of exactly 259
  // still passes.
  if (folder.empty() || folder.size() + std::strlen(CFrameNailingPresets::kFileName) > kPathMaxChars) return false;
  path = folder + CFrameNailingPresets::kFileName;
  return true;
}

bool GetNailingsXmlPath(const CFrameSettingsBlock& block, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  std::string path;
  // The closing zero needs a byte too: a path of 100 characters wants a size of 101. On failure
  // the buffer holds an empty string, not a cut path.
  if (!GetNailingsXmlPath(block, path) || path.size() + 1 > size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

const char* ReadNailingSettings(const void* data, std::size_t length, CFrameNailingPresets::SSettings& settings) {
  SSettings::SetDefaults(settings);
  // A block shorter than the record overwrites just its start and the later fields keep their
  // defaults; a longer one is cut to the record.
  if (data != nullptr) std::memcpy(&settings, data, std::min(length, sizeof settings));
  settings.TerminateTexts();
  // Raises zero and negative values before the check, so they are not reported for this field. NaN
  // compares false, stays, and is named by BadDistance.
  if (settings.maxdistboardtoplank < 0.001) settings.maxdistboardtoplank = 0.001;
  return settings.BadDistance();
}

const char* ReadNailingSettingsBlock(const CFrameConfigStore& config, CFrameNailingPresets::SSettings& settings) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kBlockTag, &header, 1);
  // Without data or header the length is 0 and the settings are the defaults.
  return ReadNailingSettings(data, data != nullptr && header != nullptr ? header->length : 0, settings);
}

void WriteNailingSettingsBlock(CFrameConfigStore& config, const CFrameNailingPresets::SSettings& settings) {
  SSettings copy;
  // Works on a copy because the caller's record is const, and the block should hold zeroed
  // reserved fields and terminated texts.
  std::memcpy(&copy, &settings, sizeof copy);
  copy.reserved0 = 0;
  copy.reserved1 = 0;
  copy.TerminateTexts();
  config.SetBlock(kBlockTag, static_cast<Int32>(sizeof copy), 0, &copy, 1);
}
