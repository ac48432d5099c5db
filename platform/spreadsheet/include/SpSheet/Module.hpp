// Loading the spreadsheet layer the way an add-on loads a spreadsheet library from
// its folder: a module found by path whose two entry points create books. Tests can
// make loading fail in each of the ways a real library can be missing.
//
// Entry points "xlCreateBookA" (a book saved in the older binary form; this layer
// saves it as .xlsx too) and "xlCreateXMLBookA" (an XML book) take no arguments
// and return a new book, or null when creation fails.
#pragma once
#include <string>

namespace SpSheet {

class Book;
struct Module;
using CreateBookEntry = Book* (*)();

enum class LoadFault {
  None,             // loading works
  ModuleMissing,    // the module cannot be loaded (system error kModuleNotFoundError)
  NoCreateBook,     // the module lacks "xlCreateBookA"
  NoCreateXmlBook,  // the module lacks "xlCreateXMLBookA"
  CreateFails,      // both entries exist but create no book
};
constexpr int kModuleNotFoundError = 126;

// Null (and the system error in *systemError) when the module cannot be loaded.
Module* LoadModule(const char* path, int* systemError);
// The entry of that name, or null.
CreateBookEntry FindEntry(Module* module, const char* name);
void FreeModule(Module* module);

// Test control: how the next loads behave, the last path asked for and the
// number of modules loaded and not freed.
void SetLoadFault(LoadFault fault);
std::string LastLoadPath();
int LoadedModuleCount();

}  // namespace SpSheet
