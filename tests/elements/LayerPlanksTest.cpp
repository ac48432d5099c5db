// The plank maker of a layer: minimum length, clip rejections, collisions and the
// forcing levels, second planks of a material node, the stud clearance, planks
// taken back from the host, and clearing a layer's own planks for an update.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ElemFixture.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"

namespace {

// CORE leaves 0.05 behind a plank 0.095 deep, too little for a second one; THICK leaves 0.105,
// which is enough. SPACED is CORE with a clearance of 0.05 between studs.
constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="THICK"><layers><layer thickness="0.2"/></layers></elemtype>
<elemtype id="SPACED"><layers><layer thickness="0.145" studmindist="0.05"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

// The material of the studs here: 0.045 across the layer plane, 0.095 deep.
constexpr const char* kStud = R"(<material id="Flat"/>)";

using Maker = CFrameLayerPlanks;
using PlankRec = CFrameElemPlanks::CPlank;

// Lets a test run a plank maker on a real layer of a chosen type. Stud makes the usual plank,
// OnLayer supplies the layer and the command around it, and Live counts what is left.
struct LayerPlanks : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // Replaces the fixture's catalogue, so it has to come after the base SetUp and before the
    // first MakeElement.
    WriteCatalogue(kTypes);
  }
  // Runs the work in one command on the layer of a new one-layer wall of the type.
  void OnLayer(const char* type, const std::function<void(CFrameElem&, Maker&)>& work) {
    // A new wall for each call, so the cases of a loop never see each other's planks.
    const std::vector<API_Guid> layers = MakeElement(type);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                // The maker and the element end with the lambda. Plank records and handlers taken
                // from them must not be used after the work returns.
                Maker maker(*element.layers[0]);
                work(*element.layers[0], maker);
              }),
              NoError);
  }
  // A stud of the material along y at x from y1 to y2.
  static PlankRec* Stud(Maker& maker, double x, double y1, double y2, int forcing = 0, bool keep = false,
                      SPlankRequest* out = nullptr, double zOffset = 0) {
    SPlankRequest request;
    request.materialNode = XMLItem::Parse(kStud);
    request.forcing = forcing;
    request.keep = keep;
    request.zOffset = zOffset;
    // Null when the plank is refused. Otherwise the record belongs to the maker's list, and a
    // later call may change that list; tests that need the plank afterwards keep its handler
    // instead.
    PlankRec* made = maker.CreatePlank(x, y1, x, y2, "stud", 0, request);
    // Copied after the call, because CreatePlank also answers through the request: whether a plank
    // was made and thrown away, and which one it collided with.
    if (out != nullptr) *out = request;
    return made;
  }
  static std::size_t Live(Maker& maker) {
    std::size_t n = 0;
    // A plank marked for deletion is not counted, even if its record is still listed.
    for (const PlankRec& r : maker.List().Planks()) n += r.handler->DeleteState() == kDeleteNone ? 1 : 0;
    return n;
  }
};

TEST_F(LayerPlanks, APlankGetsItsLineOutlineAndGroup) {
  OnLayer("CORE", [](CFrameElem&, Maker& maker) {
    PlankRec* stud = Stud(maker, 1, 0.2, 2.2);
    ASSERT_NE(stud, nullptr);
    EXPECT_EQ(stud->group, "stud");
    EXPECT_EQ(stud->owner != nullptr, true);
    // The absolute value leaves open which end is the start; only the length between 0.2 and 2.2
    // counts.
    EXPECT_NEAR(std::fabs(stud->y2 - stud->y1), 2.0, 1e-9);
    EXPECT_NEAR((stud->x1 + stud->x2) / 2, 1, 1e-9) << "the line in the middle of the section";
    KlgeoBox box;
    stud->outline.GetVertexBounds(box);
    // The outline is as wide as the section, 0.045. With the line in its middle at x 1 it reaches
    // from 0.9775 to 1.0225.
    EXPECT_NEAR(box.xMax - box.xMin, 0.045, 1e-9);
  });
}

