// The truss palette "Frame trusses" and its page, driven as the user drives them: the
// captions and items after each kind of selection, the message line, the step button's
// three steps (a line from three clicks, its trusses made and updated), the inputs'
// cancels and rubber lines, the drawings of the selected lines' trusses, and the
// listener of copied lines and changed trusses.
#include <gtest/gtest.h>

#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/Button.hpp"
#include "DG/User.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "TrussFixture.hpp"
#include "TrussPages/Install.hpp"
#include "TrussPages/TrussAddEditTool.hpp"
#include "TrussPages/TrussInputs.hpp"
#include "TrussPages/TrussPalette.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/TrussDrawing.hpp"

namespace {

using namespace trusstest;
using I = CFrameTrussAddEditTool;
constexpr short kTab = CFrameToolPaletteTruss::kTab;

// A symmetric gable without eaves or endings; the drawing test adds those itself. Both roof angles
// are nonzero, so trusses can be made from it.
CFrameTrussShape Gable() {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 30;
  s.eaver1 = s.eaver2 = s.rafterthicky = 0.2;
  return s;
}

// Drives the real palette on the test host. Each test calls Open() itself, often after building
// its elements, and until then palette and page are null.
struct TrussPage : TrussFixture {
  CFrameToolPaletteTruss* palette = nullptr;
  CFrameTrussAddEditTool* page = nullptr;

  // The base fixture comes first because the install calls take their services from its settings.
  void SetUp() override {
    TrussFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallTrussPages(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
  }
  void TearDown() override {
    // The palette is closed while the base fixture's host and services still exist; palette and
    // page must not be used after this.
    CFrameToolPaletteTruss::Close();
    TrussFixture::TearDown();
  }
  // Returns nothing because the ASSERT macros need a void function. A failed one leaves only this
  // helper, not the calling test.
  void Open() {
    ASSERT_TRUE(ToggleToolPalette(kPalTruss, 1));
    palette = CFrameToolPaletteTruss::Get();
    ASSERT_NE(palette, nullptr);
    page = dynamic_cast<CFrameTrussAddEditTool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  DG::ItemRef At(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  std::string Text(short id) { return page->GetItem(id)->GetText(); }
  bool Enabled(short id) { return page->GetItem(id)->IsEnabled(); }
  // Sets the host's selection and then calls the page's handler directly. The handler gets the
  // record of the last guid, so the order of the list matters: {line, truss} arrives as a truss.
  // An empty list passes null.
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    HostElementRecord last{};
    if (!guids.empty()) kl::GetElemByGuidX(0, guids.back(), last);
    page->OnSelectionChanged(guids.empty() ? nullptr : &last, nullptr);  // as the dispatcher tells it
  }
  // Makes a line with a gable shape and its trusses. A length of 1.2 at a spacing of 0.6 gives 1.2
  // / 0.6 + 1 = 3 trusses, the number the tests expect. The shape is written in a command of its
  // own before the update, which needs it.
  API_Guid LineWithRow() {
    const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.4, 0.6);
    // EXPECT instead of ASSERT, since this function returns a value.
    EXPECT_EQ(InCommand([&](CFrameCmdContext&) {
                HostElementRecord e{};
                kl::GetElemByGuidX(0, line, e);
                WriteTrussShapeX(Gable(), e);
              }),
              NoError);
    RecordingPage recording;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, recording, line); }), NoError)
        << LogText();
    return line;
  }
  CFrameTrussLists Lists(const API_Guid& line) {
    CFrameTrussLists lists;
    InCommand([&](CFrameCmdContext&) {
      CFramePlacementLine l;
      l.Open(line);
      l.LoadLists();
      // This is a read only, so the opened parameters are dropped instead of written back.
      l.Params().Discard();
      // Copied out because the placement line ends with the lambda.
      lists = l.lists;
    });
    return lists;
  }
  // Counts the placed objects of one library part. Deleted elements can still be found in the
  // database, so they are left out by their flag; the condition adds 0 or 1 per element.
  std::size_t Objects(Int32 part) {
    std::size_t n = 0;
    for (const API_Guid& g : Host().Db().ElementGuids(HostElemType::Object)) {
      const SpHost::Element* e = Host().Db().Find(g);
      n += e != nullptr && !e->deleted && e->rec.object().libInd == part;
    }
    return n;
  }
};

