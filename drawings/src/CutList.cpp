// The cut lists of element drawings (Drawings/ElemDrawChildren.hpp): the
// library-part form with its script host, the scripted text form, the default text
// of planks and boards, and the placement of the cut-list element.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Core/FrameSettings.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardToPlanks.hpp"
#include "DrawingObjects.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "lua.hpp"

using drawobj::CFrameDrawingObject;
using drawobj::Gone;
using drawobj::kObjectMoveTolerance;

namespace {

constexpr Int32 kStrLibPartMissing = 23;
constexpr const char* kPresettings = "elem/settings/presettings";
constexpr const char* kCutListFunction = "DoCutList";
// Stops a circular "settingsref" chain. Ten references are followed at the most, and the node the
// tenth leads to is still searched before the search gives up.
constexpr int kPresetChainMax = 10;
constexpr double kSizeTolerance = 1e-5;
// The default tab stops 1 to 5; from 6 on only those given, up to the first missing.
constexpr double kDefaultTabs[5] = {0.6, 0.9, 1.2, 1.5, 1.8};
// A single digit keeps the names "tab1" to "tab9" within the small buffer in Build.
constexpr int kTabsMax = 9;
// Quanta of the row keys: equal within them, ordered exactly by them.
constexpr double kBoardAreaQuantum = 0.0005;
constexpr double kBoardLengthQuantum = 0.0005;
constexpr double kSectionAreaQuantum = 0.00001;
constexpr double kSectionSizeQuantum = 0.0001;
constexpr double kPlankLengthQuantum = 0.0005;
// A board whose iPanelProfDX is above this is listed as planks, not as a board.
constexpr double kProfiledBoard = 0.0005;
constexpr std::size_t kBoardTextMax = 63;
// The heading: twice the letters, bold.
constexpr double kHeadingSize = 2.0;
// Bits of SStyle::face, joined with |, so bold italic is 3.
constexpr Int32 kFaceBold = 1, kFaceItalic = 2;

bool IsName(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// An empty node gives null just as a missing attribute does, so callers need only one test.
const char* Attr(const XMLItem& node, const char* name) { return node.IsEmpty() ? nullptr : node.GetAttr(name); }

// The preset of the reference: the child of presettings by that name.
XMLItem FindPreset(const char* reference) {
  // Without a presettings node the count is 0 and the loop is skipped. With two children of the
  // same name the first wins, and an empty item means not found.
  const XMLItem presets = ElemTypes().Root().GetChildByPath(kPresettings);
  for (Int32 i = 0, n = presets.IsEmpty() ? 0 : presets.GetChildCount(); i < n; ++i) {
    const XMLItem child = presets.GetChild(i);
    if (IsName(child, reference)) return child;
  }
  return XMLItem{};
}

// The script node a "libscript" or "script" path names: from the root of the
// element data with a leading "/", else from `base`.
XMLItem ScriptNodeAt(const XMLItem& base, const char* path) {
  // The leading "/" is cut off, because the lookup already starts at the root. A path without it
  // needs a base node, so an empty base is an error here.
  if (path[0] == '/') return ElemTypes().Root().GetChildByPathX(path + 1);
  if (base.IsEmpty()) XMLException::Throw(base, "Path %s is missing.", path);
  return base.GetChildByPathX(path);
}

// Calls DoCutList with the arguments pushed by `push` (their count); the results
// stay on the stack above `top`. A failure throws XMLException at the script node.
void CallDoCutList(CLuaHandler& host, const XMLItem& script, int top, int arguments) {
  lua_State* L = host.State();
  lua_getglobal(L, kCutListFunction);
  // The arguments already lie above `top`, but lua_pcall wants the function beneath them. With top
  // = 3 and two arguments in slots 4 and 5, the function is pushed to 6 and then moved down to 4.
  lua_insert(L, top + 1);
  if (LuaPCallTraceback(L, arguments, LUA_MULTRET) != 0) {
    const char* message = lua_tostring(L, -1);
    // The message is copied before the stack is cut back, since Lua may free the string once it is
    // off the stack. An error value that is neither string nor number gives no message.
    const std::string text = message != nullptr ? message : "";
    lua_settop(L, top);
    XMLException::Throw(script, "Calling DoCutList() failed:\n%s", text.c_str());
  }
}

// A row of the default list.
struct SCutRow {
  IFramePlankHandler* handler = nullptr;
  bool board = false;
  UInt32 kind = 0;
  std::string description;
  std::string lowered;     // the description, lower case (compared case ignored)
  std::string boardText;   // a board's own text
  std::string id;          // the piece ID (library-part objects only; else empty)
  double length = 0, first = 0, second = 0;
  // Quantised keys.
  long long area = 0, qFirst = 0, qSecond = 0, qLength = 0, qWidth = 0;
};

// Comparing rounded integers is transitive, which a comparison by tolerance is not, and sorting
// and grouping both need that. Two close values can still fall to different keys: with a quantum
// of 0.0005, 1.00024 gives 2000 and 1.00026 gives 2001.
long long Quantise(double value, double quantum) { return std::llround(value / quantum); }

std::string Lower(const std::string& text) {
  std::string out = text;
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which would be
  // undefined.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The part of an ID listed: all of it, or after the last separator.
std::string ShortId(const std::string& id, const std::string& separator) {
  // With the separator "#", "A#B#12" becomes "12". An ID without the separator is kept whole, and
  // one that ends in it becomes empty.
  if (separator.empty()) return id;
  const std::size_t at = id.rfind(separator);
  return at == std::string::npos ? id : id.substr(at + separator.size());
}

// A board's sizes as its description: width x height x thickness.
std::string BoardSizeText(CFrameBoardPanel& board) {
  const auto size = [&](const char* name) {
    double value = 0;
    // A size that is missing or not finite is written as 0, so the text always has its three
    // parts.
    if (!board.HasParams() || !board.GetParams().GetNum(name, value) || !std::isfinite(value)) value = 0;
    return FormatLengthText(value);
  };
  return size("iWidth") + "x" + size("iHeight") + "x" + size("iThickness");
}

}  // namespace

std::string drawobj::PlankIdStrict(CFramePlankHandlerPlank& plank) {
  std::string id = plank.GetId();
  // The host is asked only when the plank gives no ID itself, already has a GUID, and its memo
  // holds no ID string.
  if (!id.empty() || IsNullGuid(plank.Guid()) || plank.GetParams().Memo().elemInfoString != nullptr) return id;
  GS::UniString stored;
  const GSErrCode err = HostDatabase_GetElementIdText(&plank.Guid(), &stored);
  // An element that no longer exists simply has no ID. Any other failure is thrown, so that a list
  // with IDs missing is not taken for a complete one.
  if (Gone(err)) return id;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, plank.Guid(), "CFrameCutList::Build: the plank's ID");
  return GS::FromUtf16(stored.ToUtf16(), CC_Default);
}

// --- the script host ------------------------------------------------------------------------

int CFrameCutListLibLua::ObjectOpen(lua_State* L) {
  // A call without arguments gets an explicit nil, so the base method finds an argument on the
  // stack.
  if (lua_gettop(L) == 0) lua_pushnil(L);
  return CFrameElemParentLua::ObjectOpen(L);
}

bool CFrameCutListLibLua::OpenDefaultObject() {
  // Without a list being served there is no default object. Otherwise the script works on a copy
  // of the list's record, which ObjectClose copies back.
  if (list_ == nullptr) return false;
  *GetObjElem() = list_->object;
  open_ = true;
  return true;
}

kl::CParamHandler* CFrameCutListLibLua::GetObjParams() {
  // While the default object is open, the script reads and writes the list's own parameters
  // directly, so these changes need no copying back.
  if (open_ && list_ != nullptr) return &list_->objectParams;
  return CFrameElemParentLua::GetObjParams();
}

int CFrameCutListLibLua::ObjectClose(lua_State* L) {
  if (open_ && list_ != nullptr) {
    // The record is taken over before the base method closes the object. Clearing open_ then makes
    // GetObjParams answer with the base's parameters again.
    list_->object = *GetObjElem();
    // The cut list keeps its own parameters: the close below writes nothing.
    open_ = false;
  }
  return CFrameElemParentLua::ObjectClose(L);
}

void CFrameCutListLibLua::OnAfterCall() {
  // Ends the access to the list's parameters even if the script left its object open. Nothing is
  // copied back here, so changes to the record reach the list only through ObjectClose.
  open_ = false;
  CFrameElemParentLua::OnAfterCall();
}

CFrameCutListLibLua* CFrameCutListScripts::Find(const std::string& id) const {
  // The hosts are held by pointer, so the result stays valid when the vector grows, until its own
  // entry is removed.
  for (const auto& host : hosts)
    if (host->id == id) return host.get();
  return nullptr;
}

// --- presets --------------------------------------------------------------------------------

XMLItem ResolvePresetNode(const XMLItem& node) {
  // Follows one reference only, while CutListLuaSettings follows a chain. A node without
  // "settingsref" is its own settings node.
  const char* reference = Attr(node, "settingsref");
  if (reference == nullptr) return node;
  const XMLItem preset = FindPreset(reference);
  if (preset.IsEmpty()) {
    const std::string path = std::string(kPresettings) + "/" + reference;
    XMLException::Throw(node, "Path %s is missing.", path.c_str());
  }
  return preset;
}

// Looks for "luasettings" in the node, then in the preset it refers to, and so on. The nearest one
// wins, so an item can override its preset. A reference to an unknown preset makes `at` empty,
// which ends the loop with an empty result.
std::string CutListLuaSettings(const XMLItem& node, const CFrameCmdContext* ctx) {
  XMLItem at = node;
  for (int step = 0; !at.IsEmpty(); ++step) {
    const XMLItem settings = at.GetChildByName("luasettings");
    if (!settings.IsEmpty()) return settings.GetTextByPathOrEmpty(nullptr, true);
    const char* reference = Attr(at, "settingsref");
    if (reference == nullptr) return std::string();
    if (step == kPresetChainMax) {
      if (ctx != nullptr)
        ctx->LogF(nullptr, "Cutlist: \"settingsref\" chain longer than %d steps at \"%.100s\"", kPresetChainMax,
                  reference);
      return std::string();
    }
    at = FindPreset(reference);
  }
  return std::string();
}

// --- the cut list ---------------------------------------------------------------------------

void CFrameCutList::SetIndex(int index) {
  listIndex = index;
  relationCode = kRelFrameCutList;
  relationIndex = index + 1;
  // This byte is how Build and CreateElem recognise the element of the same list from an earlier
  // run. Index 0 gives 1, and only the low eight bits are kept.
  relFlag1 = UInt8((index + 1) & 0xFF);
  relFlag2 = 0;
  relFlag3 = 0;
}

void CFrameCutList::Build(const CFrameCmdContext& ctx, CFrameElemParent* parent,
                          const std::vector<CFrameProjPlank>& planks, const CFrameProjSettings& settings,
                          const XMLItem& itemNode, int index, CFrameCutListScripts& scripts) {
  // Tries up to three forms in turn: the library part, the scripted text, the default text. A
  // failure of either of the first two is logged and the next form is used. A missing preset is
  // thrown out of Build, as it is resolved before the first try block.
  SetIndex(index);
  // The unresolved item is kept, because its own "settings", "elemid" and "luasettings" are read
  // from it later.
  node = itemNode;
  objectList = objectMade = false;
  settingsNode = ResolvePresetNode(itemNode);

  if (const char* libName = Attr(settingsNode, "libpart")) {
    // Stays all zero if the environment holds no earlier element of this list. The script then
    // gets nil as the previous GUID.
    API_Guid previous{};
    if (env != nullptr)
      for (const CFrameProjItem& item : env->items)
        if (item.relation.type == kRelFrameCutList && item.relation.flag1 == relFlag1) {
          previous = item.relation.guid;
          break;
        }
    try {
      BuildLibPart(ctx, parent, settings, settingsNode, libName, previous, scripts);
      // Also reached when the script asked for no cut list. No text list is made in its place
      // then.
      return;
    } catch (const std::exception& e) {
      const char* name = itemNode.GetName();
      ctx.LogException(e, "Cutlist: running library part script failed - creating default cutlist (%s)",
                       name != nullptr ? name : "?");
      // BuildLibPart sets objectList before anything can fail. Left set, it would make CreateElem
      // take the object path for what is now a text.
      objectList = objectMade = false;
    }
  }

  // The text: the settings of the resolved node, then those of the item's own
  // "settings" child; as wide as "layoutminwidth".
  const char* minWidth = Attr(itemNode, "layoutminwidth");
  // The item's own attribute goes before that of the preset. If neither has one, the width is 1.0.
  if (minWidth == nullptr) minWidth = Attr(settingsNode, "layoutminwidth");
  const double width = minWidth != nullptr ? std::atof(minWidth) : 1.0;
  Init(kRelFrameCutList, index + 1, settings.layer > 0 ? settings.layer : 1, settings.story, settingsNode, 0, 0,
       width, 0, 0, true, true);
  // Set again after Init, so that the relation fields hold this list's values whatever Init has
  // stored in them.
  SetIndex(index);
  const XMLItem own = itemNode.GetChildByName("settings");
  if (!own.IsEmpty()) {
    // These children are no text settings, so the converter passes over them.
    static const char* const kSkip[] = {"script", "luasettings", "framelines", nullptr};
    kl::CAcadXmlToElem converter;
    converter.Init(&record, nullptr);
    converter.ParseChildren(own, false, kSkip);
    converter.Finish();
  }
  tabStops.clear();
  for (int i = 1; i <= kTabsMax; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "tab%d", i);
    const char* value = Attr(settingsNode, name);
    // Tabs 1 to 5 fall back to the defaults, which also keeps the index within kDefaultTabs. With
    // only tab1="0.5" and tab7="2" given, the stops are 0.5, 0.9, 1.2, 1.5 and 1.8: tab6 is
    // missing, so tab7 is never read.
    if (value == nullptr && i > 5) break;
    tabStops.push_back(value != nullptr ? std::atof(value) : kDefaultTabs[i - 1]);
  }
  // DoFromScriptX appends to both, so they must start empty.
  content.clear();
  styles.clear();

