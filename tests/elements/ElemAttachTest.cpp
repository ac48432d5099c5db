// Attaching planks made outside generation to element layers: the layers a relation
// set names, the master's listing, projection copies beside the sibling's (reused
// when one lies there), refused planks left as they were, and a user's copy of an
// element's stud joining the element in the follow-up of the drag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemAttach.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "Plank/UpdatePlank.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

struct ElemAttachTest : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // The catalogue's types with the plank settings (planks under 0.1 are refused).
    std::string catalogue = elemtest::kCatalogue;
    catalogue.insert(catalogue.find("<elemtypes>"), R"(<settings><plank><misc minlen="0.1"/></plank></settings>)");
    WriteCatalogue(catalogue);
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) part.params.push_back(SpHost::TextParam("iElemGroup", u""));
  }
  void TearDown() override {
    AttachToLayersEntry() = nullptr;
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
    ElemFixture::TearDown();
  }

  // Runs the work in one command on the opened element of the layer.
  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      work(element);
    });
  }
  // Studs of 45 × 95 standing on the layer at the element x values, saved with it.
  std::vector<API_Guid> Studs(const API_Guid& layerGuid, const std::vector<double>& xs) {
    std::vector<API_Guid> made;
    EXPECT_EQ(OnElement(layerGuid,
                        [&](CFrameElemParent& element) {
                          CFrameElem& layer = *element.FindLayerByGuid(layerGuid);
                          CFrameLayerPlanks maker(layer);
                          for (const double x : xs) {
                            SPlankRequest request;
                            request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                            ASSERT_NE(maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request), nullptr);
                          }
                          SaveChangedPlanks(GetOpEnvX().Context(), layer);
                          element.Save();
                          for (const PlankRec& p : layer.Planks()->Planks()) made.push_back(p.handler->Guid());
                        }),
              NoError)
        << LogText();
    return made;
  }
  // A user's copy of the plank moved by (dx, dy, dz), made in the model. The layers
  // here lie with their x up the model's z: studs along the wall lie level.
  API_Guid UserCopy(const API_Guid& of, double dx, double dy = 0, double dz = 0, bool keepRelations = false) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                auto& source = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(of, true));
                auto& copy =
                    dynamic_cast<CFramePlankHandlerPlank&>(GetOpEnvX().GetContainer().Add(source.Duplicate(0)));
                const CFramePlankBody body(&copy);
                const FrameVec d{dx, dy, dz};
                copy.SetBegEnd(body.frame.S + d, body.frame.E + d, body.frame.Z, false);
                if (!keepRelations) copy.GetRelations().Clear();
                copy.SaveElem(true, false);
                made = copy.Guid();
              }),
              NoError);
    return made;
  }
  // A drawing's free-view copy of the plank, seen along the layer's normal, placed at
  // (x, y) of the drawing: 1002 from the plank, 2000 to it and 2002 to the layer.
  // With a projection id, the copy is in that drawing of the layer (its 2002 relation
  // and the plank's 1002 carry the id). A board gets its copy the way a drawing makes
  // one: a duplicate set up as its projection.
  API_Guid DrawnCopy(const API_Guid& plank, const API_Guid& layerGuid, double x, double y, UInt8 projId = 0) {
    API_Guid made{};
    EXPECT_EQ(OnElement(layerGuid,
                        [&](CFrameElemParent& element) {
                          const CFrameElemGeo& geo = element.FindLayerByGuid(layerGuid)->GetElemCoordGeo();
                          ProjViewRecord view;
                          view.kind = kProjFree;
                          view.camera = {FrameVec{0, 0, 0} - geo.normal, geo.xAxis, geo.yAxis};
                          IFramePlankHandler& master = *GetPlankX(plank, true);
                          IFramePlankHandler* copy = nullptr;
                          if (dynamic_cast<CFrameBoardPanel*>(&master) != nullptr) {
                            std::unique_ptr<CFrameElemBase> duplicate = master.DuplicateElem(0);
                            ASSERT_TRUE(duplicate->ToPlank()->ProjInit(view, master, 0));
                            copy = GetOpEnvX().GetContainer().Add(std::move(duplicate)).ToPlank();
                            copy->GetRelations().Add(kRelMaster, plank);
                          } else {
                            copy = &MakeProjectionCopy(master, view, 0, true);
                          }
                          master.GetRelations().Add(kRelDrawingCopy, copy->Guid(), projId);
                          TakeElemField(*copy, copy->Elem().object.pos, API_Coord{x, y});
                          copy->GetRelations().Add(kRelInDrawing, layerGuid, projId);
                          copy->SaveElem(true, false);
                          made = copy->Guid();
                        }),
              NoError)
        << LogText();
    return made;
  }
  // The relation of the type from the element to the other, as stored; null type 0.
  static CFrameRelation Stored(const API_Guid& from, Int32 type, const API_Guid& to) {
    CFrameElemRelations holder;
    holder.OpenGuid(from, false);
    for (const auto& [key, r] : holder.relations.Relations())
      if (r.type == type && r.guid == to) return r;
    return CFrameRelation{};
  }
  static std::vector<API_Guid> RelatedOf(const API_Guid& from, Int32 type) {
    CFrameElemRelations holder;
    holder.OpenGuid(from, false);
    std::vector<API_Guid> out;
    for (const auto& [key, r] : holder.relations.Relations())
      if (r.type == type) out.push_back(r.guid);
    return out;
  }
  static double Distance(const API_Guid& a, const API_Guid& b) {
    const HostElementRecord ra = Record(a), rb = Record(b);
    return std::hypot(ra.object.pos.x - rb.object.pos.x, ra.object.pos.y - rb.object.pos.y);
  }
  // Where a copy of a plank lying `along` the model's z from the drawn plank goes:
  // beside the drawn copy along the drawing's axes.
  API_Coord Beside(const API_Guid& drawn, double along) {
    API_Coord at{};
    EXPECT_EQ(Command([&] {
                auto& copy = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(drawn, true));
                FrameVec x, y, d;
                copy.GetFreeViewAxes(x, y, d);
                const double s = copy.GetProjScale();
                at = {copy.Elem().object.pos.x + along * x.z * s, copy.Elem().object.pos.y + along * y.z * s};
              }),
              NoError);
    return at;
  }
  bool Alive(const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
  // Attaches the plank to the layers of the element of layers[0] that `named` lists.
  bool Attach(const std::vector<API_Guid>& layers, const API_Guid& plank, const std::vector<API_Guid>& named,
              CFrameAttachContext* context = nullptr, const API_Guid* existing = nullptr) {
    bool answer = false;
    EXPECT_EQ(OnElement(layers[0],
                        [&](CFrameElemParent& element) {
                          std::vector<CFrameRelation> set;
                          for (const API_Guid& g : named) {
                            CFrameRelation r;
                            r.type = kRelMemberOf;
                            r.guid = g;
                            set.push_back(r);
                          }
                          if (context != nullptr && existing != nullptr)
                            context->existingCopy = GetPlankX(*existing, true);
                          answer = element.AttachToLayers(GetOpEnvX().Context(), *GetPlankX(plank, true), set, nullptr,
                                                          nullptr, 0, context, true);
                          EXPECT_TRUE(set.empty()) << "the handled layers leave the set";
                          element.Save();
                        }),
              NoError)
        << LogText();
    return answer;
  }
};

