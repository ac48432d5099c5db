// The data blocks of an element layer, as a layer object's user data brings them:
// the settings record "FRES", the sources block "FRET" and the option block "FREU".
// Each reader takes the input whole; what it reads is written, read again and must
// give the same, and a second write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Elements/ElemBlocks.hpp"

namespace {

// Elements whose GUID begins with an even byte exist.
bool Exists(const API_Guid& g) { return (reinterpret_cast<const unsigned char*>(&g)[0] & 1) == 0; }

void Settings(const uint8_t* data, size_t size) {
  CFrameElemSettings s;
  LoadElemSettings(s, data, UInt32(size), [](const std::string&) {});
  for (const char* text : {s.typeId, s.compositeId, s.layerType})
    if (std::memchr(text, 0, 32) == nullptr) std::abort();
  for (const char* text : {s.objectLayer, s.hostLayerName})
    if (std::memchr(text, 0, 128) == nullptr) std::abort();
  CFrameElemSettings again;
  LoadElemSettings(again, s.Bytes(), UInt32(kElemSettingsSize));
  if (std::memcmp(again.Bytes(), s.Bytes(), kElemSettingsSize) != 0) std::abort();
}

void Sources(const uint8_t* data, size_t size) {
  SFrameElemSourceHeader header;
  kl::GuidSet sources;
  FreeProjList items;
  const bool ok = ReadElemSources(data, UInt32(size), Exists, header, sources, items, [](const std::string&) {});
  if (!ok && (!sources.empty() || header.sources != 0)) std::abort();
  for (const auto& g : sources)
    if (!Exists(g)) std::abort();
  const std::vector<unsigned char> written = WriteElemSources(sources, items);
  SFrameElemSourceHeader h2;
  kl::GuidSet s2;
  FreeProjList i2;
  if (!ReadElemSources(written.data(), UInt32(written.size()), Exists, h2, s2, i2)) std::abort();
  if (s2 != sources || i2.size() != items.size()) std::abort();
  if (WriteElemSources(s2, i2) != written) std::abort();
}

void Xml(const uint8_t* data, size_t size) {
  CFrameElemOptionXml xml;
  xml.Read(data, UInt32(size), [](const std::string&) {});
  const std::vector<unsigned char> written = xml.Write();
  CFrameElemOptionXml again;
  if (!again.Read(written.data(), UInt32(written.size()))) std::abort();
  if (again.Write() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  Settings(data, size);
  Sources(data, size);
  Xml(data, size);
  return 0;
}