TEST_F(TrussPage, ThePaletteOpensFromThePaletteSetWithItsPage) {
  Open();
  EXPECT_FALSE(palette->GetItem(CFrameToolPaletteTruss::kPageButton)->IsVisible());
  // With 0 the call returns false and leaves the open palette alone; the items are still read
  // below. With 1 it toggles, returning true on opening and false on closing.
  EXPECT_FALSE(ToggleToolPalette(kPalTruss, 0)) << "open";
  EXPECT_EQ(Text(I::kStep), "Place lines");
  EXPECT_EQ(page->GetItem(I::kSpacing)->GetText().empty(), true);
  EXPECT_FALSE(Enabled(I::kSpacing));
  EXPECT_FALSE(page->GetItem(I::kLevelRight2)->IsVisible());
  EXPECT_FALSE(ToggleToolPalette(kPalTruss, 1)) << "a second toggle closes it";
}

// What the page shows for each kind of selection.
TEST_F(TrussPage, TheItemsFollowTheSelection) {
  const API_Guid line = LineWithRow();
  const std::vector<API_Guid> row = Lists(line)[kListTrusses];
  ASSERT_EQ(row.size(), 3u);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 10}, {6, 10}, 0.2, 2.4));
  Open();
  struct Case {
    const char* name;
    std::vector<API_Guid> selection;
    const char* step;
    const char* add;  // item 33
    bool level7, pick, editShape, spacing;  // pick: neither a line nor a truss enables it; they keep it
  };
  // The order of the rows matters for the pick button: the empty selection disables it, the wall
  // enables it, and the rows after that only keep what the wall left. Moved directly behind
  // "nothing", the line's row would find it disabled.
  const Case cases[] = {
      {"nothing", {}, "Place lines", "Add (Alt+3)", true, false, false, false},
      {"a wall", {wall}, "Place lines", "Add (Alt+3)", true, true, false, false},
      {"the line", {line}, "Update trusses", "Add (Alt+3)", true, true, true, true},
      {"a truss", {row[0]}, "Update trusses", "Set shape (Alt+3)", false, true, true, true},
      {"both", {line, row[1]}, "Update trusses", "Set shape (Alt+3)", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.selection);
    EXPECT_EQ(Text(I::kStep), c.step);
    EXPECT_EQ(Text(I::kAddOrSetShape), c.add);
    // The right level can be typed for new lines and for a selected line, but not once the last
    // selected element is a truss.
    EXPECT_EQ(Enabled(I::kLevelRight), c.level7);
    EXPECT_EQ(Enabled(I::kPickShape), c.pick);
    EXPECT_EQ(Enabled(I::kEditShape), c.editShape);
    EXPECT_EQ(Enabled(I::kSpacing), c.spacing);
  }
  // A line whose trusses are gone asks to create them; the deleted last line is said.
  ASSERT_EQ(Host().Delete({row[0]}), NoError);
  // Deleting row[0] is enough for this, though the test leaves the other two trusses of the row
  // alone.
  Select({line});
  EXPECT_EQ(Text(I::kStep), "Create trusses");
  EXPECT_EQ(page->LastLine(), line);
  ASSERT_EQ(Host().Delete({line}), NoError);
  // The page still remembers the deleted line here. The next selection change finds it gone, so
  // the step falls back to placing lines and the message tells why.
  Select({wall});
  EXPECT_EQ(Text(I::kStep), "Place lines");
  EXPECT_EQ(page->Message(), "No previously selected placement line available.");
  EXPECT_FALSE(Enabled(I::kEditShape));
}

TEST_F(TrussPage, AKeptMessageOutlivesOneSelectionChange) {
  Open();
  // The pen applies to the selected elements, so with none selected the count in the message is 0.
  DG::User::SelectItem(*palette, At(I::kPenContour), 2);  // nothing selected: 0 changed
  EXPECT_EQ(page->Message(), "Worked on 0 element(s).");
  Select({});
  EXPECT_EQ(page->Message(), "Worked on 0 element(s).");
  // The same empty selection a second time: what clears the message is the second change, not what
  // is selected.
  Select({});
  EXPECT_EQ(page->Message(), "");
}

