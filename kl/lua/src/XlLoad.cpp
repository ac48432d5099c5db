// Loading the spreadsheet layer: the module in the add-on's folder and its two
// entry points. Program-wide state, set at start and cleared at release.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "KlHost/HostFiles.hpp"
#include "KlLua/XlLibrary.hpp"
#include "SpSheet/Module.hpp"
#include "XlInternal.hpp"

namespace {

// Loads the spreadsheet module from the add-on's folder and keeps its two book-creating entry
// points in one shared state. LoadLibXL must succeed before CreateBookEntry gives anything but
// null, and UnloadLibXL returns the state to empty. Load failures are thrown as
// std::runtime_error.
constexpr std::size_t kPathSize = 512;

struct XlLibraryState {
  bool loaded = false;
  SpSheet::Module* module = nullptr;
  SpSheet::CreateBookEntry createBook = nullptr;
  SpSheet::CreateBookEntry createXmlBook = nullptr;
};

XlLibraryState gXl;

[[noreturn]] void Fail(const char* text) { throw std::runtime_error(text); }

}  // namespace

namespace klxl {

SpSheet::CreateBookEntry CreateBookEntry(bool xml) {
  return xml ? gXl.createXmlBook : gXl.createBook;
}

}  // namespace klxl

void LoadLibXL() {
  if (gXl.loaded) return;
  char folder[kPathSize];
  if (*kl::GetAddOnFolder(folder, sizeof folder, false) == '\0') {
    Fail("Failed to acquire Sparvik APX path");
  }
  char path[kPathSize];
  // No separator is put in, so the folder must end with one. snprintf returns the length it
  // needed, which reveals a cut path: 511 characters are the most that fit.
  const int n = std::snprintf(path, sizeof path, "%s%s", folder, "libxl.dll");
  if (n < 0 || static_cast<std::size_t>(n) > kPathSize - 1) {
    Fail("Failed to acquire Sparvik APX path for loading libXL");
  }
  int systemError = 0;
  SpSheet::Module* module = SpSheet::LoadModule(path, &systemError);
  if (module == nullptr) {
    char text[kPathSize + 96];
    std::snprintf(text, sizeof text, "libXL DLL not found at: %s, error code=%d (%08x)", path,
                  systemError, static_cast<unsigned>(systemError));
    Fail(text);
  }
  SpSheet::CreateBookEntry book = SpSheet::FindEntry(module, "xlCreateBookA");
  SpSheet::CreateBookEntry xmlBook = SpSheet::FindEntry(module, "xlCreateXMLBookA");
  // Both entries are required. The module is freed before throwing, and gXl is filled only after
  // this check, so a failed load leaves it empty and can be tried again.
  if (book == nullptr || xmlBook == nullptr) {
    SpSheet::FreeModule(module);
    Fail(book == nullptr ? "libXL dynamic library doesn't have an entry for 'xlCreateBookA'"
                         : "libXL dynamic library doesn't have an entry for 'xlCreateXMLBookA'");
  }
  gXl.module = module;
  gXl.createBook = book;
  gXl.createXmlBook = xmlBook;
  gXl.loaded = true;
}

// Entry pointers fetched earlier lead into the freed module and must not be called afterwards.
void UnloadLibXL() {
  if (!gXl.loaded) return;
  SpSheet::FreeModule(gXl.module);
  gXl = XlLibraryState();
}

bool IsLibXLLoaded() { return gXl.loaded && gXl.module != nullptr; }
