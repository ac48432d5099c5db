// Planks leaving a layer and carried into a copied layer: a released plank keeps
// the ownership another layer has of it and takes its drawing copies with it; a
// layer's planks copied through one map are made once, mirrored about a mirror
// plane, carried from one layer's frame into another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Core/Lifecycle.hpp"
#include "CorePlanks.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/LayerTransfer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

using elemtest::ElemFixture;

// Tests run releases and copies of planks against a modelled host and read the stored result back.
// The fixture builds a three-layer element whose middle layer, the core, owns the planks, and its
// helpers write or read relations one direction at a time. A test changes the model inside
// Command, where elements are opened, worked on and saved, and then checks records and relations
// after that command has ended. Copies are followed through a CopiedItemMap from source guid to
// clone guid, declared outside the command so that later checks can use it. The last two tests
// need no host and call the frame and marking functions directly.
struct LayerTransfer : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
  }

  // The three-layer element "E1" with two planks on its core layer (index 1).
  void MakeSource() {
    layers = MakeElement("W3");
    ASSERT_EQ(layers.size(), 3u);
    planks = {Place(0, {1, 0.05}), Place(0, {2, 0.05})};
    ASSERT_EQ(elemtest::ListOnCore(layers, planks, "E1"), NoError) << LogText();
  }
  // Opens the element's relations and returns the set by value, so the result stays usable after
  // the local relation object is gone. Each call opens them anew, which lets a test see what an
  // earlier command saved.
  static CFrameRelationSet RelationsOf(const API_Guid& g) {
    CFrameElemRelations r;
    r.OpenGuid(g, false);
    return r.relations;
  }
  // Looks at the relations stored on `from` alone. Ownership is written at both ends, the layer
  // naming the plank and the plank naming the layer, so a test asks once in each direction to
  // prove that both agree.
  static bool Relates(const API_Guid& from, Int32 type, const API_Guid& to) {
    // The set is held in a local so that it outlives the loop over its relations.
    const CFrameRelationSet set = RelationsOf(from);
    for (const auto& [key, r] : set.Relations())
      if (r.type == type && r.guid == to) return true;
    return false;
  }
  // Collects the guids related by one type, in the set's own order. An empty result is how the
  // tests state that no layer owns a plank, or that a layer lists none, whatever the guid would
  // have been.
  static std::vector<API_Guid> Related(const API_Guid& g, Int32 type) {
    std::vector<API_Guid> out;
    const CFrameRelationSet set = RelationsOf(g);
    for (const auto& [key, r] : set.Relations())
      if (r.type == type) out.push_back(r.guid);
    return out;
  }
  bool Alive(const API_Guid& g) {
    // A deleted element can still be found in the database with its flag set, so both a missing
    // element and a flagged one count as gone.
    const SpHost::Element* e = Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
  std::size_t CountTimber() {
    std::size_t n = 0;
    // The type is tested before the object record is read, since that record belongs to object
    // elements. Deleted timber is left out, so the difference between two counts is the number of
    // planks made in between.
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == timber) ++n;
    return n;
  }
  // Relations written straight into stored elements (what earlier commands left).
  void Link(const API_Guid& from, Int32 type, const API_Guid& to) {
    // Writes the relation on `from` alone; a two-way ownership takes two calls with the ends
    // swapped. The command finishes here, so the relation is already stored when the test's next
    // command opens the element.
    ASSERT_EQ(Command([&] {
                CFrameElemRelations r;
                r.OpenGuid(from, false);
                r.relations.Add(type, to);
                ASSERT_EQ(r.Save(true), NoError);
              }),
              NoError)
        << LogText();
  }

  // Both are in creation order: layers[0] is the outer layer, also used to open the whole element,
  // layers[1] the core and layers[2] the third. The checks pair planks[i] with other per-plank
  // data by this index.
  std::vector<API_Guid> layers, planks;
};

