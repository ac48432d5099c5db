// The weight dialog driven by the scripted user (rows, marks, Override, the enable
// rules), the weight of a selection (objects by their own weight, planks and their
// projection copies, element layers), the "FEWE" settings, the weight marker, and
// page 1's "Weight..." and "Mark center of gravity for selection".
#include <gtest/gtest.h>

#include <array>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/ScriptedUser.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemWeightCommands.hpp"
#include "ElementTools/ElemWeightDlg.hpp"
#include "ElementTools/Install.hpp"
#include "Elements/SelectionWeight.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/WaitCursor.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using W = CFrameElemWeightDlg;

// Element types with weight settings of their own, and the weight marker's node.
constexpr const char* kTypes = R"(<sparvik><elem>
<settings><weightmarker calcempty="0" libname="Weight marker" text="#weightkg# kg / #weightlb# lb">
  <settings><objparam name="A">0.4</objparam><objparam name="B">0.4</objparam></settings>
</weightmarker></settings>
<elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers>
  <elemweight><bools calc="1" door="1" win="0"/><floats framingkg="510" insulationkg="33"/></elemweight></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

// Gives the weight tests a catalogue with known weight settings and a scripted user with nothing
// queued. The script queue is static state, so it is emptied both before and after a test; an
// answer left over from one test would otherwise be played into the next one's dialog.
struct WeightFixture : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
    DG::ScriptedUser::Reset();
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    ElemFixture::TearDown();
  }
  // The dialog's number is an offset from the string base of the language in use, so it has to be
  // worked out when asked for and cannot be a constant.
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kElemWeightDlgRes; }
  // Queues an answer for the weight dialog. The script must be complete before the command that
  // opens the dialog runs, since the dialog plays it while it is open.
  static DG::DialogScript& AnswerWeight() { return DG::ScriptedUser::Answer(DlgId()); }
  // The cast is unchecked: the id must belong to a check box here, and to a real-number edit in
  // Value.
  static bool Checked(DG::ModalDialog& d, short id) { return static_cast<DG::CheckBox*>(d.GetItem(id))->IsChecked(); }
  static double Value(DG::ModalDialog& d, short id) { return static_cast<DG::RealEdit*>(d.GetItem(id))->GetValue(); }
  // An object of a part of its own carrying FM_ObjectWeight in the unit.
  API_Guid WeighedObject(double kg, const char* unit, API_Coord at) {
    // Widens the unit character by character, which is right for plain ASCII units such as "kg" or
    // "LB".
    const std::u16string u(unit, unit + std::strlen(unit));
    // A new part with a fresh GUID on each call, so that two weighed objects in one test do not
    // share a weight or a unit.
    const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Crate " + u, GS::Guid::Generate(), 1, 1,
        {SpHost::NumberParam("FM_ObjectWeight", HostParType::RealNum, kg), SpHost::TextParam("FM_ObjectWeightUnit", u)}));
    return Test().Create(SpHost::MakeObject(part, at, 0, 1, 1));
  }
  // The test's timber part leaves its planks out of weights (iIncludeWeight 0).
  void IncludePlanksInWeight() {
    // Changes the library part itself, found by the fixture's timber index. The tests call this
    // before they place their planks.
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber)
        for (SpHost::Param& p : part.params.Edit())
          if (p.Name() == "iIncludeWeight") p.rec.value.real = 1;
  }
  // Weighs a selection directly, without dialog or command. The optional counter receives how many
  // elements the calculation opened, which is how a test sees that layers of one element share one
  // opening.
  static CFrameElemWeight Weigh(const std::vector<API_Guid>& selection, int* opens = nullptr) {
    CFrameOpEnv env;
    SFrameSelectionWeight context;
    context.selection = selection;
    CFrameElemWeight result;
    CalcSelectionWeight(env.Context(), context, result);
    if (opens != nullptr) *opens = context.elementOpens;
    return result;
  }
  // Opens the element afresh from the database, so the answer is what was saved and not what a
  // command still holds in memory. The layer must belong to the element opened through it, because
  // the lookup's result is used unchecked.
  static CFrameElemWeightSettings StoredWeight(const API_Guid& layer) {
    CFrameOpEnv env;
    CFrameElemParent element;
    element.Open(GetOpEnvX().Context(), layer, true);
    return CFrameElemWeightSettings::FromBytes(element.FindLayerByGuid(layer)->Data().settings.weight);
  }
};

// A row as the dialog takes it, with no field marked as changed. Override is on because in layer
// mode the density fields are enabled only with it, and the tests type into them.
CFrameLayerWeightItem Row(const char* title, const char* typeId, const char* name, double framing) {
  CFrameLayerWeightItem row;
  row.title = title;
  row.typeId = typeId;
  row.layerName = name;
  row.settings.useOverride = 1;
  row.settings.framingKg = framing;
  return row;
}

