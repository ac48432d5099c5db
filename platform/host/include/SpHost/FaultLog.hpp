// The host's fault log: every exception the host caught at a boundary.
//
// The host never lets an exception cross the function table or come back from an
// add-on's handler, so a fault of the stand-in or of the add-on becomes an error
// code there (APIERR_GENERAL, APIERR_MEMFULL) or a handler that did nothing. The
// log keeps what was caught, so that such a fault is seen: the test fixture fails
// a test that leaves one it did not expect, and sparvik-host prints it.
#pragma once
#include <string>

namespace SpHost {

struct LoggedFault {
  std::string slot;  // the table entry in progress ("HostElementCreate"); empty when none was
  std::string site;  // where it was caught ("table entry", "command \"Create\"", "menu handler" ...)
  std::string type;  // the exception's type, demangled ("std::out_of_range")
  std::string text;  // its what(); empty for a type that has none
};

// One line: "HostLoadIndexedString: std::runtime_error "bad file" (caught at the table entry)".
std::string FormatFault(const LoggedFault& fault);

}  // namespace SpHost
