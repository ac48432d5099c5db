// Script methods of xl books, sheets and formats. Integers, numbers and texts are
// taken with luaL_checkinteger, luaL_checknumber and luaL_checkstring; texts pass
// to the spreadsheet layer unconverted. Results of the layer's boolean operations
// go back to the script unchanged.
#include <climits>

#include "SpSheet/Book.hpp"
#include "XlObjects.hpp"

namespace klxl {

namespace {

using SpSheet::Book;
using SpSheet::Format;
using SpSheet::Sheet;

// A script integer as int; values beyond int become -1, which every cell,
// sheet and break operation of the layer refuses.
int CheckInt(lua_State* L, int index) {
  const lua_Integer v = luaL_checkinteger(L, index);
  // Without the range test, a 64-bit 4294967297 would narrow to 1 and address a real row or
  // column. The colour parts and the format setters pass through here too, so for them an
  // oversized number arrives as -1.
  return v < INT_MIN || v > INT_MAX ? -1 : static_cast<int>(v);
}

// The owning book is dropped because these callers need only the sheet. CheckPart has by then
// raised for a released or reopened book, so the pointer belongs to the book's current content.
Sheet* CheckSheet(lua_State* L, int index) {
  Book* book = nullptr;
  return static_cast<Sheet*>(CheckPart(L, index, kSheetClass, &book)->object);
}

Format* CheckFormat(lua_State* L, int index, Book** book = nullptr) {
  Book* owner = nullptr;
  auto* format = static_cast<Format*>(CheckPart(L, index, kFormatClass, &owner)->object);
  // Only set_format asks for the owner; the setters leave book null.
  if (book != nullptr) *book = owner;
  return format;
}

// Book

int BookOpen(lua_State* L) {
  Book* b = CheckBook(L, 1);
  // The text is checked before Load runs, so a wrong argument raises with the book untouched.
  // After a successful load RenewBook raises the generation: a sheet handed out at generation 0 no
  // longer matches generation 1, and CheckPart refuses it.
  const bool opened = b->Load(luaL_checkstring(L, 2), 0);
  // The book's earlier sheets and formats went with its earlier content.
  if (opened) RenewBook(L, 1);
  lua_pushboolean(L, opened);
  return 1;
}

int BookSetLocale(lua_State* L) {
  Book* b = CheckBook(L, 1);
  lua_pushboolean(L, b->SetLocale(luaL_checkstring(L, 2)));
  return 1;
}

int BookGetSheet(lua_State* L) {
  Book* b = CheckBook(L, 1);
  // The index goes to the layer as given, with no shift from Lua's counting from 1. A null sheet
  // raises in PushPart, so the script gets an error here and not nil. The 1 is the stack place of
  // the book whose number and generation the new object takes.
  PushPart(L, kSheetClass, 1, b->GetSheet(CheckInt(L, 2)), "Failed to get xl::ISheet from xl:IBook");
  return 1;
}

// A new sheet of the name at the end of the book: a book made by the script starts
// with none.
int BookAddSheet(lua_State* L) {
  Book* b = CheckBook(L, 1);
  PushPart(L, kSheetClass, 1, b->AddSheet(luaL_checkstring(L, 2)), "Failed to add xl::ISheet to xl:IBook");
  return 1;
}

int BookAddFormat(lua_State* L) {
  Book* b = CheckBook(L, 1);
  PushPart(L, kFormatClass, 1, b->AddFormat(nullptr), "Failed to get xl::IFormat from xl:IBook");
  return 1;
}

int BookSetRgbMode(lua_State* L) {
  Book* b = CheckBook(L, 1);
  // Only the sign counts, so 1 turns the mode on and 0 or -1 turns it off. A Lua boolean raises,
  // because luaL_checkinteger does not take one.
  b->SetRgbMode(luaL_checkinteger(L, 2) > 0);
  return 0;
}

int BookColorPack(lua_State* L) {
  Book* b = CheckBook(L, 1);
  // The three checks are arguments of one call, so C++ does not fix which of several bad ones is
  // reported.
  lua_pushinteger(L, b->ColorPack(CheckInt(L, 2), CheckInt(L, 3), CheckInt(L, 4)));
  return 1;
}

int BookAddCustomNumFormat(lua_State* L) {
  Book* b = CheckBook(L, 1);
  lua_pushinteger(L, b->AddCustomNumFormat(luaL_checkstring(L, 2)));
  return 1;
}

int BookSave(lua_State* L) {
  Book* b = CheckBook(L, 1);
  lua_pushboolean(L, b->Save(luaL_checkstring(L, 2), 0));
  return 1;
}

int BookRelease(lua_State* L) {
  // A second release raises, because the first took the book's number out of the live record. The
  // book class has no finaliser, so a book the script merely drops stays live until its state
  // closes.
  ReleaseBook(L, 1);
  return 0;
}

// Sheet

int SheetName(lua_State* L) {
  // lua_pushstring copies the name, so the script's text outlives the sheet.
  lua_pushstring(L, CheckSheet(L, 1)->Name());
  return 1;
}

int SheetWriteStr(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  // Separate initialisers keep the checks in order: row, then column, then the value below.
  const int row = CheckInt(L, 2), col = CheckInt(L, 3);
  // luaL_checkstring also takes a number and turns it into text, so the value 5 is written as the
  // text "5".
  lua_pushboolean(L, s->WriteStr(row, col, luaL_checkstring(L, 4), nullptr, SpSheet::CellType::String));
  return 1;
}

int SheetWriteNum(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  const int row = CheckInt(L, 2), col = CheckInt(L, 3);
  // A text that reads as a number is accepted, so "12.5" is written as 12.5.
  lua_pushboolean(L, s->WriteNum(row, col, luaL_checknumber(L, 4), nullptr));
  return 1;
}

int SheetWriteFormula(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  const int row = CheckInt(L, 2), col = CheckInt(L, 3);
  lua_pushboolean(L, s->WriteFormula(row, col, luaL_checkstring(L, 4), nullptr));
  return 1;
}

int SheetGetFormat(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  const int row = CheckInt(L, 2), col = CheckInt(L, 3);
  // The owner at index 1 is a sheet here. That works because every xl object is the same XlRef
  // record, from which PushPart takes the book's number.
  PushPart(L, kFormatClass, 1, s->CellFormat(row, col), "Failed to get xl::IFormat from xl::ISheet");
  return 1;
}

int SheetSetFormat(lua_State* L) {
  Book* sheetBook = nullptr;
  // CheckPart is called directly because the sheet's book is needed for the comparison below.
  auto* s = static_cast<Sheet*>(CheckPart(L, 1, kSheetClass, &sheetBook)->object);
  const int row = CheckInt(L, 2), col = CheckInt(L, 3);
  Book* formatBook = nullptr;
  // CheckPart has already refused parts from before a reopening, so comparing the two book
  // pointers only has to tell live books apart.
  Format* f = CheckFormat(L, 4, &formatBook);
  // A format of another book would outlive that book's release in this cell.
  if (formatBook != sheetBook) RaiseLuaError(L, "set_format: the format belongs to another book");
  s->SetCellFormat(row, col, f);
  return 0;
}

int SheetSetHorPageBreak(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  lua_pushboolean(L, s->SetHorPageBreak(CheckInt(L, 2), true));
  return 1;
}

int SheetSetVerPageBreak(lua_State* L) {
  Sheet* s = CheckSheet(L, 1);
  lua_pushboolean(L, s->SetVerPageBreak(CheckInt(L, 2), true));
  return 1;
}

// Format: one integer each, no result.

template <void (*Set)(Format&, int)>
int FormatSetter(lua_State* L) {
  Format* f = CheckFormat(L, 1);
  // Set is a template argument because luaL_Reg takes plain functions, which cannot carry a
  // captured setter. Each instantiation is its own Lua function.
  Set(*f, CheckInt(L, 2));
  return 0;
}

// A new property needs a function of this shape and a row in kFormatMethods. The number is passed
// on without a range check.
void FillPattern(Format& f, int v) { f.fillPattern = v; }
void PatternFg(Format& f, int v) { f.patternForeground = v; }
void PatternBg(Format& f, int v) { f.patternBackground = v; }
void BorderColor(Format& f, int v) { f.borderColor = v; }
void Border(Format& f, int v) { f.SetBorder(v); }
void BorderBottom(Format& f, int v) { f.borderBottom = v; }
void AlignH(Format& f, int v) { f.alignH = v; }
void AlignV(Format& f, int v) { f.alignV = v; }
void NumFormat(Format& f, int v) { f.numFormat = v; }

}  // namespace

// The names are what scripts call, so renaming one breaks them. The null pair ends each table;
// luaL_register would read past the end without it.
const luaL_Reg kBookMethods[] = {
    {"open", BookOpen},
    {"set_locale", BookSetLocale},
    {"get_sheet", BookGetSheet},
    {"add_sheet", BookAddSheet},
    {"add_format", BookAddFormat},
    {"set_rgb_mode", BookSetRgbMode},
    {"color_pack", BookColorPack},
    {"add_custom_num_format", BookAddCustomNumFormat},
    {"save", BookSave},
    {"release", BookRelease},
    {nullptr, nullptr},
};

const luaL_Reg kSheetMethods[] = {
    {"name", SheetName},
    {"write_str", SheetWriteStr},
    {"write_num", SheetWriteNum},
    {"write_formula", SheetWriteFormula},
    {"get_format", SheetGetFormat},
    {"set_format", SheetSetFormat},
    {"set_hor_page_break", SheetSetHorPageBreak},
    {"set_ver_page_break", SheetSetVerPageBreak},
    {nullptr, nullptr},
};

const luaL_Reg kFormatMethods[] = {
    {"set_fill_pattern", FormatSetter<FillPattern>},
    {"set_pattern_fg_color", FormatSetter<PatternFg>},
    {"set_pattern_bg_color", FormatSetter<PatternBg>},
    {"set_border_color", FormatSetter<BorderColor>},
    {"set_border", FormatSetter<Border>},
    {"set_borderbot", FormatSetter<BorderBottom>},
    {"set_align_horizontal", FormatSetter<AlignH>},
    {"set_align_vertical", FormatSetter<AlignV>},
    {"set_num_format", FormatSetter<NumFormat>},
    {nullptr, nullptr},
};

}  // namespace klxl
