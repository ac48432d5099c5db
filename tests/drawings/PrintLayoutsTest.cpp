// Printing and layouts against the stand-in host, the dialog answered by the
// scripted user: print requests per frame with their marquee, layouts made and
// found again, masters made when missing, view drawings kept, the dialog's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "CoreFixture.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/PopUp.hpp"
#include "DG/ScriptedUser.hpp"
#include "Drawings/PrintDialog.hpp"
#include "Drawings/PrintLayouts.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Layouts.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using D = CFramePrintDlg;

// Runs PrintAndLayouts from end to end over a small project, with the user's part scripted. A test
// draws frames with Frame, queues the dialog's steps with Answer, calls Run and then reads the
// host's recordings, databases and elements to see what came of it. The answers must be queued
// before Run, because the dialog is played from the script while Run is under way. The choices
// made in one run are stored in the project, so a later run in the same test that only accepts the
// dialog repeats them.
struct PrintRun : coretest::CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    // DlgId reads the language record's strBase, so the record has to be set up before a test
    // queues an answer.
    EnvOwn().InitLanguageRecord();
    Blocks().Load(true);
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    chair = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1, {}));
    // Built after the library is filled, since the index of the frame part is looked up in this
    // map by GUID.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    print = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPrintFramePart));
    // An index of 0 or less means the frame part was not found. A fatal failure in SetUp keeps the
    // test body from running, so no frame is placed without its part.
    ASSERT_GT(print, 0);
    DG::ScriptedUser::Reset();
  }
  void TearDown() override {
    // The script is static state outside the fixture; steps left over from one test would
    // otherwise reach the next test's dialog.
    DG::ScriptedUser::Reset();
    CoreFixture::TearDown();
  }
  // A frame with a name, a print order and something drawn inside it.
  API_Guid Frame(double x, double y, double w, double h, const char* name, double order, Int16 story = 0,
                 double printThis = 1) {
    const API_Guid g = Test().Create(SpHost::MakeObject(print, {x, y}, 0, w, h, story));
    SpHost::Element* e = Host().MutableDb().Edit(g);
    // Parameters are replaced by name in the placed object's own list. A name the library part
    // lacks is passed over without an error, so a renamed parameter shows up only as a wrong
    // result later.
    for (SpHost::Param& p : e->memo().params.Edit()) {
      if (p.Name() == "name") p = SpHost::TextParam("name", GS::ToUtf16(name, CC_UTF8));
      if (p.Name() == "print_order") p = SpHost::NumberParam("print_order", HostParType::Integer, order);
      if (p.Name() == "print_this") p = SpHost::NumberParam("print_this", HostParType::Boolean, printThis);
    }
    // The line is inset by 0.5 on each side, so it lies wholly inside the box: a 20 by 5 frame at
    // the origin gets a line from (0.5, 0.5) to (19.5, 4.5). Width and height must be above 1 for
    // that to hold. PlacingADrawingIsAllOrNothing counts on this being the frame's single item.
    Test().Create(SpHost::MakeLine({x + 0.5, y + 0.5}, {x + w - 0.5, y + h - 0.5}, story));
    return g;
  }
  // A failed assertion here leaves only this helper: the test is marked as failed but runs on.
  static void Relate(const API_Guid& from, Int32 type, const API_Guid& to) {
    CFrameElemRelations h;
    h.OpenGuid(from, false);
    h.relations.Add(type, to);
    ASSERT_EQ(h.Save(false), NoError);
  }
  // The id is an offset from the language record's string base, so it is worked out at each call
  // and cannot be a constant.
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kPrintDlgRes; }
  static DG::DialogScript& Answer() { return DG::ScriptedUser::Answer(DlgId()); }
  // Keeps the order in which the host recorded the prints, which is what lets a test check the
  // print order. The pointers lead into the host's list, so fetch them again after ClearRecordings
  // or another run.
  std::vector<const SpHost::Recorded*> Printed() {
    std::vector<const SpHost::Recorded*> out;
    for (const SpHost::Recorded& r : Test().Host().Recordings())
      if (r.what == "PRNT") out.push_back(&r);
    return out;
  }
  // Names come in the order of the database list and duplicates are kept, so two layouts of one
  // name are seen as two.
  std::vector<std::string> DatabaseNames(Int32 type) {
    std::vector<std::string> out;
    for (const HostDatabaseInfo& d : Host().Db().databases)
      if (d.typeID == type) out.push_back(GS::FromUtf16(std::u16string(d.name), CC_UTF8));
    return out;
  }
  // Deleted elements can still be in the host's list with their flag set; without the check a
  // replaced drawing would be counted beside its successor.
  std::vector<const SpHost::Element*> DrawingsOn(const API_Guid& layout) {
    std::vector<const SpHost::Element*> out;
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted && e.database == layout && e.Type() == HostElemType::Drawing) out.push_back(&e);
    return out;
  }
  // Gives the first layout of that name, or a null GUID if there is none. Layouts that share a
  // name can't be told apart this way, so the test with two "Truss" layouts walks the databases
  // itself.
  API_Guid LayoutNamed(const std::string& name) {
    for (const HostDatabaseInfo& d : Host().Db().databases)
      if (d.typeID == HostDatabaseType::Layout && GS::FromUtf16(std::u16string(d.name), CC_UTF8) == name)
        return d.databaseUnId;
    return API_Guid{};
  }
  // Returns how many frames were printed or laid out, and 0 when the dialog is cancelled. With
  // whole false only the current story is taken.
  static Int32 Run(bool whole = false) { return PrintAndLayouts(Settings().Services(), whole); }
  Int32 print = 0, chair = 0;
};

}  // namespace

