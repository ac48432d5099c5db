// Loading a listing script and one run of it (Drawings/Listings.hpp).
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Drawings/Listings.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/CmdContext.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// The selection collector's options for the elements gTblCncErr names: the
// selection emptied first, hidden layers asked about, the view zoomed to them.
constexpr Int32 kCncErrSelectOptions = 141;
// A path buffer of the save dialog and the project file.
constexpr std::size_t kPathSize = 1024;

bool HasSeparator(const std::string& s) { return s.find_first_of("/\\") != std::string::npos; }

// Gives the Lua stack back as it was when the guard was made.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  // lua_settop also works upwards: after RunScriptInt has emptied the stack, it fills it with nils
  // to the old height. The destructor covers exceptions too, such as those ReadDescriptors throws
  // in the middle of a table.
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

// The project file's path (UTF-8); empty for a project without a file. A host that
// cannot tell throws: taking it for "no file" would send the output elsewhere.
std::string ProjectFile() {
  HostProjectInfo info{};
  const GSErrCode err = HostEnvironment_GetProjectInfo(&info);
  if (err != NoError) kl::ThrowAcadException(err, "CFrameListings: the project's file");
  if (info.untitled) return std::string();
  // strnlen stops at the size of the array, so a path that fills it without a terminating zero is
  // not read past its end.
  return std::string(info.projectPath, strnlen(info.projectPath, sizeof info.projectPath));
}

// The script file of the name in the folders a script is looked for in (the user
// settings folder first); a user's script in place of a data folder's of the same
// name is noted, as is every file used. Empty when none is found.
std::string FindScriptFile(const CFrameServices& services, const std::string& file) {
  std::string path;
  if (!services.Config().FindDataFile(file.c_str(), path, true)) return std::string();
  std::string dataPath;
  if (services.Config().FindDataFile(file.c_str(), dataPath, false) && dataPath != path)
    services.Log(nullptr, "Listing script " + path + " of the user settings folder is used in place of " + dataPath);
  return path;
}

// Descriptor 0, present even when the script has no gtblListings. nAllowSameId is the reverse of
// reportSameIds: with reporting on it is 0, and that makes RunScriptInt check the ids.
CFrameListings::SListing DefaultDescriptor(const CFrameServices& services, int mode, bool reportSameIds) {
  CFrameListings::SListing d;
  d.strName = services.Str(kStrDefaultListing);
  d.strOnInitFunc = "OnInit";
  d.strOnSaveListFunc = "OnSaveList";
  d.nSorting = mode == kListModeListing ? kListSortSectionId : kListSortId;
  d.nAllowSameId = reportSameIds ? 0 : 1;
  return d;
}

// The descriptors of gtblListings after the default one, in table order until the
// first value that is no table.
void ReadDescriptors(CFrameListLuaHandler& host, std::vector<CFrameListings::SListing>& out) {
  lua_State* L = host.State();
  StackGuard guard(L);
  lua_getglobal(L, "gtblListings");
  if (!lua_istable(L, -1)) return;
  const int table = lua_gettop(L);
  // The nil starts the walk. lua_next needs the previous key unchanged on top of the stack, so
  // each round pops the value alone; after a break the guard removes both.
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (!lua_istable(L, -1)) break;
    CFrameListings::SListing d;
    std::string text, work;
    // The exception is caught neither in LoadScript nor in RunListing, so one descriptor without a
    // required field ends the whole listing command's call, not just that entry.
    const auto required = [&](const char* field, std::string& value) {
      if (!host.GetFieldString(field, text, -1))
        throw std::runtime_error(std::string("tgblListings.") + field + " missing");
      value = host.FromScriptStr(text.c_str(), work, true);
    };
    const auto optional = [&](const char* field, std::string& value) {
      if (host.GetFieldString(field, text, -1)) value = host.FromScriptStr(text.c_str(), work, true);
    };
    // An absent optional number leaves the value SListing started with.
    const auto number = [&](const char* field, int& value, bool isRequired) {
      double n = 0;
      if (!host.GetFieldNumber(field, n, -1)) {
        if (isRequired) throw std::runtime_error(std::string("tgblListings.") + field + " missing");
        return;
      }
      // Cuts towards zero, so 2.9 gives 2. NaN, infinities and sizes from INT_MAX up become 0,
      // because the cast is undefined for values an int cannot hold.
      value = std::isfinite(n) && std::fabs(n) < INT_MAX ? static_cast<int>(n) : 0;
    };
    required("strName", d.strName);
    optional("strUIClass", d.strUIClass);
    required("strOnInitFunc", d.strOnInitFunc);
    required("strOnSaveListFunc", d.strOnSaveListFunc);
    optional("strFilterFunc", d.strFilterFunc);
    number("nSorting", d.nSorting, true);
    number("nAllowSameId", d.nAllowSameId, false);
    number("nCollectElem", d.nCollectElem, false);
    number("nCollectType", d.nCollectType, false);
    out.push_back(std::move(d));
    lua_pop(L, 1);
  }
}

