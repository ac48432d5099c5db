// Plank references and the master of a projection copy.
//
// A plank reference is the text a script holds for a handler: "@" and an opaque
// handle that the outermost environment's container hands out, never an address.
// It resolves only while the handler is registered there: a reference of another
// environment, of a deleted handler or a made-up number resolves to nothing. Handles
// are never reused within the process, so a text kept from an earlier command
// cannot name a later command's handler.
// A GUID text is a reference too: it opens the element in the environment.
#pragma once
#include <optional>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameCmdContext;
class CFrameElemBase;
class IFramePlankHandler;

// References are at most this long ("@" and up to 20 digits fit).
constexpr std::size_t kPlankRefMaxLength = 31;

// "@" and the handle of a handler registered in the outermost environment; empty
// when none is open or the handler is not registered there.
std::string MakePlankRef(CFrameElemBase& handler);
// The same in the command's container.
std::string MakePlankRef(const CFrameCmdContext& ctx, CFrameElemBase& handler);
// The handle of an "@" text made of digits only; not checked against any container.
std::optional<UInt64> ParsePlankRef(const std::string& text);
// The plank of a reference ("@" handle or GUID text) in the open environment; null
// without one, for a handle not registered there, or for a text that is neither.
IFramePlankHandler* FindPlankByRef(const std::string& text);
// The same in the command's container (a GUID's plank opened there with the own kinds).
IFramePlankHandler* FindPlankByRef(const CFrameCmdContext& ctx, const std::string& text);
// The handler of the element a projection copy was made from (its first relation of
// type 2000), else the element's own handler; null when it cannot be opened.
CFrameElemBase* GetMasterOfProjection(const API_Guid& guid);
