// An element layer's data as the add-on reads it: the three blocks "FRES", "FRET" and
// "FREU" of a layer's store, each checked before it is trusted, then the user's edits
// of every part and the save. The input: a byte of versions (two bits a block), then
// the settings and the sources, each after its 16-bit length, and the option block
// as the rest. Whatever the bytes:
//   - nothing read is a number that is not finite;
//   - a refused block is in the store after the save byte for byte, with its version;
//   - a block that was not refused reads again after the save without a refusal,
//     with the edits in it, and what is saved then reads and saves as the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Elements/ElemBlocks.hpp"

namespace {

// A source whose GUID begins with an even byte is a wall; 0x10 an element of
// another kind; an odd byte names nothing.
ElemSourceKind Kind(const API_Guid& g) {
  const unsigned char first = reinterpret_cast<const unsigned char*>(&g)[0];
  if (first == 0x10) return ElemSourceKind::Other;
  return (first & 1) != 0 ? ElemSourceKind::Missing : ElemSourceKind::Source;
}

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::vector<unsigned char> Bytes(size_t n) {
    n = n < size ? n : size;
    std::vector<unsigned char> out(data, data + n);
    data += n;
    size -= n;
    return out;
  }
};

std::vector<unsigned char> Stored(const kl::CAcadChunkStore& store, const char* tag, UInt32* version) {
  const kl::CAcadChunk* h = nullptr;
  const auto* d = static_cast<const unsigned char*>(store.GetChunk(tag, &h));
  if (d == nullptr) return {};
  if (version != nullptr) *version = h->version;
  return std::vector<unsigned char>(d, d + h->length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Input in{data, size};
  const uint8_t versions = in.Byte();
  const char* const tags[] = {kElemSettingsTag, kElemSourcesTag, kElemXmlTag};
  std::vector<unsigned char> blocks[3];
  for (int i = 0; i < 2; ++i) {
    const size_t n = size_t(in.Byte()) | (size_t(in.Byte()) << 8);
    blocks[i] = in.Bytes(n);
  }
  blocks[2] = in.Bytes(in.size);
  kl::CAcadChunkStore store;
  for (int i = 0; i < 3; ++i)
    store.SetChunk(tags[i], Int32(blocks[i].size()), Int32((versions >> (2 * i)) & 3), blocks[i].data());

  CFrameElemData read;
  read.Load(store, Kind, [](const std::string&) {});
  const CFrameElemSettings& s = read.settings;
  for (double v : {s.bottomLevel, s.topLevel, s.sourceOffset, s.sourceOffset2, s.defaultAngle, s.roofRaise,
                   s.doorBottom, s.doorTop, s.doorSides, s.windowBottom, s.windowTop, s.windowSides,
                   s.cutPlane2D.height, s.cutPlaneTop.height})
    if (!std::isfinite(v)) std::abort();
  for (const auto& g : read.sources)
    if (Kind(g) != ElemSourceKind::Source) std::abort();

  // The user's edits of every part, then the save.
  read.settings.topLevel = 2.5;
  API_Guid wall{};
  wall.time_low = 0x02020202;
  read.sources.insert(wall);
  read.xml.SetCorners(XMLItem::Parse("<corners/>"));
  read.Save(store);
  for (int i = 0; i < 3; ++i) {
    UInt32 version = 0;
    const std::vector<unsigned char> now = Stored(store, tags[i], &version);
    if (read.Refusal(tags[i]) != nullptr) {
      if (now != blocks[i] || version != ((versions >> (2 * i)) & 3u)) std::abort();
    } else if (version != UInt32(kElemBlockVersion)) {
      std::abort();
    }
  }

  CFrameElemData again;
  again.Load(store, Kind);
  for (int i = 0; i < 3; ++i)
    if ((again.Refusal(tags[i]) != nullptr) != (read.Refusal(tags[i]) != nullptr)) std::abort();
  if (read.Refusal(kElemSettingsTag) == nullptr && again.settings.topLevel != 2.5) std::abort();
  if (read.Refusal(kElemSourcesTag) == nullptr && again.sources.count(wall) == 0) std::abort();
  if (read.Refusal(kElemXmlTag) == nullptr && again.xml.Corners().IsEmpty()) std::abort();
  // Read and saved once more, the blocks stay as they are (a record without the
  // window oversizes' flag takes the doors' once, on its first read).
  again.Save(store);
  std::vector<unsigned char> first[3];
  for (int i = 0; i < 3; ++i) first[i] = Stored(store, tags[i], nullptr);
  CFrameElemData third;
  third.Load(store, Kind);
  third.Save(store);
  for (int i = 0; i < 3; ++i)
    if (Stored(store, tags[i], nullptr) != first[i]) std::abort();
  return 0;
}