  if (const char* script = Attr(settingsNode, "script")) {
    try {
      DoFromScriptX(ctx, parent, itemNode, script);
      FitBoxToContent();
      // The local `width` is the minimum and the member is the fitted box. It is applied after the
      // fitting, and only ever widens the box.
      if (width > this->width) this->width = width;
      return;
    } catch (const std::exception& e) {
      ctx.LogException(e, "Cutlist: running script %s failed - creating default cutlist", script);
      // The script may have added some rows before it failed.
      content.clear();
      styles.clear();
    }
  }
  BuildDefault(ctx, parent, planks, settingsNode, itemNode);
  FitBoxToContent();
  if (width > this->width) this->width = width;
}

void CFrameCutList::BuildLibPart(const CFrameCmdContext& ctx, CFrameElemParent* parent,
                                 const CFrameProjSettings& settings, const XMLItem& settingsNode_,
                                 const char* libName, const API_Guid& previous, CFrameCutListScripts& scripts) {
  // Set first, so the list counts as an object from here on. objectMade follows only after the
  // script has run and wanted a list, and CreateElem places nothing without it.
  objectList = true;
  objectMade = false;
  // The object record, as the print frames are: on the run's layer and story, its
  // own pens, line type and material.
  Int32 libIndex = 0;
  // An index of 0 or less counts as missing even when the search reports no error.
  if (kl::FindLibPart(libName, libIndex, nullptr, 0) != NoError || libIndex <= 0) {
    const std::string text = ctx.Format(kStrLibPartMissing, libName);
    kl::ThrowAcadException(kFrameError, "%s", text.c_str());
  }
  GSErrCode err = NoError;
  object = kl::NewObjectFromDefaults(libIndex, &err);
  if (err != NoError) kl::ThrowAcadException(err, "Libpart not found");
  object.header.floorInd = settings.story;
  // Without a valid layer in the settings, the one from the host's defaults stays.
  if (settings.layer > 0) object.header.layer = settings.layer;
  object.object.angle = 0;
  object.object.useOwnPen = 1;
  object.object.useOwnLtype = 1;
  object.object.useOwnMat = 0;
  // Parameters still open from before must be let go before those of this library part are opened.
  objectParams.CloseOrDiscard();
  if (!objectParams.OpenLibPartX(libIndex)) kl::ThrowAcadException(APIERR_GENERAL, "Libpart not found");
  {
    kl::CAcadXmlToElem converter;
    converter.Init(&object, &objectParams);
    // The settings node is read first and the item's own "settings" after it, so the item's values
    // go on top.
    converter.ParseChildren(settingsNode_, false);
    const XMLItem own = node.GetChildByName("settings");
    if (!own.IsEmpty()) converter.ParseChildren(own, false);
    converter.Finish();
  }
  double a = 0, b = 0;
  // The size parameters A and B set the object's ratios before the script runs, so the script
  // starts with the configured size.
  if (objectParams.GetNum("A", a)) object.object.xRatio = a;
  if (objectParams.GetNum("B", b)) object.object.yRatio = b;

  const char* scriptPath = Attr(settingsNode_, "libscript");
  if (scriptPath == nullptr) XMLException::Throw(settingsNode_, "XML-Attribute %s missing.", "libscript");
  // A relative path starts at the parent of the settings node. For a preset that is the
  // presettings node, not the place of the item.
  const XMLItem script = ScriptNodeAt(settingsNode_.GetParent(), scriptPath);
  const char* scriptId = Attr(settingsNode_, "libscriptid");
  const std::string id = scriptId != nullptr ? scriptId : "";

  // Lists with the same "libscriptid" share one host and its Lua state. The script is loaded for
  // the first of them only; for later ones `script` serves just to locate errors.
  CFrameCutListLibLua* host = scripts.Find(id);
  if (host != nullptr) {
    host->Serve(this);
  } else {
    // A type expanded from the project's own instances runs its scripts restricted.
    const ScriptLibraries libraries =
        layer != nullptr ? ScriptLibrariesForLayer(layer->GetLayerDef()) : ScriptLibraries::Standard;
    scripts.hosts.push_back(std::make_unique<CFrameCutListLibLua>(ctx, parent, libraries));
    host = scripts.hosts.back().get();
    host->id = id;
    // The list is attached before loading, so the script's top-level code can already reach it.
    host->Serve(this);
    try {
      host->RunFromXml(script);
    } catch (...) {
      // A script that did not load serves no later cut list either.
      scripts.hosts.pop_back();
      throw;
    }
  }
  scripts.current = host;

  // Starts at the item and not at the resolved settings node, so that the item's own "luasettings"
  // is found first.
  const std::string luaSettings = CutListLuaSettings(node, &ctx);
  lua_State* L = host->State();
  // The Lua state outlives this list when the host is shared, so both ways out return the stack to
  // this height.
  const int top = lua_gettop(L);
  try {
    // Written for each list, nil included. Otherwise a shared host would still show the script the
    // GUID of the list before.
    if (IsNullGuid(previous))
      lua_pushnil(L);
    else
      lua_pushstring(L, GS::Guid(previous).ToString().c_str());
    lua_setglobal(L, "gGuidPrevStamp");
    // The first argument is the list's index as given to Build, one less than relationIndex. The
    // second is the text of the Lua settings.
    lua_pushinteger(L, listIndex);
    std::string work;
    lua_pushstring(L, host->ToScriptStr(luaSettings.c_str(), work));
    CallDoCutList(*host, script, top, 2);
    // Only a first result of 0, as a number or a numeric string, means that no cut list is wanted.
    // No result, nil, a boolean or a table all leave the list to be made.
    bool none = false;
    if (lua_gettop(L) > top && (lua_type(L, top + 1) == LUA_TNUMBER || lua_type(L, top + 1) == LUA_TSTRING) &&
        lua_isnumber(L, top + 1))
      none = lua_tonumber(L, top + 1) == 0;
    lua_settop(L, top);
    // The host may outlive this list, so its pointer to the list is taken away here and on the
    // error path too.
    host->Serve(nullptr);
    // objectMade stays false, and CreateElem then places nothing.
    if (none) return;
  } catch (...) {
    lua_settop(L, top);
    host->Serve(nullptr);
    throw;
  }
  objectMade = true;
  double now = 0;
  // The object's ratios win over A and B after the script. With a ratio of 2.5, A = 2.4 is
  // overwritten, while A = 2.500001 lies within the tolerance and stays untouched. A parameter
  // that cannot be read is written as well.
  if (!objectParams.GetNum("A", now) || std::fabs(now - object.object.xRatio) >= kSizeTolerance)
    objectParams.SetNum("A", object.object.xRatio);
  if (!objectParams.GetNum("B", now) || std::fabs(now - object.object.yRatio) >= kSizeTolerance)
    objectParams.SetNum("B", object.object.yRatio);
  // The placement works with the list's own size fields, so they must follow the object.
  width = object.object.xRatio;
  height = object.object.yRatio;
}

