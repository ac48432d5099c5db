// The porch's copy text of its converted and grooved planks, and the selection
// automations the main palette's popup runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Plank/OpEnv.hpp"
#include "Core/PaletteSet.hpp"
#include "Plank/PlankContainer.hpp"
#include "DG/User.hpp"
#include "HouseSteps.hpp"
#include "GSRoot/Memory.hpp"
#include "Palettes/ConvertTool.hpp"
#include "Palettes/ConvertCommand.hpp"
#include "Palettes/GrooveCommand.hpp"
#include "Palettes/MainSelect.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "Palettes/SelAutomation.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace {

// The porch's materials beside the fixture's; two automations, one failing after
// it deleted the plank it opened, and one without text.
std::string PorchBlocks() {
  // The automation's shown name sits in an attribute built from "name_" and the current language
  // code. Its value differs from the plain name attribute, so a test can tell which of the two was
  // read.
  const std::string local = std::string("name_") + EnvOwn().LangRecord().code;
  return R"(<sparvik><materials>
<material id="GL-90x270" name="Glulam 90x270" shape="rect" thickness="0.09" height="0.27" maxlen="12"/>
<material id="C24-45x195" name="C24 45x195" shape="rect" thickness="0.045" height="0.195" maxlen="6"/>
</materials>
<settings><selautomations>
<automation name="Delete first" )" +
         local + R"(="Delete the first" openundo="1"><![CDATA[
local planks = sp_request("getsellisting")
ac_objectopen(planks[1].guid)
sp_request("delplank")
if gFail then error("boom") end
]]></automation>
<note>not an automation</note>
<automation name="Empty"></automation>
</selautomations></settings></sparvik>)";
}

// The sample house's porch in small: a beam along x at y = -2 and a joist along y resting
// 0.04 deep in it.
struct Porch : coretest::TimberFixture {
  // SetUp fills both with ordinary beam elements. Convert deletes its sources, so after a
  // conversion these guids name deleted elements, and the tests go on with the plank guids it
  // returns.
  API_Guid beam{}, joist{};
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    LoadBlocks(PorchBlocks());
    const double beamTop = 2.67;
    // From x = 3 to 7 the beam is 4 m long, and its section is that of GL-90x270. The sizes
    // expected in the copy text follow from these numbers.
    SpHost::Element made = SpHost::MakeBeam({3, -2}, {7, -2}, 0.09, 0.27, beamTop, 0);
    made.memo().hasIdText = true;  // the plank takes the beam's ID
    made.memo().idText = u"B-1";
    beam = Test().Create(made);
    // The level given is the joist's top: 2.67 - 0.04 + 0.195 = 2.825, so its underside lies at
    // 2.63, which is 0.04 below the beam's top. Running to y = -2.2, it passes right across the
    // beam at -2 instead of ending in it.
    joist = Test().Create(SpHost::MakeBeam({5, 0}, {5, -2.2}, 0.045, 0.195, beamTop - 0.04 + 0.195, 0));
  }
  // As the convert page with "Delete original elements" on and the sources' layers.
  std::vector<API_Guid> Convert(const API_Guid& element, const char* type) {
    // ConvertSelection is given no element and works on the host's selection, so the element has
    // to be selected first.
    Host().UserSelect({element});
    CFrameConvertSettings settings;
    settings.plankType = type;
    settings.deleteSources = true;
    settings.toLayer = false;
    CFrameConvertResult result;
    // An ASSERT would need a function returning void. After a failed conversion the planks are
    // still returned as they are, so tests that use one check the count or call at(0), which
    // throws when there is none.
    EXPECT_EQ(ConvertSelection(Settings().Services(), settings, 0, &result), NoError) << LogText();
    return result.planks;
  }
  // As the grooves page: the target grooved where the operator passes through it.
  GSErrCode Groove(const API_Guid& target, const API_Guid& op, std::string* status) {
    CFrameOpEnv env;
    CFramePlankList list;
    // Both guids must open as planks, because the pointers are dereferenced at once. The entry
    // kind sets the roles: the target gets the groove and the operator makes it, so swapping them
    // would groove the joist.
    list.Add(*GetPlankX(target, true), kGroEntryTarget);
    list.Add(*GetPlankX(op, true), kGroEntryOperator);
    return GrooveToolDo(Settings().Services(), CFrameGroToolSettings(), list, status, true);
  }
  bool Exists(const API_Guid& g) {
    // A deleted element can still be found in the database with its mark set, so finding a record
    // is not enough to say that it exists.
    const SpHost::Element* e = Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
};