// Roof is created after Element but has print order 1 against 2, so it must come out first.
// Skipped has print_this 0 and Upstairs stands on story 1, which leaves 2 of the 4 frames.
TEST_F(PrintRun, PrintModePrintsEachFrameOfTheStoryInPrintOrderThroughItsMarquee) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  Frame(20, 0, 10, 5, "Element", 2);
  Frame(0, 0, 10, 5, "Roof", 1);
  Frame(40, 0, 10, 5, "Skipped", 3, 0, 0);
  // Apart from the frames below: frames of one box nest, whatever their stories.
  const API_Guid upstairs = Frame(60, 0, 10, 5, "Upstairs", 1, 1);
  Answer().Do("print", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kPrint))->UserSelect(); })
      .Accept();
  EXPECT_EQ(Run(), 2) << "the current story only; print_this 0 left out";
  const std::vector<const SpHost::Recorded*> printed = Printed();
  ASSERT_EQ(printed.size(), 2u);
  const std::vector<double> roof = {-0.1, -0.1, 10.1, 5.1, 0, 2, 100};  // the box widened by 0.1, story, area, scale
  ASSERT_EQ(printed[0]->values.size(), roof.size());
  for (size_t i = 0; i < roof.size(); ++i) EXPECT_NEAR(printed[0]->values[i], roof[i], 1e-12) << "Roof first, " << i;
  // Element's frame starts at x 20, so its widened marquee starts at 20 - 0.1 = 19.9.
  EXPECT_NEAR(printed[1]->values[0], 19.9, 1e-12);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::Empty) << "the marquee is cleared after the last";
  // The stored mode is what lets the second run below print again by accepting the dialog alone.
  EXPECT_EQ(Settings().Block().Byte(PrintFrs1::kMode), 1);

  // The whole model: every story from the lowest. An element below whose drawing lies
  // upstairs reaches that frame from story 0 as well.
  Relate(Test().Create(SpHost::MakeObject(chair, {50, 50}, 0, 1, 1, 0)), kRelLayerFrame, upstairs);
  // Otherwise the two prints of the first run would be counted with those of the second.
  Test().Host().ClearRecordings();
  Answer().Accept();
  // Roof, Element and Upstairs; Skipped stays out in this run too.
  EXPECT_EQ(Run(true), 3) << "each frame once, however many stories reach it";
  const std::vector<const SpHost::Recorded*> whole = Printed();
  ASSERT_EQ(whole.size(), 3u);
  // The fifth value of a print is its story, so this counts the prints made on story 1.
  EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [](const SpHost::Recorded* r) { return r->values[4] == 1; }), 1)
      << "printed once, on its story";
}

