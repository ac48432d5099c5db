// The fascia palette, its page and the "Fascia Types" dialog driven as the user drives
// them: a type made and learned in the dialog, chosen on the page for the selected
// roof, the roof's automatic update switched, and the dialog's checks.
#include <gtest/gtest.h>

#include "CladdingPages/FasciaPages.hpp"
#include "CladdingPages/Install.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "FasciaFixture.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"

namespace fasciatest {
namespace {

using P = CFrameFasciaAddEditTool;
using D = CFrameFasciaDlg;
constexpr short kTab = CFrameToolPaletteFascia::kTab;

struct FasciaPage : FasciaFixture {
  CFrameToolPaletteFascia* palette = nullptr;
  P* page = nullptr;
  API_Guid roof{};
  double top = 0;

  void SetUp() override {
    FasciaFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallCladding(Settings().Services());
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    D::LastTypeId().clear();
    roof = HipRoof(0, 0, 10, 8);
    top = 2.8 + 0.3 / std::cos(kSlope);
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    FasciaFixture::TearDown();
  }
  void Open() {
    ASSERT_TRUE(ToggleToolPalette(kPalFascia, 1));
    palette = CFrameToolPaletteFascia::Get();
    ASSERT_NE(palette, nullptr);
    page = dynamic_cast<P*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  DG::ItemRef At(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  std::vector<std::string> Entries() {
    auto& list = static_cast<UC::UC257&>(*page->GetItem(P::kChooser));
    std::vector<std::string> out;
    for (Int32 i = 1; i <= list.GetItemCount(); ++i) out.push_back(list.GetItemText(i));
    return out;
  }
  Int32 Chosen() { return static_cast<UC::UC257&>(*page->GetItem(P::kChooser)).GetValue(); }
  std::string Status() { return static_cast<DG::StaticText&>(*page->GetItem(P::kStatus)).GetText(); }
  static std::string Text(DG::ModalDialog& d, short id) { return static_cast<DG::TextEdit&>(*d.GetItem(id)).GetText(); }
  static std::string Label(DG::ModalDialog& d, short id) {
    return static_cast<DG::StaticText&>(*d.GetItem(id)).GetText();
  }
  static bool Enabled(DG::ModalDialog& d, short id) { return d.GetItem(id)->IsEnabled(); }
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    HostElementRecord last{};
    if (!guids.empty()) kl::GetElemByGuidX(0, guids.back(), last);
    page->OnSelectionChanged(guids.empty() ? nullptr : &last, nullptr);
  }
};

// New, an id, learned from the board selected with the roof, OK: the user's file
// holds the type; chosen on the page for the roof, the board lies on all four eaves
// and the chooser is back at "Select..."; without a roof string 3 says so.
TEST_F(FasciaPage, ATypeMadeInTheDialogIsLaidFromTheChooser) {
  const API_Guid board = Beam({-0.011, -0.011}, {10.011, -0.011}, 0.022, 0.195, top);
  Open();
  EXPECT_EQ(Entries(), std::vector<std::string>{"Select..."});
  Select({roof, board});
  DG::ScriptedUser::Answer("Fascia Types")
      .Click(D::kNew)
      .SetText(D::kId, "Eaves 22x195")
      .Click(D::kLearn)
      .Do("learned", [](DG::ModalDialog& d) {
        EXPECT_NE(Text(d, D::kXml).find("<beam_width>"), std::string::npos) << Text(d, D::kXml);
        EXPECT_TRUE(Enabled(d, D::kOk));
      })
      .Accept();
  DG::User::Click(*palette, At(P::kManage));
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Select...", "Eaves 22x195"}));
  std::ifstream file(TypesPath());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("id=\"Eaves 22x195\""), std::string::npos);