TEST_F(LayerPlanks, MinimumLengthWithinATenThousandthOrKept) {
  // The settings' minimum plank length is 0.1.
  struct Case {
    double length;
    bool keep;
    bool made;
  };
  // The tolerance is 0.0001: 0.09991 still passes and 0.09989 does not. The last case is far too
  // short at 0.02 but is made, because keep sets the minimum aside.
  for (const Case c : {Case{0.1, false, true}, Case{0.1 - 0.00009, false, true}, Case{0.1 - 0.00011, false, false},
                       Case{0.02, true, true}}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      SPlankRequest request;
      PlankRec* made = Stud(maker, 1, 0.5, 0.5 + c.length, 0, c.keep, &request);
      EXPECT_EQ(made != nullptr, c.made) << c.length;
      // A refusal must leave no record in the list, not just return null.
      EXPECT_EQ(maker.List().Planks().size(), c.made ? 1u : 0u);
      EXPECT_FALSE(request.discarded) << "a short line makes no plank to throw away";
    });
  }
}

// A line needs some length inside a zone. From 1.5 to 3 it has 0.5 inside the square and gets a
// plank; from 2 to 3 it only meets the border at one point and gets none.
TEST_F(LayerPlanks, OnlyLinesRunningInsideTheZonesGetPlanks) {
  std::vector<CklgeoPoly> zones(1);
  zones[0].SetRect(0, 0, 2, 2);
  struct Case {
    const char* what;
    double x, y1, y2;
    bool made;
  };
  for (const Case c : {Case{"inside", 1, 0.5, 1.5, true}, Case{"partly inside", 1, 1.5, 3, true},
                       Case{"touching the zone's end", 1, 2, 3, false}, Case{"outside", 3, 0.5, 1.5, false}}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      // The maker holds a pointer to the zones, so the vector has to outlive its use. It is
      // declared outside the loop and serves all four cases.
      maker.zones = &zones;
      EXPECT_EQ(Stud(maker, c.x, c.y1, c.y2) != nullptr, c.made) << c.what;
    });
  }
}

TEST_F(LayerPlanks, APlankCopiedFromASettingsPlank) {
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    // An ordinary stud plays the settings plank, the pattern from which the next plank is copied.
    PlankRec* source = Stud(maker, 1, 0, 2);
    ASSERT_NE(source, nullptr);
    IFramePlankHandler* settings = source->handler;
    // The second of the two flags given here, 2, must turn up in the copy's relation. Without this
    // relation there would be no flags to take over.
    layer.Relations().Add(kRelLayerPlank, settings->Guid(), 0, 2);
    SPlankRequest request;
    // The request names no material node: the material comes from the settings plank, while the
    // line comes from the call. The copy is therefore 1 long, not 2 like its pattern.
    request.settingsPlank = settings;
    request.zOffset = 0.02;
    PlankRec* copy = maker.CreatePlank(2, 0.5, 2, 1.5, "copy", 0, request);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->handler, settings);
    EXPECT_EQ(copy->relation.flag2, 2) << "the flags of the layer's relation to the settings plank";
    EXPECT_EQ(Timber(copy->handler).GetMatId(), Timber(settings).GetMatId());
    EXPECT_NEAR(copy->x1, 2, 1e-6);
    EXPECT_NEAR(std::fabs(copy->y2 - copy->y1), 1, 1e-9);
    double lo = 0, hi = 0;
    // Gives the nearest and farthest distance of the body from the layer's plane. The smaller
    // absolute value is the near face, whichever way the plane's normal points, and that must be
    // the z offset.
    CFramePlankBody(copy->handler).GetPlaneDistRange(layer.GetElemCoordGeo().plane, lo, hi);
    EXPECT_NEAR(std::min(std::fabs(lo), std::fabs(hi)), 0.02, 1e-6) << "at the z offset";
  });
}

TEST_F(LayerPlanks, ACopyOfASettingsPlankTakesItsOperationsOnlyWhenAsked) {
  for (const bool copyOperations : {false, true}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      PlankRec* source = Stud(maker, 1, 0, 2);
      ASSERT_NE(source, nullptr);
      IFramePlankHandler* settings = source->handler;
      std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(kOpCut);
      // The id is drawn from the plank's own operations before the operation is handed over; AddOp
      // takes ownership, and op is empty after the move.
      op->id = settings->GetOps().NewOpId();
      settings->GetOps().AddOp(std::move(op));
      SPlankRequest request;
      request.settingsPlank = settings;
      request.copyOperations = copyOperations;
      // The copy lies across the top end of its source. They share about 0.045 by 0.0225, some 2
      // percent of the copy and less of the source, which is too little to count as a collision.
      PlankRec* copy = maker.CreatePlank(0.5, 2, 1.5, 2, "copy", 0, request);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->handler->GetOps().Count(), copyOperations ? 1u : 0u);
      EXPECT_EQ(IsNullGuid(copy->handler->Guid()), !copyOperations) << "created first when its operations name it";
      // The record's relation must name the plank in both cases: by its new GUID where the plank
      // was created at once, and by the null GUID where it was not.
      EXPECT_EQ(copy->relation.guid, copy->handler->Guid());
    });
  }
}