void CFrameCutList::DoFromScriptX(const CFrameCmdContext& ctx, CFrameElemParent* parent, const XMLItem& listNode,
                                  const char* path) {
  // A relative path starts at the parent of the item here, even if the "script" attribute came
  // from a preset. BuildLibPart starts at the parent of the settings node instead.
  const XMLItem script = ScriptNodeAt(listNode.GetParent(), path);
  const ScriptLibraries libraries =
      layer != nullptr ? ScriptLibrariesForLayer(layer->GetLayerDef()) : ScriptLibraries::Standard;
  // This host lives for one call only, so text scripts share no state between lists.
  CFrameElemParentLua host(ctx, parent, libraries);
  host.RunFromXml(script);
  lua_State* L = host.State();
  const int top = lua_gettop(L);
  try {
    CallDoCutList(host, script, top, 0);
    // Only the first result is used: an array of rows, each a table with "str" and optionally
    // "sizemul", "bold" and "italic".
    if (lua_gettop(L) <= top || !lua_istable(L, top + 1))
      throw std::runtime_error("DoFromScriptX: expected table as return value");
    for (int i = 1;; ++i) {
      lua_rawgeti(L, top + 1, i);
      // The first entry that is no table ends the list, so a gap hides the rows after it. An empty
      // table gives an empty text and is no error.
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      const int row = lua_gettop(L);
      lua_getfield(L, row, "str");
      // A number is accepted as text too. One row without "str" rejects the whole result, and
      // Build then writes the default list.
      if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
        throw std::runtime_error("Lua table field str missing");
      std::string work;
      const std::string text = host.FromScriptStr(lua_tostring(L, -1), work, true);
      lua_getfield(L, row, "sizemul");
      const double size = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 1.0;
      lua_getfield(L, row, "bold");
      // Only the number 1 switches a style on. A Lua `true` is not a number and leaves the text
      // plain.
      const bool bold = lua_isnumber(L, -1) && lua_tonumber(L, -1) == 1;
      lua_getfield(L, row, "italic");
      const bool italic = lua_isnumber(L, -1) && lua_tonumber(L, -1) == 1;
      SStyle style;
      // The start is taken before the text is appended. "Beam\n" followed by "Post" gives the runs
      // 0 to 5 and 5 to 9, counted in bytes. No line break is added between rows, so the script
      // has to supply its own.
      style.start = Int64(content.size());
      style.length = Int64(text.size());
      style.size = size;
      style.face = (bold ? kFaceBold : 0) | (italic ? kFaceItalic : 0);
      styles.push_back(style);
      content += text;
      // Drops the row table with the four fields pushed above it, so the stack does not grow from
      // row to row.
      lua_settop(L, row - 1);
    }
    lua_settop(L, top);
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
}

void CFrameCutList::BuildDefault(const CFrameCmdContext& ctx, CFrameElemParent* parent,
                                 const std::vector<CFrameProjPlank>& planks, const XMLItem& settingsNode_,
                                 const XMLItem& itemNode) {
  const char* exclude = Attr(settingsNode_, "exclude");
  const char* matName = Attr(settingsNode_, "matname");
  const char* boardsText = Attr(settingsNode_, "boards");
  // 0 leaves boards out, 2 puts them after the planks, and any other number puts them before.
  const int boards = boardsText != nullptr ? std::atoi(boardsText) : 0;
  const char* sortBy = Attr(settingsNode_, "sortby");
  const bool byId = sortBy != nullptr && std::strcmp(sortBy, "id") == 0;
  // The ID settings: "no" none, "" whole IDs, else the separator (its first character).
  const auto idSetting = [&](const char* name, const char* fallback, bool& none, std::string& separator) {
    const char* value = Attr(settingsNode_, name);
    if (value == nullptr) value = fallback;
    none = std::strcmp(value, "no") == 0;
    separator.clear();
    if (none || value[0] == '\0') return;
    // "short" must be tested before the first character is taken, or the separator would be "s".
    // Of a longer value only the first character counts: "-x" separates at "-".
    separator = std::strcmp(value, "short") == 0 ? std::string("#") : std::string(1, value[0]);
  };
  bool noPlankIds = false, noBoardIds = false;
  std::string plankSep, boardSep;
  idSetting("plankid", "", noPlankIds, plankSep);
  // Board IDs are listed only when "boardid" asks for them.
  idSetting("boardid", "no", noBoardIds, boardSep);

  std::vector<SCutRow> rows;
  const auto pieceId = [](IFramePlankHandler& handler) {
    // Planks take the way that can also ask the host for the ID; other handlers give their own.
    if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&handler)) return drawobj::PlankIdStrict(*timber);
    return handler.GetId();
  };
  const auto plankRow = [&](IFramePlankHandler& handler) {
    SCutRow row;
    row.handler = &handler;
    row.kind = handler.kindMask;
    row.description = GetPlankSizeText(handler, matName);
    row.lowered = Lower(row.description);
    row.length = handler.GetLength();
    CFramePlankFrame frame;
    handler.GetBottomLine3D(frame);
    row.first = frame.W;
    row.second = frame.H;
    // A section of 0.06 by 0.12 has an area of 0.0072 and the key 720; its sides have the keys 600
    // and 1200.
    row.area = Quantise(row.first * row.second, kSectionAreaQuantum);
    row.qFirst = Quantise(row.first, kSectionSizeQuantum);
    row.qSecond = Quantise(row.second, kSectionSizeQuantum);
    row.qLength = Quantise(row.length, kPlankLengthQuantum);
    // Other element types keep an empty ID, which the ID column later leaves out.
    if (handler.HasParams() && handler.Elem().header.typeID == HostElemType::Object) row.id = pieceId(handler);
    rows.push_back(std::move(row));
  };
  for (const CFrameProjPlank& plank : planks) {
    IFramePlankHandler* handler = plank.handler;
    if (handler == nullptr || handler->DeleteState() != kDeleteNone || (plank.flags & 1) != 0) continue;
    if (exclude != nullptr && plank.layer != nullptr) {
      const std::string type = LayerTypeOf(*plank.layer);
      // A result of 0 is what drops the plank here. A plank without a layer is not tested at all.
      if (MatchAnyPattern(exclude, type.c_str(), ',') == 0) continue;
    }
    double inList = 1;
    // A plank without this property is listed; only an explicit 0 takes it out.
    if (handler->GetProp(kPropInCutList, inList) && inList == 0) continue;
    plankRow(*handler);
  }
  if (boards != 0 && parent != nullptr) {
    const XMLItem panelings = ElemTypes().Root().GetChildByPath("elem/panelings");
    for (auto& each : parent->layers) {
      if (each == nullptr) continue;
      // Becomes true as soon as the layer has one plank that is not deleted.
      bool ownPlanks = false;
      if (CFrameElemPlanks* list = each->Planks())
        for (const CFrameElemPlanks::CPlank& record : list->Planks())
          ownPlanks = ownPlanks || (record.handler != nullptr && record.handler->DeleteState() == kDeleteNone);
      for (CFrameBoardPanel* board : CollectLayerBoards(ctx, each->GetGuid(), each->Relations())) {
        if (board == nullptr || board->DeleteState() != kDeleteNone) continue;
        double profile = 0;
        if (board->HasParams() && board->GetParams().GetNum("iPanelProfDX", profile) && profile > kProfiledBoard) {
          // The layer's real planks are already among the rows, so splitting the board as well
          // would count the same timber twice.
          if (ownPlanks) continue;
          std::vector<CFramePlankHandlerPlank*> made;
          // Each plank made from the board becomes a row of its own and is sorted and grouped with
          // the real planks. If the conversion returns false, the board adds no row.
          if (PanelToPlanks(ctx, *board, true, made, panelings))
            for (CFramePlankHandlerPlank* plank : made) plankRow(*plank);
          continue;
        }
        SCutRow row;
        row.handler = board;
        row.board = true;
        row.kind = board->kindMask;
        // A board without a material is listed by its sizes, with no material text.
        const bool named = board->HasParams() && board->GetParams().FindParam("iMatId") != nullptr;
        row.description = named ? GetPlankSizeText(*board, matName) : BoardSizeText(*board);
        row.lowered = Lower(row.description);
        if (named) board->GetTextProp(kTextPropMaterialId, row.boardText);
        // Boards whose material texts differ only after this many bytes therefore count as the
        // same material.
        if (row.boardText.size() > kBoardTextMax) row.boardText.resize(kBoardTextMax);
        row.length = board->GetLength();
        CFramePlankFrame frame;
        board->GetBottomLine3D(frame);
        row.first = frame.H;  // the outline's height: the board's width
        row.qLength = Quantise(row.length, kBoardLengthQuantum);
        row.qWidth = Quantise(row.first, kBoardLengthQuantum);
        // A board of 2.5 by 1.25 has an area of 3.125 and the key 6250.
        row.area = Quantise(row.length * row.first, kBoardAreaQuantum);
        if (board->Elem().header.typeID == HostElemType::Object) row.id = board->GetId();
        rows.push_back(std::move(row));
      }
    }
  }

  // Ordered by quantised keys (a strict weak order), then grouped by them.
  const auto order = [&](const SCutRow& a, const SCutRow& b) -> int {
    // With boards == 2 a board compares as greater and goes last. With any other value the planks
    // do.
    if (a.board != b.board) {
      const bool boardsLast = boards == 2;
      return (a.board == boardsLast) ? 1 : -1;
    }
    // Kind, texts and sizes run from high to low; only the IDs below run upwards.
    if (a.kind != b.kind) return a.kind > b.kind ? -1 : 1;
    if (a.board) {
      if (a.boardText != b.boardText) return a.boardText > b.boardText ? -1 : 1;
      // Sorting by ID leaves out the size keys, so that the ID decides right after kind and
      // material.
      if (!byId) {
        if (a.area != b.area) return a.area > b.area ? -1 : 1;
        if (a.qLength != b.qLength) return a.qLength > b.qLength ? -1 : 1;
        if (a.qWidth != b.qWidth) return a.qWidth > b.qWidth ? -1 : 1;
      }
    } else {
      if (a.area != b.area) return a.area > b.area ? -1 : 1;
      if (a.qFirst != b.qFirst) return a.qFirst > b.qFirst ? -1 : 1;
      if (a.qSecond != b.qSecond) return a.qSecond > b.qSecond ? -1 : 1;
      if (a.lowered != b.lowered) return a.lowered > b.lowered ? -1 : 1;
      if (!byId && a.qLength != b.qLength) return a.qLength > b.qLength ? -1 : 1;
    }
    // In the normal order the ID is no key, so equal pieces with different IDs fall into one group
    // and their IDs are listed together.
    if (byId && a.id != b.id) return a.id < b.id ? -1 : 1;
    return 0;
  };
  // The stable sort keeps equal rows in the order they were collected, so a group is always
  // printed with the description and sizes of the piece collected first.
  std::stable_sort(rows.begin(), rows.end(), [&](const SCutRow& a, const SCutRow& b) { return order(a, b) < 0; });

  content.clear();
  styles.clear();
  const char* elemId = Attr(node, "elemid");
  // The item's "elemid" goes before that of the settings node.
  if (elemId == nullptr) elemId = Attr(settingsNode_, "elemid");
  std::string heading;
  // A missing value, or one that starts with "1", gives the parent's ID as the heading. "0" gives
  // none, and any other text is the heading itself, with its stamp tags replaced when there is a
  // parent.
  if (elemId == nullptr || elemId[0] == '1') {
    heading = parent != nullptr ? parent->GetId() : std::string();
  } else if (std::strcmp(elemId, "0") != 0) {
    heading = elemId;
    if (parent != nullptr) parent->ReplaceStampTags(ctx, heading);
  }
  // An element without an ID has no heading line.
  if (!heading.empty()) {
    SStyle style;
    style.start = 0;
    // The style ends before the line break, so the large bold letters cover the heading only.
    style.length = Int64(heading.size());
    style.size = kHeadingSize;
    style.face = kFaceBold;
    styles.push_back(style);
    content += heading + "\n";
  }
  const SCutRow* previous = nullptr;
  for (std::size_t i = 0; i < rows.size();) {
    // Equal rows are neighbours after the sort, so a group is the run from i up to, but not
    // including, `end`.
    std::size_t end = i + 1;
    while (end < rows.size() && order(rows[i], rows[end]) == 0) ++end;
    const SCutRow& row = rows[i];
    // The description is printed once for neighbouring groups that share it, case ignored. Two
    // planks of one length and a third of another, all of one section, give one description line
    // and two rows with the counts 2 and 1.
    if (previous == nullptr || previous->lowered != row.lowered) {
      // The blank line separates the block from the heading or from the block before; an empty
      // text gets none.
      if (!content.empty()) content += "\n";
      content += row.description + "\n";
    }
    std::string line = FormatLengthText(row.length);
    if (row.board) line += "x" + FormatLengthText(row.first);
    char count[32];
    std::snprintf(count, sizeof count, "\t%d", int(end - i));
    line += count;
    const bool none = row.board ? noBoardIds : noPlankIds;
    if (!none) {
      // The set sorts the IDs and drops repeats after shortening. "A#1" and "B#1" both become "1"
      // and are listed once, so there can be fewer IDs than the count says.
      std::set<std::string> ids;
      for (std::size_t k = i; k < end; ++k)
        if (!rows[k].id.empty()) ids.insert(ShortId(rows[k].id, rows[k].board ? boardSep : plankSep));
      // The tab is written even when no piece has an ID; only the setting "no" leaves the column
      // out.
      line += "\t";
      bool first = true;
      for (const std::string& id : ids) {
        if (!first) line += " ";
        line += id;
        first = false;
      }
    }
    content += line + "\n";
    // Points into `rows`, which must not change while the text is written.
    previous = &row;
    i = end;
  }
}

