// An add-on module living in a stand-in host, from load to release.
//
// Load runs the host's side of the handshake in the host's order: open the module and
// check its exchange record (AddOnModule), attach it to the host for a token, hand it
// the host's function table (SetImportedFuncAddrs), identify, register menu, start.
// Release sends the quit event (64), calls the release entry, detaches the token and
// closes the module. A session that is destroyed while loaded releases first.
//
// Every failing step stops the load, undoes what was done (detach, close) and comes
// back as a message naming the module and the step.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "SpApp/AddOnModule.hpp"
#include "HostAPI/Records.hpp"
#include "SpHost/Host.hpp"

namespace spapp {

// The project events a host sends around an open project.
constexpr Int32 kEventOpen = 0x4;         // a project was opened
constexpr Int32 kEventReady = 0x400000;   // the opened project is ready for add-ons
constexpr Int32 kEventQuit = 0x40;        // the host is about to release its add-ons
constexpr Int32 kEventChangeWindow = 0x80000;  // another window came to the front

struct Status {
  bool ok = true;
  std::string error;
  static Status Fail(std::string message) { return {false, std::move(message)}; }
};

class AddOnSession {
 public:
  explicit AddOnSession(SpHost::Host& host);
  ~AddOnSession();
  AddOnSession(const AddOnSession&) = delete;
  AddOnSession& operator=(const AddOnSession&) = delete;

  // Changes the copy of the host's table that the add-on receives (tests withhold
  // slots with it). Set before Load.
  void SetTableFilter(std::function<void(HostAPI::FunctionTable&)> filter) { filter_ = std::move(filter); }

  Status Load(const std::string& path);
  bool Loaded() const { return module_ != nullptr; }

  // Project events 4 then 0x400000, as when the user opens a project.
  void OpenProject();
  void SendEvent(Int32 event) { host_.SendProjectEvent(event); }

  // Whether the add-on installed a menu command; the command, as when the user picks
  // it from the menu.
  bool HasMenuCommand() const;
  Status RunMenuCommand();

  // Event 64, the release entry, detach, dlclose. Nothing when not loaded.
  Status Release();

  const HostAddOnIdentity& Identity() const { return identity_; }
  Int32 IdentifyResult() const { return identifyResult_; }
  HostToken Token() const { return token_; }
  AddOnModule* Module() const { return module_.get(); }

 private:
  SpHost::Host& host_;
  std::function<void(HostAPI::FunctionTable&)> filter_;
  std::unique_ptr<AddOnModule> module_;
  HostToken token_ = nullptr;
  HostAPI::FunctionTable table_{};  // the add-on's copy lives in the add-on; ours for the filter
  HostAddOnIdentity identity_{};
  Int32 identifyResult_ = 0;
  bool quitSent_ = false;
};

}  // namespace spapp
