// The element layer dialog through the scripted user, over a catalogue with two layer
// templates and four element options and an own-elements file with two layer types
// and two composites: the options list's rows and in-cell check, Settings and Reset,
// a refused delete, the weight settings, the type's ID and what the run hands back.
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "DG/ListBox.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "ElementTools/ElemLayerDlg.hpp"
#include "ElementTools/ElemWeightDlg.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

using Dlg = CFrameElemLayerDlg;

// The type="button" option gets no row in the options list, so the rows run studs, holes, named
// and row 3 is "named". studs is the option with a Settings function and named the one with
// GetName, which lets the tests tell the two rules apart. The length default 0.145 differs from
// the 0.17 stored below, so a test can see which of them was read.
const char* const kCatalogue = R"(<sparvik><elem>
<options>
  <option id="studs" name="Studs"><script>function Settings(s) return "[" .. s .. "]" end</script></option>
  <option id="refresh" name="Refresh markings" type="button"><script>function Set(s) end</script></option>
  <option id="holes" name="Holes"><script>function Set(s) end</script></option>
  <option id="named" name="Named"><script>function GetName(s, n) return n .. " " .. s end</script></option>
</options>
<elemtypes><elemtype id="Catalogue-only"/></elemtypes>
<elemtemplates>
  <elemtemplate templateid="tpl-stud-layer" class="layer" id="[id]"><layers><layer thickness="[thickness;type=length;default=0.145]" type="core"/></layers></elemtemplate>
  <elemtemplate templateid="tpl-boards" class="boarding" id="[id]"><layers><layer thickness="[thickness;type=length;default=0.013]"/></layers></elemtemplate>
  <elemtemplate templateid="tpl-wall" class="composite" id="[id]"/>
</elemtemplates></elem></sparvik>)";

// "Studs own" stores text for both of its options but switches just studs on, so state and text
// can be checked separately. The note element after elemweight makes a replacement in place differ
// from one appended at the end. Both composites refer to "Studs own", while nothing refers to
// "Gypsum", which also has no option nodes at all.
const char* const kOwn = R"(<templateinstances>
<layer based="tpl-stud-layer" id="Studs own" type="layer"><strings><replace source="id">Studs own</replace><replace source="thickness">0.17</replace></strings>
<elemoptions><option id="studs" state="1">a=1</option><option id="named" state="0">kept</option></elemoptions>
<elemweight><bools door="1"/></elemweight><note/></layer>
<layer based="tpl-boards" id="Gypsum" type="boarding"/>
<composite based="tpl-wall" id="EW-1"><layers><layer ref="Studs own" type="core" anchorname1="in" anchorname2="" studs="" spacepre=""/></layers></composite>
<composite based="tpl-wall" id="EW-2"><layers><layer ref="Studs own" type="core" anchorname1="in" anchorname2="" studs="" spacepre=""/></layers></composite>
</templateinstances>
)";