TEST_F(LayerPlanks, NewPlanksJoinTheLayersGroupAndCarryTheNewMark) {
  const API_Guid placed = Place();
  const API_Guid group = Place();  // any GUID serves as the group's
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    // Stands at x 3, away from the stud made later, and is made before a group or the mark exists.
    // It shows the state without either.
    PlankRec* first = Stud(maker, 3, 0, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsNullGuid(maker.groupGuid)) << "no existing plank in a group yet";
    EXPECT_EQ(first->handler->flags & kPlankFlagNew, 0u);
    IFramePlankHandler* host = GetPlankX(placed, true);
    // The maker learns the group from a plank it takes back, so the GUID has to be in the plank's
    // header before AddExistingPlank.
    host->Elem().header.groupGuid = group;
    layer.Relations().Add(kRelLayerPlank, placed);
    ASSERT_NE(maker.AddExistingPlank(*host, true, false), nullptr);
    // Set after the host's plank was taken back, so the stud that follows is the first plank it
    // can apply to.
    maker.markNew = true;
    PlankRec* stud = Stud(maker, 1, 0, 2);
    ASSERT_NE(stud, nullptr);
    // The group found on the existing plank is kept in the maker and written into the header of
    // the plank made next.
    EXPECT_EQ(maker.groupGuid, group);
    EXPECT_EQ(stud->handler->Elem().header.groupGuid, group);
    EXPECT_NE(stud->handler->flags & kPlankFlagNew, 0u);
    EXPECT_EQ(host->flags & kPlankFlagNew, 0u) << "a plank taken back is not new";
  });
}

TEST_F(LayerPlanks, ForcingLevelsDecideWhichOfTwoCollidingPlanksStays) {
  // The second stud lies on the first (same place, same depth).
  struct Case {
    int forcing;
    bool secondMade;
    bool firstDeleted;
  };
  // Level 0 refuses the newcomer. Levels 1 and 2 make it and delete the one lying there. Level 3
  // makes it and leaves both in place.
  for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, true}, Case{3, true, false}}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      PlankRec* first = Stud(maker, 1, 0, 2);
      ASSERT_NE(first, nullptr);
      // The handler is kept apart from the record, since the next call may take the record out of
      // the list while its delete state is still to be read.
      IFramePlankHandler* firstHandler = first->handler;
      SPlankRequest request;
      PlankRec* second = Stud(maker, 1, 0, 2, c.forcing, false, &request);
      EXPECT_EQ(second != nullptr, c.secondMade) << c.forcing;
      EXPECT_EQ(firstHandler->DeleteState() != kDeleteNone, c.firstDeleted) << c.forcing;
      // Only a refusal names the plank in the way. The newcomer had been built before the
      // collision was found, hence discarded, and the list is back to the first stud.
      if (c.forcing == 0) {
        EXPECT_EQ(request.colliding != nullptr ? request.colliding->handler : nullptr, firstHandler);
        EXPECT_TRUE(request.discarded);
        EXPECT_EQ(maker.List().Planks().size(), 1u);
      }
    });
  }
}