// Released from the core, a plank owned by the core alone loses every ownership
// and its drawing copy (whose own relations lead back to the plank: the tree walk
// ends); one that the outer layer owns too keeps that layer.
TEST_F(LayerTransfer, AReleasedPlankKeepsAnotherLayersOwnershipAndTakesItsDrawingCopyWithIt) {
  MakeSource();
  // An ordinary plank plays the drawing copy; the relations linked below are what make it one. It
  // has to be a live element first, or its disappearance would prove nothing.
  const API_Guid copy = Place(0, {1, 9});
  Link(planks[0], kRelDrawingCopy, copy);
  Link(copy, kRelInDrawing, layers[1]);
  Link(copy, kRelProjCopy, planks[0]);  // a cycle back to the plank
  // The second plank gets a second owner, written at both ends, beside the core that already lists
  // it. The first plank keeps the core as its sole owner, so one release loop covers both
  // outcomes.
  Link(layers[0], kRelLayerPlank, planks[1]);
  Link(planks[1], kRelMemberOf, layers[0]);
  // Checks the starting state: without the core's ownership in place, the later check for an empty
  // list would pass even if the release did nothing.
  ASSERT_TRUE(Relates(planks[0], kRelMemberOf, layers[1]));
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              // Opening by the outer layer's guid gives the parent with its layers, and the core
              // is then picked by its own guid. The release must be asked of the core, as it is
              // that layer's ownership that ends.
              CFrameElem& core = *element.FindLayerByGuid(layers[1]);
              core.OpenPlanks(true, false);
              for (const API_Guid& p : planks) EXPECT_TRUE(ReleasePlank(core, *GetPlankX(p, true)));
              // The open list is checked before the save and the stored relations after the
              // command, so a release that changed just one of the two would be caught.
              EXPECT_TRUE(core.Planks()->Planks().empty());
              element.Save();
            }),
            NoError)
      << LogText();
  EXPECT_FALSE(Alive(copy)) << "the drawing copy goes with the release";
  EXPECT_TRUE(Alive(planks[0]));
  EXPECT_TRUE(Related(planks[0], kRelMemberOf).empty());
  // Losing the last owner also clears the group guid in the plank's own header, which a check of
  // relations alone would not show.
  EXPECT_TRUE(IsNullGuid(Record(planks[0]).header.groupGuid));
  EXPECT_TRUE(Relates(planks[1], kRelMemberOf, layers[0])) << "the outer layer still owns it";
  EXPECT_FALSE(Relates(planks[1], kRelMemberOf, layers[1]));
  EXPECT_TRUE(Related(layers[1], kRelLayerPlank).empty());
  EXPECT_TRUE(Relates(layers[0], kRelLayerPlank, planks[1]));
}

// The element's release goes to the layers a drawing copy in the set belongs to.
TEST_F(LayerTransfer, AnElementReleasesOnlyFromTheLayersOfTheGivenDrawings) {
  MakeSource();
  const API_Guid copy = Place(0, {1, 9});
  Link(planks[0], kRelDrawingCopy, copy);
  // The copy is tied to the third layer and to no other. The plank is owned by the core from
  // MakeSource and by the third layer through the two links below, so the drawing alone decides
  // which ownership ends.
  Link(copy, kRelInDrawing, layers[2]);
  Link(layers[2], kRelLayerPlank, planks[0]);
  Link(planks[0], kRelMemberOf, layers[2]);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              IFramePlankHandler& plank = *GetPlankX(planks[0], true);
              // The set is not empty: it holds the other plank, which is no drawing copy of this
              // one. The refused call comes first, while both ownerships stand, so the release
              // that follows starts from an unchanged plank.
              kl::GuidSet none;
              none.insert(planks[1]);
              EXPECT_FALSE(ReleasePlank(element, plank, none)) << "no drawing of the set shows it";
              kl::GuidSet drawings;
              drawings.insert(copy);
              EXPECT_TRUE(ReleasePlank(element, plank, drawings));
              element.Save();
            }),
            NoError)
      << LogText();
  EXPECT_TRUE(Relates(planks[0], kRelMemberOf, layers[1])) << "the core does not show that drawing";
  EXPECT_FALSE(Relates(planks[0], kRelMemberOf, layers[2]));
}