// Names the CFrameProjPlaced version outright, so no override between the two classes takes part.
void CFrameCutList::RestoreManualPos(const CFrameProjEnv* context) { CFrameProjPlaced::RestoreManualPos(context); }

bool CFrameCutList::StoredPlace(const API_Guid& stored, double& x, double& y) const {
  HostElementRecord element{};
  const GSErrCode err = kl::GetElemByGuid(0, stored, element);
  // An element that is gone has no place to restore. Any other read error is thrown, so that it is
  // not mistaken for a missing element.
  if (Gone(err)) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, stored, "The drawing's cut list cannot be read");
  // The stored element may be a text or an object, whatever form this run has built, so its own
  // type decides how it is read.
  if (element.header.typeID == HostElemType::Text) return CFrameTextElem::StoredPlace(stored, x, y);
  if (element.header.typeID != HostElemType::Object) return false;
  // The first list always takes the stored object's place. Later ones take it only when iManual is
  // set, and otherwise return false.
  if (listIndex > 0) {
    kl::CParamHandler params;
    double manualValue = 0;
    if (!params.OpenElem(element, false, false) || !params.GetNum("iManual", manualValue) || manualValue == 0)
      return false;
  }
  x = element.object.pos.x;
  y = element.object.pos.y;
  // The stored object's place with the size this run gives it.
  auto* self = const_cast<CFrameCutList*>(this);
  // The size must be set even though the method is const. A text list that finds a stored object
  // keeps its own size.
  if (objectList) {
    self->width = object.object.xRatio;
    self->height = object.object.yRatio;
  }
  return true;
}