// --- the dialog ------------------------------------------------------------------------

TEST_F(WeightFixture, TheLastCoreRowIsSelectedAndAnEditGoesToEverySelectedRowOnly) {
  // Four different framing values, so the number shown tells which row was selected at opening:
  // 440 can only be the fourth row. "Core" and "core" both count as core, and the later one wins.
  std::vector<CFrameLayerWeightItem> rows = {Row("a", "L-OUT", "outer", 400), Row("b", "L-CORE", "Core", 420),
                                             Row("c", "L-IN", "inner", 500), Row("d", "L-CORE", "core", 440)};
  std::vector<short> selected;
  double shown = 0;
  AnswerWeight()
      .Do("look",
          [&](DG::ModalDialog& d) {
            // List rows count from 1 while the vector counts from 0: list row 4 is rows[3], and
            // SelectRows with 1 and 3 reaches rows[0] and rows[2].
            selected = static_cast<DG::ListBox*>(d.GetItem(W::kLayers))->GetSelectedItems();
            shown = Value(d, W::kFraming);
          })
      .SelectRows(W::kLayers, {1, 3})
      .SetValue(W::kInsulation, 55)
      .Accept();
  ASSERT_TRUE(RunElemWeightDlg(Settings().Services(), rows, kWeightModeLayers));
  EXPECT_EQ(selected, (std::vector<short>{4})) << "the last core row, compared without case";
  EXPECT_EQ(shown, 440);
  // The mask records which fields the user edited. Insulation was typed for both selected rows and
  // is marked 1.0; framing was merely displayed, so it stays at 0.0 and keeps each row's own
  // value.
  for (int i : {0, 2}) {
    EXPECT_EQ(rows[i].settings.insulationKg, 55) << i;
    EXPECT_EQ(rows[i].mask.insulationKg, 1.0) << i;
    EXPECT_EQ(rows[i].mask.framingKg, 0.0) << i;
  }
  EXPECT_EQ(rows[0].settings.framingKg, 400) << "the second row's own value is not the first's";
  EXPECT_EQ(rows[2].settings.framingKg, 500);
  // The fourth row was selected when the dialog opened, but the script's selection replaced it
  // before the edit, so it must carry no mark.
  EXPECT_FALSE(rows[1].Changed());
  EXPECT_FALSE(rows[3].Changed());

  // Cancel: the caller ignores the rows; the answer is false.
  AnswerWeight().Cancel();
  EXPECT_FALSE(RunElemWeightDlg(Settings().Services(), rows, kWeightModeLayers));
}

TEST_F(WeightFixture, OverrideOffReloadsTheTypesValuesKeepingTheTwoChecks) {
  std::vector<CFrameLayerWeightItem> rows = {Row("core", "L-CORE", "core", 600)};
  // The type says calc 1, so a 0 afterwards proves that this check was kept and not reloaded with
  // the rest.
  rows[0].settings.calc = 0;
  // A mark left by an earlier framing edit. Going back to the type's values has to clear it, or
  // the 510 would be applied to the layers as if the user had typed it.
  rows[0].mask.framingKg = 1.0;
  double framing = 0;
  bool door = false;
  AnswerWeight()
      .Check(W::kOverride, false)
      .Do("look",
          [&](DG::ModalDialog& d) {
            framing = Value(d, W::kFraming);
            door = Checked(d, W::kDoor);
          })
      .Accept();
  ASSERT_TRUE(RunElemWeightDlg(Settings().Services(), rows, kWeightModeLayers));
  // Framing goes from the row's 600 to the 510 of L-CORE in the catalogue, insulation to its 33
  // and door to its 1.
  const CFrameElemWeightSettings& s = rows[0].settings;
  EXPECT_EQ(s.framingKg, 510);
  EXPECT_EQ(s.insulationKg, 33);
  EXPECT_EQ(s.door, 1);
  EXPECT_EQ(s.calc, 0) << "check 6 kept";
  EXPECT_EQ(s.useOverride, 0);
  EXPECT_EQ(framing, 510);
  EXPECT_TRUE(door);
  EXPECT_EQ(rows[0].mask.framingKg, 0.0) << "the type's values are no edit";
  // Rows hand on marked fields only, so without this mark switching Override off would change the
  // dialog and leave the layers as they were.
  EXPECT_EQ(rows[0].mask.useOverride, 1) << "the switch itself reaches the layers";
}

