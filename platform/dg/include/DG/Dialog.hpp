// Dialogs: panels with a window. A modal dialog runs in Invoke and is answered by
// the scripted user (DG::ScriptedUser); a palette is modeless and stays open between
// host callbacks, listed in the registry of open palettes by its GUID.
//
// Invoke never waits: it sends PanelOpened, plays the actions queued for this
// dialog and returns whether the dialog closed accepted. A dialog with no queued
// answer, or whose answer ends with the dialog still open, throws ScriptError
// naming the dialog. A close posted by an observer (PostCloseRequest) takes effect
// after the action that caused it: the close request goes to the observers, and
// unless one refuses, PanelClosed follows and Invoke returns.
#pragma once
#include "DG/Panel.hpp"

#include <GSRoot/Guid.hpp>

#include <string>
#include <vector>

namespace DG {

enum class GrowType { NoGrow, HGrow, VGrow, HVGrow };

class Dialog : public Panel {
 public:
  void SetGrowType(GrowType grow) { grow_ = grow; }
  GrowType GetGrowType() const { return grow_; }
  // Brackets for moving many items at once; drawing is not simulated.
  void BeginMoveResizeItems() {}
  void EndMoveResizeItems() {}

 protected:
  using Panel::Panel;

 private:
  GrowType grow_ = GrowType::NoGrow;
};

enum ModalResponse { Accept = 1, Cancel = 2 };

class ModalDialog : public Dialog {
 public:
  ModalDialog(const std::string& title, short width, short height) : Dialog(title, width, height) {}
  explicit ModalDialog(Int32 resourceId) : Dialog(resourceId) {}

  std::string Describe() const override { return "modal dialog \"" + GetTitle() + "\""; }
  bool IsShown() const override { return running_ && !closed_; }

  // Runs the dialog with the scripted user's answer; true when accepted.
  bool Invoke();
  bool IsRunning() const { return running_; }
  // Asks the dialog to close after the current user action.
  void PostCloseRequest(ModalResponse response);
  // Closes the running dialog at once, without asking the observers.
  void ForceClose(ModalResponse response);

  // Used by the user's actions while the dialog runs.
  bool HasPendingClose() const { return pendingClose_ != 0; }
  void ProcessPendingClose();
  bool IsClosed() const { return closed_; }

 private:
  bool running_ = false;
  bool closed_ = false;
  bool accepted_ = false;
  int pendingClose_ = 0;  // 0 or a ModalResponse
};

class ModelessBase : public Dialog {
 protected:
  using Dialog::Dialog;
};

class Palette : public ModelessBase {
 public:
  // The GUID is kept in the canonical form: upper case, without braces.
  Palette(const std::string& guid, const std::string& title, short width, short height);
  Palette(Int32 resourceId, const std::string& guid);
  Palette(const GS::Guid& guid, const std::string& title, short width, short height)
      : Palette(guid.ToString(), title, width, height) {}
  Palette(Int32 resourceId, const GS::Guid& guid) : Palette(resourceId, guid.ToString()) {}
  ~Palette() override;

  std::string Describe() const override { return "palette \"" + GetTitle() + "\""; }
  bool IsShown() const override { return open_ && visible_; }
  const std::string& GetGuid() const { return guid_; }

  // Opens the palette: registers it, shows it and sends PanelOpened. A second
  // open palette with the same GUID is a program fault (std::logic_error).
  void BeginEventProcessing();
  // Closes it: unregisters, hides and sends PanelClosed. Does nothing when closed.
  // (A palette destroyed while open leaves the registry without notices.)
  void EndEventProcessing();
  bool IsOpen() const { return open_; }
  // The close box or a close request from code: asks the observers and closes
  // the palette when none refuses. True when it was closed by the request.
  bool SendCloseRequest();

  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  bool IsVisible() const { return open_ && visible_; }
  void BringToFront();

  // The open palette with that GUID (any case, braces allowed), or null.
  static Palette* Find(const std::string& guid);
  static Palette* Find(const GS::Guid& guid) { return Find(guid.ToString()); }
  // The open palettes, the most recently brought to front last.
  static std::vector<Palette*> GetOpenPalettes();
  // One idle event to every open palette whose idle events are enabled.
  static void SendIdleToAll();

  static std::string CanonicalGuid(const std::string& guid);

  // The palette's status: active (1), or inactive (2) while the host waits for the
  // user's input in the model; the user cannot work an inactive palette. Other
  // values are refused (std::invalid_argument).
  enum Status : Int32 { Active = 1, Inactive = 2 };
  void SetStatus(Int32 status);
  Int32 GetStatus() const { return status_; }

 private:
  std::string guid_;
  bool open_ = false;
  bool visible_ = false;
  Int32 status_ = Active;
};

}  // namespace DG