bool CFrameCutList::CreateElem(const CFrameProjSettings& settings, API_Guid& made) {
  // Returns true when a new element was made or none was wanted, and false when a stored one was
  // taken over. `made` is null only if nothing was placed.
  if (!objectList) return CFrameTextElem::CreateElem(settings, made);
  made = API_Guid{};
  if (!objectMade) return true;
  // The place is put into the record only now, just before it is compared with the stored object
  // or used for a new one.
  object.object.pos = API_Coord{posX, posY};
  if (env != nullptr)
    for (const CFrameProjItem& item : env->items) {
      if (item.relation.type != kRelFrameCutList || item.relation.flag1 != relFlag1) continue;
      HostElementRecord stored{};
      const GSErrCode err = kl::GetElemByGuid(0, item.relation.guid, stored);
      if (err != NoError && !Gone(err))
        kl::ThrowAcadExceptionGuid(err, item.relation.guid, "The drawing's cut list cannot be read");
      // A stored element that is gone or is not an object is passed over. If no other matches, a
      // new object is made below.
      if (err != NoError || stored.header.typeID != HostElemType::Object) continue;
      CFrameDrawingObject placed;
      placed.OpenElem(&stored);
      kl::CParamHandler& now = placed.GetParams();
      if (now.OpenedKind() == kl::CParamHandler::Closed) continue;
      double manualValue = 0;
      if (!now.GetNum("iManual", manualValue)) manualValue = 0;
      // 0 lets the run set place, story and values. Any other even number, such as 2, keeps the
      // place and story but takes the values, and an odd number, such as 1, keeps all of them.
      const int m = int(manualValue);
      HostObjectPart& o = placed.Elem().object;
      bool moved = false;
      if (m == 0) {
        // Differences within the tolerance are ignored, so an unchanged drawing does not cause a
        // save.
        if (std::fabs(o.pos.x - object.object.pos.x) > kObjectMoveTolerance ||
            std::fabs(o.pos.y - object.object.pos.y) > kObjectMoveTolerance) {
          TakeElemField(placed, o.pos, object.object.pos);
          moved = true;
        }
        if (placed.Elem().header.floorInd != object.header.floorInd) {
          TakeElemField(placed, placed.Elem().header.floorInd, object.header.floorInd);
          moved = true;
        }
      }
      // The user's own setting stays: only the list's values are compared and taken.
      if (objectParams.FindParam("iManual") != nullptr) objectParams.SetNum("iManual", manualValue);
      if (m % 2 == 0 && now.CompareParams(objectParams) != 0) {
        now.AssignFrom(objectParams);
        now.SetChanged();
        TakeElemField(placed, o.xRatio, object.object.xRatio);
        TakeElemField(placed, o.yRatio, object.object.yRatio);
        moved = true;
      }
      // An object in which nothing differed is not written again.
      if (moved) placed.SaveElem(true, false);
      // The list goes on with the record as stored, including a place or size the user has kept.
      object = placed.Elem();
      made = item.relation.guid;
      return false;
    }
  CFrameDrawingObject created;
  created.OpenElem(nullptr);
  created.Elem() = object;
  // The parameters of the library part must be open before the list's values can be assigned to
  // them.
  created.ObjData().Params().OpenLibPartX(object.object.libInd);
  created.ObjData().Params().AssignFrom(objectParams);
  // Added before the save, so the new object is stored together with its link to the layer.
  if (layer != nullptr) created.GetRelations().Add(kRelInDrawing, layer->GetGuid());
  // A save that wrote nothing, or left no GUID, is an error here, because the caller would get no
  // element to refer to.
  if (created.SaveElem(true, false) == kSaveNothing || IsNullGuid(created.Guid()))
    kl::ThrowAcadException(APIERR_GENERAL, "CFrameCutList::CreateElem/obj");
  made = created.Guid();
  return true;
}