// W3: outer, core (the master), inner.
TEST_F(ElemAttachTest, TwoNamedLayersBothOwnThePlankAndOnlyTheFirstDrawsIt) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid outer = layers[0], core = layers[1];
  const std::vector<API_Guid> studs = Studs(core, {0.5, 1.1});
  const API_Guid drawn = DrawnCopy(studs[0], core, 10, 20);
  const API_Guid user = UserCopy(studs[0], 0, 0, 0.3);

  ASSERT_TRUE(Attach(layers, user, {core, outer}));
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).type, kRelLayerPlank);
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).flag2, 0) << "the master owns it itself";
  EXPECT_EQ(Stored(outer, kRelLayerPlank, user).type, kRelLayerPlank);
  EXPECT_EQ(Stored(user, kRelMemberOf, core).type, kRelMemberOf);
  EXPECT_EQ(Stored(user, kRelMemberOf, outer).type, kRelMemberOf);
  // One copy, in the drawing the sibling is drawn in, beside the sibling's copy.
  const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
  ASSERT_EQ(copies.size(), 1u) << LogText();
  EXPECT_EQ(Stored(copies[0], kRelInDrawing, core).type, kRelInDrawing);
  EXPECT_EQ(Stored(copies[0], kRelMaster, user).type, kRelMaster);
  EXPECT_NEAR(Distance(drawn, copies[0]), 0.3, 1e-6) << "0.3 from the stud's copy, as the plank from the stud";
}

