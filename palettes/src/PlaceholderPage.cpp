// A page whose tool is not in this module yet (PlaceholderPage.hpp).
#include "Palettes/PlaceholderPage.hpp"



CFramePlaceholderPage::CFramePlaceholderPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, const char* title,
                                             const char* anchor)
    : CFrameToolChild(palette, tab, title, 250, 60), text_(*this, DG::Rect(6, 6, 238, 40)), anchor_(anchor) {
  text_.SetText(title);
}

void CFramePlaceholderPage::ShowPageHelp() { ShowToolHelp(anchor_); }