// The enable rules: E = calculate and (override, or modes 1 and 2).
TEST_F(WeightFixture, TheEnableRules) {
  // Door weights need E and the door check, window weights E and the window check. In the fifth
  // case calc is on and mode 2 stands in for Override, so E holds; door is on and window off, so
  // the door weights are enabled and the window weights are not. The Override box itself is
  // unavailable in mode 1 alone.
  struct Case {
    int mode;
    bool calc, override, door, window;
    bool densities, doorWeights, windowWeights, overrideItem;
  } cases[] = {
      {0, true, false, true, true, false, false, false, true},   // the layers' own settings rule
      {0, true, true, true, false, true, true, false, true},
      {0, false, true, true, true, false, false, false, true},   // nothing calculated
      {1, true, false, false, true, true, false, true, false},   // a layer type: Override unavailable
      {2, true, false, true, false, true, true, false, true},    // the plain selection's record
      {2, false, false, true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    std::vector<CFrameLayerWeightItem> rows = {Row("r", "L-OUT", "core", 450)};
    CFrameElemWeightSettings& s = rows[0].settings;
    s.calc = c.calc;
    s.useOverride = c.override;
    s.door = c.door;
    s.window = c.window;
    // The board's force flag is set, so that its field being disabled cannot be put down to the
    // flag being off.
    s.forceBoarding = 1;
    // The flags expected to be false start as true, so those checks fail if the script's look
    // never ran.
    bool densities[4] = {}, doors[2] = {}, windows[2] = {}, overrideItem = false, overrideOn = true, forceBoard = true;
    AnswerWeight()
        .Do("look",
            [&](DG::ModalDialog& d) {
              // These four fields share one condition, E, and are therefore compared with a single
              // expected value.
              const short dens[] = {W::kFraming, W::kBoarding, W::kInsulation, W::kForceFraming};
              for (int i = 0; i < 4; ++i) densities[i] = d.GetItem(dens[i])->IsEnabled();
              doors[0] = d.GetItem(W::kDoorM2)->IsEnabled();
              doors[1] = d.GetItem(W::kDoorFrame)->IsEnabled();
              windows[0] = d.GetItem(W::kWinM2)->IsEnabled();
              windows[1] = d.GetItem(W::kWinFrame)->IsEnabled();
              overrideItem = d.GetItem(W::kOverride)->IsEnabled();
              overrideOn = Checked(d, W::kOverride);
              forceBoard = d.GetItem(W::kForceBoarding)->IsEnabled();
            })
        .Cancel();
    // The answer is ignored: the script cancels, and what counts is the state the look recorded
    // while the dialog was open.
    RunElemWeightDlg(Settings().Services(), rows, c.mode);
    const std::string what = "mode " + std::to_string(c.mode) + " calc " + std::to_string(c.calc) + " override " +
                             std::to_string(c.override);
    for (bool d : densities) EXPECT_EQ(d, c.densities) << what;
    for (bool d : doors) EXPECT_EQ(d, c.doorWeights) << what;
    for (bool w : windows) EXPECT_EQ(w, c.windowWeights) << what;
    EXPECT_EQ(overrideItem, c.overrideItem) << what;
    if (c.mode == 1) {
      EXPECT_FALSE(overrideOn) << "mode 1 shows Override off";
    }
    EXPECT_FALSE(forceBoard) << what << ": a board's \"Force value\" is never enabled";
  }
}

TEST_F(WeightFixture, TheReportComesFromTheTextOrTheFunctionAndFollowsEveryEdit) {
  std::vector<CFrameLayerWeightItem> rows = {Row("r", "L-OUT", "core", 450)};
  std::vector<std::string> seen;
  int calls = 0;
  bool waitShown = false;
  // The function reads rows[0] by reference, so the dialog must write an edit into the row before
  // it asks for the report; otherwise the text would lag one edit behind.
  const ElemWeightReport report = [&] {
    ++calls;
    waitShown = SpSystem::IsWaitCursorShown();
    // Stands for a calculation that fails in the middle of an edit. The dialog has to show the
    // exception's type and text as the report and stay open, since the script still looks and
    // cancels afterwards.
    if (rows[0].settings.framingKg > 900) throw std::runtime_error("too heavy");
    return "framing " + std::to_string(static_cast<int>(rows[0].settings.framingKg));
  };
  auto look = [&](DG::ModalDialog& d) { seen.push_back(d.GetItem(W::kReport)->GetText()); };
  // Three looks: at opening with 450, after 480, and after 950, which is over the limit of 900 and
  // makes the function throw.
  AnswerWeight().Do("look", look).SetValue(W::kFraming, 480).Do("look", look).SetValue(W::kFraming, 950).Do("look", look).Cancel();
  RunElemWeightDlg(Settings().Services(), rows, kWeightModeSelection, nullptr, report);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "framing 450");
  EXPECT_EQ(seen[1], "framing 480");
  EXPECT_EQ(seen[2], "Exception std::runtime_error: too heavy");
  EXPECT_TRUE(waitShown) << "the report runs under the wait cursor";
  EXPECT_FALSE(SpSystem::IsWaitCursorShown()) << "and gives it back, also after an exception";
  const std::string given = "given";
  // Set back to zero because the first dialog has already called the function; the count below
  // must belong to the second dialog alone.
  calls = 0;
  AnswerWeight().Do("look", look).Cancel();
  RunElemWeightDlg(Settings().Services(), rows, kWeightModeSelection, &given, report);
  EXPECT_EQ(seen.back(), "given");
  EXPECT_EQ(calls, 0) << "a given text is shown without running the function";
}

