// Selector calls: environment, database, interaction, utility, commands and element
// tools, undoable commands, undo and redo, resource strings and the add-on's location.
//
// The requests of HostEnvironment, HostDatabase, HostInteraction, HostUtility and
// HostDoCommand are listed with their parameters in HostAPI/Selectors.def; each
// Impl_<entry>_<name> here is reached through the dispatch generated from it
// (Requests.cpp). Requests that would act on a user interface the stand-in does
// not have (rebuild, redraw, rubber lines, tool choice) are recorded and answered
// with success.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "Api.hpp"
#include "Bounds.hpp"
#include "Capture.hpp"
#include "ElementIndexes.hpp"
#include "Hotspots.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"
#include "Neig.hpp"
#include "SpHost/PlanLook.hpp"

namespace SpHost {

// Unpacks the code from its highest byte down, so 0x53544258 becomes "STBX". The fifth, zero byte
// ends the text; a zero byte inside the code would cut it short there.
std::string SelText(UInt32 s) {
  char t[5] = {char(s >> 24), char(s >> 16), char(s >> 8), char(s), 0};
  return t;
}

namespace {

// Appends one entry to the host's recordings, so their order is the order of the calls. Values are
// held as doubles, which is why callers widen integers before passing them.
void Record(HostImpl& h, UInt32 selector, std::vector<double> values = {}) {
  h.recordings.push_back({SelText(selector), std::move(values)});
}

// Copies as much of the text as fits and terminates it. A null buffer or a size of zero or less is
// left alone without an error, so callers that need one check first.
void CopyText(const std::string& text, char* buffer, Int32 size) {
  if (buffer == nullptr || size <= 0) return;
  // One byte is kept back for the terminator: "abcdef" into a buffer of 4 copies 3 bytes and gives
  // "abc". The cut counts bytes, not characters.
  size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The database a request names: the floor plan by type alone (its GUID is not
// checked), 3D by type alone, every other type by type and GUID among the model's
// databases. False when the model has no such database.
bool ResolveDatabase(const Model& m, const HostDatabaseInfo& want, HostDatabaseInfo& out) {
  if (want.typeID == HostDatabaseType::ThreeD) {
    // The 3D database is built here instead of being looked up, so its GUID stays zero and it
    // resolves even when the model's list has no such entry.
    out = HostDatabaseInfo{};
    out.typeID = HostDatabaseType::ThreeD;
    const char16_t name[] = u"3D";
    // sizeof takes in the literal's terminator, so three units are copied and the name ends
    // properly.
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
  // The request is resolved into a local first, so a database that cannot be found leaves both the
  // current database and the window type as they were. The two are set together because the window
  // queries read both.
  HostDatabaseInfo target{};
  if (!ResolveDatabase(m, want, target)) return APIERR_BADDATABASE;
  m.currentDatabase = target;
  m.windowType = target.typeID;
  return NoError;
}

// GUIDs come out in the order of the model's database list. Callers read a null handle as a lack
// of memory.
GSHandle DatabaseIds(const Model& m, Int32 typeID) {
  std::vector<API_Guid> ids;
  for (const HostDatabaseInfo& d : m.databases)
    if (d.typeID == typeID) ids.push_back(d.databaseUnId);
  return HandleOfVector(ids);
}

// Builds one record per story in the model's own order, plus the lowest and highest index. The
// records go out in info->data as a new handle, which nothing here keeps hold of.
GSErrCode StoryInfo(const Model& m, HostStoryInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  std::memset(info, 0, sizeof *info);
  std::vector<HostStoryRecord> recs;
  // With no stories the range stays 0 to -1, which reads as empty.
  Int16 first = 0, last = -1;
  for (const Story& s : m.stories) {
    HostStoryRecord r{};
    r.index = s.index;
    r.level = s.level;
    r.height = s.height;
    // A name longer than 63 units is cut. The record starts out zeroed, so a shorter name is
    // followed by zeros.
    std::memcpy(r.uName, s.name.data(), std::min<size_t>(s.name.size(), 63) * sizeof(char16_t));
    recs.push_back(r);
    // The first story seen replaces the starting 0; otherwise a project with stories 2 and 3 would
    // report 0 as its lowest.
    first = recs.size() == 1 ? s.index : std::min(first, s.index);
    last = std::max(last, s.index);
  }
  info->firstStory = first;
  info->lastStory = last;
  info->actStory = m.currentStory;
  info->data = HandleOfVector(recs);
  // The range and the current story are already filled in when the handle fails, so the caller
  // must go by the return code and not by the fields.
  return info->data == nullptr ? APIERR_MEMFULL : NoError;
}

// Choosing the current story writes straight to the model, while adding and deleting run as named
// steps inside Modify and return their code through it. Where a step can refuse, its checks come
// before its first change, so a refusal leaves the stories untouched.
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
        // This is a reference into the vector that grows below. Everything taken from it must be
        // read before push_back, which may move the stories in memory.
        const Story& top = *std::max_element(m.stories.begin(), m.stories.end(),
                                             [](const Story& a, const Story& b) { return a.index < b.index; });
        s.index = Int16(top.index + 1);
        // A level of zero counts as not given, and the new story then starts where the top one
        // ends: a top story at 2.8 with height 2.8 puts it at 5.6. A height of zero or less takes
        // over the top story's height.
        s.level = cmd->level != 0.0 ? cmd->level : top.level + top.height;
        s.height = cmd->height > 0.0 ? cmd->height : top.height;
        s.name = u"Story " + std::u16string(1, char16_t(u'0' + (s.index % 10)));
        m.stories.push_back(s);
        return NoError;
      });
    case 3:  // a new story below the lowest, which the request names
      return h.Modify("New story", [&](Model& m) {
        // As a reference into the story vector, this holds only until the insert at the end of the
        // step, so the new story is completed before that.
        const Story& bottom = *std::min_element(m.stories.begin(), m.stories.end(),
                                                [](const Story& a, const Story& b) { return a.index < b.index; });
        // The lowest possible index is refused because the next one down would not fit in 16 bits.
        if (cmd->index != bottom.index || bottom.index == INT16_MIN) return APIERR_BADINDEX;
        // The finiteness tests keep NaN and infinity out of the stored levels. A height of zero
        // passes, since it stands for "not given".
        if (!std::isfinite(cmd->level) || !std::isfinite(cmd->height) || cmd->height < 0.0) return APIERR_BADPARS;
        Story s;
        s.index = Int16(bottom.index - 1);
        s.height = cmd->height > 0.0 ? cmd->height : bottom.height;
        // The height must be settled first, because the default level hangs down from the bottom
        // story: with that story at 0 and a height of 3, the new one lies at -3.
        s.level = cmd->level != 0.0 ? cmd->level : bottom.level - s.height;
        // The array's size in units bounds the scan for the terminator, so a name without one is
        // never read past its end.
        const size_t units = sizeof cmd->uName / sizeof cmd->uName[0];
        size_t n = 0;
        while (n < units && cmd->uName[n] != 0) ++n;
        if (n == units) return APIERR_BADPARS;  // an unterminated name
        // An empty name gets one made from the new index, so a story added below story 0 is called
        // "Story -1".
        s.name = n > 0 ? std::u16string(cmd->uName, n) : GS::ToUtf16("Story " + std::to_string(s.index), CC_UTF8);
        // Stories stay in ascending order of their indices, as the story settings list them.
        m.stories.insert(m.stories.begin(), s);
        return NoError;
      });
    case 2:  // deleting a story that holds live elements is refused
      return h.Modify("Delete story", [&](Model& m) {
        // The last remaining story cannot be deleted, which also guarantees that a first story
        // exists when the current one has to be replaced below.
        if (m.stories.size() <= 1 || m.FindStory(cmd->index) == nullptr) return APIERR_BADINDEX;
        // Deleted elements stay in the model's list with a flag set, so they are passed over here
        // and do not hold the story.
        for (const Element& e : m.Elements())
          if (!e.deleted && e.rec.header().floorInd == cmd->index) return APIERR_REFUSEDCMD;
        m.stories.erase(std::remove_if(m.stories.begin(), m.stories.end(),
                                       [&](const Story& s) { return s.index == cmd->index; }),
                        m.stories.end());
        // If the current story was the one removed, the first in the list takes its place, so the
        // current index does not point at a story that is gone.
        if (m.currentStory == cmd->index) m.currentStory = m.stories.front().index;
        return NoError;
      });
    default:
      return APIERR_BADPARS;
  }
}

// The kind decides which preferences the caller gets back. The record is zeroed before the kind is
// looked at, so an unknown kind returns an error with the record cleared.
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
    // These values are put together here, not read from stored preferences: the cut plane is fixed
    // at 1.1 and the top is the current story's height, or 3.0 when that story cannot be found.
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
  // An empty path is what marks a project as untitled; no separate flag is kept for it.
  info->untitled = h.projectPath.empty() ? 1 : 0;
  CopyText(h.projectPath, info->projectPath, Int32(sizeof info->projectPath));
  const std::u16string& name = h.model.projectName;
  // At most 255 units are copied, and the zeroed record supplies the zeros after a shorter name.
  std::memcpy(info->projectName, name.data(), std::min<size_t>(name.size(), 255) * sizeof(char16_t));
  return NoError;
}

