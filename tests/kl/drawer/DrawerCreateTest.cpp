// Turning collected items into elements (a captured Drawing, plain elements) and
// measuring an element in a rotated frame.
#include <algorithm>
#include <cstring>

#include "DrawerTestUtil.hpp"
#include "KlUi/LogWnd.hpp"
#include "SpHost/DrawingData.hpp"

namespace {

using namespace DrawerTest;
using Drawer = CAcadElemDrawer;

template <class T>
T At(const HostElementRecord& r, size_t offset) {
  T v;
  std::memcpy(&v, r.bytes + offset, sizeof v);
  return v;
}

struct CreateTest : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    UseScriptedDrawing();
    kl::CAcadLogWnd::CloseLog();
  }
  void TearDown() override {
    kl::CAcadLogWnd::CloseLog();
    Fixture::TearDown();
  }
  static std::string Log() {
    return kl::CAcadLogWnd::Get() == nullptr ? std::string() : kl::CAcadLogWnd::Get()->TextItem().GetText();
  }

  // Collects, in this order: two lines and a text drawn from the wall's primitives,
  // then a copied hatch (0, 0)-(2, 2) and a copied arc around (8, 8) of radius 1.
  void Collect(Drawer& d) {
    gScript = {Line(1, 1, 4, 1), Line(2, -3, 2, 3), Text({5, 5}, 2.5, 0.0, 1, u"t")};
    wall = Wall();
    hatch = Read(Test().Create(SpHost::MakeHatch({{0, 0}, {2, 0}, {2, 2}}, 1)));
    arc = Read(Test().Create(SpHost::MakeArc({8, 8}, 1.0, 0.0, 3.0)));
    d.BeginCollect();
    ASSERT_EQ(d.DrawElem(wall), NoError);
    ASSERT_EQ(d.DrawElem(hatch), NoError);
    ASSERT_EQ(d.DrawElem(arc), NoError);
    ASSERT_EQ(d.items.size(), 5u);
  }
  // The elements the drawing memo's captured data holds.
  static std::vector<SpHost::Element> Captured(const Drawer& d) {
    SpHost::DrawingData data;
    if (d.drawingMemo.drawingData == nullptr) return {};
    const char* bytes = *d.drawingMemo.drawingData;
    std::string error;
    EXPECT_TRUE(SpHost::DecodeDrawingData(
        std::vector<char>(bytes, bytes + BMGetHandleSize(d.drawingMemo.drawingData)), data, &error))
        << error;
    return data.elements;
  }
  // Begins and ends a capture of its own: no other one is open.
  static void ExpectNoOpenCapture() {
    double scale = 100.0;
    EXPECT_EQ(HostDatabase(HostSel("BIDF"), &scale, nullptr, nullptr), NoError);
    GSHandle data = nullptr;
    EXPECT_EQ(HostDatabase(HostSel("EIDF"), &data, nullptr, nullptr), NoError);
    BMKillHandle(&data);
  }

  HostElementRecord wall{}, hatch{}, arc{};
};

// --- a Drawing from the items --------------------------------------------------------------

TEST_F(CreateTest, DrawingRecordAndCapturedContent) {
  SetDrawingScale(50.0);
  Drawer d;
  Collect(d);
  CklgeoPoly clip;
  ASSERT_TRUE(clip.SetRect(0, 0, 10, 10));
  API_Box out{};
  const size_t modelElements = Host().Db().ElementGuids().size();
  ASSERT_EQ(d.CreateExlodedElems(0, 4, 0.5, &clip, &out), NoError);

  // Lines are cut to the clip polygon; the extent is that of the kept lines and arcs.
  EXPECT_EQ(out.xMin, 1.0);
  EXPECT_EQ(out.yMin, 0.0);
  EXPECT_EQ(out.xMax, 9.0);
  EXPECT_EQ(out.yMax, 9.0);
  const HostElementRecord& r = d.drawingRecord;
  EXPECT_EQ(r.header.typeID, HostElemType::Drawing);
  EXPECT_EQ(At<Int16>(r, 632), 0);
  EXPECT_EQ(At<Int64>(r, 640), 0);
  EXPECT_EQ(At<double>(r, 648), 1.0);
  EXPECT_EQ(At<double>(r, 664), 50.0);
  EXPECT_EQ(At<Int32>(r, 688), 1);
  EXPECT_EQ(At<Int32>(r, 692), 2);  // the second pen table is the first with its value set
  EXPECT_EQ(At<Int32>(r, 368), 2);
  EXPECT_EQ(At<Int32>(r, 680), 6);
  EXPECT_EQ(At<UInt8>(r, 698), 0);
  EXPECT_EQ(At<UInt8>(r, 699), 0);
  EXPECT_EQ(At<double>(r, 776), 0.5);   // the extent widened by the margin
  EXPECT_EQ(At<double>(r, 784), -0.5);
  EXPECT_EQ(At<double>(r, 792), 9.5);
  EXPECT_EQ(At<double>(r, 800), 9.5);

  // Every item went into the capture, none into the model; the items are unchanged.
  const std::vector<SpHost::Element> captured = Captured(d);
  ASSERT_EQ(captured.size(), 5u);
  EXPECT_EQ(Host().Db().ElementGuids().size(), modelElements);
  const HostElementRecord second = captured[1].rec;
  EXPECT_EQ(second.header.typeID, HostElemType::Line);
  EXPECT_EQ(second.line.begC.y, 0.0);
  EXPECT_EQ(second.line.endC.y, 3.0);
  EXPECT_EQ(second.header.layer, 4);
  EXPECT_EQ(captured[3].rec.header().typeID, HostElemType::Hatch);
  EXPECT_EQ(captured[2].memo().drafting().textContent, "t");
  EXPECT_EQ(d.items[1].record.line.begC.y, -3.0);

  // Again, without clip polygon and out bounds: the drawer's own extent gives the box,
  // and the layer stays the items' own.
  ASSERT_EQ(d.CreateExlodedElems(0, 0, 1.0, nullptr, nullptr), NoError);
  const std::vector<SpHost::Element> whole = Captured(d);
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[1].rec.line().begC.y, -3.0);
  EXPECT_EQ(whole[1].rec.header().layer, 1);
  EXPECT_EQ(d.drawingRecord.drawing.bounds.xMin, d.bounds.xMin - 1.0);
  EXPECT_EQ(d.drawingRecord.drawing.bounds.yMin, d.bounds.yMin - 1.0);
  EXPECT_EQ(d.drawingRecord.drawing.bounds.yMax, d.bounds.yMax + 1.0);
  EXPECT_EQ(d.bounds.yMin, -3.0);
}

