// The host's fault log (SpHost/FaultLog.hpp) and the table entries in progress.
//
// Every catch-all of the host records what it caught here, with the innermost
// table entry in progress: the thunks of the function table keep that stack, so a
// fault caught in a command or a notification handler names the add-on call that
// led to it. Internal to sp_host.
#pragma once
#include <vector>

#include "SpHost/FaultLog.hpp"

namespace SpHost {

class FaultLog {
 public:
  // Records the exception being handled; call only inside a catch block. Never
  // throws (an entry that cannot be allocated is dropped).
  void RecordCaught(const std::string& site) noexcept;
  // Records a fault the add-on caught on its side; `slot` is the entry in progress
  // below the report itself.
  void RecordReported(const std::string& site, const std::string& type, const std::string& text) noexcept;
  const std::vector<LoggedFault>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // The table entry `slot` is in progress while a scope lives.
  class SlotScope {
   public:
    SlotScope(FaultLog& log, int slot) : log_(log) { log_.slots_.push_back(slot); }
    ~SlotScope() { log_.slots_.pop_back(); }
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

   private:
    FaultLog& log_;
  };

 private:
  std::string SlotAt(size_t fromTop) const;
  std::vector<LoggedFault> entries_;
  std::vector<int> slots_;  // entries in progress, innermost last
};

}  // namespace SpHost
