// The fault log, and the table entry through which the add-on reports what it caught.
#include "FaultLog.hpp"

#include <algorithm>

#include "Api.hpp"
#include "HostAPI/CaughtException.hpp"

namespace SpHost {

std::string FormatFault(const LoggedFault& fault) {
  std::string line = (fault.slot.empty() ? std::string("(no table entry)") : fault.slot) + ": " + fault.type;
  if (!fault.text.empty()) line += " \"" + fault.text + "\"";
  return line + " (caught at the " + fault.site + ")";
}

std::string FaultLog::SlotAt(size_t fromTop) const {
  if (depth_ <= fromTop) return std::string();
  const size_t level = std::min(depth_ - 1 - fromTop, kTracked - 1);
  const char* name = HostAPI::SlotName(slots_[level]);
  return name != nullptr ? name : std::string();
}

// Recording runs inside catch blocks at the boundary, where nothing may escape:
// an entry that cannot be allocated is dropped.
void FaultLog::RecordCaught(const char* site, const std::string& name) noexcept {
  try {
    HostAPI::CaughtException caught = HostAPI::DescribeCaught();
    std::string where = name.empty() ? std::string(site) : std::string(site) + " \"" + name + "\"";
    entries_.push_back({SlotAt(0), std::move(where), std::move(caught.type), std::move(caught.text)});
  } catch (...) {
  }
}

void FaultLog::RecordReported(const std::string& site, const std::string& type, const std::string& text) noexcept {
  try {
    entries_.push_back({SlotAt(1), site, type, text});
  } catch (...) {
  }
}

GSErrCode Impl_HostReportFault(AddOn& a, const char* where, const char* type, const char* text) {
  const std::string site = "add-on " + a.name + ": " + (where != nullptr ? where : "");
  const bool typed = type != nullptr && *type != '\0';
  a.host->faultLog.RecordReported(site, typed ? type : "unknown", text != nullptr ? text : "");
  return NoError;
}

}  // namespace SpHost