TEST_F(LayerPlanks, AnEarlierPlankGoesOnlyWhenATenthOfItsVolumeIsCovered) {
  OnLayer("CORE", [](CFrameElem&, Maker& maker) {
    // A long stud, then a short one over part of it: the short one wins at level
    // 1 but covers less than a tenth of the long one, which stays.
    PlankRec* longStud = Stud(maker, 1, 0, 2.5);
    IFramePlankHandler* longHandler = longStud->handler;
    // The short stud covers 0.2 of 2.5, that is 8 percent of the long one, under the limit of a
    // tenth. It is made, and the two stay together.
    ASSERT_NE(Stud(maker, 1, 0.5, 0.7, 1), nullptr);
    EXPECT_EQ(longHandler->DeleteState(), kDeleteNone);
    // A long one over a shorter one: the shorter one goes.
    PlankRec* shortStud = Stud(maker, 2, 1.0, 1.4);
    IFramePlankHandler* shortHandler = shortStud->handler;
    // Now the earlier stud, 0.4 long, is covered entirely, far above a tenth, and is deleted.
    ASSERT_NE(Stud(maker, 2, 0, 2.5, 1), nullptr);
    EXPECT_NE(shortHandler->DeleteState(), kDeleteNone);
  });
}

TEST_F(LayerPlanks, OverlapUnderATenthNeverCollides) {
  struct Case {
    double shift;  // across, the studs being 0.045 wide
    bool collides;
  };
  // At a shift of 0.042 the studs share 0.003 of 0.045, about 7 percent; at 0.030 they share
  // 0.015, a third. At 0.045 they only touch side by side.
  for (const Case c : {Case{0.042, false}, Case{0.030, true}, Case{0.045, false}}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
      EXPECT_EQ(Stud(maker, 1 + c.shift, 0, 2) == nullptr, c.collides) << c.shift;
    });
  }
  // Planks at different depths never collide.
  OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
    ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
    // The offset of 0.1 is more than the depth of 0.095, so the second stud begins behind the
    // first one although both have the same line.
    EXPECT_NE(Stud(maker, 1, 0, 2, 0, false, nullptr, 0.1), nullptr);
  });
}

TEST_F(LayerPlanks, ALockedPlankTakenBackAlwaysWins) {
  const API_Guid placed = Place();
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    // The placed plank becomes a stud at x = 1 of the layer, locked.
    ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
    // The stud serves only as a pattern for the place: its axis and direction are copied to the
    // host's plank, which must happen before the list is cleared.
    IFramePlankHandler* made = maker.List().Planks()[0].handler;
    IFramePlankHandler* host = GetPlankX(placed, true);
    Timber(host).SetBegEnd(CFramePlankBody(made).frame.S, CFramePlankBody(made).frame.E,
                           CFramePlankBody(made).frame.Z, false);
    // The lock is read when the plank is taken back, so it has to be set before AddExistingPlank.
    host->GetParams().SetNum("iElemLocked", 1);
    // Without this the pattern stud would still be listed at the same place and would collide with
    // the plank being taken back.
    maker.List().Planks().clear();
    layer.Relations().Add(kRelLayerPlank, placed);
    PlankRec* locked = maker.AddExistingPlank(*host, true, false);
    ASSERT_NE(locked, nullptr);
    // 15 has all four lower bits set: the plank is locked in full.
    EXPECT_EQ(locked->lockMask, 15);
    SPlankRequest request;
    // Against an ordinary plank level 2 would win and delete it, as the test of the forcing levels
    // shows.
    EXPECT_EQ(Stud(maker, 1, 0, 2, 2, false, &request), nullptr) << "level 2 does not beat a locked plank";
    EXPECT_EQ(host->DeleteState(), kDeleteNone);
  });
}

TEST_F(LayerPlanks, ClipRejectsPlanksMostlyOutside) {
  // The clip polygon: x 0..2, y 0..2.
  CklgeoPoly clip;
  clip.SetRect(0, 0, 2, 2);
  struct Case {
    const char* what;
    double x, y1, y2;
    int forcing;
    bool made;
  };
  // From 0.2 to 2.3 a stud has 0.3 of its 2.1 outside, a seventh, and stays. From -0.5 to 2.5 it
  // has 1 of 3 outside, a third with both ends out, and goes. Level 2 keeps even a stud that lies
  // wholly outside.
  for (const Case c : {Case{"inside", 1, 0.2, 1.8, 0, true}, Case{"a short end outside", 1, 0.2, 2.3, 0, true},
                       Case{"wholly outside", 3, 0.2, 1.8, 0, false},
                       Case{"both ends outside", 1, -0.5, 2.5, 0, false},
                       Case{"outside at level 2", 3, 0.2, 1.8, 2, true}}) {
    OnLayer("CORE", [&](CFrameElem&, Maker& maker) {
      SPlankRequest request;
      request.materialNode = XMLItem::Parse(kStud);
      request.clip = &clip;
      request.forcing = c.forcing;
      EXPECT_EQ(maker.CreatePlank(c.x, c.y1, c.x, c.y2, "stud", 0, request) != nullptr, c.made) << c.what;
      // Being clipped away is found out on the finished plank, so a refusal here sets discarded,
      // unlike a line that is too short.
      EXPECT_EQ(request.discarded, !c.made) << c.what;
    });
  }
}