TEST_F(LayerTransfer, CopyingTwiceThroughOneMapMakesEachPlankOnceAndAMirrorPlaneMirrors) {
  MakeSource();
  const std::vector<API_Guid> target = MakeElement("W3", {0, 5, 0});
  // Counted after the target element is made and before the copying, so that the growth checked
  // later comes from the clones alone.
  const std::size_t before = CountTimber();
  CopiedItemMap map;
  std::vector<double> xs;
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              source.OpenPlanks(false, true);
              CFrameElem& from = *source.FindLayerByGuid(layers[1]);
              CFrameElem& to = *copy.FindLayerByGuid(target[1]);
              // The first pass enters both planks in the map, and the second finds them there and
              // makes nothing. Two planks and two passes therefore give two clones, not four, in
              // the list, the map and the timber count.
              for (int i = 0; i < 2; ++i)
                CopyPlanksTo(GetOpEnvX().Context(), from, to, map, SPlankCopyHow{}, source, nullptr);
              EXPECT_EQ(to.Planks()->Planks().size(), 2u);
              copy.Save();
            }),
            NoError)
      << LogText();
  EXPECT_EQ(CountTimber(), before + 2);
  ASSERT_EQ(map.size(), 2u);
  for (std::size_t i = 0; i < planks.size(); ++i) {
    const API_Guid clone = map.at(planks[i]);
    EXPECT_TRUE(Relates(target[1], kRelLayerPlank, clone));
    EXPECT_TRUE(Relates(clone, kRelMemberOf, target[1]));
    // The clone starts with the target layer as owner. Had the source's ownership relation been
    // carried over, the clone would belong to two elements at once.
    EXPECT_FALSE(Relates(clone, kRelMemberOf, layers[1]));
    EXPECT_NEAR(Record(clone).object.pos.y - Record(planks[i]).object.pos.y, 5, 1e-9) << "moved with the layer";
  }

  // Mirrored about the plane x = 10, into the third layer of the copy.
  CPlanePoly mirror;
  // The plane equation 1·x + 0·y + 0·z − 10 = 0 holds at x = 10, so a point at x goes to 20 − x: 1
  // becomes 19 and 3 becomes 17.
  mirror.plane = PlaneEq{1, 0, 0, -10};
  // A fresh map is needed. The first one already holds both planks, so copying through it would
  // make no mirrored clones.
  CopiedItemMap mirrored;
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              source.OpenPlanks(false, true);
              SPlankCopyHow how;
              // The request holds a pointer to the plane, so the plane has to live until the
              // copying is done; it is declared outside the command.
              how.mirror = &mirror;
              CopyPlanksTo(GetOpEnvX().Context(), *source.FindLayerByGuid(layers[1]), *copy.FindLayerByGuid(target[2]),
                           mirrored, how, source, nullptr);
              copy.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(mirrored.size(), 2u);
  ASSERT_EQ(Command([&] {
              for (std::size_t i = 0; i < planks.size(); ++i) {
                CFramePlankFrame a, b;
                GetPlankX(planks[i], true)->GetBottomLine3D(a);
                GetPlankX(mirrored.at(planks[i]), true)->GetBottomLine3D(b);
                // Mirroring swaps which end lies lower in x, so the clone's lowest x is checked
                // against the source's highest. Ends at 1 and 3 land at 19 and 17, and 17 is 20 −
                // 3.
                EXPECT_NEAR(std::min(b.S.x, b.E.x), 20 - std::max(a.S.x, a.E.x), 1e-6);
                EXPECT_NEAR(std::max(b.S.x, b.E.x), 20 - std::min(a.S.x, a.E.x), 1e-6);
                // The target stands 5 away in y, yet y stays the source's: with a mirror plane the
                // clone's place comes from the reflection and not from the move between the
                // layers.
                EXPECT_NEAR(b.S.y, a.S.y, 1e-6);
              }
            }),
            NoError);
}

