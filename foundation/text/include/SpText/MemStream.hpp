// CMemWriter, an append-only byte sink growing in chunks, and CMemReader, a
// bounds-checked cursor over a block of bytes.
//
// Writer invariant: every chunk but the last is full, and total is the sum of the
// bytes in all chunks. Reader invariant: position <= size; every read first checks
// that its bytes lie before size, so nothing past the readable end is ever touched.
#pragma once
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "GSRoot/Definitions.hpp"

class CMemWriter {
 public:
  // Every owner allocates chunks of at least this size.
  static constexpr UInt32 kDefaultChunkSize = 4064;

  explicit CMemWriter(UInt32 minChunkSize = kDefaultChunkSize) : minChunk_(minChunkSize) {}
  ~CMemWriter();
  CMemWriter(const CMemWriter&) = delete;
  CMemWriter& operator=(const CMemWriter&) = delete;

  void Write(const void* source, UInt32 count);
  template <class T>
  void WriteValue(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    Write(&value, sizeof value);
  }
  // Appends other's whole content.
  void Append(const CMemWriter& other);
  // One new C-heap block (at least one byte allocated) holding all bytes in order;
  // the caller frees it. Throws std::bad_alloc.
  char* GetData() const;
  // Appends a chunk of capacity max(count, minimum chunk size). Throws std::bad_alloc.
  void AddChunk(UInt32 count);

  UInt32 GetTotal() const { return total_; }
  std::size_t GetChunkCount() const { return chunks_.size(); }
  UInt32 GetChunkCapacity(std::size_t i) const;

 private:
  struct Chunk;  // a UInt32 capacity followed by capacity bytes
  UInt32 total_ = 0;
  UInt32 minChunk_;
  UInt32 usedInLast_ = 0;
  std::vector<Chunk*> chunks_;
};

class CMemReader {
 public:
  CMemReader(const void* data, UInt32 size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}

  // Throws std::runtime_error "CMemReader eof" when fewer than count bytes remain.
  void CheckAvail(UInt32 count) const;

  void Read(void* target, UInt32 count) {
    CheckAvail(count);
    std::memcpy(target, data_ + pos_, count);
    pos_ += count;
  }
  template <class T>
  T ReadValue() {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T value;
    Read(&value, sizeof value);
    return value;
  }
  void Skip(UInt32 count) {
    CheckAvail(count);
    pos_ += count;
  }

  const unsigned char* GetData() const { return data_; }
  UInt32 GetSize() const { return size_; }
  UInt32 GetPosition() const { return pos_; }
  UInt32 GetRemaining() const { return size_ - pos_; }

  // Lowers the readable end to position + length for a nested record; the returned
  // guard puts size back and moves the position to the record's end when it ends,
  // so a faulty nested reader cannot reach into the records that follow.
  class SubRecord {
   public:
    SubRecord(CMemReader& reader, UInt32 length);
    ~SubRecord();
    SubRecord(const SubRecord&) = delete;
    SubRecord& operator=(const SubRecord&) = delete;

   private:
    CMemReader& reader_;
    UInt32 savedSize_;
    UInt32 end_;
  };

 private:
  const unsigned char* data_;
  UInt32 size_;
  UInt32 pos_ = 0;
};
