// CFrameLuaHandler: the script host in which every plank-aware script of the
// add-on runs. It is the support library's host with the plank model added: an
// object a script opens may be a plank handler of the command's environment, and
// the global function sp_request answers the plank, selection and machining
// requests. CFrameLuaOptDlg: the options dialog of such a script, its values kept
// in the main configuration file under the script's own id.
//
// Invariants:
//   - a script reaches a plank only through a plank reference ("@" and a handle of
//     the outermost environment's registry) or a GUID; no address is ever printed
//     for, or accepted from, a script;
//   - the current plank is used only while the outermost environment still holds
//     its handler: a plank removed or an environment closed meanwhile is no plank;
//   - nothing thrown inside a request reaches the host: a standard exception
//     becomes the script error "sp_request exception <type>: <text>", any other
//     non-script exception "sp_request exception unknown: unknown"; script errors
//     pass unchanged;
//   - an element that the environment holds a handler for has one writer: a change
//     of its parameters through the plain ">" + GUID route is refused at close;
//   - an option set may not use a tag of the add-on's own configuration blocks.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/LuaOptDlg.hpp"
#include "Plank/CmdContext.hpp"

class CFrameElemBase;
class IFramePlankHandler;
class CFrameLuaOptDlg;

// The dialog resource of the script options dialog, after the language base.
constexpr Int32 kLuaOptDlgOffset = 11;
// Selectors are compared on at most this many characters.
constexpr std::size_t kSelectorMax = 511;

class CFrameLuaHandler : public kl::CAcadLuaHandler {
 public:
  // loadAutotext: the project's autotexts are read too; withOptionsDialog: the
  // script may call ac_optiondlg. libraries: Embedded for a script that came with a
  // project file or an element's stored data.
  // A host of no command (yet): requests that need a command fail as outside one
  // until SetContext hands it one.
  CFrameLuaHandler(const CFrameServices& services, bool loadAutotext, bool withOptionsDialog,
                   ScriptLibraries libraries = ScriptLibraries::Standard);
  // A host made for a command: its scripts work in the command's scope.
  CFrameLuaHandler(const CFrameCmdContext& ctx, bool loadAutotext, bool withOptionsDialog,
                   ScriptLibraries libraries = ScriptLibraries::Standard);
  ~CFrameLuaHandler() override;

  // The command the host's scripts run in now (null: none); a host that outlives a
  // command is handed the next one's before its scripts run there.
  void SetContext(const CFrameCmdContext* ctx) { ctx_ = ctx; }
  const CFrameCmdContext* Context() const { return ctx_; }
  const CFrameServices& Services() const { return services_; }
  // The command's context; throws kl::CAcadException kFrameError "CFrameSettings::GetOpEnvX:
  // No environment" when the host runs in none.
  const CFrameCmdContext& ContextX() const;

  // Makes the plank the current plank as ac_objectopen does for a plank.
  void SetCurrentPlank(IFramePlankHandler& plank);
  // The current plank while the command's container still holds it; else null.
  IFramePlankHandler* CurrentPlank() const;
  // Closes the current plank as ac_objectclose does: what the script changed is
  // kept (the plank updated for its save), and a plank opened and left unchanged
  // keeps the changed flag it had when it was opened. For a script that stopped
  // with a plank open.
  void CloseCurrentPlank();

  // Runs the request of the lower-cased selector; the number of results it left.
  int DispatchRequest(lua_State* L, const char* selector, int argc);
  // Runs a request's body as DispatchRequest does: a script error passes unchanged,
  // a standard exception becomes "sp_request exception <type>: <text>", any other
  // "sp_request exception unknown: unknown".
  static int RunGuarded(lua_State* L, const std::function<int()>& body);
  virtual int OnRequest(lua_State* L, const char* selector, int argc) { return DispatchRequest(L, selector, argc); }

  // --- hooks of derived hosts -----------------------------------------------------
  virtual IFramePlankHandler* FindPlank(const char* ref);
  // editplank's "elemdata" table is on top of the stack while this runs.
  virtual void SetPlankElemData(IFramePlankHandler& plank) {}
  virtual void OnPlankChanged(IFramePlankHandler& plank) {}
  virtual void OnPlankAdded(IFramePlankHandler& plank) {}