TEST_F(PrintRun, LayoutModeMakesTheMasterAndALayoutPerFrameAndASecondRunAddsNothing) {
  const API_Guid w1 = Frame(0, 0, 20, 5, "Element", 1);
  Frame(0, 10, 4, 8, "Tall", 2);  // higher than wide: the portrait master
  (void)w1;
  Answer()
      .Do("layouts", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kLayouts))->UserSelect(); })
      .SetValue(D::kScale, 20)
      .Accept();
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(DatabaseNames(HostDatabaseType::MasterLayout),
            (std::vector<std::string>{"A1 Wall drawing", "A3 Wall drawing portrait"}))
      << "both default masters made at OK";
  EXPECT_EQ(DatabaseNames(HostDatabaseType::Layout), (std::vector<std::string>{"Elem drawing #1", "Tall"}));
  const API_Guid layout = LayoutNamed("Elem drawing #1");
  ASSERT_EQ(DrawingsOn(layout).size(), 1u);
  const SpHost::Element& drawing = *DrawingsOn(layout)[0];
  // The dialog takes the scale as its denominator: 20 gives a magnification of 1 / 20 = 0.05.
  EXPECT_DOUBLE_EQ(drawing.rec.drawing().magnification, 1.0 / 20);
  EXPECT_STREQ(drawing.rec.drawing().name, "Elem drawing #1");
  const HostLayoutInfo* sheet = Host().Db().FindLayoutInfo(layout);
  ASSERT_NE(sheet, nullptr);
  // 841 is the long side of an A1 sheet in millimetres, so the wide frame got a landscape sheet.
  EXPECT_EQ(sheet->sizeX, 841);
  EXPECT_EQ(sheet->bottomMargin, 10 + 60) << "the settings' empty_custom for element drawings";
  // A layout refers to its master by GUID alone, so the master's name needs a second lookup.
  const HostDatabaseInfo* tall = Host().Db().FindDatabase(HostDatabaseType::Layout, LayoutNamed("Tall"));
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(GS::FromUtf16(std::u16string(Host().Db().FindDatabase(HostDatabaseType::MasterLayout,
                                                                   tall->masterLayoutUnId)->name),
                          CC_UTF8),
            "A3 Wall drawing portrait");
  EXPECT_EQ(Host().Db().currentDatabase.typeID, HostDatabaseType::FloorPlan) << "the floor plan at the end";

  // Again: the layouts are found and their drawings made anew, none added.
  Answer().Accept();
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(DatabaseNames(HostDatabaseType::Layout).size(), 2u);
  // Looked up by the GUID from the first run, so this also shows that the same layout was used and
  // its old drawing replaced, not joined by another.
  EXPECT_EQ(DrawingsOn(layout).size(), 1u);
}

// Drawings that show no framed element (a truss drawing's frame names its truss) are
// laid out as they are when the element drawings are updated first, and frames of
// one name each get a layout of that name, found again by the next run.
TEST_F(PrintRun, FramesShowingNoElementAreLaidOutAsTheyAreAndSharedNamesGetALayoutEach) {
  // The boxes span y 0 to 5 and 10 to 15; kept apart, neither frame nests in the other and both
  // get a layout.
  const API_Guid truss1 = Frame(0, 0, 20, 5, "Truss", 1), truss2 = Frame(0, 10, 20, 5, "Truss", 2);
  const API_Guid gone = Frame(30, 0, 20, 5, "Element", 3);
  // Three relations that lead to no framed element: to a line, to an object that is itself a print
  // frame, and to a GUID that no element carries.
  Relate(truss1, kRelFrameLayer, Test().Create(SpHost::MakeLine({1, 1}, {2, 2}, 0)));
  Relate(truss2, kRelFrameLayer, truss1);  // an object of another library part
  Relate(gone, kRelFrameLayer, GS::Guid::Generate());
  Answer()
      .Do("layouts", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kLayouts))->UserSelect(); })
      .Do("update", [](DG::ModalDialog& d) { static_cast<DG::CheckBox*>(d.GetItem(D::kUpdate))->UserSetState(true); })
      .SetValue(D::kScale, 20)
      .Accept();
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Settings().Block().Byte(PrintFrs1::kUpdate), 1);
  // The layouts are made in print order, 1 to 3.
  EXPECT_EQ(DatabaseNames(HostDatabaseType::Layout), (std::vector<std::string>{"Truss", "Truss", "Elem drawing #3"}));
  std::vector<API_Guid> drawings;
  for (const HostDatabaseInfo& d : Host().Db().databases) {
    if (d.typeID != HostDatabaseType::Layout) continue;
    ASSERT_EQ(DrawingsOn(d.databaseUnId).size(), 1u);
    drawings.push_back(DrawingsOn(d.databaseUnId)[0]->rec.header().guid);
  }

  Answer().Accept();
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(DatabaseNames(HostDatabaseType::Layout).size(), 3u) << "each layout found again, none added";
  // Advances on layouts only, as the list was filled above, so drawings[n] is the earlier drawing
  // of the same layout as long as the database order stays the same.
  size_t n = 0;
  for (const HostDatabaseInfo& d : Host().Db().databases) {
    if (d.typeID != HostDatabaseType::Layout) continue;
    ASSERT_EQ(DrawingsOn(d.databaseUnId).size(), 1u);
    EXPECT_NE(DrawingsOn(d.databaseUnId)[0]->rec.header().guid, drawings[n++]) << "its drawing made anew";
  }
}

