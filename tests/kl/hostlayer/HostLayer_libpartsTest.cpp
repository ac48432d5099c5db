// Library parts found by name, unique ID and main GUID, including a part loaded twice.
#include <gtest/gtest.h>

#include <cstring>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Checks how library parts are looked up: by name or unique ID text through kl::FindLibPart, by
// the index stored in an element record, and by main GUID through a map that
// kl::BuildLibPartGuidMap fills. The fixture loads six parts into a test host before each test,
// and the tests refer to them by the index that the order of adding gives, counted from 1. Host
// failures are injected by slot to see which error code the lookups then return.
const GS::Guid kPlank = GS::Guid::Parse("11111111-2222-3333-4444-555555555555");
const GS::Guid kDoor = GS::Guid::Parse("AAAAAAAA-2222-3333-4444-555555555555");

// Library: 1 Plank, 2 Door, 3 Plank again (a second library), 4 "Hidden" not placeable,
// 5 "Hidden" placeable, 6 a part with a broken unique ID.
struct LibParts : SpTest::HostFixture {
  // The tests hold these indexes as literals, so a new part belongs at the end; one inserted
  // earlier shifts the rest.
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", kPlank, 1, 1));
    Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door 1", kDoor, 0.9, 2.1));
    Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank copy", kPlank, 1, 1));
    SpHost::LibPart hidden = SpHost::MakeLibPart(HostLibType::Object, u"Hidden", GS::Guid::Parse("01-0"), 1, 1);
    // Index 4 comes before its placeable namesake at 5, so a search that stopped at the first
    // matching name would answer 4.
    hidden.rec.placeable = 0;
    Test().AddLibPart(hidden);
    Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"HIDDEN",
                                          GS::Guid::Parse("BBBBBBBB-2222-3333-4444-555555555555"), 1, 1));
    SpHost::LibPart broken = SpHost::MakeLibPart(HostLibType::Object, u"Broken",
                                                 GS::Guid::Parse("CCCCCCCC-2222-3333-4444-555555555555"), 1, 1);
    std::strcpy(broken.rec.ownUnID, "{not a guid}");
    Test().AddLibPart(broken);
  }
};

TEST_F(LibParts, FindByNameAndUniqueId) {
  Int32 index = -1;
  HostLibPartRecord rec{};
  EXPECT_EQ(kl::FindLibPart("plank", index, &rec, 0), NoError);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(rec.typeID, HostLibType::Object);
  EXPECT_EQ(kl::FindLibPart("hidden", index, nullptr, 0), NoError) << "the placeable namesake is taken";
  EXPECT_EQ(index, 5);
  const std::string unId = "{" + kDoor.ToString() + "}-{" + kDoor.ToString() + "}";
  EXPECT_EQ(kl::FindLibPart(unId.c_str(), index, &rec, 0), NoError);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(kl::FindLibPart("Window", index, &rec, 0), APIERR_BADNAME);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(rec.index, 0) << "the record is zeroed on failure";
  // A unique ID that matches no part never falls back to the search by name.
  EXPECT_EQ(kl::FindLibPart("{99999999-2222-3333-4444-555555555555}", index, nullptr, 0), APIERR_BADID);
  // This failure stays in force until ClearFaults, and the host's own code reaches the caller
  // instead of APIERR_BADNAME.
  Host().FailFunction(HostAPI::Slot::HostLibPartSearch, APIERR_NOLIB);
  EXPECT_EQ(kl::FindLibPart("plank", index, nullptr, 0), APIERR_NOLIB);
  Host().ClearFaults();
  Host().FailFunction(HostAPI::Slot::HostLibPartGetCount, APIERR_GENERAL);
  // Telling the two namesakes apart needs the part count; when the host refuses it, the answer is
  // a bad name, not APIERR_GENERAL.
  EXPECT_EQ(kl::FindLibPart("hidden", index, nullptr, 0), APIERR_BADNAME);
}

TEST_F(LibParts, NameOfPlacedPart) {
  std::string name;
  HostElementRecord e{};
  e.header.typeID = HostElemType::Object;
  e.object.libInd = 2;
  EXPECT_EQ(std::string(kl::GetElemLibPartName(e, name)), "Door 1");
  e.header.typeID = HostElemType::Door;
  // The element type decides which libInd is read. The part's own type is not compared: a door
  // pointing at index 1 still yields the object "Plank".
  e.opening.libInd = 1;
  EXPECT_EQ(std::string(kl::GetElemLibPartName(e, name)), "Plank");
  e.header.typeID = HostElemType::Wall;
  EXPECT_EQ(std::string(kl::GetElemLibPartName(e, name)), "");
  e.header.typeID = HostElemType::Object;
  e.object.libInd = 77;
  // An index outside the library gives the error's name as text, so a caller cannot take an empty
  // result as the sign of failure.
  EXPECT_EQ(std::string(kl::GetElemLibPartName(e, name)), "APIERR_BADINDEX");
}

TEST_F(LibParts, GuidMapKeepsEveryIndex) {
  kl::LibPartGuidMap map;
  kl::BuildLibPartGuidMap(map);
  // Six parts give four entries: the two Planks share one GUID, and part 6 has no readable ID.
  EXPECT_EQ(map.size(), 4u) << "the broken unique ID is left out";
  std::set<Int32> all;
  EXPECT_EQ(kl::LibPartIndexFromGuid(map, kPlank, &all), 1);
  EXPECT_EQ(all, (std::set<Int32>{1, 3}));
  EXPECT_TRUE(kl::IsLibPartIndexOfGuid(map, 3, kPlank));
  EXPECT_FALSE(kl::IsLibPartIndexOfGuid(map, 2, kPlank));
  EXPECT_EQ(kl::LibPartIndexFromGuid(map, GS::Guid::Parse("12345678-2222-3333-4444-555555555555")), 0);
  EXPECT_EQ(map.at(kDoor).libType, HostLibType::Door);

  kl::LibPartGuidMap& shared = kl::GetLibPartGuidMap();
  const std::size_t before = shared.size();
  Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Late",
                                        GS::Guid::Parse("DDDDDDDD-2222-3333-4444-555555555555"), 1, 1));
  EXPECT_EQ(kl::GetLibPartGuidMap().size(), before) << "not rebuilt until the types are reloaded";
  kl::BuildLibPartGuidMap(shared);
  // The four earlier GUIDs plus "Late".
  EXPECT_EQ(shared.size(), 5u);
}

}  // namespace
