// The add-on's one exception for host failures, and the reporting end of it.
//
// kl::CAcadException is a std::runtime_error that also carries the host's error
// code and the GUID of the element concerned (all zero when none). The throwers
// build the message as: the caller's formatted text (cut at 478 characters), a
// blank line, and the error's APIERR_ name, so every message ends in the name.
//
// Entries from the host into add-on code never let an exception escape:
// kl::CallUndoableCommand runs a command as one undo step, keeps what the command
// threw (any exception, not only std::exception) and rethrows a copy after the
// host call has returned, outside the host's frames.
#pragma once
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CAcadException : public std::runtime_error {
 public:
  explicit CAcadException(const std::string& message) : std::runtime_error(message), message_(message) {}
  CAcadException(const CAcadException&) = default;
  CAcadException& operator=(const CAcadException&) = default;
  ~CAcadException() override = default;

  const char* what() const noexcept override { return message_.c_str(); }

  GSErrCode errorCode = 0;
  API_Guid elemGuid{};

 private:
  std::string message_;
};

// The host error the exception carries, or the fallback when it carries none: the
// code a command answers for a failure it reported.
inline GSErrCode ErrorCodeOr(const CAcadException& e, GSErrCode fallback) {
  return e.errorCode != NoError ? e.errorCode : fallback;
}

// A std::exception that carries a text: what RethrowCopy throws for an exception
// that is neither a CAcadException nor a std::runtime_error.
class CTextException : public std::exception {
 public:
  explicit CTextException(const std::string& text) : text_(text) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

constexpr std::size_t kThrowTextMax = 478;      // the caller's part of a thrown message
constexpr std::size_t kErrorBoxTextMax = 511;   // the caller's part of an error box
constexpr std::size_t kErrorBoxWholeMax = 1023;  // the whole error box text

[[noreturn]] void ThrowAcadException(GSErrCode code, const char* format = nullptr, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void ThrowAcadExceptionGuid(GSErrCode code, const API_Guid& guid, const char* format = nullptr, ...)
    __attribute__((format(printf, 3, 4)));

// The APIERR_ name of a code, or its eight upper-case hexadecimal digits in a static
// buffer shared by every lookup of an unknown code (copy it before the next one).
const char* AcadErrName(GSErrCode code);

// A plain OK box: the caller's text, a blank line, "ArchiCad error [<name>]".
Int32 ShowAcadError(GSErrCode code, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));

// Appends "ERROR: ACAPI_CallUndoableCommand() returned <code>, operation aborted" to the log.
void LogUndoError(GSErrCode result);

// Throws a copy of e by its dynamic kind: CAcadException (with code and GUID),
// std::runtime_error, else CTextException; e itself is never thrown.
[[noreturn]] void RethrowCopy(const std::exception& e);

// The dynamic type of e as a readable C++ name ("kl::CAcadException", "std::runtime_error").
std::string ExceptionTypeName(const std::exception& e);

// The text an undoable command keeps for an exception that is no std::exception.
constexpr const char* kUnknownUndoException = "Unknown exception inside Undo";

// Runs command as the host's undoable command named undoName. Whatever the command
// throws is caught inside the step (which fails it) and kept; afterwards a non-zero
// host result goes to LogUndoError and a kept exception is rethrown by RethrowCopy.
// Returns the host's result when nothing was thrown.
GSErrCode CallUndoableCommand(const char* undoName, const std::function<GSErrCode()>& command);

}  // namespace kl

// A message box for a failed host call: the caller's text, a blank line and
// "ArchiCad error [<name>]: <explanation>". Returns the pressed button.
Int32 ShowHostApiError(GSErrCode code, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
