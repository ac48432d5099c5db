// The list's rows and the commands on them: order, truncation, texts, the copy
// text, paste, remove and edit, each one undo step.
#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McRows.hpp"
#include "McFixture.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using mctest::Drill;
using mctest::Mc;

// Adds two helpers to McFixture: a build of rows straight from plank guids, and the body shared by
// both kinds of copy in the "Show in AC" test.
struct McRows : mctest::McFixture {
  // Passes no plank list (nullptr), so the rows come from the guids alone, without selected
  // projection copies. The guids go into a set first, so the order in which a test names its
  // planks has no say in the listing. The environment ends with the call; the rows are read and
  // changed afterwards.
  static SMcRows Build(const std::vector<API_Guid>& guids, bool all = false) {
    CFrameOpEnv env;
    kl::GuidSet set(guids.begin(), guids.end());
    return BuildRows(env.Context(), set, nullptr, all);
  }
  // Show in AC's lines of a drilling, with the selected copy of this kind standing for its master.
  void ShowLinesOntoACopy(int kind);
};

SMcRow Row(const char* name, double position, std::size_t index) {
  SMcRow row;
  row.name = name;
  row.position = position;
  row.index = index;
  return row;
}

std::vector<std::string> Names(const std::vector<SMcRow>& rows) {
  std::vector<std::string> names;
  for (const SMcRow& r : rows) names.push_back(r.name);
  return names;
}

// A run is measured from its first row, not from neighbour to neighbour. 0.00006 lies within reach
// of 0.0 and joins its run; 0.00012 is just as near to 0.00006 but too far from 0.0, so it opens a
// new run. Inside a run the name decides, which is why "b" at 0.00006 comes before "c" at 0.0.
TEST(McRowOrder, PositionsWithinTheToleranceOrderByNameAndAShuffledSelectionListsTheSame) {
  const std::vector<SMcRow> rows = {Row("b", 10.00001, 0), Row("a", 10.00005, 1), Row("z", 10.0, 2),
                                    Row("y", 10.001, 3),   Row("c", -1000, 4),    Row("c", 0.0, 5),
                                    Row("b", 0.00006, 6),  Row("a", 0.00012, 7),  Row("d", 1001, 8)};
  std::vector<SMcRow> sorted = rows;
  SortMcRows(sorted);
  // 0.0 and 0.00006 are one run, 0.00012 starts the next (it is beyond the run's
  // first); 10.0, 10.00001 and 10.00005 are one run, 10.001 is not.
  EXPECT_EQ(Names(sorted), (std::vector<std::string>{"c", "b", "c", "a", "a", "b", "z", "y", "d"}));
  // Nearness within a tolerance is not transitive, so a sort that compared pairs that way could
  // give an order that hangs on the input's. Fifty shuffles check that it does not; the fixed seed
  // lets a reported shuffle be run again.
  std::mt19937 random(7);
  for (int i = 0; i < 50; ++i) {
    std::vector<SMcRow> shuffled = rows;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    SortMcRows(shuffled);
    ASSERT_EQ(Names(shuffled), Names(sorted)) << "shuffle " << i;
  }
}

TEST(McRowOrder, EqualNamesAtOnePlaceOrderByPlankThenKindAndIndex) {
  API_Guid guids[3] = {{1, 0, 0, 0, 0, {}}, {2, 0, 0, 0, 0, {}}, {3, 0, 0, 0, 0, {}}};
  std::sort(guids, guids + 3, kl::GuidLess());
  const API_Guid &a = guids[0], &b = guids[1], &c = guids[2];
  // Planks given out of their order, one plank's rows apart from each other.
  std::vector<SMcRow> rows = {Row("d", 2, 4), Row("d", 2, 1), Row("d", 2, 0), Row("d", 2, 0), Row("d", 2, 0)};
  const API_Guid planks[] = {c, c, a, b, c};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].plank = planks[i];
  // This is c's row with index 4. Name and position are equal throughout, so the plank decides
  // first: a and b lead with one row each, and c's three follow as 0, 1 and the operation 4.
  rows[0].kind = EMcRowKind::Operation;
  SortMcRows(rows);
  std::vector<std::pair<API_Guid, std::size_t>> order;
  for (const SMcRow& r : rows) order.emplace_back(r.plank, r.index);
  EXPECT_EQ(order, (std::vector<std::pair<API_Guid, std::size_t>>{{a, 0}, {b, 0}, {c, 0}, {c, 1}, {c, 4}}));
  EXPECT_EQ(rows[4].kind, EMcRowKind::Operation);
}