// The pointer is not checked here, so the caller must have ruled out null.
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
  // A missing name becomes an empty one. The command's own return code is handed back to Run as
  // the result of the step, and the model offered to the step goes unused because the command
  // receives nothing but userData.
  return a.host->Run(undoName != nullptr ? undoName : "", [&](Model&) {
    // This object is tied to the host's time and lives exactly as long as the add-on's command
    // runs, so it must stay inside the lambda and ahead of the call.
    HostTime::AddOnCode notHostTime(a.host->hostTime);
    return command(userData);
  }, false);
}

GSErrCode Impl_HostUndo(AddOn& a, Int32 steps) {
  // A count below one still means one step, so 0 and -3 both undo once. The loop ends at the first
  // failure and does not restore earlier steps: if the third of five fails, two stay undone.
  for (Int32 i = 0; i < std::max(steps, 1); ++i) {
    GSErrCode err = a.host->Undo();
    if (err != NoError) return err;
  }
  return NoError;
}

GSErrCode Impl_HostRedo(AddOn& a, Int32 steps) {
  // Counts and failures are handled as in undo: at least one step, and the steps redone before an
  // error stay redone.
  for (Int32 i = 0; i < std::max(steps, 1); ++i) {
    GSErrCode err = a.host->Redo();
    if (err != NoError) return err;
  }
  return NoError;
}

