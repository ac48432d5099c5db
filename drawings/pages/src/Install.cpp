// The drawing pages' installer (DrawingPages/Install.hpp).
#include "DrawingPages/Install.hpp"

#include "DrawingPages/ListingTool.hpp"
#include "Drawings/PrintLayouts.hpp"
#include "Palettes/ToolPalette.hpp"

void InstallDrawingPages(const CFrameServices& services) {
  const CFrameServices* held = &services;
  SetPlankDrawingPageFactory(
      [held](CFrameToolPaletteBase& palette, DG::TabControl& tab, PlankDrawingPage page) -> CFrameToolChild* {
        if (page == PlankDrawingPage::Listings) return new CFrameListingTool(palette, tab, *held);
        return nullptr;  // the dimension slot keeps its page with the title
      });
  // "Printing and layouts..." runs the printing dialog and its run.
  ListingPagePrinting() = [](const CFrameServices& run, bool wholeModel) { return int(PrintAndLayouts(run, wholeModel)); };
}