// The step button: a line from three clicks, its trusses, then their update.
TEST_F(TrussPage, TheStepButtonPlacesALineAndMakesItsTrusses) {
  Open();
  DG::User::SetValue(*palette, At(I::kLevelRight), 2.4);
  DG::User::SetValue(*palette, At(I::kLevelLeft), 2.4);
  // The clicks are queued before the button is pressed, because the press runs the whole point
  // input and takes them in order. Of the third click only the distance from the line counts: y =
  // -6 becomes the width, while x = 0.5 has no effect.
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(1.2, 0);
  SpSystem::QueueClick(0.5, -6);
  DG::User::Click(*palette, At(I::kStep));
  EXPECT_EQ(Objects(linePart), 1u) << LogText();
  EXPECT_EQ(Text(I::kStep), "Create trusses");
  const API_Guid line = page->LastLine();
  EXPECT_NEAR(Param(line, "y3"), -6, 1e-9) << "right of the direction: the width is negative";
  const auto& input = SpSystem::InputLog();
  ASSERT_GE(input.size(), 3u);
  // The last three entries belong to the three clicks, so the one at size - 3 is the first click's
  // prompt; the size check above keeps that index in range.
  EXPECT_EQ(input[input.size() - 3].prompt, "Show truss placement line starting point (lower left)");
  EXPECT_EQ(input.back().prompt, "Show truss placement line ending point (upper right).");
  // The third click's feedback: the rectangle's four sides, the far one through it.
  const auto& rubber = SpSystem::RubberLines();
    // The host draws its own line to the cursor after them.
  ASSERT_GE(rubber.size(), 5u);
  // Counted from the end: the host's own line is last, the rectangle's fourth side comes before
  // it, and the third, far side stands at size - 3.
  const SpSystem::RubberLine& far = rubber[rubber.size() - 3];
  EXPECT_NEAR(far.begin.y, -6, 1e-9);
  EXPECT_NEAR(far.end.x, 1.2, 1e-9);

  // Without a shape the line makes nothing and says why.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, At(I::kStep));
  EXPECT_EQ(Objects(trussPart), 0u);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("Pick elems for shape"), std::string::npos);
  // Writes the shape straight into the line's element, in place of picking it from another
  // element.
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              HostElementRecord e{};
              kl::GetElemByGuidX(0, line, e);
              WriteTrussShapeX(Gable(), e);
            }),
            NoError);
  DG::User::SelectText(*palette, At(I::kSpacingMode), "Spacing C/C");
  // The spacing field is enabled with a line selected, so the selection comes before the value.
  // The 1.2 long line at 0.6 then gets 1.2 / 0.6 + 1 = 3 trusses.
  Select({line});
  DG::User::SetValue(*palette, At(I::kSpacing), 0.6);
  DG::User::Click(*palette, At(I::kStep));
  EXPECT_EQ(Objects(trussPart), 3u) << LogText();
  DG::User::Click(*palette, At(I::kStep));
  EXPECT_EQ(Objects(trussPart), 3u) << "updated, not added";
}

TEST_F(TrussPage, ACancelAtAnyClickLeavesNothing) {
  Open();
  // The number of clicks made before the cancel: 0, 1 and 2 cancel at the first, second and third
  // point.
  for (int at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    for (int k = 0; k < at; ++k) SpSystem::QueueClick(k, 0);
    SpSystem::QueueInputCancel();
    DG::User::Click(*palette, At(I::kStep));
    EXPECT_EQ(Objects(linePart), 0u);
    EXPECT_EQ(Text(I::kStep), "Place lines");
    // No half-placed line may stay active, or the next press of the step button would not start
    // afresh.
    EXPECT_EQ(page->LineActive(), 0);
  }
}

TEST_F(TrussPage, ALineWithoutATrussTypeHasNoShapeDialog) {
  const API_Guid typeless = Line({0, 20}, 0, 1.2, 6, 2.4);
  // Type 0 stands for no truss type, so the page has no dialog to choose and answers with a
  // message instead.
  SetParams(typeless, {{"trussType", 0}});
  Open();
  Select({typeless});
  DG::User::Click(*palette, At(I::kEditShape));
  EXPECT_EQ(page->Message(), "No truss type selected");
}

TEST_F(TrussPage, AddWithoutAShapeAsksForOne) {
  Open();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The hot key must do the same as a click on the add button, whose caption names it.
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text.substr(0, 31), "Please pick the truss shape fro");
  EXPECT_EQ(SpSystem::PendingClicks(), 0u);
  EXPECT_EQ(Objects(trussPart), 0u);
}

