// The module's two exported functions. Everything else of the add-on stays inside
// the module (the version script exports nothing more); the palette library joins
// the core at start, and the module offers its add-on commands then.
#include <memory>

#include "Boards/Install.hpp"
#include "CladdingPages/Install.hpp"
#include "Core/AddOnEntry.hpp"
#include "Core/Services.hpp"
#include "Core/Program.hpp"
#include "DrawingPages/Install.hpp"
#include "Drawings/Install.hpp"
#include "ElemTypes/Install.hpp"
#include "ElementTools/Install.hpp"
#include "FoundationPages/Install.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/GenerationServices.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Operations/Install.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Palettes/RenumElems.hpp"
#include "Plank/Install.hpp"
#include "TrussPages/Install.hpp"
#include "Trusses/Install.hpp"

namespace {
// The add-on's process-wide state, from the start to the release.
std::unique_ptr<CFrameProgram> gProgram;

// A command the host refuses leaves the add-on without it; the start goes on. The
// services are the ones the add-on's entry hands the start: every part is given
// them here and keeps them until the unload.
void InstallParts(const CFrameServices& services) {
  gProgram = std::make_unique<CFrameProgram>(services);
  InstallProgram(gProgram.get());
  SetGenerationSteps(&gProgram->Get<CFrameElemGenerationSteps>());
  InstallPlankModel();
  InstallOperations();
  InstallBoards(services);
  InstallElemTypes();
  InstallElements(services);
  InstallDrawings();
  InstallPaletteSet(services);
  InstallElementTools(services);
  InstallMcPalette(services);
  InstallFoundationPalette();
  InstallCladding(services);
  InstallPlankRenumbering(services);
  InstallTrusses(services);
  InstallTrussPages(services);
  InstallDrawingPages(services);
}

// Empties every entry the start filled and clears the state with the module. The
// entries are destroyed while the program is still the one in use, so that what
// they hold leaves the program's own lists (the data files') and no other.
void UninstallParts() {
  SetGenerationSteps(nullptr);
  if (gProgram) gProgram->Clear();
  InstallProgram(nullptr);
  gProgram.reset();
}
}  // namespace

extern "C" {

GSErrCode GetExportedFuncAddrs(HostAPI::ExchangeRecord* record) {
  try {
    AddOnEntry::SetStartHook(&InstallParts);
    AddOnEntry::SetStopHook(&UninstallParts);
    return AddOnEntry::FillExchange(record);
  } catch (...) {
    return static_cast<GSErrCode>(0x81060001);
  }
}

GSErrCode SetImportedFuncAddrs(const HostAPI::FunctionTable* table) {
  try {
    return AddOnEntry::Import(table);
  } catch (...) {
    return static_cast<GSErrCode>(0x81060001);
  }
}
}