TEST_F(Porch, TheBeamAndJoistBecomePlanksAndTheBeamIsGroovedByTheJoist) {
  const std::vector<API_Guid> beamPlank = Convert(beam, "GL-90x270");
  const std::vector<API_Guid> joistPlank = Convert(joist, "C24-45x195");
  ASSERT_EQ(beamPlank.size(), 1u);
  ASSERT_EQ(joistPlank.size(), 1u);
  EXPECT_FALSE(Exists(beam)) << "\"Delete original elements\" is on";
  EXPECT_FALSE(Exists(joist));
  // The settings read back are those of the last conversion. The two conversions used different
  // types, so the beam's type here would mean that the second one was not stored.
  CFrameConvertSettings stored;
  ASSERT_TRUE(ReadConvertSettings(Settings().Services(), stored));
  EXPECT_EQ(stored.plankType, "C24-45x195");
  EXPECT_TRUE(stored.deleteSources);

  std::string status;
  ASSERT_EQ(Groove(beamPlank[0], joistPlank[0], &status), NoError) << LogText();
  EXPECT_EQ(status, "Male joints 0, female joints 1");

  const std::string text = PorchPlanksText();
  // The beam had an ID text to hand on and the joist had none, hence the empty quotes. The joist's
  // length is the way from y = 0 to -2.2.
  const std::size_t beamAt = text.find("porch \"B-1\" GL-90x270 width 0.090 height 0.270 length 4.000");
  const std::size_t joistAt = text.find("porch \"\" C24-45x195 width 0.045 height 0.195 length 2.200");
  ASSERT_NE(beamAt, std::string::npos) << text;
  ASSERT_NE(joistAt, std::string::npos) << text;
  // Cuts the text where the joist's entry begins, if that comes later. Without the cut a groove
  // listed under the joist would pass for one in the beam.
  const std::string beamBlock = text.substr(beamAt, joistAt > beamAt ? joistAt - beamAt : std::string::npos);
  EXPECT_NE(beamBlock.find("<mc par0=\"301\""), std::string::npos) << "a groove in the beam\n" << text;
}

TEST_F(Porch, ThePorchsCopyTextReadsOnlyUnderEveryFault) {
  SpTest::SweepOptions options;
  options.undoable = false;
  // Converting and grooving are done before the sweep, so that the faults strike only the making
  // of the text.
  const std::vector<API_Guid> beamPlank = Convert(beam, "GL-90x270");
  const std::vector<API_Guid> joistPlank = Convert(joist, "C24-45x195");
  ASSERT_EQ(beamPlank.size() + joistPlank.size(), 2u);
  ASSERT_EQ(Groove(beamPlank[0], joistPlank[0], nullptr), NoError) << LogText();
  // The copy text reads only: a failure changes nothing and leaks nothing.
  Sweep([] { return !PorchPlanksText().empty(); }, options);
}

// --- selection automations ---------------------------------------------------------------

TEST_F(Porch, AutomationsAreTheNamedChildrenInTheLanguageOfTheAddOn) {
  const std::vector<XMLItem> nodes = SelAutomationNodes();
  ASSERT_EQ(nodes.size(), 2u) << "the node without a name is none";
  // The language's attribute wins over the plain name "Delete first". The second automation has no
  // such attribute and falls back on its name; its lack of text does not take it off the list.
  EXPECT_EQ(SelAutomationName(nodes[0]), "Delete the first");
  EXPECT_EQ(SelAutomationName(nodes[1]), "Empty");
}

