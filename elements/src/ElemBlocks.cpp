// The element layer's data blocks (ElemBlocks.hpp).
#include "Elements/ElemBlocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/MemStream.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// A free-projection item at its smallest: its size field and its text length.
constexpr UInt64 kMinItemBytes = 8;

// Reads a counted list of texts whole: false (texts emptied) when the list is
// malformed or any of its texts runs past the list's total size, where the list
// reader would give that text and those after it as empty texts and a save would
// write them back empty.
bool ReadWholeTextList(std::vector<std::string>& texts, const void* data, UInt32 length) {
  // The return value is the list's total size in bytes, with 0 meaning malformed. The walk below
  // trusts it as the bound.
  const UInt64 total = kl::StringArrayFromBuffer(texts, data, length);
  if (total == 0) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  UInt64 at = 16;  // the list's header
  // Each text is a 4-byte size followed by that many bytes, so texts of 3 and 5 bytes move at from
  // 16 to 23 and then 32; a total of 31 would fail on the second. The sum is 64-bit, so a huge
  // stored size cannot wrap back under total.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    UInt32 size = 0;
    if (at + sizeof size > total) break;
    std::memcpy(&size, p + at, sizeof size);
    at += sizeof size + UInt64(size);
    if (at > total) break;
    if (i + 1 == texts.size()) return true;
  }
  // An empty list skips the loop and is a whole list. With texts present, this point is reached
  // only by a break, that is, by a text that runs past the end.
  if (texts.empty()) return true;
  texts.clear();
  return false;
}

template <std::size_t N>
void Terminate(char (&field)[N]) {
  // A field filled to its last byte loses that byte; in return, the string functions used on it
  // afterwards stop inside the field.
  field[N - 1] = '\0';
}

// Converts an id written in the 8-bit code to UTF-8 in place, unless it reads as
// UTF-8 already. A result longer than the field is cut on a character boundary and
// logged.
template <std::size_t N>
void UpgradeId(char (&field)[N], const char* what, const ElemBlockLog& log) {
  // Plain ASCII is also valid UTF-8, so such an id returns here unchanged.
  if (field[0] == '\0' || IsUtf8Text(field)) return;
  char* converted = AnsiToUtf8(field, nullptr, 0);
  if (converted == nullptr) throw std::bad_alloc();
  const bool fits = CopyToField(field, N, converted);
  if (!fits && log) {
    log(std::string("The ") + what + " \"" + converted + "\" is longer than " + std::to_string(N - 1) +
        " bytes in UTF-8: cut to \"" + field + "\"");
  }
  // The converted text is the caller's to free, and the log message above still quotes it in full,
  // so it is released last.
  std::free(converted);
}

void Append(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  out.insert(out.end(), p, p + size);
}

std::string NodeText(const XMLItem& node) {
  if (node.IsEmpty()) return std::string();
  Int32 length = 0;
  // ToText hands over a buffer that has to be freed here. The string is built from the returned
  // length, not by looking for a terminator.
  char* text = XMLItem::ToText(node, false, &length);
  if (text == nullptr) return std::string();
  std::string s(text, std::size_t(length));
  std::free(text);
  return s;
}

}  // namespace

// Returns whether the whole text went in. A field of size 0 has no room even for the terminator,
// so nothing is written and the answer is false.
bool CopyToField(char* field, std::size_t size, const char* text) {
  if (size == 0) return false;
  std::size_t n = std::strlen(text);
  // Strictly less, to leave a byte for the terminator: a field of 8 takes 7 bytes of text, and a
  // text of 8 is cut to at most 7.
  const bool fits = n < size;
  // A character cut in two is left out whole.
  if (!fits) n = Utf8CutLength(std::string_view(text, n), size - 1);
  std::memcpy(field, text, n);
  // n is at most size - 1 here, so this writes at least the terminator. Zeroing the whole rest
  // also keeps remains of a longer earlier text out of a record that is stored as raw bytes.
  std::memset(field + n, 0, size - n);
  return fits;
}

// --- FRES ------------------------------------------------------------------------------

