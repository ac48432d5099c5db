// Layer objects the user copies in the host: the follow-up makes the copies of all
// layers of one element into a new element with its own relations and planks, and
// leaves a copy it cannot relink unlinked, logged and selected; the source is
// never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Core/Lifecycle.hpp"
#include "CorePlanks.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/ElemCopy.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemFixture;

struct ElemCopy : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
  }
  void TearDown() override {
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
    ElemFixture::TearDown();
  }

  // The three-layer element "E1" with two planks on its core layer (index 1).
  void MakeSource() {
    layers = MakeElement("W3");
    ASSERT_EQ(layers.size(), 3u);
    planks = {Place(0, {1, 0.05}), Place(0, {2, 0.05})};
    ASSERT_EQ(elemtest::ListOnCore(layers, planks, "E1"), NoError);
    for (const API_Guid& g : Sources()) before.push_back(Bytes(g));
  }
  std::vector<API_Guid> Sources() const {
    std::vector<API_Guid> all = layers;
    all.insert(all.end(), planks.begin(), planks.end());
    return all;
  }
  // An element as stored: its record and its data blocks.
  std::string Bytes(const API_Guid& g) {
    const SpHost::Element* e = Host().Db().Find(g);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return std::string();
    std::string out(reinterpret_cast<const char*>(&e->rec), sizeof e->rec);
    for (const auto& [name, block] : e->userData()) out += name + std::string(block.bytes.begin(), block.bytes.end());
    return out;
  }
  void ExpectSourceUntouched() {
    const std::vector<API_Guid> all = Sources();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string now = Bytes(all[i]);
      std::size_t d = 0;
      while (d < now.size() && d < before[i].size() && now[d] == before[i][d]) ++d;
      EXPECT_TRUE(now == before[i]) << "source element " << i << " differs at " << d << " of " << now.size() << "/" << before[i].size();
    }
  }
  static CFrameRelationSet RelationsOf(const API_Guid& g) {
    CFrameElemRelations r;
    r.OpenGuid(g, false);
    return r.relations;
  }
  static std::vector<API_Guid> Related(const API_Guid& g, Int32 type) {
    std::vector<API_Guid> out;
    const CFrameRelationSet relations = RelationsOf(g);
    for (const auto& [key, r] : relations.Relations())
      if (r.type == type) out.push_back(r.guid);
    return out;
  }
  static std::string IdOf(const API_Guid& layer) {
    std::string id;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), layer);
                id = element.GetId();
              }),
              NoError);
    return id;
  }
  bool Selected(const API_Guid& g) {
    const auto& s = Host().Db().selection;
    return std::find(s.begin(), s.end(), g) != s.end();
  }
  std::size_t CountTimber() {
    std::size_t n = 0;
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == timber) ++n;
    return n;
  }
  SpHost::EditStep DragStep(const std::vector<API_Guid>& guids, double dy) {
    SpHost::EditStep s;
    s.kind = SpHost::EditStep::DragCopy;
    s.guids = guids;
    s.offset = {0, dy, 0};
    return s;
  }

  std::vector<API_Guid> layers, planks;
  std::vector<std::string> before;
};

