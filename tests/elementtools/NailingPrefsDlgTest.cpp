// The nailing dialog and the boards page's nailing commands through the scripted user:
// the target element types and their stored tokens, the id check, the presets'
// commands and what they leave when a file does not read or write, the stored
// "FENA" settings the dialog starts from, "Remove nailings", and nailing all or
// nothing under the fault sweep.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Boards/Nailing.hpp"
#include "Boards/NailingPresets.hpp"
#include "DG/ScriptedUser.hpp"
#include "ElemPageFixture.hpp"
#include "ElementTools/BoardNailingCommand.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/Install.hpp"
#include "ElementTools/NailingPrefsDlg.hpp"
#include "Elements/ElemNailingLayers.hpp"
#include "KlHost/ChunkStore.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using Dlg = CFrameNailingPrefsDlg;
using SSettings = CFrameNailingPresets::SSettings;
using Page = CFrameElemBoardTool;

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="wall-a"><layers><layer thickness="0.12"/></layers></elemtype>
<elemtype id="Wall-B"><layers><layer thickness="0.12"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kSheetThickness = 0.012;
constexpr double kStudWidth = 0.045;
constexpr double kStudDepth = 0.095;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Preset(const std::string& id, double spacingedge) {
  return "<nailing id=\"" + id + "\"><floats spacingedge=\"" + std::to_string(spacingedge) +
         "\"/><ints/><strs/></nailing>\n";
}

struct NailingDialog : ElemPageFixture {
  void SetUp() override {
    ElemPageFixture::SetUp();
    Test().LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    InstallElemNailingLayers();
    InstallElementTools(Settings().Services());
    WriteCatalogue(kTypes);
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    ASSERT_TRUE(GetNailingsXmlPath(Settings().Block(), presetsPath));
  }
  void TearDown() override {
    if (palette != nullptr) palette->SendCloseRequest();
    SetNailingLayersFactory(nullptr);
    SetBoardPageCommand(nullptr);
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    ElemPageFixture::TearDown();
  }
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kNailingPrefsDlgRes; }
  static Dlg& Of(DG::ModalDialog& d) { return dynamic_cast<Dlg&>(d); }
  static std::string Text(DG::ModalDialog& d, short item) { return d.GetItem(item)->GetText(); }
  static double Value(DG::ModalDialog& d, short item) { return static_cast<DG::RealEdit&>(*d.GetItem(item)).GetValue(); }
  static Int32 PopupValue(DG::ModalDialog& d) { return static_cast<UC::UC257&>(*d.GetItem(Dlg::kPresets)).GetValue(); }

  void WritePresets(const std::string& nailings) {
    std::ofstream(presetsPath, std::ios::binary) << "<nailings>\n" << nailings << "</nailings>\n";
  }
  static void StoreFena(const void* bytes, std::size_t length) {
    Settings().SetCfgBlock("FENA", static_cast<Int32>(length), 0, bytes, 1);
  }
  static std::string Fena() {
    const kl::CAcadChunk* header = nullptr;
    const void* data = Settings().GetCfgBlock("FENA", &header, 1);
    return data != nullptr && header != nullptr ? std::string(static_cast<const char*>(data), header->length)
                                                : std::string();
  }
  static SSettings Defaults() {
    SSettings s;
    SSettings::SetDefaults(s);
    return s;
  }

  // A plank from a to b, owned by the layer.
  API_Guid Plank(const API_Guid& layer, FrameVec a, FrameVec b, FrameVec up, double w, double h) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
                ASSERT_NE(plank, nullptr);
                plank->InitNewPlank(0, 1, nullptr);
                plank->Placement().SetWidth(w);
                plank->Placement().SetHeight(h);
                plank->SetBegEnd(a, b, up, false);
                plank->GetRelations().Add(kRelMemberOf, layer);
                ASSERT_EQ(plank->SaveElem(true, false), kSaveCreated);
                made = plank->Guid();
              }),
              NoError)
        << LogText();
    return made;
  }
  // A stud of the layer centred at x, behind a sheet on the layer's face (y = 0).
  API_Guid Stud(const API_Guid& layer, double x) {
    return Plank(layer, {x, kSheetThickness, 0}, {x, kSheetThickness, 2.4}, {0, 1, 0}, kStudWidth, kStudDepth);
  }
  // A sheet of the layer standing on its face, x0..x1 along the wall, 2.4 high.
  API_Guid Sheet(const API_Guid& layer, double x0, double x1) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                CFrameBoardPanel board;
                board.InitNewBoard(0, 1, kSheetThickness, false);
                board.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
                board.UpdatePlane(false);
                CklgeoPoly outline;
                outline.SetRect(x0, 0, x1, 2.4);
                board.SetOutline(outline);
                board.GetRelations().Add(kRelMemberOf, layer);
                ASSERT_EQ(board.SaveElem(true, false), kSaveCreated);
                made = board.Guid();
              }),
              NoError)
        << LogText();
    return made;
  }
  // Two "wall-a" elements and one "Wall-B", two studs each; all studs selected.
  void ThreeElements() {
    for (const char* type : {"wall-a", "Wall-B", "wall-a"}) {
      const API_Guid layer = MakeElement(type, {0, 10.0 * static_cast<double>(layers.size()), 0})[0];
      layers.push_back(layer);
      for (double x : {0.6, 1.2}) studs.push_back(Stud(layer, x));
    }
    Select(studs);
  }
  // The dialog on the selection as the boards page runs it, with its answers queued
  // before; the settings and the chosen planks after OK.
  bool RunOnSelection(SSettings& settings, kl::GuidSet* planks) {
    CFrameOpEnv env;
    CFrameNailing job(env.Context());
    job.withBodies = false;
    EXPECT_TRUE(job.CollectFromSelection());
    return RunNailingPrefsDlg(Settings().Services(), job, settings, planks);
  }
  // The nail lines (307) the element holds, read without a command.
  static std::size_t NailLines(const API_Guid& guid) {
    CFrameOpEnv env;
    std::size_t count = 0;
    const CFrameMcList& list = GetPlankX(guid, true)->ReadMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (static_cast<int>(list.At(i).par[0]) == 307) ++count;
    return count;
  }
  Page& BoardPage() {
    if (palette == nullptr) palette = Open<Page>();
    return palette->Current();
  }

  std::string presetsPath;
  std::vector<API_Guid> layers, studs;
  PagePalette<Page>* palette = nullptr;
};

