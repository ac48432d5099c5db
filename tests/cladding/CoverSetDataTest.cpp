// The set data "FRCG" and the settings block "FCAE": the bytes, what is refused, and
// the way from any element of a set to its data.
#include <gtest/gtest.h>

#include <cstring>

#include "CoverFixture.hpp"
#include "Script/LuaHandler.hpp"

namespace covertest {
namespace {

struct CoverSetData : CoverFixture {};

// Copies the value out with memcpy because the bytes need not be aligned for T. Nothing checks the
// range, so the block's size must be asserted first.
template <class T>
T At(const std::vector<unsigned char>& b, std::size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

API_Guid G(int n) {
  API_Guid g{};
  std::memset(&g, n, sizeof g);
  return g;
}

// The values fit together: the normal is (0, 1, 0) and the origin (1, 2, 3), so 1 * 2 + d is 0
// with d = -2. The origin's components differ, so a read at a wrong offset among them shows.
CFrameCoverPlane SamplePlane() {
  CFrameCoverPlane p;
  for (int k = 0; k < 3; ++k) p.origin[k] = 1.0 + k, p.x[k] = k == 0, p.y[k] = k == 2;
  p.wall = G(7);
  p.a = 0, p.b = 1, p.c = 0, p.d = -2;
  return p;
}

TEST_F(CoverSetData, TheBlockHoldsTheHeaderAndSixtyFourBytesPerLine) {
  CFrameCoverSide side{};
  side.SetTypeId("Casing");
  side.distance = 0.047;
  side.sideFlag = 1;
  side.materialIndex = 12;
  CFrameCoverLine line;
  line.x1 = 1, line.y1 = 2, line.x2 = 3, line.y2 = 4;
  line.source = G(3);
  line.kind = kCoverLineDoor;
  line.jamb = 0.05;
  // Set to show that this text does not add to the block, whose size stays at 64 bytes per line.
  line.setType = "not stored";
  const std::vector<unsigned char> b = BuildCoverSetData(side, SamplePlane(), {line, line}, G(9));
  // Two lines make 304 + 128 = 432 bytes. The offsets below are the stored format, so changing one
  // changes how existing data is read.
  ASSERT_EQ(b.size(), 304u + 2 * 64);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "Casing");
  EXPECT_EQ(At<double>(b, 64), 0.047);
  EXPECT_EQ(b[139], 1);
  EXPECT_EQ(At<Int32>(b, 148), 12);
  EXPECT_EQ(At<double>(b, 152 + 8), 2.0);
  EXPECT_TRUE(At<API_Guid>(b, 176) == G(7));
  EXPECT_EQ(At<double>(b, 240 + 8), 1.0);
  EXPECT_EQ(At<double>(b, 264), -2.0);
  EXPECT_EQ(At<UInt32>(b, 280), 2u);
  EXPECT_TRUE(At<API_Guid>(b, 288) == G(9));
  // The second line's entry, at 368, is the one read, which also proves the 64-byte step between
  // entries.
  const std::size_t e = 304 + 64;
  EXPECT_EQ(At<double>(b, e + 24), 4.0);
  EXPECT_TRUE(At<API_Guid>(b, e + 32) == G(3));
  EXPECT_EQ(b[e + 49], kCoverLineDoor);
  EXPECT_EQ(At<double>(b, e + 56), 0.05);
  // The gap between the kind and jamb must be written as zeros, not left with whatever memory
  // held.
  for (std::size_t k = 50; k < 56; ++k) EXPECT_EQ(b[e + k], 0) << k;

  kl::CAcadChunkStore store;
  WriteCoverSetData(store, side, SamplePlane(), {line, line}, G(9));
  CoverHolderRecord r;
  ASSERT_TRUE(r.Read(G(1), store));
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1].y2, 4.0);
  EXPECT_EQ(r.side.TypeId(), "Casing");
  EXPECT_TRUE(r.groupGuid == G(9));
  // Uses the same store and record again, so the read must also drop the two lines r still holds.
  WriteCoverSetData(store, side, SamplePlane(), {}, G(9));
  ASSERT_TRUE(r.Read(G(1), store)) << "a set without lines is valid";
  EXPECT_TRUE(r.lines.empty());
}

TEST_F(CoverSetData, BlocksOfAnotherLengthVersionOrCountAreRefused) {
  CFrameCoverSide side{};
  CFrameCoverLine line;
  const std::vector<unsigned char> good = BuildCoverSetData(side, SamplePlane(), {line}, G(9));
  struct Case {
    const char* name;
    std::size_t length;
    UInt32 count;
    Int32 version;
  };
  // A valid block is exactly 304 + 64 * count bytes, here 368. In the last case 0x04000001 * 64
  // wraps to 64 in 32 bits, which would match 368 again, so the size has to be computed in a wider
  // type.
  const Case cases[] = {{"one byte short", good.size() - 1, 1, 0},
                        {"a line too long", good.size() + 64, 1, 0},
                        {"shorter than the header", 300, 0, 0},
                        {"another version", good.size(), 1, 1},
                        {"a count past the bytes", good.size(), 0xFFFFFFFFu, 0},
                        {"a count that wraps 32 bits", good.size(), 0x04000001u, 0}};
  for (const Case& c : cases) {
    std::vector<unsigned char> block = good;
    block.resize(c.length, 0);
    // Offset 280 holds the line count; the test on the size keeps the four bytes inside the block.
    if (block.size() >= 284) std::memcpy(block.data() + 280, &c.count, 4);
    kl::CAcadChunkStore store;
    store.SetChunk(kCoverSetTag, Int32(block.size()), c.version, block.data());
    CoverHolderRecord r;
    EXPECT_FALSE(r.Read(G(1), store)) << c.name;
    EXPECT_TRUE(r.lines.empty()) << c.name;
  }
}