TEST_F(LayerPlanks, DiscardedPlanksLeaveNothingBehind) {
  OnLayer("CORE", [](CFrameElem&, Maker& maker) {
    ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
    CFrameContainerBase& container = GetOpEnvX().GetContainer();
    // Counted after the first stud, so that only the refused one could change the number.
    const std::size_t before = container.Count();
    SPlankRequest request;
    EXPECT_EQ(Stud(maker, 1, 0, 2, 0, false, &request), nullptr);
    EXPECT_TRUE(request.discarded);
    // A refused plank has to leave the container as well as the list; otherwise it would stay
    // behind in the command without a record pointing to it.
    EXPECT_EQ(container.Count(), before);
    EXPECT_EQ(maker.List().Planks().size(), 1u);
  });
}

TEST_F(LayerPlanks, SecondPlanksOfAMaterialNode) {
  struct Case {
    const char* what;
    const char* type;
    const char* node;
    int flags;
    std::size_t planks;
  };
  // The depth of 0.095 decides. Shifted by 0.095 the second plank just touches the first; by 0.05
  // it overlaps it by 0.045, nearly half, and is refused. A shift of 0.00001 counts as none. At
  // the far face of THICK the second starts at 0.2 - 0.095 = 0.105, clear of the first; in CORE it
  // would start at 0.05, inside it.
  for (const Case c : {Case{"no second", "CORE", R"(<material id="Flat"/>)", 0, 1},
                       Case{"duplicate_zoff", "CORE", R"(<material id="Flat" duplicate_zoff="0.095"/>)", 0, 2},
                       Case{"duplicate_zoff colliding", "CORE", R"(<material id="Flat" duplicate_zoff="0.05"/>)", 0, 1},
                       Case{"duplicate_zoff too small", "CORE", R"(<material id="Flat" duplicate_zoff="0.00001"/>)",
                            0, 1},
                       Case{"far face instead", "THICK", R"(<material id="Flat" duplicate_zoff="0.00001"/>)",
                            kMaterialPlankBothFaces, 2},
                       Case{"thin layer: no far face", "CORE", R"(<material id="Flat"/>)", kMaterialPlankBothFaces,
                            1}}) {
    OnLayer(c.type, [&](CFrameElem&, Maker& maker) {
      PlankRec* colliding = nullptr;
      // Makes up to two planks in one call but returns one record. A second plank that is refused
      // does not spoil the first, so the answer is never null here.
      PlankRec* first = maker.CreateMaterialPlank(1, 0, 1, 2, XMLItem::Parse(c.node), 0, "stud", 0, 0, nullptr,
                                                nullptr, &colliding, c.flags);
      EXPECT_NE(first, nullptr) << c.what;
      EXPECT_EQ(Live(maker), c.planks) << c.what;
      if (first != nullptr) {
        // Adding the second plank must not turn the returned pointer into that of the second
        // record or move the first one away from it.
        EXPECT_EQ(first, &maker.List().Planks()[0]) << "the first plank's answer";
      }
    });
  }
}

TEST_F(LayerPlanks, FarFacePlankLiesOnTheFarFace) {
  OnLayer("CORE", [](CFrameElem& layer, Maker& maker) {
    // With this flag alone just one plank is made, and it lies at the far face instead of the near
    // one.
    PlankRec* far = maker.CreateMaterialPlank(1, 0, 1, 2, XMLItem::Parse(kStud), 0, "stud", 0, 0, nullptr, nullptr,
                                            nullptr, kMaterialPlankFarFace);
    ASSERT_NE(far, nullptr);
    double lo = 0, hi = 0;
    CFramePlankBody(far->handler).GetPlaneDistRange(layer.GetElemCoordGeo().plane, lo, hi);
    EXPECT_NEAR(hi - lo, 0.095, 1e-9);
    // The layer is 0.145 thick and the plank 0.095 deep, so the plank runs from 0.05 to 0.145. The
    // end farther from the plane is the one compared.
    EXPECT_NEAR(std::fabs(hi) > std::fabs(lo) ? hi : lo, 0.145, 1e-6) << lo << " " << hi;
  });
}