TEST_F(ElemAttachTest, ANonMasterLayerListsThePlankUnderTheMasterWithFlag2) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid outer = layers[0], core = layers[1];
  const std::vector<API_Guid> studs = Studs(core, {0.5});
  const API_Guid user = UserCopy(studs[0], 0, 0, 0.3);
  ASSERT_TRUE(Attach(layers, user, {outer}));
  EXPECT_EQ(Stored(outer, kRelLayerPlank, user).type, kRelLayerPlank);
  EXPECT_EQ(Stored(outer, kRelLayerPlank, user).flag2, 0);
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).type, kRelLayerPlank);
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).flag2, kRelFlagOtherLayer);
  EXPECT_EQ(Stored(user, kRelMemberOf, outer).flag2, 0);
  EXPECT_EQ(Stored(user, kRelMemberOf, core).type, kRelMemberOf);
  EXPECT_EQ(Stored(user, kRelMemberOf, core).flag2, kRelFlagOtherLayer);
}

TEST_F(ElemAttachTest, AnExistingCopyIsReusedWithinHalfAMillimetreElseReplaced) {
  struct Case {
    double off;
    bool reused;
  };
  for (const Case& c : {Case{0.0004, true}, Case{0.0006, false}}) {
    const std::vector<API_Guid> layers = MakeElement("W2");
    const API_Guid core = layers[0];
    const std::vector<API_Guid> studs = Studs(core, {0.5});
    const API_Guid drawn = DrawnCopy(studs[0], core, 10, 20);
    const API_Guid user = UserCopy(studs[0], 0, 0, 0.3);
    // The user's own copy in the drawing, where the new copy goes give or take c.off.
    const API_Coord at = Beside(drawn, 0.3);
    const API_Guid existing = DrawnCopy(studs[0], core, at.x + c.off, at.y);
    CFrameAttachContext context;
    ASSERT_TRUE(Attach(layers, user, {core}, &context, &existing));
    EXPECT_EQ(context.reused, c.reused) << c.off;
    EXPECT_EQ(Alive(existing), c.reused) << c.off;
    const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
    ASSERT_EQ(copies.size(), 1u) << c.off;
    EXPECT_EQ(copies[0] == existing, c.reused) << c.off;
  }
}

