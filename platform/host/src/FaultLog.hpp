// The host's fault log (SpHost/FaultLog.hpp) and the table entries in progress.
//
// Every catch-all of the host records what it caught here, with the innermost
// table entry in progress: the thunks of the function table keep that stack, so a
// fault caught in a command or a notification handler names the add-on call that
// led to it. Internal to sp_host.
#pragma once
#include <string>
#include <vector>

#include "SpHost/FaultLog.hpp"

namespace SpHost {

class FaultLog {
 public:
  // Records the exception being handled as caught at `site` (with `name` quoted
  // after it when given: command "Move"); call only inside a catch block. Never
  // throws (an entry that cannot be allocated is dropped).
  void RecordCaught(const char* site, const std::string& name = std::string()) noexcept;
  // Records a fault the add-on caught on its side; `slot` is the entry in progress
  // below the report itself.
  void RecordReported(const std::string& site, const std::string& type, const std::string& text) noexcept;
  const std::vector<LoggedFault>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // The table entry `slot` is in progress while a scope lives. Never throws, so a
  // thunk can open one before its try block.
  class SlotScope {
   public:
    SlotScope(FaultLog& log, int slot) noexcept : log_(log) {
      if (log_.depth_ < kTracked) log_.slots_[log_.depth_] = slot;
      ++log_.depth_;
    }
    ~SlotScope() { --log_.depth_; }
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

   private:
    FaultLog& log_;
  };

 private:
  // Entries in progress, innermost last. Calls nest through add-on handlers a few
  // levels deep; past kTracked levels a fault names the deepest entry tracked.
  static constexpr size_t kTracked = 32;
  std::string SlotAt(size_t fromTop) const;
  std::vector<LoggedFault> entries_;
  int slots_[kTracked] = {};
  size_t depth_ = 0;
};

}  // namespace SpHost
