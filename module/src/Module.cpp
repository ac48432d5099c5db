// The module's two exported functions. Everything else of the add-on stays inside
// the module (the version script exports nothing more); the palette library joins
// the core at start, and the module offers its add-on commands then.
#include "Boards/Install.hpp"
#include "Core/AddOnEntry.hpp"
#include "Demo/DemoCommands.hpp"
#include "ElemTypes/Install.hpp"
#include "ElementTools/Install.hpp"
#include "Elements/ElemChanges.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Operations/Install.hpp"
#include "Plank/Install.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Palettes/RenumElems.hpp"

namespace {
// A command the host refuses leaves the add-on without it; the start goes on.
void InstallParts() {
  InstallPlankModel();
  InstallOperations();
  InstallBoards();
  InstallElemTypes();
  InstallElements();
  InstallPaletteSet();
  InstallElementTools();
  InstallMcPalette();
  InstallPlankRenumbering();
  InstallDemoCommands();
}
}  // namespace

extern "C" {

GSErrCode GetExportedFuncAddrs(HostAPI::ExchangeRecord* record) {
  try {
    AddOnEntry::SetStartHook(&InstallParts);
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
