// A story's drawings collected from its elements: each frame once, found through
// the frame itself or the relation chains, log frames only when asked, what cannot
// be read skipped; the print order's items with the shown element's ID.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CoreFixture.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Elements/ProjRun.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"

namespace {

struct DrawingList : coretest::CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/LogDrawingFrame.xml"));
    chair = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1, {}));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    print = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPrintFramePart));
    log = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kLogDrawingFramePart));
    ASSERT_GT(print, 0);
    ASSERT_GT(log, 0);
  }
  API_Guid Frame(Int32 part, double x, double y, double w, double h, Int16 story = 0) {
    return Test().Create(SpHost::MakeObject(part, {x, y}, 0, w, h, story));
  }
  API_Guid Thing(const char* id = nullptr, Int16 story = 0) {
    SpHost::Element e = SpHost::MakeObject(chair, {50, 50}, 0, 1, 1, story);
    if (id != nullptr) {
      e.memo().hasIdText = true;
      e.memo().idText = std::u16string(id, id + std::char_traits<char>::length(id));
    }
    return Test().Create(e);
  }
  static void Relate(const API_Guid& from, Int32 type, const API_Guid& to) {
    CFrameElemRelations h;
    h.OpenGuid(from, false);
    h.relations.Add(type, to);
    ASSERT_EQ(h.Save(false), NoError);
  }
  // The story's frames as the list collects them.
  std::set<std::string> Collect(bool logFrames, CFrameDrawingList* out = nullptr) {
    CFrameDrawingList own;
    CFrameDrawingList& list = out != nullptr ? *out : own;
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true,
                            [&] {
                              kl::CElemListHolder all;
                              ASSERT_EQ(all.Fill(HostElemType::Object, 0, true), NoError);
                              list.CollectStory(env.Context(), 0, all, false, logFrames);
                            }),
              NoError);
    std::set<std::string> names;
    for (const auto& [guid, item] : list.printOrder.Items()) names.insert(name.at(GS::Guid(guid).ToString()));
    return names;
  }
  Int32 chair = 0, print = 0, log = 0;
  std::map<std::string, std::string> name;
  void Name(const API_Guid& guid, const char* text) { name[GS::Guid(guid).ToString()] = text; }
};

}  // namespace

TEST_F(DrawingList, EachFrameOnceThroughItselfOrItsRelationChains) {
  const API_Guid f1 = Frame(print, 0, 0, 10, 10), f2 = Frame(print, 1, 1, 3, 3), f3 = Frame(print, 20, 0, 5, 5);
  const API_Guid f4 = Frame(print, 40, 0, 5, 5), f5 = Frame(print, 60, 0, 5, 5);
  const API_Guid logFrame = Frame(log, 80, 0, 5, 5);
  // An element of another story is never looked at: the list reads the story asked.
  for (auto [g, n] : std::vector<std::pair<API_Guid, const char*>>{
           {f1, "F1"}, {f2, "F2"}, {f3, "F3"}, {f4, "F4"}, {f5, "F5"}, {logFrame, "LOG"}})
    Name(g, n);
  // 1001, 2001 and 4001 lead to the frame; 2002 → 4001 and 1003 → 4003 → 4001 through
  // the layers.
  Relate(Thing(), kRelProjLink, f2);
  Relate(Thing(), kRelDrawingCopyLink, f3);
  Relate(Thing(), kRelLayerFrame, f3);
  const API_Guid layer = Thing(), element = Thing(), viaLayer = Thing();
  Relate(layer, kRelLayerFrame, f4);
  Relate(Thing(), kRelInDrawing, layer);
  Relate(element, kRelLayerFrame, f5);
  Relate(viaLayer, kRelLayerLayer, element);
  Relate(Thing(), kRelMemberOf, viaLayer);
  // A relation to an element that is not a frame, or to nothing, is skipped.
  Relate(Thing(), kRelProjLink, Thing());
  Relate(Thing(), kRelProjLink, GS::Guid::Generate());
  // The frames themselves: f1 lies on the story.
  EXPECT_EQ(Collect(false), (std::set<std::string>{"F1", "F2", "F3", "F4", "F5"}));
  EXPECT_EQ(Collect(true), (std::set<std::string>{"F1", "F2", "F3", "F4", "F5", "LOG"}));
  CFrameDrawingList list;
  Collect(false, &list);
  ASSERT_EQ(list.printOrder.entries.size(), 4u) << "F2 is F1's member";
  EXPECT_EQ(list.printOrder.entries[0].members.size(), 1u);
}