TEST_F(ElemAttachTest, APlankTheListRefusesStaysAsItWas) {
  struct Case {
    const char* what;
    double dx, length;  // the user's plank: moved along the layer from the stud, its length (0: the stud's)
  };
  const std::vector<Case> cases = {
      {"a 0.05 m plank", 0.3, 0.05},
      {"on a stud of the layer", 0.6, 0},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement("W2");
    const API_Guid core = layers[0];
    const std::vector<API_Guid> studs = Studs(core, {0.5, 1.1});
    const API_Guid user = UserCopy(studs[0], 0, 0, c.dx);
    if (c.length > 0) {
      ASSERT_EQ(Command([&] {
                  auto& p = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(user, true));
                  p.SetFixLen(c.length);
                  p.SaveElem(true, false);
                }),
                NoError);
    }
    const HostElementRecord before = Record(user);
    EXPECT_FALSE(Attach(layers, user, {core})) << c.what;
    EXPECT_TRUE(Alive(user)) << c.what;
    EXPECT_EQ(Record(user).object.pos.x, before.object.pos.x) << c.what;
    EXPECT_EQ(Stored(core, kRelLayerPlank, user).type, 0) << c.what;
    EXPECT_TRUE(RelatedOf(user, kRelMemberOf).empty()) << c.what;
  }
  // A plank not created yet (another element's, before its save) on a stud: refused
  // and still the caller's, not thrown away with the refused record.
  {
    const std::vector<API_Guid> layers = MakeElement("W2");
    const std::vector<API_Guid> studs = Studs(layers[0], {0.5});
    ASSERT_EQ(
        OnElement(layers[0],
                  [&](CFrameElemParent& element) {
                    auto& stud = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(studs[0], true));
                    CFrameElemBase& fresh = GetOpEnvX().GetContainer().Add(stud.Duplicate(0));
                    EXPECT_FALSE(element.layers[0]->AttachPlank(GetOpEnvX().Context(), *fresh.ToPlank(), nullptr, 0,
                                                                nullptr, nullptr, 0));
                    EXPECT_TRUE(GetOpEnvX().GetContainer().Contains(&fresh)) << "the plank is the caller's";
                    EXPECT_EQ(fresh.DeleteState(), kDeleteNone);
                  }),
        NoError);
  }
  // Listed already: refused, the layer's own relation as it was.
  const std::vector<API_Guid> layers = MakeElement("W2");
  const std::vector<API_Guid> studs = Studs(layers[0], {0.5});
  EXPECT_FALSE(Attach(layers, studs[0], {layers[0]}));
  EXPECT_EQ(Stored(layers[0], kRelLayerPlank, studs[0]).flag2, 0);
  EXPECT_NE(LogText().find("was already in the plank list - skipped"), std::string::npos);
}

// A copy made beside the sibling's copy: the two become one host group (unless the
// plank stays another element's, relation flag bit 0); asked not to take the
// sibling's settings (flag 4) it starts from the element data's settings of its view
// (the fixture's drawing looks across the layer, along its x: "newelemprojside"),
// else it takes the sibling copy's ID display; the caller's settings node has the
// last word.
TEST_F(ElemAttachTest, ACopyBesideTheSiblingsCopyIsGroupedWithItAndTakesTheSettingsOfItsView) {
  std::string catalogue = elemtest::kCatalogue;
  catalogue.insert(catalogue.find("<elemtypes>"), R"(<settings><plank><misc minlen="0.1"/></plank>
<newelemprojside><objparam name="iPenID">5</objparam></newelemprojside>
<newelemprojtop><objparam name="iPenID">6</objparam></newelemprojtop></settings>)");
  WriteCatalogue(catalogue);
  struct Case {
    const char* what;
    UInt8 relationFlags;
    int flags;
    const char* settings;  // the context's settings node, or none
    bool grouped;
    double fillPen;
    double showLen;  // -1: not asked
  };
  const Case cases[] = {
      {"the sibling's settings", 0, 0, nullptr, true, 9, 0},
      {"the element data's (flag 4)", 0, kAttachNoSiblingSettings, nullptr, true, 5, -1},
      {"the caller's node last", 0, kAttachNoSiblingSettings,
       R"(<s><newelemprojside><objparam name="iShowID">2</objparam></newelemprojside>
<newelemprojtop><objparam name="iShowID">1</objparam></newelemprojtop></s>)",
       true, 5, 2},
      {"another element's plank (bit 0)", 1, 0, nullptr, false, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<API_Guid> layers = MakeElement("W2");
    const API_Guid core = layers[0];
    const std::vector<API_Guid> studs = Studs(core, {0.5});
    const API_Guid drawn = DrawnCopy(studs[0], core, 10, 20);
    ASSERT_EQ(Command([&] {
                IFramePlankHandler* copy = GetPlankX(drawn, true);
                copy->GetParams().SetNum("iPenID", 9);
                copy->GetParams().SetNum("iShowID", 0);
                copy->SaveElem(false, false);
              }),
              NoError);
    const API_Guid user = UserCopy(studs[0], 0, 0, 0.3);
    bool answer = false;
    ASSERT_EQ(OnElement(core,
                        [&](CFrameElemParent& element) {
                          CFrameAttachContext context;
                          if (c.settings != nullptr) context.settings = XMLItem::Parse(c.settings);
                          const std::vector<IFramePlankHandler*> siblingCopies{GetPlankX(drawn, true)};
                          answer = element.FindLayerByGuid(core)->AttachPlank(
                              GetOpEnvX().Context(), *GetPlankX(user, true), &context, c.relationFlags,
                              GetPlankX(studs[0], true), &siblingCopies, c.flags);
                          element.Save();
                        }),
              NoError)
        << LogText();
    ASSERT_TRUE(answer);
    const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
    ASSERT_EQ(copies.size(), 1u) << LogText();
    const API_Guid group = Record(copies[0]).header.groupGuid;
    EXPECT_EQ(!IsNullGuid(group) && group == Record(drawn).header.groupGuid, c.grouped);
    double pen = 0, len = -1;
    ASSERT_EQ(Command([&] {
                IFramePlankHandler* copy = GetPlankX(copies[0], true);
                copy->GetParams().GetNum("iPenID", pen);
                copy->GetParams().GetNum("iShowID", len);
              }),
              NoError);
    EXPECT_EQ(pen, c.fillPen);
    if (c.showLen >= 0) {
      EXPECT_EQ(len, c.showLen);
    }
  }
}

