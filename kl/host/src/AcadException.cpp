// Throwing kl::CAcadException, the error boxes and the rethrow of kept exceptions.
//
// Every formatted text is cut to its limit with a bounded printf; the error name is
// appended after the cut, so it always appears whole.
#include "KlHost/AcadException.hpp"

#include <cxxabi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ACAPI/HostCalls.hpp"
#include "HostErrorTables.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"

namespace kl {
namespace {

// The caller's formatted text, cut at max characters, and the blank line after it.
std::string FormatPart(const char* format, va_list args, std::size_t max) {
  if (format == nullptr) return std::string();
  std::unique_ptr<char[]> buffer(new char[max + 1]);
  int n = std::vsnprintf(buffer.get(), max + 1, format, args);
  std::string text = n < 0 ? std::string() : std::string(buffer.get());
  text += "\n\n";
  return text;
}

}  // namespace

void ThrowAcadException(GSErrCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatPart(format, args, kThrowTextMax);
  va_end(args);
  CAcadException e(message + AcadErrName(code));
  e.errorCode = code;
  throw e;
}

void ThrowAcadExceptionGuid(GSErrCode code, const API_Guid& guid, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatPart(format, args, kThrowTextMax);
  va_end(args);
  CAcadException e(message + AcadErrName(code));
  e.errorCode = code;
  e.elemGuid = guid;
  throw e;
}

Int32 ShowAcadError(GSErrCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatPart(format, args, kErrorBoxTextMax);
  va_end(args);
  text += "ArchiCad error [";
  text += AcadErrName(code);
  text += "]";
  if (text.size() > kErrorBoxWholeMax) text.resize(kErrorBoxWholeMax);
  return MsgBox(0, text.c_str(), nullptr);
}

void LogUndoError(GSErrCode result) {
  CAcadLogWnd::Printf("ERROR: ACAPI_CallUndoableCommand() returned %d, operation aborted\n",
                      static_cast<int>(result));
}

void RethrowCopy(const std::exception& e) {
  if (const auto* acad = dynamic_cast<const CAcadException*>(&e)) throw CAcadException(*acad);
  if (dynamic_cast<const std::runtime_error*>(&e) != nullptr) throw std::runtime_error(e.what());
  throw CTextException(e.what());
}

std::string ExceptionTypeName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : mangled;
  std::free(readable);
  return name;
}

GSErrCode CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command) {
  std::unique_ptr<std::exception> kept;
  GSErrCode result = ACAPI_CallUndoableCommand(undoName, [&]() -> GSErrCode {
    try {
      return command();
    } catch (const CAcadException& e) {
      kept = std::make_unique<CAcadException>(e);
    } catch (const std::runtime_error& e) {
      kept = std::make_unique<std::runtime_error>(e.what());
    } catch (const std::exception& e) {
      kept = std::make_unique<CTextException>(e.what());
    } catch (...) {
      kept = std::make_unique<std::runtime_error>(kUnknownUndoException);
    }
    // The step is failed so the host undoes what the command had done before it
    // threw; the exception itself is the report, so the failed result is not logged.
    return APIERR_CANCEL;
  });
  if (result != NoError && !kept) LogUndoError(result);
  if (kept) RethrowCopy(*kept);
  return result;
}

}  // namespace kl

Int32 ShowHostApiError(GSErrCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = kl::FormatPart(format, args, kl::kErrorBoxTextMax);
  va_end(args);
  char tail[1024];
  std::snprintf(tail, sizeof tail, "ArchiCad error [%s]: %s", kl::HostApiErrorName(code),
                kl::HostApiErrorExplanation(code));
  text += tail;
  if (text.size() > kl::kErrorBoxWholeMax) text.resize(kl::kErrorBoxWholeMax);
  return kl::MsgBox(0, text.c_str(), nullptr);
}
