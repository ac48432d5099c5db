// The element layer's data blocks (ElemBlocks.hpp).
#include "Elements/ElemBlocks.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "GSRoot/RealMath.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/MemStream.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// A free-projection item at its smallest: its size field and its text length.
constexpr UInt64 kMinItemBytes = 8;

template <std::size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// Converts an id written in the 8-bit code to UTF-8 in place, unless it reads as
// UTF-8 already. A result longer than the field is cut on a character boundary and
// logged.
template <std::size_t N>
void UpgradeId(char (&field)[N], const char* what, const ElemBlockLog& log) {
  if (field[0] == '\0' || IsUtf8Text(field)) return;
  char* converted = AnsiToUtf8(field, nullptr, 0);
  if (converted == nullptr) throw std::bad_alloc();
  const bool fits = CopyToField(field, N, converted);
  if (!fits && log) {
    log(std::string("The ") + what + " \"" + converted + "\" is longer than " + std::to_string(N - 1) +
        " bytes in UTF-8: cut to \"" + field + "\"");
  }
  std::free(converted);
}

void Append(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  out.insert(out.end(), p, p + size);
}

std::string NodeText(const XMLItem& node) {
  if (node.IsEmpty()) return std::string();
  Int32 length = 0;
  char* text = XMLItem::ToText(node, false, &length);
  if (text == nullptr) return std::string();
  std::string s(text, std::size_t(length));
  std::free(text);
  return s;
}

}  // namespace

bool CopyToField(char* field, std::size_t size, const char* text) {
  if (size == 0) return false;
  std::size_t n = std::strlen(text);
  const bool fits = n < size;
  // A character cut in two is left out whole.
  if (!fits) n = Utf8CutLength(std::string_view(text, n), size - 1);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
  return fits;
}

// --- FRES ------------------------------------------------------------------------------

void CFrameElemSettings::Clear() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  defaultAngle = GS::Pi / 2;
}

void LoadElemSettings(CFrameElemSettings& s, const void* data, UInt32 length, const ElemBlockLog& log) {
  s.Clear();
  if (data != nullptr) std::memcpy(static_cast<void*>(&s), data, std::min<std::size_t>(length, kElemSettingsSize));
  Terminate(s.typeId);
  Terminate(s.objectLayer);
  Terminate(s.hostLayerName);
  Terminate(s.compositeId);
  Terminate(s.layerType);
  if (s.windowOversizeSet == 0) {
    s.windowOversizeSet = 1;
    s.forceWindowOversize = s.forceDoorOversize;
    s.windowBottom = s.doorBottom;
    s.windowTop = s.doorTop;
    s.windowSides = s.doorSides;
  }
  if (s.textsUtf8 == 0) {
    UpgradeId(s.typeId, "element type id", log);
    UpgradeId(s.compositeId, "composite type id", log);
    s.textsUtf8 = 1;
  }
}

// --- FRET ------------------------------------------------------------------------------