TEST_F(CoverSetData, EveryElementOfASetReachesItsHolder) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"casing\""))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({window}, Settings1("T", 0.047)), NoError) << LogText();
  const std::vector<API_Guid> holders = Holders(window);
  ASSERT_EQ(holders.size(), 1u);
  std::vector<API_Guid> members = Related(holders[0], kRelCoverMember);
  ASSERT_EQ(members.size(), 4u);
  members.push_back(window);
  members.push_back(wall);
  // Four casings, the window and the wall: each must lead to the same holder, whichever element
  // the user picked.
  for (const API_Guid& g : members) {
    CoverHolderRecord r;
    ASSERT_TRUE(GetCoverDataOfElem(r, g));
    EXPECT_TRUE(r.holder == holders[0]);
    EXPECT_EQ(r.side.TypeId(), "T");
    EXPECT_DOUBLE_EQ(r.side.distance, 0.047);
    EXPECT_EQ(r.lines.size(), 4u);
  }
  // The scripts' plank information takes the same way.
  CFrameOpEnv env(Settings().Services(), true);
  // The plank handler belongs to the environment's container, so it is used only between Open and
  // Close.
  env.Open();
  IFramePlankHandler* member = env.GetContainer().FindOrOpenPlank(members[0], true);
  ASSERT_NE(member, nullptr);
  CFrameCoverData data;
  ASSERT_TRUE(LuaHooks().coverData && LuaHooks().coverData(*member, data));
  EXPECT_TRUE(data.guid == holders[0]);
  EXPECT_DOUBLE_EQ(data.b, 1.0) << "the exterior face's normal points into the wall";
  EXPECT_DOUBLE_EQ(data.dir[2], 1.0);
  env.Close();
}

// An element whose first 5101 relation names a plank no longer in the model has no
// set data, even when a later one names a living holder.
TEST_F(CoverSetData, AFirstHolderRelationToADeletedPlankGivesNoData) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*"))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({window}, Settings1("T")), NoError);
  const API_Guid holder = Holders(window).at(0);
  const API_Guid other = PlacePlank();
  CFrameElemRelations rel;
  rel.OpenGuid(window, false);
  rel.relations.RemoveType(kRelCoverHolder);
  rel.relations.Add(kRelCoverHolder, other);
  rel.relations.Add(kRelCoverHolder, holder);
  ASSERT_EQ(rel.Save(true), NoError);
  // Which relation comes first follows from the GUIDs' order, not from the order of the Add calls.
  // GUIDs differ from run to run, so the expectation is computed: no data if the deleted plank
  // sorts first, otherwise the living holder's data.
  const bool otherFirst = kl::GuidLess()(other, holder);
  ASSERT_EQ(Host().UserDelete({other}), NoError);
  CoverHolderRecord r;
  EXPECT_EQ(GetCoverDataOfElem(r, window), !otherFirst);
}

TEST_F(CoverSetData, AShortSettingsBlockReadsZeroFilledAndTheStoreyIsLookedUp) {
  CFrameCoverToolSettings stored{};
  stored.side1.SetTypeId("T");
  stored.side1.distance = 0.02;
  stored.SetStoreyName("nowhere");
  stored.storeyIndex = 7;
  stored.storeyFound = 1;
  Settings().Config().SetBlock(kCoverToolTag, 100, 0, &stored, 1);  // only the first 100 bytes
  CFrameCoverToolSettings read;
  // Filled with a pattern other than zero, so a field the read leaves untouched cannot pass for a
  // zero-filled one.
  std::memset(&read, 0xAB, sizeof read);
  ReadCoverToolSettings(Settings().Services(), read);
  EXPECT_EQ(read.side1.TypeId(), "T");
  EXPECT_EQ(read.side1.distance, 0.02);
  EXPECT_EQ(read.side1.placement, 0) << "past the block's end";
  EXPECT_EQ(read.side2.TypeId(), "");
  EXPECT_EQ(read.placement, 0);
  // Now the whole block is stored, including index 7 and flag 1, so the zeros expected below come
  // from looking up the name, which matches no storey.
  Settings().Config().SetBlock(kCoverToolTag, sizeof stored, 0, &stored, 1);
  ReadCoverToolSettings(Settings().Services(), read);
  EXPECT_EQ(read.storeyFound, 0) << "the stored index and flag are never taken";
  EXPECT_EQ(read.storeyIndex, 0);
  // A name is cut on a character boundary: "ä" is two bytes and does not fit whole.
  CFrameCoverSide side{};
  // The text is 64 bytes long. A plain cut after 63 would leave the first byte of the last
  // character alone, which is invalid UTF-8, so both its bytes go and 62 remain.
  side.SetMaterial(std::string(62, 'a') + "\xC3\xA4");
  EXPECT_EQ(side.Material(), std::string(62, 'a'));
}

}  // namespace
}  // namespace covertest
