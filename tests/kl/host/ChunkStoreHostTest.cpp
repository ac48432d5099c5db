#include <gtest/gtest.h>

#include <cstring>

#include "ChunkTestUtil.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"

using kl::CAcadChunkStore;

namespace {

struct ChunkStoreHost : SpTest::HostFixture {
  HostElementHeader MakeElement(double x) {
    HostElementHeader h{};
    h.guid = Test().Create(SpHost::MakeWall({x, 0}, {x + 5, 0}, 0.3, 2.7));
    return h;
  }
  // The element's user data as the host keeps it.
  Bytes RawUserData(const HostElementHeader& e, GSErrCode* err = nullptr) {
    HostElementUserData ud{};
    GSErrCode r = HostElementGetUserData(&e.guid, &ud);
    if (err != nullptr) *err = r;
    if (r != NoError || ud.dataHdl == nullptr) return Bytes();
    Bytes b(*ud.dataHdl, *ud.dataHdl + BMGetHandleSize(ud.dataHdl));
    BMKillHandle(&ud.dataHdl);
    return b;
  }
  void SetRawUserData(const HostElementHeader& e, const Bytes& image, GS::PlatformSign sign) {
    HostElementUserData ud{};
    ud.platformSign = sign;
    ud.dataHdl = BMAllocateHandle(static_cast<GSSize>(image.size()), 0, 0);
    std::memcpy(*ud.dataHdl, image.data(), image.size());
    ASSERT_EQ(HostElementSetUserData(&e.guid, &ud), NoError);
    BMKillHandle(&ud.dataHdl);
  }
};

}  // namespace

TEST_F(ChunkStoreHost, ElementRoundTripsByteForByte) {
  HostElementHeader wall = MakeElement(0);
  CAcadChunkStore s;
  Fill(s);
  ASSERT_TRUE(s.IsModified());
  ASSERT_EQ(s.WriteToElem(wall, false), NoError);
  EXPECT_FALSE(s.IsModified());
  EXPECT_EQ(RawUserData(wall), ImageOf(s, &wall));
  CAcadChunkStore back;
  API_Guid guid{};
  EXPECT_EQ(back.ReadFromElem(wall, true, &guid), 0);
  EXPECT_TRUE(guid == wall.guid);
  EXPECT_EQ(ImageOf(back, &wall), ImageOf(s, &wall));

  // Rewriting the element first (touch) keeps the data path working.
  s.SetChunk("FRS1", 5, 4, "world");
  EXPECT_EQ(s.WriteToElem(wall, true), NoError);
  back.ReadFromElem(wall, true);
  const kl::CAcadChunk* h = nullptr;
  ASSERT_NE(back.GetChunk("FRS1", &h), nullptr);
  EXPECT_EQ(h->version, 4u);
  HostElementHeader missing{};
  missing.guid.time_low = 0xDEAD;
  EXPECT_NE(s.WriteToElem(missing, true), NoError);
}

