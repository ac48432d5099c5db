// Chunk-store images from files, element user data and project data, and the
// store's own writes on what it parsed.
// Input: one byte choosing the platform sign, then the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const GS::PlatformSign kSigns[] = {GS::Win_Platform_Sign, GS::Big_Endian_Sign, 0x1234};
  GS::PlatformSign sign = kSigns[data[0] % 3];
  const uint8_t* image = data + 1;
  const UInt32 n = static_cast<UInt32>(size - 1);

  kl::CAcadChunkStore store;
  HostElementHeader element{};
  element.hotlinkGuid.time_low = data[0] & 8;
  API_Guid guid{};
  const Int32 result = store.ParseImage(image, n, sign, (data[0] & 4) != 0 ? &element : nullptr, &guid);
  // A refusal is told and remembered; a refused chunk leaves nothing of the image.
  if ((result == kl::kChunkImageRefused) != store.IsDamaged()) std::abort();
  if (result != kl::kChunkImageRead && result != kl::kChunkImageRefused) std::abort();
  // Whatever was taken reads back the same from the store's own image, which is
  // never refused.
  GSHandle built = store.BuildImage(nullptr);
  if (built != nullptr) {
    kl::CAcadChunkStore again;
    if (again.ParseImage(*built, static_cast<UInt32>(BMGetHandleSize(built)), GS::Win_Platform_Sign) !=
        kl::kChunkImageRead)
      std::abort();
    if (again.GetCount() != store.GetCount()) std::abort();
    BMKillHandle(&built);
  }
  for (int i = 0; i < store.GetCount(); ++i) {
    const kl::CAcadChunk* c = store.GetChunkAt(i);
    if (c->paddedLength != ((c->length + 7u) & ~7u)) std::abort();
  }
  // What was parsed is used as a store is: each chunk overwritten in place with a
  // part of its own data (not larger: the block is reused), one grown (moved to
  // the end), one new, then the image built and read back chunk for chunk.
  const int parsed = store.GetCount();
  for (int i = 0; i < parsed; ++i) {
    const kl::CAcadChunk* c = store.GetChunkAt(i);
    std::vector<unsigned char> part(c->Data(), c->Data() + c->length / 2);
    char tag[4];
    std::memcpy(tag, c->tag, 4);
    store.SetChunk(tag, static_cast<Int32>(part.size()), 7, part.empty() ? static_cast<const void*>("") : part.data());
  }
  if (parsed > 0) {
    char tag[4];
    std::memcpy(tag, store.GetChunkAt(0)->tag, 4);
    store.SetChunk(tag, 13, 8, "grown chunk!!");
  }
  store.SetChunk("FZNW", 3, 1, "new");
  GSHandle image2 = store.BuildImage(nullptr);
  if (image2 == nullptr) std::abort();
  kl::CAcadChunkStore back;
  if (back.ParseImage(*image2, static_cast<UInt32>(BMGetHandleSize(image2)), GS::Win_Platform_Sign) !=
      kl::kChunkImageRead)
    std::abort();
  if (back.GetCount() != store.GetCount()) std::abort();
  for (int i = 0; i < back.GetCount(); ++i) {
    const kl::CAcadChunk* a = store.GetChunkAt(i);
    const kl::CAcadChunk* b = back.GetChunkAt(i);
    if (std::memcmp(a, b, sizeof *a) != 0 || std::memcmp(a->Data(), b->Data(), a->paddedLength) != 0) std::abort();
  }
  BMKillHandle(&image2);
  std::vector<std::string> texts;
  kl::StringArrayFromBuffer(texts, image, n);
  UInt32 need = kl::StringArrayToBuffer(texts, nullptr, 0);
  std::vector<unsigned char> out(need);
  if (need != 0 && kl::StringArrayToBuffer(texts, out.data(), need) != need) std::abort();
  return 0;
}