// --- the rows of elements ---------------------------------------------------------------

TEST_F(WeightFixture, RowsApplyOnlyTheirChangedFieldsToTheLayersOfTheirKey) {
  // The layers come back in the order of the type: 0 is the outer layer, 1 the core, 2 the inner
  // one. The checks below rely on it.
  const std::vector<API_Guid> layers = MakeElement("W3");
  std::vector<CFrameLayerWeightItem> rows;
  {
    // The block closes the list and its environment before the command below opens the same
    // element again to change it.
    CFrameOpEnv env;
    CFrameElemParentList list;
    list.AddElem(GetOpEnvX().Context(), layers[0], true);
    list.AddElem(GetOpEnvX().Context(), layers[1], true);  // the same element: opened once, listed once
    rows = CollectLayerWeightItems(list);
  }
  ASSERT_EQ(rows.size(), 3u);
  // A title is the layer type's id, then the layer's name and its number relative to the core: the
  // core is 0 and the layer outside it -1.
  EXPECT_EQ(rows[1].title, "L-CORE (core, 0)");
  EXPECT_EQ(rows[0].title, "L-OUT (outer, -1)");
  EXPECT_EQ(rows[1].settings.framingKg, 510) << "the type's settings";
  // Two values are changed but one is marked. Framing must go from 510 to 480, while the 99 must
  // be dropped and the layer keep its type's 33.
  rows[1].settings.framingKg = 480;
  rows[1].settings.insulationKg = 99;  // not marked: not applied
  rows[1].mask.framingKg = 1.0;
  int changed = 0;
  // A new layer stores its type's settings; the untouched row keeps them.
  std::array<UInt8, 128> outerBefore{}, outerAfter{};
  // The whole block is compared as bytes, so a change in any stored field of the outer layer
  // shows, not just in the ones named here.
  StoredWeight(layers[0]).ToBytes(outerBefore.data());
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), layers[1], true);
              // Applying the rows changes the opened element in memory; Save must follow in the
              // same command for StoredWeight to see it.
              EXPECT_TRUE(ApplyWeightRows(element, rows, changed));
              element.Save();
            }),
            NoError);
  EXPECT_EQ(changed, 1) << "the rows nobody changed leave their layers alone";
  const CFrameElemWeightSettings core = StoredWeight(layers[1]);
  EXPECT_EQ(core.framingKg, 480);
  EXPECT_EQ(core.insulationKg, 33);
  StoredWeight(layers[0]).ToBytes(outerAfter.data());
  EXPECT_EQ(outerAfter, outerBefore);
}

// --- the selection's weight --------------------------------------------------------------

TEST_F(WeightFixture, ObjectsWeighWhatTheirPartSaysInKilograms) {
  // 10 lb times 0.45359237 is 4.5359237 kg, and "LB" shows that the unit is compared without case.
  // Grams are not known, so 10 g counts as 10 kg and a warning says so.
  struct Case {
    double kg;
    const char* unit;
    double expected;
    bool warned;
  } cases[] = {
      {10, "LB", 4.5359237, false},
      {10, "kg", 10, false},
      {10, "g", 10, true},  // an unknown unit: kilograms assumed, and said
  };
  for (const Case& c : cases) {
    const API_Guid object = WeighedObject(c.kg, c.unit, {2, 3});
    const CFrameElemWeight w = Weigh({object});
    EXPECT_NEAR(w.total, c.expected, 1e-12) << c.unit;
    EXPECT_EQ(w.warnings.find("Unknown weight unit g - kg assumed") != std::string::npos, c.warned) << w.warnings;
    // The details line rounds to three decimals, so 4.5359237 is looked for as "weight=4.536 kg",
    // while the total above is held to the unrounded value.
    char weight[32];
    std::snprintf(weight, sizeof weight, "weight=%.3f kg", c.expected);
    EXPECT_NE(w.details.find(weight), std::string::npos) << w.details;
    // An object's centre of gravity is taken as the middle of its 3D bounding box, whatever its
    // shape.
    API_Box3D box{};
    HostElementRecord rec = Record(object);
    ASSERT_EQ(HostDatabase_GetElementBox(&rec.header, &box), NoError);
    EXPECT_NEAR(w.centre.x, (box.xMin + box.xMax) / 2, 1e-9);
    EXPECT_NEAR(w.centre.z, (box.zMin + box.zMax) / 2, 1e-9);
  }

  // A box the host does not give: skipped, and said.
  const API_Guid object = WeighedObject(10, "kg", {0, 0});
  CFrameOpEnv env;
  SFrameSelectionWeight context;
  context.selection = {object};
  CFrameElemWeight probe;
  // An undisturbed run records the host calls, to find the last database call, which is the one
  // asking for the box. The run with the failure must make the same calls up to there, hence the
  // same context and selection.
  const std::vector<int> trace =
      SpTest::TraceCalls(Test(), [&] { CalcSelectionWeight(env.Context(), context, probe); });
  int databaseCalls = 0;
  for (int slot : trace) databaseCalls += slot == static_cast<int>(HostAPI::Slot::HostDatabase);
  ASSERT_GT(databaseCalls, 0);
  // The count is among the database calls, but the failure is set by position among all host
  // calls, so the one is converted into the other.
  Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostDatabase, databaseCalls), APIERR_GENERAL);
  CFrameElemWeight w;
  CalcSelectionWeight(env.Context(), context, w);
  // A missing box is no error for the whole selection: the object adds nothing to the total, and
  // the warning tells the user it was left out.
  EXPECT_EQ(w.total, 0);
  EXPECT_NE(w.warnings.find("Could not get element's 3D bound box - skipped (perhaps 2D object)"), std::string::npos)
      << w.warnings;
}