TEST_F(ElemCopy, ThreeLayersCopiedBecomeOneNewElementWithItsOwnPlanks) {
  MakeSource();
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(layers, {0, 3, 0}, &made), NoError);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(IdOf(made[0]), "E1 - Copy");
  // 4003 among the copies only, one group of their own.
  for (const API_Guid& copy : made) {
    std::vector<API_Guid> linked = Related(copy, kRelLayerLayer);
    EXPECT_EQ(linked.size(), 2u);
    for (const API_Guid& other : linked)
      EXPECT_NE(std::find(made.begin(), made.end(), other), made.end()) << "a copy links only copies";
    EXPECT_FALSE(IsNullGuid(Record(copy).header.groupGuid));
    EXPECT_EQ(Record(copy).header.groupGuid, Record(made[0]).header.groupGuid);
    EXPECT_NE(Record(copy).header.groupGuid, Record(layers[0]).header.groupGuid);
  }
  // The core's copy has planks of its own, moved with it.
  std::vector<API_Guid> coreCopy;
  for (const API_Guid& copy : made)
    if (!Related(copy, kRelLayerPlank).empty()) coreCopy = Related(copy, kRelLayerPlank);
  ASSERT_EQ(coreCopy.size(), 2u);
  std::vector<double> ys;
  for (const API_Guid& p : coreCopy) {
    EXPECT_EQ(std::find(planks.begin(), planks.end(), p), planks.end()) << "a clone, not the source's plank";
    ys.push_back(Record(p).object.pos.y);
    const std::vector<API_Guid> owners = Related(p, kRelMemberOf);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_NE(std::find(made.begin(), made.end(), owners[0]), made.end());
  }
  for (double y : ys) EXPECT_NEAR(y, 3.05, 1e-9);
  EXPECT_EQ(CountTimber(), 4u);
  ExpectSourceUntouched();
}

// A copy's layers keep the stored placement of the layers they copy: the anchor
// side, the offsets and the default angle of each.
TEST_F(ElemCopy, ACopyKeepsItsLayersAnchorSideAndOffsets) {
  MakeSource();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              for (std::size_t i = 0; i < element.layers.size(); ++i) {
                CFrameElemSettings& s = element.layers[i]->Data().settings;
                s.sourceAnchorWall = 2;  // the wall's second face
                s.sourceOffset = 0.03;
                s.sourceOffset2 = 0.1 * double(i);
                s.defaultAngle = 1.5;
              }
              element.Save();
            }),
            NoError);
  before.clear();
  for (const API_Guid& g : Sources()) before.push_back(Bytes(g));
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(layers, {0, 3, 0}, &made), NoError) << LogText();
  ASSERT_EQ(made.size(), 3u);
  ASSERT_EQ(Command([&] {
              CFrameElemParent source, copy;
              ASSERT_TRUE(source.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_TRUE(copy.Open(GetOpEnvX().Context(), made[0]));
              ASSERT_EQ(copy.layers.size(), source.layers.size());
              for (std::size_t i = 0; i < copy.layers.size(); ++i) {
                SCOPED_TRACE(i);
                const CFrameElemSettings& c = copy.layers[i]->Data().settings;
                const CFrameElemSettings& s = source.layers[i]->Data().settings;
                EXPECT_EQ(c.sourceAnchorWall, 2);
                EXPECT_EQ(c.sourceAnchorWall, s.sourceAnchorWall);
                EXPECT_DOUBLE_EQ(c.sourceOffset, s.sourceOffset);
                EXPECT_DOUBLE_EQ(c.sourceOffset2, s.sourceOffset2);
                EXPECT_DOUBLE_EQ(c.defaultAngle, s.defaultAngle);
              }
            }),
            NoError);
  ExpectSourceUntouched();
}