// One row per element owning a selected plank, sorted by type id; a stored token "1"
// + type selects every row of that type without regard to case, a "0" token none;
// OK hands back the planks of the chosen elements.
TEST_F(NailingDialog, StoredTypeTokensSelectTheElementsRowsAndOkHandsBackTheirPlanks) {
  ThreeElements();
  SSettings settings = Defaults();
  std::strcpy(settings.targetplanks, "1Wall-A\t0Wall-B\t1Roof-X");
  DG::ScriptedUser::Answer(DlgId())
      .Do("look",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(d.GetClientWidth(), 740);
            EXPECT_EQ(d.GetClientHeight(), 620);
            EXPECT_EQ(d.GetTitle().rfind("Nailings", 0), 0u) << d.GetTitle();
            auto& list = static_cast<DG::ListBox&>(*d.GetItem(Dlg::kTargets));
            ASSERT_EQ(list.GetItemCount(), 3);
            EXPECT_EQ(list.GetTabItemText(1, 1), "Wall-B");
            EXPECT_EQ(list.GetTabItemText(2, 1), "wall-a");
            EXPECT_EQ(list.GetSelectedItems(), (std::vector<short>{2, 3}));
            EXPECT_EQ(Text(d, Dlg::kSummary),
                      "Target boards:\t0 pcs\nFraming planks:\t6 pcs\nNailing lines:\t0 pcs\nPoint nailings:\t0 "
                      "pcs\nFills marking excluded areas:\t0 pcs");
          })
      .Accept();
  kl::GuidSet planks;
  ASSERT_TRUE(RunOnSelection(settings, &planks)) << LogText();
  EXPECT_EQ(planks, kl::GuidSet({studs[0], studs[1], studs[4], studs[5]}));
  // The rows chosen in list order, then the tokens naming no listed type.
  EXPECT_EQ(std::string(settings.targetplanks), "1wall-a\t1wall-a\t1Roof-X");

  DG::ScriptedUser::Answer(DlgId()).SelectRows(Dlg::kTargets, {1}).Accept();
  ASSERT_TRUE(RunOnSelection(settings, &planks));
  EXPECT_EQ(planks, kl::GuidSet({studs[2], studs[3]}));
  EXPECT_EQ(std::string(settings.targetplanks), "1Wall-B\t1Roof-X");

  // The dialog's look at the selection leaves the bodies to the command: such a job
  // cannot nail.
  CFrameOpEnv env;
  CFrameNailing look(env.Context());
  look.withBodies = false;
  ASSERT_TRUE(look.CollectFromSelection());
  EXPECT_EQ(look.planks.size(), 6u);
  EXPECT_THROW(look.DoNailing(), std::logic_error);
}

