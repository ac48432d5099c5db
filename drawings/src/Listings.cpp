// Collecting and checking the planks of a listing run (Drawings/Listings.hpp).
#include "Drawings/Listings.hpp"

#include <vector>

#include "Core/Services.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Marquee.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"

namespace {

// Whether the projection-only property reads and is clear: only such planks list.
bool IsListable(IFramePlankHandler& plank) {
  double projOnly = 0;
  return plank.GetProp(kPropProjOnly, projOnly) && projOnly == 0;
}

// Both slash kinds count, so a path written with backslashes is cut and normalised like any other.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

CFrameListings::CFrameListings(const CFrameServices& services, bool reportSameIds)
    : services_(services), reportSameIds_(reportSameIds ? 1 : 0) {}

CFrameListings::~CFrameListings() = default;

// Without a script the static string is returned, since a reference to a local one would dangle.
const std::string& CFrameListings::ScriptPath() const {
  static const std::string kNone;
  return script_ != nullptr ? script_->Path() : kNone;
}

// Returns whether the plank was added. A guid already in the table, an element that is no plank
// and a projection-only plank give false and leave *index untouched. Collect relies on the
// duplicate test: one master can be reached through several copies and again through its layer.
bool CFrameListings::AddElem(CFrameElemBase& elem, std::size_t* index) {
  if (table_.Contains(elem.Guid())) return false;
  IFramePlankHandler* plank = elem.ToPlank();
  if (plank == nullptr || !IsListable(*plank)) return false;
  table_.AddPlank(*plank);
  if (index != nullptr) *index = table_.Size() - 1;
  return true;
}

bool CFrameListings::Collect(CFrameCmdContext& ctx, int mask, int sortType, bool allStories,
                             const SListing* descriptor) {
  kl::CAcadWaitCursor wait;
  allStories_ = allStories ? 1 : 0;
  table_.Clear();
  if (mask == 0) return true;

  kl::CElemListHolder list;
  {
    // The selection of the view the command started in; an object selected in a
    // section lists as itself.
    CFrameStartViewScope view(ctx.Scope());
    list.sectionToParent = true;
    // A selection that cannot be read is no empty selection: it would list the
    // whole model instead.
    const GSErrCode read = list.FillFromSelection(0, false, false, false, true);
    if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "CFrameListings::Collect: selection");
  }
  // Taken before the fallback refills the list, because afterwards the count no longer tells where
  // the planks came from. SetLuaGlobals passes this on to the script.
  fromSelection_ = list.Count() != 0 ? 1 : 0;
  if (fromSelection_ == 0) {
    // allStories matters only in this fallback; the reading of the selection above does not look
    // at it.
    const UInt32 filter = HostFilter::OnVisLayer | (allStories ? 0u : HostFilter::OnActFloor);
    const GSErrCode filled = list.Fill(HostElemType::Object, filter, true);
    if (filled != NoError) kl::ThrowAcadException(filled, "CFrameListings::Collect: objects");
    kl::KeepInMarquee(list);
  }

  CFrameContainerBase& container = ctx.Container();
  const UInt32 kinds = static_cast<UInt32>(mask);
  kl::GuidSet layersSeen;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord record{};
    list.GetElemX(i, record);
    CFrameElemBase* elem = container.GetElem(record, kinds);
    if (elem == nullptr) continue;
    std::vector<API_Guid> masters;
    for (const auto& entry : elem->GetRelations().Relations())
      if (entry.second.type == kRelMaster) masters.push_back(entry.second.guid);
    // A projection without any master is remembered for DoubleCheck, which logs and selects it.
    // AddElem below still refuses it, so it never becomes a listed plank.
    if (orphanProjections != nullptr && masters.empty()) {
      IFramePlankHandler* plank = elem->ToPlank();
      double projOnly = 0;
      if (plank != nullptr && plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0)
        (*orphanProjections)[plank->Guid()] = plank;
    }
    // Every master that opens is added, but only the first takes the copy's place for the owner
    // lookup below. When none opens, the copy itself goes to AddElem.
    CFrameElemBase* first = nullptr;
    for (const API_Guid& guid : masters) {
      CFrameElemBase* master = ctx.GetElem(guid, kinds);
      if (master == nullptr) continue;
      AddElem(*master);
      if (first == nullptr) first = master;
    }
    if (first != nullptr) {
      // The copy stands for its master: it is not kept open.
      container.Delete(elem);
      elem = first;
    }
    AddElem(*elem);
    // With nCollectElem set, one plank brings in the other planks of its element's layers, even
    // those outside the selection.
    if (descriptor == nullptr || descriptor->nCollectElem == 0) continue;
    const CFrameRelation* owner = elem->GetRelations().FirstOfType(kRelMemberOf);
    if (owner == nullptr || layersSeen.count(owner->guid) != 0) continue;
    CFrameElemParent element;
    element.Open(ctx, owner->guid, true, &layersSeen, kElemOpenPlanks | kElemOpenSkipFlagged);
    for (const auto& layer : element.layers) {
      kl::InsertGuid(layersSeen, layer->GetGuid());
      // A layer may have no planks part and an entry no handler; both are passed over, as are
      // external planks.
      if (CFrameElemPlanks* planks = layer->Planks())
        for (const CFrameElemPlanks::CPlank& p : planks->Planks())
          if (p.handler != nullptr && !p.IsExternal()) AddElem(*p.handler);
    }
  }
  // Sorting moves planks, so an index handed out by AddElem no longer holds after it.
  if (sortType != kListNoSort) table_.Sort(sortType);
  return !table_.Empty();
}

