// The projection page's settings blocks (ElemProjSettings.hpp).
#include "ElementTools/ElemProjSettings.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/ElemBlocks.hpp"
#include "HostAPI/Records.hpp"

namespace {

// The tool blocks' store (the page blocks of the configuration file).
constexpr Int32 kToolBlocks = 1;

Int32 GetInt(const unsigned char* b, std::size_t at) {
  UInt32 v = UInt32(b[at]) | UInt32(b[at + 1]) << 8 | UInt32(b[at + 2]) << 16 | UInt32(b[at + 3]) << 24;
  Int32 out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

void PutInt(unsigned char* b, std::size_t at, Int32 value) {
  UInt32 v;
  std::memcpy(&v, &value, sizeof v);
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The text of a field, ending at its first zero or at its end.
std::string GetText(const unsigned char* b, std::size_t at, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(b + at);
  return std::string(begin, strnlen(begin, size));
}

// The text into its field, cut on a character boundary so that a zero ends it.
void PutText(unsigned char* b, std::size_t at, std::size_t size, const std::string& text) {
  char field[64] = {};
  CopyToField(field, std::min(size, sizeof field), text.c_str());
  std::memcpy(b + at, field, std::min(size, sizeof field));
}

// The text as its field holds it (the same cut as on writing).
std::string Fit(const std::string& text, std::size_t size) {
  char field[64] = {};
  CopyToField(field, std::min(size, sizeof field), text.c_str());
  return field;
}

const void* StoredBlock(const CFrameConfigStore& config, const char* tag, std::size_t& length) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(tag, &header, kToolBlocks);
  length = data != nullptr && header != nullptr ? std::size_t(header->length) : 0;
  return length > 0 ? data : nullptr;
}

}  // namespace

CFrameProjToolSettings CFrameProjToolSettings::Defaults() {
  CFrameProjToolSettings s;
  HostElementRecord fill{};
  fill.header.typeID = HostElemType::Hatch;
  if (HostElementGetDefaults(&fill, nullptr) == NoError) {
    s.fill1 = fill.hatch.fillInd;
    s.fill2 = fill.hatch.contLtype;
    s.fillPen = fill.hatch.fillPen;
    s.bkgPen = fill.hatch.bkgPen;
  }
  return s;
}

CFrameProjToolSettings CFrameProjToolSettings::FromBytes(const void* data, std::size_t length,
                                                         const CFrameProjToolSettings& defaults) {
  Bytes b = defaults.ToBytes();
  if (data != nullptr) std::memcpy(b.data(), data, std::min(length, b.size()));
  CFrameProjToolSettings s;
  s.type = GetInt(b.data(), 0);
  s.place = GetInt(b.data(), 4);
  s.autoUpdate = b[8];
  s.fill1 = GetInt(b.data(), 16);
  s.fill2 = GetInt(b.data(), 20);
  s.fillPen = GetInt(b.data(), 24);
  s.bkgPen = GetInt(b.data(), 28);
  s.layer = GetInt(b.data(), 32);
  s.layerName = Fit(GetText(b.data(), 40, 64), 64);
  s.markerId = Fit(GetText(b.data(), 104, 31), 31);
  s.markerOn = b[135];
  s.freeProjId = Fit(GetText(b.data(), 136, 64), 64);
  return s;
}

CFrameProjToolSettings::Bytes CFrameProjToolSettings::ToBytes() const {
  Bytes b{};
  PutInt(b.data(), 0, type);
  PutInt(b.data(), 4, place);
  b[8] = autoUpdate;
  PutInt(b.data(), 16, fill1);
  PutInt(b.data(), 20, fill2);
  PutInt(b.data(), 24, fillPen);
  PutInt(b.data(), 28, bkgPen);
  PutInt(b.data(), 32, layer);
  PutText(b.data(), 40, 64, layerName);
  PutText(b.data(), 104, 31, markerId);
  b[135] = markerOn;
  PutText(b.data(), 136, 64, freeProjId);
  return b;
}

CFrameProjToolSettings CFrameProjToolSettings::Load(const CFrameConfigStore& config) {
  std::size_t length = 0;
  const void* data = StoredBlock(config, kProjSettingsTag, length);
  // The stored bytes over the defaults: a short block keeps the fill tool's values
  // past its end.
  return FromBytes(data, length, Defaults());
}

void CFrameProjToolSettings::Store(CFrameConfigStore& config) const {
  const Bytes b = ToBytes();
  config.SetBlock(kProjSettingsTag, Int32(b.size()), 0, b.data(), kToolBlocks);
}