// The report's numbers are read by people and scripts alike: "4.536" whatever the
// user's language.
TEST_F(WeightFixture, TheReportIsInTheCLocale) {
  const API_Guid object = WeighedObject(10, "lb", {2, 3});
  // Copied into a string, because the buffer setlocale returns may be overwritten by the calls
  // below, and the name is needed to restore the locale.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool comma = false;
  // Locale names differ between machines, so several are tried. A failed attempt returns null and
  // changes nothing; the first that succeeds stays set for the whole process.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fi_FI.UTF-8", "sv_SE.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name) != nullptr) {
      comma = true;
      break;
    }
  if (!comma) GTEST_SKIP() << "no decimal-comma locale on this machine";
  const CFrameElemWeight w = Weigh({object});
  std::string report;
  FormatWeightReport(Settings().Services(), w, report);
  // Restored before the checks, so that neither they nor later tests run with a decimal comma. The
  // report was already formatted under the foreign locale, where a plain "%.3f" would give
  // "4,536".
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_NE(report.find("TOTAL WEIGHT 4.536 kg"), std::string::npos) << report;
  EXPECT_NE(report.find("weight=4.536 kg"), std::string::npos) << report;
}

TEST_F(WeightFixture, AProjectionCopyAndItsMasterWeighOnce) {
  // Without this the timber planks are left out of the weight, and the master's own total would be
  // 0 with nothing to compare.
  IncludePlanksInWeight();
  const API_Guid master = Place(0, {0, 0});
  const API_Guid copy = Place(0, {5, 5});
  // The relation is stored with the copy and names its master. Weighing has to follow it to see
  // that both stand for the same plank.
  ASSERT_EQ(Command([&] {
              CFrameElemRelations rel;
              rel.OpenGuid(copy, false);
              rel.relations.Add(kRelMaster, master);
              ASSERT_EQ(rel.Save(false), NoError);
            }),
            NoError);
  const CFrameElemWeight one = Weigh({master});
  const double alone = one.total;
  ASSERT_GT(alone, 0) << one.details << one.warnings;
  // The copy alone must weigh as much as its master, and both together no more than one of them,
  // in either order, so the result cannot depend on which is met first.
  for (const std::vector<API_Guid>& selection :
       {std::vector<API_Guid>{copy}, {copy, master}, {master, copy}}) {
    const CFrameElemWeight w = Weigh(selection);
    EXPECT_NEAR(w.total, alone, 1e-9) << selection.size() << " selected";
    // The first and the last occurrence are at the same place when the word does not occur twice,
    // so a second plank line would show here even if it added no weight.
    EXPECT_EQ(w.details.find("Plank"), w.details.rfind("Plank")) << "one plank line: " << w.details;
  }
}

TEST_F(WeightFixture, AnElementIsOpenedOnceHoweverManyOfItsLayersAreSelected) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  int opens = 0;
  const CFrameElemWeight all = Weigh(layers, &opens);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(all.counted.size(), 3u);
  // Each layer weighs with its own settings without Override: the core's insulation 33.
  const double core = 4 * 2.7 * 0.145 * 33;
  EXPECT_NE(all.lines.find("L-CORE"), std::string::npos);
  EXPECT_GT(all.total, core - 1e-6);
}

// --- "FEWE" and the marker ------------------------------------------------------------------