namespace {

// The numbers of the record, by name, with the largest magnitude each may have.
struct SettingsNumber {
  const char* name;
  // Counted in bytes from the start of the record, so that the same entry serves both the raw
  // stored bytes and the structure in memory.
  std::size_t offset;
  // Inclusive: a value exactly at the limit passes.
  double limit;
};
// CheckElemSettings and ClearNonFiniteSettings both run over this table, so a number added to the
// record is neither checked nor cleared until it has a row here. The order decides which fault is
// reported when there are several. For the cut planes, the offset is that of the nested structure
// plus that of the height within it.
const SettingsNumber kSettingsNumbers[] = {
    {"bottom level", offsetof(CFrameElemSettings, bottomLevel), kElemMaxCoord},
    {"top level", offsetof(CFrameElemSettings, topLevel), kElemMaxCoord},
    {"source offset", offsetof(CFrameElemSettings, sourceOffset), kElemMaxCoord},
    {"offset from the anchor", offsetof(CFrameElemSettings, sourceOffset2), kElemMaxCoord},
    {"tilt", offsetof(CFrameElemSettings, defaultAngle), kElemMaxAngle},
    {"roof raise", offsetof(CFrameElemSettings, roofRaise), kElemMaxCoord},
    {"door oversize bottom", offsetof(CFrameElemSettings, doorBottom), kElemMaxCoord},
    {"door oversize top", offsetof(CFrameElemSettings, doorTop), kElemMaxCoord},
    {"door oversize sides", offsetof(CFrameElemSettings, doorSides), kElemMaxCoord},
    {"floor-plan cut plane height", offsetof(CFrameElemSettings, cutPlane2D) + offsetof(CFrameElemCutPlane, height),
     kElemMaxCoord},
    {"projection cut plane height", offsetof(CFrameElemSettings, cutPlaneTop) + offsetof(CFrameElemCutPlane, height),
     kElemMaxCoord},
    {"window oversize bottom", offsetof(CFrameElemSettings, windowBottom), kElemMaxCoord},
    {"window oversize top", offsetof(CFrameElemSettings, windowTop), kElemMaxCoord},
    {"window oversize sides", offsetof(CFrameElemSettings, windowSides), kElemMaxCoord},
};

// The texts of the record: where each lies and how long its field is.
struct SettingsText {
  const char* name;
  std::size_t offset, size;
};
// These fields are searched at both accepted record lengths, without the length test the numbers
// get, so each one has to lie within the older record as well.
const SettingsText kSettingsTexts[] = {
    {"element type id", offsetof(CFrameElemSettings, typeId), sizeof CFrameElemSettings::typeId},
    {"object layer", offsetof(CFrameElemSettings, objectLayer), sizeof CFrameElemSettings::objectLayer},
    {"host layer", offsetof(CFrameElemSettings, hostLayerName), sizeof CFrameElemSettings::hostLayerName},
    {"composite type id", offsetof(CFrameElemSettings, compositeId), sizeof CFrameElemSettings::compositeId},
    {"layer type", offsetof(CFrameElemSettings, layerType), sizeof CFrameElemSettings::layerType},
};

}  // namespace

// Returns the reason to refuse the record, or an empty string when it can be taken. Version and
// length are tested first because the offsets below mean something only for a known layout.
std::string CheckElemSettings(const void* data, UInt64 length, UInt32 version) {
  if (version > UInt32(kElemBlockVersion))
    return "version " + std::to_string(version) + " is newer than this add-on reads";
  if (data == nullptr || (length != kElemSettingsSize && length != kElemSettingsOldSize))
    return "a record of " + std::to_string(length) + " bytes, not " + std::to_string(kElemSettingsSize);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (const SettingsText& t : kSettingsTexts)
    if (std::memchr(bytes + t.offset, 0, t.size) == nullptr) return std::string("the ") + t.name + " does not end";
  for (const SettingsNumber& n : kSettingsNumbers) {
    if (n.offset + sizeof(double) > length) continue;  // not in an older record
    double v = 0;
    // Copied out instead of read through a pointer, as the block's bytes need not be aligned for a
    // double.
    std::memcpy(&v, bytes + n.offset, sizeof v);
    // Has to come before the range test: a NaN compares false with any limit and would pass it.
    if (!std::isfinite(v)) return std::string("the ") + n.name + " is no number";
    if (std::fabs(v) > n.limit) return std::string("the ") + n.name + " " + std::to_string(v) + " is out of range";
  }
  return std::string();
}

