// The script side of the option dialog: rows parsed from the script's table, the
// remembered values (packed text in, packed text out) and the writing back of the
// results. Rows are always taken from and written to tblData[1..n] in sequence
// order, never in Lua's traversal order, so row i and entry i are the same entry.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>

#include "KlLua/LuaHandler.hpp"
#include "KlLua/LuaOptDlg.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kIdLength = 4;  // option-set ids are exactly four bytes

// Copies text into a fixed field, cut to size - 1 and terminated.
void CopyCut(char* field, std::size_t size, const char* text) {
  // Needs a real string and a size of at least 1, since size - 1 would wrap at 0. With size 5,
  // "abcdef" becomes "abcd".
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// The number truncated to an integer; values outside int's range cannot equal any
// list entry's number, so they map to 0 (no entry) instead of overflowing.
long long Truncated(double number) {
  // The fraction is dropped toward zero: 3.9 gives 3 and -2.7 gives -2, while 1e10 and NaN give 0.
  if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<int>::max())) return 0;
  return static_cast<long long>(number);
}

// One entry of a value list: its number (0 without ":") and label.
struct ListEntry {
  // Tells "0:None" from a plain "None", which both have the number 0.
  bool hasColon = false;
  long long number = 0;
  std::string label;
  bool empty = true;
};

// Turns "1:Left,2:Right" into the entries 1 "Left" and 2 "Right". Empty entries stay in the
// result, marked as such, and the callers pass over them. The tokens are cut from a writable copy,
// so valueList itself is unchanged.
std::vector<ListEntry> SplitList(const std::string& valueList) {
  std::vector<ListEntry> entries;
  std::vector<char> work(valueList.begin(), valueList.end());
  work.push_back('\0');
  char* rest = work.data();
  while (*SkipSpace(rest) != '\0') {
    char* token = nullptr;
    rest = NextToken(rest, &token, ',');
    ListEntry entry;
    entry.empty = token == nullptr || *token == '\0';
    if (token != nullptr) {
      // Only the first colon separates, so "2:a:b" has number 2 and label "a:b". Text before it
      // that is no number gives 0.
      const char* colon = std::strchr(token, ':');
      if (colon != nullptr) {
        entry.hasColon = true;
        entry.number = Truncated(std::atof(std::string(static_cast<const char*>(token), colon).c_str()));
        entry.label = colon + 1;
      } else {
        entry.label = token;
      }
    }
    entries.push_back(entry);
    if (rest == nullptr) break;
  }
  return entries;
}

// Program text of a script text (UTF-8 stays, multibyte is converted).
std::string ProgramText(lua_State* L, const char* text) {
  // Text of a state without a handler is returned as it is. Otherwise the result is copied into
  // the returned string before work is destroyed.
  CLuaHandler* host = CLuaHandler::FromL(L);
  if (host == nullptr) return text;
  std::string work;
  return host->FromScriptStr(text, work, true);
}

// Reads field of the table at index onto the stack top (caller pops).
void GetField(lua_State* L, int index, const char* field) { lua_getfield(L, index, field); }

}  // namespace

// --- rows ------------------------------------------------------------------------

bool CAcadLuaOptItem::ReadLuaValue(lua_State* L) {
  // Reads the stack top and leaves it there. False means that the script gave no usable value,
  // which sends ParseArgs on to the remembered ones.
  if (lua_isnil(L, -1)) return false;
  if (HasNumber()) {
    // A value that is present but not numeric counts as 0 and as given, so no remembered value
    // replaces it.
    number = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    return true;
  }
  if (type == kText) {
    // Lua counts numbers as strings here, so 12 is accepted and becomes "12".
    if (!lua_isstring(L, -1)) return false;
    lua_pushvalue(L, -1);  // tostring converts in place: work on a copy
    CopyCut(text, sizeof text, ProgramText(L, lua_tostring(L, -1)).c_str());
    lua_pop(L, 1);
    return true;
  }
  return false;
}

// The first entry whose key matches, ignoring case, decides. On false the row keeps what it had,
// such as its default.
bool CAcadLuaOptItem::SetFromValues(const CAcadLuaOptValues& values) {
  for (const CAcadLuaOptValue& v : values) {
    if (StrCmpNoCase(v.key, key) != 0) continue;
    if (HasNumber()) {
      number = std::atof(v.value);
      return true;
    }
    if (type == kText) {
      CopyCut(text, sizeof text, v.value);
      return true;
    }
    return false;
  }
  return false;
}

int CAcadLuaOptItem::GetListText(char* buffer, std::size_t size) const {
  if (size > 0) buffer[0] = '\0';
  const long long wanted = Truncated(number);
  int position = 0;
  for (const ListEntry& e : SplitList(valueList)) {
    if (e.empty) continue;  // the popup shows no empty entries: count as it does
    ++position;
    // For "1:Left,,2:Right" and number 2 the result is "Right" and position 2. An entry numbered 0
    // never matches, because 0 also stands for unnumbered entries and out-of-range values.
    if (e.hasColon && e.number != 0 && e.number == wanted) {
      if (size > 0) CopyCut(buffer, size, e.label.c_str());
      return position;
    }
  }
  return 0;
}