TEST_F(LayerPlanks, AStudKeepsItsClearanceFromTheStudBeside) {
  struct Case {
    const char* what;
    double x;        // the second stud's line; the first stands at 1 (0.045 wide)
    double movedTo;  // where its line ends up; NaN: not made
  };
  // Two lines at the clearance are two half widths plus the gap apart, 0.045 + 0.05 = 0.095. At
  // 1.06 the gap is only 0.015, so the stud goes to 1.095; at 0.95 it is 0.005 and the stud goes
  // to 0.905. At 1.2 the gap is 0.155 and nothing moves.
  for (const Case c : {Case{"too close on the right", 1.06, 1 + 0.045 + 0.05},
                       Case{"too close on the left", 0.95, 1 - 0.045 - 0.05},
                       Case{"far enough", 1.2, 1.2}}) {
    OnLayer("SPACED", [&](CFrameElem&, Maker& maker) {
      EXPECT_DOUBLE_EQ(maker.GetStudMinDist(), 0.05);
      ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
      PlankRec* stud = Stud(maker, c.x, 0, 2);
      ASSERT_NE(stud, nullptr) << c.what;
      // Both ends are checked, since the stud has to be shifted as a whole and stay upright.
      EXPECT_NEAR(stud->x1, c.movedTo, 1e-6) << c.what;
      EXPECT_NEAR(stud->x2, c.movedTo, 1e-6) << c.what;
      // The plank itself moved with its record.
      KlgeoBox box;
      stud->outline.GetVertexBounds(box);
      // A copy of the record is read anew from the plank's body. Had only the record been moved,
      // it would fall back to the line first asked for. The copy keeps the listed record as it is.
      PlankRec probe = *stud;
      ASSERT_TRUE(probe.UpdateFromBody(maker.List().Planks()[0].owner->GetElemCoordGeo()));
      EXPECT_NEAR(probe.x1, c.movedTo, 1e-6) << c.what;
    });
  }
  // Without a clearance nothing moves; within the other's range across it is the
  // collision that decides.
  OnLayer("CORE", [](CFrameElem&, Maker& maker) {
    ASSERT_NE(Stud(maker, 1, 0, 2), nullptr);
    // The same place as in the first case above, where the clearance pushed the stud to 1.095.
    // This type has none, so the gap of 0.015 is accepted.
    PlankRec* stud = Stud(maker, 1.06, 0, 2);
    ASSERT_NE(stud, nullptr);
    EXPECT_NEAR(stud->x1, 1.06, 1e-9);
  });
}

TEST_F(LayerPlanks, ARefusedPlankTheUserPlacedIsNotDeleted) {
  const API_Guid user = Place();
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    PlankRec* stud = Stud(maker, 1, 0, 2);
    ASSERT_NE(stud, nullptr);
    IFramePlankHandler* made = stud->handler;
    // Listed already: logged and skipped.
    EXPECT_EQ(maker.AddExistingPlank(*made, false, true), nullptr);
    EXPECT_NE(LogText().find("was already in the plank list - skipped"), std::string::npos);
    // A user's plank on the stud is refused but stays in the model; a generated one goes.
    IFramePlankHandler* host = GetPlankX(user, true);
    const CFramePlankBody body(made);
    // Lays the user's plank exactly on the stud, so that it is certain to collide when taken back.
    Timber(host).SetBegEnd(body.frame.S, body.frame.E, body.frame.Z, false);
    layer.Relations().Add(kRelLayerPlank, user);
    // The two calls differ only in the last argument: false marks a plank the user placed, which
    // is refused and left in the model, true a generated one, which is deleted on refusal.
    EXPECT_EQ(maker.AddExistingPlank(*host, false, false), nullptr);
    EXPECT_EQ(host->DeleteState(), kDeleteNone) << "a refused plank the user placed is not deleted";
    EXPECT_EQ(maker.AddExistingPlank(*host, false, true), nullptr);
    EXPECT_NE(host->DeleteState(), kDeleteNone);
  });
}