// The parent is an index into the same list, so the sort has to rewrite it when rows move. "mc" at
// 1 goes before "op" at 5; the operation moves from index 0 to 1, and the parent 0 must become 1.
TEST(McRowOrder, ParentsFollowTheirRowsThroughTheSort) {
  std::vector<SMcRow> rows = {Row("op", 5, 0), Row("mc", 1, 0)};
  rows[0].kind = EMcRowKind::Operation;
  rows[1].parent = 0;
  SortMcRows(rows);
  EXPECT_EQ(rows[0].name, "mc");
  EXPECT_EQ(rows[0].parent, 1);
}

// "dds" states the kinds of the arguments passed: two integers and a string. Formatting in the
// manner of printf reads its arguments as the format says, so %s for a number would take 3 as an
// address, and %n would write through one. Such texts give way whole to the English one. A width
// as in %2d and a literal %% leave the kinds unchanged and pass.
TEST(McCheckedFormat, ResourceTextsGetExactlyTheirConversionsElseTheEnglishText) {
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"Planks %d pcs, items selected %d pcs%s", "Planks 3 pcs, items selected 2 pcs!"},
      {"Planken %2d St., %d gewählt%s", "Planken  3 St., 2 gewählt!"},
      {"100%% %d %d%s", "100% 3 2!"},
      {"Planks %s pcs, items selected %d pcs%s", "Planks 3 pcs, items selected 2 pcs!"},  // wrong kind
      {"Planks %d pcs%s", "Planks 3 pcs, items selected 2 pcs!"},                         // one missing
      {"Planks %d %d %d%s", "Planks 3 pcs, items selected 2 pcs!"},                       // one too many
      {"Planks %d %d %n", "Planks 3 pcs, items selected 2 pcs!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mcdlg::FormatChecked(c.format, "Planks %d pcs, items selected %d pcs%s", "dds", 3, 2, "!"), c.expected)
        << c.format;
}

TEST(McCheckedFormat, TextsAreCutOnACharacterBoundary) {
  // The character C3 A5 fills the third and fourth bytes. A limit of 3 would split it, so the cut
  // falls back to 2 bytes, while 4 keeps it whole. The literal is written in two pieces because
  // "c" is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(mcdlg::CutUtf8("ab\xC3\xA5"
                           "c",
                           3),
            "ab");
  EXPECT_EQ(mcdlg::CutUtf8("ab\xC3\xA5"
                           "c",
                           4),
            "ab\xC3\xA5");
  EXPECT_EQ(mcdlg::CutUtf8("abc", 255), "abc");
  EXPECT_EQ(mcdlg::CutUtf8("ab\xC3", 255), "ab") << "a character cut short earlier goes too";
  EXPECT_EQ(mcdlg::CutUtf8(std::string(300, 'x'), 255).size(), 255u);
}

TEST_F(McRows, TheListStopsAfterThePlankCrossingAHundredRowsUnlessAllAreAsked) {
  std::vector<API_Guid> planks;
  for (int p = 0; p < 4; ++p) {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    for (int i = 0; i < 40; ++i) mcs.push_back(Drill(0.01 + 0.04 * i));
    planks.push_back(PlankWith(std::move(mcs), p));
  }
  // The limit is looked at between planks, not between rows: after two planks 80 rows are listed,
  // the third brings 120, and the fourth is left out.
  const SMcRows some = Build(planks);
  EXPECT_TRUE(some.truncated);
  EXPECT_EQ(some.rows.size(), 120u) << "the third plank crosses 100 and is listed whole";
  const SMcRows all = Build(planks, true);
  EXPECT_FALSE(all.truncated);
  EXPECT_EQ(all.rows.size(), 160u);
}