// The reverse of GetListText, leaving out the same empty entries so that positions agree. A
// position outside the list, or an entry without a colon, gives 0.
double CAcadLuaOptItem::NumberAtPosition(int position) const {
  std::vector<ListEntry> entries = SplitList(valueList);
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const ListEntry& e) { return e.empty; }),
                entries.end());
  if (position < 1 || position > static_cast<int>(entries.size())) return 0.0;
  const ListEntry& e = entries[static_cast<std::size_t>(position - 1)];
  return e.hasColon ? static_cast<double>(e.number) : 0.0;
}

std::vector<std::string> CAcadLuaOptItem::ListLabels() const {
  std::vector<std::string> labels;
  // Same order and same filter as the position functions: label i belongs to position i + 1.
  for (const ListEntry& e : SplitList(valueList))
    if (!e.empty) labels.push_back(e.label);
  return labels;
}

std::string CAcadLuaOptItem::ValueText() const {
  if (HasNumber()) {
    char buffer[512];
    // Six decimals, so 2.5 is remembered as "2.500000" and SetFromValues reads it back with atof.
    // The buffer holds even the largest double, which needs about 317 characters.
    std::snprintf(buffer, sizeof buffer, "%f", number);
    return buffer;
  }
  return type == kText ? std::string(text) : std::string();
}

// --- remembered values -----------------------------------------------------------

std::string PackOptValues(const CAcadLuaOptValues& values) {
  // Each key and value ends in a zero byte, and one more zero closes the list. The single pair a =
  // 1 takes 5 bytes: a, 0, 1, 0, 0.
  std::string packed;
  for (const CAcadLuaOptValue& v : values) {
    packed.append(v.key);
    packed.push_back('\0');
    packed.append(v.value);
    packed.push_back('\0');
  }
  packed.push_back('\0');
  return packed;
}

void UnpackOptValues(const char* packed, std::size_t length, CAcadLuaOptValues& values) {
  if (packed == nullptr) return;
  std::size_t pos = 0;
  // Every search is bounded by length, so text cut short ends the loop and the pairs read until
  // then are kept. For a, 0, 1, 0, 0 the key is read at 0, the value at 2, and the empty key at 4
  // stops it.
  while (pos < length) {
    const void* keyEnd = std::memchr(packed + pos, '\0', length - pos);
    if (keyEnd == nullptr) return;
    const std::size_t keyLength = static_cast<std::size_t>(static_cast<const char*>(keyEnd) - (packed + pos));
    if (keyLength == 0) return;
    const std::string key(packed + pos, keyLength);
    pos += keyLength + 1;
    if (pos >= length) return;
    const void* valueEnd = std::memchr(packed + pos, '\0', length - pos);
    if (valueEnd == nullptr) return;
    const std::size_t valueLength = static_cast<std::size_t>(static_cast<const char*>(valueEnd) - (packed + pos));
    const std::string value(packed + pos, valueLength);
    pos += valueLength + 1;

    CAcadLuaOptValue entry;
    CopyCut(entry.key, sizeof entry.key, key.c_str());
    CopyCut(entry.value, sizeof entry.value, value.c_str());
    bool replaced = false;
    for (CAcadLuaOptValue& v : values) {
      // A later pair with the same key replaces the earlier value. Case counts here, and keys are
      // compared after being cut to the field's size.
      if (std::strcmp(v.key, entry.key) == 0) {
        std::memcpy(v.value, entry.value, sizeof v.value);
        replaced = true;
        break;
      }
    }
    if (!replaced) values.push_back(entry);
  }
}

// Changes the first entry whose key matches, ignoring case, and keeps that entry's spelling of the
// key; otherwise it appends.
void PutOptValue(CAcadLuaOptValues& values, const char* key, const char* value) {
  for (CAcadLuaOptValue& v : values) {
    if (StrCmpNoCase(v.key, key) == 0) {
      CopyCut(v.value, sizeof v.value, value);
      return;
    }
  }
  CAcadLuaOptValue entry;
  CopyCut(entry.key, sizeof entry.key, key);
  CopyCut(entry.value, sizeof entry.value, value);
  values.push_back(entry);
}

void CAcadLuaOptDlg::LoadOptValues(CAcadLuaOptValues& values, int which) {
  values.clear();
  const CAcadChunk* header = nullptr;
  const char* packed = LoadValues(set_, &header, which);
  // Only version 0 is read, the one StoreOptResults writes. In the other cases values stays empty,
  // having been cleared above.
  if (packed == nullptr || header == nullptr || header->version != 0) return;
  UnpackOptValues(packed, header->length, values);
}

// --- arguments -------------------------------------------------------------------