// The scripted user, the catalogue and the template store are shared by the whole test program, so
// both SetUp and TearDown reset them. The files have to be written before the two Load calls that
// read them.
struct LayerDialog : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    DG::ScriptedUser::Reset();
    ResetElemTypesForTest();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the catalogue is loaded.
    std::ofstream(UserPath(kElemTypesFileName)) << kCatalogue;
    std::ofstream(UserPath("SparvikOwnElems.xml")) << kOwn;
    ElemTypes().Load(false);
    InstallElemTypes();
    // The own types name their templates in "based", so the catalogue that holds these templates
    // is loaded first.
    store().Load();
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    store().templates.clear();
    store().instances.clear();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemTemplates& store() { return ElemTemplates(); }
  static std::string UserPath(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kElemLayerDlgRes; }
  // A cast to a reference throws when the open dialog is of another class, so a script that meets
  // the wrong dialog fails here.
  static Dlg& Of(DG::ModalDialog& d) { return dynamic_cast<Dlg&>(d); }
  static DG::ListBox& Options(DG::ModalDialog& d) { return dynamic_cast<DG::ListBox&>(*d.GetItem(Dlg::kOptions)); }
  // List rows count from 1. While editing is on, the selected row gives an empty string, because
  // its text is then in the check placed over the cell.
  static std::vector<std::string> Rows(DG::ModalDialog& d) {
    std::vector<std::string> rows;
    for (short r = 1; r <= Options(d).GetItemCount(); ++r) rows.push_back(Options(d).GetTabItemText(r, 1));
    return rows;
  }
  static std::string Status(DG::ModalDialog& d) { return d.GetItem(Dlg::kStatus)->GetText(); }
  static bool On(DG::ModalDialog& d, short item) { return d.GetItem(item)->IsEnabled(); }
  // Reads the store and not the dialog's items, so a step can see an edit while the dialog is
  // still open. The type has to exist, since the found instance is used without a test. The last
  // argument false leaves a missing option missing: the caller gets an empty node.
  static XMLItem Stored(const char* type, const char* option) {
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> found;
    CFrameElemTemplates::FindInstance(store().instances, found, type, true);
    XMLItem node;
    GetElemOptionNode(found->elemOptions, option, &node, false);
    return node;
  }
  // "-" stands both for a missing node and for a node without text, so it cannot tell a removed
  // node from an emptied one.
  static std::string StoredText(const char* type, const char* option) {
    const XMLItem node = Stored(type, option);
    return node.IsEmpty() || node.GetTextCount() == 0 ? "-" : node.GetText(0);
  }
};

TEST_F(LayerDialog, TheOptionsListShowsStatesAndNamesAndTheSelectedRowCarriesTheCheck) {
  // The calls on the answer just queue steps. They run when RunElemLayerDlg opens the dialog
  // further down, so what the steps expect is checked before the lines after that call.
  DG::ScriptedUser::Answer(DlgId())
      .Do("editing off: full texts, no check, Settings by the option's rule",
          [](DG::ModalDialog& d) {
            // holes has no node in the type and is shown as off, like a stored state 0. "Named
            // kept" is what GetName returns for the text "kept" and the name "Named".
            EXPECT_EQ(Rows(d), (std::vector<std::string>{"[X] Studs", "[  ] Holes", "[  ] Named kept"}));
            EXPECT_FALSE(Options(d).IsEnabled());
            EXPECT_EQ(Options(d).GetOnTabItem(1), nullptr);
            EXPECT_TRUE(On(d, Dlg::kSettings));
            EXPECT_TRUE(On(d, Dlg::kReset));
          })
      .Check(Dlg::kEnable, true)
      .Do("editing on: the selected row's text moves into the check",
          [](DG::ModalDialog& d) {
            // The check shows the name and, with its own mark, the state, so the cell is blanked
            // and the "[X] " prefix is dropped from the check's text.
            EXPECT_EQ(Options(d).GetTabItemText(1, 1), "");
            EXPECT_EQ(Options(d).GetOnTabItem(1), d.GetItem(Dlg::kOptionCheck));
            EXPECT_EQ(d.GetItem(Dlg::kOptionCheck)->GetText(), "Studs");
          })
      .Click(Dlg::kOptionCheck)  // studs off: its text stays
      .Do("studs off",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Options(d).GetTabItemText(2, 1), "[  ] Holes");
            // Both buttons follow the state: with studs off they are disabled, although the option
            // has a Settings function and the text a=1 is still stored.
            EXPECT_FALSE(On(d, Dlg::kSettings));
            EXPECT_FALSE(On(d, Dlg::kReset));
            EXPECT_EQ(StoredText("Studs own", "studs"), "a=1");
          })
      .SelectItem(Dlg::kOptions, 3)
      .Do("the row left gets its full text back",
          [](DG::ModalDialog& d) { EXPECT_EQ(Options(d).GetTabItemText(1, 1), "[  ] Studs"); })
      .Click(Dlg::kOptionCheck)  // named on
      .Do("named on, no Settings function, a text to reset",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(d.GetItem(Dlg::kOptionCheck)->GetText(), "Named kept");
            EXPECT_FALSE(On(d, Dlg::kSettings));
            EXPECT_TRUE(On(d, Dlg::kReset));
          })
      .Click(Dlg::kReset)
      .Do("reset", [](DG::ModalDialog& d) {
        EXPECT_EQ(StoredText("Studs own", "named"), "-");
        // The trailing space belongs to the result: GetName joins the name, a space and the text,
        // which is now empty.
        EXPECT_EQ(d.GetItem(Dlg::kOptionCheck)->GetText(), "Named ");
        EXPECT_FALSE(On(d, Dlg::kReset));
      })
      .Accept();
  std::string id = "Studs own";
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id));
  // Switching an option off writes state 0 into its node and does not remove the node.
  EXPECT_EQ(std::string(Stored("Studs own", "studs").GetAttr("state")), "0");
  EXPECT_EQ(std::string(Stored("Studs own", "named").GetAttr("state")), "1");
}