// "%s" of a text replaced by the argument, the rest kept as it is.
std::string FillIn(std::string format, const std::string& argument) {
  // Only the first "%s" is replaced, and the argument goes in as plain text: a "%" in a path is
  // not read as a format.
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, argument);
  return format;
}

}  // namespace

// Loads the script to learn its descriptors; RunScriptInt later loads the same path again into a
// fresh state. An empty path stands for the mode's own script name, a bare name is searched for,
// and a path with a separator is used as given. Returns false once a load error has been reported.
bool CFrameListings::LoadScript(int mode, const std::string& path) {
  mode_ = mode;
  listingMode_ = mode == kListModeListing ? 1 : 0;
  script_ = std::make_shared<CFrameListScript>(services_);
  std::string file = path;
  if (file.empty() || !HasSeparator(file)) {
    const std::string name =
        file.empty() ? std::string(mode == kListModeListing ? kListingScriptName : kCncScriptName) + ".lua" : file;
    file = FindScriptFile(services_, name);
    if (file.empty()) file = name;  // not found: the load below names it
  }
  // Pointers into descriptors_ end here. RunListing holds one through its whole run, so the script
  // must not be loaded again meanwhile.
  descriptors_.clear();
  descriptors_.push_back(DefaultDescriptor(services_, mode, reportSameIds_ != 0));
  std::string error;
  if (!script_->Load(file, error)) {
    ReportFailure(*script_, error);
    return false;
  }
  services_.Log(nullptr, "Listing script used: " + file);
  ReadDescriptors(script_->Host(), descriptors_);
  lua_State* L = script_->Host().State();
  // Only the default descriptor gets this filter; those from gtblListings name their own in
  // strFilterFunc.
  lua_getglobal(L, "OnFilterDefault");
  if (lua_isfunction(L, -1)) descriptors_[0].strFilterFunc = "OnFilterDefault";
  lua_pop(L, 1);
  return true;
}

// Logs the error twice, alone and then behind gsCurrentLogId and the script's path; the box shows
// the second form. gsCurrentLogId is read after the failure, so it holds what the script had set
// by then.
void CFrameListings::ReportFailure(CFrameListScript& script, const std::string& error) {
  CFrameListLuaHandler& host = script.Host();
  std::string work;
  const std::string text = host.State() != nullptr ? host.FromScriptStr(error.c_str(), work, true) : error;
  services_.Log(nullptr, text);
  std::string logId;
  if (host.GetGlobalString("gsCurrentLogId", logId)) logId = host.FromScriptStr(logId.c_str(), work, true);
  const std::string line = logId + ", " + script.Path() + ": " + text;
  services_.Log(nullptr, line);
  // gbCancel: the script reported the failure itself; the box stays away, the
  // notices keep it.
  if (!host.GetGlobalBool("gbCancel")) kl::ErrorBox("%s", line.c_str());
}

// False means that the user declined to replace the file or left the dialog, which RunScriptInt
// records as Cancelled and not as Failed. In the first case path is already set, so use it only
// after true.
bool CFrameListings::ChooseOutput(const std::string& proposed, const std::string& extension, std::string& path) {
  const CFrameListOutput output = ResolveListOutput(proposed, ProjectFile());
  if (output.direct) {
    path = output.path;
    if (kl::GetFileModTime(path.c_str()) == 0) return true;  // no file there
    const std::string question = FillIn(services_.Str(kStrReplaceFile), path);
    return MsgBoxTypeF(SpSystem::MB_YESNO | SpSystem::MB_ICONQUESTION, "%s", question.c_str()) == SpSystem::IDYES;
  }
  char chosen[kPathSize] = "";
  // The buffer carries the proposal into the dialog and the chosen path out of it.
  std::snprintf(chosen, sizeof chosen, "%s", output.path.c_str());
  const std::string title = services_.Str(kStrSaveAs);
  const std::string filter = services_.Format(kStrListingFilter, extension.c_str(), extension.c_str());
  if (!FileDialog(true, chosen, sizeof chosen, title.c_str(), filter.c_str(),
                  extension.empty() ? nullptr : extension.c_str(), true))
    return false;
  path = chosen;
  return true;
}

