// The drawing pages' installer (DrawingPages/Install.hpp).
#include "DrawingPages/Install.hpp"

#include "DrawingPages/DimTool.hpp"
#include "DrawingPages/ListingTool.hpp"
#include "DrawingPages/ProjTool.hpp"
#include "Drawings/PrintLayouts.hpp"
#include "Palettes/ToolPalette.hpp"

// Connects the drawing pages to the plank palette through two callbacks, a page factory and the
// printing run. The factory keeps just the address of the services, so that object must outlive
// the palette's use of it. A page value that is neither listings nor dimension drawings yields the
// dimensioning tool.
void InstallDrawingPages(const CFrameServices& services) {
  const CFrameServices* held = &services;
  SetPlankDrawingPageFactory(
      [held](CFrameToolPaletteBase& palette, DG::TabControl& tab, PlankDrawingPage page) -> CFrameToolChild* {
        if (page == PlankDrawingPage::Listings) return new CFrameListingTool(palette, tab, *held);
        if (page == PlankDrawingPage::DimensionDrawings) return new CFrameProjTool(palette, tab, *held);
        return new CFrameDimTool(palette, tab, *held);
      });
  // "Printing and layouts..." runs the printing dialog and its run.
  ListingPagePrinting() = [](const CFrameServices& run, bool wholeModel) { return int(PrintAndLayouts(run, wholeModel)); };
}