TEST_F(TrussPage, TheRubberLines) {
  // The corners not set stay at the origin, so the first side runs from 0 to 4 along x. The cursor
  // at (2, 3) gives only the width 3: the far side, lines[2], lies at y = 3 and reaches x = 4,
  // whatever the cursor's x.
  SPlacementLineCorners in;
  in.p1 = {4, 0, 0};
  const auto lines = PlacementLineRubberLines(in, {2, 3});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[2].a.y, 3, 1e-12);
  EXPECT_NEAR(lines[2].b.x, 4, 1e-12);
  CklgeoPoly poly;
  poly.SetRect(0, 0, 6, 2);
  // Holds a pointer to the polygon, which has to outlive it. The other values are the thickness
  // 0.05 and the start point (1, 1).
  const STrussRubberBand state{&poly, 0.05, {1, 1, 0}};
  // So close to the start no direction can be taken from the cursor, so nothing is drawn.
  EXPECT_TRUE(AddTrussRubberLines(state, {1.0005, 1}).empty()) << "within 0.001 of the start";
  const auto truss = AddTrussRubberLines(state, {1, 5});
  ASSERT_EQ(truss.size(), 8u) << "the footprint's four sides and the polygon's four edges";
  // The cursor at (1, 5) gives the direction only, straight up. The footprint begins half the
  // thickness to the side, 1 - 0.025, and ends at y = 1 + 6 = 7 by the polygon's length, not at
  // the cursor's 5.
  EXPECT_NEAR(truss[0].a.x, 1 - 0.025, 1e-12);
  EXPECT_NEAR(truss[0].b.y, 7, 1e-12);
}

TEST_F(TrussPage, TheDrawingsRubberLines) {
  // Each frame is given by its lower left and upper right corners relative to its own origin. The
  // first one's corner (-1, -0.5) at the click (10, 20) lands on (9, 19.5), and its right side on
  // 10 + 5 = 15.
  const std::vector<STrussFrameRect> rects = {{-1, -0.5, 5, 2}, {-2, -1, 3, 1}};
  const auto lines = TrussDrawingRubberLines(rects, {10, 20});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NEAR(lines[0].a.x, 9, 1e-12);
  EXPECT_NEAR(lines[0].a.y, 19.5, 1e-12);
  EXPECT_NEAR(lines[1].b.x, 15, 1e-12);
  // The next frame stands right of the first by its width (6) and the gap.
  EXPECT_NEAR(lines[4].a.x, 10 + 6 + kTrussDrawingGap - 2, 1e-12);
  // The upper side of the second frame: its top 1 above the click's y = 20. Both frames share that
  // height and only move along x.
  EXPECT_NEAR(lines[6].a.y, 21, 1e-12);
  EXPECT_TRUE(TrussDrawingRubberLines({}, {0, 0}).empty());
}

