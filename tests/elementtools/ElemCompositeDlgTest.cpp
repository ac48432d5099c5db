// The composite dialog "Custom Elements" through the scripted user, over a catalogue
// with a composite and a layer template and an own-elements file with two layer types
// and a composite: the popups and item states, New and the ID check, the layer list
// (adding, dragging, following), the copied XML, Delete all with Cancel and the layer
// dialog opened from "Edit/New type...".
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "DG/ListBox.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "ElementTools/ElemCompositeDlg.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/MessageBox.hpp"
#include "UC/UC.hpp"

namespace {

using Dlg = CFrameElemCompositeDlg;

// The bracketed parts are placeholders with an optional type and default. The composite template
// has three, id, idstamp and height, but the dialog's tag list is expected to show just height.
const char* const kCatalogue = R"(<sparvik><elem><elemtypes><elemtype id="Catalogue-only"/></elemtypes>
<elemtemplates>
  <elemtemplate templateid="tpl-stud-layer" class="layer" id="[id]"><layers><layer thickness="[thickness;type=length;default=0.145]" type="core"/></layers></elemtemplate>
  <elemtemplate templateid="tpl-wall" class="composite" templatename="Wall" id="[id]" idstamp="[idstamp]" h="[height;type=length;default=2.7]"/>
</elemtemplates></elem></sparvik>)";

// Gyp stands first, so it is the type a newly added layer gets. The composite names its layer by
// id through ref, and it gives no height, so its height row must come from the template.
const char* const kOwn = R"(<templateinstances>
<layer based="tpl-stud-layer" id="Gyp" type="layer"><strings><replace source="id">Gyp</replace><replace source="thickness">0.013</replace></strings></layer>
<layer based="tpl-stud-layer" id="Studs" type="layer"><strings><replace source="id">Studs</replace><replace source="thickness">0.145</replace></strings></layer>
<composite based="tpl-wall" id="EW-1" type="composite"><strings><replace source="id">EW-1</replace></strings><layers><layer ref="Studs" type="core" anchorname1="in" anchorname2="" studs="" spacepre=""/></layers></composite>
</templateinstances>
)";

// The dialog works on the shared ElemTemplates() store and on two files in the user settings
// folder, so SetUp writes and loads both and TearDown empties what they filled.
struct CompositeDialog : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    // DlgId() adds to the language record's string base, so the record must be set up before a
    // test asks for the dialog's id.
    EnvOwn().InitLanguageRecord();
    DG::ScriptedUser::Reset();
    ResetElemTypesForTest();
    // The unnamed streams close at the end of their statements, so both files are complete on disk
    // before the loads below read them.
    std::ofstream(UserPath(kElemTypesFileName)) << kCatalogue;
    std::ofstream(UserPath("SparvikOwnElems.xml")) << kOwn;
    ElemTypes().Load(false);
    InstallElemTypes();
    store().Load();
  }
  void TearDown() override {
    Dlg::LayerDialogEntry() = nullptr;
    DG::ScriptedUser::Reset();
    store().templates.clear();
    store().instances.clear();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemTemplates& store() { return ElemTemplates(); }
  static std::string UserPath(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kElemCompositeDlgRes; }
  static Dlg& Of(DG::ModalDialog& d) { return dynamic_cast<Dlg&>(d); }
  static DG::ListBox& List(DG::ModalDialog& d, short item) { return dynamic_cast<DG::ListBox&>(*d.GetItem(item)); }
  static std::vector<std::string> Column(DG::ModalDialog& d, short item, short column) {
    std::vector<std::string> rows;
    // List rows count from 1, hence the loop up to and including the item count. Popup entries
    // below are read the same way.
    for (short r = 1; r <= List(d, item).GetItemCount(); ++r) rows.push_back(List(d, item).GetTabItemText(r, column));
    return rows;
  }
  static std::vector<std::string> Entries(DG::ModalDialog& d, short item) {
    auto& popup = dynamic_cast<UC::UC257&>(*d.GetItem(item));
    std::vector<std::string> texts;
    for (Int32 i = 1; i <= popup.GetItemCount(); ++i) texts.push_back(popup.GetItem(i).text);
    return texts;
  }
  static std::string Status(DG::ModalDialog& d) { return d.GetItem(Dlg::kStatus)->GetText(); }
  static bool On(DG::ModalDialog& d, short item) { return d.GetItem(item)->IsEnabled(); }
};

