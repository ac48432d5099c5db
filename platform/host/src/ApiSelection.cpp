// Selection, marquee and groups.
//
// The selection is a list of live elements in the order they were selected; it is
// not part of the undo history. Changing it notifies the selection handlers once
// per call (or once per command when made inside one).
#include <algorithm>

#include "Api.hpp"
#include "ElementKinds.hpp"
#include "Neig.hpp"
#include "Primitives.hpp"

namespace SpHost {

namespace {
// A linear search is enough here; the selection stays a plain vector because the order of picking
// has to be kept.
bool Contains(const std::vector<API_Guid>& v, const API_Guid& g) { return std::find(v.begin(), v.end(), g) != v.end(); }
}  // namespace

// Looks the type up in a fixed list of pairs, since the codes follow no formula: type 4 gives 10,
// type 31 gives 57. A type without a pair, such as 27, gives 0.
Int32 NeigIdOfType(Int32 type) {
  static const Int32 table[][2] = {{1, 1},   {2, 5},   {3, 6},   {4, 10},  {5, 12},  {6, 13},  {7, 14},
                                   {8, 15},  {9, 17},  {10, 21}, {11, 27}, {12, 28}, {13, 29}, {14, 31},
                                   {15, 32}, {16, 33}, {17, 34}, {18, 38}, {19, 40}, {20, 42}, {21, 44},
                                   {22, 46}, {23, 48}, {24, 50}, {25, 51}, {26, 53}, {31, 57}, {32, 58},
                                   {47, 137}};
  for (const auto& row : table)
    if (row[0] == type) return row[1];
  return 0;
}

// Inverts NeigIdOfType by trying the types from 1 up to HostElemType::Last, so there is no second
// table to keep in step. Code 12 gives type 5; a nonzero code in no pair gives 0.
Int32 TypeOfNeigId(Int32 neigID) {
  for (Int32 t = 1; t <= HostElemType::Last; ++t)
    if (NeigIdOfType(t) == neigID) return t;
  return 0;
}

GSErrCode Impl_HostSelectionGet(AddOn& a, HostSelectionInfo* info, GSHandle* neigs, bool onlyEditable,
                                bool ignorePartial, Int32 reserved) {
  if (info == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  // Cleared before anything is filled in, so the marquee handle reads as null when there is no
  // marquee.
  std::memset(info, 0, sizeof *info);
  std::vector<API_Neig> list;
  Int32 editable = 0;
  for (const API_Guid& g : m.selection) {
    const Element* e = m.Find(g);
    // An entry whose element is gone or marked deleted gives no neig and does not count as
    // editable.
    if (e == nullptr || e->deleted) continue;
    bool canEdit = LayerAllowsEdit(m, e->rec.header().layer) == NoError;
    // Counted before the filter below, so the number of editable elements is the same whether or
    // not onlyEditable is set.
    editable += canEdit ? 1 : 0;
    if (onlyEditable && !canEdit) continue;
    API_Neig n{};
    n.neigID = NeigIdOfType(e->Type());
    n.guid = g;
    list.push_back(n);
  }
  // This is the length of the selection list, not of the returned neigs. With five live elements
  // selected, two of them on layers that forbid changes, onlyEditable returns three neigs while
  // sel_nElem is 5 and sel_nElemEdit is 3.
  info->sel_nElem = Int32(m.selection.size());
  info->sel_nElemEdit = editable;
  info->typeID = !m.selection.empty() ? HostSelType::Elements : m.marqueeType;
  // A marquee that has coordinates takes precedence over selected elements in typeID; the elements
  // are still counted and listed.
  if (m.marqueeType != HostSelType::Empty && !m.marquee.empty()) {
    info->typeID = m.marqueeType;
    info->marquee = HandleOfVector(m.marquee);
  }
  if (neigs != nullptr) {
    *neigs = HandleOfVector(list);
    if (*neigs == nullptr) return APIERR_MEMFULL;
  }
  // An empty selection is reported through the return code, but info and neigs have been filled by
  // then.
  return info->typeID == HostSelType::Empty ? APIERR_NOSEL : NoError;
}

// With add false the listed elements are taken out of the selection; neither mode replaces the
// selection as a whole.
GSErrCode Impl_HostSelectionSelect(AddOn& a, const API_Neig* neigs, Int32 count, bool add) {
  if (count < 0 || (count > 0 && neigs == nullptr)) return APIERR_BADPARS;
  return a.host->Select([&](Model& m) {
    // The whole list is checked before the first change, so one unknown or deleted element leaves
    // the selection as it was.
    for (Int32 i = 0; i < count; ++i) {
      const Element* e = m.Find(neigs[i].guid);
      if (e == nullptr) return APIERR_BADID;
      if (e->deleted) return APIERR_DELETED;
    }
    for (Int32 i = 0; i < count; ++i) {
      const API_Guid& g = neigs[i].guid;
      // An element already selected keeps its place in the order, and a GUID listed twice in one
      // call goes in once. Removing one that is not selected does nothing.
      if (add && !Contains(m.selection, g)) m.selection.push_back(g);
      if (!add) m.selection.erase(std::remove(m.selection.begin(), m.selection.end(), g), m.selection.end());
    }
    return NoError;
  });
}

GSErrCode Impl_HostSelectionClear(AddOn& a) {
  // Elements and marquee go in one Select call, after which Impl_HostSelectionGet reports
  // APIERR_NOSEL.
  return a.host->Select([&](Model& m) {
    m.selection.clear();
    m.marqueeType = HostSelType::Empty;
    m.marquee.clear();
    return NoError;
  });
}

GSErrCode Impl_ACAPI_Selection_SetMarquee(AddOn& a, HostSelectionInfo* info) {
  std::vector<API_Coord> coords;
  // A null info or the type Empty removes the marquee: coords stays empty and skips the checks
  // below.
  Int32 type = info == nullptr ? HostSelType::Empty : info->typeID;
  if (info != nullptr && type != HostSelType::Empty) {
    // The range test relies on the marquee types being numbered without gaps from MarqueePoly to
    // MarqueeRotBox.
    if (type < HostSelType::MarqueePoly || type > HostSelType::MarqueeRotBox) return APIERR_BADPARS;
    if (!VectorOfHandle(info->marquee, coords) || coords.size() < 2) return APIERR_BADPOLY;
  }
  // The model is touched after the checks have passed, so a rejected call keeps the previous
  // marquee.
  Model& m = a.host->model;
  m.marqueeType = type;
  m.marquee = std::move(coords);
  return NoError;
}

GSErrCode Impl_HostGroupCreate(AddOn& a, const API_Guid* guids, Int32 count, API_Guid* groupGuid,
                               const API_Guid* parentGroup) {
  if (guids == nullptr || count <= 0 || groupGuid == nullptr) return APIERR_BADPARS;
  API_Guid made{};
  GSErrCode err = a.host->Modify("Group", [&](Model& m) {
    // Members and parent are checked before any element is replaced, so a failure leaves no
    // half-made group.
    for (Int32 i = 0; i < count; ++i) {
      const Element* e = m.Find(guids[i]);
      if (e == nullptr) return APIERR_BADID;
      if (e->deleted) return APIERR_DELETED;
    }
    // A null parent GUID counts as no parent, just like a null pointer; any other must name an
    // existing group.
    if (parentGroup != nullptr && !IsNullGuid(*parentGroup) && m.Links().groups.count(GS::Guid(*parentGroup)) == 0)
      return APIERR_BADID;
    Group g;
    g.guid = m.NewGuid();
    if (parentGroup != nullptr) g.parent = *parentGroup;
    for (Int32 i = 0; i < count; ++i) {
      // The element is copied, changed and handed to Replace instead of being edited in place.
      // Membership is kept on both sides: the GUID in the element's header and the list in the
      // group.
      Element e = *m.Find(guids[i]);
      e.rec.header().groupGuid = g.guid;
      m.Replace(std::move(e));
      g.members.push_back(guids[i]);
    }
    made = g.guid;
    m.EditLinks().groups[GS::Guid(g.guid)] = g;
    return NoError;
  });
  // The new GUID travels through a local, so the caller's variable is left alone when the command
  // fails.
  if (err == NoError) *groupGuid = made;
  return err;
}

namespace {
// NoError when every listed element is live; with `editable` also not reserved by
// another member and on a layer that allows changes.
GSErrCode AllLive(const HostImpl& h, const Model& m, const API_Guid* guids, Int32 count, bool editable) {
  for (Int32 i = 0; i < count; ++i) {
    const Element* e = m.Find(guids[i]);
    if (e == nullptr) return APIERR_BADID;
    if (e->deleted) return APIERR_DELETED;
    if (!editable) continue;
    // The reservation is tested before the layer, so an element that fails both reports the
    // reservation's code.
    if (GSErrCode mine = h.Reservation(guids[i]); mine != NoError) return mine;
    if (GSErrCode layer = LayerAllowsEdit(m, e->rec.header().layer); layer != NoError) return layer;
  }
  return NoError;
}
}  // namespace

GSErrCode Ungroup(HostImpl& h, const API_Guid* guids, Int32 count) {
  if (count < 0 || (count > 0 && guids == nullptr)) return APIERR_BADPARS;
  return h.Modify("Ungroup", [&](Model& m) {
    // Checking the full list first lets the loop below use the result of Find without a null test.
    if (GSErrCode err = AllLive(h, m, guids, count, false); err != NoError) return err;
    LinkStore& links = m.EditLinks();
    for (Int32 i = 0; i < count; ++i) {
      const Element* cur = static_cast<const Model&>(m).Find(guids[i]);
      // Taken by value because it is still needed after Replace has put another record in the
      // element's place.
      const API_Guid group = cur->rec.header().groupGuid;
      // Elements outside any group are passed over. This also covers a GUID listed twice: its
      // second turn finds the group already cleared.
      if (IsNullGuid(group)) continue;
      Element e = *cur;
      e.rec.header().groupGuid = API_Guid{};
      m.Replace(std::move(e));
      auto it = links.groups.find(GS::Guid(group));
      if (it == links.groups.end()) continue;
      auto& members = it->second.members;
      members.erase(std::remove(members.begin(), members.end(), guids[i]), members.end());
      // An emptied group stays while another group names it as parent, since erasing it would
      // leave that parent GUID pointing nowhere. Ungrouping A from {A, B} leaves {B}; ungrouping
      // both erases the group if it has no child group.
      const bool isParent = std::any_of(links.groups.begin(), links.groups.end(),
                                        [&](const auto& g) { return g.second.parent == group; });
      if (members.empty() && !isParent) links.groups.erase(it);
    }
    return NoError;
  });
}

GSErrCode BringToFront(HostImpl& h, const API_Guid* guids, Int32 count) {
  if (count < 0 || (count > 0 && guids == nullptr)) return APIERR_BADPARS;
  return h.Modify("Bring to front", [&](Model& m) {
    if (GSErrCode err = AllLive(h, m, guids, count, true); err != NoError) return err;
    for (Int32 i = 0; i < count; ++i) {
      const Element* cur = static_cast<const Model&>(m).Find(guids[i]);
      const ElementKind& kind = KindOf(cur->Type());
      // The field is found by name in the kind's field table, so one loop serves different record
      // layouts; an element whose kind has no such field is left unchanged.
      for (int f = 0; f < kind.fieldCount; ++f) {
        // An element already at the front is not replaced.
        if (std::strcmp(kind.fields[f].name, "drwIndex") != 0 || cur->rec.At(kind.fields[f].offset) == kOrderFront)
          continue;
        Element e = *cur;
        // The order index is a single byte at the field's offset, hence the request for offset + 1
        // bytes to bring it within range.
        e.rec.Bytes(size_t(kind.fields[f].offset) + 1)[kind.fields[f].offset] = kOrderFront;
        m.Replace(std::move(e));
        // Leaving the loop here also keeps cur from being read after Replace.
        break;
      }
    }
    return NoError;
  });
}

GSErrCode Impl_HostGroupGetElements(AddOn& a, const API_Guid* groupGuid, GSHandle* guids) {
  if (groupGuid == nullptr || guids == nullptr) return APIERR_BADPARS;
  auto it = a.host->model.Links().groups.find(GS::Guid(*groupGuid));
  if (it == a.host->model.Links().groups.end()) return APIERR_BADID;
  std::vector<API_Guid> live;
  for (const API_Guid& g : it->second.members) {
    const Element* e = a.host->model.Find(g);
    // Members deleted since the group was made stay in its list and are filtered out on reading.
    if (e != nullptr && !e->deleted) live.push_back(g);
  }
  *guids = HandleOfVector(live);
  return *guids == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostGroupGetParent(AddOn& a, const API_Guid* groupGuid, API_Guid* parent) {
  if (groupGuid == nullptr || parent == nullptr) return APIERR_BADPARS;
  auto it = a.host->model.Links().groups.find(GS::Guid(*groupGuid));
  if (it == a.host->model.Links().groups.end()) return APIERR_BADID;
  *parent = it->second.parent;
  return NoError;
}

}  // namespace SpHost