// A non-zero flag skips the check, so the empty result then says nothing about the ids.
// RunScriptInt sorts the table by id before it calls this.
std::vector<std::string> CFrameListings::CheckSameIds(CFrameCmdContext& ctx, int flag) {
  if (flag != 0) return {};
  std::vector<std::string> differing = table_.DifferingSameIds();
  if (reportSameIds_ != 0)
    for (const std::string& id : differing) ctx.Log(nullptr, ctx.Format(kStrSameIdsDiffer, id.c_str()));
  return differing;
}

void CFrameListings::SetLuaGlobals(CFrameCmdContext& ctx, CFrameLuaHandler& host, const std::string& filter,
                                   const std::string& scriptPath) {
  CFrameListingGlobals globals;
  globals.fromSelection = fromSelection_ != 0;
  globals.allStories = allStories_ != 0;
  globals.cnc = mode_ == kListModeCnc;
  globals.filter = filter;
  // Cuts behind the last separator and keeps it: "/a/b/list.lua" gives "/a/b/", a bare "list.lua"
  // an empty folder.
  std::size_t cut = scriptPath.size();
  while (cut > 0 && !IsSeparator(scriptPath[cut - 1])) --cut;
  globals.scriptFolder = scriptPath.substr(0, cut);
  std::vector<CFrameListingNote> notes;
  table_.SetLuaGlobals(host, globals, &notes);
  for (const CFrameListingNote& note : notes) ctx.Log(&note.guid, note.text);
}

// --- paths --------------------------------------------------------------------------

std::string ProjectPathWithoutExtension(const std::string& projectFile) {
  // "/jobs/v1.2/house.x" gives "/jobs/v1.2/house", while "/jobs/v1.2/house" comes back whole.
  const std::size_t dot = projectFile.rfind('.');
  if (dot == std::string::npos) return projectFile;
  for (std::size_t i = dot + 1; i < projectFile.size(); ++i)
    if (IsSeparator(projectFile[i])) return projectFile;  // the dot is a folder's
  return projectFile.substr(0, dot);
}

// Works on the text alone and does not ask the file system: "/a\b//./../c" gives "/a/c". A
// relative path, or one that climbs above the root, fails and leaves out untouched.
bool NormalisePath(const std::string& path, std::string& out) {
  if (path.empty() || !IsSeparator(path[0])) return false;
  std::vector<std::string> parts;
  std::string part;
  // Runs one step past the end, so that the last part is closed without a trailing separator.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) {
      part += path[i];
      continue;
    }
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  out.clear();
  for (const std::string& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  return true;
}

CFrameListOutput ResolveListOutput(const std::string& proposed, const std::string& projectFile) {
  CFrameListOutput result;
  result.path = proposed;
  if (proposed.size() < 2 || proposed[0] != '*' || proposed.find('*', 1) != std::string::npos) return result;
  const std::string rest = proposed.substr(1);
  if (rest.find_first_of("/\\") == std::string::npos) return result;  // a bare name: the dialog's, "*" kept
  result.path = rest;
  std::string target, project;
  if (projectFile.empty() || !NormalisePath(rest, target) || !NormalisePath(projectFile, project)) return result;
  // The folder keeps its final "/": "/jobs/" does not match a target in "/jobs2/", which "/jobs"
  // would.
  const std::string folder = project.substr(0, project.rfind('/') + 1);
  if (target.size() > folder.size() && target.compare(0, folder.size(), folder) == 0) {
    result.direct = true;
    result.path = target;
  }
  return result;
}