void CFrameListings::ReadResults(CFrameCmdContext& ctx, CFrameListScript& script) {
  CFrameListLuaHandler& host = script.Host();
  double count = 0;
  // Clamped to the range of int, so 1e12 gives INT_MAX. A missing or non-finite count leaves the
  // -1 that RunScriptInt set at the start.
  if (host.GetGlobalNumber("gnStatusCount", count) && std::isfinite(count))
    statusCount_ = count >= INT_MAX ? INT_MAX : (count <= INT_MIN ? INT_MIN : static_cast<int>(count));
  lua_State* L = host.State();
  StackGuard guard(L);
  lua_getglobal(L, "gTblCncErr");
  if (!lua_istable(L, -1)) return;
  const int table = lua_gettop(L);
  std::string text, work;
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kCncErrSelectOptions);
  // Reads entries 1, 2, 3 and so on up to the first that is no table, so a gap hides whatever
  // follows it.
  for (int n = 1;; ++n) {
    lua_rawgeti(L, table, n);
    if (!lua_istable(L, -1)) break;
    std::string value, line;
    if (host.GetFieldString("guid", value, -1)) {
      GS::Guid guid;
      // An entry with an unreadable or null guid is not selected, but its text is still logged.
      if (guid.FromString(value.c_str()) && !guid.IsNull()) select.AddElemByGuid(guid);
    }
    if (host.GetFieldString("logid", value, -1)) line += host.FromScriptStr(value.c_str(), work, true);
    double pos = 0;
    // The type is tested because lua_isnumber would also accept a string such as "1.5". The pop
    // below brings the entry back to index -1, where the next GetFieldString looks for it.
    lua_getfield(L, -1, "pos");
    const bool hasPos = lua_type(L, -1) == LUA_TNUMBER;
    pos = hasPos ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (hasPos && std::isfinite(pos)) {
      char mm[64];
      // A pos of 1.25 gives " 1250 mm". The size limit cuts the digits of a huge value instead of
      // overrunning the buffer.
      std::snprintf(mm, sizeof mm, " %.0f mm", pos * 1000);
      line += mm;
    }
    if (host.GetFieldString("text", value, -1))
      line += " " + std::string(host.FromScriptStr(value.c_str(), work, true));
    text += line + "\n";
    lua_pop(L, 1);
  }
  if (!text.empty()) ctx.Log(nullptr, text);
  // Selecting empties the former selection, so it is done only when there are elements to put in
  // its place.
  if (!select.Elements().empty()) {
    kl::CAcadSuspendGroups suspend;
    select.Select();
  }
}