// Sets each NaN or infinity to 0, the tilt included, and returns how many were changed. Finite
// numbers beyond their limit stay as they are.
int ClearNonFiniteSettings(CFrameElemSettings& s) {
  int changed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&s);
  for (const SettingsNumber& n : kSettingsNumbers) {
    double v = 0;
    std::memcpy(&v, bytes + n.offset, sizeof v);
    if (std::isfinite(v)) continue;
    v = 0;
    std::memcpy(bytes + n.offset, &v, sizeof v);
    ++changed;
  }
  return changed;
}

void CFrameElemSettings::Clear() {
  // Covers the padding between fields too, so records with equal fields also have equal bytes. The
  // setting of the default angle has to follow it.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  defaultAngle = GS::Pi / 2;
}

// Accepts a record of any length: the copy lies over the cleared defaults, so fields that a short
// record does not reach keep them, and bytes beyond kElemSettingsSize are ignored. Null data gives
// the defaults. The length and the contents are judged separately by CheckElemSettings.
void LoadElemSettings(CFrameElemSettings& s, const void* data, UInt32 length, const ElemBlockLog& log) {
  s.Clear();
  if (data != nullptr) std::memcpy(static_cast<void*>(&s), data, std::min<std::size_t>(length, kElemSettingsSize));
  // The texts are closed off before UpgradeId scans two of them for their end.
  Terminate(s.typeId);
  Terminate(s.objectLayer);
  Terminate(s.hostLayerName);
  Terminate(s.compositeId);
  Terminate(s.layerType);
  // Zero means the record carries no window oversize of its own, so the windows take over the door
  // values. Setting the flag keeps later loads of the saved record from overwriting window values
  // with the door's.
  if (s.windowOversizeSet == 0) {
    s.windowOversizeSet = 1;
    s.forceWindowOversize = s.forceDoorOversize;
    s.windowBottom = s.doorBottom;
    s.windowTop = s.doorTop;
    s.windowSides = s.doorSides;
  }
  // Only the two ids are converted here; the layer names and the layer type stay as stored. The
  // flag stops a record saved afterwards from being considered for conversion again.
  if (s.textsUtf8 == 0) {
    UpgradeId(s.typeId, "element type id", log);
    UpgradeId(s.compositeId, "composite type id", log);
    s.textsUtf8 = 1;
  }
}

// --- FRET ------------------------------------------------------------------------------

void CFrameFreeProjHandlerSettings::Read(CMemReader& reader) {
  values.fill(0);
  id.clear();
  const UInt32 size = reader.ReadValue<UInt32>();
  // The stored size counts its own 4 bytes. Anything below 4 would make the subtraction in the
  // next step wrap round to a huge length.
  if (size < sizeof size) throw std::runtime_error("projection item of size below 4");
  // An item of size 12 holds 8 bytes of values, and the remaining values keep the zeros set above.
  reader.Read(values.data(), std::min(size - UInt32(sizeof size), kValueSize));
  // A longer item has bytes that are not held here; stepping over them puts the reader on the text
  // length.
  if (size > kRecordSize) reader.Skip(size - kRecordSize);
  const UInt32 textLength = reader.ReadValue<UInt32>();
  // Tested before the string is allocated, so a corrupt length cannot ask for a huge buffer.
  if (textLength > kMaxIdLength) throw std::runtime_error("CFrameFreeProjHandlerSettings, bad settings");
  std::string text(textLength, '\0');
  reader.Read(text.data(), textLength);
  text.resize(std::strlen(text.c_str()));  // a stored zero ends the text
  // Older writers stored the id in the 8-bit code: a text that is not UTF-8 is
  // converted.
  bool ascii = true;
  for (const char c : text) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
  if (ascii || IsUtf8Text(text.c_str())) {
    id = text;
    return;
  }
  char* utf8 = AnsiToUtf8(text.c_str(), nullptr, 0);
  if (utf8 == nullptr) throw std::bad_alloc();
  id = utf8;
  std::free(utf8);
}

void CFrameFreeProjHandlerSettings::Write(std::vector<unsigned char>& out) const {
  const UInt32 size = kRecordSize;
  Append(out, &size, sizeof size);
  Append(out, values.data(), values.size());
  // Read refuses a text longer than kMaxIdLength and with it the whole block, so a long id is
  // shortened here, on a character boundary.
  const UInt32 textLength = UInt32(id.size() <= kMaxIdLength ? id.size() : Utf8CutLength(id, kMaxIdLength));
  Append(out, &textLength, sizeof textLength);
  Append(out, id.data(), textLength);
}