// A layer drawn in two drawings: the sibling stud has a copy in each, so each attach
// makes two copies, one beside each sibling copy. Two planks attached in one command:
// the copies beside one sibling copy share a group, the sibling's own (with relation
// flag bit 0 a new group keyed by that copy, which grouped sibling copies stay out
// of), never the other drawing's.
TEST_F(ElemAttachTest, EachNewCopyGroupsWithTheSiblingsCopyOfItsOwnDrawing) {
  struct Case {
    const char* what;
    UInt8 relationFlags;
    bool siblingsGrouped;  // each sibling copy in a host group of its own before the attach
  };
  const Case cases[] = {
      {"the element's own planks", 0, false},
      {"another element's planks (bit 0)", 1, false},
      {"another element's planks beside grouped copies", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<API_Guid> layers = MakeElement("W2");
    const API_Guid core = layers[0];
    const std::vector<API_Guid> studs = Studs(core, {0.5});
    const API_Guid drawn[2] = {DrawnCopy(studs[0], core, 10, 20, 1), DrawnCopy(studs[0], core, 50, 20, 2)};
    if (c.siblingsGrouped) {
      for (const API_Guid& sibling : drawn) {
        const API_Guid mark = Place();
        ASSERT_EQ(Command([&] {
                    kl::AddToNewGroup(GetOpEnvX().Groups(), sibling, sibling);
                    kl::AddToNewGroup(GetOpEnvX().Groups(), sibling, mark);
                  }),
                  NoError);
        ASSERT_FALSE(IsNullGuid(Record(sibling).header.groupGuid));
      }
    }
    const API_Guid users[2] = {UserCopy(studs[0], 0, 0, 0.3), UserCopy(studs[0], 0, 0, 0.6)};
    ASSERT_EQ(OnElement(core,
                        [&](CFrameElemParent& element) {
                          for (const API_Guid& user : users)
                            ASSERT_TRUE(element.FindLayerByGuid(core)->AttachPlank(
                                GetOpEnvX().Context(), *GetPlankX(user, true), nullptr, c.relationFlags,
                                GetPlankX(studs[0], true), nullptr, 0));
                          element.Save();
                        }),
              NoError)
        << LogText();
    std::vector<API_Guid> groups[2];
    for (const API_Guid& user : users) {
      const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
      ASSERT_EQ(copies.size(), 2u) << LogText();
      for (const API_Guid& copy : copies) {
        const CFrameRelation in = Stored(copy, kRelInDrawing, core);
        ASSERT_TRUE(in.flag1 == 1 || in.flag1 == 2);
        groups[in.flag1 - 1].push_back(Record(copy).header.groupGuid);
      }
    }
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(groups[i].size(), 2u) << "one copy per drawing and plank";
      EXPECT_FALSE(IsNullGuid(groups[i][0])) << "drawing " << i + 1;
      EXPECT_EQ(groups[i][0], groups[i][1]) << "drawing " << i + 1;
      EXPECT_EQ(groups[i][0] == Record(drawn[i]).header.groupGuid, c.relationFlags == 0) << "drawing " << i + 1;
    }
    EXPECT_NE(groups[0][0], groups[1][0]) << "one group per sibling copy";
  }
}

