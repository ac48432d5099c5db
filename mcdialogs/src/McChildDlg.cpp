// The machining palette's page base and the placeholder operation page.
#include "McDialogs/McChildDlg.hpp"

#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"

namespace {
// Gives the machining palette's pages their common base: the palette, its services, one help
// anchor and a switch for all items at once. A page is built either from a dialog resource or from
// a title and a size. The placeholder page takes the second way and writes the selection it is
// told about into a single text item.
constexpr const char* kHelpAnchor = "sppalxplank";
constexpr short kPlaceholderWidth = 250;
constexpr short kPlaceholderHeight = 60;
}  // namespace

CFrameMcChildDlg::CFrameMcChildDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, Int32 resourceOffset,
                                   const SHotKey* keys)
    : CFrameToolChild(palette, tab, LangResourceId(resourceOffset), keys),
      palette_(&palette),
      services_(palette.Services()) {}

CFrameMcChildDlg::CFrameMcChildDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, const std::string& title,
                                   short width, short height)
    : CFrameToolChild(palette, tab, title, width, height), palette_(&palette), services_(palette.Services()) {}

CFrameMcChildDlg::~CFrameMcChildDlg() = default;

void CFrameMcChildDlg::ShowPageHelp() { ShowToolHelp(kHelpAnchor); }

void CFrameMcChildDlg::EnableItems(bool enabled) {
  // Every item gets the same status; a page with finer rules needs its own version, as the drill
  // page has.
  for (DG::Item* item : GetItems()) item->SetStatus(enabled);
}

// --- placeholder operation page --------------------------------------------------------

CFrameMcOpPlaceholderDlg::CFrameMcOpPlaceholderDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, int number)
    : CFrameMcChildDlg(palette, tab, "Operation " + std::to_string(number), kPlaceholderWidth, kPlaceholderHeight),
      number_(number) {
  // Has to exist before ShowSelection below, which writes through this pointer.
  text_ = std::make_unique<DG::LeftText>(*this, kText);
  // An empty selection gives the page a text before the first real one arrives.
  ShowSelection(SMcSelection());
}

CFrameMcOpPlaceholderDlg::~CFrameMcOpPlaceholderDlg() = default;

void CFrameMcOpPlaceholderDlg::ShowSelection(const SMcSelection& selection) {
  text_->SetText("Operation page " + std::to_string(number_) + ": selection state " + std::to_string(selection.state) +
                 ", " + std::to_string(selection.count) + " rows");
}

std::string CFrameMcOpPlaceholderDlg::Text() const { return text_->GetText(); }