TEST_F(LayerPlanks, ClearingForAnUpdateLeavesPlanksOwnedByAnotherLayer) {
  const API_Guid own = Place(), other = Place(), locked = Place(), attached = Place();
  const API_Guid otherLayer = Place();  // stands for the layer that owns "other"
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    const API_Guid self = layer.GetGuid();
    // One plank with what decides its fate: its owner, the flags of the layer's relation to it,
    // its lock, and whether it is expected to go.
    struct Entry {
      API_Guid plank;
      API_Guid owner;
      UInt8 flags;
      double lockedValue;
      bool goes;
    };
    // Only the first meets all conditions for being cleared: owned by this layer, not locked,
    // flags 0. Each of the other three fails exactly one of them.
    const Entry entries[] = {{own, self, 0, 0, true},
                             {other, otherLayer, 0, 0, false},
                             {locked, self, 0, 1, false},
                             {attached, self, 1, 0, false}};
    for (const Entry& e : entries) {
      IFramePlankHandler* h = GetPlankX(e.plank, true);
      // Ownership is stored on the plank, membership in the list on the layer. A plank can
      // therefore be listed here and still belong to another layer.
      h->GetRelations().Add(kRelMemberOf, e.owner);
      h->GetParams().SetNum("iElemLocked", e.lockedValue);
      layer.Relations().Add(kRelLayerPlank, e.plank, 0, e.flags);
    }
    // Opened after the relations are in place, because the list is filled from them.
    // ClearForUpdate then works on this list, as the checks below read the result from it.
    maker.List().Open(layer, true, false);
    ASSERT_EQ(maker.List().Planks().size(), 4u);
    // A null zone pointer clears the whole layer. The GUIDs of the removed planks are returned.
    const std::vector<API_Guid> deleted = ClearForUpdate(layer, nullptr);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], own);
    for (const Entry& e : entries) {
      IFramePlankHandler* h = GetPlankX(e.plank, true);
      EXPECT_EQ(h->DeleteState() != kDeleteNone, e.goes);
      bool listed = false;
      for (const PlankRec& r : maker.List().Planks()) listed = listed || r.handler == h;
      // Plank, record and relation go together. A relation left behind would name a plank that is
      // no longer there.
      EXPECT_EQ(listed, !e.goes);
      CFrameRelation rel;
      rel.type = kRelLayerPlank;
      rel.guid = e.plank;
      EXPECT_EQ(layer.Relations().Count(rel), e.goes ? 0u : 1u);
    }
  });
}

// Clearing the changed zones only: of the layer's own planks, the one in a zone goes,
// the locked one in a zone stays, the one outside every zone stays.
TEST_F(LayerPlanks, ClearingTheChangedZonesLeavesALockedPlankInThem) {
  // 3 apart, so that the narrow zone around one plank cannot reach the next.
  const API_Guid inZone = Place(0, {0, 0}), locked = Place(0, {3, 0}), outside = Place(0, {6, 0});
  OnLayer("CORE", [&](CFrameElem& layer, Maker& maker) {
    for (const API_Guid& g : {inZone, locked, outside}) {
      IFramePlankHandler* h = GetPlankX(g, true);
      h->GetRelations().Add(kRelMemberOf, layer.GetGuid());
      h->GetParams().SetNum("iElemLocked", g == locked ? 1 : 0);
      layer.Relations().Add(kRelLayerPlank, g);
    }
    maker.List().Open(layer, true, false);
    ASSERT_EQ(maker.List().Planks().size(), 3u);
    // A zone around each of the first two planks' lines.
    std::vector<CklgeoPoly> zones;
    for (PlankRec& r : maker.List().Planks()) {
      // Fills the record's line from the plank's body; the coordinates read below depend on it.
      r.UpdateFromBody(layer.GetElemCoordGeo());
      if (r.handler->Guid() == outside) continue;
      CklgeoPoly zone;
      // The margin of 0.01 gives the zone an area even where the line runs along an axis and its
      // own box would have no width.
      ASSERT_TRUE(zone.SetRect(std::fmin(r.x1, r.x2) - 0.01, std::fmin(r.y1, r.y2) - 0.01, std::fmax(r.x1, r.x2) + 0.01,
                               std::fmax(r.y1, r.y2) + 0.01));
      zones.push_back(zone);
    }
    ASSERT_EQ(zones.size(), 2u);
    // The locked plank lies in a zone just like the first, so here it is the lock alone that saves
    // it.
    EXPECT_EQ(ClearForUpdate(layer, &zones), std::vector<API_Guid>{inZone});
    EXPECT_EQ(GetPlankX(locked, true)->DeleteState(), kDeleteNone) << "locked: it stays";
    EXPECT_EQ(GetPlankX(outside, true)->DeleteState(), kDeleteNone) << "outside the zones: it stays";
    EXPECT_EQ(maker.List().Planks().size(), 2u);
  });
}