// A copy turned a quarter round: its clones turn with it (they stayed where their
// sources were when only a moved copy was followed).
TEST_F(LayerTransfer, ATurnedCopysClonesTurnWithIt) {
  MakeSource();
  const std::vector<API_Guid> target = MakeElement("W3", {20, 0, 0}, {0, 1, 0});
  CopiedItemMap map;
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              source.OpenPlanks(false, true);
              CopyPlanksTo(GetOpEnvX().Context(), *source.FindLayerByGuid(layers[1]), *copy.FindLayerByGuid(target[1]),
                           map, SPlankCopyHow{}, source, nullptr);
              copy.Save();
            }),
            NoError)
      << LogText();
  // The size is asserted before the lookups below, because `at` throws for a plank that is not in
  // the map.
  ASSERT_EQ(map.size(), 2u);
  ASSERT_EQ(Command([&] {
              // Both elements are opened again in a new command, so the comparison reads saved
              // clones and not the objects the copying left in memory.
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              const CFrameElemGeo& from = source.FindLayerByGuid(layers[1])->ModelGeo();
              const CFrameElemGeo& to = copy.FindLayerByGuid(target[1])->ModelGeo();
              for (const API_Guid& p : planks) {
                CFramePlankFrame a, b;
                GetPlankX(p, true)->GetBottomLine3D(a);
                GetPlankX(map.at(p), true)->GetBottomLine3D(b);
                // The same place in each layer's own axes.
                for (const auto& [pa, pb] : {std::pair{a.S, b.S}, std::pair{a.E, b.E}}) {
                  // The offset from the layer's origin, projected on its axes, gives the point's
                  // place within the layer. An offset of {2, 0, 0} along an x axis {1, 0, 0} and
                  // one of {0, 2, 0} along {0, 1, 0} both give 2, so a clone that turned with its
                  // layer compares equal.
                  const Vec3D da = pa - from.origin, db = pb - to.origin;
                  EXPECT_NEAR(da.x * from.xAxis.x + da.y * from.xAxis.y + da.z * from.xAxis.z,
                              db.x * to.xAxis.x + db.y * to.xAxis.y + db.z * to.xAxis.z, 1e-6);
                  EXPECT_NEAR(da.x * from.yAxis.x + da.y * from.yAxis.y + da.z * from.yAxis.z,
                              db.x * to.yAxis.x + db.y * to.yAxis.y + db.z * to.yAxis.z, 1e-6);
                }
              }
            }),
            NoError);
}

// A board copied into a layer turned a quarter round is placed anew from its frame
// carried into that layer (a move alone would leave it where its source is): its
// face's corners stand where the source's do, each in its own layer's axes.
TEST_F(LayerTransfer, ATurnedCopysBoardIsPlacedInItsLayer) {
  LoadBoards(SP_BOARD_PART);
  MakeSource();
  // The board lies on the outer layer, so this test copies from layers[0] to target[0] and not
  // between the cores.
  const API_Guid board = MakeLayerSheet(layers[0]);
  ASSERT_NE(board, API_Guid{}) << LogText();
  const std::vector<API_Guid> target = MakeElement("W3", {20, 0, 0}, {0, 1, 0});
  CopiedItemMap map;
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              source.OpenPlanks(false, true);
              CopyPlanksTo(GetOpEnvX().Context(), *source.FindLayerByGuid(layers[0]), *copy.FindLayerByGuid(target[0]),
                           map, SPlankCopyHow{}, source, nullptr);
              copy.Save();
            }),
            NoError)
      << LogText();
  // Looks for the board by its guid instead of checking the map's size, which leaves open what
  // else the copying entered.
  ASSERT_EQ(map.count(board), 1u) << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              const CFrameElemGeo& from = source.FindLayerByGuid(layers[0])->ModelGeo();
              const CFrameElemGeo& to = copy.FindLayerByGuid(target[0])->ModelGeo();
              auto* sa = dynamic_cast<CFrameBoardPanel*>(GetElemX(board, kElemKindBoard));
              auto* sb = dynamic_cast<CFrameBoardPanel*>(GetElemX(map.at(board), kElemKindBoard));
              // The cast gives null for an element that is not a board panel, so both are checked
              // before their planes are used.
              ASSERT_TRUE(sa != nullptr && sb != nullptr);
              // Unlike the plank test above, this includes the normal. A board with the right
              // outline but on the wrong side or depth of the layer would differ in the third
              // value.
              const auto local = [](const CFrameElemGeo& g, const Vec3D& p) {
                const Vec3D d = p - g.origin;
                return Vec3D{d.x * g.xAxis.x + d.y * g.xAxis.y + d.z * g.xAxis.z,
                             d.x * g.yAxis.x + d.y * g.yAxis.y + d.z * g.yAxis.z,
                             d.x * g.normal.x + d.y * g.normal.y + d.z * g.normal.z};
              };
              // The corners are given in the board's own plane and taken to the model by each
              // board's own plane. Corners that do not lie on one line fix the turn as well as the
              // place, so a board that was moved but not turned fails.
              for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}) {
                const Vec3D pa = local(from, sa->PlanePoly().PlaneToWorld(x, y));
                const Vec3D pb = local(to, sb->PlanePoly().PlaneToWorld(x, y));
                EXPECT_NEAR(pa.x, pb.x, 1e-6) << x << ", " << y;
                EXPECT_NEAR(pa.y, pb.y, 1e-6) << x << ", " << y;
                EXPECT_NEAR(pa.z, pb.z, 1e-6) << x << ", " << y;
              }
            }),
            NoError);
}