// "Create truss drawing" on the selected line: not offered without a selection,
// nothing with another element among it, nothing on a cancel at the click, else the drawing of its
// trusses' ID where the user clicks, the line still selected. A truss the user then
// changes gets its drawing's title marked by the listener.
TEST_F(TrussPage, TheDrawingOfTheSelectedLinesTrusses) {
  Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/views/PrintFrame.xml");
  // Rebuilt after loading, since the lookup below needs the new library part in the map.
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const Int32 framePart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPrintFramePart));
  WriteSettingsFile(R"(<sparvik><truss><dimdrawing><printframe marginleft="0.3" marginright="0.3"/>
<text content="Truss #id#, #count# pcs" anchorframe="1"/><createdims><dimbottom/></createdims></dimdrawing></truss></sparvik>)");
  // Makes the settings file just written count, in place of settings read earlier.
  CFrameTrussesXml::ResetForTest();
  // A row of gables with eaves.
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.4, 0.6);
  CFrameTrussShape shape = Gable();
  shape.eaveleft = shape.eaveright = 0.4;
  shape.hasrafterendingleft = shape.hasrafterendingright = 1;
  shape.left.type = shape.right.type = kEndingPlumb;
  RecordingPage recording;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              HostElementRecord e{};
              kl::GetElemByGuidX(0, line, e);
              WriteTrussShapeX(shape, e);
              UpdateLineTrusses(ctx, recording, line);
            }),
            NoError)
      << LogText();
  const std::vector<API_Guid> row = Lists(line)[kListTrusses];
  ASSERT_EQ(row.size(), 3u);
  for (const API_Guid& t : row)
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(HostElemType::Object, t, true, false));
                // All three trusses get the same ID, which is why the title made from "#id#" and
                // "#count#" later reads "Truss T1, 3 pcs".
                params.SetIdText("T1");
                ASSERT_TRUE(params.Close());
              }),
              NoError);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, -3}, {6, -3}, 0.2, 2.8));
  Open();
  const std::string targets = "Please select targets with ArchiCAD selection tool";
  Select({});
  EXPECT_FALSE(Enabled(I::kDrawing));
  // One foreign element among the selection is enough for a refusal; the button itself can still
  // be clicked, unlike with nothing selected.
  Select({line, wall});
  DG::User::Click(*palette, At(I::kDrawing));
  EXPECT_EQ(page->Message(), targets);
  Select({line});
  SpSystem::QueueInputCancel();
  DG::User::Click(*palette, At(I::kDrawing));
  EXPECT_EQ(Objects(framePart), 0u);
  // A cancel is no error, so the page stays silent and the earlier request for targets is gone as
  // well.
  EXPECT_EQ(page->Message(), "");

  SpSystem::QueueClick(20, 0);
  DG::User::Click(*palette, At(I::kDrawing));
  EXPECT_EQ(SpSystem::PendingClicks(), 0u);
  ASSERT_EQ(Objects(framePart), 1u) << LogText();
  EXPECT_EQ(Host().Db().selection, std::vector<API_Guid>{line});
  CFrameElemRelations truss;
  // The way to the title goes through two relations: from the truss to its drawing's frame, then
  // from the frame to the title text. The middle truss serves as the example, so the link is not
  // tied to the first of the row.
  truss.OpenGuid(row[1], false);
  const CFrameRelation* drawing = truss.relations.FirstOfType(kRelProjLink);
  ASSERT_NE(drawing, nullptr);
  CFrameElemRelations frame;
  frame.OpenGuid(drawing->guid, false);
  const CFrameRelation* title = frame.relations.FirstOfType(kRelFrameTrussTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Host().Db().Find(title->guid)->memo().drafting().textContent, "Truss T1, 3 pcs");

  // The user gives the second truss another outline: its drawing is marked.
  SetParams(row[1], {}, {{"iPolyOther", {0, 0, 0, 6, 0, 0, 3, 1, 0}}});
  HostElementRecord changed{};
  // Read after the parameters were changed, so the listener gets the element's present record.
  kl::GetElemByGuidX(0, row[1], changed);
  CFrameTrussEventListener& listener = *CFrameToolPaletteTruss::Listener();
  // Changes are reported between a begin and an end call, as the host does it; the title is
  // checked only after the end.
  listener.OnElemNotifyBegin({});
  listener.OnElemChanged(changed, {});
  listener.OnElemNotifyEnd({});
  // The mark is put in front as a line of its own and the title's text is kept, with the same text
  // element as before.
  EXPECT_EQ(Host().Db().Find(title->guid)->memo().drafting().textContent, "EDITED, UPDATE\nTruss T1, 3 pcs")
      << LogText();
}

// A copied line starts with empty lists; a line an undo brings back keeps its own.
TEST_F(TrussPage, ACopiedLineStartsEmpty) {
  const API_Guid line = LineWithRow();
  Open();
  ASSERT_NE(CFrameToolPaletteTruss::Listener(), nullptr);
  ASSERT_EQ(Lists(line)[kListTrusses].size(), 3u);
  std::vector<API_Guid> copies;
  ASSERT_EQ(Host().UserPaste({line}, {0, 10, 0}, &copies), NoError) << LogText();
  ASSERT_EQ(copies.size(), 1u);
  // Without this the copy would list the original's trusses as its own, and an update of either
  // line would work on the same elements.
  EXPECT_TRUE(Lists(copies[0])[kListTrusses].empty()) << LogText();
  EXPECT_EQ(Lists(line)[kListTrusses].size(), 3u);

  // An undo bringing a line back (event code 11) leaves its lists alone.
  HostElementRecord e{};
  kl::GetElemByGuidX(0, line, e);
  kl::ElemEventContext undo;
  // The event code is the only thing that tells this from a newly made line, as both arrive
  // through OnElemNew. If it were ignored, an undo would cut the line off from its three trusses.
  undo.eventCode = HostEvent::UndoCreated;
  CFrameTrussEventListener& listener = *CFrameToolPaletteTruss::Listener();
  listener.OnElemNotifyBegin({});
  listener.OnElemNew(e, undo);
  listener.OnElemNotifyEnd({});
  EXPECT_EQ(Lists(line)[kListTrusses].size(), 3u);
}

}  // namespace