  // --- the support library's host, with planks ----------------------------------------
  bool OnSuspendGroups(bool want) override;
  // Inside a command: the kind of view the newest environment started in.
  Int32 GetCurrWindow() override;
  GSErrCode GetElemWithParams(const API_Guid& guid, HostElementRecord& record, kl::CParamHandler** handler) override;
  int ObjectOpen(lua_State* L) override;
  int ObjectClose(lua_State* L) override;
  kl::CParamHandler* GetObjParams() override;
  HostElementRecord* GetObjElem() override;
  HostElementMask* GetObjMask() override;

  // The plank information table of the plank onto the stack; with a body, its
  // frame and faces stand for the plank's own.
  void PushPlankInfo(IFramePlankHandler& plank, const class CPlanePoly* plane, int quant, const char* idSep,
                     const class CFramePlankBody* body = nullptr);

 private:
  // The requests.
  int PlankInfo(lua_State* L, int argc);
  int PlankX(lua_State* L, int argc);
  int GetPoly(lua_State* L, int argc);
  int GetBegEndPlane(lua_State* L, int argc);
  int GetSelPlanks(lua_State* L, int argc);
  int GetSelListing(lua_State* L, int argc);
  int CmpPlanks(lua_State* L, int argc);
  int MatList(lua_State* L, int argc);
  int SingleMat(lua_State* L, int argc);
  int McGetEnv(lua_State* L, int argc);
  int McGetNewMcId(lua_State* L, int argc);
  int McGetCutInfo(lua_State* L, int argc);
  int McSwapGroRef(lua_State* L, int argc, int mode);
  int McSwapGroRefRequest(lua_State* L, int argc);
  int McRotGro(lua_State* L, int argc);
  int McGetGroInfo(lua_State* L, int argc);
  int McGetTenonInfo(lua_State* L, int argc);
  int McFindTextPos(lua_State* L, int argc);
  int CutPlank(lua_State* L, int argc);
  int AdjustBegEnd(lua_State* L, int argc);
  int JoinPlanks(lua_State* L, int argc);
  int AdjustToSide(lua_State* L, int argc);
  int DelPlank(lua_State* L, int argc);
  int EditPlank(lua_State* L, int argc);
  int BoardGap(lua_State* L, int argc);
  int OpGet(lua_State* L, int argc);
  int OpDel(lua_State* L, int argc);
  int McReinforceCalcSupport(lua_State* L, int argc);
  int McReinforce2Planks(lua_State* L, int argc);
  int McReinforce2Tbl(lua_State* L, int argc);
  int McExplodePanel(lua_State* L, int argc);
  int McNailings(lua_State* L, int argc);
  int McSawcuts(lua_State* L, int argc);
  int ElemRunScript(lua_State* L, int argc);
  int McGetAcc(lua_State* L, int argc);
  int SpLang(lua_State* L, int argc);
  int SpPaths(lua_State* L, int argc);
  int ElemUserFiles(lua_State* L, int argc);

  // The listing globals of a plank table (gTblPlanks and the others a listing script
  // reads), the planks in the listing's ID order.
  void PublishPlankTable(std::vector<IFramePlankHandler*> planks);
  // The current plank, or the request's error naming the missing plank.
  IFramePlankHandler& CurrentPlankX(lua_State* L, const char* error);
  // The handler's "@" reference in the command's container; empty outside a command
  // or for a handler not registered there.
  std::string PlankRef(CFrameElemBase& handler) const;
  // Gives the current plank up: its changed flag back as it was when unchanged.
  void ReleaseCurrentPlank();

  using Request = int (CFrameLuaHandler::*)(lua_State*, int);
  struct RequestEntry {
    const char* selector;
    Request run;
  };
  static const RequestEntry kRequests[];

  const CFrameServices& services_;
  const CFrameCmdContext* ctx_ = nullptr;
  std::unique_ptr<CFrameLuaOptDlg> optDlg_;
  CFrameElemBase* currentPlank_ = nullptr;  // not owned: the outermost environment's
  bool changedBeforeOpen_ = false;
  API_Guid plainGuid_{};  // the element opened by ">" + GUID, null otherwise
};