// Copies join the target's list through its plank maker (their records get their
// outlines there): two studs standing closer than the core's stud clearance and two
// on top of each other are all listed, none marked for deletion, each where its
// source stands in its layer.
TEST_F(LayerTransfer, CopiesJoinThroughTheMakerWhoseChecksNeitherMoveNorRefuseThem) {
  std::string catalogue = elemtest::kCatalogue;
  const std::string core = R"(<layer thickness="0.145"/>)";
  // The catalogue text must contain the core's layer line exactly as written above: if the search
  // finds nothing, `replace` throws and the test stops instead of running without a clearance.
  catalogue.replace(catalogue.find(core), core.size(), R"(<layer thickness="0.145" studmindist="0.3"/>)");
  WriteCatalogue(catalogue);
  layers = MakeElement("W3");
  ASSERT_EQ(layers.size(), 3u);
  // 1.0 and 1.2 stand 0.2 apart, under the clearance of 0.3, and the two at 3.0 coincide. The same
  // numbers serve as the expected places, by index.
  const double xs[] = {1.0, 1.2, 3.0, 3.0};
  for (const double x : xs) planks.push_back(Place(0, {x, 0.05}));
  // Studs upright in the core's plane (along its y), as its maker stands them.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              const CFrameElemGeo& geo = element.FindLayerByGuid(layers[1])->GetElemCoordGeo();
              for (std::size_t i = 0; i < planks.size(); ++i) {
                auto* stud = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(planks[i], true));
                ASSERT_NE(stud, nullptr);
                stud->SetBegEnd(geo.ToModel(xs[i], 0), geo.ToModel(xs[i], 2.4), geo.normal, false);
                stud->SaveElem(true, false);
              }
            }),
            NoError)
      << LogText();
  // Listed after the studs have been stood upright and saved, so that the core takes them in at
  // their final places.
  ASSERT_EQ(elemtest::ListOnCore(layers, planks, "E1"), NoError) << LogText();
  const std::vector<API_Guid> target = MakeElement("W3", {0, 5, 0});
  CopiedItemMap map;
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), target[0]));
              source.OpenPlanks(false, true);
              CFrameElem& from = *source.FindLayerByGuid(layers[1]);
              CFrameElem& to = *copy.FindLayerByGuid(target[1]);
              CFrameLayerPlanks maker(to);
              // Confirms that the edited catalogue reached the target layer. With no clearance in
              // force, the copies would keep their places without proving anything.
              ASSERT_NEAR(maker.GetStudMinDist(), 0.3, 1e-12) << "the clearance the copies do not keep";
              CopyPlanksTo(GetOpEnvX().Context(), from, to, map, SPlankCopyHow{}, source, nullptr);
              const auto& listed = to.Planks()->Planks();
              ASSERT_EQ(listed.size(), 4u);
              for (std::size_t i = 0; i < listed.size(); ++i) {
                EXPECT_TRUE(listed[i].hasOutline) << i << ": taken in by the maker";
                // In the layer's coordinates an upright stud has the same x at both ends.
                // Comparing with xs[i] also requires the list to keep the source order; 1.2 would
                // fail if the clearance had pushed it to 1.3.
                EXPECT_NEAR(listed[i].x1, xs[i], 1e-6) << i;
                EXPECT_NEAR(listed[i].x2, xs[i], 1e-6) << i;
                EXPECT_EQ(listed[i].handler->DeleteState(), kDeleteNone) << i;
              }
              copy.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(map.size(), 4u);
  for (std::size_t i = 0; i < planks.size(); ++i) {
    EXPECT_TRUE(Relates(target[1], kRelLayerPlank, map.at(planks[i]))) << i;
    // The target is moved along y alone, so x in the model must equal the source's to the last
    // digits.
    EXPECT_NEAR(Record(map.at(planks[i])).object.pos.x, Record(planks[i]).object.pos.x, 1e-9) << i;
  }
}