// A board drawn beside a board's copy takes that copy's display (pens, fill, colour,
// panel block, its host layer and group), its own size kept; asked not to take the
// sibling's settings (flag 4) it starts from the element data's settings instead.
TEST_F(ElemAttachTest, ABoardCopyBesideABoardsCopyTakesItsDisplay) {
  LoadBoards(SP_BOARD_PART);
  const std::vector<API_Guid> layers = MakeElement("W2");
  const API_Guid core = layers[0];
  const std::vector<API_Guid> studs = Studs(core, {0.5});
  DrawnCopy(studs[0], core, 10, 20);
  const API_Guid sheet = MakeLayerSheet(core);
  ASSERT_FALSE(IsNullGuid(sheet)) << LogText();
  const API_Guid sheetCopy = DrawnCopy(sheet, core, 12, 20);
  const std::vector<std::pair<const char*, double>> display = {
      {"iPenId", 7}, {"iFill", 1}, {"iFillFrom3D", 1}, {"iRed", 0.25}, {"iPanelBlock", 4}, {"iShowID2D", 0}};
  ASSERT_EQ(Command([&] {
              IFramePlankHandler* copy = GetPlankX(sheetCopy, true);
              for (const auto& [name, value] : display) copy->GetParams().SetNum(name, value);
              copy->GetParams().SetNum("iThickness", 0.05);
              TakeElemField(*copy, copy->Elem().header.layer, Int32(3));
              copy->SaveElem(false, false);
            }),
            NoError);
  for (const int flags : {0, kAttachNoSiblingSettings}) {
    SCOPED_TRACE(flags);
    // The user's board: a copy of the sheet 1.5 further along, on no layer yet.
    API_Guid user{};
    ASSERT_EQ(Command([&] {
                CFrameElemBase& board = GetOpEnvX().GetContainer().Add(GetPlankX(sheet, true)->DuplicateElem(0));
                board.GetRelations().Clear();
                TakeElemField(board, board.Elem().object.pos, API_Coord{2.5, 0});
                board.SaveElem(true, false);
                user = board.Guid();
              }),
              NoError);
    ASSERT_EQ(OnElement(core,
                        [&](CFrameElemParent& element) {
                          const std::vector<IFramePlankHandler*> siblingCopies{GetPlankX(sheetCopy, true)};
                          ASSERT_TRUE(element.FindLayerByGuid(core)->AttachPlank(
                              GetOpEnvX().Context(), *GetPlankX(user, true), nullptr, 0, GetPlankX(sheet, true),
                              &siblingCopies, flags));
                          element.Save();
                        }),
              NoError)
        << LogText();
    const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
    ASSERT_EQ(copies.size(), 1u) << LogText();
    ASSERT_EQ(Command([&] {
                IFramePlankHandler* copy = GetPlankX(copies[0], true);
                for (const auto& [name, value] : display) {
                  double got = -1;
                  copy->GetParams().GetNum(name, got);
                  EXPECT_EQ(got == value, flags == 0) << name << " " << got;
                }
                double thickness = 0;
                copy->GetParams().GetNum("iThickness", thickness);
                EXPECT_NEAR(thickness, 0.012, 1e-9) << "its own size";
              }),
              NoError);
    EXPECT_EQ(Record(copies[0]).header.layer == 3, flags == 0);
  }
}

