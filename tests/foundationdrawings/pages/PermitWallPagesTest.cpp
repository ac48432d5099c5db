// The foundation palette's plinth, wall and column pages as the user uses them: the
// plinth page's start without a remembered block, its preview, titles and forced
// types, "Pick interior", Create making plinths, labels, empty doors and slab level
// markings as one step on the foundation story, and its refusals; the wall pages'
// "Select" and Create; the column page's markers; every Create all or nothing.
#include <filesystem>
#include <fstream>

#include "Core/PaletteSet.hpp"
#include "DG/User.hpp"
#include "FoundationDrawings/BaseBlock.hpp"
#include "FoundationPages/Install.hpp"
#include "FoundationPages/PermitBaseTool.hpp"
#include "FoundationPages/PermitPalette.hpp"
#include "FoundationPages/PermitWallTool.hpp"
#include "PermitFixture.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// Drives the plinth, wall and column pages through clicks on the palette and checks the host's
// model afterwards. A test loads settings with Open, which also shows the palette, builds a ring
// of walls with Ring when it needs source elements, shows a page, sets the selection and clicks
// Create or Select. This XML feeds most of the tests, and their expectations rest on its details:
// the load-bearing item has no findgroup, the stiffening item finds walls 0.1 thick, and one
// textlist child is spelled "Item" so that it must be skipped.
constexpr const char* kSettings = R"(<permit>
  <settings><destination><floor>Foundation</floor><layer>Foundation</layer></destination><markingdef/>
    <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><layer>Foundation</layer></findsingle></findgroup>
      <create/></item></findplinth></settings>
  <base>
    <item><findgroup><findsingle><elemtype>1</elemtype></findsingle></findgroup>
      <create><wall settings="p" zoff="-0.6" refside="out" dist="0" doortype="always"><textlabel/></wall></create>
    </item>
    <settings><p><elemparam name="thickness">0.2</elemparam><elemparam name="height">0.6</elemparam></p></settings>
    <textlist><item>Plinth top</item><Item>Ignored</Item><item>Finished floor</item></textlist>
    <forcetypes><forcetype><item name="Thin"><create><wall settings="p" zoff="-0.6" refside="out" dist="0">
      <elemparam name="thickness">0.1</elemparam></wall></create></item></forcetype>
      <forcetype><item name="Plain"><create><wall settings="p"/></create></item></forcetype></forcetypes>
    <itemvaluesgiven><create><wall zoff="ui_zoff" refside="ui" dist="ui_plinthoff">
      <elemparam name="thickness">ui_plinththickness</elemparam><elemparam name="height">ui_plinthheight</elemparam>
    </wall></create></itemvaluesgiven>
  </base>
  <loadbearing><item><create><wall zoff="-0.6" refside="mid" dist="0.1">
    <elemparam name="thickness">0.2</elemparam></wall></create></item></loadbearing>
  <stiffwalls><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.1</elemparam>
    </findsingle></findgroup><create><wall zoff="-0.6" refside="mid" dist="0.06">
    <elemparam name="thickness">0.12</elemparam></wall></create></item></stiffwalls>
  <columns><item><findgroup><findsingle><elemtype>2</elemtype></findsingle></findgroup>
    <create><objparam name="iTypeID">4</objparam></create></item></columns>
</permit>)";

// Shared state for the tests: palette is null until Open sets it, and ring and slab are empty
// until Ring fills them, so On, Click and Show need Open first.
struct WallPages : permittest::PermitFixture {
  CPermitToolPalette* palette = nullptr;

