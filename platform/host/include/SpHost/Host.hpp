// The stand-in host: one instance of the host application's state.
//
// A Host owns the model database, the undo history, the loaded add-ons with their
// tokens and notification handlers, the fault plan and the clock. Add-ons reach it
// only through the function table (Table()); the host program and tests use the
// C++ calls below. Everything runs on one thread.
//
// Guarantees:
//   - every change of the model, from the table or from C++, happens inside a
//     command; a command is one undo step and delivers one notification batch;
//   - a command that fails (non-zero result or an exception) leaves the model
//     exactly as it was and delivers nothing;
//   - nothing thrown inside the host crosses the function table, and nothing an
//     add-on's handler throws comes back into the host; what was caught is in the
//     fault log (LoggedFaults).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostAPI/FunctionTable.hpp"
#include "HostAPI/Types.hpp"
#include "SpHost/FaultLog.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

class HostImpl;

// A monotonic clock in milliseconds that tests can move forward.
class Clock {
 public:
  UInt64 NowMs() const { return nowMs_; }
  void Advance(UInt64 ms) { nowMs_ += ms; }

 private:
  UInt64 nowMs_ = 1000;
};

// What the host asks of the system stand-in. A fresh host wires each hook to the
// system stand-in (SpSystem: resource strings, the click queue, the add-on's
// folder); tests may replace them. An empty hook answers as when the resource or
// input is missing.
// An entry of a list user control the host fills.
struct UserControlEntry {
  Int32 value = 0;
  std::string text;
};

struct Services {
  // Text of string `index` of list `listId` in the host language, UTF-8.
  std::function<bool(Int32 listId, Int32 index, std::string& text)> loadString;
  // The next click for point (line = false) or line input with the prompt shown and
  // the surface under it (hit 0: none); false when the user cancels.
  std::function<bool(bool line, const std::string& prompt, API_Coord3D& point, HostCursorSurface& surface)> nextClick;
  // Feedback lines drawn during input.
  std::function<void(const API_Coord3D& begin, const API_Coord3D& end)> rubberLine;
  // The add-on module's file path (UTF-8, "/" separated).
  std::function<std::string()> addOnLocation;
  // A user control of the dialog library an add-on hands over to be set up: its kind,
  // and filling it with entries (a value and its text each).
  std::function<Int32(const void* control)> userControlKind;
  std::function<void(const void* control, std::vector<UserControlEntry> entries)> fillUserControl;
};

// A menu an add-on registered; `text` is the first item of its string list.
struct MenuInfo {
  Int32 menuListId;
  Int32 promptListId;
  Int32 position;
  Int32 flags;
  bool hasHandler;
  std::string text;
};

// A command an add-on registered (ACAPI_AddOnCommand_Register).
struct AddOnCommandInfo {
  HostModulID owner;
  UInt32 command;  // four characters, 'SAVE'
  Int32 version;
  std::string addOn;  // the name of the add-on that registered it
};

// A text parameter of an add-on command: APIERR_BADPARS for an empty name or one
// of 32 bytes or more, a text of 1024 bytes or more, or a NUL inside either.
GSErrCode TextCommandParam(const std::string& name, const std::string& text, HostAddOnCommandParam& out);

// A recorded request the stand-in does not act on beyond recording it.
struct Recorded {
  std::string what;  // "CHWD", "RBLD", "DRLI", "STBX" ...
  std::vector<double> values;
};

// One step of a user's edit with the host's tools (Host::UserEdit).
struct EditStep {
  enum Kind {
    Move,      // by `offset` (z too)
    Rotate,    // about `origin` by `angle` (radians, counter-clockwise)
    Mirror,    // on the vertical plane through `origin` along `direction`; with `copy`
               // mirrored copies: events "copied", the source as the earlier element
    DragCopy,  // copies moved by `offset`: events "copied", the source as the earlier element
    Paste,     // copies moved by `offset`: events "new", no earlier element
    Edit,      // parameters and sizes, as the element's settings dialog or a hotspot drag set them
    Delete,
  };
  Kind kind = Move;
  std::vector<API_Guid> guids;
  API_Coord3D offset{};
  API_Coord origin{};
  API_Coord direction{1.0, 0.0};
  double angle = 0.0;
  bool copy = false;  // Mirror: mirror copies and leave the originals
  // Edit: the parameters to set (by name; a number, a text or a whole array as the
  // element's own parameter is) and the sizes: objects A and B, windows and doors
  // width and height; a size below 0 stays as it is.
  std::vector<Param> params;
  double a = -1.0, b = -1.0;
  // Edit: the element's ID as the settings dialog's ID field sets it; none: kept.
  std::optional<std::u16string> idText;
  // Edit: the layer the settings dialog's layer popup puts the element on (any kind;
  // a hidden, locked or another member's layer refuses it); none: kept.
  std::optional<Int32> layer;
  // Edit of a roof: its settings dialog's eaves overhang, slope (radians; a
  // multi-plane roof's every sloped edge), level and thickness; none: kept.
  struct RoofSettings {
    std::optional<double> overhang, slope, level, thickness;
    bool Any() const { return overhang || slope || level || thickness; }
  } roof;
};

