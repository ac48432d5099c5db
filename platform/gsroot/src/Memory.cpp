// Memory handles and pointers of the host's memory manager.
// Invariants: a handle points at the first member (the data pointer) of a
// HandleBlock that records the block's size and carries a tag, so a handle always
// knows its size and a foreign pointer passed as a handle is caught (assert)
// instead of corrupting the heap. A pointer block is preceded by a 16-byte header
// holding its size, which keeps the data as aligned as malloc's result.
#include "GSRoot/Memory.hpp"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UInt32 kHandleTag = 0x424D4831;  // "BMH1"
constexpr UInt32 kPtrTag = 0x424D5031;     // "BMP1"
constexpr UInt32 kDeadTag = 0xDEADBEEF;
constexpr UInt32 kUncountedTag = 0x424D4855;  // "BMHU": a handle left out of the live count

struct HandleBlock {
  char* data;  // must stay first: the handle is its address
  GSSize size;
  UInt32 tag;
};

struct alignas(16) PtrHeader {
  GSSize size;
  UInt32 tag;
};
static_assert(sizeof(PtrHeader) == 16, "pointer header keeps 16-byte alignment");

std::atomic<Int32> gLiveBlocks{0};
std::atomic<Int32> gFailCountdown{0};
std::atomic<UInt64> gAllocations{0};

// True when this allocation is the one the test hook wants to fail.
bool InjectedFailure() {
  ++gAllocations;
  Int32 n = gFailCountdown.load();
  while (n > 0) {
    if (gFailCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

// malloc(0) may answer null; an empty block still gets its own address.
char* AllocateBytes(GSSize size, bool clear) {
  std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 1;
  return static_cast<char*>(clear ? std::calloc(n, 1) : std::malloc(n));
}

HandleBlock* BlockOf(GSConstHandle handle) {
  auto* block = reinterpret_cast<HandleBlock*>(const_cast<char**>(handle));
  assert((block->tag == kHandleTag || block->tag == kUncountedTag) && "not a live BM handle");
  return block;
}

PtrHeader* HeaderOf(GSConstPtr ptr) {
  auto* header = reinterpret_cast<PtrHeader*>(const_cast<char*>(ptr)) - 1;
  assert(header->tag == kPtrTag && "not a live BM pointer");
  return header;
}

}  // namespace

GSHandle BMAllocateHandle(GSSize size, Int32 flags, Int32 /*reserved*/) {
  if (size < 0 || InjectedFailure()) return nullptr;
  auto* block = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
  if (block == nullptr) return nullptr;
  block->data = AllocateBytes(size, (flags & ALLOCATE_CLEAR) != 0);
  if (block->data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->size = size;
  block->tag = kHandleTag;
  ++gLiveBlocks;
  return &block->data;
}

GSSize BMGetHandleSize(GSConstHandle handle) {
  return handle == nullptr ? 0 : BlockOf(handle)->size;
}

GSHandle BMReallocHandle(GSHandle handle, GSSize newSize, Int32 flags, Int32 /*reserved*/) {
  if (handle == nullptr || newSize < 0 || InjectedFailure()) return nullptr;
  HandleBlock* block = BlockOf(handle);
  char* data = static_cast<char*>(std::realloc(block->data, newSize > 0 ? std::size_t(newSize) : 1));
  if (data == nullptr) return nullptr;
  if ((flags & ALLOCATE_CLEAR) != 0 && newSize > block->size)
    std::memset(data + block->size, 0, std::size_t(newSize - block->size));
  block->data = data;
  block->size = newSize;
  return handle;
}

void BMhKill(GSHandle handle) {
  if (handle == nullptr) return;
  HandleBlock* block = BlockOf(handle);
  const bool counted = block->tag == kHandleTag;
  block->tag = kDeadTag;
  std::free(block->data);
  std::free(block);
  if (counted) --gLiveBlocks;
}

void BMKillHandle(GSHandle* handle) {
  if (handle == nullptr) return;
  BMhKill(*handle);
  *handle = nullptr;
}

GSPtr BMAllocatePtr(GSSize size, Int32 flags, Int32 /*reserved*/) {
  if (size < 0 || InjectedFailure()) return nullptr;
  std::size_t n = sizeof(PtrHeader) + static_cast<std::size_t>(size);
  void* raw = (flags & ALLOCATE_CLEAR) != 0 ? std::calloc(n, 1) : std::malloc(n);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<PtrHeader*>(raw);
  header->size = size;
  header->tag = kPtrTag;
  ++gLiveBlocks;
  return reinterpret_cast<GSPtr>(header + 1);
}

GSSize BMGetPtrSize(GSConstPtr ptr) { return ptr == nullptr ? 0 : HeaderOf(ptr)->size; }

void BMKillPtr(GSPtr* ptr) {
  if (ptr == nullptr || *ptr == nullptr) return;
  PtrHeader* header = HeaderOf(*ptr);
  header->tag = kDeadTag;
  std::free(header);
  *ptr = nullptr;
  --gLiveBlocks;
}

Int32 BMLiveBlockCount() { return gLiveBlocks.load(); }

void BMKeepOutOfLiveCount(GSHandle handle) {
  if (handle == nullptr) return;
  HandleBlock* block = BlockOf(handle);
  if (block->tag != kHandleTag) return;
  block->tag = kUncountedTag;
  --gLiveBlocks;
}

void BMFailAfter(Int32 n) { gFailCountdown.store(n > 0 ? n : 0); }

UInt64 BMAllocationCount() { return gAllocations.load(); }