  void SetUp() override {
    PermitFixture::SetUp();
    InstallFoundationPalette();
    // Adds story 1 at level 3.0 above the host's story 0. The source walls stand there, and a
    // foundation story made below the lowest then gets index -1, which the tests look for.
    Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  }
  void TearDown() override {
    // The palette and its settings go first, while the host set up by the base fixture still
    // exists.
    ResetFoundationForTest();
    PermitFixture::TearDown();
  }
  void Open(const std::string& xml = kSettings) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadSettingsFile reads it.
    std::ofstream(Path("found.xml")) << xml;
    ASSERT_TRUE(FoundationSettings().LoadSettingsFile(Path("found.xml"), false));
    // The call toggles: on a palette already open it would close it and answer false, so Open
    // needs a closed palette.
    ASSERT_TRUE(ToggleToolPalette(kPalFoundation, 1));
    palette = CPermitToolPalette::Get();
    ASSERT_NE(palette, nullptr);
  }
  template <class Page>
  Page& Show(int index) {
    // Page indexes count from 0 and the button items from 1, so page 0 is item 1.
    DG::User::Check(*palette, DG::ItemRef(short(index + 1)), true);
    auto* page = dynamic_cast<Page*>(palette->CurrentPage());
    EXPECT_NE(page, nullptr) << index;
    return *page;
  }
  DG::ItemRef On(short id) { return DG::ItemRef::OnPage(palette->Tab().GetId(), 1, id); }
  void Click(short id) { DG::User::Click(*palette, On(id)); }
  // Clicks the item expecting one message box; its text.
  std::string ClickForMessage(short id) {
    // The answer is queued before the click because the box comes up while the click is still
    // being handled.
    const std::size_t shown = SpSystem::MessageBoxLog().size();
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    Click(id);
    EXPECT_EQ(SpSystem::MessageBoxLog().size(), shown + 1);
    // Without a new box the result is an empty string, so the text of an earlier message can't be
    // mistaken for this one.
    return SpSystem::MessageBoxLog().size() > shown ? SpSystem::MessageBoxLog().back().text : std::string();
  }
  // A 6 x 4 ring of 0.3 walls on the upper floor (bottom 0.2 above it), the front
  // wall with a door; its slab.
  std::vector<API_Guid> ring;
  API_Guid slab{};
  void Ring() {
    const API_Coord c[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
    // The modulo joins the last corner to the first: wall 3 runs from (0, 4) back to (0, 0). Wall
    // 0 is the front one, from (0, 0) to (6, 0), and gets the door at 3.0, its middle.
    for (int i = 0; i < 4; ++i) {
      SpHost::Element w = SpHost::MakeWall(c[i], c[(i + 1) % 4], 0.3, 2.8, 1);
      w.rec.wall().bottomOffset = 0.2;
      ring.push_back(Test().Create(w));
    }
    Door(ring[0], 3.0);
    slab = Test().Create(SpHost::MakeSlab({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, 0.0, 0.25, 1));
  }
  // Counts the walls whose home story is the given one; plinths are told from their source walls
  // this way, -1 against 1.
  std::size_t WallsOn(Int16 story) {
    std::size_t n = 0;
    for (const API_Guid& g : Live(HostElemType::Wall)) n += Read(g).header.floorInd == story ? 1 : 0;
    return n;
  }
  Int16 Current() { return Host().Db().currentStory; }
};

// Follows the plinth page from its defaults through each control that changes the preview, then
// leaves the page and comes back to see what was kept.
TEST_F(WallPages, ThePlinthPageStartsWithoutABlockAndShowsItsPreview) {
  Open();
  auto& page = Show<CPermitBaseTool>(CPermitToolPalette::kPlinths);
  EXPECT_TRUE(page.modeValues.IsSelected()) << "no block: values given here";
  EXPECT_TRUE(page.exteriorFirst.IsSelected());
  EXPECT_EQ(page.anchor.GetValue(), 1);
  EXPECT_EQ(page.anchor.GetItemText(1), "Interior side");
  EXPECT_FALSE(page.mark1.IsChecked());
  EXPECT_FALSE(page.mark2.IsChecked());
  for (const DG::LengthEdit& v : page.values) {
    EXPECT_EQ(v.GetValue(), 0.0);
    EXPECT_TRUE(v.IsEnabled());
  }
  // Titles: the children named exactly "item"; the first is typed in.
  EXPECT_EQ(page.titles.GetItemCount(), 2);
  EXPECT_EQ(page.title.GetText(), "Plinth top");
  EXPECT_EQ(page.forceTypes.GetItemText(1), "Thin");
  EXPECT_TRUE(page.select.IsEnabled());

  // The preview for the wall selected: its bottom 3.2 plus the value added.
  Ring();
  // Only the front wall is selected, so the preview has one bottom to work from: story level 3.0
  // plus offset 0.2 gives 3.2, and 0.5 added gives 3.70.
  Host().UserSelect({ring[0]});
  DG::User::Check(*palette, On(CPermitBaseTool::kMark1), true);
  DG::User::SetValue(*palette, On(CPermitBaseTool::kAdd1), 0.5);
  EXPECT_EQ(page.preview.GetText(), "Plinth top\n3.70");
  EXPECT_FALSE(page.add2.IsEnabled());
  DG::User::Check(*palette, On(CPermitBaseTool::kMark1), false);
  DG::User::Check(*palette, On(CPermitBaseTool::kMark2), true);
  // The second marking has its own added value and its own form, signed and in brackets: 3.2 -
  // 0.25 = 2.95, shown as (+2.95).
  DG::User::SetValue(*palette, On(CPermitBaseTool::kAdd2), -0.25);
  EXPECT_EQ(page.preview.GetText(), "Plinth top\n(+2.95)");
  // A title chosen from the list replaces the typed one.
  DG::User::SetValue(*palette, On(CPermitBaseTool::kTitles), 2);
  EXPECT_EQ(page.title.GetText(), "Finished floor");
  EXPECT_EQ(page.preview.GetText(), "Finished floor\n(+2.95)");
  // A forced type chosen selects "Force:", which disables the values.
  DG::User::SetValue(*palette, On(CPermitBaseTool::kForceTypes), 2);
  EXPECT_TRUE(page.modeForce.IsSelected());
  EXPECT_FALSE(page.values[0].IsEnabled());
  // Both markings off: no preview.
  DG::User::Check(*palette, On(CPermitBaseTool::kMark2), false);
  EXPECT_EQ(page.preview.GetText(), "");

  // The page's state survives the page: the block written when it closes, the add
  // values kept for the run.
  Show<CFrameToolChild>(CPermitToolPalette::kSettings);
  const CPermitBaseBlock b = PermitReadBaseBlock(FoundationSettings());
  // Mode 1 is the forced type chosen above; the Create test reads 0 after choosing the types mode.
  EXPECT_EQ(b.mode, 1);
  EXPECT_EQ(PermitBaseAddValues().add1, 0.5);
  auto& again = Show<CPermitBaseTool>(CPermitToolPalette::kPlinths);
  EXPECT_TRUE(again.modeForce.IsSelected());
  // The value comes back although its marking was switched off before the page closed.
  EXPECT_EQ(again.add2.GetValue(), -0.25);
}

TEST_F(WallPages, CreateMakesPlinthsLabelsDoorsAndTheSlabsMarkingAsOneStep) {
  Open();
  Ring();
  auto& page = Show<CPermitBaseTool>(CPermitToolPalette::kPlinths);
  DG::User::Check(*palette, On(CPermitBaseTool::kMark1), true);
  // With no stored block the page starts on values given here, so the types mode has to be chosen
  // for the settings' item to be used.
  Click(CPermitBaseTool::kModeTypes);
  std::vector<API_Guid> selection = ring;
  selection.push_back(slab);
  Host().UserSelect(selection);
  const std::size_t steps = Host().UndoDepth();
  // Counted before Create because the ring already has a door; the checks below look at the
  // increase.
  const std::size_t objects = Live(HostElemType::Object).size(), doors = Live(HostElemType::Door).size();
  Click(CPermitWallTool::kCreate);
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one step";
  EXPECT_EQ(Live(HostElemType::Wall).size(), 8u);
  EXPECT_EQ(Live(HostElemType::Object).size(), objects + 5) << "four labels and the slab's marking";
  EXPECT_EQ(Live(HostElemType::Door).size(), doors + 1) << "the empty door";
  // The foundation story is made below the lowest and shown.
  EXPECT_EQ(Current(), -1);
  EXPECT_EQ(WallsOn(-1), 4u);
  bool marked = false;
  // Labels and the slab's marking are both objects, so the marking is found by its iTypeID of 7.
  for (const API_Guid& g : Live(HostElemType::Object))
    if (Num(g, "iTypeID") == 7) {
      marked = true;
      // Story level 3.0 plus the slab's own level 0.0.
      EXPECT_EQ(Str(g, "iText2"), "3.00") << "the slab's level on the upper floor";
    }
  EXPECT_TRUE(marked);
  EXPECT_EQ(PermitReadBaseBlock(FoundationSettings()).mode, 0) << "Create stores the page's state";
  // A slab alone: its marking, no walls.
  Host().UserSelect({slab});
  Click(CPermitWallTool::kCreate);
  EXPECT_EQ(Live(HostElemType::Wall).size(), 8u);
  // Two undos, one for each Create: the first takes back the slab's marking, the second the
  // plinths, labels, door and first marking.
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Live(HostElemType::Wall).size(), 4u);
  EXPECT_EQ(Live(HostElemType::Object).size(), objects);
  (void)page;
}