// A drawing laid out again under every single host failure: the placement fails
// and the layout keeps its drawing and sheet, with the floor plan in front, or it
// succeeds as the clean run does.
TEST_F(PrintRun, PlacingADrawingIsAllOrNothing) {
  const API_Guid frame = Frame(0, 0, 20, 5, "Element", 1);
  Answer()
      .Do("layouts", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kLayouts))->UserSelect(); })
      .Accept();
  // A clean run first makes the layout, drawing and master that the sweep then places onto again.
  ASSERT_EQ(Run(), 1);
  const API_Guid layout = LayoutNamed("Elem drawing #1");
  ASSERT_EQ(DrawingsOn(layout).size(), 1u);
  const API_Guid drawing = DrawingsOn(layout)[0]->rec.header().guid;
  const API_Guid master = Host().Db().FindDatabase(HostDatabaseType::Layout, layout)->masterLayoutUnId;
  const SFramePrintSettings settings = SFramePrintSettings::Read(Blocks().Root(), nullptr);
  // Holds a pointer to settings, which therefore has to outlive the sweep.
  const SFrameLayoutPlacing how{&settings, 20, nullptr};
  SFramePrintEntry entry;
  entry.name = "Elem drawing #1";
  entry.secondName = "#1";
  // The content is the line inside the frame, the frame left out (as the data file's
  // print settings ask): one item, so a refused item fails the placement rather than
  // being skipped as one of many.
  std::vector<HostElementRecord> shown;
  // A null database GUID picks the floor plan's elements, which keeps out the drawing already
  // placed on the layout.
  for (const SpHost::Element& e : Host().Db().Elements())
    if (!e.deleted && IsNullGuid(e.database) && e.rec.header().guid != frame) shown.push_back(e.rec);
  ASSERT_EQ(shown.size(), 1u);
  CFrameOpEnv env(Settings().Services());
  SpTest::SweepOptions options;
  options.undoable = false;  // the placement is an undoable command of its own
  AllowFaults();
  const SpTest::SweepReport report = Sweep(
      [&] {
        // Collected afresh inside the swept function, because a host failure can strike here as
        // well; in that case it returns false before the layout is touched.
        CAcadElemDrawer content;
        // The 20 by 5 frame widened by 0.1 on each side.
        const API_Box clip{-0.1, -0.1, 20.1, 5.1};
        if (content.BeginCollect(&clip) != NoError) return false;
        for (const HostElementRecord& rec : shown)
          if (content.DrawElem(rec) != NoError) return false;
        PlaceOnLayout(Settings().Services(), env.Context(), how, entry, content, layout, &drawing, master,
                      API_Coord3D{}, entry.name, 0);
        return true;
      },
      options);
  // With no failure counted, the sweep would have shown nothing about a placement that fails.
  EXPECT_GT(report.failures, 0u);
}