class Host {
 public:
  Host();  // a fresh project (Model::Fresh)
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- the model ----------------------------------------------------------
  const Model& Db() const;
  // Direct access for setting up fixtures: changes made here are not commands.
  Model& MutableDb();

  // Runs fn as one command named `name` (one undo step, one notification batch).
  // fn's non-zero result or exception rolls the model back; the result is returned
  // (APIERR_GENERAL for an exception). Nested calls join the outer command.
  GSErrCode Run(const std::string& name, const std::function<GSErrCode(Model&)>& fn);
  // Convenience commands: create an element (checked and completed as by
  // HostElementCreate, into the current database unless e.database names a view
  // database; on success e is the stored element with its GUID), delete
  // elements (a wall takes its windows and doors along).
  GSErrCode Create(Element& e);
  GSErrCode Delete(const std::vector<API_Guid>& guids);

  // --- user edits -----------------------------------------------------------
  // An edit the user makes with the host's tools: its steps in order as one command
  // (one undo step named `name`) and one notification batch. Each step gives one
  // event per element it touched, carrying that element's state before the step (a
  // move then a stretch of one element: two events, the first with the state before
  // the move). While the batch is delivered HostNotifyGetBatchRecord answers the
  // transformation of the edit's first step that has one. Copies get new GUIDs (and
  // segment GUIDs) and keep the add-on data blocks of their source; a wall's windows
  // and doors go along with it. `created` receives the copies' GUIDs in order.
  // Refused inside a command (APIERR_REFUSEDCMD); APIERR_BADID, APIERR_DELETED,
  // APIERR_NOTMINE, a layer's refusal or APIERR_NOTSUPPORTED (a kind the step cannot
  // change that way) fail the whole edit.
  GSErrCode UserEdit(const std::string& name, const std::vector<EditStep>& steps,
                     std::vector<API_Guid>* created = nullptr);
  // One-step edits.
  GSErrCode UserMove(const std::vector<API_Guid>& guids, const API_Coord3D& offset);
  GSErrCode UserRotate(const std::vector<API_Guid>& guids, const API_Coord& origin, double angle);
  GSErrCode UserMirror(const std::vector<API_Guid>& guids, const API_Coord& origin, const API_Coord& direction);
  // The mirror with the copy option: the mirrored copies are reported as copied.
  GSErrCode UserMirrorCopy(const std::vector<API_Guid>& guids, const API_Coord& origin, const API_Coord& direction,
                           std::vector<API_Guid>* created = nullptr);
  GSErrCode UserDragCopy(const std::vector<API_Guid>& guids, const API_Coord3D& offset,
                         std::vector<API_Guid>* created = nullptr);
  GSErrCode UserPaste(const std::vector<API_Guid>& guids, const API_Coord3D& offset,
                      std::vector<API_Guid>* created = nullptr);
  GSErrCode UserSetParams(const API_Guid& guid, const std::vector<Param>& params, double a = -1.0, double b = -1.0);
  GSErrCode UserDelete(const std::vector<API_Guid>& guids);
  // The elements onto the layer, as their settings dialogs' layer popup puts them:
  // one edit "Layer" (EditStep::layer).
  GSErrCode UserSetLayer(const std::vector<API_Guid>& guids, Int32 layer);

  // --- the layer settings dialog -------------------------------------------------------
  // A new layer of that name, shown ("New..."); APIERR_ATTREXIST when one has the
  // name, APIERR_BADNAME for an empty name or one of 256 bytes or more.
  GSErrCode UserNewLayer(const std::string& name, Int32* index = nullptr);
  // The named layers hidden (or shown again), as the dialog's eye switches set them
  // and its OK applies them: one command "Layer Settings". APIERR_BADNAME, nothing
  // changed, when one of the names is no layer.
  GSErrCode UserShowLayers(const std::vector<std::string>& names, bool shown);

  GSErrCode Undo();  // APIERR_UNDOEMPTY when there is nothing to undo
  GSErrCode Redo();
  // Parameter leases add-ons hold now (HostElementLeaseParams, not yet given back).
  size_t LiveParamLeases() const;
  size_t UndoDepth() const;
  size_t RedoDepth() const;
  std::vector<std::string> UndoNames() const;  // oldest first

  // --- add-ons --------------------------------------------------------------
  // A token for an add-on named `name`; the same table serves every add-on.
  HostToken AttachAddOn(const std::string& name);
  // Forgets the add-on and its handlers; its token no longer works.
  void DetachAddOn(HostToken token);
  const HostAPI::FunctionTable& Table() const;
  // Host API calls made through the table so far (all add-ons).
  UInt64 CallCount() const;
  // Calls of one function so far (all add-ons, faulted calls included).
  UInt64 CallCount(HostAPI::Slot slot) const;