// Each refusal must leave the model, the undo depth and the story shown as they were; the test
// ends with a pick that succeeds.
TEST_F(WallPages, ThePlinthPagesRefusals) {
  Open();
  Ring();
  auto& page = Show<CPermitBaseTool>(CPermitToolPalette::kPlinths);
  Host().UserSelect({});
  EXPECT_EQ(ClickForMessage(CPermitWallTool::kCreate), "Select walls or slabs.");
  // "Pick interior" with nothing covering: #23, the area stays empty.
  EXPECT_EQ(ClickForMessage(CPermitBaseTool::kPickInterior),
            "Please select an element covering the interior area of the building (slab, fill or zone).");
  EXPECT_TRUE(FoundationSettings().interiorArea.empty());
  // Detection 2 without an area: #22, nothing made, the story stays.
  Click(CPermitBaseTool::kExteriorPicked);
  Host().UserSelect(ring);
  const std::size_t steps = Host().UndoDepth();
  EXPECT_EQ(ClickForMessage(CPermitWallTool::kCreate), "Please pick the interior area before proceeding.");
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(Current(), 0);
  // The slab picked: the area, detection 2 selected.
  Click(CPermitBaseTool::kExteriorFirst);
  Host().UserSelect({slab});
  Click(CPermitBaseTool::kPickInterior);
  EXPECT_FALSE(FoundationSettings().interiorArea.empty());
  EXPECT_TRUE(page.exteriorPicked.IsSelected());
}