// Renaming the shown preset to another's id in any case disables OK with message 171;
// renaming it back enables OK. A working copy of no preset shows "Unknown".
TEST_F(NailingDialog, ADuplicateIdInAnyCaseDisablesOkUntilRenamedBack) {
  ThreeElements();
  WritePresets(Preset("Roof", 0.3) + Preset("Wall", 0.15));
  SSettings settings = Defaults();
  std::strcpy(settings.id, "wall");
  DG::ScriptedUser::Answer(DlgId())
      .Do("the preset of the id without case",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(PopupValue(d), 2);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.1) << "the working copy's values, not the preset's";
          })
      .SetText(Dlg::kId, "ROOF")
      .Do("used",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Text(d, Dlg::kMessage), "ID ROOF is already used. Please edit the ID.");
            EXPECT_FALSE(d.GetItem(Dlg::kOk)->IsEnabled());
          })
      .SetText(Dlg::kId, "Wall 2")
      .Do("free again",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Text(d, Dlg::kMessage), "");
            EXPECT_TRUE(d.GetItem(Dlg::kOk)->IsEnabled());
            EXPECT_EQ(std::string(Of(d).Presets().presets[1]->id), "Wall 2") << "the shown preset renamed";
          })
      .SetText(Dlg::kId, "Mine")
      .SelectItem(Dlg::kPresets, 1)
      .Do("a preset chosen: its values",
          [](DG::ModalDialog& d) { EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.3); })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
  EXPECT_NE(ReadAll(presetsPath).find("\"Wall\""), std::string::npos) << "Cancel writes nothing";

  std::strcpy(settings.id, "Nobody's");
  DG::ScriptedUser::Answer(DlgId())
      .Do("unknown",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(PopupValue(d), 3);
            EXPECT_FALSE(d.GetItem(Dlg::kDelete)->IsEnabled());
            EXPECT_TRUE(d.GetItem(Dlg::kOk)->IsEnabled());
          })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
}

// Deleting the last of three shows the second; deleting the first leaves its values
// under "Unknown"; OK then asks string 183 and, confirmed, writes what is left.
TEST_F(NailingDialog, DeletingPresetsAndOkAfterADeletion) {
  ThreeElements();
  WritePresets(Preset("A", 0.11) + Preset("B", 0.12) + Preset("C", 0.13));
  SSettings settings = Defaults();
  std::strcpy(settings.id, "C");
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kDelete)
      .Do("the second shown",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(PopupValue(d), 2);
            EXPECT_EQ(Text(d, Dlg::kId), "B");
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.12);
          })
      .SelectItem(Dlg::kPresets, 1)
      .Click(Dlg::kDelete)
      .Do("the first's values under Unknown",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(PopupValue(d), 2);
            EXPECT_EQ(Text(d, Dlg::kId), "A");
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.11);
          })
      .Accept()
      .Accept();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ASSERT_TRUE(RunOnSelection(settings, nullptr)) << LogText();
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u) << "asked twice: Cancel kept the dialog open";
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Item(s) deleted, save changed list and close the dialog?");
  EXPECT_EQ(std::string(settings.id), "A");
  EXPECT_DOUBLE_EQ(settings.spacingedge, 0.11);
  CFrameNailingPresets left{Settings().Services()};
  left.Load();
  ASSERT_EQ(left.presets.size(), 1u);
  EXPECT_EQ(std::string(left.presets[0]->id), "B");

  // "Delete all": only "Unknown" is left.
  DG::ScriptedUser::Answer(DlgId())
      .SelectItem(Dlg::kPresets, 1)  // "Delete" works on a preset shown
      .SelectItem(Dlg::kDelete, Dlg::kDeleteAll)
      .Do("emptied",
          [](DG::ModalDialog& d) {
            EXPECT_TRUE(Of(d).Presets().presets.empty());
            EXPECT_EQ(PopupValue(d), 1);
          })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
}