bool CFrameListings::RunScriptInt(CFrameCmdContext& ctx, const SListing& descriptor) {
  // Failed is the outcome from the start, so early returns and exceptions need not set it; only a
  // cancelled choice and the very end change it.
  statusCount_ = -1;
  outcome_ = Outcome::Failed;
  if (script_ == nullptr) throw std::runtime_error("RunScriptInt, no handler");
  // Every run in a state of its own: nothing of an earlier run is left in it.
  auto run = std::make_shared<CFrameListScript>(services_);
  run->Host().SetContext(&ctx);  // the run's script works in the command
  std::string error;
  if (!run->Load(script_->Path(), error)) {
    ReportFailure(*run, error);
    return false;
  }
  CFrameListLuaHandler& host = run->Host();
  lua_State* L = host.State();
  StackGuard guard(L);

  // The planks must be in the descriptor's order before SetLuaGlobals hands the table to the
  // script.
  table_.Sort(descriptor.nSorting);
  SetLuaGlobals(ctx, host, descriptor.strFilterFunc, run->Path());
  if (descriptor.nAllowSameId == 0) {
    // The id order is needed for the check alone. Afterwards the table goes back to the order the
    // script was given.
    if (descriptor.nSorting != kListSortId) table_.Sort(kListSortId);
    CheckSameIds(ctx, 0);
    if (descriptor.nSorting != kListSortId) table_.Sort(descriptor.nSorting);
  }
  // The count is not used: doubles are selected for the user but do not stop the run. A plank kind
  // the check refuses does stop it, by an exception.
  DoubleCheck(ctx, kDoubleCheckSelectAll);

  // Cleared between loading and the first call, so that a gbCancel found by ReportFailure was set
  // by one of the functions called below.
  lua_pushnil(L);
  lua_setglobal(L, "gbCancel");
  std::string work, extension, proposed;
  const std::string base = ProjectPathWithoutExtension(ProjectFile());
  {
    // Lua may free a string once it is off the stack, so extension and proposed are copied while
    // this guard still holds the results.
    StackGuard results(L);
    char text[1024] = "";
    const char* name = nullptr;
    const char* ext = nullptr;
    if (!host.CallFunction(false, nullptr, text, sizeof text, descriptor.strOnInitFunc.c_str(), "s>ss",
                           host.ToScriptStr(base.c_str(), work), &name, &ext)) {
      ReportFailure(*run, text);
      return false;
    }
    extension = CutUtf8(host.FromScriptStr(ext, work, true), kListExtensionMax);
    proposed = host.FromScriptStr(name, work, true);
  }
  run->extension = extension;

  std::string path;
  if (!ChooseOutput(proposed, extension, path)) {
    outcome_ = Outcome::Cancelled;
    return false;
  }
  {
    kl::CAcadWaitCursor wait;
    lua_settop(L, 0);
    char text[1024] = "";
    if (!host.CallFunction(true, nullptr, text, sizeof text, descriptor.strOnSaveListFunc.c_str(), "s",
                           host.ToScriptStr(path.c_str(), work))) {
      ReportFailure(*run, text);
      return false;
    }
  }
  ReadResults(ctx, *run);
  // Set only after ReadResults has returned, so an exception there does not leave the run marked
  // as Written.
  outputPath_ = path;
  outcome_ = Outcome::Written;
  return true;
}

// Turns a std::exception from the run into a report and false. ReadResults may have stored a count
// before it threw, so the -1 is put back.
bool CFrameListings::RunScript(CFrameCmdContext& ctx, const SListing& descriptor) {
  try {
    return RunScriptInt(ctx, descriptor);
  } catch (const std::exception& e) {
    statusCount_ = -1;
    outcome_ = Outcome::Failed;
    kl::ReportException(EnvOwn().LangRecord().msgBase, e);
    return false;
  }
}

// --- the users' entry -----------------------------------------------------------------

CFrameListingChoice ListingOfClass(const std::string& uiClass) {
  // uiClass is captured by value because the returned function outlives the argument. The
  // comparison ignores case, unlike the one in ListingNamed.
  return
      [uiClass](const CFrameListings::SListing& d) { return strcasecmp(d.strUIClass.c_str(), uiClass.c_str()) == 0; };
}

// The default descriptor's name comes from the text catalogue, so matching it needs that same
// text, not a fixed word.
CFrameListingChoice ListingNamed(const std::string& name) {
  return [name](const CFrameListings::SListing& d) { return d.strName == name; };
}

// The status tells how far the call got. Ran means only that a descriptor was found and the script
// attempted; a cancelled dialog or a failed script also ends as Ran, with written false.
CFrameListingResult RunListing(CFrameCmdContext& ctx, const CFrameListingChoice& choice, int mode) {
  CFrameListingResult result;
  CFrameListings listings(ctx.Services(), true);
  if (!listings.LoadScript(mode)) return result;
  const CFrameListings::SListing* descriptor = nullptr;
  // The first match wins, and the default descriptor is tried before those of the script.
  for (const CFrameListings::SListing& d : listings.Descriptors())
    if (descriptor == nullptr && choice(d)) descriptor = &d;
  if (descriptor == nullptr) {
    result.status = CFrameListingResult::Status::NoDescriptor;
    return result;
  }
  result.status = CFrameListingResult::Status::Ran;
  result.descriptor = descriptor->strName;
  // The return value is not tested: without planks the script still runs, and result.planks is 0.
  // Sorting is left to RunScriptInt, which applies the descriptor's order.
  listings.Collect(ctx, descriptor->nCollectType, kListNoSort, true, descriptor);
  result.planks = listings.Planks().size();
  result.written = listings.RunScript(ctx, *descriptor);
  result.statusCount = listings.StatusCount();
  return result;
}