// A script gave the plank projection settings of its own ("xmlsettingsproj", kept on
// its list entry): without a settings node from the caller, its copies take them.
TEST_F(ElemAttachTest, WithoutTheCallersSettingsACopyTakesThePlanksOwnProjectionSettings) {
  for (const bool callers : {false, true}) {
    SCOPED_TRACE(callers ? "the caller's node" : "the plank's own");
    const std::vector<API_Guid> layers = MakeElement("W3");
    const API_Guid outer = layers[0], core = layers[1];
    const std::vector<API_Guid> studs = Studs(core, {0.5});
    const API_Guid drawn = DrawnCopy(studs[0], core, 10, 20);
    const API_Guid user = UserCopy(studs[0], 0, 0, 0.3);
    ASSERT_EQ(OnElement(core,
                        [&](CFrameElemParent& element) {
                          // The plank listed in the outer layer as a script made it.
                          CFrameElem& outerLayer = *element.FindLayerByGuid(outer);
                          CFrameElemPlanks& list = outerLayer.OpenPlanks(true, false);
                          CFrameElemPlanks::CPlank* entry = list.AddPlank(outerLayer, *GetPlankX(user, true));
                          ASSERT_NE(entry, nullptr);
                          entry->projSettings = XMLItem::Parse(
                              R"(<p><newelemprojside><objparam name="iShowID">3</objparam></newelemprojside></p>)");
                          CFrameAttachContext context;
                          if (callers)
                            context.settings = XMLItem::Parse(
                                R"(<s><newelemprojside><objparam name="iShowID">2</objparam></newelemprojside></s>)");
                          const std::vector<IFramePlankHandler*> siblingCopies{GetPlankX(drawn, true)};
                          ASSERT_TRUE(element.FindLayerByGuid(core)->AttachPlank(
                              GetOpEnvX().Context(), *GetPlankX(user, true), &context, 0, GetPlankX(studs[0], true),
                              &siblingCopies, 0));
                        }),
              NoError)
        << LogText();
    const std::vector<API_Guid> copies = RelatedOf(user, kRelDrawingCopy);
    ASSERT_EQ(copies.size(), 1u) << LogText();
    double shown = -1;
    ASSERT_EQ(Command([&] { GetPlankX(copies[0], true)->GetParams().GetNum("iShowID", shown); }), NoError);
    EXPECT_EQ(shown, callers ? 2 : 3);
  }
}

TEST_F(ElemAttachTest, APlankCopyBesideABoardCopyTakesItsPanelBlockAsSectionKind) {
  const std::vector<std::pair<double, double>> cases = {{4, 3}, {2, 2}, {0, 0}, {3, 3}};
  for (const auto& [panel, prof] : cases) EXPECT_EQ(ProfBlockOfPanelBlock(panel), prof) << panel;
}

// The attaching the follow-up runs for a dragged stud, alone (no notifications heard).
TEST_F(ElemAttachTest, TheFollowUpAttachingADraggedStudIsAllOrNothing) {
  InstallElemAttach();
  const std::vector<API_Guid> layers = MakeElement("W2");
  const std::vector<API_Guid> studs = Studs(layers[0], {0.5, 1.1});
  DrawnCopy(studs[0], layers[0], 10, 20);
  // The user's copy as the drag leaves it (the source's relations with it).
  const API_Guid user = UserCopy(studs[0], 0, 0, 0.3, true);
  AllowFaults();
  Sweep([&] {
    return Command([&] {
      CFrameUpdatePlank planks(nullptr);
      planks.AttachLikeSource(*GetPlankX(user, true), *GetPlankX(studs[0], true));
    });
  });
}