bool CAcadLuaOptSet::ParseArgs(CAcadLuaOptDlg& dialog, CAcadLuaOptValues& values, lua_State* L, char* error,
                               std::size_t errorSize) {
  // A failed parse returns at once and can leave the set partly filled; RunLua then neither shows
  // nor stores it.
  auto fail = [&](const char* message) {
    CopyCut(error, errorSize, message);
    return false;
  };
  show = true;
  if (lua_gettop(L) < 3) return fail("parameters missing");

  std::size_t idLength = 0;
  // A number passes lua_isstring too, so the id 1234 is accepted as "1234".
  const char* idText = lua_isstring(L, 1) ? lua_tolstring(L, 1, &idLength) : nullptr;
  // A zero byte inside the id would give another, shorter tag in the store.
  if (idText == nullptr || idLength != kIdLength || std::strlen(idText) != kIdLength)
    return fail("dlgid must be string4");
  CopyCut(id, sizeof id, idText);

  // The id has to be copied before this, because LoadValues finds the chunk by it.
  dialog.LoadOptValues(values, CAcadLuaOptDlg::kSavedValues);
  CAcadLuaOptValues config;
  dialog.LoadOptValues(config, CAcadLuaOptDlg::kConfigValues);

  if (lua_isnil(L, 2)) {
    show = false;
    title[0] = '\0';
  } else {
    if (!lua_isstring(L, 2)) return fail("title must be string");
    CopyCut(title, sizeof title, ProgramText(L, lua_tostring(L, 2)).c_str());
  }

  if (!lua_istable(L, 3)) return fail("tblData must be a table");
  rows.clear();
  // The first nil ends the sequence: a table with entries 1, 2 and 4 gives two rows.
  for (int i = 1;; ++i) {
    lua_rawgeti(L, 3, i);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return fail("tblData[n] is not a table");
    }
    // The absolute position stays valid while fields are pushed above it, and lua_settop(L, entry
    // - 1) drops the entry with everything on top.
    const int entry = lua_gettop(L);
    rows.emplace_back();
    CAcadLuaOptItem& row = rows.back();

    GetField(L, entry, "cfgonly");
    const long long cfgOnly = lua_isnumber(L, -1) ? Truncated(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    GetField(L, entry, "type");
    // The type is read before any value because ReadLuaValue and SetFromValues depend on it. A
    // missing type becomes 0.
    row.type = static_cast<int>(Truncated(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    GetField(L, entry, "prompt");
    if (!lua_isstring(L, -1)) {
      lua_settop(L, entry - 1);
      return fail("tblData[n].prompt is not a string");
    }
    row.prompt = ProgramText(L, lua_tostring(L, -1));
    lua_pop(L, 1);

    GetField(L, entry, "key");
    if (!lua_isstring(L, -1)) {
      lua_settop(L, entry - 1);
      return fail("tblData[n].key is not a string");
    }
    // Needed before the value step, where SetFromValues searches by this key.
    CopyCut(row.key, sizeof row.key, ProgramText(L, lua_tostring(L, -1)).c_str());
    lua_pop(L, 1);

    GetField(L, entry, "defvalue");
    // The default goes in first and later sources overwrite it: the entry's own value, else the
    // configuration if cfgonly is not 0, else the saved values. With defvalue 1, no value and a
    // saved "3", a numeric row ends up as 3.
    row.ReadLuaValue(L);
    lua_pop(L, 1);

    GetField(L, entry, "value");
    if (!row.ReadLuaValue(L)) {
      if (cfgOnly == 0 || !row.SetFromValues(config)) row.SetFromValues(values);
    }
    lua_pop(L, 1);

    GetField(L, entry, "valuelist");
    if (!lua_isnil(L, -1)) {
      if (!lua_isstring(L, -1)) {
        lua_settop(L, entry - 1);
        return fail("tblData[n].valuelist is not a string");
      }
      row.valueList = ProgramText(L, lua_tostring(L, -1));
    }
    lua_settop(L, entry - 1);
  }
  return true;
}

// --- results ---------------------------------------------------------------------

bool CAcadLuaOptDlg::StoreOptResults(lua_State* L, int index) {
  if (!lua_istable(L, index)) return false;
  CLuaHandler* host = CLuaHandler::FromL(L);
  for (std::size_t i = 0; i < set_.rows.size(); ++i) {
    const CAcadLuaOptItem& row = set_.rows[i];
    lua_rawgeti(L, index, static_cast<int>(i + 1));
    // The rows before this one are already written back by now, but nothing is saved to the store.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return false;
    }
    if (row.HasNumber()) {
      lua_pushnumber(L, row.number);
    } else if (row.type == CAcadLuaOptItem::kText) {
      if (host != nullptr) {
        host->PushScriptStr(row.text);
      } else {
        lua_pushstring(L, row.text);
      }
    } else {
      // Setting nil removes the value field for row types that carry no value.
      lua_pushnil(L);
    }
    lua_setfield(L, -2, "value");
    lua_pop(L, 1);
    // Merged into the values ParseArgs loaded, so remembered keys that have no row in this table
    // are saved again unchanged.
    PutOptValue(values_, row.key, row.ValueText().c_str());
  }
  std::string packed;
  try {
    packed = PackOptValues(values_);
  } catch (const std::bad_alloc&) {
    return true;  // written back; without memory for the packed text nothing is saved
  }
  // The size includes the closing zero and comes back as header->length on loading; version 0 is
  // what LoadOptValues accepts.
  SaveValues(set_, static_cast<Int32>(packed.size()), 0, packed.data());
  return true;
}

}  // namespace kl