// Rows kept per plank list what a build from the planks opened afresh lists (a
// selected projection copy standing for its master, the list cut after the plank
// that crosses the limit), and a plank is opened again only when its stamp moved.
TEST_F(McRows, KeptRowsListAsABuildDoesOpeningOnlyPlanksWhoseStampMoved) {
  std::vector<API_Guid> planks;
  for (int p = 0; p < 4; ++p) {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    for (int i = 0; i < 40; ++i) mcs.push_back(Drill(0.01 + 0.04 * i));
    planks.push_back(PlankWith(std::move(mcs), p));
  }
  std::vector<std::unique_ptr<CFrameMcBase>> one;
  one.push_back(Drill(0.3));
  const API_Guid master = PlankWith(std::move(one), 5);
  API_Guid copy{};
  {
    CFrameOpEnv env;
    env.Begin(false);
    copy = MakeProjectionCopy(*GetPlankX(master, true), kProjFree, MakeDrawingStory(100)).Guid();
    ASSERT_TRUE(env.Close()) << LogText();
  }
  const auto edit = [&](const API_Guid& guid) {
    CFrameOpEnv env;
    env.Begin(false);
    // Moving the first machining by 0.01 changes the stored plank and the position its row must
    // show, so a cache that kept the old row would differ from the fresh build.
    GetPlankX(guid, true)->GetMcList().At(0).par[1] += 0.01;
    ASSERT_TRUE(env.Close());
  };
  std::vector<API_Guid> selection = planks;
  selection.push_back(copy);

  // One cache serves all the steps below, so each step's count rests on what the earlier ones left
  // in it.
  CFrameMcRowCache cache;
  // Builds both ways; answers the planks the cache opened.
  const auto compare = [&](bool all) {
    CFrameOpEnv env;
    SMcRowsKey key;
    EXPECT_TRUE(ReadMcSelectionKey(Settings().Services(), all, key));
    const int before = cache.PlankBuilds();
    kl::GuidSet guids;
    const SMcRows kept = cache.Build(env.Context(), all, key, guids);
    CFramePlankList fresh;
    CollectSelectedMcPlanks(fresh);
    kl::GuidSet expected;
    fresh.CollectGuids(expected);
    const SMcRows built = BuildRows(env.Context(), expected, &fresh, all);
    EXPECT_TRUE(guids == expected);
    EXPECT_EQ(kept.truncated, built.truncated);
    EXPECT_EQ(kept.rows.size(), built.rows.size());
    for (std::size_t i = 0; i < std::min(kept.rows.size(), built.rows.size()); ++i) {
      const SMcRow &k = kept.rows[i], &b = built.rows[i];
      EXPECT_TRUE(k.plank == b.plank && k.index == b.index && k.kind == b.kind && k.parent == b.parent &&
                  k.name == b.name && k.position == b.position && k.projections == b.projections)
          << "row " << i << ": " << k.name << " / " << b.name;
    }
    return cache.PlankBuilds() - before;
  };
  Select(selection);
  // Four planks carry 40 rows each and the copy's master 1. If the first three listed are long
  // ones, 120 rows end the list after 3 planks. If the master comes among them, those three give
  // 81 and a fourth is needed, making 121. Hence 3 or 4, and the next step counts from what was
  // found.
  const int listed = compare(false);
  EXPECT_GE(listed, 3) << "the plank crossing the limit is listed";
  EXPECT_LE(listed, 4);
  const struct {
    const char* what;
    std::function<void()> act;
    bool all;
    // With all rows asked for, 5 - listed opens just the planks the cut list had not reached. An
    // edit opens the one plank it touched, the master too, though its copy is what is selected. A
    // changed selection opens none: rows kept for a plank outlast its being deselected.
    int opened;
  } steps[] = {
      {"the same selection", [] {}, false, 0},
      {"every plank asked for", [] {}, true, 5 - listed},
      {"one plank edited", [&] { edit(planks[2]); }, true, 1},
      {"the copy's master edited", [&] { edit(master); }, true, 1},
      {"the copy alone", [&] { Select({copy}); }, true, 0},
      {"the planks without the copy", [&] { Select(planks); }, true, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(compare(step.all), step.opened);
  }
}

TEST_F(McRows, RowTextsNameEndsLongSidesAndPositionsWithoutPlace) {
  // The vector is filled inside a lambda called at once, because unique_ptr cannot be copied out
  // of an initializer list.
  const API_Guid plank = PlankWith([] {
    std::vector<std::unique_ptr<CFrameMcBase>> mcs;
    mcs.push_back(Mc(101, {60, 90}));
    mcs.push_back(Drill(0.3, 1));
    std::unique_ptr<CFrameMcBase> shoe = Mc(1000, {8});  // both ends: position 1001
    mcs.push_back(std::move(shoe));
    return mcs;
  }());
  SMcRows rows = Build({plank});
  std::vector<std::string> texts;
  for (const SMcRow& r : rows.rows) texts.push_back(McRowText(Settings().Services(), r));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Angled begin ");
  // Searching backwards from 0 can match at the very beginning only, so this is a prefix test that
  // leaves the position text after it free.
  EXPECT_EQ(texts[1].rfind("Drilling top ", 0), 0u) << texts[1];
  EXPECT_NE(texts[1], "Drilling top ") << "a long side shows the position";
  EXPECT_EQ(texts[2], "Balk shoe ");
}

TEST_F(McRows, CopyWritesTheSelectedMachiningsAndPasteMergesWithoutOperation) {
  std::unique_ptr<CFrameMcBase> generated = Drill(0.3);
  generated->par[kMcOpPar] = 7;
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(std::move(generated));
  const API_Guid source = PlankWith(std::move(mcs));
  const API_Guid target = PlankWith({}, 1);
  SMcRows rows = Build({source});
  rows.rows[0].selected = true;
  std::string text;
  int count = 0;
  {
    CFrameOpEnv env;
    text = BuildClipText(env.Context(), SelectedMcRows(rows, EMcRowOrder::Plank), count);
  }
  EXPECT_EQ(count, 1);
  // The numbers carry 17 significant digits, enough for a double to read back exactly; 0.3
  // therefore appears as 0.29999999999999999. Only the beginning of the text is compared.
  EXPECT_EQ(text.rfind("<sp_opmcclip>\n<mc par0=\"302\" par1=\"0.29999999999999999\" par2=\"0.050000000000000003\" "
                       "par3=\"0.016\" par4=\"0\" par5=\"2\"",
                       0),
            0u)
      << text;

  Select({target});
  int changed = 0;
  EXPECT_EQ(PasteClipText(Settings().Services(), text, changed), NoError);
  EXPECT_EQ(changed, 1);
  // Both planks hold the drilling by now, source from the start and target from the first paste,
  // so there is nothing to add and the count goes from 1 to 0.
  Select({source, target});
  EXPECT_EQ(PasteClipText(Settings().Services(), text, changed), NoError);
  EXPECT_EQ(changed, 0) << "equal machinings merge";
  EXPECT_NE(LogText().find("Operation did not affect any element."), std::string::npos);
  const auto pasted = Stored(target);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0]->par[kMcOpPar], 0) << "pasted machinings belong to no operation";
}

