// Chunk list, setting and finding chunks, and the image form.
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

namespace kl {
namespace {

// Keeps tagged data chunks in a list and converts the list to and from one contiguous image. Each
// chunk is a single malloc block owned by the store: a header followed by data padded to a
// multiple of 8. BuildImage copies these blocks unchanged behind an image header, so header fields
// and padding must be correct as soon as a chunk is stored. ParseImage checks each chunk before
// appending it, and ReadFromHandle wraps it for host handles.
constexpr UInt64 kMaxImageSize = 0x7FFFFFFF;  // host handles are sized by a signed 32-bit count

// Rounds up to a multiple of 8: 0 stays 0, 8 stays 8, 13 becomes 16. The sum is done in 64 bits so
// that the addition cannot wrap.
UInt32 Padded(UInt32 length) { return static_cast<UInt32>((static_cast<UInt64>(length) + 7) & ~UInt64(7)); }

// The block is uninitialised, so callers must fill every header field. It must be released with
// std::free.
CAcadChunk* AllocChunk(UInt32 padded) {
  void* block = std::malloc(sizeof(CAcadChunk) + static_cast<std::size_t>(padded));
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<CAcadChunk*>(block);
}

// Copies the bytes because p may be unaligned; any byte swapping is left to the caller.
UInt32 ReadU32(const unsigned char* p) {
  UInt32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

CAcadChunkStore::~CAcadChunkStore() { Clear(); }

void CAcadChunkStore::Clear() {
  for (CAcadChunk* c : chunks_) std::free(c);
  chunks_.clear();
  modified_ = false;
}

const CAcadChunk* CAcadChunkStore::GetChunkAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return chunks_[static_cast<std::size_t>(index)];
}

// Tags are four raw bytes, not terminated strings. With duplicate tags the first chunk in the list
// is found.
const void* CAcadChunkStore::GetChunk(const void* tag, const CAcadChunk** header) const {
  if (header != nullptr) *header = nullptr;
  if (tag == nullptr) return nullptr;
  for (const CAcadChunk* c : chunks_) {
    if (std::memcmp(c->tag, tag, 4) == 0) {
      if (header != nullptr) *header = c;
      return c->Data();
    }
  }
  return nullptr;
}

// Null data removes the chunk, while length 0 with non-null data stores an empty one. Bad
// arguments throw before anything changes.
void CAcadChunkStore::SetChunk(const void* tag, Int32 length, Int32 version, const void* data) {
  if (length < 0) throw std::invalid_argument("CAcadChunkStore::SetChunk: negative length");
  if (tag == nullptr) throw std::invalid_argument("CAcadChunkStore::SetChunk: no tag");
  const UInt32 len = static_cast<UInt32>(length);
  const UInt32 padded = Padded(len);
  for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
    CAcadChunk* c = *it;
    if (std::memcmp(c->tag, tag, 4) != 0) continue;
    if (data == nullptr || c->length < len) {
      std::free(c);
      chunks_.erase(it);
      modified_ = true;
      // The erase has invalidated the iterator, so the loop must end here. Larger data is then
      // appended as a new chunk, which moves the tag to the end of the list.
      break;
    }
    // Writing identical content leaves modified_ alone.
    if (c->length == len && c->version == static_cast<UInt32>(version) && std::memcmp(c->Data(), data, len) == 0) {
      return;
    }
    // Not larger: fits the old allocation, whose padded length is at least this one.
    c->length = len;
    c->version = static_cast<UInt32>(version);
    c->platformSign = GS::Act_Platform_Sign;
    c->paddedLength = padded;
    // memmove, since data may point into this same chunk. Shrinking 20 bytes to 10 lowers the
    // padded length from 24 to 16 and clears bytes 10 to 15.
    std::memmove(c->Data(), data, len);
    std::memset(c->Data() + len, 0, padded - len);  // no old bytes in the image's padding
    modified_ = true;
    return;
  }
  if (data == nullptr) return;
  CAcadChunk* c = AllocChunk(padded);
  std::memcpy(c->tag, tag, 4);
  c->length = len;
  c->version = static_cast<UInt32>(version);
  c->platformSign = GS::Act_Platform_Sign;
  c->reserved0 = 0;
  c->paddedLength = padded;
  c->reserved1 = 0;
  std::memcpy(c->Data(), data, len);
  std::memset(c->Data() + len, 0, padded - len);
  // Until the list holds the pointer, nothing else would free the block.
  try {
    chunks_.push_back(c);
  } catch (...) {
    std::free(c);
    throw;
  }
  modified_ = true;
}

// Null means an empty list, an image over the limit or a failed allocation. The caller owns the
// returned handle.
GSHandle CAcadChunkStore::BuildImage(const HostElementHeader* element) const {
  if (chunks_.empty()) return nullptr;
  UInt64 size = kChunkImageHeaderSize;
  for (const CAcadChunk* c : chunks_) size += sizeof(CAcadChunk) + c->paddedLength;
  if (size > kMaxImageSize) return nullptr;
  // Cleared memory leaves the reserved word at 4 zero, and also the guid at 8 when no element is
  // given.
  GSHandle h = BMAllocateHandle(static_cast<GSSize>(size), ALLOCATE_CLEAR, 0);
  if (h == nullptr) return nullptr;
  unsigned char* p = reinterpret_cast<unsigned char*>(*h);
  const UInt32 version = kChunkImageVersion;
  std::memcpy(p, &version, 4);
  if (element != nullptr) std::memcpy(p + 8, &element->guid, sizeof(API_Guid));
  std::memcpy(p + 24, kChunkImageMark, 8);
  std::size_t at = kChunkImageHeaderSize;
  for (const CAcadChunk* c : chunks_) {
    std::size_t n = sizeof(CAcadChunk) + c->paddedLength;
    std::memcpy(p + at, c, n);
    at += n;
  }
  return h;
}

// Only these three fields are multi-byte integers that depend on byte order.
void SwapGuidByteOrder(GS::PlatformSign sign, API_Guid& guid) {
  IVULong(sign, &guid.time_low);
  IVUShort(sign, &guid.time_mid);
  IVUShort(sign, &guid.time_hi_and_version);
}

// Returns -1 for a malformed image, and 0 for a loaded, empty or skipped one. Chunks are appended
// to those already in the list, and modified_ is not set by loading.
Int32 CAcadChunkStore::ParseImage(const void* image, UInt32 size, GS::PlatformSign sign,
                                  const HostElementHeader* element, API_Guid* outGuid) {
  if (outGuid != nullptr) *outGuid = API_Guid{};
  if (image == nullptr || size == 0) return 0;
  if (size < 8) return -1;
  const unsigned char* p = static_cast<const unsigned char*>(image);
  UInt32 version = ReadU32(p);
  UInt32 reserved = ReadU32(p + 4);
  // An unknown sign is foreign data that cannot be read in any order.
  if (!IVULong(sign, &version) || !IVULong(sign, &reserved)) return -1;
  // The size test must precede the mark comparison, which reads bytes 24 to 31.
  if (version != kChunkImageVersion || size < kChunkImageHeaderSize ||
      std::memcmp(p + 24, kChunkImageMark, 8) != 0) {
    return -1;
  }
  API_Guid guid;
  std::memcpy(&guid, p + 8, sizeof guid);
  SwapGuidByteOrder(sign, guid);
  if (outGuid != nullptr) *outGuid = guid;
  // Another element's image is skipped without an error, though outGuid still names its owner. An
  // element with a hotlink guid accepts it.
  if (element != nullptr && guid != element->guid && IsNullGuid(element->hotlinkGuid)) return 0;

  // The offset never passes size, because each chunk is checked against the remaining room; the
  // unsigned subtractions therefore cannot wrap.
  UInt32 offset = kChunkImageHeaderSize;
  // A chunk's header must lie inside the image; a chunk of no data may end it exactly.
  while (size - offset >= sizeof(CAcadChunk)) {
    CAcadChunk head;
    std::memcpy(&head, p + offset, sizeof head);
    // Only the header numbers are swapped. The data is copied as it is, and platformSign keeps the
    // value from the image.
    IVULong(sign, &head.length);
    IVULong(sign, &head.version);
    IVULong(sign, &head.paddedLength);
    const UInt32 room = size - offset - static_cast<UInt32>(sizeof(CAcadChunk));
    // The padded length is exactly the length rounded up to 8: the store's blocks
    // are that size, and overwriting a chunk in place relies on it. (A length near
    // 2^32 rounds up past 32 bits: the length must not exceed its padded length.)
    bool valid = head.paddedLength <= room && head.length <= head.paddedLength &&
                 head.paddedLength == Padded(head.length) && head.reserved0 == 0 &&
                 head.reserved1 == 0 && std::memchr(head.tag, 0, 4) == nullptr;
    if (!valid) {
      // One bad chunk empties the whole store, including chunks held before this call.
      Clear();
      return -1;
    }
    CAcadChunk* c = AllocChunk(head.paddedLength);
    std::memcpy(c, &head, sizeof head);
    std::memcpy(c->Data(), p + offset + sizeof(CAcadChunk), head.paddedLength);
    try {
      chunks_.push_back(c);
    } catch (...) {
      std::free(c);
      throw;
    }
    offset += static_cast<UInt32>(sizeof(CAcadChunk)) + head.paddedLength;
  }
  return 0;
}

// Consumes the handle on every path, exceptions included, so the caller must not use or free it
// afterwards.
Int32 CAcadChunkStore::ReadFromHandle(GSHandle handle, GS::PlatformSign sign, const HostElementHeader* element,
                                      API_Guid* outGuid) {
  if (handle == nullptr) {
    if (outGuid != nullptr) *outGuid = API_Guid{};
    return 0;
  }
  GSSize size = BMGetHandleSize(handle);
  Int32 result = 0;
  try {
    result = ParseImage(*handle, size > 0 ? static_cast<UInt32>(size) : 0, sign, element, outGuid);
  } catch (...) {
    BMKillHandle(&handle);
    throw;
  }
  BMKillHandle(&handle);
  return result;
}

}  // namespace kl