struct CFrameSawLine;

// A plank's weatherboard record as the script requests hand it on: the record's
// GUID, its plane a·x + b·y + c·z + d = 0 and its direction.
struct CFrameCoverData {
  API_Guid guid{};
  double a = 0, b = 0, c = 0, d = 0;
  double dir[3] = {0, 0, 0};
};

// What "elem_runscript" hands back: the element (its master layer's GUID), its ID
// and the text of the global the script left.
struct CFrameElemScriptOutcome {
  std::string element;
  std::string id;
  std::string value;
};

// What "elem_userfiles" hands back for one of the user's own type files: its name in
// the user settings folder, whether it is there and whether it read (one that is
// there and does not parse the add-on leaves alone) and the ids it gave, in order.
struct CFrameUserFileIds {
  std::string file;
  bool exists = false;  // the file is there
  bool loaded = false;  // and it read
  std::vector<std::string> ids;
};

// What other parts of the add-on lend the script requests. Unset, a plank has no
// weatherboard data and reinforcement planks are not renumbered.
struct CFrameLuaHooks {
  // The plank's own weatherboard record, else that of the element related to it.
  std::function<bool(IFramePlankHandler& plank, CFrameCoverData& out)> coverData;
  // Numbers the planks in their order from the ID base; false with the reason
  // when the base is no ID format (nothing is numbered then).
  std::function<bool(const std::string& base, std::vector<IFramePlankHandler*>& planks, std::string& error)>
      renumberPlanks;
  // The ID texts of count modules from the sample ID (the renumbering's ID rules,
  // no character range selected): the counter advances after each one unless
  // sameId; false with the reason when the sample is no ID format.
  std::function<bool(const std::string& sample, std::size_t count, bool sameId, std::vector<std::string>& ids,
                     std::string& error)>
      moduleIds;
  // The saw lines of the element of the layer object (its first layer), in the
  // layer's face plane, for "mc_sawcuts"; reversed when asked.
  std::function<void(const CFrameCmdContext& ctx, const API_Guid& layer, std::vector<CFrameSawLine>& out, bool reverse)>
      sawLines;
  // Runs the catalogue's shared script of that id in the host of the whole element
  // of the layer object and reads the global it leaves; false when the object is
  // no element layer.
  std::function<bool(const CFrameCmdContext& ctx, const API_Guid& layer, const std::string& script,
                     const std::string& global, CFrameElemScriptOutcome& out)>
      elemScript;
  // The user's own type files read anew, as a fresh start of the add-on reads them
  // (the project's own entries left out), and the own composites page 1's type popup
  // lists first, most recent first.
  std::function<void(std::vector<CFrameUserFileIds>& files, std::vector<std::string>& recent)> userFiles;
  // The accessory objects placed inside the drawing frame of the element that owns
  // the GUID (any of its layers), for "mc_getacc"; none without a drawing.
  std::function<void(const CFrameCmdContext& ctx, const API_Guid& element, std::vector<API_Guid>& out)> accessories;
};
CFrameLuaHooks& LuaHooks();

// The options dialog of a script: values in the main configuration file's chunk
// store under the script's four-character id; the add-on's own tags are refused.
class CFrameLuaOptDlg : public kl::CAcadLuaOptDlg {
 public:
  // The option values are kept in the services' configuration.
  CFrameLuaOptDlg(const CFrameServices& services, Int32 resourceId);
  ~CFrameLuaOptDlg() override;

  void SaveValues(const kl::CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) override;
  const char* LoadValues(const kl::CAcadLuaOptSet& set, const kl::CAcadChunk** header, int which) override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;

  // The anchor the dialog's help opens; empty when it has none.
  const std::string& HelpAnchor() const { return anchor_; }

 private:
  const CFrameServices& services_;
  std::string anchor_;
  std::unique_ptr<CFrameModalDlgHelp> help_;
};

// Whether a help anchor may be handed to the help: letters, digits, "_" and "-".
bool IsHelpAnchorText(const char* text);