TEST_F(CreateTest, NothingKeptCancelsWithTheEmptyBoxWidened) {
  gScript = {Line(20, 0, 30, 0), Arc({20, 20}, 1.0, 0.0, 1.0)};
  Drawer d;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(Wall()), NoError);
  CklgeoPoly clip;
  ASSERT_TRUE(clip.SetRect(0, 0, 10, 10));
  API_Box out{};
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.5, &clip, &out), APIERR_CANCEL);
  EXPECT_TRUE(Captured(d).empty());
  EXPECT_GT(out.xMin, out.xMax);
  const API_Box& box = d.drawingRecord.drawing.bounds;
  EXPECT_EQ(box.xMin, Drawer::kFar - 0.5);
  EXPECT_EQ(box.yMin, Drawer::kFar - 0.5);
  EXPECT_EQ(box.xMax, -Drawer::kFar + 0.5);
  EXPECT_EQ(box.yMax, -Drawer::kFar + 0.5);
  ExpectNoOpenCapture();
}

TEST_F(CreateTest, FailedCreationIsLoggedAndTheOthersGoOn) {
  Drawer d;
  Collect(d);
  // A first run counts the host calls around the creations: what comes before them,
  // one per item, and the end of the capture.
  const UInt64 before = Host().CallCount();
  ASSERT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), NoError);
  const UInt64 leading = Host().CallCount() - before - d.items.size() - 1;
  HostElementMemoDispose(&d.drawingMemo);

  // The second item's creation fails.
  Host().FailNthCall(leading + 2, APIERR_REFUSEDCMD);
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), NoError);
  EXPECT_EQ(Captured(d).size(), 4u);
  const std::string source = GS::Guid(wall.header.guid).ToString();
  EXPECT_EQ(Log(), "WARNING: SOME ELEMENTS MISSING FROM LAYOUT: CAcadElemDrawer::CreateExlodedElems failed with err "
                   "code " + std::to_string(APIERR_REFUSEDCMD) + ", skipped element " + source + "\n");

  // Every creation fails: each is logged, nothing is kept.
  kl::CAcadLogWnd::CloseLog();
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_REFUSEDCMD);
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), APIERR_CANCEL);
  Host().ClearFaults();
  EXPECT_TRUE(Captured(d).empty());
  ExpectNoOpenCapture();
  const std::string log = Log();
  size_t lines = 0;
  for (size_t at = log.find("WARNING"); at != std::string::npos; at = log.find("WARNING", at + 1)) ++lines;
  EXPECT_EQ(lines, 5u);
  EXPECT_NE(log.find("skipped element " + GS::Guid(arc.header.guid).ToString() + "\n"), std::string::npos);
}

TEST_F(CreateTest, DrawingFailuresBeforeTheItems) {
  Drawer d;
  Collect(d);
  Host().FailFunction(HostAPI::Slot::HostElementGetDefaults, APIERR_BADPARS, 1);
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), APIERR_BADPARS);
  ExpectNoOpenCapture();
  // The pen tables the host cannot count or read are its error, never "no pen table".
  for (const HostAPI::Slot slot : {HostAPI::Slot::HostAttributeGetCount, HostAPI::Slot::HostAttributeGet}) {
    Host().FailFunction(slot, APIERR_MEMFULL, 1);
    EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), APIERR_MEMFULL);
    Host().ClearFaults();
    ExpectNoOpenCapture();
  }
  // A capture already open refuses the drawer's: no item goes into the open one.
  double scale = 100.0;
  ASSERT_EQ(HostDatabase(HostSel("BIDF"), &scale, nullptr, nullptr), NoError);
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), APIERR_GENERAL);
  GSHandle data = nullptr;
  ASSERT_EQ(HostDatabase(HostSel("EIDF"), &data, nullptr, nullptr), NoError);
  SpHost::DrawingData open;
  ASSERT_TRUE(SpHost::DecodeDrawingData(std::vector<char>(*data, *data + BMGetHandleSize(data)), open));
  EXPECT_TRUE(open.elements.empty());
  BMKillHandle(&data);
}