TEST_F(WeightFixture, TheFirstRunProposesDoorsAndWindowsThenTheStoredBlockDecides) {
  // Nothing is stored yet, and this alone brings the proposal with doors and windows on. Once a
  // block exists, its contents decide.
  const CFrameElemWeightSettings first = LoadSelectionWeightSettings(Settings().Services());
  EXPECT_EQ(first.door, 1);
  EXPECT_EQ(first.window, 1);
  CFrameElemWeightSettings stored;
  // Different from the default of 450, so that reading 470 back proves the block was used.
  stored.framingKg = 470;
  StoreSelectionWeightSettings(Settings().Services(), stored);
  const CFrameElemWeightSettings back = LoadSelectionWeightSettings(Settings().Services());
  EXPECT_EQ(back.door, 0) << "a stored block starts from the defaults, where both are off";
  EXPECT_EQ(back.framingKg, 470);
  // A short block: its bytes over the defaults.
  const unsigned char shortBlock[8] = {0, 0, 1, 1, 0, 0, 0, 0};
  // Eight bytes reach calc and useOverride but not framingKg, which therefore keeps its default of
  // 450 and not the 470 stored before. Blocks shorter than the present settings thus stay
  // readable.
  Settings().SetCfgBlock(kSelectionWeightTag, sizeof shortBlock, 0, shortBlock, 1);
  const CFrameElemWeightSettings over = LoadSelectionWeightSettings(Settings().Services());
  EXPECT_EQ(over.calc, 0);
  EXPECT_EQ(over.useOverride, 1);
  EXPECT_EQ(over.framingKg, 450);
}