// The lists have children, but none usable: "Item" is not "item", and the forced type's item is
// empty.
TEST_F(WallPages, ABadSettingsFileShowsItInTheListsAndAForcedTypeFails) {
  Open(R"(<permit><settings><destination><floor/><layer/></destination></settings>
    <base><textlist><Item>x</Item></textlist><forcetypes><forcetype><item/></forcetype></forcetypes></base></permit>)");
  Ring();
  auto& page = Show<CPermitBaseTool>(CPermitToolPalette::kPlinths);
  EXPECT_EQ(page.titles.GetItemText(1), "(Bad settings file)");
  EXPECT_EQ(page.forceTypes.GetItemText(1), "(Bad settings file)");
  EXPECT_FALSE(page.select.IsEnabled()) << "no findgroup";
  Click(CPermitBaseTool::kModeForce);
  Host().UserSelect(ring);
  const std::size_t steps = Host().UndoDepth();
  // Only part of the message is compared. The forced mode can still be chosen without a usable
  // type, so the refusal comes at Create.
  EXPECT_NE(ClickForMessage(CPermitWallTool::kCreate).find("no forced type"), std::string::npos);
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(Live(HostElemType::Wall).size(), 4u);
}

TEST_F(WallPages, TheWallPagesSelectAndCreate) {
  Open();
  Ring();
  // At 0.1 thick this wall matches the stiffening item's findgroup, while the 0.3 ring walls
  // don't.
  const API_Guid inner = Wall({3, 0.3}, {3, 3.7}, 0.1, 2.8, 1);
  Host().MutableDb().currentStory = 1;
  auto& bearing = Show<CPermitBearingTool>(CPermitToolPalette::kBearing);
  EXPECT_EQ(bearing.hint.GetText(), "Select load bearing walls manually and click Create.");
  EXPECT_FALSE(bearing.select.IsEnabled()) << "its item has no findgroup";
  Host().UserSelect({});
  EXPECT_EQ(ClickForMessage(CPermitWallTool::kCreate), "Select walls.");

  auto& stiff = Show<CPermitStiffTool>(CPermitToolPalette::kStiff);
  EXPECT_TRUE(stiff.select.IsEnabled());
  Click(CPermitWallTool::kSelect);
  ASSERT_EQ(Host().Db().selection.size(), 1u) << "only the 0.1 wall is a stiffening wall";
  EXPECT_EQ(GS::Guid(Host().Db().selection[0]), GS::Guid(inner));
  // Create works on the selection that Select has just made, so one source wall gives one wall on
  // the foundation story.
  Click(CPermitWallTool::kCreate);
  EXPECT_EQ(Current(), -1) << "the story of the wall made";
  EXPECT_EQ(WallsOn(-1), 1u);
  // Nothing made (the wall is too short to make a line of): the story stays.
  Host().MutableDb().currentStory = 1;
}