bool CFrameFreeProjHandlerSettings::IsFinite() const {
  if (!std::isfinite(OffsetX()) || !std::isfinite(OffsetY())) return false;
  for (const UInt32 offset : {kPosition, kDirection, kXAxis}) {
    double v[3];
    GetVector(offset, v);
    for (const double d : v)
      if (!std::isfinite(d)) return false;
  }
  return true;
}

// Null data counts as an empty block and returns true. Items are appended to projections, which is
// not emptied here, so the caller does that first, as CFrameElemData::Load does through Clear.
bool ReadElemSources(const void* data, UInt32 length, const ElemExists& exists, SFrameElemSourceHeader& header,
                     kl::GuidSet& sources, FreeProjList& projections, const ElemBlockLog& log) {
  header = SFrameElemSourceHeader{};
  sources.clear();
  if (data == nullptr) return true;
  CMemReader reader(data, length);
  // The catch below turns std::runtime_error, such as those thrown by an item's Read, into a false
  // return. A std::bad_alloc is not one of them and goes on to the caller.
  try {
    if (length < sizeof header) throw std::runtime_error("shorter than its header");
    reader.Read(&header, sizeof header);
    // Widened to 64 bits before multiplying: with 16-byte guids, a count of 0x10000000 would come
    // to 0 in 32 bits and pass the test.
    const UInt64 guidBytes = UInt64(header.sources) * sizeof(API_Guid);
    if (guidBytes > reader.GetRemaining()) throw std::runtime_error("source count beyond the block");
    for (UInt32 i = 0; i < header.sources; ++i) {
      const API_Guid guid = reader.ReadValue<API_Guid>();
      // The set drops duplicates and exists may reject guids, so sources can end up smaller than
      // header.sources. Load relies on exists being asked about each stored guid, since its
      // callback also collects the missing ones.
      if (!exists || exists(guid)) sources.insert(guid);
    }
    // Three projections need at least 24 bytes. This rejects an impossible count before any item
    // is allocated.
    if (UInt64(header.projections) * kMinItemBytes > reader.GetRemaining())
      throw std::runtime_error("projection count beyond the block");
    for (UInt32 i = 0; i < header.projections; ++i) {
      auto item = std::make_shared<CFrameFreeProjHandlerSettings>();
      item->Read(reader);
      if (!item->IsFinite()) {
        if (log)
          log("A free projection (" + std::to_string(item->ProjectionId()) +
              ") of the sources block \"FRET\" holds a number that is not finite: it is left out");
        continue;
      }
      projections.push_back(std::move(item));
    }
  } catch (const std::runtime_error& e) {
    header = SFrameElemSourceHeader{};
    sources.clear();
    if (log) log(std::string("The sources block \"FRET\" does not read (") + e.what() + "): the layer has no sources");
    return false;
  }
  return true;
}

// Both counts come from the containers, not from the header that was read. Save depends on the
// order written here, with the guids directly after the header and the items behind them.
std::vector<unsigned char> WriteElemSources(const kl::GuidSet& sources, const FreeProjList& projections) {
  std::vector<unsigned char> out;
  out.reserve(CMemWriter::kDefaultChunkSize);
  SFrameElemSourceHeader header;
  header.sources = UInt32(sources.size());
  header.projections = UInt32(projections.size());
  Append(out, &header, sizeof header);
  for (const API_Guid& g : sources) Append(out, &g, sizeof g);
  for (const auto& item : projections) item->Write(out);
  return out;
}

// --- FREU ------------------------------------------------------------------------------

void CFrameElemOptionXml::Part::Set(const XMLItem& n) {
  node = n;
  // With the stored text forgotten and parsed false, Text prints the new node instead of returning
  // what was read earlier.
  stored.clear();
  asRead.clear();
  parsed = false;
}

