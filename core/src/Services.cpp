// CFrameServices: the faces over the log, the texts and the owner's actions.
#include "Core/Services.hpp"

#include <cstdio>
#include <stdexcept>

#include "Core/LogSink.hpp"
#include "Core/TextCatalogue.hpp"

namespace {

// A formatted notices line holds at most this much (the log cuts its lines there too).
constexpr std::size_t kLineBytes = 4096;

}  // namespace

std::string CFrameServices::Str(Int32 index) const { return texts_.Get(index); }

// Callers get a reference and need no null check: without an owner this throws std::logic_error.
// The text in what completes the message, so it should read as a verb phrase after "cannot".
IFrameServicesOwner& CFrameServices::Owner(const char* what) const {
  if (owner_ == nullptr) throw std::logic_error(std::string("services no settings object owns cannot ") + what);
  return *owner_;
}

// The text is built between va_start and va_end because VFormat reads the caller's arguments
// through args, which is invalid once ended.
std::string CFrameServices::Format(Int32 index, ...) const {
  va_list args;
  va_start(args, index);
  std::string text = texts_.VFormat(index, args);
  va_end(args);
  return text;
}

void CFrameServices::Log(const API_Guid* guid, const std::string& text) const { log_.Log(guid, text.c_str()); }

void CFrameServices::LogF(const API_Guid* guid, const char* format, ...) const {
  char line[kLineBytes];
  va_list args;
  va_start(args, format);
  // vsnprintf writes at most 4095 bytes and a terminator, so a longer line is cut instead of
  // running past the buffer.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_.Log(guid, line);
}

void CFrameServices::LogRes(const API_Guid* guid, Int32 index, ...) const {
  va_list args;
  va_start(args, index);
  log_.VLogRes(guid, index, args);
  va_end(args);
}

// Being noexcept, this can be called from a catch block or a destructor; an exception leaving it
// would end the program.
void CFrameServices::LogException(const std::exception& e, const char* context, ...) const noexcept {
  va_list args;
  va_start(args, context);
  log_.VLogException(e, context, args);
  va_end(args);
}

void CFrameServices::AlertException(const std::exception& e, const char* context, ...) const noexcept {
  va_list args;
  va_start(args, context);
  log_.VAlertException(e, context, args);
  va_end(args);
}