// A plank of the outer layer is listed under the master too (1003 flagged 2 in the
// element model's flag byte): its copy joins the outer layer, and the master lists it
// as another layer's again, never as its own.
TEST_F(ElemAttachTest, ACopyOfAnotherLayersPlankIsNotTakenAsTheMastersOwn) {
  InstallElemAttach();
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid outer = layers[0], core = layers[1];
  const std::vector<API_Guid> studs = Studs(outer, {0.5});
  ASSERT_EQ(OnElement(outer,
                      [&](CFrameElemParent& element) {
                        IFramePlankHandler& stud = *GetPlankX(studs[0], true);
                        ASSERT_TRUE(element.GetMasterElemX().AttachPlank(GetOpEnvX().Context(), stud, nullptr,
                                                                         kRelFlagOtherLayer, nullptr, nullptr,
                                                                         kAttachNoCopies));
                        stud.SaveElem(true, false);
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(Stored(studs[0], kRelMemberOf, core).flag2, kRelFlagOtherLayer);
  const API_Guid user = UserCopy(studs[0], 0, 0, 0.3, true);
  ASSERT_EQ(Command([&] {
              CFrameUpdatePlank planks(nullptr);
              planks.AttachLikeSource(*GetPlankX(user, true), *GetPlankX(studs[0], true));
            }),
            NoError)
      << LogText();
  EXPECT_EQ(Stored(outer, kRelLayerPlank, user).type, kRelLayerPlank);
  EXPECT_EQ(Stored(outer, kRelLayerPlank, user).flag2, 0);
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).flag2, kRelFlagOtherLayer) << "the master lists it for the outer layer";
  EXPECT_EQ(Stored(user, kRelMemberOf, core).flag2, kRelFlagOtherLayer);
}

// The follow-up hands on only the layers the source belongs to: a layer that lists it
// for another layer (flag 2, in either flag byte) is not one of them.
TEST_F(ElemAttachTest, ALayerListingThePlankForAnotherLayerIsNotAnOwnerToJoin) {
  const API_Guid source = Place(), copy = Place();
  const API_Guid owner = Place(), master = Place(), older = Place();
  ASSERT_EQ(Command([&] {
              CFrameRelationSet& r = GetPlankX(source, true)->GetRelations();
              r.Add(kRelMemberOf, owner);
              r.Add(kRelMemberOf, master, 0, kRelFlagOtherLayer);
              r.Add(kRelMemberOf, older, kRelFlagOtherLayer);
            }),
            NoError);
  std::vector<API_Guid> handed;
  AttachToLayersEntry() = [&](CFrameElemBase&, CFrameElemBase&, std::vector<CFrameRelation>& layers, CFrameElemBase*) {
    for (const CFrameRelation& r : layers) handed.push_back(r.guid);
    return false;
  };
  ASSERT_EQ(Command([&] {
              CFrameUpdatePlank planks(nullptr);
              planks.AttachLikeSource(*GetPlankX(copy, true), *GetPlankX(source, true));
            }),
            NoError);
  EXPECT_EQ(handed, std::vector<API_Guid>{owner});
}

// The user drags a copy of a stud along the wall: the follow-up makes it a plank of
// the stud's layer, drawn where the stud is drawn.
struct ElemAttachFollowUp : ElemAttachTest {
  void SetUp() override {
    ElemAttachTest::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
  }
};

TEST_F(ElemAttachFollowUp, AUsersCopyOfAStudJoinsItsLayerInTheFollowUp) {
  const std::vector<API_Guid> layers = MakeElement("W2");
  const API_Guid core = layers[0];
  const std::vector<API_Guid> studs = Studs(core, {0.5, 1.1});
  DrawnCopy(studs[0], core, 10, 20);
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy({studs[0]}, {0, 0, 0.3}, &made), NoError);
  ASSERT_EQ(made.size(), 1u);
  const API_Guid user = made[0];
  EXPECT_EQ(Stored(core, kRelLayerPlank, user).type, kRelLayerPlank) << LogText();
  EXPECT_EQ(Stored(user, kRelMemberOf, core).type, kRelMemberOf);
  EXPECT_EQ(RelatedOf(user, kRelDrawingCopy).size(), 1u) << "drawn where the stud is drawn";
  EXPECT_EQ(RelatedOf(studs[0], kRelDrawingCopy).size(), 1u) << "the stud keeps its own copy";
}

// The same follow-up with the host's notifications heard: the add-on's own edits
// during its command reach the change handler, and must not change what it does.
TEST_F(ElemAttachFollowUp, TheFollowUpAttachingADraggedStudIsAllOrNothingWithNotificationsOn) {
  const std::vector<API_Guid> layers = MakeElement("W2");
  const std::vector<API_Guid> studs = Studs(layers[0], {0.5, 1.1});
  DrawnCopy(studs[0], layers[0], 10, 20);
  const API_Guid user = UserCopy(studs[0], 0, 0, 0.3, true);
  AllowFaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // the add-on's command is the outermost, as the user runs it
  Sweep(
      [&] {
        return Command([&] {
          CFrameUpdatePlank planks(nullptr);
          planks.AttachLikeSource(*GetPlankX(user, true), *GetPlankX(studs[0], true));
        });
      },
      options);
}

}  // namespace
