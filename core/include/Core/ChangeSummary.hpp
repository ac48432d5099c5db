// The record one application of host changes hands through its steps: which
// masters changed, and for every element copied in the batch its source and for
// every source its copies.
#pragma once
#include <map>

#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

struct CFrameChangeSummary {
  kl::GuidSet changedMasters;
  std::map<API_Guid, API_Guid, kl::GuidLess> newToSource;
  std::map<API_Guid, kl::GuidSet, kl::GuidLess> sourceToNew;

  void Clear() {
    changedMasters.clear();
    newToSource.clear();
    sourceToNew.clear();
  }
  // How many copies of `source` the batch made.
  std::size_t CopyCount(const API_Guid& source) const {
    auto it = sourceToNew.find(source);
    return it == sourceToNew.end() ? 0 : it->second.size();
  }
};