void CFrameElemOptionXml::Part::Read(const std::string& text, const char* what, const ElemBlockLog& log) {
  Set(XMLItem());
  if (text.empty()) return;
  // Kept before parsing, so that a text that fails to parse can still be written back as it came.
  stored = text;
  XMLParseStatus status;
  XMLItem read = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (status.error == kXmlOk && !read.IsEmpty()) {
    node = read;
    // The baseline for spotting edits is the node printed back, not the stored text, because the
    // two may differ in spacing alone.
    asRead = NodeText(node);
    parsed = true;
    return;
  }
  if (log)
    log(std::string("The ") + what + " do not read as XML (line " + std::to_string(status.line) + " column " +
        std::to_string(status.column) + "): kept as stored");
}

// An unparsed part gives its stored text, or the printed node if one was set since. A parsed part
// whose node was emptied gives an empty text. Otherwise an unedited node gives the stored text
// byte for byte, and an edited one its new print.
std::string CFrameElemOptionXml::Part::Text() const {
  if (!parsed) return node.IsEmpty() ? stored : NodeText(node);
  if (node.IsEmpty()) return std::string();
  std::string now = NodeText(node);
  return now == asRead ? stored : now;
}

const std::string& CFrameElemOptionXml::Part::Kept() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  return parsed ? kNone : stored;
}

void CFrameElemOptionXml::Clear() {
  options_.Set(XMLItem());
  corners_.Set(XMLItem());
  keptList_.clear();
}

bool CFrameElemOptionXml::Read(const void* data, UInt32 length, const ElemBlockLog& log) {
  Clear();
  if (data == nullptr) return false;
  std::vector<std::string> texts;
  if (!ReadWholeTextList(texts, data, length) && length != 0) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are held whole for Write to give back. A zero length has nothing to hold and is
    // treated as having no texts.
    keptList_.assign(bytes, bytes + length);
    if (log) log("The option block does not read as a list of texts: no options, no corners, kept as stored");
  }
  // The position in the list gives the meaning: options first, corners second. A shorter list
  // leaves the later part empty, and texts after the second are not taken up.
  if (texts.size() > 0) options_.Read(texts[0], "element options", log);
  if (texts.size() > 1) corners_.Read(texts[1], "corner settings", log);
  return true;
}

std::vector<unsigned char> CFrameElemOptionXml::Write() const {
  if (!keptList_.empty()) return keptList_;
  const std::vector<std::string> texts = {options_.Text(), corners_.Text()};
  // The first call, without a buffer, returns the size needed; the second fills the buffer of that
  // size.
  std::vector<unsigned char> out(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, out.data(), UInt32(out.size()));
  return out;
}

// --- the element data --------------------------------------------------------------------

void CFrameElemData::Clear() {
  settings.Clear();
  sourceHeader = SFrameElemSourceHeader{};
  sources.clear();
  missingSources.clear();
  xml.Clear();
  projections.clear();
  refused.clear();
}

// The result points into refused, so it is valid only until the next Clear or Load.
const SFrameElemRefusal* CFrameElemData::Refusal(const char* tag) const {
  for (const SFrameElemRefusal& r : refused)
    if (r.block == tag) return &r;
  return nullptr;
}