  // The menus the add-on of this token registered.
  std::vector<MenuInfo> Menus(HostToken token) const;
  // Chooses item `itemIndex` of the add-on's menu as a user would: calls its handler
  // (APIERR_BADID when there is none) and answers what it answers.
  GSErrCode RunMenuCommand(HostToken token, Int32 menuListId, Int32 itemIndex = 1);

  // Every add-on command registered, in registration order.
  std::vector<AddOnCommandInfo> AddOnCommands() const;
  // Calls an add-on command as the host (not as an add-on) with these parameters;
  // answers what ACAPI_AddOnCommand_Call answers.
  GSErrCode CallAddOnCommand(const HostModulID& target, UInt32 command, Int32 version,
                             const std::vector<HostAddOnCommandParam>& params, bool silent);

  // --- notifications ----------------------------------------------------------
  // Sends a project event to every add-on whose mask covers it.
  void SendProjectEvent(Int32 event, Int32 param = 0);
  // Changes the selection as a user would (delivered to selection handlers).
  void UserSelect(const std::vector<API_Guid>& guids, const API_Guid& clicked = API_Guid{});
  // Draws a polygon marquee through the points as a user would (closed by the host;
  // no points: the marquee goes). The selection stays.
  void UserMarquee(const std::vector<API_Coord>& points);
  // Changes the selection as a user's click at `at` on the plan does: the change names
  // the clicked element and, when the click lies within 0.02 of one of its hotspots,
  // that hotspot's index (the nearest; as a point input's neighbour names it).
  void UserClickSelect(const std::vector<API_Guid>& guids, const API_Guid& clicked, const API_Coord& at);

  // --- teamwork -----------------------------------------------------------------
  // Marks the element as reserved by another team member (or frees it): changing
  // or deleting it and writing its add-on data then answer APIERR_NOTMINE and
  // change nothing. Kept by the host outside the model (undo and loading keep it).
  void ReserveByOther(const API_Guid& guid, bool reserved = true);
  bool ReservedByOther(const API_Guid& guid) const;

  // --- the drawing scale ----------------------------------------------------------
  // The scale the user sets for the floor plan (1:scale), which 'GSCL' answers and
  // at which the plan shows paper-sized texts and the host's pictures draw: 100 in a
  // fresh host. A host setting: not undone, not kept in the project file.
  // APIERR_BADPARS for a scale not above 0 or not finite, the scale left as it was.
  GSErrCode UserSetDrawingScale(double scale);
  double DrawingScale() const;

  // --- host time ----------------------------------------------------------------
  // Wall time spent inside function-table calls since the last reset, add-on code
  // the host ran from inside them left out (benchmarks subtract it). Counting
  // starts with the first reset; before it the figure stays 0 and costs nothing.
  UInt64 HostTimeNs() const;
  void ResetHostTime();

  // --- faults and time --------------------------------------------------------
  // The named function answers `code` for its next `times` calls (-1: until cleared).
  void FailFunction(HostAPI::Slot slot, GSErrCode code, int times = -1);
  // The n-th host call from now (1 = the next one) answers `code`.
  void FailNthCall(UInt64 n, GSErrCode code);
  void ClearFaults();
  // Every exception the host caught at a boundary, oldest first (SpHost/FaultLog.hpp).
  const std::vector<LoggedFault>& LoggedFaults() const;
  // Records the exception being handled, caught by the host program outside the
  // function table (at an add-on's entry point, say), as caught at `site` with
  // `name` quoted after it when given. Call only inside a catch block; never throws.
  void RecordCaught(const char* site, const std::string& name = std::string()) noexcept;
  void ClearLoggedFaults();
  Clock& GetClock();

  // --- services and records -----------------------------------------------------
  Services& GetServices();
  const std::vector<Recorded>& Recordings() const;
  void ClearRecordings();

  // --- project file ---------------------------------------------------------------
  // Writes the whole model to path (beside it first, then renamed over it): every
  // live element, none that is deleted (the undo history, which could bring one
  // back, is not saved). With `keepDeleted` the deleted elements go too, so that
  // the file reads back as the model is, its store included (tests comparing
  // whole models; an undo history saved with the project needs them). On error no
  // file is left beside it, one already at `path` is as it was, and `error` (when
  // given) names the file and the reason ("<path>: cannot be written: <system's
  // text>").
  GSErrCode SaveProject(const std::string& path, bool keepDeleted = false, std::string* error = nullptr) const;
  // Replaces the model by the file's; clears undo. On error the model is unchanged
  // and `error` (when given) names what is wrong and where.
  GSErrCode LoadProject(const std::string& path, std::string* error = nullptr);

  HostImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<HostImpl> impl_;
};

}  // namespace SpHost