// The copy's planks keep their relations among themselves: the first plank names the
// second (the only relation naming it) and a neighbour's plank outside the copy. The
// first plank's copy names the second plank's copy; the relation naming the
// neighbour is left with the source, whose planks and the neighbour are not written.
TEST_F(ElemCopy, RelationsAmongTheCopiedPlanksFollowTheCopyAndANeighbourIsLeft) {
  constexpr Int32 kAnyRelation = 9001;  // a relation of a kind the copy does not know
  MakeSource();
  const API_Guid neighbour = Place(0, {6, 6});
  ASSERT_EQ(Command([&] {
              IFramePlankHandler* first = GetPlankX(planks[0], true);
              ASSERT_NE(first, nullptr);
              first->GetRelations().Add(kAnyRelation, planks[1], 3, 0, 0);
              first->GetRelations().Add(kAnyRelation, neighbour);
              first->SaveElem(true, false);
            }),
            NoError);
  before.clear();
  for (const API_Guid& g : Sources()) before.push_back(Bytes(g));
  const std::string neighbourBefore = Bytes(neighbour);

  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(layers, {0, 3, 0}, &made), NoError) << LogText();
  std::vector<API_Guid> coreCopy;
  for (const API_Guid& copy : made)
    if (!Related(copy, kRelLayerPlank).empty()) coreCopy = Related(copy, kRelLayerPlank);
  ASSERT_EQ(coreCopy.size(), 2u);
  if (Record(coreCopy[0]).object.pos.x > Record(coreCopy[1]).object.pos.x) std::swap(coreCopy[0], coreCopy[1]);
  EXPECT_EQ(Related(coreCopy[0], kAnyRelation), std::vector<API_Guid>{coreCopy[1]})
      << "the second plank's copy, not the source's plank nor the neighbour";
  const CFrameRelationSet copyRelations = RelationsOf(coreCopy[0]);
  for (const auto& [key, r] : copyRelations.Relations()) {
    if (r.type == kAnyRelation) {
      EXPECT_EQ(r.flag1, 3) << "its flags as they were";
    }
  }
  EXPECT_TRUE(Related(coreCopy[1], kAnyRelation).empty());
  EXPECT_EQ(Related(planks[0], kAnyRelation).size(), 2u) << "the source keeps both";
  EXPECT_EQ(Bytes(neighbour), neighbourBefore) << "the neighbour is not written";
  ExpectSourceUntouched();
}

TEST_F(ElemCopy, ACopyThatCannotBeRelinkedIsLeftUnlinkedLoggedAndSelected) {
  struct Case {
    const char* name;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"two of three layers", "Cannot find all layers from copied element - please undo and select all composite "
                              "layers (source element ID=E1, layer=L-IN)"},
      {"copied twice in one edit", "Found more than one new version of copied element"},
      {"pasted", "pasted"},
  };
  MakeSource();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<API_Guid> made;
    const std::string which = c.name;
    if (which == "two of three layers") {
      ASSERT_EQ(Host().UserDragCopy({layers[0], layers[1]}, {0, 3, 0}, &made), NoError);
    } else if (which == "pasted") {
      ASSERT_EQ(Host().UserPaste(layers, {0, 3, 0}, &made), NoError);
    } else {
      ASSERT_EQ(Host().UserEdit("Drag a Copy", {DragStep(layers, 3), DragStep(layers, 6)}, &made), NoError);
    }
    ASSERT_FALSE(made.empty());
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    for (const API_Guid& copy : made) {
      for (Int32 type : {kRelLayerPlank, kRelLayerLayer, kRelLayerBoard, kRelLayerFrame})
        EXPECT_TRUE(Related(copy, type).empty()) << "relation " << type << " kept";
      EXPECT_TRUE(Selected(copy));
    }
    ExpectSourceUntouched();
  }
  EXPECT_EQ(CountTimber(), 2u) << "no plank cloned for an unlinked copy";
}

TEST_F(ElemCopy, LayersCopiedWithTheirPlanksGiveEachPlankOnce) {
  MakeSource();
  std::vector<API_Guid> all = layers;
  all.insert(all.end(), planks.begin(), planks.end());
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(all, {0, 3, 0}, &made), NoError);
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(CountTimber(), 4u) << "the user's plank copies are the new element's, none cloned";
  const std::vector<API_Guid> plankCopies(made.begin() + 3, made.end());
  std::vector<API_Guid> listed;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<API_Guid> p = Related(made[i], kRelLayerPlank);
    listed.insert(listed.end(), p.begin(), p.end());
  }
  std::sort(listed.begin(), listed.end(), kl::GuidLess());
  std::vector<API_Guid> expected = plankCopies;
  std::sort(expected.begin(), expected.end(), kl::GuidLess());
  EXPECT_EQ(listed, expected);
  for (const API_Guid& p : plankCopies) {
    const std::vector<API_Guid> owners = Related(p, kRelMemberOf);
    ASSERT_EQ(owners.size(), 1u) << "attached to the copy only, never to the source";
    EXPECT_NE(std::find(made.begin(), made.begin() + 3, owners[0]), made.begin() + 3);
  }
  ExpectSourceUntouched();
}

