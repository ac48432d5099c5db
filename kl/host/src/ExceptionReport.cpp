// Reporting a caught exception (see KlHost/ExceptionReport.hpp). The head line
// is kept whole; the caller's text is cut so that the whole box text stays within
// kReportTextMax characters.
#include "KlHost/ExceptionReport.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/Messages.hpp"

namespace kl {
namespace {

// Option flags of the selection: clear, show hidden layers, zoom; silent without a list.
constexpr Int32 kReportSelectFlags = 0x08B;

void SelectElement(Int32 messageList, const API_Guid& guid) {
  CAcadElemSelect select(messageList, messageList != 0 ? kReportSelectFlags : kReportSelectFlags | CAcadElemSelect::kSilent);
  if (select.AddElemByGuid(guid)) select.Select();
}

}  // namespace

void ReportException(Int32 messageList, const std::exception& e, const char* format, ...) noexcept {
  try {
    std::string head = "Exception " + ExceptionTypeName(e) + ": " + e.what();
    if (head.size() > kReportHeadMax) head.resize(kReportHeadMax);
    std::string text = head;
    if (format != nullptr) {
      std::vector<char> buffer(kReportTextMax + 1);
      va_list args;
      va_start(args, format);
      std::vsnprintf(buffer.data(), buffer.size(), format, args);
      va_end(args);
      text += "\n\n";
      const std::string added = buffer.data();
      if (text.size() < kReportTextMax) text += added.substr(0, kReportTextMax - text.size());
      if (text.size() > kReportTextMax) text.resize(kReportTextMax);
    }
    kl::MsgBox(0, text.c_str(), nullptr);

    if (const auto* acad = dynamic_cast<const CAcadException*>(&e))
      if (!IsNullGuid(acad->elemGuid)) SelectElement(messageList, acad->elemGuid);
  } catch (...) {
    // Reporting is the last step of a failure: nothing may escape from here.
  }
}

}  // namespace kl
