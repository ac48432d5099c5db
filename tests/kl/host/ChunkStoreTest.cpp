/*
 * Checks the chunk store as a container, as a memory image and as a file, and the functions that
 * pack strings into one buffer. Most tests build a store, turn it into bytes with ImageOf or
 * WriteFile, often change some of those bytes, and parse them into a second store to compare. The
 * damaged bytes are found by fixed offsets: a 32-byte image header, then for each chunk a 24-byte
 * header and its padded data, with 16 more bytes in front in a file. A change to that layout has
 * to be carried into these offsets. Each test makes its own stores, so the tests need no
 * particular order.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "ChunkTestUtil.hpp"
#include "KlHost/ChunkStore.hpp"

using kl::CAcadChunk;
using kl::CAcadChunkStore;

namespace {

// The process id in the name keeps test processes running at the same time off each other's files;
// within one process the tests stay apart by passing different names.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "sp_chunks_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, not an error, so a comparison with expected content is what reveals it.
Bytes FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

// Follows one chunk through all the sizes: 5 bytes of data are padded to 8, the image is 32 + 24 +
// 8 = 64 bytes, and the file adds its 16-byte header to make 80.
TEST(ChunkStore, SetPadsAndSizesImageAndFile) {
  CAcadChunkStore s;
  s.SetChunk("FRS1", 5, 2, "abcde");
  const CAcadChunk* h = nullptr;
  const unsigned char* data = static_cast<const unsigned char*>(s.GetChunk("FRS1", &h));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(h->length, 5u);
  EXPECT_EQ(h->paddedLength, 8u);
  EXPECT_EQ(h->platformSign, 0x5757);
  // The OR of the three padding bytes is 0 only if each of them is 0, so the padding carries no
  // leftover memory into the image.
  EXPECT_EQ(data[5] | data[6] | data[7], 0);
  Bytes image = ImageOf(s);
  EXPECT_EQ(image.size(), 64u);
  EXPECT_EQ(std::memcmp(&image[24], "cAcAdEd\0", 8), 0);
  EXPECT_EQ(std::memcmp(&image[32], "FRS1", 4), 0);
  std::string path = TempPath("size.cfg");
  ASSERT_TRUE(s.WriteFile(path.c_str()));
  Bytes file = FileBytes(path);
  EXPECT_EQ(file.size(), 80u);
  EXPECT_EQ(Bytes(file.begin() + 16, file.end()), image);
  std::remove(path.c_str());
  // A missing tag must also reset the header pointer, which still points at FRS1's header from the
  // lookup above.
  EXPECT_EQ(s.GetChunk("NONE", &h), nullptr);
  EXPECT_EQ(h, nullptr);
}

// Covers what SetChunk does to position and to the modified flag. 10 bytes take a padded length of
// 16, so 8 bytes fit where the chunk stands, while 20 bytes need 24 and the chunk moves behind
// BBBB, from index 0 to index 1. Positions are therefore not stable across a call that grows a
// chunk.
TEST(ChunkStore, ReplaceMoveDeleteAndModified) {
  CAcadChunkStore s;
  s.SetChunk("AAAA", 10, 1, "0123456789");
  s.SetChunk("BBBB", 4, 1, "bbbb");
  s.SetModified(false);
  s.SetChunk("AAAA", 10, 1, "0123456789");  // same: nothing changes
  EXPECT_FALSE(s.IsModified());
  s.SetChunk("AAAA", 8, 1, "01234567");  // shrinks in place
  EXPECT_TRUE(s.IsModified());
  EXPECT_EQ(std::memcmp(s.GetChunkAt(0)->tag, "AAAA", 4), 0);
  EXPECT_EQ(s.GetChunkAt(0)->paddedLength, 8u);
  s.SetChunk("AAAA", 20, 2, "01234567890123456789");  // grows: moves to the end
  EXPECT_EQ(std::memcmp(s.GetChunkAt(1)->tag, "AAAA", 4), 0);
  EXPECT_EQ(s.GetChunkAt(1)->version, 2u);
  s.SetChunk("BBBB", 0, 0, nullptr);
  EXPECT_EQ(s.GetCount(), 1);
  s.SetModified(false);
  s.SetChunk("CCCC", 0, 0, nullptr);  // deleting a missing tag does nothing
  EXPECT_FALSE(s.IsModified());
  // A negative length is refused by an exception before the store changes, unlike length 0, which
  // deletes the tag.
  EXPECT_THROW(s.SetChunk("DDDD", -1, 0, "x"), std::invalid_argument);
  EXPECT_EQ(s.GetCount(), 1);
}

TEST(ChunkStore, ImageRoundTripsByteForByte) {
  CAcadChunkStore s;
  Fill(s);
  HostElementHeader elem{};
  // Nonzero values in the first fields and in the last node byte make a guid copied only in part,
  // or in the wrong order, show up in the comparison.
  elem.guid.time_low = 0x11223344;
  elem.guid.time_mid = 0x5566;
  elem.guid.node[5] = 9;
  Bytes image = ImageOf(s, &elem);
  CAcadChunkStore back;
  API_Guid guid{};
  back.ParseImage(image.data(), static_cast<UInt32>(image.size()), GS::Win_Platform_Sign, &elem, &guid);
  EXPECT_EQ(back.GetCount(), 3);  // the empty chunk that ends the image is kept
  EXPECT_TRUE(guid == elem.guid);
  EXPECT_EQ(ImageOf(back, &elem), image);
  std::string path = TempPath("round.cfg");
  ASSERT_TRUE(s.WriteFile(path.c_str()));
  CAcadChunkStore fromFile;
  ASSERT_TRUE(fromFile.ReadFile(path.c_str()));
  EXPECT_EQ(ImageOf(fromFile), ImageOf(s));
  EXPECT_FALSE(fromFile.IsModified());
  std::remove(path.c_str());
}

TEST(ChunkStore, ReadsBigEndianImagesAndFiles) {
  // The image of a big-endian writer: its numbers in the other order, tags and data as they are.
  CAcadChunkStore s;
  Fill(s);
  Bytes image = ImageOf(s);
  API_Guid g{0xA1B2C3D4, 0x1122, 0x3344, 5, 6, {7, 8, 9, 10, 11, 12}};
  Bytes be = ToBigEndianImage(image, g);
  CAcadChunkStore back;
  API_Guid guid{};
  back.ParseImage(be.data(), static_cast<UInt32>(be.size()), GS::Big_Endian_Sign, nullptr, &guid);
  EXPECT_TRUE(guid == g);
  HostElementHeader elem{};
  elem.guid = g;
  // The big-endian image was built with g, but the image it is compared with was made without an
  // element, so g is written into its guid field at offset 8 first.
  std::memcpy(&image[8], &g, 16);
  EXPECT_EQ(ImageOf(back, &elem), image);

  // The same as a file with the big-endian sign in its header.
  Bytes file(16, 0);
  // The magic and the image size are swapped but the sign is not: the reader takes the byte order
  // of the other numbers from it. The size at offset 12 counts the image alone, without these 16
  // bytes.
  Put(file, 0, Swap32(kl::kChunkFileMagic));
  UInt16 sign = GS::Big_Endian_Sign;
  std::memcpy(&file[4], &sign, 2);
  Put(file, 12, Swap32(static_cast<UInt32>(be.size())));
  file.insert(file.end(), be.begin(), be.end());
  std::string path = TempPath("be.cfg");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  CAcadChunkStore fromFile;
  ASSERT_TRUE(fromFile.ReadFile(path.c_str()));
  EXPECT_EQ(fromFile.GetCount(), 3);
  const CAcadChunk* h = nullptr;
  EXPECT_EQ(std::memcmp(fromFile.GetChunk("FRS1", &h), "hello", 5), 0);
  EXPECT_EQ(h->version, 3u);
  std::remove(path.c_str());
}

TEST(ChunkStore, CorruptImagesGiveAnEmptyStore) {
  CAcadChunkStore s;
  Fill(s);
  const Bytes good = ImageOf(s);
  // The first chunk holds the 5 bytes "hello" padded to 8, which puts the second header at 64.
  // Inside a chunk header the tag is at 0, the length at 4, the sign at 12, the padded length at
  // 16, and the reserved bytes are at 14 and 20.
  const std::size_t second = 32 + 24 + 8;  // header of the second chunk
  // Each case overwrites four bytes, so a value may have to repeat a neighbouring field:
  // 0x00015757 keeps the sign 0x5757 and sets only the reserved byte 14. 0xFFFFFFF8 is -8 in
  // 32-bit arithmetic, so adding it to an offset would step backwards and seem to stay inside the
  // image. 0x00525246 is stored as "FRR" and a zero byte.
  struct Case {
    const char* name;
    std::size_t at;
    UInt32 value;
    std::size_t size;  // 0: the whole image
  } cases[] = {
      {"image version 2", 0, 2, 0},
      {"31 bytes", 0, 1, 31},
      {"7 bytes", 0, 1, 7},
      {"mark changed", 24, 0x41414141, 0},
      {"reserved bytes 20-23 of a later chunk", second + 20, 1, 0},
      {"reserved bytes 14-15", second + 12, 0x00015757, 0},
      {"length beyond padded length", second + 4, 17, 0},
      {"padded length beyond the image", second + 16, 48, 0},
      {"padded length that wraps the offset", second + 16, 0xFFFFFFF8u, 0},
      {"tag with a zero byte", second, 0x00525246, 0},
      {"a header cut short after the last chunk", 4, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    Put(bad, c.at, c.value);
    // Twelve bytes are half a chunk header, so the three chunks before them are complete and the
    // parse fails only at the tail.
    if (c.at == 4) bad.insert(bad.end(), 12, 0);
    CAcadChunkStore t;
    t.SetChunk("KEEP", 1, 0, "k");  // chunks parsed before are dropped too
    // The refusal is the caller's to know: written back, the store would lose the image.
    EXPECT_EQ(t.ParseImage(bad.data(), static_cast<UInt32>(c.size != 0 ? c.size : bad.size()), GS::Win_Platform_Sign),
              kl::kChunkImageRefused)
        << c.name;
    EXPECT_TRUE(t.IsDamaged()) << c.name;
    // ParseImage adds to what the store holds. A fault in the image header is found before any
    // chunk is taken, so KEEP survives and the count is 1; a fault in a later chunk empties the
    // whole store, KEEP included.
    if (c.at == 0 || c.at == 24 || c.size != 0) {
      EXPECT_EQ(t.GetCount(), 1) << c.name;  // rejected as a whole, nothing appended
    } else {
      EXPECT_EQ(t.GetCount(), 0) << c.name;
    }
    t.Clear();
    EXPECT_FALSE(t.IsDamaged()) << c.name << ": cleared, the store starts afresh";
  }
  // An unknown platform sign is not read in any order.
  CAcadChunkStore u;
  EXPECT_EQ(u.ParseImage(good.data(), static_cast<UInt32>(good.size()), 0x1234), kl::kChunkImageRefused);
  EXPECT_EQ(u.GetCount(), 0);
  // A sound image, no image and an image of another element are no refusal.
  CAcadChunkStore v;
  EXPECT_EQ(v.ParseImage(good.data(), static_cast<UInt32>(good.size()), GS::Win_Platform_Sign), kl::kChunkImageRead);
  EXPECT_EQ(v.ParseImage(nullptr, 0, GS::Win_Platform_Sign), kl::kChunkImageRead);
  HostElementHeader other{};
  // The image's guid differs from 99, so its chunks are passed over, yet the answer is still
  // "read": data that belongs to another element is not damage and must not block later writes.
  other.guid.time_low = 99;
  EXPECT_EQ(v.ParseImage(good.data(), static_cast<UInt32>(good.size()), GS::Win_Platform_Sign, &other),
            kl::kChunkImageRead);
  EXPECT_FALSE(v.IsDamaged());
  // Every cut of a valid image gives whole chunks or nothing, never a partial one.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    // The cut is a copy of exactly n bytes, so that a memory checker can notice a read past the
    // end, which would go unseen inside the full image.
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    CAcadChunkStore t;
    t.ParseImage(cut.data(), static_cast<UInt32>(n), GS::Win_Platform_Sign);
    for (int i = 0; i < t.GetCount(); ++i) EXPECT_EQ(std::memcmp(t.GetChunkAt(i)->tag, s.GetChunkAt(i)->tag, 4), 0);
  }
}

// A chunk whose padded length was not its length rounded up to 8 used to be taken;
// overwriting it in place then recorded a padded length larger than its block, and
// building the image read past the block.
TEST(ChunkStore, ChunkWithAPaddedLengthOtherThanItsRoundedLengthIsRefused) {
  CAcadChunkStore s;
  s.SetChunk("ABCD", 1, 0, "a");
  const Bytes good = ImageOf(s);  // length 1, padded length 8
  // Each size makes the image end exactly where the padded length says, so the refusal can't come
  // from the bounds check. In the last case 0xFFFFFFFF rounded up to 8 wraps to 0 in 32 bits and
  // would match the padded length 0.
  const struct {
    const char* name;
    UInt32 length, padded;
    std::size_t size;
  } cases[] = {{"padded length 1", 1, 1, 32 + 24 + 1},
               {"padded length 16", 1, 16, 32 + 24 + 16},
               {"length rounding up past 32 bits", 0xFFFFFFFFu, 0, 32 + 24}};
  for (const auto& c : cases) {
    Bytes bad = good;
    bad.resize(c.size, 0);
    Put(bad, 32 + 4, c.length);
    Put(bad, 32 + 16, c.padded);
    CAcadChunkStore t;
    t.ParseImage(bad.data(), static_cast<UInt32>(bad.size()), GS::Win_Platform_Sign);
    EXPECT_EQ(t.GetCount(), 0) << c.name;
  }
  CAcadChunkStore t;
  t.ParseImage(good.data(), static_cast<UInt32>(good.size()), GS::Win_Platform_Sign);
  ASSERT_EQ(t.GetCount(), 1);
  // One byte again rounds up to 8, so the block is reused and the image keeps its size of 64
  // bytes.
  t.SetChunk("ABCD", 1, 1, "b");  // in place
  EXPECT_EQ(ImageOf(t).size(), good.size());
}

// Overwriting a chunk in place with shorter data leaves the bytes past the new
// length as they were, and the image carries them byte for byte; a chunk read
// from an image is overwritten the same way, never past its block.
TEST(ChunkStore, AnInPlaceOverwriteLeavesTheBytesPastTheNewLengthAsTheyWere) {
  CAcadChunkStore s;
  s.SetChunk("AAAA", 8, 1, "01234567");
  s.SetChunk("AAAA", 3, 2, "abc");
  const CAcadChunk* h = nullptr;
  ASSERT_NE(s.GetChunk("AAAA", &h), nullptr);
  EXPECT_EQ(h->length, 3u);
  EXPECT_EQ(h->paddedLength, 8u);
  const Bytes image = ImageOf(s);
  ASSERT_EQ(image.size(), 32u + 24 + 8);
  // The data starts at 32 + 24 = 56. Only "abc" was written over "01234567", so "34567" remains
  // behind it.
  EXPECT_EQ(std::string(image.begin() + 56, image.end()), "abc34567");
  CAcadChunkStore back;
  ASSERT_EQ(back.ParseImage(image.data(), static_cast<UInt32>(image.size()), GS::Win_Platform_Sign),
            kl::kChunkImageRead);
  back.SetChunk("AAAA", 1, 3, "z");
  const Bytes again = ImageOf(back);
  EXPECT_EQ(std::string(again.begin() + 56, again.end()), "zbc34567");
}

// An image carries the guid of the element it was written for. On a mismatch no chunk is taken,
// but the stored guid is still handed back so that the caller can tell whose data it is.
TEST(ChunkStore, ElementGuidCheck) {
  CAcadChunkStore s;
  Fill(s);
  HostElementHeader a{}, b{};
  a.guid.time_low = 1;
  b.guid.time_low = 2;
  Bytes image = ImageOf(s, &a);
  CAcadChunkStore t;
  API_Guid guid{};
  t.ParseImage(image.data(), static_cast<UInt32>(image.size()), GS::Win_Platform_Sign, &b, &guid);
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_TRUE(guid == a.guid);
  b.hotlinkGuid.time_low = 77;  // a hotlinked copy keeps its source's data
  t.ParseImage(image.data(), static_cast<UInt32>(image.size()), GS::Win_Platform_Sign, &b, &guid);
  EXPECT_EQ(t.GetCount(), 3);
}

TEST(ChunkStore, FileFailuresAndEmptyStore) {
  std::string path = TempPath("f.cfg");
  CAcadChunkStore s;
  Fill(s);
  ASSERT_TRUE(s.WriteFile(path.c_str()));
  CAcadChunkStore empty;
  // An empty store has no file form: writing it succeeds by deleting the file, and reading that
  // path afterwards fails.
  ASSERT_TRUE(empty.WriteFile(path.c_str()));  // removes the file
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(empty.ReadFile(path.c_str()));

  // The bad sizes must be refused before they are used to allocate or read. 0xFFFFFFFF plus the
  // 16-byte file header wraps to 15 in 32 bits, which would look smaller than the file.
  struct Case {
    const char* name;
    std::size_t at;
    UInt32 value;
  } cases[] = {{"wrong magic", 0, 0x12345678}, {"image size beyond the file", 12, 0x7FFFFFF0}, {"huge image size", 12, 0xFFFFFFFF}};
  ASSERT_TRUE(s.WriteFile(path.c_str()));
  const Bytes good = FileBytes(path);
  for (const Case& c : cases) {
    Bytes bad = good;
    Put(bad, c.at, c.value);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    }
    CAcadChunkStore t;
    EXPECT_FALSE(t.ReadFile(path.c_str())) << c.name;
    EXPECT_EQ(t.GetCount(), 0) << c.name;
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Five bytes are fewer than the 16 of the file header.
    out.write("short", 5);
  }
  CAcadChunkStore t;
  EXPECT_FALSE(t.ReadFile(path.c_str()));
  std::remove(path.c_str());
}

// Holds only if WriteFile leaves the existing file alone until the new content is completely
// written; truncating it first would lose the old settings on a full disk.
TEST(ChunkStore, InterruptedWriteKeepsThePreviousFile) {
  std::string path = TempPath("settings.cfg");
  CAcadChunkStore s;
  Fill(s);
  ASSERT_TRUE(s.WriteFile(path.c_str()));
  const Bytes before = FileBytes(path);

  CAcadChunkStore larger;
  std::string big(4096, 'x');
  larger.SetChunk("BIG1", static_cast<Int32>(big.size()), 1, big.data());
  // The file system refuses bytes past 1000: the write fails halfway.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write call returns an error that WriteFile can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ok = larger.WriteFile(path.c_str());
  // The limit applies to the whole process, so it is lifted before anything else writes a file.
  // Only the soft limit was lowered, and that may be raised again without privileges.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FileBytes(path), before);
  CAcadChunkStore back;
  EXPECT_TRUE(back.ReadFile(path.c_str()));
  EXPECT_EQ(back.GetCount(), 3);
  std::remove(path.c_str());
}

// The buffer holds a 16-byte header with the count at 0 and the total at 4, then for each text a
// 4-byte length and its characters without a terminator. For "ab" and "" that is 16 + 6 + 4 = 26
// bytes, padded to 32. A null buffer asks for the size; too small a capacity answers 0.
TEST(StringArrayBuffer, LayoutCapacityAndUntrustedCounts) {
  std::vector<std::string> texts = {"ab", ""};
  EXPECT_EQ(kl::StringArrayToBuffer(texts, nullptr, 0), 32u);
  unsigned char buf[40];
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(kl::StringArrayToBuffer(texts, buf, 31), 0u);
  EXPECT_EQ(buf[31], 0xEE);  // nothing written past the capacity (padding included)
  EXPECT_EQ(kl::StringArrayToBuffer(texts, buf, 32), 32u);
  EXPECT_EQ(buf[32], 0xEE);
  UInt32 count, total;
  std::memcpy(&count, buf, 4);
  std::memcpy(&total, buf + 4, 4);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(total, 32u);
  std::vector<std::string> back;
  EXPECT_EQ(kl::StringArrayFromBuffer(back, buf, 32), 32u);
  EXPECT_EQ(back, texts);

  // A header that can't be right answers 0 and clears the output, while a bad entry length keeps
  // the count and leaves that text and those after it empty. 0x40000000 entries of at least 4
  // bytes come to 0 in 32 bits, so a check by multiplication could miss them. The second length
  // sits at 16 + 4 + 2 = 22, which is not aligned, hence the memcpy.
  struct Case {
    const char* name;
    std::size_t at;
    UInt32 value;
    UInt32 size;
    UInt32 result;
    std::vector<std::string> texts;
  } cases[] = {
      {"size below the total", 4, 32, 31, 0, {}},
      {"total below the header", 4, 8, 32, 0, {}},
      {"count beyond the bytes", 0, 0x40000000, 32, 0, {}},
      {"entry length beyond the total", 16, 100, 32, 32, {"", ""}},
      {"second entry beyond the total", 22, 50, 32, 32, {"ab", ""}},
  };
  for (const Case& c : cases) {
    unsigned char bad[32];
    std::memcpy(bad, buf, 32);
    std::memcpy(bad + c.at, &c.value, 4);
    // The stale entry shows that the output is replaced even when the buffer is refused.
    std::vector<std::string> out = {"stale"};
    EXPECT_EQ(kl::StringArrayFromBuffer(out, bad, c.size), c.result) << c.name;
    EXPECT_EQ(out, c.texts) << c.name;
  }
  EXPECT_EQ(kl::StringArrayFromBuffer(back, nullptr, 32), 0u);
}
