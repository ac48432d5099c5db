// Roof holders: one entry per roof plane with the plane's record and outline,
// refusals as CAcadException with the roof's GUID, entries of failed saves deleted.
#include <string>

#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Roofs.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// The rectangle is 8 by 5, so its area is 40 in plan. The area checks below rely on that: measured
// along a 30 degree slope it would be about 46.2.
const std::vector<API_Coord> kRect = {{0, 0}, {8, 0}, {8, 5}, {0, 5}};

struct RoofHolder : SpTest::HostFixture {
  HostElementRecord Read(const API_Guid& guid) {
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    return rec;
  }
  // Returns a copy of the exception so that a test can check its code, GUID and text afterwards.
  // Other exception types pass through. If nothing is thrown, the failure is recorded without
  // stopping the test, since gtest's fatal assertions need a function returning void, and a blank
  // exception goes back to the caller.
  template <class F>
  kl::CAcadException Thrown(F&& f) {
    try {
      f();
    } catch (const kl::CAcadException& e) {
      return e;
    }
    ADD_FAILURE() << "no CAcadException";
    return kl::CAcadException("");
  }
};

double Area(const CklgeoPoly& p) {
  double a = 0.0;
  EXPECT_TRUE(p.GetArea(a));
  return a;
}

TEST_F(RoofHolder, SingleAndMultiPlaneRoofsBecomeTheirPlanes) {
  API_Guid single = Test().Create(SpHost::MakeRoof(kRect, {0, 0}, {8, 0}, 3, 30 * kDeg, 0.2));
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof(kRect, 3, 40 * kDeg, 0.2));

  kl::CAcadRoofHolder holder;
  holder.AddRoof(Read(single));
  // Fatal, because the next lines index roofs[0].
  ASSERT_EQ(holder.roofs.size(), 1u);
  EXPECT_EQ(GS::Guid(holder.roofs[0]->element.header.guid), GS::Guid(single));
  EXPECT_NEAR(Area(holder.roofs[0]->outline), 40.0, 1e-9);

  holder.AddRoof(Read(hip));
  // The holder is not emptied between calls: 1 entry plus 4 planes makes 5, with the single roof
  // still at index 0, which the loop skips.
  ASSERT_EQ(holder.roofs.size(), 5u) << "four planes of the hip roof follow the single one";
  double planes = 0.0;
  for (size_t i = 1; i < holder.roofs.size(); ++i) {
    EXPECT_EQ(holder.roofs[i]->element.roof.roofClass, 0);
    EXPECT_DOUBLE_EQ(holder.roofs[i]->element.roof.slopeAngle, 40 * kDeg);
    planes += Area(holder.roofs[i]->outline);
  }
  // Equal slopes over 8 by 5 give two triangles of 6.25 and two trapezoids of 13.75, together the
  // 40 of the whole rectangle.
  EXPECT_NEAR(planes, 40.0, 1e-9);
}

TEST_F(RoofHolder, RefusalsNameTheRoof) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof(kRect, 3, 40 * kDeg, 0.2));
  API_Guid single = Test().Create(SpHost::MakeRoof(kRect, {0, 0}, {8, 0}, 3, 30 * kDeg, 0.2));
  kl::CAcadRoofHolder holder;

  kl::CAcadException notRoof = Thrown([&] { holder.AddRoof(Read(wall)); });
  EXPECT_EQ(notRoof.errorCode, APIERR_BADID);
  EXPECT_EQ(GS::Guid(notRoof.elemGuid), GS::Guid(wall));
  EXPECT_NE(std::string(notRoof.what()).find("Roof excpected"), std::string::npos) << notRoof.what();

  // The host fails with APIERR_MEMFULL but the exception must carry APIERR_BADID. In the memo case
  // further down the host's own code has to come through unchanged.
  Host().FailFunction(HostAPI::Slot::HostElementDecompose, APIERR_MEMFULL, 1);
  kl::CAcadException refused = Thrown([&] { holder.AddRoof(Read(hip)); });
  EXPECT_EQ(refused.errorCode, APIERR_BADID);
  EXPECT_NE(std::string(refused.what()).find("Decompose failed"), std::string::npos) << refused.what();

  Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL, 1);
  kl::CAcadException noMemo = Thrown([&] { holder.AddRoof(Read(single)); });
  EXPECT_EQ(noMemo.errorCode, APIERR_MEMFULL);
  EXPECT_EQ(GS::Guid(noMemo.elemGuid), GS::Guid(single));
  EXPECT_NE(std::string(noMemo.what()).find("OnSaveRoof failed"), std::string::npos) << noMemo.what();
  // None of the three refused roofs may leave an entry behind.
  EXPECT_TRUE(holder.roofs.empty());

  EXPECT_DOUBLE_EQ(kl::GetPlaneRoofX(Read(single)).slopeAngle, 30 * kDeg);
  kl::CAcadException multi = Thrown([&] { kl::GetPlaneRoofX(Read(hip)); });
  EXPECT_EQ(multi.errorCode, APIERR_GENERAL);
  EXPECT_EQ(GS::Guid(multi.elemGuid), GS::Guid(hip));
  EXPECT_NE(std::string(multi.what()).find("convert the roof to single-plane roofs"), std::string::npos);
}

// A subclass's entries: the third plane fails to save (or throws); the failed entry
// is deleted, the host stops, the holder keeps the planes saved before it.
struct CountingHolder : kl::CAcadRoofHolder {
  struct Entry : CRoofData {
    // Counting up here and down in the destructor makes alive the number of entries in existence,
    // so a leaked entry shows as a surplus.
    explicit Entry(CountingHolder& h) : holder(h) { ++holder.alive; }
    ~Entry() override { --holder.alive; }
    GSErrCode OnSaveRoof(const HostElementRecord& e, const HostElementMemo& m) override {
      // The failing attempt is counted too, and only the third one fails; a fourth save succeeds
      // again.
      if (++holder.saves == 3) {
        // Not a CAcadException, yet the test expects AddRoof to let only that type out.
        if (holder.throwOnThird) throw std::runtime_error("no room");
        return APIERR_BADPOLY;
      }
      return CRoofData::OnSaveRoof(e, m);
    }
    CountingHolder& holder;
  };
  // Entries count themselves down in this object: release them while it is whole.
  ~CountingHolder() override { roofs.clear(); }
  CRoofData* NewRoofData() override { return new Entry(*this); }
  int alive = 0;
  int saves = 0;
  bool throwOnThird = false;
};

TEST_F(RoofHolder, FailedPlaneIsDeletedAndStopsTheDecomposition) {
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof(kRect, 3, 40 * kDeg, 0.2));
  for (bool throwing : {false, true}) {
    SCOPED_TRACE(throwing ? "throwing save" : "failing save");
    // A new holder for each pass, so that saves starts from 0 and the third plane fails both
    // times.
    CountingHolder holder;
    holder.throwOnThird = throwing;
    EXPECT_THROW(holder.AddRoof(Read(hip)), kl::CAcadException);
    // The hip roof has four planes; 3 saves show that the last was not tried.
    EXPECT_EQ(holder.saves, 3);
    EXPECT_EQ(holder.roofs.size(), 2u);
    // Equal to the size of roofs, so the failed entry is gone and the two saved ones still live.
    EXPECT_EQ(holder.alive, 2);
    // Called directly, this is save number 4, which gets past the planned failure: the holder
    // still takes entries after a failed roof.
    EXPECT_EQ(holder.AddRoofPart(API_Guid{}, API_ElemPartId{}, Read(hip), HostElementMemo{}), NoError);
    EXPECT_EQ(holder.alive, 3);
  }
}

}  // namespace