// --- requests (Selectors.def gives each one's parameters) ---------------------------

namespace {
// A request that reads one value of the host's state.
template <class T>
GSErrCode Answer(T* out, const T& value) {
  // The null test sits here so that the requests built on this helper refuse a missing output in
  // the same way.
  if (out == nullptr) return APIERR_BADPARS;
  *out = value;
  return NoError;
}

// A request for a screen the stand-in does not have: recorded, answered with success.
GSErrCode RecordOnly(AddOn& a, const char (&code)[5]) {
  // The parameter's type takes an array of exactly five chars, so a code that is not four
  // characters plus terminator does not compile.
  Record(*a.host, Sel(code));
  return NoError;
}
}  // namespace

GSErrCode Impl_HostEnvironment_GetStoryInfo(AddOn& a, HostStoryInfo* info) { return StoryInfo(a.host->model, info); }

GSErrCode Impl_HostEnvironment_StoryCommand(AddOn& a, const HostStoryCmd* cmd) { return StoryCommand(*a.host, cmd); }

GSErrCode Impl_HostEnvironment_GetPrefs(AddOn& a, HostPrefs* prefs, const Int32* kind) {
  return Prefs(a.host->model, prefs, kind);
}

GSErrCode Impl_HostEnvironment_GetGroupsSuspended(AddOn& a, bool* suspended) {
  return Answer(suspended, a.host->model.suspendGroups);
}

