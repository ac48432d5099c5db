/*
 * Converts between plank handlers and text references, and finds the master behind a projection. A
 * reference is read either as '@' with a decimal number, looked up in the context's container, or
 * as a GUID. The overloads without a context use the newest open environment and yield an empty
 * text or null when there is none.
 */
#include "Plank/PlankRefs.hpp"

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"
#include "GSRoot/Guid.hpp"

std::string MakePlankRef(CFrameElemBase& handler) {
  CFrameOpEnv* newest = CFrameOpEnv::Newest();
  return newest != nullptr ? MakePlankRef(newest->Context(), handler) : std::string();
}

std::string MakePlankRef(const CFrameCmdContext& ctx, CFrameElemBase& handler) {
  CFrameContainerBase& container = ctx.Container();
  if (!handler.registered || !container.Contains(&handler)) return std::string();
  return container.PlankRef(handler);
}

std::optional<UInt64> ParsePlankRef(const std::string& text) {
  if (text.size() < 2 || text.size() > kPlankRefMaxLength || text[0] != '@') return std::nullopt;
  UInt64 handle = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    // Tests before multiplying, so the handle cannot wrap: after 1844674407370955161 a digit 5
    // reaches UINT64_MAX exactly, while a 6 is refused.
    if (c < '0' || c > '9' || handle > (UINT64_MAX - UInt64(c - '0')) / 10) return std::nullopt;
    handle = handle * 10 + UInt64(c - '0');
  }
  return handle;
}

IFramePlankHandler* FindPlankByRef(const std::string& text) {
  CFrameOpEnv* newest = CFrameOpEnv::Newest();
  return newest != nullptr ? FindPlankByRef(newest->Context(), text) : nullptr;
}

IFramePlankHandler* FindPlankByRef(const CFrameCmdContext& ctx, const std::string& text) {
  // The '@' settles the form: a malformed number is not retried as a GUID.
  if (!text.empty() && text[0] == '@') {
    if (!ParsePlankRef(text)) return nullptr;
    CFrameElemBase* h = ctx.Container().FindByRef(text);
    return h != nullptr ? h->ToPlank() : nullptr;
  }
  GS::Guid guid;
  if (!guid.FromString(text) || guid.IsNull()) return nullptr;
  const API_Guid element = guid;
  return ctx.GetPlank(element, true);
}

CFrameElemBase* GetMasterOfProjection(const API_Guid& guid) {
  CFrameElemBase* own = GetElemX(guid, kElemKindsAll);
  if (own == nullptr) return nullptr;
  // Without a master relation the element counts as its own master.
  for (const auto& entry : own->GetRelations().Relations())
    if (entry.second.type == kRelMaster) return GetElemX(entry.second.guid, kElemKindsAll);
  return own;
}
