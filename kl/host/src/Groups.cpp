// Host groups: making, taking over and the pending groups of a command.
// A created group always has two or more members; the group GUID is null when
// no group was made.
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"

namespace kl {

namespace {

// The GUIDs of a host handle of API_Guid; the handle is freed.
std::vector<API_Guid> TakeGuids(GSHandle& h) {
  std::vector<API_Guid> out;
  if (h != nullptr) {
    const size_t n = size_t(BMGetHandleSize(h)) / sizeof(API_Guid);
    const API_Guid* p = reinterpret_cast<const API_Guid*>(*h);
    out.assign(p, p + n);
  }
  BMKillHandle(&h);
  return out;
}

}  // namespace

void CAcadElemGroup::AddElem(const HostElementRecord& element) {
  if (!IsNullGuid(group) && element.header.groupGuid == group) return;
  members.insert(element.header.guid);
}

GSErrCode CAcadElemGroup::Create(bool regroup) {
  if (members.empty()) return NoError;
  // Every read comes before the first change, and every failure ends the call: a
  // group made without its parent or without the old members would be a wrong
  // model reported as made.
  API_Guid parent{};
  if (!IsNullGuid(group)) {
    const GSErrCode err = HostGroupGetParent(&group, &parent);
    if (err != NoError) {
      group = API_Guid{};
      return err;
    }
  }

  if (regroup && !IsNullGuid(group)) {
    GSHandle h = nullptr;
    const GSErrCode read = HostGroupGetElements(&group, &h);
    if (read != NoError) {
      BMKillHandle(&h);
      group = API_Guid{};
      return read;
    }
    std::vector<API_Guid> current = TakeGuids(h);
    const GuidSet inGroup(current.begin(), current.end());
    for (const API_Guid& member : members) {
      if (inGroup.count(member) != 0) continue;
      HostElementRecord rec{};
      rec.header.guid = member;
      const GSErrCode err = ACAPI_Element_Get(&rec, 0);
      if (err != NoError) ThrowAcadExceptionGuid(err, member, "CAcadElemGroup::Create");
      // A member sitting in another group leaves it for the new one.
      if (!IsNullGuid(rec.header.groupGuid)) current.push_back(member);
    }
    members.insert(current.begin(), current.end());
    if (!current.empty()) {
      const GSErrCode err = HostElementTool(current.data(), Int32(current.size()), HostSel("UGRP"), nullptr);
      if (err != NoError) {
        group = API_Guid{};
        return err;
      }
    }
  }

  const std::vector<API_Guid> all(members.begin(), members.end());
  const bool hasParent = !IsNullGuid(parent) && parent != group;
  group = API_Guid{};
  if (all.size() > 1) return HostGroupCreate(all.data(), Int32(all.size()), &group, hasParent ? &parent : nullptr);
  return NoError;
}

void AddToHostGroup(PendingGroups& groups, const API_Guid& hostGroup, const API_Guid& element) {
  if (IsNullGuid(hostGroup) || IsNullGuid(element)) return;
  PendingGroup& entry = groups[hostGroup];
  entry.members.insert(element);
  entry.existing = true;
}

void AddToNewGroup(PendingGroups& groups, const API_Guid& key, const API_Guid& element) {
  PendingGroup& entry = groups[key];
  if (!IsNullGuid(key) && !IsNullGuid(element)) entry.members.insert(element);
  entry.existing = false;
}

GSErrCode CreateElemGroups(PendingGroups& groups) {
  GSErrCode first = NoError;
  for (auto& [key, entry] : groups) {
    CAcadElemGroup g;
    g.group = entry.existing ? key : API_Guid{};
    g.members = entry.members;
    const GSErrCode err = g.Create(true);
    if (first == NoError) first = err;
  }
  return first;
}

}  // namespace kl