// "New" and "Duplicate" take the working copy's values under a free id; with every
// numbered id taken nothing is added and the message line says so.
TEST_F(NailingDialog, NewAndDuplicateAndNoFreeNumber) {
  ThreeElements();
  WritePresets(Preset("Wall", 0.15) + Preset("untitled1", 0.2));
  SSettings settings = Defaults();
  std::strcpy(settings.id, "Wall");
  DG::ScriptedUser::Answer(DlgId())
      .SetValue(Dlg::kSpacingEdge, 0.17)
      .Click(Dlg::kDuplicate)
      .Do("copy",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Text(d, Dlg::kId), "Wall - Copy1");
            EXPECT_EQ(PopupValue(d), 3);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.17);
          })
      .Click(Dlg::kNew)
      .Do("new, numbered past an id taken in another case",
          [](DG::ModalDialog& d) { EXPECT_EQ(Text(d, Dlg::kId), "Untitled2"); })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));

  std::string all;
  for (int n = 1; n <= 9999; ++n) all += Preset("Untitled" + std::to_string(n), 0.1);
  WritePresets(all);
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kNew)
      .Do("nothing added",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Of(d).Presets().presets.size(), 9999u);
            EXPECT_NE(Text(d, Dlg::kMessage).find("no preset was added"), std::string::npos) << Text(d, Dlg::kMessage);
          })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
}

// "Load types..." and "Add types..." read the file whole first: a file that does not
// parse or open shows why and leaves the list; a good one replaces or merges. "Save
// As..." writes the list, or says it could not.
TEST_F(NailingDialog, LoadAndAddTypesLeaveTheListWhenTheFileDoesNotRead) {
  ThreeElements();
  WritePresets(Preset("A", 0.11) + Preset("B", 0.12));
  const std::string broken = Test().Root() + "broken.xml", good = Test().Root() + "good.xml";
  std::ofstream(broken) << "<nailings><nailing id=\"X\">";
  std::ofstream(good) << "<nailings>" << Preset("B", 0.22) << Preset("Z", 0.3) << "</nailings>";
  SSettings settings = Defaults();
  std::strcpy(settings.id, "A");
  const auto ids = [](DG::ModalDialog& d) {
    std::string out;
    for (const auto& p : Of(d).Presets().presets) out += std::string(p->id) + ",";
    return out;
  };
  SpSystem::QueueFileDialogAnswer(broken);
  SpSystem::QueueFileDialogAnswer(Test().Root() + "missing.xml");
  SpSystem::QueueFileDialogAnswer(good);
  SpSystem::QueueFileDialogAnswer(good);
  const std::string exported = Test().Root() + "out.xml", unwritable = Test().Root() + "no/such/folder/out.xml";
  SpSystem::QueueFileDialogAnswer(exported);
  SpSystem::QueueFileDialogAnswer(unwritable);
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kLoad)
      .Do("broken",
          [&](DG::ModalDialog& d) {
            EXPECT_EQ(ids(d), "A,B,");
            EXPECT_EQ(Text(d, Dlg::kMessage).rfind("Reading xml-file " + broken + " failed", 0), 0u)
                << Text(d, Dlg::kMessage);
          })
      .Click(Dlg::kAdd)
      .Do("missing",
          [&](DG::ModalDialog& d) {
            EXPECT_EQ(ids(d), "A,B,");
            EXPECT_EQ(Text(d, Dlg::kMessage), "Error opening file " + Test().Root() + "missing.xml for reading.");
          })
      .Click(Dlg::kAdd)
      .Do("merged",
          [&](DG::ModalDialog& d) {
            EXPECT_EQ(ids(d), "A,B,Z,");
            EXPECT_DOUBLE_EQ(Of(d).Presets().presets[1]->spacingedge, 0.22) << "same id replaced";
            EXPECT_EQ(PopupValue(d), 1);
            EXPECT_EQ(Text(d, Dlg::kMessage).rfind("Added 1, replaced 1, skipped 0.", 0), 0u) << Text(d, Dlg::kMessage);
          })
      .Click(Dlg::kLoad)
      .Do("replaced",
          [&](DG::ModalDialog& d) {
            EXPECT_EQ(ids(d), "B,Z,");
            EXPECT_EQ(Text(d, Dlg::kId), "B") << "the first preset's settings";
          })
      .Click(Dlg::kSaveAs)
      .Do("written out",
          [&](DG::ModalDialog& d) {
            EXPECT_EQ(Text(d, Dlg::kMessage), "");
            EXPECT_NE(ReadAll(exported).find("<nailing id=\"Z\">"), std::string::npos);
          })
      .Click(Dlg::kSaveAs)
      .Do("not written",
          [&](DG::ModalDialog& d) { EXPECT_EQ(Text(d, Dlg::kMessage), "Writing file " + unwritable + " failed."); })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
}