// A plank map double that records what it is told to erase.
struct RecordingPlankMap : IFrameElemPlankMap {
  // Adds to the set instead of replacing it, so it does not matter whether the guids come in one
  // call or several.
  void EraseGuids(const kl::GuidSet& guids) override { erased.insert(guids.begin(), guids.end()); }
  kl::GuidSet erased;
};

// Asks the host itself, not the plank container, so a plank counts as gone only when its deletion
// has reached the model.
bool Exists(const API_Guid& guid) {
  HostElementRecord rec{};
  rec.header.guid = guid;
  return ACAPI_Element_Get(&rec, 0) == NoError;
}

TEST_F(LayerPlanks, ClearingForAnUpdateTakesTheLayersDrawingCopiesAlong) {
  // The layer's own plank with its copy in an element drawing, and a plank attached
  // from another layer whose copy this layer made: both copies go, the attached
  // plank stays, the plank map hears of everything removed.
  const API_Guid own = Place(), ownCopy = Place(), attached = Place(), attachedCopy = Place();
  const API_Guid otherLayer = Place();
  const std::vector<API_Guid> layers = MakeElement("CORE");
  ASSERT_EQ(layers.size(), 1u);
  const API_Guid self = layers[0];
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), self));
              // Writes a relation on the plank given first. A plank points to its copy and the
              // copy to the layer whose drawing it is in, so each pair needs both.
              const auto relate = [](const API_Guid& from, Int32 type, const API_Guid& to) {
                GetPlankX(from, true)->GetRelations().Add(type, to);
              };
              relate(own, kRelMemberOf, self);
              relate(own, kRelDrawingCopy, ownCopy);
              relate(ownCopy, kRelInDrawing, self);
              relate(attached, kRelMemberOf, otherLayer);
              relate(attached, kRelDrawingCopy, attachedCopy);
              // The copy is in this layer's drawing although its plank belongs to another layer.
              // That is why the copy goes and the plank stays.
              relate(attachedCopy, kRelInDrawing, self);
              element.layers[0]->Relations().Add(kRelLayerPlank, own);
              // The flag 1 marks the plank as attached, like the last entry in the test of
              // clearing by owner.
              element.layers[0]->Relations().Add(kRelLayerPlank, attached, 0, 1);
              // Saved so that the second command starts from what is stored in the model, as a
              // real update would.
              element.Save();
            }),
            NoError);
  RecordingPlankMap map;
  std::vector<API_Guid> deleted;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), self));
              CFrameElem& layer = *element.layers[0];
              layer.OpenPlanks(true, false);
              // The two planks only: the drawing copies have no relation from the layer and are
              // not listed.
              ASSERT_EQ(layer.Planks()->Planks().size(), 2u);
              deleted = ClearForUpdate(layer, nullptr, &map);
              ASSERT_EQ(layer.Planks()->Planks().size(), 1u);
              EXPECT_EQ(layer.Planks()->Planks()[0].handler->Guid(), attached);
              // The check with Exists runs after this command, when the deletions have been
              // carried out.
              element.Save();
            }),
            NoError);
  ASSERT_EQ(deleted.size(), 1u);
  // The answer names the layer's planks alone. The copies removed with them are reported to the
  // plank map, which gets all three.
  EXPECT_EQ(deleted[0], own);
  EXPECT_EQ(map.erased, (kl::GuidSet{own, ownCopy, attachedCopy}));
  for (const auto& [guid, exists] : {std::pair<API_Guid, bool>{own, false}, {ownCopy, false}, {attachedCopy, false},
                                     {attached, true}})
    EXPECT_EQ(Exists(guid), exists);
}

}  // namespace