TEST_F(LayerDialog, SettingsGetsTheStoredTextAsItsArgumentAndResetWithoutANodeDoesNothing) {
  // Pasted into Lua source, this text would close a quoted or a long-bracket string and then run
  // os.exit(3), ending the test program. It comes back unchanged between the brackets only if the
  // script receives it as a value.
  const std::string code = "x\"]] os.exit(3) --[[";
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> studs;
  CFrameElemTemplates::FindInstance(store().instances, studs, "Studs own", true);
  XMLItem node;
  GetElemOptionNode(studs->elemOptions, "studs", &node, false);
  // The node refers to the store's own tree, so the text set here is what the dialog passes to the
  // script.
  node.SetText(code.c_str(), 0);
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kEnable, true)
      .Click(Dlg::kSettings)
      .Do("the script's answer stored", [&code](DG::ModalDialog&) { EXPECT_EQ(StoredText("Studs own", "studs"), "[" + code + "]"); })
      .SelectText(Dlg::kTypes, "Gypsum")
      .SelectItem(Dlg::kOptions, 2)
      .Do("Gypsum has no option nodes",
          [](DG::ModalDialog& d) {
            // Row 2 is selected and therefore blank. The other rows show as off, and GetName gets
            // an empty text for a type without a node.
            EXPECT_EQ(Rows(d), (std::vector<std::string>{"[  ] Studs", "", "[  ] Named "}));
            EXPECT_FALSE(On(d, Dlg::kReset));
            // Reset without a node: nothing is made, the row stays as it was.
            d.GetItem(Dlg::kReset)->Enable();
            // The dialog keeps Reset disabled here, so the test enables it by hand to let the
            // click reach the handler with no node behind it.
            DG::User::Click(d, Dlg::kReset);
            EXPECT_TRUE(Stored("Gypsum", "holes").IsEmpty());
            EXPECT_EQ(Options(d).GetOnTabItem(1), d.GetItem(Dlg::kOptionCheck));
          })
      .Cancel();
  std::string id = "Studs own";
  EXPECT_FALSE(RunElemLayerDlg(Settings().Services(), store(), id));
  // The selected type is handed back through id even on Cancel; just the return value tells the
  // caller that the dialog was not accepted.
  EXPECT_EQ(id, "Gypsum");
}

TEST_F(LayerDialog, DeletingATypeTwoCompositesUseIsRefusedNamingBoth) {
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kDelete)
      .Do("refused",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Status(d), "Cannot delete layer because it is used in composite structures: \"EW-1\" \"EW-2\"");
            // A refused delete leaves the types as they were, so the message in the status line
            // does not block OK as an ID error does.
            EXPECT_TRUE(On(d, Dlg::kOk));
            EXPECT_FALSE(Of(d).Deleted());
          })
      .SelectText(Dlg::kTypes, "Gypsum")
      .Click(Dlg::kDelete)
      .Do("removed", [](DG::ModalDialog& d) { EXPECT_EQ(Status(d), ""); })
      .Accept();
  std::string id = "Studs own";
  bool deleted = false;
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id, &deleted));
  EXPECT_TRUE(deleted);
  // "Gypsum" was selected when it was deleted, so the selection falls back to the layer type that
  // is left.
  EXPECT_EQ(id, "Studs own");
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> gone;
  CFrameElemTemplates::FindInstance(store().instances, gone, "Gypsum", false);
  EXPECT_EQ(gone, nullptr);
}

