/*
 * Holds operation data in one tagged chunk of a chunk store: a 16-byte header of four
 * little-endian integers (zero, operation counter, operation count, machining counter), then the
 * operations as unparsed bytes. Load remembers both counters as it read them, and Save compares
 * against them to decide whether the chunk is written at all.
 */
#include "Operations/OpContainer.hpp"

#include <cstring>

#include "KlHost/ChunkStore.hpp"
#include "Machinings/McBase.hpp"

namespace {

constexpr char kTag[4] = {'F', 'R', 'O', 'D'};
constexpr UInt32 kHeaderSize = 16;
constexpr Int32 kOpIdLimit = 0x40000000;

Int32 ReadI32(const unsigned char* p) {
  return static_cast<Int32>(UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24));
}
void WriteI32(unsigned char* p, Int32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(UInt32(v) >> (8 * i));
}

}  // namespace

bool CFrameOpContainer::Load(const kl::CAcadChunkStore& store) {
  *this = CFrameOpContainer(owner_);
  const kl::CAcadChunk* header = nullptr;
  const auto* data = static_cast<const unsigned char*>(store.GetChunk(kTag, &header));
  // A store without the chunk counts as success and leaves the container freshly reset, with
  // loaded_ not set here.
  if (data == nullptr) return true;
  if (header->length < kHeaderSize || ReadI32(data) != 0) return false;
  opCounter_ = opCounterAtLoad_ = ReadI32(data + 4);
  opCount_ = ReadI32(data + 8);
  mcCounter_ = mcCounterAtLoad_ = ReadI32(data + 12);
  operations_.assign(reinterpret_cast<const char*>(data + kHeaderSize), header->length - kHeaderSize);
  loaded_ = true;
  return true;
}

void CFrameOpContainer::Save(kl::CAcadChunkStore& store) const {
  if (opCounter_ == opCounterAtLoad_ && mcCounter_ == mcCounterAtLoad_) return;
  std::string block(kHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(&block[0]);
  WriteI32(p, 0);
  WriteI32(p + 4, opCounter_);
  WriteI32(p + 8, loaded_ ? opCount_ : 0);
  WriteI32(p + 12, mcCounter_);
  block += operations_;
  store.SetChunk(kTag, static_cast<Int32>(block.size()), 0, block.data());
}

Int32 CFrameOpContainer::NewOpId() {
  // Numbers run from 1 to kOpIdLimit and then start again at 1, so numbers can repeat after a
  // wrap.
  opCounter_ = opCounter_ < kOpIdLimit ? opCounter_ + 1 : 1;
  return opCounter_;
}

void CFrameOpContainer::ReleaseMachiningOp(CFrameMcList&, CFrameMcBase& machining) {
  released_.push_back(machining.OpId());
}

void CFrameOpContainer::RemoveEndOps(bool) {}