TEST_F(McRows, APasteTextThatDoesNotParseOrLacksAnAttributeChangesNoPlank) {
  const API_Guid plank = PlankWith({});
  Select({plank});
  int changed = 0;
  EXPECT_EQ(PasteClipText(Settings().Services(), "<sp_opmcclip>\n<mc par0=\"302\"", changed), APIERR_BADPARS);
  EXPECT_NE(LogText().find("Reading xml-file clipboard failed: Line 2"), std::string::npos) << LogText();
  const std::string broken =
      "<sp_opmcclip>\n<mc par0=\"302\" par1=\"0.1\" par2=\"0\" par3=\"0.01\" par4=\"0\" par5=\"2\" par6=\"0\" "
      "par7=\"0\" par8=\"0\" par9=\"0\" par10=\"0\" par11=\"0\" par12=\"0\" par13=\"0\" par14=\"0\" par15=\"0\"></mc>\n"
      "<mc par0=\"302\" par1=\"0.2\"></mc>\n</sp_opmcclip>\n";
  EXPECT_THROW(PasteClipText(Settings().Services(), broken, changed), std::exception);
  EXPECT_TRUE(Stored(plank).empty()) << "the first, good element is not added either";
}

TEST_F(McRows, RemoveOfTwoMachiningsOfOnePlankRemovesExactlyThose) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  for (double x : {0.2, 0.4, 0.6, 0.8}) mcs.push_back(Drill(x));
  const API_Guid plank = PlankWith(std::move(mcs));
  SMcRows rows = Build({plank});
  // Comparing doubles with == works here because the positions are the very literals given to
  // Drill, with no arithmetic in between.
  for (SMcRow& r : rows.rows) r.selected = r.position == 0.4 || r.position == 0.8;
  // The rows are taken from the highest index down. Of 0.2, 0.4, 0.6 and 0.8 the indexes 1 and 3
  // go; removing 1 first would shift 0.8 to index 2 and leave 3 pointing past the end.
  RemoveMcRows(Settings().Services(), SelectedMcRows(rows, EMcRowOrder::PlankDescending));
  std::vector<double> left;
  for (const auto& mc : Stored(plank)) left.push_back(mc->par[1]);
  EXPECT_EQ(left, (std::vector<double>{0.2, 0.6}));
}

