// Chunked byte writer and bounds-checked reader.
#include "SpText/MemStream.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

// Collects bytes in a list of malloc blocks and guards reads against running past the end of the
// current record. Write fills the last chunk and adds another one when it is full, so a chunk
// before the last holds exactly capacity bytes, while usedInLast_ counts the bytes of the last
// one. Append and GetData rely on that rule when they walk the chunks in order. On the reading
// side, SubRecord narrows the reader to one record for the length of a scope.
struct CMemWriter::Chunk {
  UInt32 capacity;
  unsigned char bytes[1];  // capacity bytes follow in the same C-heap block
};

namespace {
// The bytes start right behind the capacity field, the same offset that AddChunk adds to the
// malloc size.
unsigned char* ChunkBytes(void* chunk) {
  return static_cast<unsigned char*>(chunk) + sizeof(UInt32);
}
}  // namespace

CMemWriter::~CMemWriter() {
  for (Chunk* c : chunks_) std::free(c);
}

UInt32 CMemWriter::GetChunkCapacity(std::size_t i) const {
  return i < chunks_.size() ? chunks_[i]->capacity : 0;
}

void CMemWriter::AddChunk(UInt32 count) {
  UInt32 capacity = std::max(count, minChunk_);
  void* block = std::malloc(sizeof(UInt32) + static_cast<std::size_t>(capacity));
  if (block == nullptr) throw std::bad_alloc();
  Chunk* chunk = static_cast<Chunk*>(block);
  chunk->capacity = capacity;
  // Until push_back succeeds the list does not own the block, so the destructor would not free it.
  try {
    chunks_.push_back(chunk);
  } catch (...) {
    std::free(block);
    throw;
  }
  usedInLast_ = 0;
}

void CMemWriter::Write(const void* source, UInt32 count) {
  if (count == 0) return;
  if (chunks_.empty()) AddChunk(count);
  const unsigned char* src = static_cast<const unsigned char*>(source);
  while (count > 0) {
    Chunk* last = chunks_.back();
    UInt32 room = last->capacity - usedInLast_;
    // The loop goes round again to pick up the new chunk. With 10 bytes of room and 25 to write,
    // 10 go into the old chunk and AddChunk(15) makes one that takes the rest.
    if (room == 0) {
      AddChunk(count);
      continue;
    }
    UInt32 n = std::min(room, count);
    std::memcpy(ChunkBytes(last) + usedInLast_, src, n);
    usedInLast_ += n;
    total_ += n;
    src += n;
    count -= n;
  }
}

void CMemWriter::Append(const CMemWriter& other) {
  // Writing to itself while walking the chunks would change chunks_ and usedInLast_ under the
  // loop, so a flat copy is written instead.
  if (&other == this) {
    char* copy = GetData();
    UInt32 n = total_;
    try {
      Write(copy, n);
    } catch (...) {
      std::free(copy);
      throw;
    }
    std::free(copy);
    return;
  }
  for (std::size_t i = 0; i < other.chunks_.size(); ++i) {
    bool last = i + 1 == other.chunks_.size();
    UInt32 n = last ? other.usedInLast_ : other.chunks_[i]->capacity;
    Write(ChunkBytes(other.chunks_[i]), n);
  }
}

char* CMemWriter::GetData() const {
  // At least one byte is requested because malloc(0) may return null, which would look like a lack
  // of memory. The caller frees the result.
  char* out = static_cast<char*>(std::malloc(std::max<std::size_t>(total_, 1)));
  if (out == nullptr) throw std::bad_alloc();
  std::size_t at = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    bool last = i + 1 == chunks_.size();
    UInt32 n = last ? usedInLast_ : chunks_[i]->capacity;
    std::memcpy(out + at, ChunkBytes(chunks_[i]), n);
    at += n;
  }
  return out;
}

void CMemReader::CheckAvail(UInt32 count) const {
  // Comparing with the bytes left avoids the sum pos_ + count, which could overflow.
  if (count > size_ - pos_) throw std::runtime_error("CMemReader eof");
}

CMemReader::SubRecord::SubRecord(CMemReader& reader, UInt32 length)
    : reader_(reader), savedSize_(reader.size_) {
  // The check runs against the current size, so a nested record cannot reach past the one around
  // it.
  reader.CheckAvail(length);
  end_ = reader.pos_ + length;
  reader.size_ = end_;
}

// The reader lands on the end of the record even if only part of it was read. Nested records must
// end in reverse order, since each restores the size it found.
CMemReader::SubRecord::~SubRecord() {
  reader_.size_ = savedSize_;
  reader_.pos_ = end_;
}