TEST_F(CompositeDialog, WithoutCompositesThePopupIsEmptyAndOnlyOkAndNewWork) {
  // Both the loaded instances and the file behind them are emptied, so the dialog finds no
  // composite whichever of the two it looks at.
  store().instances.clear();
  std::ofstream(UserPath("SparvikOwnElems.xml"), std::ios::trunc) << "<templateinstances/>";
  // The script is queued first and runs inside ShowElemCompositeDlg below, which returns once a
  // step closes the dialog.
  DG::ScriptedUser::Answer(DlgId())
      .Do("nothing shown", [](DG::ModalDialog& d) {
        // "Empty" is a row the popup shows when there is nothing to list, not a composite of that
        // name.
        EXPECT_EQ(Entries(d, Dlg::kComposites), (std::vector<std::string>{"Empty"}));
        EXPECT_FALSE(On(d, Dlg::kDuplicate));
        EXPECT_FALSE(On(d, Dlg::kDelete));
        EXPECT_TRUE(On(d, Dlg::kOk));
        EXPECT_TRUE(On(d, Dlg::kNew));
        EXPECT_FALSE(On(d, Dlg::kId)) << "editing follows its check";
        EXPECT_EQ(d.GetItem(Dlg::kEmptyText)->GetText(), "");
      })
      .Do("no template: New does nothing", [](DG::ModalDialog&) { store().templates.clear(); })
      .Click(Dlg::kNew)
      .Do("still nothing", [](DG::ModalDialog& d) {
        // The templates were cleared while the dialog was open, so New has nothing to base a
        // composite on and must not add a half-made one.
        EXPECT_TRUE(store().instances.empty());
        EXPECT_EQ(Entries(d, Dlg::kComposites), (std::vector<std::string>{"Empty"}));
      })
      .Cancel();
  std::string selected;
  EXPECT_FALSE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
}