// Blocks another program left in a form the store refuses are no empty store: a
// caller that wrote its own back would replace them.
TEST_F(ChunkStoreHost, AnElementImageThatIsRefusedIsReportedNotReadAsEmpty) {
  HostElementHeader wall = MakeElement(0);
  CAcadChunkStore s;
  Fill(s);
  const Bytes good = ImageOf(s, &wall);
  const struct {
    const char* name;
    std::size_t at;  // the byte set to 1
  } cases[] = {{"the image's version", 0}, {"a chunk's reserved field", 32 + 14}, {"a chunk's length", 32 + 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = good;
    image[c.at] = static_cast<unsigned char>(image[c.at] + 1);
    SetRawUserData(wall, image, GS::Win_Platform_Sign);
    CAcadChunkStore back;
    back.SetChunk("OLD1", 1, 0, "o");
    EXPECT_EQ(back.ReadFromElem(wall, false), kl::kErrChunkImageRefused);
    EXPECT_EQ(back.GetCount(), 0);
  }
  SetRawUserData(wall, Bytes(good.begin(), good.begin() + 5), GS::Win_Platform_Sign);
  CAcadChunkStore shortImage;
  EXPECT_EQ(shortImage.ReadFromElem(wall, false), kl::kErrChunkImageRefused) << "an image shorter than its first fields";
}

TEST_F(ChunkStoreHost, ForeignElementImageAndEmptyStore) {
  HostElementHeader a = MakeElement(0);
  HostElementHeader b = MakeElement(10);
  CAcadChunkStore s;
  Fill(s);
  SetRawUserData(b, ImageOf(s, &a), GS::Win_Platform_Sign);  // data that belongs to a
  CAcadChunkStore t;
  API_Guid guid{};
  t.ReadFromElem(b, true, &guid);
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_TRUE(guid == a.guid);
  t.ReadFromElem(b, false);
  EXPECT_EQ(t.GetCount(), 3);
  HostElementHeader hotlinked = b;
  hotlinked.hotlinkGuid.time_low = 5;
  t.ReadFromElem(hotlinked, true);
  EXPECT_EQ(t.GetCount(), 3);

  CAcadChunkStore empty;
  EXPECT_EQ(empty.WriteToElem(b, false), NoError);  // removes the user data
  GSErrCode err = NoError;
  RawUserData(b, &err);
  EXPECT_EQ(err, APIERR_NOUSERDATA);
  t.SetChunk("KEEP", 1, 0, "k");
  EXPECT_EQ(t.ReadFromElem(b, true), 0);
  EXPECT_EQ(t.GetCount(), 0);
}

TEST_F(ChunkStoreHost, BigEndianAndCorruptElementData) {
  HostElementHeader wall = MakeElement(0);
  CAcadChunkStore s;
  Fill(s);
  Bytes image = ImageOf(s, &wall);
  SetRawUserData(wall, ToBigEndianImage(image, wall.guid), GS::Big_Endian_Sign);
  CAcadChunkStore t;
  t.ReadFromElem(wall, true);
  EXPECT_EQ(ImageOf(t, &wall), image);

  // One damaged chunk header: the read fails (it used to answer success with the
  // store emptied), and the store is not written over the element's image, so the
  // intact chunks stay, until the caller starts afresh knowingly.
  Bytes bad = image;
  Put(bad, 32 + 24 + 8 + 4, 0x7FFFFFFF);  // second chunk claims more bytes than there are
  SetRawUserData(wall, bad, GS::Win_Platform_Sign);
  EXPECT_EQ(t.ReadFromElem(wall, true), kl::kErrChunkImageRefused);
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_TRUE(t.IsDamaged());
  t.SetChunk("FRS1", 2, 1, "hi");
  EXPECT_EQ(t.WriteToElem(wall, false), kl::kErrChunkImageRefused);
  EXPECT_EQ(t.WriteToElem(wall, true), kl::kErrChunkImageRefused);
  EXPECT_EQ(RawUserData(wall), bad) << "the element keeps its image";
  t.Clear();
  t.SetChunk("FRS1", 2, 1, "hi");
  EXPECT_EQ(t.WriteToElem(wall, false), NoError);
  EXPECT_EQ(RawUserData(wall), ImageOf(t, &wall));
}

TEST_F(ChunkStoreHost, ProjectData) {
  CAcadChunkStore none;
  EXPECT_NE(none.ReadFromProject(), NoError);  // nothing stored yet: the host's error
  EXPECT_EQ(none.GetCount(), 0);
  CAcadChunkStore s;
  Fill(s);
  ASSERT_EQ(s.WriteToProject(), NoError);
  EXPECT_TRUE(s.IsModified());  // the project writer leaves the flag alone
  CAcadChunkStore back;
  ASSERT_EQ(back.ReadFromProject(), NoError);
  EXPECT_EQ(ImageOf(back), ImageOf(s));
  s.SetChunk("FRRE", 0, 0, nullptr);
  ASSERT_EQ(s.WriteToProject(), NoError);
  ASSERT_EQ(back.ReadFromProject(), NoError);
  EXPECT_EQ(back.GetCount(), 2);
}