// --- plain elements from the items ----------------------------------------------------------

TEST_F(CreateTest, CollectedItemsBecomeElements) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"1st"});
  Drawer d;
  Collect(d);
  const double factor = 0.5;

  // In place, on story 1 and layer 4, texts halved, grouped.
  ASSERT_EQ(d.CreateCollected(0, 0, 1, 4, &factor, true), NoError);
  std::vector<API_Guid> made;
  for (Int32 type : {HostElemType::Line, HostElemType::Text, HostElemType::Hatch, HostElemType::Arc})
    for (const HostElementRecord& r : All(type))
      if (r.header.floorInd == 1) made.push_back(r.header.guid);
  ASSERT_EQ(made.size(), 5u);
  for (const API_Guid& g : made) EXPECT_EQ(Host().Db().Find(g)->rec.header().layer, 4);
  ASSERT_EQ(Host().Db().Links().groups.size(), 1u);
  EXPECT_EQ(Host().Db().Links().groups.begin()->second.members.size(), 5u);
  const HostElementRecord text = All(HostElemType::Text).back();
  EXPECT_EQ(text.text.size, 2.5 * 100.0 * factor);
  EXPECT_EQ(d.items[2].record.text.size, 250.0);  // the item itself is unchanged

  // Moved: only texts, lines and arcs, each by (1, 2); the hatch stays out; no group.
  const size_t before = Host().Db().ElementGuids().size();
  ASSERT_EQ(d.CreateCollected(1, 2, 0, 0, nullptr, false), NoError);
  EXPECT_EQ(Host().Db().ElementGuids().size(), before + 4);
  EXPECT_EQ(All(HostElemType::Hatch).size(), 2u);  // the source and the unmoved copy
  const HostElementRecord movedLine = All(HostElemType::Line).back();
  EXPECT_EQ(movedLine.line.begC.x, 3.0);
  EXPECT_EQ(movedLine.line.begC.y, -1.0);
  EXPECT_EQ(movedLine.line.endC.y, 5.0);
  EXPECT_EQ(All(HostElemType::Arc).back().arc.origC.x, 9.0);
  EXPECT_EQ(All(HostElemType::Arc).back().arc.origC.y, 10.0);
  EXPECT_EQ(All(HostElemType::Text).back().text.size, 250.0);
  EXPECT_EQ(All(HostElemType::Text).back().text.loc.x, d.items[2].record.text.loc.x + 1.0);
  EXPECT_EQ(Host().Db().Links().groups.size(), 1u);

  // A failure is returned and the rest are made all the same.
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_REFUSEDCMD, 1);
  const size_t again = Host().Db().ElementGuids().size();
  EXPECT_EQ(d.CreateCollected(0, 0, 0, 0, nullptr, false), APIERR_REFUSEDCMD);
  EXPECT_EQ(Host().Db().ElementGuids().size(), again + 4);
}

// --- measuring in a rotated frame --------------------------------------------------------------

TEST_F(CreateTest, RotatedBoxFromTheDrawingOrTheHostBox) {
  // The frame: origin (1, 1), u along +y, v along -x.
  auto frame = [] {
    Drawer::RotBox b;
    b.origin = {1, 1};
    b.axisU = {0, 1};
    b.axisV = {-1, 0};
    return b;
  };
  const HostElementRecord w = Wall();  // host box (0, 0)-(5, 0.3)

  // Nothing drawn: the host box's corners.
  Drawer::RotBox box = frame();
  EXPECT_TRUE(Drawer::AddElemRotBoundBox(w, box));
  EXPECT_TRUE(Near(box.uMin, -1.0) && Near(box.uMax, -0.7));
  EXPECT_TRUE(Near(box.vMin, -4.0) && Near(box.vMax, 1.0));

  // Drawn: only what was drawn, a polygon taken as its edges.
  gScript = {Line(2, 2, 3, 2), Polygon({{{2, 3}, {3, 3}, {3, 4}}}, true)};
  box = frame();
  EXPECT_TRUE(Drawer::AddElemRotBoundBox(w, box));
  EXPECT_TRUE(Near(box.uMin, 1.0) && Near(box.uMax, 3.0));
  EXPECT_TRUE(Near(box.vMin, -2.0) && Near(box.vMax, -1.0));

  // Neither: false, the box untouched.
  gScript.clear();
  HostElementRecord gone{};
  gone.header.typeID = HostElemType::Wall;
  gone.header.guid = Host().MutableDb().NewGuid();
  box = frame();
  EXPECT_FALSE(Drawer::AddElemRotBoundBox(gone, box));
  EXPECT_TRUE(box.IsEmpty());
}

}  // namespace
