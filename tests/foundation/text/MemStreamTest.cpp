/*
 * Checks a writer that collects bytes in chunks and a reader that refuses to pass the end of its
 * block. GetData joins the chunks into one buffer that the caller frees. A SubRecord narrows the
 * reader's limit to a nested record for as long as it lives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "SpText/MemStream.hpp"

TEST(MemWriter, ChunksFillInOrder) {
  std::vector<unsigned char> bytes(4100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  CMemWriter w;
  w.Write(bytes.data(), 4000);
  // Only 64 of the first chunk's 4064 bytes are left, so these 100 need a second chunk.
  w.Write(bytes.data() + 4000, 100);
  ASSERT_EQ(w.GetChunkCount(), 2u);
  EXPECT_EQ(w.GetChunkCapacity(0), 4064u);
  EXPECT_EQ(w.GetTotal(), 4100u);
  char* data = w.GetData();
  EXPECT_EQ(std::memcmp(data, bytes.data(), 4100), 0);
  std::free(data);

  CMemWriter big;
  big.Write(bytes.data(), 4100);  // one chunk of exactly that size
  EXPECT_EQ(big.GetChunkCount(), 1u);
  EXPECT_EQ(big.GetChunkCapacity(0), 4100u);

  CMemWriter joined;
  joined.WriteValue<UInt32>(0xA1B2C3D4u);
  joined.Append(w);
  EXPECT_EQ(joined.GetTotal(), 4104u);
  data = joined.GetData();
  // The four bytes of the leading value come first, so the appended data starts at offset 4.
  EXPECT_EQ(std::memcmp(data + 4, bytes.data(), 4100), 0);
  std::free(data);

  CMemWriter empty;
  data = empty.GetData();
  // Even an empty writer hands out a buffer, so callers need no null check for that case.
  EXPECT_NE(data, nullptr);
  std::free(data);
}

TEST(MemReader, BoundsAndNestedRecords) {
  unsigned char block[10] = {1, 0, 0, 0, 2, 0, 3, 4, 5, 6};
  CMemReader r(block, sizeof block);
  EXPECT_EQ(r.ReadValue<UInt32>(), 1u);
  {
    CMemReader::SubRecord sub(r, 2);
    EXPECT_EQ(r.ReadValue<UInt16>(), 2u);
    // Four bytes remain in the block, but the record's two are used up.
    EXPECT_THROW(r.ReadValue<UInt16>(), std::runtime_error);  // cannot reach the next record
  }
  EXPECT_EQ(r.GetPosition(), 6u);
  r.CheckAvail(4);
  try {
    r.CheckAvail(5);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CMemReader eof");
  }
  // Added to position 6 in 32 bits, this length would wrap round to 5 and look valid, so the check
  // must not rely on such a sum.
  EXPECT_THROW(CMemReader::SubRecord(r, 0xFFFFFFFFu), std::runtime_error);
}