TEST_F(McRows, ARowIndexBeyondItsPlanksListFailsTheEditBeforeAnySave) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.2));
  const API_Guid a = PlankWith(std::move(mcs));
  SMcRows rows = Build({a});
  SMcRow beyond = rows.rows[0];
  // The plank holds one machining, so 5 is out of range. The good row stands first in the call
  // below, so an edit that saved row by row would have stored 0.5 before meeting this one.
  beyond.index = 5;
  std::unique_ptr<CFrameMcBase> edit = Drill(0.5);
  CFrameMcMask mask;
  mask.entry[1] = 1;
  try {
    EditMcRows(Settings().Services(), {&rows.rows[0], &beyond}, *edit, mask, nullptr);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("row 5"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Stored(a)[0]->par[1], 0.2) << "the first row's change is not saved";
  EditMcRows(Settings().Services(), {&rows.rows[0]}, *edit, mask, nullptr);
  EXPECT_EQ(Stored(a)[0]->par[1], 0.5);
}

TEST_F(McRows, PasteRemoveAndEditAreEachAllOrNothingUnderEveryFault) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.2));
  mcs.push_back(Drill(0.6));
  const API_Guid a = PlankWith(std::move(mcs));
  const API_Guid b = PlankWith({}, 1);
  SMcRows rows = Build({a});
  for (SMcRow& r : rows.rows) r.selected = true;
  std::string text;
  int count = 0;
  {
    CFrameOpEnv env;
    text = BuildClipText(env.Context(), SelectedMcRows(rows, EMcRowOrder::Plank), count);
  }
  Select({a, b});
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport paste = Sweep(
      [&] {
        int changed = 0;
        return PasteClipText(Settings().Services(), text, changed);
      },
      options);
  EXPECT_GT(paste.runs, 0u);
  std::unique_ptr<CFrameMcBase> edit = Drill(0.5);
  CFrameMcMask mask;
  mask.entry[2] = 1;
  const CFrameServices& services = Settings().Services();
  // The removal is swept last, since the edit needs the drillings in place. It takes its rows in
  // descending order, as removing shifts the indexes behind; an edit shifts none.
  Sweep([&] { return EditMcRows(services, SelectedMcRows(rows, EMcRowOrder::Plank), *edit, mask, nullptr); }, options);
  Sweep([&] { return RemoveMcRows(services, SelectedMcRows(rows, EMcRowOrder::PlankDescending)); }, options);
}