TEST_F(LayerDialog, WeightSettingsOnOkReplaceElemweightAsTheLastChild) {
  using W = CFrameElemWeightDlg;
  std::string title;
  bool door = false, overrideShown = true;
  // The weight dialog opens inside the click on kWeight, so its script runs in the middle of this
  // one. Both have to be queued before the run, each under its own dialog ID.
  DG::ScriptedUser::Answer(DlgId()).Check(Dlg::kEnable, true).Click(Dlg::kWeight).Accept();
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kElemWeightDlgRes)
      .Do("read the row",
          [&](DG::ModalDialog& d) {
            // The weight dialog is gone when the run returns, so its values are copied into
            // locals. These start with the opposite of the expected values, so a step that was not
            // run fails the test too.
            title = static_cast<DG::ListBox*>(d.GetItem(W::kLayers))->GetTabItemText(1, 1);
            door = static_cast<DG::CheckBox*>(d.GetItem(W::kDoor))->IsChecked();
            overrideShown = d.GetItem(W::kOverride)->IsEnabled();
          })
      .SetValue(W::kFraming, 480)
      .Accept();
  std::string id = "Studs own";
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id));
  EXPECT_EQ(title, "Studs own");
  EXPECT_TRUE(door) << "read from the type's \"elemweight\"";
  EXPECT_FALSE(overrideShown) << "a layer type has no placed settings to override";
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> studs;
  CFrameElemTemplates::FindInstance(store().instances, studs, "Studs own", true);
  const XMLItem& node = studs->node;
  int weights = 0;
  for (Int32 i = 0; i < node.GetChildCount(); ++i)
    if (std::string(node.GetChild(i).GetName()) == "elemweight") ++weights;
  // One elemweight rules out a second one added beside the old. Its place after the note element
  // shows that the old node was removed and the new one appended.
  EXPECT_EQ(weights, 1);
  EXPECT_EQ(std::string(node.GetChild(node.GetChildCount() - 1).GetName()), "elemweight");
  CFrameElemWeightSettings back;
  back.ParseXml(node.GetChildByName("elemweight"));
  EXPECT_DOUBLE_EQ(back.framingKg, 480);
}

TEST_F(LayerDialog, NewTypesAndTheIdCheckDecideOk) {
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kEnable, true)
      .SelectText(Dlg::kTemplates, "tpl-boards")
      .Click(Dlg::kNew)
      .Do("a new boarding type, editing on",
          [](DG::ModalDialog& d) {
            // The proposed ID is free, so OK is enabled without any typing.
            EXPECT_EQ(Of(d).currentId, "Untitled");
            EXPECT_TRUE(d.GetItem(Dlg::kId)->IsEnabled());
            EXPECT_TRUE(On(d, Dlg::kOk));
          })
      .SetText(Dlg::kId, "  Gypsum \t")
      .Do("another type's id",
          [](DG::ModalDialog& d) {
            // Spaces and tabs at both ends are cut before the comparison, so the typed text
            // clashes with "Gypsum" and the message shows the trimmed ID.
            EXPECT_EQ(Status(d), "ID Gypsum is already used. Please edit the ID.");
            EXPECT_FALSE(On(d, Dlg::kOk));
          })
      .SetText(Dlg::kId, "Catalogue-only")
      .Do("a catalogue type's id", [](DG::ModalDialog& d) { EXPECT_FALSE(On(d, Dlg::kOk)); })
      .SetText(Dlg::kId, " Gypsum 2 ")
      .Do("free", [](DG::ModalDialog& d) {
        EXPECT_EQ(Status(d), "");
        EXPECT_TRUE(On(d, Dlg::kOk));
        // The selected entry in the types list follows the typed ID. Just the outer spaces are
        // cut; the one inside "Gypsum 2" stays.
        EXPECT_EQ(static_cast<UC::UC257*>(d.GetItem(Dlg::kTypes))->GetItemText(
                      static_cast<UC::UC257*>(d.GetItem(Dlg::kTypes))->GetValue()),
                  "Gypsum 2");
      })
      .Accept();
  std::string id = "Studs own";
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id));
  EXPECT_EQ(id, "Gypsum 2");
}

