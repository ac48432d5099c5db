// Library-part parameters and element fields of placed objects, windows and doors
// as script values, GUID sets and 3D vectors read from script tables, and the
// autotext expansion of texts.
//
// Invariants:
// - Reading a missing parameter gives nil; writing one is a script error.
// - Scalar numbers are written only when they differ by more than
//   kParamNumTolerance, so writing the same value again changes nothing; array
//   cells are always written.
// - Tables are read in sequence order 1..n, never in traversal order; the stack
//   is left as it was found.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/LuaHandler.hpp"


namespace kl {

constexpr double kParamNumTolerance = 0.00001;

using AutotextTable = std::vector<std::pair<std::string, std::string>>;

// Fills a zeroed record with the library-part type (window 2, door 3, object 4) and
// the element's library-part index; false for other element types.
bool GetElemLibPartRecord(const HostElementRecord& element, HostLibPartRecord& record);

// Fills table afresh with the project's autotexts; false when the host refuses.
bool LoadAutotexts(AutotextTable& table);

// Replaces the autotext keys "<key>" of text by their values (first key of the
// table that matches wins; "<ARCHITECT>" and "<CLIENT>" stand for
// "<ARCHITECTNAME>" and "<CLIENTCOMPANY>"); other text is copied unchanged.
std::string ReplaceAutotexts(const AutotextTable& table, const char* text);

}  // namespace kl

// Pushes the value of parameter or "#" field name of the element; returns the
// number of values pushed (1, or 2 for an attribute index with its name).
int LuaPushObjParam(CLuaHandler& host, HostElementRecord& element, kl::CParamHandler& params, const char* name,
                    Int32 row, Int32 column);
// Script arguments name, value [, row [, column]]: sets the parameter or "#" field;
// element and mask may be null. Pushes nothing.
int LuaSetObjParam(CLuaHandler& host, HostElementRecord* element, kl::IParamHandlerBase& params,
                   HostElementMask* mask);
// Inserts the GUIDs of the table's values 1..n (texts and numbers; unreadable
// ones are skipped).
void LuaGetGuidSet(lua_State* L, int index, kl::GuidSet& set);
// Reads field name of the table at index as a vector {x, y, z}: throws
// std::runtime_error "GetVector3DX: excpected table" when it is not a table and
// raises "Lua table field %s missing" for a missing coordinate.
void GetVector3DX(CLuaHandler& host, int index, const char* name, double out[3]);
bool GetVector3D(CLuaHandler& host, int index, const char* name, double out[3]);
// Sets "x", "y", "z" of the table on top of the stack.
void LuaSetVector3D(lua_State* L, const double v[3]);
// Sets field name of the table on top of the stack to a new vector table.
void LuaSetVector3DField(lua_State* L, const double v[3], const char* name);