// The pattern expands to the master's name and the element id, "A1 Wall drawing: #1". The second
// run has to arrive at the same text to find the layout; otherwise a second one would appear in
// the list.
TEST_F(PrintRun, ALayoutNamedAfterItsMasterIsFoundAgain) {
  Frame(0, 0, 20, 5, "Element", 1);
  Answer()
      .Do("layouts", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kLayouts))->UserSelect(); })
      .SetText(D::kLayoutName, "<master>: <elemid>")
      .Accept();
  Run();
  Answer().Accept();
  Run();
  EXPECT_EQ(DatabaseNames(HostDatabaseType::Layout), (std::vector<std::string>{"A1 Wall drawing: #1"}));
}

TEST_F(PrintRun, AViewDrawingIsKeptWhenItShowsTheSamePlace) {
  Frame(0, 0, 20, 5, "Element", 1);
  // The view's box, -1 to 30 both ways, takes in the whole frame with its margin.
  const API_Guid view = SpHost::AddViewMapItem(Host().MutableDb(), API_Guid{}, HostNavigatorItemType::StoryView,
                                               u"01", u"Ground floor", 0, 100, API_Box{-1, -1, 30, 30});
  const auto chooseView = [](DG::ModalDialog& d) {
    static_cast<DG::CheckBox*>(d.GetItem(D::kUseViews))->UserSetState(true);
    static_cast<DG::PopUp*>(d.GetItem(D::kViewPopup))->UserSelectItem(2);
  };
  Answer()
      .Do("layouts", [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(D::kLayouts))->UserSelect(); })
      .Do("view", chooseView)
      .Accept();
  ASSERT_EQ(Run(), 1);
  const API_Guid layout = LayoutNamed("Elem drawing #1");
  ASSERT_EQ(DrawingsOn(layout).size(), 1u);
  // Remembered because a drawing made anew would have another GUID; the same one after the second
  // run means the element was left in place.
  const API_Guid first = DrawingsOn(layout)[0]->rec.header().guid;
  EXPECT_EQ(DrawingsOn(layout)[0]->rec.drawing().viewGuid, view);
  // The choice is stored in the project: the next run shows it and keeps the drawing.
  Answer().Do("look", [&](DG::ModalDialog& d) {
    // These checks run while the dialog is open and before OK, so they see what it loaded from the
    // project, not what a step has set.
    EXPECT_TRUE(static_cast<DG::CheckBox*>(d.GetItem(D::kUseViews))->IsChecked());
    EXPECT_EQ(static_cast<DG::ListBox*>(d.GetItem(D::kFloors))->GetTabItemText(1, 2), "01 Ground floor");
  }).Accept();
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(DrawingsOn(layout).size(), 1u);
  EXPECT_EQ(DrawingsOn(layout)[0]->rec.header().guid, first);
}

// A refused OK leaves the dialog open, so the steps after each Accept act on the same dialog. The
// first OK fails on a name without <elemid>; the second has a good name but asks for views with
// none chosen for floor 0.
TEST_F(PrintRun, OkIsRefusedWithoutElemIdOrWithAFloorWithoutView) {
  Frame(0, 0, 20, 5, "Element", 1);
  // The log may already hold messages, so the two expected here are found by their offset from
  // this count.
  const size_t messages = SpSystem::MessageBoxLog().size();
  // One answer for each of the two refusals, queued ahead because the boxes come up in the middle
  // of Run.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Answer()
      .SetText(D::kLayoutName, "Sheet")
      .Accept()
      .Do("still open", [](DG::ModalDialog& d) { EXPECT_FALSE(d.IsClosed()); })
      .SetText(D::kLayoutName, "Sheet <elemid>")
      .Do("views", [](DG::ModalDialog& d) { static_cast<DG::CheckBox*>(d.GetItem(D::kUseViews))->UserSetState(true); })
      .Accept()
      .Do("still open", [](DG::ModalDialog& d) { EXPECT_FALSE(d.IsClosed()); })
      .Cancel();
  EXPECT_EQ(Run(), 0);
  const std::vector<SpSystem::MessageBoxRecord>& log = SpSystem::MessageBoxLog();
  ASSERT_EQ(log.size(), messages + 2);
  EXPECT_NE(log[messages].text.find("<elemid> will be replaced by actual element id."), std::string::npos);
  EXPECT_NE(log[messages + 1].text.find("View for floor number 0 is undefined."), std::string::npos);
}
