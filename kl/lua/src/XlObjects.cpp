// The xl library's script objects and their registration in a state.
//
// A script object is a userdata of the record XlRef: the number of its book in
// this state and the object's address. The state keeps its live books in one
// record held by the registry; an object is reached only after its book number
// was found there, so a released book (or a sheet or format of one) raises a
// script error instead of touching freed memory. The record's finaliser releases
// every book still live when the state closes.
#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>

#include "KlLua/LuaHandler.hpp"
#include "KlLua/XlLibrary.hpp"
#include "SpSheet/Book.hpp"
#include "XlInternal.hpp"
#include "XlObjects.hpp"

namespace klxl {

namespace {

constexpr const char* kBooksKey = "sparvik.xl.books";

struct LiveBook {
  SpSheet::Book* book;
  std::uint64_t generation;
};

struct LiveBooks {
  std::map<std::uint64_t, LiveBook> books;
  std::uint64_t next = 1;
};

int ReleaseAllBooks(lua_State* L) {
  auto* live = static_cast<LiveBooks*>(lua_touserdata(L, 1));
  if (live == nullptr) return 0;
  for (auto& entry : live->books) entry.second.book->Release();
  live->~LiveBooks();
  return 0;
}

LiveBooks* Books(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kBooksKey);
  auto* live = static_cast<LiveBooks*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (live == nullptr) RaiseLuaError(L, "xl: library not registered in this state");
  return live;
}

void PushRef(lua_State* L, const char* metatable, const XlRef& from, void* object) {
  auto* ref = static_cast<XlRef*>(lua_newuserdata(L, sizeof(XlRef)));
  ref->book = from.book;
  ref->generation = from.generation;
  ref->object = object;
  luaL_getmetatable(L, metatable);
  lua_setmetatable(L, -2);
}

int CreateBook(lua_State* L, bool xml) {
  const char* failure = xml ? "xlCreateXMLBook failed" : "xlCreateBook failed";
  SpSheet::CreateBookEntry entry = CreateBookEntry(xml);
  LiveBooks* live = Books(L);
  // The userdata first, so that running out of memory cannot lose a made book.
  auto* ref = static_cast<XlRef*>(lua_newuserdata(L, sizeof(XlRef)));
  SpSheet::Book* book = entry != nullptr ? entry() : nullptr;
  if (book == nullptr) RaiseLuaError(L, "%s", failure);
  ref->book = live->next++;
  ref->generation = 0;
  ref->object = book;
  live->books[ref->book] = LiveBook{book, 0};
  luaL_getmetatable(L, kBookClass);
  lua_setmetatable(L, -2);
  return 1;
}

int XlCreateBook(lua_State* L) { return CreateBook(L, false); }
int XlCreateXmlBook(lua_State* L) { return CreateBook(L, true); }

const luaL_Reg kXlFunctions[] = {
    {"create_book", XlCreateBook}, {"create_xml_book", XlCreateXmlBook}, {nullptr, nullptr}};

}  // namespace

LiveBook* BookOf(lua_State* L, std::uint64_t number) {
  LiveBooks* live = Books(L);
  auto it = live->books.find(number);
  return it == live->books.end() ? nullptr : &it->second;
}

SpSheet::Book* CheckBook(lua_State* L, int index) {
  auto* ref = static_cast<XlRef*>(luaL_checkudata(L, index, kBookClass));
  LiveBook* live = BookOf(L, ref->book);
  if (live == nullptr) RaiseLuaError(L, "xl::IBook used after release");
  return live->book;
}

XlRef* CheckPart(lua_State* L, int index, const char* metatable, SpSheet::Book** book) {
  auto* ref = static_cast<XlRef*>(luaL_checkudata(L, index, metatable));
  LiveBook* live = BookOf(L, ref->book);
  if (live == nullptr) RaiseLuaError(L, "%s used after its book was released", metatable);
  if (live->generation != ref->generation) {
    RaiseLuaError(L, "%s used after its book was opened again", metatable);
  }
  *book = live->book;
  return ref;
}

void ReleaseBook(lua_State* L, int index) {
  auto* ref = static_cast<XlRef*>(luaL_checkudata(L, index, kBookClass));
  LiveBooks* live = Books(L);
  auto it = live->books.find(ref->book);
  if (it == live->books.end()) RaiseLuaError(L, "xl::IBook used after release");
  SpSheet::Book* book = it->second.book;
  live->books.erase(it);
  ref->object = nullptr;
  book->Release();
}

void RenewBook(lua_State* L, int index) {
  auto* ref = static_cast<XlRef*>(luaL_checkudata(L, index, kBookClass));
  LiveBook* live = BookOf(L, ref->book);
  if (live != nullptr) ref->generation = ++live->generation;
}

void PushPart(lua_State* L, const char* metatable, int ownerIndex, void* object,
              const char* failure) {
  if (object == nullptr) RaiseLuaError(L, "%s", failure);
  // The owner (the book or a sheet of it) was checked by the caller.
  const auto* owner = static_cast<const XlRef*>(lua_touserdata(L, ownerIndex));
  LiveBook* live = BookOf(L, owner->book);
  const XlRef from{owner->book, live != nullptr ? live->generation : owner->generation, nullptr};
  PushRef(L, metatable, from, object);
}

}  // namespace klxl

void RegisterXlLibrary(CLuaHandler& host) {
  lua_State* L = host.State();
  if (!IsLibXLLoaded() || L == nullptr) throw std::runtime_error("libXL has not been initialized");
  // The state's live books, released by the record's finaliser when the state closes.
  lua_getfield(L, LUA_REGISTRYINDEX, klxl::kBooksKey);
  const bool registered = lua_touserdata(L, -1) != nullptr;
  lua_pop(L, 1);
  if (!registered) {
    void* block = lua_newuserdata(L, sizeof(klxl::LiveBooks));
    new (block) klxl::LiveBooks();
    lua_newtable(L);
    lua_pushcfunction(L, klxl::ReleaseAllBooks);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, klxl::kBooksKey);
  }
  luaL_newmetatable(L, "xl");
  lua_pop(L, 1);
  luaL_register(L, "xl", klxl::kXlFunctions);
  lua_pop(L, 1);
  const struct {
    const char* name;
    const luaL_Reg* methods;
  } classes[] = {{klxl::kBookClass, klxl::kBookMethods},
                 {klxl::kSheetClass, klxl::kSheetMethods},
                 {klxl::kFormatClass, klxl::kFormatMethods}};
  for (const auto& c : classes) {
    luaL_newmetatable(L, c.name);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, c.methods);
    lua_pop(L, 1);
  }
}