TEST_F(CompositeDialog, ANewCompositeGetsItsIdCheckedItsLayersAndItsXmlCopied) {
  DG::ScriptedUser::Answer(DlgId())
      .Do("EW-1 shown", [](DG::ModalDialog& d) {
        EXPECT_EQ(Entries(d, Dlg::kComposites), (std::vector<std::string>{"EW-1"}));
        EXPECT_EQ(Entries(d, Dlg::kTemplates), (std::vector<std::string>{"Wall"}));
        EXPECT_EQ(d.GetItem(Dlg::kId)->GetText(), "EW-1");
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Studs"}));
        // EW-1 has no replacement for height, so this row shows that the list is built from the
        // template's placeholders and not from the values the composite happens to hold.
        EXPECT_EQ(Column(d, Dlg::kTags, 1), (std::vector<std::string>{"height"})) << "tags aligned with the template";
      })
      .Click(Dlg::kNew)
      .Do("Untitled, editing on", [](DG::ModalDialog& d) {
        EXPECT_EQ(d.GetItem(Dlg::kId)->GetText(), "Untitled");
        // New turns the editing check on by itself; in the first test the id field was off without
        // it.
        EXPECT_TRUE(dynamic_cast<DG::CheckBox&>(*d.GetItem(Dlg::kEnable)).IsChecked());
        // A new composite starts without layers, which alone is enough to block OK.
        EXPECT_FALSE(On(d, Dlg::kOk));
        EXPECT_EQ(Status(d), "At least one layer is needed");
      })
      .SetText(Dlg::kId, "EW-1")
      .Do("a used id", [](DG::ModalDialog& d) {
        EXPECT_FALSE(On(d, Dlg::kOk));
        // Only the first 41 characters are compared, up to and including the space after "the";
        // the rest of the text is left open.
        EXPECT_EQ(Status(d).substr(0, 41), "ID EW-1 is already used. Please edit the ");
      })
      .SetText(Dlg::kId, "  EW-170 own\t")
      .SetText(Dlg::kStamp, "EW-170 own")
      .Click(Dlg::kAddAfter)   // no row: the first layer type, at the start
      .Click(Dlg::kAddAfter)   // after row 1
      .Click(Dlg::kAddBefore)  // before row 2
      .Do("three layers, the in-cell popup in the selected row", [](DG::ModalDialog& d) {
        // The first click adds row 1, the second adds row 2 after it, and the third goes in before
        // row 2 and becomes the new row 2. All three take Gyp, the first layer type.
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Gyp", "Gyp", "Gyp"}));
        EXPECT_EQ(List(d, Dlg::kLayers).GetSelectedItem(), 2);
        // The popup is one dialog item laid over column 2 of the selected row, so choosing in it
        // changes that row's layer type.
        EXPECT_EQ(List(d, Dlg::kLayers).GetOnTabItem(2), d.GetItem(Dlg::kRowPopup));
        EXPECT_TRUE(d.GetItem(Dlg::kRowPopup)->IsShown());
      })
      .SelectText(Dlg::kRowPopup, "Studs")
      .SelectItem(Dlg::kLayerType, 4)
      .SetText(Dlg::kAnchor1, "front")
      .Do("the middle layer is the core", [](DG::ModalDialog& d) {
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Gyp", "Studs", "Gyp"}));
        // Choosing a type changes the selected row alone; its neighbours keep their UNKNOWN names
        // until rows 1 and 2 are given types further down.
        EXPECT_EQ(Column(d, Dlg::kLayers, 3), (std::vector<std::string>{"UNKNOWN2", "core", "UNKNOWN3"}));
      })
      .DragListRow(Dlg::kLayers, 2, 3, 2)
      .Do("a drag from column 2 moves nothing", [](DG::ModalDialog& d) {
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Gyp", "Studs", "Gyp"}));
      })
      .DragListRow(Dlg::kLayers, 2, 3, 1)
      .Do("from column 1 it moves", [](DG::ModalDialog& d) {
        // Row 2 goes to row 3, turning Gyp, Studs, Gyp into Gyp, Gyp, Studs. The selection moves
        // along, so later edits would still reach the dragged layer.
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Gyp", "Gyp", "Studs"}));
        EXPECT_EQ(List(d, Dlg::kLayers).GetSelectedItem(), 3);
      })
      .SelectItem(Dlg::kLayers, 1)
      .SelectItem(Dlg::kLayerType, 1)
      .SelectItem(Dlg::kLayers, 2)
      .SelectItem(Dlg::kLayerType, 7)
      .SelectItem(Dlg::kFollow, 4)
      .Do("follows the core; then None", [](DG::ModalDialog& d) {
        const auto shown = Of(d).CompositeShown();
        // What is stored is the type of the followed layer, "core", and not its row number.
        EXPECT_EQ(shown->layers[1].studs, "core");
        EXPECT_TRUE(On(d, Dlg::kOk)) << Status(d);
      })
      .SelectItem(Dlg::kFollow, 1)
      .Do("no follow", [](DG::ModalDialog& d) { EXPECT_EQ(Of(d).CompositeShown()->layers[1].studs, ""); })
      .SelectItem(Dlg::kSaveAs, 1)
      .Do("the copied XML is the expansion", [](DG::ModalDialog& d) {
        XMLItem root, type;
        // The expected text is built from the composite on show by the same expansion, so the test
        // does not depend on the exact wording of the XML.
        store().InstanceToXml(*Of(d).CompositeShown(), root, type, true);
        // ToText hands over a buffer that the caller must release with free, hence the deleter.
        std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(root, true), std::free);
        ASSERT_TRUE(SpSystem::GetClipboard().has_value());
        EXPECT_EQ(SpSystem::GetClipboard()->text, text.get());
      })
      .Do("the clipboard will refuse", [](DG::ModalDialog&) { SpSystem::FailNextClipboardWrite(); })
      .SelectItem(Dlg::kSaveAs, 1)
      .Do("a refused clipboard is said in the status line", [](DG::ModalDialog& d) {
        EXPECT_EQ(Status(d), "The clipboard refused the text.");
        // The refused write adds nothing to the log, so the size stays at the 1 of the first copy.
        EXPECT_EQ(SpSystem::ClipboardLog().size(), 1u) << "only the first copy reached it";
        EXPECT_TRUE(On(d, Dlg::kOk)) << "the dialog stays usable";
      })
      .Accept();
  // The string works both ways: it names the composite to open with and, after OK, holds the id of
  // the one accepted.
  std::string selected = "EW-1";
  ASSERT_TRUE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
  // The id was typed with two leading spaces and a trailing tab. Both must be gone in the result,
  // and in the saved file searched below.
  EXPECT_EQ(selected, "EW-170 own");
  // Loaded again from the file, so the checks below see what OK saved and not what was left in
  // memory.
  store().Load();
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> saved;
  CFrameElemTemplates::FindInstance(store().instances, saved, "EW-170 own", true);
  ASSERT_EQ(saved->layers.size(), 3u);
  EXPECT_STREQ(saved->node.GetAttr("idstamp"), "EW-170 own");
  // "front" was typed while the core layer was in row 2. The drag made it the last one, index 2,
  // and the anchor must have moved with it.
  EXPECT_EQ(saved->layers[2].anchorname1, "front");
}