// A wall alone is refused; a wall together with a column is accepted, and the column is what the
// marker is made from.
TEST_F(WallPages, TheColumnPage) {
  Open();
  auto& columns = Show<CPermitColumnTool>(CPermitToolPalette::kColumns);
  EXPECT_EQ(columns.hint.GetText(), "All options are read from the settings file");
  const API_Guid wall = Wall({0, 0}, {3, 0});
  Host().UserSelect({wall});
  EXPECT_EQ(ClickForMessage(CPermitWallTool::kCreate),
            "There was no suitable source element for creating column marker.");
  SpHost::Element c = SpHost::MakeColumn({1, 1}, 0.3, 0.4, 2.6);
  // The veneer adds to both sides, so the marker's A is 0.3 + 2 * 0.02 = 0.34.
  c.memo().columnSegments[0].veneer.veneerThick = 0.02;
  const API_Guid column = Test().Create(c);
  Host().UserSelect({wall, column});
  const std::size_t steps = Host().UndoDepth();
  Click(CPermitWallTool::kCreate);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  ASSERT_EQ(Host().Db().selection.size(), 3u) << "the marker added to the selection";
  // The wall and the column keep places 0 and 1, and the marker is appended after them.
  const API_Guid marker = Host().Db().selection[2];
  EXPECT_NEAR(Num(marker, "A"), 0.34, 1e-9);
  EXPECT_EQ(Current(), -1) << "selecting the markers shows their story";
  // Select finds the columns.
  Host().MutableDb().currentStory = 0;
  Click(CPermitWallTool::kSelect);
  // Select replaces the earlier selection of three rather than adding to it.
  ASSERT_EQ(Host().Db().selection.size(), 1u);
  EXPECT_EQ(GS::Guid(Host().Db().selection[0]), GS::Guid(column));
}

// Runs Create on three pages under injected host errors and checks that a failed run leaves no
// part of its work behind.
TEST_F(WallPages, PageCreatesAreAllOrNothing) {
  Open();
  Ring();
  const API_Guid column = Test().Create(SpHost::MakeColumn({1, 1}, 0.3, 0.4, 2.6, 1));
  // Create may show messages when a call fails, and no answers are queued for them here as
  // ClickForMessage does.
  AllowUnansweredPrompts();
  SpTest::SweepOptions options;
  options.allocations = false;
  options.undoable = false;
  options.codes = {APIERR_GENERAL};
  struct Case {
    int page;
    std::vector<API_Guid> selection;
  };
  const Case cases[] = {{CPermitToolPalette::kPlinths, {ring[0], ring[1], slab}},
                        {CPermitToolPalette::kBearing, {ring[0]}},
                        {CPermitToolPalette::kColumns, {column}}};
  for (const Case& c : cases) {
    // The three pages share this base class, so one loop can show each of them and call Create
    // directly, without a click.
    auto& page = Show<CPermitWallTool>(c.page);
    if (c.page == CPermitToolPalette::kPlinths) Click(CPermitBaseTool::kModeTypes);
    Host().MutableDb().currentStory = 1;
    Host().UserSelect(c.selection);
    const SpTest::SweepReport r = Sweep(
        [&] {
          // Walls and objects are added up because plinths are walls while column markers, labels
          // and slab markings are objects; one sum serves all three cases.
          const std::size_t before = Live(HostElemType::Wall).size() + Live(HostElemType::Object).size();
          // A message after the step (the markers could not be selected) is the
          // page's to show; the step's result is the model.
          try {
            page.Create();
          } catch (const std::exception&) {
          }
          const bool made = Live(HostElemType::Wall).size() + Live(HostElemType::Object).size() > before;
          // What the user sees afterwards (the story shown, the markers selected) is
          // no part of the model's result.
          Host().MutableDb().currentStory = 1;
          Host().UserSelect(c.selection);
          return made;
        },
        options);
    // A sweep in which no call failed would prove nothing, so at least one failure is required for
    // each page.
    EXPECT_GT(r.failures, 0u) << c.page;
  }
}

}  // namespace