TEST_F(LayerDialog, TheTagListEditsTheSelectedRowInItsCell) {
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kEnable, true)
      .Do("rows: the tags but id",
          [](DG::ModalDialog& d) {
            auto& tags = dynamic_cast<DG::ListBox&>(*d.GetItem(Dlg::kTags));
            // The template has the tags id and thickness, and id has its own field in the dialog,
            // so one row is left. A failed ASSERT leaves just this step, not the test.
            ASSERT_EQ(tags.GetItemCount(), 1);
            EXPECT_EQ(tags.GetOnTabItem(2), nullptr);
          })
      .SelectItem(Dlg::kTags, 1)
      .Do("the length editor in the value cell",
          [](DG::ModalDialog& d) {
            auto& tags = dynamic_cast<DG::ListBox&>(*d.GetItem(Dlg::kTags));
            // The template's type=length selects the length editor for the cell, and its value is
            // the type's own 0.17, not the default 0.145.
            EXPECT_EQ(tags.GetOnTabItem(2), d.GetItem(Dlg::kTagLength));
            EXPECT_DOUBLE_EQ(dynamic_cast<DG::LengthEdit&>(*d.GetItem(Dlg::kTagLength)).GetValue(), 0.17);
          })
      .SetValue(Dlg::kTagLength, 0.045)
      .Accept();
  std::string id = "Studs own";
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id));
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> studs;
  CFrameElemTemplates::FindInstance(store().instances, studs, "Studs own", true);
  EXPECT_EQ(CFrameElemTemplates::FindTag(studs->replacements, "thickness")->value, "0.045");
}

TEST_F(LayerDialog, AnOptionScriptThatFailsIsShownAndTheListKeepsTheRowsBeforeIt) {
  std::string catalogue = kCatalogue;
  // A replace of length 0 inserts, so the broken option stands between "refresh" and "holes". Its
  // script does not compile, because the parameter list is not closed.
  catalogue.replace(catalogue.find("<option id=\"holes\""), 0,
                    "<option id=\"broken\" name=\"Broken\"><script>function Set(</script></option>");
  // SetUp has already loaded the unbroken catalogue, so it is dropped and the file is written and
  // loaded again before the dialog opens.
  ResetElemTypesForTest();
  std::ofstream(UserPath(kElemTypesFileName)) << catalogue;
  ElemTypes().Load(false);
  store().Load();
  SpSystem::ClearMessageBoxes();
  // The box appears while the list is being filled, before the first scripted step, so its answer
  // has to be queued in advance.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::ScriptedUser::Answer(DlgId())
      .Do("the rows before the failure",
          [](DG::ModalDialog& d) {
            // Filling stops at the broken option: "holes" and "named" are missing although their
            // own scripts are good. The dialog stays usable and can still be accepted.
            EXPECT_EQ(Rows(d), (std::vector<std::string>{"[X] Studs"}));
            ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
            EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("Sparvik exception"), std::string::npos);
          })
      .Accept();
  std::string id = "Studs own";
  EXPECT_TRUE(RunElemLayerDlg(Settings().Services(), store(), id));
  SpSystem::ClearMessageBoxes();
}

}  // namespace
