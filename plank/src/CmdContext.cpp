// CFrameCmdContext: lookups in the command's container and the faces of the services.
#include "Plank/CmdContext.hpp"

#include <cstdio>

#include "Core/LogSink.hpp"
#include "Core/TextCatalogue.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// A formatted notices line holds at most this much (the log cuts its lines there too).
constexpr std::size_t kLineBytes = 4096;

}  // namespace

CFrameContainerBase& CFrameCmdContext::Container() const { return scope_.GetContainer(); }

CFrameOpEnv* CFrameCmdContext::Innermost() const { return scope_.NewestNested(); }

CFrameElemBase* CFrameCmdContext::GetElem(const API_Guid& guid, UInt32 mask) const {
  return scope_.GetContainer().FindOrOpenElem(guid, mask);
}

IFramePlankHandler* CFrameCmdContext::GetPlank(const API_Guid& guid, bool ownKindsOnly) const {
  return scope_.GetContainer().FindOrOpenPlank(guid, ownKindsOnly);
}

std::string CFrameCmdContext::Format(Int32 index, ...) const {
  va_list args;
  va_start(args, index);
  std::string text = services_.Texts().VFormat(index, args);
  va_end(args);
  return text;
}

void CFrameCmdContext::LogF(const API_Guid* guid, const char* format, ...) const {
  char line[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  services_.Log().Log(guid, line);
}

void CFrameCmdContext::LogException(const std::exception& e, const char* context, ...) const noexcept {
  va_list args;
  va_start(args, context);
  services_.Log().VLogException(e, context, args);
  va_end(args);
}
