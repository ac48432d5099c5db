// The module's two exported functions. Everything else of the add-on stays inside
// the module (the version script exports nothing more); the palette library joins
// the core at start.
#include "Core/AddOnEntry.hpp"
#include "Palettes/PaletteFramework.hpp"

namespace {
void InstallParts() { InstallPaletteSet(); }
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