bool ReadElemSources(const void* data, UInt32 length, const ElemExists& exists, SFrameElemSourceHeader& header,
                     kl::GuidSet& sources, FreeProjList& projections, const ElemBlockLog& log) {
  header = SFrameElemSourceHeader{};
  sources.clear();
  if (data == nullptr) return true;
  CMemReader reader(data, length);
  try {
    if (length < sizeof header) throw std::runtime_error("shorter than its header");
    reader.Read(&header, sizeof header);
    const UInt64 guidBytes = UInt64(header.sources) * sizeof(API_Guid);
    if (guidBytes > reader.GetRemaining()) throw std::runtime_error("source count beyond the block");
    for (UInt32 i = 0; i < header.sources; ++i) {
      const API_Guid guid = reader.ReadValue<API_Guid>();
      if (!exists || exists(guid)) sources.insert(guid);
    }
    if (UInt64(header.projections) * kMinItemBytes > reader.GetRemaining())
      throw std::runtime_error("projection count beyond the block");
    for (UInt32 i = 0; i < header.projections; ++i) {
      auto item = std::make_shared<CFrameFreeProjItem>();
      const UInt32 size = reader.ReadValue<UInt32>();
      if (size < sizeof size) throw std::runtime_error("projection item of size below 4");
      const UInt32 values = std::min(size - UInt32(sizeof size), CFrameFreeProjItem::kValueSize);
      reader.Read(item->values.data(), values);
      if (size > CFrameFreeProjItem::kRecordSize) reader.Skip(size - CFrameFreeProjItem::kRecordSize);
      const UInt32 textLength = reader.ReadValue<UInt32>();
      if (textLength > CFrameFreeProjItem::kMaxIdLength)
        throw std::runtime_error("CFrameFreeProjHandlerSettings, bad settings");
      std::string text(textLength, '\0');
      reader.Read(text.data(), textLength);
      text.resize(std::strlen(text.c_str()));  // a stored zero ends the text
      char* utf8 = AnsiToUtf8(text.c_str(), nullptr, 0);
      if (utf8 == nullptr) throw std::bad_alloc();
      item->id = utf8;
      std::free(utf8);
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

std::vector<unsigned char> WriteElemSources(const kl::GuidSet& sources, const FreeProjList& projections) {
  std::vector<unsigned char> out;
  out.reserve(CMemWriter::kDefaultChunkSize);
  SFrameElemSourceHeader header;
  header.sources = UInt32(sources.size());
  header.projections = UInt32(projections.size());
  Append(out, &header, sizeof header);
  for (const API_Guid& g : sources) Append(out, &g, sizeof g);
  for (const auto& item : projections) {
    const UInt32 size = CFrameFreeProjItem::kRecordSize;
    Append(out, &size, sizeof size);
    Append(out, item->values.data(), item->values.size());
    char* ansi = Utf8ToAnsi(item->id.c_str(), nullptr, 0);
    if (ansi == nullptr) throw std::bad_alloc();
    const UInt32 textLength = UInt32(std::min<std::size_t>(std::strlen(ansi), CFrameFreeProjItem::kMaxIdLength));
    Append(out, &textLength, sizeof textLength);
    Append(out, ansi, textLength);
    std::free(ansi);
  }
  return out;
}

// --- FREU ------------------------------------------------------------------------------

void CFrameElemOptionXml::Part::Set(const XMLItem& n) {
  node = n;
  stored.clear();
  asRead.clear();
  parsed = false;
}

void CFrameElemOptionXml::Part::Read(const std::string& text, const char* what, const ElemBlockLog& log) {
  Set(XMLItem());
  if (text.empty()) return;
  stored = text;
  XMLParseStatus status;
  XMLItem read = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (status.error == kXmlOk && !read.IsEmpty()) {
    node = read;
    asRead = NodeText(node);
    parsed = true;
    return;
  }
  if (log)
    log(std::string("The ") + what + " do not read as XML (line " + std::to_string(status.line) + " column " +
        std::to_string(status.column) + "): kept as stored");
}

std::string CFrameElemOptionXml::Part::Text() const {
  if (!parsed) return node.IsEmpty() ? stored : NodeText(node);
  if (node.IsEmpty()) return std::string();
  std::string now = NodeText(node);
  return now == asRead ? stored : now;
}

const std::string& CFrameElemOptionXml::Part::Kept() const {
  static const std::string kNone;
  return parsed ? kNone : stored;
}

void CFrameElemOptionXml::Clear() {
  options_.Set(XMLItem());
  corners_.Set(XMLItem());
}

bool CFrameElemOptionXml::Read(const void* data, UInt32 length, const ElemBlockLog& log) {
  Clear();
  if (data == nullptr) return false;
  std::vector<std::string> texts;
  if (kl::StringArrayFromBuffer(texts, data, length) == 0 && length != 0 && log)
    log("The option block does not read as a list of texts: no options, no corners");
  if (texts.size() > 0) options_.Read(texts[0], "element options", log);
  if (texts.size() > 1) corners_.Read(texts[1], "corner settings", log);
  return true;
}

std::vector<unsigned char> CFrameElemOptionXml::Write() const {
  const std::vector<std::string> texts = {options_.Text(), corners_.Text()};
  std::vector<unsigned char> out(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, out.data(), UInt32(out.size()));
  return out;
}

// --- the element data --------------------------------------------------------------------

void CFrameElemData::Clear() {
  settings.Clear();
  sourceHeader = SFrameElemSourceHeader{};
  sources.clear();
  xml.Clear();
  projections.clear();
}

void CFrameElemData::Load(const kl::CAcadChunkStore& store, const ElemExists& exists, const ElemBlockLog& log) {
  Clear();
  const kl::CAcadChunk* header = nullptr;
  if (const void* fres = store.GetChunk(kElemSettingsTag, &header))
    LoadElemSettings(settings, fres, header->length, log);
  if (const void* fret = store.GetChunk(kElemSourcesTag, &header))
    ReadElemSources(fret, header->length, exists, sourceHeader, sources, projections, log);
  const void* freu = store.GetChunk(kElemXmlTag, &header);
  xml.Read(freu, freu != nullptr ? header->length : 0, log);
}

void CFrameElemData::Save(kl::CAcadChunkStore& store) {
  settings.cutPlane2D.stored = 1;
  settings.cutPlaneTop.stored = 1;
  settings.textsUtf8 = 1;
  store.SetChunk(kElemSettingsTag, Int32(kElemSettingsSize), kElemBlockVersion, settings.Bytes());
  const std::vector<unsigned char> fret = WriteElemSources(sources, projections);
  store.SetChunk(kElemSourcesTag, Int32(fret.size()), kElemBlockVersion, fret.data());
  const std::vector<unsigned char> freu = xml.Write();
  store.SetChunk(kElemXmlTag, Int32(freu.size()), kElemBlockVersion, freu.data());
}