// The suite has its own name because googletest does not let a plain TEST share a suite with tests
// that use a fixture.
TEST(LayerTransferFrames, APlanksFrameIsCarriedFromOneLayerIntoAnother) {
  CFrameElemGeo from, to;
  from.origin = {1, 2, 0};
  // The target layer turned a quarter round the vertical and standing elsewhere.
  to.origin = {10, 0, 3};
  to.xAxis = {0, 1, 0};
  to.yAxis = {-1, 0, 0};
  to.normal = {0, 0, 1};
  CFramePlankFrame plank;
  plank.S = {2, 2, 0};
  plank.E = {2, 4, 0};
  plank.X = {0, 1, 0};
  plank.Z = {0, 0, 1};
  // Begin lies {1, 0, 0} from the source origin; 1 along the target's x axis {0, 1, 0} plus its
  // origin {10, 0, 3} gives {10, 1, 3}. End lies {1, 2, 0} away, so 2 along {-1, 0, 0} is added
  // and gives {8, 1, 3}. Axis and up are directions: they turn, but the origins do not enter.
  const SPlankTransfer t = TransformPlankFrameTo(from, to, plank);
  const struct {
    const char* name;
    FrameVec got, want;
  } cases[] = {
      {"begin", t.begin, {10, 1, 3}},
      {"end", t.end, {8, 1, 3}},
      {"axis", t.axis, {-1, 0, 0}},
      {"up", t.up, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.got.x, c.want.x, 1e-12);
    EXPECT_NEAR(c.got.y, c.want.y, 1e-12);
    EXPECT_NEAR(c.got.z, c.want.z, 1e-12);
  }
}

TEST(LayerTransferFrames, OnlyAnElementNamedByASingleRelationIsMarked) {
  GS::Guid a, b, c;
  a.time_low = 1;
  b.time_low = 2;
  c.time_low = 3;
  SFrameCopyContext context;
  // One relation for the first guid, two for the second and no entry for the third: the three
  // cases the marking has to tell apart.
  context.relations[a] = {CFrameRelation{}};
  context.relations[b] = {CFrameRelation{}, CFrameRelation{}};
  // A flag is already set here, so the later check shows that marking adds its bit and keeps what
  // was there.
  context.entries[a] = 0x1;
  context.entries[b] = 0;
  std::vector<API_Guid> list;
  EXPECT_TRUE(MarkSingleRelation(context, a, list));
  EXPECT_FALSE(MarkSingleRelation(context, b, list));
  EXPECT_FALSE(MarkSingleRelation(context, c, list)) << "not in the map";
  EXPECT_EQ(context.entries[a], 0x1u | kCopySingleRelation);
  EXPECT_EQ(context.entries[b], 0u);
  // The refused calls must leave the list alone too, so it holds the one marked guid.
  EXPECT_EQ(list, (std::vector<API_Guid>{a}));
}

}  // namespace