GSErrCode Impl_HostEnvironment_GetProjectInfo(AddOn& a, HostProjectInfo* info) { return ProjectInfo(*a.host, info); }

GSErrCode Impl_HostEnvironment_SelectTool(AddOn& a, const Int32* typeID) {
  if (typeID == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  // The type is stored as given, without checking that such a tool exists.
  h.activeTool = *typeID;
  Record(h, Sel("STBX"), {double(h.activeTool)});
  return NoError;
}

GSErrCode Impl_HostEnvironment_GetWindowInfo(AddOn& a, HostWindowInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  WindowInfo(a.host->model, info);
  return NoError;
}

// Teamwork: another member's elements (HostImpl::reservedByOthers) are the
// conflicts; the rest is recorded as reserved, counted.
GSErrCode Impl_HostEnvironment_ReserveElements(AddOn& a, const Int32* count, const API_Guid* guids,
                                                GSHandle* conflicts) {
  // A null GUID list is accepted when the count is zero; such a call records a reservation of 0
  // elements if the project is shared.
  if (count == nullptr || conflicts == nullptr || *count < 0 || (*count > 0 && guids == nullptr))
    return APIERR_BADPARS;
  *conflicts = nullptr;
  HostImpl& h = *a.host;
  // A project that is not shared has nothing to reserve in: refused, nothing recorded.
  if (!h.model.teamwork) return APIERR_REFUSEDCMD;
  // The whole list is examined before anything is recorded, so one unknown or deleted element
  // fails the request with no conflicts handed out. A GUID listed twice counts twice.
  std::vector<API_Guid> held;
  for (Int32 i = 0; i < *count; ++i) {
    const Element* e = h.model.Find(guids[i]);
    if (e == nullptr) return APIERR_BADID;
    if (e->deleted) return APIERR_DELETED;
    if (h.Reservation(guids[i]) != NoError) held.push_back(guids[i]);
  }
  if (!held.empty()) {
    *conflicts = HandleOfVector(held);
    if (*conflicts == nullptr) return APIERR_MEMFULL;
  }
  // Conflicts make the request a partial success: of 5 elements with 2 held by others, 3 are
  // recorded, the handle lists the 2, and the result is APIERR_NOTMINE. Callers should look at the
  // handle as well as the code.
  Record(h, Sel("TWRS"), {double(*count) - double(held.size())});
  return held.empty() ? NoError : APIERR_NOTMINE;
}

GSErrCode Impl_HostDatabase_GetCurrent(AddOn& a, HostDatabaseInfo* info) {
  return Answer(info, a.host->model.currentDatabase);
}

GSErrCode Impl_HostDatabase_ChangeCurrent(AddOn& a, const HostDatabaseInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  // Unlike the window command, which makes the same switch, this leaves no entry in the recordings
  // and passes on the database error as it is.
  return SwitchDatabase(a.host->model, *info);
}

GSErrCode Impl_HostDatabase_GetInfo(AddOn& a, HostDatabaseInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  // The record is input and output at once: its GUID is read, its type is ignored, and a match
  // overwrites it whole. When nothing matches it keeps what the caller put in.
  for (const HostDatabaseInfo& d : a.host->model.databases)
    if (d.databaseUnId == info->databaseUnId) {
      *info = d;
      return NoError;
    }
  return APIERR_BADDATABASE;
}

namespace {
GSErrCode DatabaseIdsOut(const Model& m, Int32 typeID, GSHandle* ids) {
  if (ids == nullptr) return APIERR_BADPARS;
  *ids = DatabaseIds(m, typeID);
  // A null handle is the one sign of failure from the list builder, so it is turned into an error
  // code here.
  return *ids == nullptr ? APIERR_MEMFULL : NoError;
}
}  // namespace

GSErrCode Impl_HostDatabase_GetMasterLayoutIds(AddOn& a, GSHandle* ids) {
  return DatabaseIdsOut(a.host->model, HostDatabaseType::MasterLayout, ids);
}

GSErrCode Impl_HostDatabase_GetLayoutIds(AddOn& a, GSHandle* ids) {
  return DatabaseIdsOut(a.host->model, HostDatabaseType::Layout, ids);
}

GSErrCode Impl_HostDatabase_GetWindowInfo(AddOn& a, HostWindowInfo* info) {
  return Impl_HostEnvironment_GetWindowInfo(a, info);
}

GSErrCode Impl_HostDatabase_GetElementBox(AddOn& a, const HostElementHeader* element, API_Box3D* box) {
  if (element == nullptr || box == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  const Element* e = m.Find(element->guid);
  if (e == nullptr) return APIERR_BADID;
  if (e->deleted) return APIERR_DELETED;
  // The box comes from the model's index of element bounds; an element for which that index yields
  // no box gets a general error.
  return m.Indexes().bounds.BoundsOf(m, *e, *box) ? NoError : APIERR_GENERAL;
}

GSErrCode Impl_HostDatabase_GetDrawingScale(AddOn& a, double* scale) {
  return Answer(scale, a.host->drawingScale);
}

GSErrCode Impl_HostDatabase_GetElementIdText(AddOn& a, const API_Guid* guid, GS::UniString* id) {
  if (guid == nullptr || id == nullptr) return APIERR_BADPARS;
  const Element* e = a.host->model.Find(*guid);
  if (e == nullptr) return APIERR_BADID;
  *id = GS::UniString(e->memo().idText.c_str(), UIndex(e->memo().idText.size()));
  return NoError;
}

GSErrCode Impl_HostDatabase_GetGrid(AddOn& a, HostGridRecord* grid) {
  return Answer(grid, a.host->model.grid);
}

GSErrCode Impl_HostDatabase_GetZoom(AddOn& a, API_Box* box) {
  return Answer(box, a.host->model.zoom);
}

GSErrCode Impl_HostDatabase_SetZoom(AddOn& a, const API_Box* box) {
  if (box == nullptr) return APIERR_BADPARS;
  // Written as a negated "less than" so that NaN fails too, since comparisons with it are false. A
  // box with no width or no height is refused as well.
  if (!(box->xMin < box->xMax && box->yMin < box->yMax)) return APIERR_BADPARS;
  a.host->model.zoom = *box;
  Record(*a.host, Sel("SZOM"), {box->xMin, box->yMin, box->xMax, box->yMax});
  return NoError;
}

GSErrCode Impl_HostDatabase_Rebuild(AddOn& a) {
  return RecordOnly(a, "RBDB");
}

GSErrCode Impl_HostDatabase_GetOriginOffset(AddOn& a, API_Coord3D* offset) {
  return Answer(offset, a.host->model.originOffset);
}

GSErrCode Impl_HostDatabase_GetUserOrigin(AddOn& a, API_Coord3D* origin) {
  return Answer(origin, a.host->model.userOrigin);
}

GSErrCode Impl_HostDatabase_BeginDrawing(AddOn& a, const double* scale) { return BeginCapture(*a.host, scale); }

GSErrCode Impl_HostDatabase_EndDrawing(AddOn& a, GSHandle* data, API_Box* box) {
  return EndCapture(*a.host, data, box);
}

GSErrCode Impl_HostInteraction_GetPoint(AddOn& a, HostGetPointRecord* point) {
  if (point == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  // The request is recorded before the click is asked for, so a cancelled input shows up in the
  // recordings too.
  Record(h, Sel("IPOI"));
  API_Coord3D p{};
  // The length is bounded by the field's size, because the prompt may fill it without a
  // terminator.
  std::string prompt(point->prompt, strnlen(point->prompt, sizeof point->prompt));
  const HostInputFeedback feedback = h.inputFeedback;
  // The feedback is taken out and cleared before the click, so it serves this one input even if
  // that is cancelled. Anything a callback registers while running is kept for the next input.
  h.inputFeedback = HostInputFeedback{};
  HostCursorSurface surface{};
  // With no click source, or no click left, the input counts as cancelled and the caller's record
  // is unchanged. The false asks for a point; the line input passes true.
  if (!h.services.nextClick || !h.services.nextClick(false, prompt, p, surface)) return APIERR_CANCEL;
  // The callbacks run once the click is known: first the cursor with the surface, then the rubber
  // with the position. Both get the data registered with them.
  if (feedback.cursor != nullptr) feedback.cursor(&surface, feedback.data);
  if (feedback.rubber != nullptr) feedback.rubber(&p, feedback.data);
  point->pos = p;
  // Cleared up front so that a click on empty ground, or in a window other than the floor plan,
  // returns no neighbour.
  std::memset(&point->neig, 0, sizeof point->neig);
  // The element under the click: on the floor plan, the topmost (latest placed)
  // element of the current story whose plan extent holds the point; when none does,
  // the one whose drawn look passes within 0.02 of it, as a click on the plan picks
  // (so a mark on a plank's end is found from just beyond the end). The candidates
  // come from the index of element boxes, in creation order. The neighbour's index
  // names the element's nearest hotspot within 0.02 of the click.
  if (h.model.windowType == HostDatabaseType::FloorPlan) {
    const Element* under = nullptr;
    ElementBoxIndex& bounds = h.model.Indexes().bounds;
    std::vector<size_t> candidates;
    bounds.Candidates(h.model, API_Coord{p.x, p.y}, 0.0, candidates);
    const ElementList elements = h.model.Elements();
    for (size_t position : candidates) {
      const Element& e = elements[position];
      // The candidates are chosen by box alone, so deleted elements and those on other stories
      // have to be dropped here.
      if (e.deleted || e.rec.header().floorInd != h.model.currentStory) continue;
      const API_Box3D* found = bounds.Box(position);
      if (found == nullptr) continue;
      const API_Box3D& box = *found;
      // Points exactly on an edge count as inside.
      if (p.x < box.xMin || p.x > box.xMax || p.y < box.yMin || p.y > box.yMax) continue;
      // There is deliberately no break: candidates come in creation order, so each later hit
      // replaces the earlier one and the topmost remains.
      under = &e;
    }
    if (under == nullptr)
      under = ElementAtPlanPoint(h.model, h.model.currentStory, API_Coord{p.x, p.y}, kHotspotPickRadius);
    if (under != nullptr) {
      point->neig.neigID = NeigIdOfType(under->rec.header().typeID);
      point->neig.guid = under->rec.header().guid;
      point->neig.inIndex = HotspotIndexAt(h.model, *under, API_Coord{p.x, p.y}, kHotspotPickRadius);
    }
  }
  return NoError;
}

// Takes startCoord from the caller and returns the clicked end in pos. Feedback is used up as in
// the point input, but here just the rubber callback is run.
GSErrCode Impl_HostInteraction_GetLine(AddOn& a, HostGetLineRecord* line) {
  if (line == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  API_Coord3D p{};
  std::string prompt(line->prompt, strnlen(line->prompt, sizeof line->prompt));
  const HostInputFeedback feedback = h.inputFeedback;
  h.inputFeedback = HostInputFeedback{};
  HostCursorSurface surface{};
  if (!h.services.nextClick || !h.services.nextClick(true, prompt, p, surface)) return APIERR_CANCEL;
  if (feedback.rubber != nullptr) feedback.rubber(&p, feedback.data);
  line->pos = p;
  if (h.services.rubberLine) h.services.rubberLine(line->startCoord, p);
  // Recorded after the click, because the entry holds both ends: three coordinates of the start,
  // then three of the end. A cancelled line therefore leaves no entry.
  Record(h, Sel("ILIN"), {line->startCoord.x, line->startCoord.y, line->startCoord.z, p.x, p.y, p.z});
  return NoError;
}

GSErrCode Impl_HostInteraction_DrawRubberLine(AddOn& a, const HostRubberLine* line) {
  if (line == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  if (h.services.rubberLine) h.services.rubberLine(line->c1, line->c2);
  Record(h, Sel("DRLI"), {line->c1.x, line->c1.y, line->c1.z, line->c2.x, line->c2.y, line->c2.z});
  return NoError;
}

GSErrCode Impl_HostInteraction_SetInputFeedback(AddOn& a, const HostInputFeedback* feedback) {
  if (feedback == nullptr) return APIERR_BADPARS;
  // Replaces whatever was registered before and waits for the next point or line input, which uses
  // it up. What its data refers to must still be valid at that time.
  a.host->inputFeedback = *feedback;
  Record(*a.host, Sel("IFBK"));
  return NoError;
}

GSErrCode Impl_HostInteraction_CancelInput(AddOn& a) {
  return RecordOnly(a, "INCA");
}

// The attribute lists a user control of the add-on's can ask the host for, by the
// control's kind: pens (kinds 0 and 1), materials (16), layers (18), fill types (21)
// and line types (22, a fill's outline), value = the attribute's index. Other kinds
// are the add-on's to fill.
GSErrCode Impl_HostInteraction_SetUpUserControl(AddOn& a, const void* control) {
  if (control == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  Record(h, Sel("SUCC"));
  // Both services are needed, one to tell the control's kind and one to fill it. Without either,
  // the request still succeeds and the control stays as it is.
  if (!h.services.userControlKind || !h.services.fillUserControl) return NoError;
  Int32 listed = 0;
  switch (h.services.userControlKind(control)) {
    case 0:
    case 1: listed = HostAttrType::Pen; break;
    case 16: listed = HostAttrType::Material; break;
    case 18: listed = HostAttrType::Layer; break;
    case 21: listed = HostAttrType::Filltype; break;
    case 22: listed = HostAttrType::Linetype; break;
    // Returning here, before the fill, keeps the host from replacing the contents of a control
    // that the add-on fills itself.
    default: return NoError;
  }
  std::vector<UserControlEntry> entries;
  for (const Attribute& attribute : h.model.Attributes(listed))
    entries.push_back({attribute.rec.header.index, std::string(attribute.rec.header.name,
                                                               strnlen(attribute.rec.header.name,
                                                                       sizeof attribute.rec.header.name))});
  h.services.fillUserControl(control, std::move(entries));
  return NoError;
}

GSErrCode Impl_HostUtility_NeigToElemType(AddOn&, const Int32* neigID, Int32* typeID) {
  if (neigID == nullptr || typeID == nullptr) return APIERR_BADPARS;
  *typeID = TypeOfNeigId(*neigID);
  // A type of 0 means the neighbour has no matching element type. It is written to the output even
  // though the call then reports an error.
  return *typeID == 0 ? APIERR_BADPARS : NoError;
}

GSErrCode Impl_HostUtility_NeigToCoord(AddOn& a, const API_Neig* neig, API_Coord3D* coord) {
  if (neig == nullptr || coord == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  const Element* e = m.Find(neig->guid);
  if (e == nullptr || e->deleted) return APIERR_BADID;
  const std::vector<HostElemHotspot>& spots = KeptElementHotspots(m, *e);
  if (spots.empty()) return APIERR_GENERAL;
  // Neighbour indexes count from 1. With three hotspots, index 3 reads the entry at position 2,
  // while 0 or 4 falls outside the range and gives the first hotspot.
  Int32 i = neig->inIndex >= 1 && neig->inIndex <= Int32(spots.size()) ? neig->inIndex : 1;
  *coord = spots[size_t(i - 1)].coord;
  return NoError;
}

GSErrCode Impl_HostUtility_GetAutoTexts(AddOn& a, GSHandle* texts, const Int32*) {
  if (texts == nullptr) return APIERR_BADPARS;
  *texts = nullptr;
  // Joins the entries of all registered texts end to end, adding nothing between them. With none
  // registered the call succeeds with a null handle, so the caller must test the handle before
  // using it.
  std::vector<char> all;
  for (const std::vector<char>& e : a.host->model.AddOns().autoTexts) all.insert(all.end(), e.begin(), e.end());
  if (all.empty()) return NoError;
  *texts = HandleOfVector(all);
  return *texts == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostDoCommand_ChangeWindow(AddOn& a, const Int32* windowType, const API_Guid* database) {
  if (windowType == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  HostDatabaseInfo want{};
  want.typeID = *windowType;
  // Without a database the GUID stays zero, which is enough for the floor plan and 3D because they
  // are resolved by type alone. Other types need the GUID.
  if (database != nullptr) want.databaseUnId = *database;
  // A failed switch is reported as a window error, whatever the database error was, and is not
  // recorded.
  if (SwitchDatabase(h.model, want) != NoError) return APIERR_BADWINDOW;
  Record(h, Sel("CHWD"), {double(want.typeID)});
  return NoError;
}

GSErrCode Impl_HostDoCommand_Rebuild(AddOn& a) {
  return RecordOnly(a, "RBLD");
}

GSErrCode Impl_HostDoCommand_Redraw(AddOn& a) {
  return RecordOnly(a, "RDRW");
}

GSErrCode Impl_HostDoCommand_ShowSelectionIn3D(AddOn& a) {
  return RecordOnly(a, "SS3D");
}

// --- element tools ------------------------------------------------------------------

GSErrCode Impl_HostElementTool(AddOn& a, const API_Guid* guids, Int32 count, UInt32 selector, void* par) {
  // The selector decides what happens: three have an effect on the model, the rest are recorded
  // and answered with success. The par argument is not used.
  HostImpl& h = *a.host;
  // This mode belongs to the whole model, so the element list is not looked at, and the toggle
  // leaves no entry in the recordings.
  if (selector == Sel("SUSP")) {  // toggles the suspend-groups mode
    h.model.suspendGroups = !h.model.suspendGroups;
    return NoError;
  }
  if (selector == Sel("UGRP")) {  // the elements leave their groups; recorded as well
    // Recording comes first, so the entry is there even when ungrouping returns an error.
    Record(h, selector);
    return Ungroup(h, guids, count);
  }
  if (selector == Sel("OFR0")) {  // bring to the front; recorded as well
    Record(h, selector);
    return BringToFront(h, guids, count);
  }
  Record(h, selector);
  return NoError;
}

GSErrCode Impl_HostLoadIndexedString(AddOn& a, Int32 resModule, Int32 listId, Int32 index, char* buffer,
                                     Int32 bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return APIERR_BADPARS;
  // Emptied before the lookup, so a caller that ignores the error still reads a terminated, empty
  // text.
  buffer[0] = '\0';
  std::string text;
  // The string is found by list and index alone; the resource module plays no part. A host without
  // a string source answers as if the index were unknown.
  if (!a.host->services.loadString || !a.host->services.loadString(listId, index, text)) return APIERR_BADINDEX;
  // A text too long for the buffer is cut and the call still succeeds, unlike the add-on's
  // location, which is refused when it does not fit.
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
  // The terminator needs room too: a path of 10 bytes is refused by a buffer of 10 and fits one of
  // 11. A shortened path would name a different place, so it is not cut.
  if (path.size() >= size_t(bufferSize)) return APIERR_BADPARS;
  CopyText(path, pathUtf8, bufferSize);
  return NoError;
}

}  // namespace SpHost