// A presets file that did not load is named at opening and never written; OK, once
// the user agrees, still hands the settings back. A write that fails keeps the dialog
// open with string 14.
TEST_F(NailingDialog, AnUnloadedFileIsLeftAndAFailedSaveKeepsTheDialogOpen) {
  ThreeElements();
  const std::string cut = "<nailings>" + Preset("A", 0.11);
  std::ofstream(presetsPath, std::ios::binary) << cut;
  SSettings settings = Defaults();
  DG::ScriptedUser::Answer(DlgId())
      .Do("named", [&](DG::ModalDialog& d) { EXPECT_NE(Text(d, Dlg::kMessage).find(presetsPath), std::string::npos); })
      .SetValue(Dlg::kSpacingMid, 0.45)
      .Accept()
      .Accept();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ASSERT_TRUE(RunOnSelection(settings, nullptr));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_NE(SpSystem::MessageBoxLog()[1].text.find(presetsPath), std::string::npos);
  EXPECT_DOUBLE_EQ(settings.spacingmid, 0.45);
  EXPECT_EQ(ReadAll(presetsPath), cut) << "left byte for byte";

  std::filesystem::remove(presetsPath);
  DG::ScriptedUser::Answer(DlgId())
      .Do("a folder where the file goes", [&](DG::ModalDialog&) { std::filesystem::create_directories(presetsPath); })
      .Accept()
      .Do("still open",
          [&](DG::ModalDialog& d) { EXPECT_EQ(Text(d, Dlg::kMessage), "Writing file " + presetsPath + " failed."); })
      .Cancel();
  EXPECT_FALSE(RunOnSelection(settings, nullptr));
  std::filesystem::remove_all(presetsPath);
}

// The dialog starts from the defaults with the stored block over them: a short block
// keeps the defaults for the rest, a distance to the framing of 0 runs as 0.001; OK
// stores the block; "Remove nailings" opens no dialog and stores nothing; an empty
// selection writes string 52 into the page's result line.
TEST_F(NailingDialog, ThePageStartsFromTheStoredBlockAndRemoveStoresNothing) {
  ThreeElements();
  SSettings stored = Defaults();
  stored.spacingedge = 0.33;
  stored.distchecknails = 0.07;
  StoreFena(&stored, offsetof(SSettings, targetplanks));  // the doubles before the texts only
  BoardPage();
  DG::ScriptedUser::Answer(DlgId())
      .Do("short block",
          [](DG::ModalDialog& d) {
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kSpacingEdge), 0.33);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kDistCheckNails), 0.05) << "past the block: the default";
          })
      .Cancel();
  DG::User::Click(BoardPage(), Page::kNailings);
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u) << LogText();
  EXPECT_EQ(Fena().size(), offsetof(SSettings, targetplanks)) << "Cancel stores nothing";

  stored.maxdistboardtoplank = 0;
  StoreFena(&stored, sizeof stored);
  DG::ScriptedUser::Answer(DlgId())
      .Do("raised", [](DG::ModalDialog& d) { EXPECT_DOUBLE_EQ(Value(d, Dlg::kMaxDistBoardToPlank), 0.001); })
      .SetValue(Dlg::kSpacingMid, 0.44)
      .Accept();
  DG::User::Click(BoardPage(), Page::kNailings);
  SSettings after;
  const std::string afterBytes = Fena();
  ASSERT_EQ(afterBytes.size(), sizeof after);
  std::memcpy(&after, afterBytes.data(), sizeof after);
  EXPECT_DOUBLE_EQ(after.spacingmid, 0.44);
  EXPECT_DOUBLE_EQ(after.maxdistboardtoplank, 0.001);

  const std::string before = Fena();
  DG::User::SelectItem(BoardPage(), Page::kNailings, 1);  // "Remove nailings"
  EXPECT_TRUE(DG::ScriptedUser::GetUnanswered().empty()) << "no dialog";
  EXPECT_EQ(Fena(), before);

  Select({});
  DG::User::Click(BoardPage(), Page::kNailings);
  EXPECT_EQ(BoardPage().ResultText(), "Please select target elements");
  EXPECT_TRUE(DG::ScriptedUser::GetUnanswered().empty());
}