TEST_F(WeightFixture, TheMarkerTextIsWholeKilogramsAndPounds) {
  // Numbers are rounded to whole units: 1086.6 becomes 1087, and 10 kg, about 22.05 lb, becomes
  // 22. Without a text attribute the plain "kg" form is used. In the last case 2.4 becomes 2 and
  // the placeholder stands twice, hence "22": each occurrence is replaced.
  const struct {
    const char* node;
    double kg;
    const char* text;
  } cases[] = {
      {"<weightmarker/>", 1086.6, "1087 kg"},
      {R"(<weightmarker text="#weightkg# kg / #weightlb# lb"/>)", 10, "10 kg / 22 lb"},
      {R"(<weightmarker text="m=#weightkg##weightkg#"/>)", 2.4, "m=22"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWeightText(XMLItem::Parse(c.node), c.kg), c.text) << c.node;
}

TEST_F(WeightFixture, TheMarkerIsRefusedWithoutLibnameWithoutItsPartAndByTheHost) {
  // Keeps the message and throws again, so that the command itself sees the failure and returns an
  // error; swallowing the exception here would make a refused marker look placed.
  auto place = [&]() -> std::string {
    std::string error;
    const GSErrCode err = Command([&] {
      try {
        CreateWeightMarker(GetOpEnvX().Context(), {1, 2, 0.5}, 12.4);
      } catch (const std::exception& e) {
        error = e.what();
        throw;
      }
    });
    return err == NoError ? "placed" : error;
  };
  AllowFaults();
  EXPECT_NE(place().find("Cannot find Sparvik library part (Weight marker) from loaded libraries"), std::string::npos);
  // From here on the part is found, so the next refusal can only come from the host.
  Test().LoadLibrary(SP_WEIGHTMARKER_PART);
  // Fails a single creation. The next attempt goes through, which shows that the refusal left
  // nothing behind that would block it.
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_GENERAL, 1);
  EXPECT_NE(place().find("Creating weight marker failed - please check object tool defaults"), std::string::npos);
  EXPECT_EQ(place(), "placed");
  // The part stays loaded and the node exists, so the missing libname is the only reason left to
  // refuse the marker.
  WriteCatalogue(R"(<sparvik><elem><settings><weightmarker calcempty="0"/></settings></elem></sparvik>)");
  EXPECT_NE(place().find("XML-Attribute libname missing."), std::string::npos);
}

// --- page 1 ---------------------------------------------------------------------------------

struct WeightPage : WeightFixture {
  void SetUp() override {
    WeightFixture::SetUp();
    Test().LoadLibrary(SP_WEIGHTMARKER_PART);
    InstallPaletteSet(Settings().Services());
    InstallElementTools(Settings().Services());
    // The page number is set before the palette opens, so that page 1 is the current page when it
    // is fetched below.
    Settings().Block().SetInt(Frs1::kElementPage, 1);
    // A failed assertion here ends SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(ToggleToolPalette(kPalElement, 1));
    page = dynamic_cast<CFrameElemAddEditTool*>(ElemPalette()->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The call is a toggle: it closes an open palette, but would open one that is closed, for
    // instance after a SetUp that failed early. Hence the check.
    if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
    // The dialog hooks are shared by all tests, so they go back to their defaults.
    ElemDialogs() = CFrameElemDialogs();
    WeightFixture::TearDown();
  }
  // Borrowed from the palette, not owned; it is not to be used after TearDown has closed the
  // palette.
  CFrameElemAddEditTool* page = nullptr;
};

TEST_F(WeightPage, WeightEditsTheSelectedElementsLayersInOneStep) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  // Only the inner layer is selected, yet the core is what changes: the command takes the whole
  // element of a selected layer, and the dialog opens with the core row selected.
  Host().UserSelect({layers[2]});
  std::string report;
  AnswerWeight()
      .Do("report", [&](DG::ModalDialog& d) { report = d.GetItem(W::kReport)->GetText(); })
      .Check(W::kOverride, true)
      .SetValue(W::kFraming, 480)
      .Accept();
  // Taken after the element was made, so the difference counts the command's own steps.
  const size_t undo = Host().UndoDepth();
  std::array<UInt8, 128> outerBefore{}, outerAfter{};
  StoredWeight(layers[0]).ToBytes(outerBefore.data());
  page->RunCommand(CFrameElemAddEditTool::kWeight, 0);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  // Finding the text at position 0 means the report begins with it. The report has to be filled
  // when the dialog opens, before any edit.
  EXPECT_EQ(report.rfind("TOTAL WEIGHT ", 0), 0u) << report;
  const CFrameElemWeightSettings core = StoredWeight(layers[1]);
  EXPECT_EQ(core.framingKg, 480);
  EXPECT_EQ(core.useOverride, 1);
  StoredWeight(layers[0]).ToBytes(outerAfter.data());
  EXPECT_EQ(outerAfter, outerBefore) << "the outer row was not touched";

  // An edit followed by Cancel: the 300 reached the dialog's rows but must not reach the layers,
  // which keep the 480 of the first run.
  AnswerWeight().SetValue(W::kFraming, 300).Cancel();
  page->RunCommand(CFrameElemAddEditTool::kWeight, 0);
  EXPECT_EQ(Host().UndoDepth(), undo + 1) << "Cancel: no step";
  EXPECT_EQ(StoredWeight(layers[1]).framingKg, 480);
}

TEST_F(WeightPage, MarkCenterPlacesOneMarkerWithTheWeightAndStoresTheSettings) {
  const API_Guid crate = WeighedObject(1000, "kg", {2, 2});
  Host().UserSelect({crate});
  bool doorShown = false;
  std::string rowTitle;
  AnswerWeight()
      .Do("door",
          [&](DG::ModalDialog& d) {
            doorShown = Checked(d, W::kDoor);
            // The title is the first column of the first row; the plain selection is edited as one
            // record, not layer by layer.
            rowTitle = static_cast<DG::ListBox*>(d.GetItem(W::kLayers))->GetTabItemText(1, 1);
          })
      .Accept();
  // Counters are read before the command and compared as differences, because the wait cursor's
  // count goes on from earlier use.
  const int waits = SpSystem::WaitCursorShowCount();
  const size_t undo = Host().UndoDepth();
  const size_t objects = Host().Db().ElementGuids(HostElemType::Object).size();
  page->RunCommand(CFrameElemAddEditTool::kMarkCenter, 0);
  EXPECT_TRUE(doorShown) << "no \"FEWE\" yet: doors and windows proposed";
  EXPECT_EQ(rowTitle, "Selected elements") << "main text 400";
  EXPECT_GE(SpSystem::WaitCursorShowCount(), waits + 2) << "the report and the weighing for the marker";
  EXPECT_FALSE(SpSystem::IsWaitCursorShown());
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  // Relies on the host listing objects in the order they were made, so that the last one is the
  // new marker.
  const std::vector<API_Guid> now = Host().Db().ElementGuids(HostElemType::Object);
  ASSERT_EQ(now.size(), objects + 1);
  kl::CParamHandler params;
  ASSERT_TRUE(params.OpenElem(Record(now.back()), false, false));
  char text[64] = "";
  params.GetStr("iText", text, sizeof text);
  // 1000 kg is about 2204.6 lb, rounded to 2205. The text follows the catalogue's pattern with
  // both units.
  EXPECT_STREQ(text, "1000 kg / 2205 lb");
  const kl::CAcadChunk* header = nullptr;
  // Accepting the dialog also stores the settings for the next time. The block has the full 128
  // bytes, the same size the layers' settings are written with.
  EXPECT_NE(Settings().GetCfgBlock(kSelectionWeightTag, &header, 1), nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->length, 128u);

  AnswerWeight().Cancel();
  page->RunCommand(CFrameElemAddEditTool::kMarkCenter, 0);
  EXPECT_EQ(Host().UndoDepth(), undo + 1) << "Cancel: no step";
}

TEST_F(WeightPage, WeightIsAllOrNothing) {
  // One element: the selection's reading leaves out an element whose read failed
  // (the element sources' own rule), so two would make a smaller edit, not a failed one.
  const std::vector<API_Guid> layers = MakeElement("W3");
  Host().UserSelect({layers[1]});
  AllowFaults();
  // The sweep repeats the command with one host call failing at a time. A run must either finish
  // completely or leave the model as it was.
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  options.allocations = false;
  Sweep(
      [&] {
        DG::ScriptedUser::Reset();
        SpSystem::ClearMessageBoxes();
        // A failing run may show alerts, and with no real user there have to be answers waiting.
        // Leftovers of the previous run are cleared first, so each run starts alike.
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
        AnswerWeight().Check(W::kOverride, true).SetValue(W::kFraming, 480).Accept();
        std::string result;
        bool ok = false;
        // An exception and a false answer are the same to the sweep: the command failed, and
        // nothing may have changed.
        try {
          ok = EditLayerWeights(Settings().Services(), result);
        } catch (const std::exception&) {
          ok = false;
        }
        DG::ScriptedUser::Reset();
        // The alert of a failed command selects the layer its error names, to show the
        // user where; the selection is the view's, not the edit's, and is given back.
        if (!ok) Host().UserSelect({layers[1]});
        // The result text is part of success. A run that returned true but worked on fewer
        // elements would otherwise pass as complete.
        return ok && result == "Worked on 1 element(s).";
      },
      options);
  SpSystem::ClearMessageBoxes();
}

TEST_F(WeightPage, MarkCenterIsAllOrNothing) {
  // An object and a plank, so that the failures also strike both ways of weighing: the part's own
  // weight with its box, and the plank's calculation.
  const API_Guid crate = WeighedObject(100, "kg", {2, 2});
  IncludePlanksInWeight();
  const API_Guid plank = Place(0, {0, 4});
  Host().UserSelect({crate, plank});
  AllowFaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  options.allocations = false;
  // APIERR_GENERAL from the 3D box is the host's "no 3D body" (a 2D object, skipped
  // and reported); every call failing with a real failure goes the way GENERAL goes
  // everywhere else.
  options.codes = {APIERR_MEMFULL};
  Sweep(
      [&] {
        DG::ScriptedUser::Reset();
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
        AnswerWeight().Accept();
        std::string result;
        bool ok = false;
        try {
          ok = MarkCenterOfGravity(Settings().Services(), result);
        } catch (const std::exception&) {
          ok = false;
        }
        DG::ScriptedUser::Reset();
        // Both elements must have been weighed. A marker for just one of them would carry a wrong
        // weight and centre, so it does not count as success.
        return ok && result == "Worked on 2 element(s).";
      },
      options);
  SpSystem::ClearMessageBoxes();
}

// The layer weights and the centre of gravity of a sound wall and a damaged one (its
// core's tilt no number), both selected: all or nothing under every single host failure.
TEST_F(WeightPage, WeightAndMarkCenterBesideADamagedElementAreAllOrNothing) {
  // The sound wall stands 5 away in y, so the two walls are separate elements in separate places.
  const std::vector<API_Guid> damaged = MakeElement("W3"), sound = MakeElement("W3", {0, 5, 0});
  DamageLayerTilt(damaged[1]);
  AllowFaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // the commands make their own undo step
  options.allocations = false;
  options.codes = {APIERR_MEMFULL};  // GENERAL from the 3D box is the host's "no 3D body"
  // Each case queues its own dialog script inside run, because the sweep's step empties the queue
  // just before calling it.
  struct Case {
    const char* name;
    std::function<bool(std::string&)> run;
  };
  const Case cases[] = {
      {"weight", [&](std::string& result) {
         AnswerWeight().Check(W::kOverride, true).SetValue(W::kFraming, 480).Accept();
         return EditLayerWeights(Settings().Services(), result);
       }},
      {"centre of gravity", [&](std::string& result) {
         AnswerWeight().Accept();
         return MarkCenterOfGravity(Settings().Services(), result);
       }},
  };
  // One core layer of each wall; through it the commands reach the whole element.
  const std::vector<API_Guid> selected = {damaged[1], sound[1]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host().UserSelect(selected);
    Sweep(
        [&](std::string& result) {
          DG::ScriptedUser::Reset();
          SpSystem::ClearMessageBoxes();
          for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
          bool ok = false;
          try {
            ok = c.run(result);
          } catch (const std::exception&) {
            ok = false;
          }
          DG::ScriptedUser::Reset();
          // A failed command's alert selects what its error names; the selection is the view's.
          if (!ok) Host().UserSelect(selected);
          // The text is not compared here but handed back to the sweep through the result
          // parameter.
          return ok;
        },
        options);
  }
  std::string result;
  // A last run without any failure: the command succeeds with the damaged wall in the selection,
  // and that wall must still read as damaged, so the edit did not write over its stored data.
  AnswerWeight().Check(W::kOverride, true).SetValue(W::kFraming, 480).Accept();
  EXPECT_TRUE(EditLayerWeights(Settings().Services(), result));
  EXPECT_TRUE(OpensDamaged(damaged[1])) << "the damaged block as stored";
  SpSystem::ClearMessageBoxes();
}

}  // namespace
