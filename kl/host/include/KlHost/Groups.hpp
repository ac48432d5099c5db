// Host element groups made by commands.
//
// CAcadElemGroup collects element GUIDs and makes them one host group; given an
// existing group it can take that group over (regroup): the group's current
// elements join the new group, which takes the old group's place under its
// parent. A group needs at least two members: with one member no group is made.
// Pending groups collect members per key while a command runs and are made
// together when it ends (CreateElemGroups), in key order.
#pragma once
#include <map>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

namespace kl {

class CAcadElemGroup {
 public:
  CAcadElemGroup() = default;

  // Adds the element unless it already belongs to the group being taken over.
  void AddElem(const HostElementRecord& element);
  // Makes the group; the host error or 0. Reading the old group's parent and
  // members, and dissolving the old group, come first: any of them failing ends
  // the call with its error before a group is made. Throws CAcadException when a
  // new member of a taken-over group cannot be read.
  GSErrCode Create(bool regroup);

  API_Guid group{};  // the group to take over (null: none); afterwards the new group or null
  GuidSet members;
};

struct PendingGroup {
  GuidSet members;
  bool existing = false;  // the key is an existing host group to regroup
};
using PendingGroups = std::map<API_Guid, PendingGroup, GuidLess>;

// Adds the element to the existing host group's entry (when both are non-null).
void AddToHostGroup(PendingGroups& groups, const API_Guid& hostGroup, const API_Guid& element);
// Adds the element to the new group named by key (when both are non-null); the
// key's entry exists afterwards in every case, marked not existing.
void AddToNewGroup(PendingGroups& groups, const API_Guid& key, const API_Guid& element);
// Makes every pending group (existing ones regrouped); every group is tried, the
// first failure is returned.
GSErrCode CreateElemGroups(PendingGroups& groups);

// Puts a changed global number back when the scope ends (or at Restore).
class ScopedDoubleRestore {
 public:
  ScopedDoubleRestore() = default;
  ~ScopedDoubleRestore() { Restore(); }
  ScopedDoubleRestore(const ScopedDoubleRestore&) = delete;
  ScopedDoubleRestore& operator=(const ScopedDoubleRestore&) = delete;
  // Remembers the current value and sets the new one.
  void Change(double* target, double value) {
    Restore();
    this->target = target;
    saved = *target;
    *target = value;
  }
  void Restore() {
    if (target != nullptr) *target = saved;
    target = nullptr;
  }

  double* target = nullptr;
  double saved = 0;
};

}  // namespace kl