TEST_F(CompositeDialog, DeleteAllThenCancelRestoresAndOkAfterADeletionAsks) {
  DG::ScriptedUser::Answer(DlgId()).SelectItem(Dlg::kDelete, 1).Do("all gone", [](DG::ModalDialog& d) {
    // The first entry of the Delete popup removes the layer types as well as the composite, so the
    // whole store is empty while the dialog is still open.
    EXPECT_TRUE(store().instances.empty());
    EXPECT_EQ(Entries(d, Dlg::kComposites), (std::vector<std::string>{"Empty"}));
  }).Cancel();
  std::string selected;
  EXPECT_FALSE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
  // Cancel brings back all three: the two layer types and EW-1.
  EXPECT_EQ(store().instances.size(), 3u);

  // A refused delete names its user; OK after a deletion asks, and Cancel of the box stays.
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kDelete)
      .Do("EW-1 deleted", [](DG::ModalDialog& d) {
        EXPECT_EQ(Entries(d, Dlg::kComposites), (std::vector<std::string>{"Empty"}));
      })
      .Do("the box answers Cancel, then OK", [](DG::ModalDialog&) {
        // The answers are used in the order queued: 2 cancels the question at the first OK, so the
        // dialog stays open, and 1 confirms it at the second.
        SpSystem::QueueMessageBoxAnswer(2);
        SpSystem::QueueMessageBoxAnswer(1);
      })
      .Accept()
      .Do("still open", [](DG::ModalDialog& d) { EXPECT_FALSE(dynamic_cast<DG::ModalDialog&>(d).IsClosed()); })
      .Accept();
  EXPECT_TRUE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
  // A plain click on Delete takes only the composite shown, so the two layer types remain.
  EXPECT_EQ(store().instances.size(), 2u);
}

