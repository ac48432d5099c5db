// The layer's module: loaded by path, entry points by name, faults for tests.
#include <cstring>

#include "SpSheet/Book.hpp"
#include "SpSheet/Module.hpp"

namespace SpSheet {

// Imitates a loadable library inside the process. SetLoadFault chooses a fault, LoadModule copies
// it into the new module, and FindEntry answers from that copy, so changing the fault later does
// not affect modules already loaded. Each successful load needs one FreeModule to bring the count
// back.
struct Module {
  LoadFault fault;
};

namespace {

LoadFault gFault = LoadFault::None;
std::string gLastPath;
int gLoaded = 0;

Book* CreateBinaryBook() { return new Book(false); }
Book* CreateXmlBook() { return new Book(true); }
Book* CreateNothing() { return nullptr; }

}  // namespace

Module* LoadModule(const char* path, int* systemError) {
  // Recorded before the fault is looked at, so LastLoadPath also shows loads that failed.
  gLastPath = path == nullptr ? "" : path;
  if (systemError != nullptr) *systemError = 0;
  if (gFault == LoadFault::ModuleMissing) {
    if (systemError != nullptr) *systemError = kModuleNotFoundError;
    return nullptr;
  }
  ++gLoaded;
  return new Module{gFault};
}

CreateBookEntry FindEntry(Module* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  const bool create = module->fault == LoadFault::CreateFails;
  if (std::strcmp(name, "xlCreateBookA") == 0) {
    if (module->fault == LoadFault::NoCreateBook) return nullptr;
    // With CreateFails the entry is still found; the failure shows when it is called.
    return create ? CreateNothing : CreateBinaryBook;
  }
  if (std::strcmp(name, "xlCreateXMLBookA") == 0) {
    if (module->fault == LoadFault::NoCreateXmlBook) return nullptr;
    return create ? CreateNothing : CreateXmlBook;
  }
  return nullptr;
}

void FreeModule(Module* module) {
  if (module == nullptr) return;
  --gLoaded;
  delete module;
}

void SetLoadFault(LoadFault fault) { gFault = fault; }
std::string LastLoadPath() { return gLastPath; }
int LoadedModuleCount() { return gLoaded; }

}  // namespace SpSheet
