// The element palette open on its add and edit page over a catalogue of the test's
// types, with the host's notifications installed as the add-on's start installs
// them (the page hears of the user's selection), for the scripted user.
#pragma once
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "DG/User.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/Install.hpp"
#include "Elements/LayerDriver.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"

namespace elemtest {

struct AddEditPageFixture : ElemFixture {
  using P = CFrameElemAddEditTool;

  // Writes the catalogue and opens the palette on page 1; a fixture's own
  // preparations (libraries, layer rules) come before it.
  void OpenPage(const char* types) {
    WriteCatalogue(types);
    InstallPaletteSet(Settings().Services());
    InstallElementTools(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().Block().SetInt(Frs1::kElementPage, 1);
    ASSERT_TRUE(ToggleToolPalette(kPalElement, 1));
    palette = ElemPalette();
    page = dynamic_cast<P*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
    ElemDialogs() = CFrameElemDialogs();
    SetLayerRulesEntry({});
    SpSystem::ClearMessageBoxes();
    gToolBusy = false;
    ElemFixture::TearDown();
  }
  DG::ItemRef Ref(short id) const { return DG::ItemRef::OnPage(palette->Tab().GetId(), 1, id); }
  void Click(short id) { DG::User::Click(*palette, Ref(id)); }
  void Choose(short id, const std::string& text) { DG::User::SelectText(*palette, Ref(id), text); }
  // The entries of a popup of the page.
  std::vector<std::string> Entries(short id) {
    auto& uc = static_cast<UC::UC257&>(*page->GetItem(id));
    std::vector<std::string> out;
    for (Int32 i = 1; i <= uc.GetItemCount(); ++i) out.push_back(uc.GetItemText(i));
    return out;
  }
  std::string Shown(short id) {
    auto& uc = static_cast<UC::UC257&>(*page->GetItem(id));
    return uc.GetItemText(uc.GetValue());
  }
  // The user's selection; the page hears of it from the host.
  void Select(const std::vector<API_Guid>& guids) { Host().UserSelect(guids); }

  CFrameToolPaletteElem* palette = nullptr;
  P* page = nullptr;
};

}  // namespace elemtest