TEST_F(DrawingList, AnItemTakesTheShownElementsIdAndTheFramesPrintOrder) {
  const API_Guid shown = Thing("W1"), source = Thing("P-7");
  const API_Guid byElement = Frame(print, 0, 0, 4, 3), byPlank = Frame(print, 10, 0, 4, 3),
                 byNothing = Frame(print, 20, 0, 4, 3), gone = Frame(print, 30, 0, 4, 3);
  Relate(byElement, kRelFrameLayer, shown);
  Relate(byElement, kRelDrawingSource, source);
  Relate(byPlank, kRelDrawingSource, source);
  Relate(gone, kRelFrameLayer, GS::Guid::Generate());
  for (const API_Guid& g : {byElement, byPlank, byNothing, gone}) Name(g, "frame");
  CFrameDrawingList list;
  Collect(false, &list);
  const auto id = [&](const API_Guid& g) { return list.printOrder.Find(g)->id; };
  EXPECT_EQ(id(byElement), "W1") << "4002 before 3000";
  EXPECT_EQ(id(byPlank), "P-7");
  EXPECT_EQ(id(byNothing), "");
  EXPECT_EQ(id(gone), "") << "an element that cannot be read gives no ID";
  EXPECT_EQ(list.printOrder.Find(byElement)->printOrder, 1000) << "the part's print_order";
  EXPECT_EQ(list.printOrder.Find(byElement)->xMax, 4);
  EXPECT_EQ(list.printOrder.Find(byElement)->yMax, 3);
}

// The shown element's ID is kept whole, however long.
TEST_F(DrawingList, AnIdLongerThanThirtyOneCharactersIsKeptWhole) {
  const char* id = "EW-195 ground floor north wall number 0042";
  const API_Guid frame = Frame(print, 0, 0, 4, 3);
  Relate(frame, kRelFrameLayer, Thing(id));
  Name(frame, "frame");
  CFrameDrawingList list;
  Collect(false, &list);
  ASSERT_NE(list.printOrder.Find(frame), nullptr);
  EXPECT_EQ(list.printOrder.Find(frame)->id, id);
}

// An element of the story related to a frame of another story with the same box:
// that frame is the other story's drawing, neither listed nor made a member here.
TEST_F(DrawingList, AFrameOfAnotherStoryIsNeverListedOrNestedHere) {
  Int16 upper = 0;
  CFrameOpEnv env;
  ASSERT_EQ(RunEnvCommand(env, false, [&] { upper = MakeDrawingStory(20); }), NoError);
  ASSERT_NE(upper, 0);
  const API_Guid here = Frame(print, 0, 0, 10, 10), above = Frame(print, 1, 1, 3, 3, upper);
  const API_Guid sameBox = Frame(print, 0, 0, 10, 10, upper);
  Name(here, "HERE");
  Name(above, "ABOVE");
  Name(sameBox, "SAMEBOX");
  Relate(Thing(), kRelProjLink, above);
  Relate(Thing(), kRelLayerFrame, sameBox);
  CFrameDrawingList list;
  EXPECT_EQ(Collect(false, &list), (std::set<std::string>{"HERE"}));
  ASSERT_EQ(list.printOrder.entries.size(), 1u);
  EXPECT_TRUE(list.printOrder.entries[0].members.empty());
}

namespace {

// The room the frames on a drawing story take: a story the host does not list fails
// the run instead of passing for an empty one (the drawings would land on the frames).
TEST_F(DrawingList, ARowOnAStoryTheHostDoesNotListFails) {
  CFrameDrawingRow row;
  for (const GSErrCode code : {APIERR_GENERAL, APIERR_MEMFULL}) {
    Host().FailNthCall(1, code);
    EXPECT_THROW(row.CollectStory(0), kl::CAcadException) << code;
  }
  EXPECT_NO_THROW(row.CollectStory(0));
}

}  // namespace