TEST_F(Porch, AnAutomationIsOneStepAndAFailingOneIsTakenBack) {
  const API_Guid plank = Convert(beam, "GL-90x270").at(0);
  const std::vector<XMLItem> nodes = SelAutomationNodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_FALSE(RunSelAutomation(Settings().Services(), nodes[1])) << "no text, nothing run";

  // A script error: the error with the script's message after the step, the plank kept.
  const std::size_t steps = Host().UndoDepth();
  // "if gFail" is 8 characters long, and the position found in one copy fits the other because
  // both calls build the same text. The script now raises its error after deleting the plank, so
  // the plank's survival shows that the deletion was taken back.
  LoadBlocks(PorchBlocks().replace(PorchBlocks().find("if gFail"), 8, "if true"));
  try {
    RunSelAutomation(Settings().Services(), SelAutomationNodes().at(0));
    ADD_FAILURE() << "the script's error is raised";
  } catch (const std::exception& e) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(e.what()).rfind("pScript failed:\n", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Exists(plank));
  EXPECT_EQ(Host().UndoDepth(), steps);

  // With the first text back, the unset gFail counts as false and the script runs to its end. The
  // node is fetched again after the load, so the run uses the new text.
  LoadBlocks(PorchBlocks());
  EXPECT_TRUE(RunSelAutomation(Settings().Services(), SelAutomationNodes().at(0)));
  EXPECT_FALSE(Exists(plank));
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Host().Undo(), NoError);
  EXPECT_TRUE(Exists(plank)) << "one step takes it back";
}

TEST_F(Porch, AnAutomationIsOneStepUnderEveryFault) {
  Convert(beam, "GL-90x270");
  const XMLItem node = SelAutomationNodes().at(0);
  SpTest::SweepOptions options;
  options.undoable = false;  // the automation makes its own undo step
  // If no fault had made the automation fail, the sweep would have shown nothing about taking
  // steps back.
  EXPECT_GT(Sweep([&] { return RunSelAutomation(Settings().Services(), node); }, options).failures, 0u);
}

TEST_F(Porch, ThePopupListsTheAutomationsAndTheDumpsAndRunsTheChosenOne) {
  const API_Guid plank = Convert(beam, "GL-90x270").at(0);
  InstallPaletteSet(Settings().Services());
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* main = MainPalette();
  ASSERT_NE(main, nullptr);
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const DG::ItemRef popupRef = DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kAutomations);
  // Casting the item's address gives null for another kind of item, which the next line reports;
  // casting the reference would throw instead.
  auto* popup = dynamic_cast<DG::PopUp*>(&DG::User::Find(*main, popupRef));
  ASSERT_NE(popup, nullptr);
  // One prompt, two automations, a separator and four dumps make eight. Another automation in
  // PorchBlocks changes this count and moves the entries after it.
  ASSERT_EQ(popup->GetItemCount(), 8);
  const std::vector<std::string> texts = {
      "Select...",       "Delete the first",   "Empty", "", "Dump lib part's lib-GUID", "Dump profile from fill",
      "Dump auto texts", "Select elem by GUID"};
  // Popup entries count from 1 and the vector from 0: entry 4, the separator, is compared with
  // texts[3], the empty text.
  for (short i = 1; i <= 8; ++i) EXPECT_EQ(popup->GetItemText(i), texts[std::size_t(i - 1)]) << i;
  EXPECT_TRUE(popup->IsSeparator(4));
  EXPECT_EQ(popup->GetSelectedItem(), 1);

  // The first entry does nothing; the automation's entry runs it; the popup comes back.
  DG::User::SelectItem(*main, popupRef, 1);
  EXPECT_TRUE(Exists(plank));
  DG::User::SelectItem(*main, popupRef, 2);
  EXPECT_FALSE(Exists(plank));
  EXPECT_EQ(popup->GetSelectedItem(), 1);
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), 0u);
}

}  // namespace
