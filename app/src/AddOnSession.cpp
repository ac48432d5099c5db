/*
 * Takes one add-on through its life in a host: Load opens the module, attaches it for a token and
 * runs import, identify, register menu and start in that order. Project events and the menu
 * command follow, and Release undoes the load. The token and module are stored only once every
 * step has succeeded, so a failed Load leaves no module in the session. The destructor releases
 * too, dropping the resulting status.
 */
#include "SpApp/AddOnSession.hpp"

#include <cstring>
#include <filesystem>

#include "DG/DialogResource.hpp"
#include "SpSystem/Resources.hpp"

namespace spapp {

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AddOnSession::AddOnSession(SpHost::Host& host) : host_(host) {}

AddOnSession::~AddOnSession() { Release(); }

Status AddOnSession::Load(const std::string& path) {
  if (Loaded()) return Status::Fail("add-on module \"" + path + "\": a module is already loaded in this session");
  std::string error;
  std::unique_ptr<AddOnModule> module = AddOnModule::Open(path, &error);
  if (module == nullptr) return Status::Fail(error);
  // Set before the first guarded call, so that exceptions from Import onwards are recorded in this
  // host.
  module->RecordFaultsIn(&host_);
  const std::string who = "add-on module \"" + path + "\": ";

  HostToken token = host_.AttachAddOn(FileName(path));
  // The add-on asks where it lives (its data and resources are found from there).
  std::error_code ec;
  const std::string location = std::filesystem::absolute(path, ec).lexically_normal().string();
  // The lambda holds its own copy of the path because it outlives this call.
  host_.GetServices().addOnLocation = [location] { return location; };
  // Detaches the token first; the local module closes its library afterwards, when Load returns.
  auto undo = [&](const std::string& what) {
    host_.DetachAddOn(token);
    return Status::Fail(who + what);
  };
  // The add-on's resource module: its dialogs, in every language, beside its string lists.
  const std::string resourceError = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder());
  if (!resourceError.empty()) return undo("its dialog resources: " + resourceError);
  table_ = host_.Table();
  // The filter changes the session's own table, and must do so before Import hands that table to
  // the add-on.
  if (filter_) filter_(table_);
  GSErrCode err = module->Import(table_);
  if (err != NoError) return undo("SetImportedFuncAddrs failed with " + HexCode(err));

  std::memset(&identity_, 0, sizeof identity_);
  identifyResult_ = module->Identify(token, &identity_);
  // Only a negative result is a failure; zero and positive values are kept in identifyResult_.
  if (identifyResult_ < 0) return undo("the identify entry failed with " + HexCode(identifyResult_));
  // The add-on's texts are its own bytes: keep them terminated whatever it wrote.
  identity_.name[sizeof identity_.name - 1] = '\0';
  identity_.description[sizeof identity_.description - 1] = '\0';

  err = module->RegisterMenu(token);
  if (err != NoError) return undo("the register-menu entry failed with " + HexCode(err));
  err = module->Start(token);
  if (err != NoError) return undo("the start entry failed with " + HexCode(err));
  module_ = std::move(module);
  token_ = token;
  quitSent_ = false;
  return {};
}

void AddOnSession::OpenProject() {
  host_.SendProjectEvent(kEventOpen);
  host_.SendProjectEvent(kEventReady);
}

bool AddOnSession::HasMenuCommand() const {
  if (!Loaded()) return false;
  for (const SpHost::MenuInfo& menu : host_.Menus(token_))
    if (menu.hasHandler) return true;
  return false;
}

Status AddOnSession::RunMenuCommand() {
  if (!Loaded()) return Status::Fail("no add-on module is loaded, so there is no menu command to run");
  for (const SpHost::MenuInfo& menu : host_.Menus(token_)) {
    // Menus without a handler are passed over; the first one with a handler is run and ends the
    // search, whether or not it succeeds.
    if (!menu.hasHandler) continue;
    const GSErrCode err = host_.RunMenuCommand(token_, menu.menuListId);
    if (err != NoError)
      return Status::Fail("add-on module \"" + module_->Path() + "\": its menu command \"" + menu.text +
                          "\" failed with " + HexCode(err));
    return {};
  }
  return Status::Fail("add-on module \"" + module_->Path() + "\": the host has no menu command installed by it");
}

Status AddOnSession::Release() {
  if (!Loaded()) return {};
  if (!quitSent_) {
    // Set before the event goes out, so a nested Release during it would not send quit again.
    quitSent_ = true;
    host_.SendProjectEvent(kEventQuit);
  }
  // The entry must run while the library is loaded and the token attached. Its error is kept until
  // the end, so detaching and unloading happen even when it fails.
  const GSErrCode err = module_->Release(token_);
  host_.DetachAddOn(token_);
  // Copied because the message below needs the path after the module is gone.
  const std::string path = module_->Path();
  module_.reset();  // dlclose
  token_ = nullptr;
  if (err != NoError) return Status::Fail("add-on module \"" + path + "\": the release entry failed with " + HexCode(err));
  return {};
}

}  // namespace spapp