// "Add" of a raw page puts the machining on every selected plank in one step, or on none.
TEST_F(McRows, AddIsAllOrNothingUnderEveryFault) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.2));
  const API_Guid a = PlankWith(std::move(mcs));
  const API_Guid b = PlankWith({}, 1);
  Select({a, b});
  SpTest::SweepOptions options;
  options.allocations = false;
  const std::unique_ptr<CFrameMcBase> drill = Drill(0.7);
  const SpTest::SweepReport add = Sweep([&] { return AddMcToSelectedPlanks(Settings().Services(), *drill); }, options);
  EXPECT_GT(add.runs, 0u);
  EXPECT_LT(add.failures, add.runs) << "the command works without faults";
}

}  // namespace

namespace {

// "Show in AC" with a free-view copy selected in its master's place: the drilling's
// lines on the master, then the same lines seen in the copy's view (looking along
// +Y: drawing X the world's X, drawing Y the world's up) at the copy's position, in
// the drawing's plane.
// Onto a copy in a free view and onto one in a fixed view alike: the fixed view is
// the front (along the plank, its height up), as the copy's axes give it.
TEST_F(McRows, ShowLinesAreMappedOntoASelectedProjectionCopy) {
  for (int kind : {kProjFree, kProjFixedFirst}) {
    SCOPED_TRACE(kind);
    ShowLinesOntoACopy(kind);
  }
}

void McRows::ShowLinesOntoACopy(int kind) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3, 2));  // on the front, 0.05 up, Ø 0.016 through
  const API_Guid master = PlankWith(std::move(mcs));
  API_Guid copy{};
  {
    CFrameOpEnv env;
    env.Begin(false);
    copy = MakeProjectionCopy(*GetPlankX(master, true), kind, MakeDrawingStory(100)).Guid();
    ASSERT_TRUE(env.Close()) << LogText();
  }
  Select({copy});
  CFrameOpEnv env;
  SMcRows rows = BuildRows(env.Context(), kl::GuidSet{master}, nullptr, true);
  {
    CFramePlankList planks;
    CollectSelectedMcPlanks(planks);
    kl::GuidSet guids;
    planks.CollectGuids(guids);
    ASSERT_EQ(guids.size(), 1u);
    EXPECT_TRUE(*guids.begin() == master) << "the copy stands for its master";
    // Given the plank list, the build also notes on the row the projections of the selected
    // copies, one here. The copy's lines are drawn from them.
    rows = BuildRows(env.Context(), guids, &planks, true);
  }
  ASSERT_EQ(rows.rows.size(), 1u);
  ASSERT_EQ(rows.rows[0].projections.size(), 1u);
  int found = 0;
  rows.rows[0].selected = true;
  const std::vector<Sector3D> lines = CollectMcShowLines(env.Context(), rows, found);
  EXPECT_EQ(found, 1);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.size() % 2, 0u);
  // The lines come in two equal parts, the master's first and then the copy's in the same order,
  // so line k belongs with line half + k.
  const std::size_t half = lines.size() / 2;
  const API_Coord at = Timber(GetPlankX(copy, true)).Elem().object.pos;
  for (std::size_t k = 0; k < half; ++k) {
    const Sector3D& m = lines[k];
    const Sector3D& c = lines[half + k];
    // A point (x, y, z) on the master lands at (at.x + x, at.y + z, 0); the depth y drops out. On
    // this drilling's axis, x 0.3 and 0.05 up give (at.x + 0.3, at.y + 0.05, 0).
    for (const auto& [from, to] : {std::pair{m.c1, c.c1}, std::pair{m.c2, c.c2}}) {
      EXPECT_NEAR(to.x, at.x + from.x, 1e-6) << k << ": along the master";
      EXPECT_NEAR(to.y, at.y + from.z, 1e-6) << k << ": the master's up";
      EXPECT_EQ(to.z, 0.0) << k;
    }
  }
  // The drilling's lines lie around x 0.3 on the master.
  for (std::size_t k = 0; k < half; ++k) {
    // Half the diameter 0.016 is 0.008; the extra 0.0001 is room for rounding.
    EXPECT_NEAR(lines[k].c1.x, 0.3, 0.0081) << k;
  }
}

}  // namespace
