// The xl script library: spreadsheet books, sheets and formats for listing scripts.
//
// The spreadsheet layer is loaded once for the add-on (LoadLibXL at start,
// UnloadLibXL at release); every listing script host registers xl in its state
// after creating it. Script objects are userdata that name their book by a number
// of the state, never by a bare address: a book released by its script, and the
// sheets and formats of that book, raise a script error when used again, and the
// books a script did not release are released when its state closes.
#pragma once

class CLuaHandler;

// Loads the layer from the add-on's folder; failures throw std::runtime_error.
// A second call while loaded does nothing.
void LoadLibXL();
void UnloadLibXL();
bool IsLibXLLoaded();
// Registers xl and the metatables "xl::IBook", "xl::ISheet", "xl::IFormat";
// throws std::runtime_error "libXL has not been initialized" when not loaded.
void RegisterXlLibrary(CLuaHandler& host);
