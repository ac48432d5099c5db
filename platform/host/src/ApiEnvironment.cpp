// Selector calls: environment, database, interaction, utility, commands and element
// tools, undoable commands, undo and redo, resource strings and the add-on's location.
//
// Each selector documents its parameters at its case. Selectors this stand-in
// does not know answer APIERR_NOTSUPPORTED; requests that would act on a user
// interface the stand-in does not have (rebuild, redraw, rubber lines, tool
// choice) are recorded and answered with success.
#include <algorithm>
#include <cstdio>

#include "Api.hpp"
#include "Bounds.hpp"
#include "Capture.hpp"
#include "Hotspots.hpp"
#include "GSRoot/UniString.hpp"
#include "Neig.hpp"

namespace SpHost {

std::string SelText(UInt32 s) {
  char t[5] = {char(s >> 24), char(s >> 16), char(s >> 8), char(s), 0};
  return t;
}

namespace {

void Record(HostImpl& h, UInt32 selector, std::vector<double> values = {}) {
  h.recordings.push_back({SelText(selector), std::move(values)});
}

void CopyText(const std::string& text, char* buffer, Int32 size) {
  if (buffer == nullptr || size <= 0) return;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The database a request names: the floor plan by type alone (its GUID is not
// checked), 3D by type alone, every other type by type and GUID among the model's
// databases. False when the model has no such database.
bool ResolveDatabase(const Model& m, const HostDatabaseInfo& want, HostDatabaseInfo& out) {
  if (want.typeID == HostDatabaseType::ThreeD) {
    out = HostDatabaseInfo{};
    out.typeID = HostDatabaseType::ThreeD;
    const char16_t name[] = u"3D";
    std::memcpy(out.name, name, sizeof name);
    return true;
  }
  const HostDatabaseInfo* d = m.FindDatabase(want.typeID, want.databaseUnId);
  if (d == nullptr) return false;
  out = *d;
  return true;
}

// Makes a database current; its window becomes the current window.
GSErrCode SwitchDatabase(Model& m, const HostDatabaseInfo& want) {
  HostDatabaseInfo target{};
  if (!ResolveDatabase(m, want, target)) return APIERR_BADDATABASE;
  m.currentDatabase = target;
  m.windowType = target.typeID;
  return NoError;
}

GSHandle DatabaseIds(const Model& m, Int32 typeID) {
  std::vector<API_Guid> ids;
  for (const HostDatabaseInfo& d : m.databases)
    if (d.typeID == typeID) ids.push_back(d.databaseUnId);
  return HandleOfVector(ids);
}

GSErrCode StoryInfo(const Model& m, HostStoryInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  std::memset(info, 0, sizeof *info);
  std::vector<HostStoryRecord> recs;
  Int16 first = 0, last = -1;
  for (const Story& s : m.stories) {
    HostStoryRecord r{};
    r.index = s.index;
    r.level = s.level;
    r.height = s.height;
    std::memcpy(r.uName, s.name.data(), std::min<size_t>(s.name.size(), 63) * sizeof(char16_t));
    recs.push_back(r);
    first = recs.size() == 1 ? s.index : std::min(first, s.index);
    last = std::max(last, s.index);
  }
  info->firstStory = first;
  info->lastStory = last;
  info->actStory = m.currentStory;
  info->data = HandleOfVector(recs);
  return info->data == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode StoryCommand(HostImpl& h, const HostStoryCmd* cmd) {
  if (cmd == nullptr) return APIERR_BADPARS;
  switch (cmd->action) {
    case 0:
      if (h.model.FindStory(cmd->index) == nullptr) return APIERR_BADINDEX;
      h.model.currentStory = cmd->index;
      return NoError;
    case 1:  // a new story above the highest
      return h.Modify("New story", [&](Model& m) {
        Story s;
        const Story& top = *std::max_element(m.stories.begin(), m.stories.end(),
                                             [](const Story& a, const Story& b) { return a.index < b.index; });
        s.index = Int16(top.index + 1);
        s.level = cmd->level != 0.0 ? cmd->level : top.level + top.height;
        s.height = cmd->height > 0.0 ? cmd->height : top.height;
        s.name = u"Story " + std::u16string(1, char16_t(u'0' + (s.index % 10)));
        m.stories.push_back(s);
        return NoError;
      });
    case 2:  // deleting a story that holds live elements is refused
      return h.Modify("Delete story", [&](Model& m) {
        if (m.stories.size() <= 1 || m.FindStory(cmd->index) == nullptr) return APIERR_BADINDEX;
        for (const Element& e : m.Elements())
          if (!e.deleted && e.rec.header.floorInd == cmd->index) return APIERR_REFUSEDCMD;
        m.stories.erase(std::remove_if(m.stories.begin(), m.stories.end(),
                                       [&](const Story& s) { return s.index == cmd->index; }),
                        m.stories.end());
        if (m.currentStory == cmd->index) m.currentStory = m.stories.front().index;
        return NoError;
      });
    default:
      return APIERR_BADPARS;
  }
}

GSErrCode Prefs(const Model& m, HostPrefs* prefs, const Int32* kind) {
  if (prefs == nullptr || kind == nullptr) return APIERR_BADPARS;
  std::memset(prefs, 0, sizeof *prefs);
  switch (*kind) {
    case HostPrefsKind::WorkingUnits:
      *prefs = m.workingUnits;
      return NoError;
    case HostPrefsKind::Dimensions:
      *prefs = m.dimensionUnits;
      return NoError;
    case HostPrefsKind::CalcUnits:
      *prefs = m.calcUnits;
      return NoError;
    case HostPrefsKind::RefLevels:
      *prefs = m.refLevels;
      return NoError;
    case HostPrefsKind::FloorPlanCut: {
      const Story* s = m.FindStory(m.currentStory);
      prefs->floorPlanCut.cutPlaneHeight = 1.1;
      prefs->floorPlanCut.topLevel = s != nullptr ? s->height : 3.0;
      prefs->floorPlanCut.bottomLevel = 0.0;
      return NoError;
    }
    default:
      return APIERR_BADPARS;
  }
}

GSErrCode ProjectInfo(const HostImpl& h, HostProjectInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  std::memset(info, 0, sizeof *info);
  info->untitled = h.projectPath.empty() ? 1 : 0;
  CopyText(h.projectPath, info->projectPath, Int32(sizeof info->projectPath));
  const std::u16string& name = h.model.projectName;
  std::memcpy(info->projectName, name.data(), std::min<size_t>(name.size(), 255) * sizeof(char16_t));
  return NoError;
}

void WindowInfo(const Model& m, HostWindowInfo* w) {
  std::memset(w, 0, sizeof *w);
  w->typeID = m.windowType;
  w->databaseUnId = m.currentDatabase.databaseUnId;
}

}  // namespace

GSErrCode Impl_HostGetHostVersion(AddOn& a, Int32* version) {
  if (version == nullptr) return APIERR_BADPARS;
  *version = 24;
  return NoError;
}

GSErrCode Impl_ACAPI_CallUndoableCommand(AddOn& a, const char* undoName, HostCommandFn command, void* userData) {
  if (command == nullptr) return APIERR_BADPARS;
  return a.host->Run(undoName != nullptr ? undoName : "", [&](Model&) { return command(userData); }, false);
}

GSErrCode Impl_HostUndo(AddOn& a, Int32 steps) {
  for (Int32 i = 0; i < std::max(steps, 1); ++i) {
    GSErrCode err = a.host->Undo();
    if (err != NoError) return err;
  }
  return NoError;
}

GSErrCode Impl_HostRedo(AddOn& a, Int32 steps) {
  for (Int32 i = 0; i < std::max(steps, 1); ++i) {
    GSErrCode err = a.host->Redo();
    if (err != NoError) return err;
  }
  return NoError;
}

GSErrCode Impl_HostEnvironment(AddOn& a, UInt32 selector, void* par1, void* par2, void* par3) {
  HostImpl& h = *a.host;
  switch (selector) {
    case Sel("GSTO"):  // par1: HostStoryInfo* out; the caller frees its data handle
      return StoryInfo(h.model, static_cast<HostStoryInfo*>(par1));
    case Sel("CSTO"):  // par1: const HostStoryCmd*
      return StoryCommand(h, static_cast<const HostStoryCmd*>(par1));
    case Sel("GPRF"):  // par1: HostPrefs* out, par2: const Int32* kind (0, 1, 2, 3, 9)
      return Prefs(h.model, static_cast<HostPrefs*>(par1), static_cast<const Int32*>(par2));
    case Sel("ISSG"):  // par1: bool* out: groups suspended
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<bool*>(par1) = h.model.suspendGroups;
      return NoError;
    case Sel("PROJ"):  // par1: HostProjectInfo* out
      return ProjectInfo(h, static_cast<HostProjectInfo*>(par1));
    case Sel("STBX"):  // par1: const Int32* element type of the tool to make active
      if (par1 == nullptr) return APIERR_BADPARS;
      h.activeTool = *static_cast<const Int32*>(par1);
      Record(h, selector, {double(h.activeTool)});
      return NoError;
    case Sel("GWIN"):  // par1: HostWindowInfo* out
      if (par1 == nullptr) return APIERR_BADPARS;
      WindowInfo(h.model, static_cast<HostWindowInfo*>(par1));
      return NoError;
    default:
      return APIERR_NOTSUPPORTED;
  }
}

GSErrCode Impl_HostDatabase(AddOn& a, UInt32 selector, void* par1, void* par2, void* par3) {
  HostImpl& h = *a.host;
  Model& m = h.model;
  switch (selector) {
    case Sel("GDAT"):  // par1: HostDatabaseInfo* out
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<HostDatabaseInfo*>(par1) = m.currentDatabase;
      return NoError;
    case Sel("CDAT"):  // par1: const HostDatabaseInfo* (type, and GUID unless floor plan or 3D)
      if (par1 == nullptr) return APIERR_BADPARS;
      return SwitchDatabase(m, *static_cast<const HostDatabaseInfo*>(par1));
    case Sel("GDBI"): {  // par1: HostDatabaseInfo* in (databaseUnId) / out
      if (par1 == nullptr) return APIERR_BADPARS;
      auto* info = static_cast<HostDatabaseInfo*>(par1);
      for (const HostDatabaseInfo& d : m.databases)
        if (d.databaseUnId == info->databaseUnId) {
          *info = d;
          return NoError;
        }
      return APIERR_BADDATABASE;
    }
    case Sel("GMDI"):    // par1: GSHandle* out: database IDs (API_Guid) of master layouts
    case Sel("GLDI"): {  // ... of layouts, in creation order
      if (par1 == nullptr) return APIERR_BADPARS;
      Int32 type = selector == Sel("GLDI") ? HostDatabaseType::Layout : HostDatabaseType::MasterLayout;
      *static_cast<GSHandle*>(par1) = DatabaseIds(m, type);
      return *static_cast<GSHandle*>(par1) == nullptr ? APIERR_MEMFULL : NoError;
    }
    case Sel("GWIN"):
      if (par1 == nullptr) return APIERR_BADPARS;
      WindowInfo(m, static_cast<HostWindowInfo*>(par1));
      return NoError;
    case Sel("CABO"): {  // par1: const HostElementHeader*, par2: API_Box3D* out
      if (par1 == nullptr || par2 == nullptr) return APIERR_BADPARS;
      const Element* e = m.Find(static_cast<const HostElementHeader*>(par1)->guid);
      if (e == nullptr) return APIERR_BADID;
      if (e->deleted) return APIERR_DELETED;
      return ElementBounds(m, *e, *static_cast<API_Box3D*>(par2)) ? NoError : APIERR_GENERAL;
    }
    case Sel("GSCL"):  // par1: double* out
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<double*>(par1) = h.drawingScale;
      return NoError;
    case Sel("GEIS"): {  // par1: const API_Guid*, par2: GS::UniString* out (empty without ID text)
      if (par1 == nullptr || par2 == nullptr) return APIERR_BADPARS;
      const Element* e = m.Find(*static_cast<const API_Guid*>(par1));
      if (e == nullptr) return APIERR_BADID;
      *static_cast<GS::UniString*>(par2) = GS::UniString(e->memo.idText.c_str(), UIndex(e->memo.idText.size()));
      return NoError;
    }
    case Sel("GGRI"):  // par1: HostGridRecord* out
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<HostGridRecord*>(par1) = m.grid;
      return NoError;
    case Sel("GZOM"):  // par1: API_Box* out: the floor plan's visible box
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<API_Box*>(par1) = m.zoom;
      return NoError;
    case Sel("SZOM"): {  // par1: const API_Box*: shows that box (taken as given)
      if (par1 == nullptr) return APIERR_BADPARS;
      const API_Box& box = *static_cast<const API_Box*>(par1);
      if (!(box.xMin < box.xMax && box.yMin < box.yMax)) return APIERR_BADPARS;
      m.zoom = box;
      Record(h, selector, {box.xMin, box.yMin, box.xMax, box.yMax});
      return NoError;
    }
    case Sel("RBDB"):  // rebuilds the current database's view: no screen to act on
      Record(h, selector);
      return NoError;
    case Sel("GOFS"):  // par1: API_Coord3D* out: the user origin's offset
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<API_Coord3D*>(par1) = m.originOffset;
      return NoError;
    case Sel("GLCO"):  // par1: API_Coord3D* out: the user origin
      if (par1 == nullptr) return APIERR_BADPARS;
      *static_cast<API_Coord3D*>(par1) = API_Coord3D{0.0, 0.0, 0.0};
      return NoError;
    case Sel("BIDF"):  // par1: const double* drawing scale: new 2D elements go into a drawing (Capture.hpp)
      return BeginCapture(h, static_cast<const double*>(par1));
    case Sel("EIDF"):  // par1: GSHandle* out drawing data, par2: API_Box* out extent (may be null)
      return EndCapture(h, static_cast<GSHandle*>(par1), static_cast<API_Box*>(par2));
    default:
      return APIERR_NOTSUPPORTED;
  }
}

GSErrCode Impl_HostInteraction(AddOn& a, UInt32 selector, void* par1, void* par2, void* par3) {
  HostImpl& h = *a.host;
  switch (selector) {
    case Sel("IPOI"): {  // par1: HostGetPointRecord* (prompt in, pos out); APIERR_CANCEL without a click
      if (par1 == nullptr) return APIERR_BADPARS;
      auto* rec = static_cast<HostGetPointRecord*>(par1);
      Record(h, selector);
      API_Coord3D p{};
      std::string prompt(rec->prompt, strnlen(rec->prompt, sizeof rec->prompt));
      if (!h.services.nextClick || !h.services.nextClick(false, prompt, p)) return APIERR_CANCEL;
      rec->pos = p;
      std::memset(&rec->neig, 0, sizeof rec->neig);
      return NoError;
    }
    case Sel("ILIN"): {  // par1: HostGetLineRecord* (startCoord in, pos out)
      if (par1 == nullptr) return APIERR_BADPARS;
      auto* rec = static_cast<HostGetLineRecord*>(par1);
      API_Coord3D p{};
      std::string prompt(rec->prompt, strnlen(rec->prompt, sizeof rec->prompt));
      if (!h.services.nextClick || !h.services.nextClick(true, prompt, p)) return APIERR_CANCEL;
      rec->pos = p;
      if (h.services.rubberLine) h.services.rubberLine(rec->startCoord, p);
      Record(h, selector, {rec->startCoord.x, rec->startCoord.y, rec->startCoord.z, p.x, p.y, p.z});
      return NoError;
    }
    case Sel("DRLI"): {  // par1: const HostRubberLine*: recorded
      if (par1 == nullptr) return APIERR_BADPARS;
      const auto* l = static_cast<const HostRubberLine*>(par1);
      if (h.services.rubberLine) h.services.rubberLine(l->c1, l->c2);
      Record(h, selector, {l->c1.x, l->c1.y, l->c1.z, l->c2.x, l->c2.y, l->c2.z});
      return NoError;
    }
    case Sel("INCA"):
    case Sel("SUCC"):
      Record(h, selector);
      return NoError;
    default:
      return APIERR_NOTSUPPORTED;
  }
}

GSErrCode Impl_HostUtility(AddOn& a, UInt32 selector, void* par1, void* par2, void* par3) {
  const Model& m = a.host->model;
  switch (selector) {
    case Sel("NTOE"):  // par1: const Int32* neighbour type, par2: Int32* out element type
      if (par1 == nullptr || par2 == nullptr) return APIERR_BADPARS;
      *static_cast<Int32*>(par2) = TypeOfNeigId(*static_cast<const Int32*>(par1));
      return *static_cast<Int32*>(par2) == 0 ? APIERR_BADPARS : NoError;
    case Sel("NTOC"): {  // par1: const API_Neig*, par2: API_Coord3D* out: the hotspot the neighbour names
      if (par1 == nullptr || par2 == nullptr) return APIERR_BADPARS;
      const auto* neig = static_cast<const API_Neig*>(par1);
      const Element* e = m.Find(neig->guid);
      if (e == nullptr || e->deleted) return APIERR_BADID;
      std::vector<HostElemHotspot> spots = ElementHotspots(m, *e);
      if (spots.empty()) return APIERR_GENERAL;
      Int32 i = neig->inIndex >= 1 && neig->inIndex <= Int32(spots.size()) ? neig->inIndex : 1;
      *static_cast<API_Coord3D*>(par2) = spots[size_t(i - 1)].coord;
      return NoError;
    }
    case Sel("GATS"): {  // par1: GSHandle* out: "key\0value\0..." (null: none), par2: const Int32* kind (7)
      if (par1 == nullptr) return APIERR_BADPARS;
      auto* out = static_cast<GSHandle*>(par1);
      *out = nullptr;
      std::vector<char> all;
      for (const std::vector<char>& e : m.AddOns().autoTexts) all.insert(all.end(), e.begin(), e.end());
      if (all.empty()) return NoError;
      *out = HandleOfVector(all);
      return *out == nullptr ? APIERR_MEMFULL : NoError;
    }
    default:
      return APIERR_NOTSUPPORTED;
  }
}

GSErrCode Impl_HostDoCommand(AddOn& a, UInt32 selector, void* par1, void* par2, void* par3) {
  HostImpl& h = *a.host;
  if (selector == Sel("CHWD")) {  // par1: const Int32* window type, par2: const API_Guid* database (views)
    if (par1 == nullptr) return APIERR_BADPARS;
    HostDatabaseInfo want{};
    want.typeID = *static_cast<const Int32*>(par1);
    if (par2 != nullptr) want.databaseUnId = *static_cast<const API_Guid*>(par2);
    if (SwitchDatabase(h.model, want) != NoError) return APIERR_BADWINDOW;
    Record(h, selector, {double(want.typeID)});
    return NoError;
  }
  Record(h, selector);  // 'RBLD', 'RDRW', 'SS3D', ...: no screen to act on
  return NoError;
}

GSErrCode Impl_HostElementTool(AddOn& a, const API_Guid* guids, Int32 count, UInt32 selector, void* par) {
  HostImpl& h = *a.host;
  if (selector == Sel("SUSP")) {  // toggles the suspend-groups mode
    h.model.suspendGroups = !h.model.suspendGroups;
    return NoError;
  }
  if (selector == Sel("UGRP")) {  // the elements leave their groups; recorded as well
    Record(h, selector);
    return Ungroup(h, guids, count);
  }
  Record(h, selector);
  return NoError;
}

GSErrCode Impl_HostLoadIndexedString(AddOn& a, Int32 resModule, Int32 listId, Int32 index, char* buffer,
                                     Int32 bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return APIERR_BADPARS;
  buffer[0] = '\0';
  std::string text;
  if (!a.host->services.loadString || !a.host->services.loadString(listId, index, text)) return APIERR_BADINDEX;
  CopyText(text, buffer, bufferSize);
  return NoError;
}

GSErrCode Impl_HostResourceModule(AddOn& a, Int32* resModule) {
  if (resModule == nullptr) return APIERR_BADPARS;
  *resModule = 1;
  return NoError;
}

GSErrCode Impl_HostAddOnLocation(AddOn& a, char* pathUtf8, Int32 bufferSize) {
  if (pathUtf8 == nullptr || bufferSize <= 0) return APIERR_BADPARS;
  pathUtf8[0] = '\0';
  if (!a.host->services.addOnLocation) return APIERR_GENERAL;
  std::string path = a.host->services.addOnLocation();
  if (path.size() >= size_t(bufferSize)) return APIERR_BADPARS;
  CopyText(path, pathUtf8, bufferSize);
  return NoError;
}

}  // namespace SpHost