// Reads the three blocks independently, so a fault in one does not stop the others. A refused
// block is still read as far as it goes, for display and use, but its entry in refused makes Save
// leave the stored chunk alone.
void CFrameElemData::Load(const kl::CAcadChunkStore& store, const ElemSourceCheck& source, const ElemBlockLog& log) {
  Clear();
  auto refuse = [&](const char* tag, const std::string& reason) {
    refused.push_back({tag, reason});
    if (log) log(std::string("block \"") + tag + "\" refused (" + reason + "): kept as stored");
  };
  const kl::CAcadChunk* header = nullptr;
  if (const void* fres = store.GetChunk(kElemSettingsTag, &header)) {
    const std::string fault = CheckElemSettings(fres, header->length, header->version);
    if (!fault.empty()) refuse(kElemSettingsTag, fault);
    // A refused record is loaded without the log, since messages about shortened ids would
    // describe changes that are not going to be stored.
    LoadElemSettings(settings, fres, header->length, fault.empty() ? log : ElemBlockLog());
    if (!fault.empty()) ClearNonFiniteSettings(settings);
  }
  if (const void* fret = store.GetChunk(kElemSourcesTag, &header)) {
    std::string fault;
    // Set before the guids are read, and later faults are recorded only while fault is empty, so
    // the first reason found is the one reported.
    if (header->version > UInt32(kElemBlockVersion))
      fault = "version " + std::to_string(header->version) + " is newer than this add-on reads";
    std::string reader;
    // Sorts each stored guid: a source goes into the set, a missing one is put aside for Save to
    // write back, and one of another kind refuses the block. Without a source callback, each guid
    // counts as a source.
    auto kind = [&](const API_Guid& g) {
      const ElemSourceKind k = source ? source(g) : ElemSourceKind::Source;
      if (k == ElemSourceKind::Missing) missingSources.push_back(g);
      if (k == ElemSourceKind::Other && fault.empty())
        fault = "source " + std::string(GS::Guid(g).ToString()) + " is no wall, slab, roof or column";
      return k == ElemSourceKind::Source;
    };
    if (!ReadElemSources(fret, header->length, kind, sourceHeader, sources, projections,
                         [&reader](const std::string& line) { reader = line; }) &&
        fault.empty()) {
      // Takes the reason out of the logged line, between the first " (" and the last ")": "...
      // does not read (shorter than its header): ..." gives "shorter than its header".
      const std::size_t open = reader.find(" ("), close = reader.rfind(')');
      fault = open != std::string::npos && close != std::string::npos && close > open
                  ? reader.substr(open + 2, close - open - 2)
                  : std::string("it does not read");
    }
    if (!fault.empty()) {
      // The stored block stays in place and still contains these guids, so there is nothing to
      // write back.
      missingSources.clear();
      refuse(kElemSourcesTag, fault);
    }
  }
  const void* freu = store.GetChunk(kElemXmlTag, &header);
  if (freu != nullptr && header->version > UInt32(kElemBlockVersion)) {
    refuse(kElemXmlTag, "version " + std::to_string(header->version) + " is newer than this add-on reads");
    xml.Read(freu, header->length);
    return;
  }
  std::vector<std::string> texts;
  // Tested here because xml.Read returns true for a malformed list as well and would not show that
  // the block has to be refused.
  if (freu != nullptr && header->length != 0 && !ReadWholeTextList(texts, freu, header->length)) {
    refuse(kElemXmlTag, "no list of texts");
    xml.Read(freu, header->length);  // kept whole
    return;
  }
  // Without a chunk, header must not be read for a length; the null data just clears the options.
  xml.Read(freu, freu != nullptr ? header->length : 0, log);
}

// Writes each block at the current version unless Load refused it. Skipping a refused one is what
// preserves its stored bytes, including content of a newer version.
void CFrameElemData::Save(kl::CAcadChunkStore& store) {
  settings.cutPlane2D.stored = 1;
  settings.cutPlaneTop.stored = 1;
  settings.textsUtf8 = 1;
  if (Refusal(kElemSettingsTag) == nullptr)
    store.SetChunk(kElemSettingsTag, Int32(kElemSettingsSize), kElemBlockVersion, settings.Bytes());
  if (Refusal(kElemSourcesTag) == nullptr) {
    // The sources in use in set order, then those that name nothing now as read.
    std::vector<unsigned char> fret = WriteElemSources(sources, projections);
    if (!missingSources.empty()) {
      // Goes through a copy because the byte vector need not be aligned for the header. The count
      // has to grow with the guids inserted below, or a reader would take the extra ones for
      // projections.
      SFrameElemSourceHeader h;
      std::memcpy(&h, fret.data(), sizeof h);
      h.sources += UInt32(missingSources.size());
      std::memcpy(fret.data(), &h, sizeof h);
      std::vector<unsigned char> guids;
      for (const API_Guid& g : missingSources) Append(guids, &g, sizeof g);
      // Inserted behind the sources in use and before the projections: with 2 sources of 16 bytes
      // each, that is 32 bytes after the header, and one missing guid makes the stored count 3.
      fret.insert(fret.begin() + std::ptrdiff_t(sizeof h + sources.size() * sizeof(API_Guid)), guids.begin(), guids.end());
    }
    store.SetChunk(kElemSourcesTag, Int32(fret.size()), kElemBlockVersion, fret.data());
  }
  if (Refusal(kElemXmlTag) == nullptr) {
    // For a list taken in without refusal, parts that were not edited come back with their stored
    // text.
    const std::vector<unsigned char> freu = xml.Write();
    store.SetChunk(kElemXmlTag, Int32(freu.size()), kElemBlockVersion, freu.data());
  }
}