// The follow-up of a drag copy of a whole element with its planks cloned: either
// the new element lands whole or the model stays as the user's copy left it.
TEST_F(ElemCopy, ADragCopysFollowUpIsAllOrNothing) {
  MakeSource();
  Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);  // the follow-up is the sweep's
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(layers, {0, 3, 0}, &made), NoError);
  ASSERT_EQ(made.size(), layers.size());
  AllowFaults();
  Sweep([&] {
    // The records as the host's notifications leave them in the add-on's handler,
    // which also hears of the planks the relink makes.
    CFrameChangeHandler& changes = Settings().ChangeHandler();
    changes.Clear();
    for (std::size_t i = 0; i < made.size(); ++i) {
      HostElementRecord copy{}, source{};
      if (kl::GetElemByGuid(0, made[i], copy) != NoError || kl::GetElemByGuid(0, layers[i], source) != NoError) {
        changes.Clear();
        return false;
      }
      HostElementMemo memo{};
      CFrameNotifyRecord notify;
      notify.code = HostEvent::Copied;
      notify.previous = &source;
      notify.memo = &memo;
      changes.AddChange(copy, notify, kChangeCodeNew);
    }
    const GSErrCode err = Command([&] {
      changes.BuildProjMap();
      RelinkCopiedLayers(GetOpEnvX().Context(), changes);
    });
    changes.Clear();  // the records' memos go with the run
    return err == NoError;
  });
}

// The centre of a plank's solid.
FrameVec PlankCentre(const API_Guid& plank) {
  FrameVec centre{};
  EXPECT_EQ(ElemFixture::Command([&] {
              CFramePlankFrame f;
              ElemFixture::Timber(GetPlankX(plank, true)).Placement().CalcPlankFrame(f);
              centre = (f.S + f.E) * 0.5 + f.Z * (f.H / 2);
            }),
            NoError);
  return centre;
}

// The host's mirror with its copy option: the copies become one new element named
// " - Mirrored", whose planks are the source's mirrored in the same plane.
TEST_F(ElemCopy, AMirrorCopyMakesOneMirroredElementWithMirroredPlanks) {
  MakeSource();
  std::vector<FrameVec> centres;
  for (const API_Guid& p : planks) centres.push_back(PlankCentre(p));
  std::vector<API_Guid> made;
  // The vertical plane y = 5.
  ASSERT_EQ(Host().UserMirrorCopy(layers, {0, 5}, {1, 0}, &made), NoError);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(IdOf(made[0]), "E1 - Mirrored");
  for (const API_Guid& copy : made)
    for (const API_Guid& other : Related(copy, kRelLayerLayer))
      EXPECT_NE(std::find(made.begin(), made.end(), other), made.end()) << "a copy links only copies";
  std::vector<API_Guid> clones;
  for (const API_Guid& copy : made)
    for (const API_Guid& p : Related(copy, kRelLayerPlank)) clones.push_back(p);
  ASSERT_EQ(clones.size(), 2u);
  EXPECT_EQ(CountTimber(), 4u);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const FrameVec want{centres[i].x, 10 - centres[i].y, centres[i].z};
    double nearest = 1e9;
    for (const API_Guid& c : clones) nearest = std::min(nearest, (PlankCentre(c) - want).Length());
    EXPECT_NEAR(nearest, 0, 1e-6) << "plank " << i << " mirrored in y = 5";
  }
  ExpectSourceUntouched();
}

struct Box3 {
  double xMin, yMin, zMin, xMax, yMax, zMax;
};

