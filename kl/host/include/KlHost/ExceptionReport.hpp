// The end of a command's failure chain: one message box with the exception's
// kind and text (and the caller's context), and the element a CAcadException
// names selected so that the user can find it. Never throws.
#pragma once
#include <cstddef>
#include <exception>

#include "GSRoot/Definitions.hpp"

namespace kl {

// Longest text of the box (characters, without terminator).
constexpr std::size_t kReportTextMax = 4095;
// Longest "Exception <type>: <what>" line (characters).
constexpr std::size_t kReportHeadMax = 4079;

// messageList: string list of the selection messages, 0 for none. format may be null.
void ReportException(Int32 messageList, const std::exception& e, const char* format = nullptr, ...) noexcept
    __attribute__((format(printf, 3, 4)));

}  // namespace kl
