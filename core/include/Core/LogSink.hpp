// CFrameLogSink: the notices log (the host's report window under the add-on's log
// title) and the exception reports. A line about an element is followed by the
// element's description (its part, floor and GUID, and the plank's bottom line
// when the plank model knows it).
//
// Guarantees:
//   - every line ends in a newline, and every line counts (LineCount), whether
//     the window could show it or not;
//   - a formatted line is at most 4095 bytes, cut rather than overrun;
//   - the exception reports never throw: "Sparvik exception <type>: <text>", then
//     the formatted context when one is given; the element a kl::CAcadException
//     names is described (logged) or selected and shown (alerted).
#pragma once
#include <cstdarg>
#include <exception>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameTextCatalogue;

class CFrameLogSink {
 public:
  // The texts give the log window's title and the indexed lines.
  explicit CFrameLogSink(const CFrameTextCatalogue& texts) : texts_(texts) {}
  CFrameLogSink(const CFrameLogSink&) = delete;
  CFrameLogSink& operator=(const CFrameLogSink&) = delete;

  // The text as one line, about the element when a non-null GUID is given.
  void Log(const API_Guid* guid, const char* text);
  void LogF(const API_Guid* guid, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The catalogue's text of the index, formatted with the arguments.
  void VLogRes(const API_Guid* guid, Int32 index, va_list args);
  // The exception's report as a log line (context with its arguments after a
  // newline) or as an alert (after an empty line).
  void VLogException(const std::exception& e, const char* context, va_list args) noexcept;
  void VAlertException(const std::exception& e, const char* context, va_list args) noexcept;
  void LogException(const std::exception& e, const char* context = nullptr, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  UInt32 LineCount() const { return lines_; }
  void ResetCount() { lines_ = 0; }

 private:
  std::string DescribeElement(const API_Guid& guid) const;

  const CFrameTextCatalogue& texts_;
  UInt32 lines_ = 0;
};