// The world box of a board's outline (its face).
Box3 BoardFaceBox(const API_Guid& guid) {
  Box3 out{1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
  EXPECT_EQ(ElemFixture::Command([&] {
              auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(guid, kElemKindBoard));
              ASSERT_NE(board, nullptr);
              KlgeoBox box;
              board->Outline().GetVertexBounds(box);
              for (const double x : {box.xMin, box.xMax})
                for (const double y : {box.yMin, box.yMax}) {
                  const Vec3D p = board->PlanePoly().PlaneToWorld(x, y);
                  out.xMin = std::min(out.xMin, p.x), out.xMax = std::max(out.xMax, p.x);
                  out.yMin = std::min(out.yMin, p.y), out.yMax = std::max(out.yMax, p.y);
                  out.zMin = std::min(out.zMin, p.z), out.zMax = std::max(out.zMax, p.z);
                }
            }),
            NoError);
  return out;
}

// A board of the source's outer layer in a mirror copy: the copy's outer layer owns
// a clone of it, mirrored in the copy's plane; the source's board stays.
TEST_F(ElemCopy, AMirrorCopysBoardIsMirroredInItsPlane) {
  LoadBoards(SP_BOARD_PART);
  MakeSource();
  const API_Guid board = MakeLayerSheet(layers[0]);
  ASSERT_NE(board, API_Guid{}) << LogText();
  before.clear();
  for (const API_Guid& g : Sources()) before.push_back(Bytes(g));
  const std::string boardBefore = Bytes(board);
  const Box3 source = BoardFaceBox(board);

  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserMirrorCopy(layers, {0, 5}, {1, 0}, &made), NoError);  // the plane y = 5
  ASSERT_EQ(made.size(), 3u);
  const std::vector<API_Guid> boards = Related(made[0], kRelLayerBoard);
  ASSERT_EQ(boards.size(), 1u) << LogText();
  EXPECT_NE(boards[0], board);
  EXPECT_EQ(Related(boards[0], kRelMemberOf), std::vector<API_Guid>{made[0]});
  const Box3 mirrored = BoardFaceBox(boards[0]);
  EXPECT_NEAR(mirrored.xMin, source.xMin, 1e-6);
  EXPECT_NEAR(mirrored.xMax, source.xMax, 1e-6);
  EXPECT_NEAR(mirrored.zMin, source.zMin, 1e-6);
  EXPECT_NEAR(mirrored.zMax, source.zMax, 1e-6);
  // The face may be the board's other side: within its thickness of the mirror image.
  EXPECT_NEAR(mirrored.yMin + mirrored.yMax, 20 - (source.yMin + source.yMax), 2 * 0.012 + 1e-6);
  EXPECT_EQ(Bytes(board), boardBefore);
  ExpectSourceUntouched();
}

// The mirror copy's follow-up is all or nothing: the batch's records and its
// mirror, as the host hands them over, run under every fault.
TEST_F(ElemCopy, AMirrorCopysFollowUpIsAllOrNothing) {
  MakeSource();
  Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);  // the follow-up is the sweep's
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserMirrorCopy(layers, {0, 5}, {1, 0}, &made), NoError);
  ASSERT_EQ(made.size(), layers.size());
  HostEditTransformation mirror{};
  mirror.typeID = HostEditCode::Mirror;
  mirror.withCopy = 1;
  mirror.origin = {0, 5, 0};
  mirror.direction = {1, 0};
  AllowFaults();
  Sweep([&] {
    CFrameChangeHandler& changes = Settings().ChangeHandler();
    changes.Clear();
    for (std::size_t i = 0; i < made.size(); ++i) {
      HostElementRecord copy{}, source{};
      if (kl::GetElemByGuid(0, made[i], copy) != NoError || kl::GetElemByGuid(0, layers[i], source) != NoError) {
        changes.Clear();
        return false;
      }
      HostElementMemo memo{};
      CFrameNotifyRecord notify;
      notify.code = HostEvent::Copied;
      notify.previous = &source;
      notify.memo = &memo;
      changes.AddChange(copy, notify, kChangeCodeNew);
    }
    CFrameOpEnv env;
    env.transformation = &mirror;
    const GSErrCode err = RunEnvCommand(env, false, [&] {
      changes.BuildProjMap();
      RelinkCopiedLayers(env.Context(), changes);
    }, true);
    changes.Clear();
    return err == NoError;
  });
}

}  // namespace