// Nailing through the page's command nails the sheet and is all or nothing; "Remove
// nailings" takes the nails away again.
TEST_F(NailingDialog, NailingThroughThePageIsAllOrNothing) {
  AllowUnansweredPrompts();  // the faulted runs' alerts
  const API_Guid layer = MakeElement("wall-a")[0];
  const API_Guid sheet = Sheet(layer, 0, 1.2);
  const std::vector<API_Guid> framing = {Stud(layer, 0.0225), Stud(layer, 0.6), Stud(layer, 1.1775)};
  std::vector<API_Guid> selection = framing;
  selection.push_back(sheet);
  Select(selection);
  DG::ScriptedUser::Answer(DlgId()).Check(Dlg::kDoBoards, true).Accept();  // stored for the runs after
  ASSERT_EQ(RunBoardNailingCommand(Settings().Services(), false), NoError) << LogText();
  const std::size_t made = NailLines(sheet);
  EXPECT_GT(made, 0u) << LogText();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  options.maxReported = 30;
  const SpTest::SweepReport report = SpTest::RunSweep(
      Test(),
      [&]() -> SpTest::SweepOutcome {
        DG::ScriptedUser::Reset();
        DG::ScriptedUser::Answer(DlgId()).Accept();
        SpSystem::ClearMessageBoxes();
        return {RunBoardNailingCommand(Settings().Services(), false) == NoError, std::string()};
      },
      options);
  EXPECT_GT(report.runs, 0u);
  std::string faults;
  for (const std::string& f : report.faults) faults += f + "\n";
  EXPECT_TRUE(report.faults.empty()) << report.faults.size() << " faulted runs broke the rules:\n" << faults;
  Select(selection);
  ASSERT_EQ(RunBoardNailingCommand(Settings().Services(), true), NoError) << LogText();
  EXPECT_EQ(NailLines(sheet), 0u);
}

// Nailing the sheet of an element whose layer is damaged (its tilt no number): all
// or nothing under every single host failure.
TEST_F(NailingDialog, NailingADamagedElementsSheetIsAllOrNothing) {
  AllowUnansweredPrompts();  // the faulted runs' alerts
  const API_Guid layer = MakeElement("wall-a")[0];
  std::vector<API_Guid> selection = {Stud(layer, 0.0225), Stud(layer, 0.6), Stud(layer, 1.1775), Sheet(layer, 0, 1.2)};
  DamageLayerTilt(layer);
  Select(selection);
  DG::ScriptedUser::Answer(DlgId()).Check(Dlg::kDoBoards, true).Accept();  // stored for the runs after
  RunBoardNailingCommand(Settings().Services(), false);
  Select(selection);
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  SpTest::Sweep(
      Test(),
      [&] {
        DG::ScriptedUser::Reset();
        DG::ScriptedUser::Answer(DlgId()).Accept();
        SpSystem::ClearMessageBoxes();
        return RunBoardNailingCommand(Settings().Services(), false);
      },
      options);
  DG::ScriptedUser::Answer(DlgId()).Accept();
  RunBoardNailingCommand(Settings().Services(), false);
  EXPECT_TRUE(OpensDamaged(layer)) << "the damaged block as stored";
}

}  // namespace
