// Solid operations and element links.
//
// Both live in the model beside the elements, so a command, undo and the project
// file carry them like everything else. Invariants: a pair (target, operator) or
// (from, to) has at most one link; both ends are live elements when the link is
// made, and deleting an element removes every link it takes part in. Lists are
// answered in creation order. Creating a solid link needs an editable target.
#include <algorithm>

#include "Api.hpp"
#include "ElementKinds.hpp"

namespace SpHost {

namespace {

// Tested before a link is made, so a value outside this list never reaches the store through
// SolidLinkCreate.
bool KnownOperation(Int32 op) {
  using namespace HostSolidOperation;
  return op == Subtract || op == SubtractUp || op == SubtractDown || op == Intersect || op == HostSolidOperation::Add;
}

// A live element: APIERR_BADID when unknown, APIERR_DELETED when gone.
GSErrCode Live(const HostImpl& h, const API_Guid* guid, const Element** out = nullptr) {
  if (guid == nullptr) return APIERR_BADPARS;
  const Element* e = h.model.Find(*guid);
  // An element that has left the model but is still known to the history is reported as deleted,
  // not as unknown.
  if (e == nullptr) return h.history.Vanished(*guid) != nullptr ? APIERR_DELETED : APIERR_BADID;
  if (e->deleted) return APIERR_DELETED;
  // Written only on success. The pointer leads into the model, so take what you need from it
  // before a command starts.
  if (out != nullptr) *out = e;
  return NoError;
}

// Used for the far end of a link: the lists leave out links whose other element is not live.
bool IsLive(const Model& m, const API_Guid& g) {
  const Element* e = m.Find(g);
  return e != nullptr && !e->deleted;
}

// Direction counts: (A, B) and (B, A) are two links. As a pair has at most one link, the first
// match is the answer.
const SolidLink* FindSolid(const Model& m, const API_Guid& target, const API_Guid& op) {
  for (const SolidLink& l : m.Links().solidLinks)
    if (l.target == target && l.op == op) return &l;
  return nullptr;
}

const ElemLink* FindLink(const Model& m, const API_Guid& from, const API_Guid& to) {
  for (const ElemLink& l : m.Links().elemLinks)
    if (l.from == from && l.to == to) return &l;
  return nullptr;
}

// Empty lists go through HandleOfVector too, unlike the navigator's children, and a null handle is
// reported as lack of memory.
GSErrCode Answer(std::vector<API_Guid> list, GSHandle* out) {
  *out = HandleOfVector(list);
  return *out == nullptr ? APIERR_MEMFULL : NoError;
}

}  // namespace

// The out pointer is tested first and Live deals with a null target, so `*target` is dereferenced
// only once it is known to be good.
GSErrCode Impl_HostSolidGetOperators(AddOn& a, const API_Guid* target, GSHandle* operators) {
  if (operators == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, target);
  if (err != NoError) return err;
  std::vector<API_Guid> list;
  for (const SolidLink& l : a.host->model.Links().solidLinks)
    if (l.target == *target && IsLive(a.host->model, l.op)) list.push_back(l.op);
  return Answer(std::move(list), operators);
}

// The same store read from the other end: here the operator must be live and the targets are
// listed.
GSErrCode Impl_HostSolidGetTargets(AddOn& a, const API_Guid* op, GSHandle* targets) {
  if (targets == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, op);
  if (err != NoError) return err;
  std::vector<API_Guid> list;
  for (const SolidLink& l : a.host->model.Links().solidLinks)
    if (l.op == *op && IsLive(a.host->model, l.target)) list.push_back(l.target);
  return Answer(std::move(list), targets);
}

// Only the target has to be live. An operator that is unknown or gone simply has no link, and
// gives APIERR_LINKNOTEXIST instead of APIERR_BADID.
GSErrCode Impl_HostSolidLinkGetOperation(AddOn& a, const API_Guid* target, const API_Guid* op, Int32* operation) {
  if (op == nullptr || operation == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, target);
  if (err != NoError) return err;
  const SolidLink* l = FindSolid(a.host->model, *target, *op);
  if (l == nullptr) return APIERR_LINKNOTEXIST;
  *operation = l->operation;
  return NoError;
}

// Answers by the same rules as GetOperation; the flags come back as they were given at creation.
GSErrCode Impl_HostSolidLinkGetFlags(AddOn& a, const API_Guid* target, const API_Guid* op, UInt32* flags) {
  if (op == nullptr || flags == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, target);
  if (err != NoError) return err;
  const SolidLink* l = FindSolid(a.host->model, *target, *op);
  if (l == nullptr) return APIERR_LINKNOTEXIST;
  *flags = l->flags;
  return NoError;
}

GSErrCode Impl_HostSolidLinkCreate(AddOn& a, const API_Guid* target, const API_Guid* op, Int32 operation,
                                   UInt32 flags) {
  const Element* t = nullptr;
  const Element* o = nullptr;
  GSErrCode err = Live(*a.host, target, &t);
  // The operator is looked at only if the target passed, so with two bad elements the target's
  // error is reported.
  if (err == NoError) err = Live(*a.host, op, &o);
  if (err != NoError) return err;
  // An element cannot operate on itself, and both ends must be of a kind with a solid body.
  if (*target == *op || !KindOf(t->Type()).hasSolidBody || !KindOf(o->Type()).hasSolidBody || !KnownOperation(operation))
    return APIERR_BADPARS;
  // Taken out here so that the command does not depend on `t` once the model is open for change.
  const Int32 layer = t->rec.header().layer;
  return a.host->Modify("Solid operation", [&](Model& m) {
    // Only the target's layer is asked, since the target is the element that changes shape; the
    // operator's layer plays no part.
    GSErrCode check = LayerAllowsEdit(m, layer);
    if (check != NoError) return check;
    // An existing link is not updated. To change its operation or flags, remove it and create it
    // again.
    if (FindSolid(m, *target, *op) != nullptr) return APIERR_LINKEXIST;
    m.EditLinks().solidLinks.push_back(SolidLink{*target, *op, operation, flags});
    return NoError;
  });
}

// The ends need not be live here; whether the exact pair is linked decides the answer.
GSErrCode Impl_HostSolidLinkRemove(AddOn& a, const API_Guid* target, const API_Guid* op) {
  if (target == nullptr || op == nullptr) return APIERR_BADPARS;
  return a.host->Modify("Solid operation", [&](Model& m) {
    LinkStore& links = m.EditLinks();
    auto it = std::find_if(links.solidLinks.begin(), links.solidLinks.end(),
                           [&](const SolidLink& l) { return l.target == *target && l.op == *op; });
    if (it == links.solidLinks.end()) return APIERR_LINKNOTEXIST;
    // One erase is enough because a pair is stored once, and the remaining links keep their
    // creation order.
    links.solidLinks.erase(it);
    return NoError;
  });
}

// Links are followed one way: a link from A to B is listed for A and not for B.
GSErrCode Impl_HostElementLinkGetLinked(AddOn& a, const API_Guid* from, GSHandle* guids) {
  if (guids == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, from);
  if (err != NoError) return err;
  std::vector<API_Guid> list;
  for (const ElemLink& l : a.host->model.Links().elemLinks)
    if (l.from == *from && IsLive(a.host->model, l.to)) list.push_back(l.to);
  return Answer(std::move(list), guids);
}

// The value is the caller's own number, stored and returned without being interpreted.
GSErrCode Impl_HostElementLinkGetValue(AddOn& a, const API_Guid* from, const API_Guid* to, UInt32* value) {
  if (to == nullptr || value == nullptr) return APIERR_BADPARS;
  GSErrCode err = Live(*a.host, from);
  if (err != NoError) return err;
  const ElemLink* l = FindLink(a.host->model, *from, *to);
  if (l == nullptr) return APIERR_LINKNOTEXIST;
  *value = l->value;
  return NoError;
}

GSErrCode Impl_HostElementLinkCreate(AddOn& a, const API_Guid* from, const API_Guid* to, UInt32 value) {
  // No separate null test is needed: Live answers APIERR_BADPARS for a null pointer, and both
  // calls come before the GUIDs are compared.
  GSErrCode err = Live(*a.host, from);
  if (err == NoError) err = Live(*a.host, to);
  if (err != NoError) return err;
  if (*from == *to) return APIERR_BADPARS;
  return a.host->Modify("Link", [&](Model& m) {
    // Checked inside the command, next to the insertion, to keep one link per pair; the value
    // already stored stays. No layer is asked, unlike for a solid link.
    if (FindLink(m, *from, *to) != nullptr) return APIERR_LINKEXIST;
    m.EditLinks().elemLinks.push_back(ElemLink{*from, *to, value});
    return NoError;
  });
}

// Removes the link in the given direction only; one from `to` back to `from` stays.
GSErrCode Impl_HostElementLinkRemove(AddOn& a, const API_Guid* from, const API_Guid* to) {
  if (from == nullptr || to == nullptr) return APIERR_BADPARS;
  return a.host->Modify("Link", [&](Model& m) {
    LinkStore& links = m.EditLinks();
    auto it = std::find_if(links.elemLinks.begin(), links.elemLinks.end(),
                           [&](const ElemLink& l) { return l.from == *from && l.to == *to; });
    if (it == links.elemLinks.end()) return APIERR_LINKNOTEXIST;
    links.elemLinks.erase(it);
    return NoError;
  });
}

}  // namespace SpHost