  ASSERT_EQ(Host().UserDelete({board}), NoError);
  Select({});
  DG::User::SelectText(*palette, At(P::kChooser), "Eaves 22x195");
  EXPECT_EQ(Status(), "Please select targets with ArchiCAD selection tool");
  EXPECT_EQ(Chosen(), 1);
  Select({roof});
  DG::User::SelectText(*palette, At(P::kChooser), "Eaves 22x195");
  EXPECT_EQ(Status(), "OK");
  EXPECT_EQ(Chosen(), 1);
  EXPECT_EQ(Beams().size(), 4u);
}

// "Automatic update" writes "REDO" on the selected roof and "FAPA"; selecting the roof
// again shows its flag.
TEST_F(FasciaPage, TheCheckBoxSwitchesTheRoofsUpdate) {
  Open();
  Select({roof});
  DG::User::Check(*palette, At(P::kAutoUpdate), true);
  EXPECT_TRUE(ReadAutoUpdateFlag(Get(roof)));
  const kl::CAcadChunk* header = nullptr;
  const auto* fapa = static_cast<const unsigned char*>(Settings().GetCfgBlock(kFasciaPageTag, &header, 1));
  ASSERT_NE(fapa, nullptr);
  EXPECT_EQ(header->length, 8u);
  EXPECT_EQ(fapa[0], 1);
  Select({});
  DG::User::Check(*palette, At(P::kAutoUpdate), false);
  Select({roof});
  EXPECT_TRUE(static_cast<DG::CheckBox&>(*page->GetItem(P::kAutoUpdate)).IsChecked());
}

// The dialog's checks: broken XML gives string 12 and disables OK, a taken id string
// 171; deleting the only type leaves "Empty"; Cancel puts the list back.
TEST_F(FasciaPage, TheDialogChecksItsTypesAndCancelRestores) {
  std::ofstream(TypesPath()) << "<fascias>\n<fascia id=\"A\"/>\n<fascia id=\"B\"/>\n</fascias>\n";
  DG::ScriptedUser::Answer("Fascia Types")
      .Check(D::kEnable, true)
      .SetText(D::kXml, "<fascia id=\"A\">")
      .Do("broken", [](DG::ModalDialog& d) {
        EXPECT_EQ(Label(d, D::kStatus).rfind("Reading xml-file  failed: Line", 0), 0u) << Label(d, D::kStatus);
        EXPECT_FALSE(Enabled(d, D::kOk));
      })
      .SetText(D::kXml, "<fascia id=\"B\"></fascia>")
      .Do("taken", [](DG::ModalDialog& d) {
        EXPECT_EQ(Label(d, D::kStatus), "ID B is already used. Please edit the ID.");
        EXPECT_FALSE(Enabled(d, D::kOk));
      })
      .SetText(D::kXml, "<fascia id=\"A\"></fascia>")
      .Click(D::kDelete)
      .Click(D::kDelete)
      .Do("empty", [](DG::ModalDialog& d) {
        auto& list = static_cast<UC::UC257&>(*d.GetItem(D::kTypes));
        ASSERT_EQ(list.GetItemCount(), 1);
        EXPECT_EQ(list.GetItemText(1), "Empty");
        EXPECT_FALSE(Enabled(d, D::kDuplicate));
        EXPECT_FALSE(Enabled(d, D::kXml));
      })
      .Cancel();
  EXPECT_FALSE(EditFasciaTypes(Settings().Services(), List()));
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  ASSERT_EQ(List().types.size(), 2u);
  EXPECT_EQ(List().types[1]->Id(), "B");
}

// The id's own checks: empty gives string 180, over 31 characters string 285 with the
// length, each disabling OK; the last type's old text comes back.
TEST_F(FasciaPage, AnEmptyOrTooLongIdIsRefused) {
  std::ofstream(TypesPath()) << "<fascias>\n<fascia id=\"A\"/>\n</fascias>\n";
  const std::string longId(32, 'x');
  DG::ScriptedUser::Answer("Fascia Types")
      .Check(D::kEnable, true)
      .SetText(D::kXml, "<fascia id=\"\"></fascia>")
      .Do("empty", [](DG::ModalDialog& d) {
        EXPECT_EQ(Label(d, D::kStatus), "Please enter the ID.");
        EXPECT_FALSE(Enabled(d, D::kOk));
      })
      .SetText(D::kXml, "<fascia id=\"" + longId + "\"></fascia>")
      .Do("long", [](DG::ModalDialog& d) {
        EXPECT_EQ(Label(d, D::kStatus), "ID is too long after conversion to Unicode (is now 32, max is 31)");
        EXPECT_FALSE(Enabled(d, D::kOk));
      })
      .Cancel();
  EXPECT_FALSE(EditFasciaTypes(Settings().Services(), List()));
  ASSERT_EQ(List().types.size(), 1u);
  EXPECT_EQ(List().types[0]->Id(), "A");
}

// "Add types..." starts from the path kept in "FADL" (read within its 260 bytes from a
// longer stored block), keeps the chosen path there in 260 bytes, replaces a type of the same id and counts
// it; Cancel afterwards puts the list back as it was.
TEST_F(FasciaPage, AddedTypesReplaceTheirIdsAndCancelRestoresTheList) {
  std::ofstream(TypesPath()) << "<fascias>\n<fascia id=\"A\"/>\n<fascia id=\"B\"><x/></fascia>\n</fascias>\n";
  const std::string import = TypesPath() + ".import.xml";
  std::ofstream(import) << "<fascias>\n<fascia id=\"B\"><y/></fascia>\n<fascia id=\"C\"/>\n</fascias>\n";
  const std::string stored = std::string(200, 'p') + '\0' + std::string(99, 'q');
  Settings().Services().Config().SetBlock(kFasciaPathTag, Int32(stored.size()), 0, stored.data(), 1);
  SpSystem::QueueFileDialogAnswer(import);
  const std::size_t dialogs = SpSystem::FileDialogLog().size();
  DG::ScriptedUser::Answer("Fascia Types")
      .Click(D::kAdd)
      .Do("added", [](DG::ModalDialog& d) {
        EXPECT_EQ(Label(d, D::kStatus).rfind("Added 1, replaced 1, skipped 0.", 0), 0u) << Label(d, D::kStatus);
        EXPECT_EQ(static_cast<UC::UC257&>(*d.GetItem(D::kTypes)).GetItemCount(), 3);
      })
      .Cancel();
  EXPECT_FALSE(EditFasciaTypes(Settings().Services(), List()));
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  ASSERT_EQ(SpSystem::FileDialogLog().size(), dialogs + 1);
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.initialPath, std::string(200, 'p'));
  const kl::CAcadChunk* header = nullptr;
  const auto* fadl = static_cast<const char*>(Settings().Services().Config().GetBlock(kFasciaPathTag, &header, 1));
  ASSERT_NE(fadl, nullptr);
  EXPECT_EQ(header->length, UInt32(kFasciaPathBytes));
  EXPECT_EQ(std::string(fadl), import);
  ASSERT_EQ(List().types.size(), 2u);
  char* kept = XMLItem::ToText(List().types[1]->node, true);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(std::string(kept).find("<x"), std::string::npos) << kept;
  std::free(kept);
  std::remove(import.c_str());
}

}  // namespace
}  // namespace fasciatest