TEST_F(CompositeDialog, EditNewTypeAdoptsTheTypeOnOkAndRestoresOnCancel) {
  static bool layerOk = true;
  Dlg::LayerDialogEntry() = [](CFrameElemTemplates& s, std::string& id, bool*) {
    // The layer dialog makes a new type and shows it, then answers as told.
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> made;
    // The type is added to the store before the answer is known, so a cancelled run really leaves
    // something for the composite dialog to undo.
    s.AddInstance(made, nullptr, *s.FindTemplate("tpl-stud-layer"));
    made->SetId(s, "Studs 45x170 own");
    // The id handed back tells the composite dialog which type its row is to take.
    id = "Studs 45x170 own";
    return layerOk;
  };
  // Holding the old object keeps its address in use, so a different pointer after the restore
  // proves that a new object was made.
  static std::shared_ptr<CFrameElemTemplates::CParsedInstance> before;
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kEnable, true)
      .Do("OK", [](DG::ModalDialog&) { layerOk = true; })
      .Click(Dlg::kEditType)
      .Do("the row takes the new type", [](DG::ModalDialog& d) {
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Studs 45x170 own"}));
        const std::vector<std::string> rows = Entries(d, Dlg::kRowPopup);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Studs 45x170 own"), rows.end());
        // The three instances loaded from the file and the type just made.
        EXPECT_EQ(store().instances.size(), 4u);
        layerOk = false;
        before = Of(d).CompositeShown();
      })
      .SetText(Dlg::kAnchor1, "typed before the click")
      .Click(Dlg::kEditType)
      .Do("Cancel: the instances as at the click, the dialog on fresh objects", [](DG::ModalDialog& d) {
        // The second run added a fifth instance and then answered Cancel. Going back to 4 keeps
        // the type from the first run, because the state restored is that of the latest click and
        // not of the opening.
        EXPECT_EQ(store().instances.size(), 4u) << "the type made in the cancelled run is gone";
        const auto shown = Of(d).CompositeShown();
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, before) << "restored instances are new objects";
        // The text typed just before the click must already be in the composite when its state is
        // kept, or the restore would lose it.
        EXPECT_EQ(shown->layers.at(0).anchorname1, "typed before the click");
        EXPECT_EQ(Column(d, Dlg::kLayers, 2), (std::vector<std::string>{"Studs 45x170 own"}));
        // Released here because a static would otherwise keep the old instance alive after the
        // test.
        before.reset();
      })
      .SetText(Dlg::kAnchor1, "after")
      .Accept();
  std::string selected = "EW-1";
  ASSERT_TRUE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
  store().Load();
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> saved;
  CFrameElemTemplates::FindInstance(store().instances, saved, "EW-1", true);
  // This edit was made after the restore. Finding it in the file shows that the dialog writes to
  // the restored object and not to the one it showed before.
  EXPECT_EQ(saved->layers.at(0).anchorname1, "after");
}

TEST_F(CompositeDialog, ResizingGivesTheTagListTheExtraRoomAndMovesTheLayersDown) {
  // Static for the same reason as in the test above: the first step measures and the last one
  // compares.
  static DG::Rect tags, layers, ok, remove;
  DG::ScriptedUser::Answer(DlgId())
      .Do("before", [](DG::ModalDialog& d) {
        tags = d.GetItem(Dlg::kTags)->GetRect();
        layers = d.GetItem(Dlg::kLayers)->GetRect();
        ok = d.GetItem(Dlg::kOk)->GetRect();
        remove = d.GetItem(Dlg::kDelete)->GetRect();
      })
      .Resize(40, 100)
      .Do("after", [](DG::ModalDialog& d) {
        const DG::Rect t = d.GetItem(Dlg::kTags)->GetRect();
        EXPECT_EQ(t.top, tags.top);
        // The dialog grows by 40 across and 100 down. The tag list keeps its top and takes the
        // full 100 as height.
        EXPECT_EQ(t.GetHeight(), tags.GetHeight() + 100);
        EXPECT_EQ(t.GetWidth(), tags.GetWidth() + 40);
        const DG::Rect l = d.GetItem(Dlg::kLayers)->GetRect();
        // The layer list moves down by the 100 the tag list gained and keeps its own height, so
        // the two do not overlap.
        EXPECT_EQ(l.top, layers.top + 100);
        EXPECT_EQ(l.GetHeight(), layers.GetHeight());
        EXPECT_EQ(l.GetWidth(), layers.GetWidth() + 40);
        EXPECT_EQ(d.GetItem(Dlg::kOk)->GetRect().left, ok.left + 40);
        EXPECT_EQ(d.GetItem(Dlg::kOk)->GetRect().top, ok.top + 100);
        EXPECT_EQ(d.GetItem(Dlg::kDelete)->GetRect().left, remove.left + 40);
        // Delete follows the right edge but not the bottom one, unlike OK, which moves by both 40
        // and 100.
        EXPECT_EQ(d.GetItem(Dlg::kDelete)->GetRect().top, remove.top);
        // The last column must end at the list's new width; with the old column positions a strip
        // of 40 would be left over.
        EXPECT_EQ(List(d, Dlg::kLayers).GetTabFieldEndPosition(3), l.GetWidth()) << "columns laid out again";
      })
      .Cancel();
  std::string selected;
  EXPECT_FALSE(ShowElemCompositeDlg(Settings().Services(), store(), selected));
}

}  // namespace
