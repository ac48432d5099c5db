// The xl library's objects inside a state; shared by its sources.
#pragma once
#include <cstddef>
#include <cstdint>

#include "KlLua/LuaHandler.hpp"

namespace SpSheet {
class Book;
}

namespace klxl {

constexpr const char* kBookClass = "xl::IBook";
constexpr const char* kSheetClass = "xl::ISheet";
constexpr const char* kFormatClass = "xl::IFormat";

// The userdata of every xl object: its book's number in the state, the book's
// content generation when the object was handed out, and the object's address.
struct XlRef {
  std::uint64_t book;
  std::uint64_t generation;
  void* object;
};

extern const luaL_Reg kBookMethods[];
extern const luaL_Reg kSheetMethods[];
extern const luaL_Reg kFormatMethods[];

// The live book of a book argument; raises for another kind of value or a released book.
SpSheet::Book* CheckBook(lua_State* L, int index);
// A sheet or format argument of the class; book receives its live book (raises otherwise).
XlRef* CheckPart(lua_State* L, int index, const char* metatable, SpSheet::Book** book);
void ReleaseBook(lua_State* L, int index);
// After the book at index replaced its content (open): its earlier sheets and
// formats are gone, and using them raises a script error.
void RenewBook(lua_State* L, int index);
// Pushes a sheet or format of the book (or object) at bookIndex; raises failure for null.
void PushPart(lua_State* L, const char* metatable, int bookIndex, void* object, const char* failure);

}  // namespace klxl
