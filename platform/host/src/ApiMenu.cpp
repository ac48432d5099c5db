// Menus of add-ons: each registers its menu by the string list that holds its items
// and installs one handler for it. The host program runs a menu item through
// Host::RunMenuCommand, as a user choosing it would.
#include "Api.hpp"

namespace SpHost {

namespace {
MenuEntry* FindMenu(AddOn& a, Int32 menuListId) {
  for (MenuEntry& m : a.menus)
    if (m.menuListId == menuListId) return &m;
  return nullptr;
}
}  // namespace

GSErrCode Impl_HostMenuRegister(AddOn& a, Int32 menuListId, Int32 promptListId, Int32 position, Int32 flags) {
  std::string text;
  // A menu whose list has no first item cannot be shown.
  if (a.host->services.loadString && !a.host->services.loadString(menuListId, 1, text)) return APIERR_BADID;
  if (FindMenu(a, menuListId) != nullptr) return APIERR_REFUSEDCMD;  // registered once per list
  a.menus.push_back(MenuEntry{menuListId, promptListId, position, flags, nullptr});
  return NoError;
}

GSErrCode Impl_HostMenuInstallHandler(AddOn& a, Int32 menuListId, HostMenuCommandHandler handler) {
  MenuEntry* menu = FindMenu(a, menuListId);
  if (menu == nullptr) return APIERR_BADID;
  menu->handler = handler;
  return NoError;
}

std::vector<MenuInfo> Host::Menus(HostToken token) const {
  std::vector<MenuInfo> out;
  AddOn* a = HostImpl::FromToken(token);
  if (a == nullptr || a->host != impl_.get()) return out;
  for (const MenuEntry& m : a->menus) {
    MenuInfo info{m.menuListId, m.promptListId, m.position, m.flags, m.handler != nullptr, {}};
    if (impl_->services.loadString) impl_->services.loadString(m.menuListId, 1, info.text);
    out.push_back(info);
  }
  return out;
}

GSErrCode Host::RunMenuCommand(HostToken token, Int32 menuListId, Int32 itemIndex) {
  AddOn* a = HostImpl::FromToken(token);
  if (a == nullptr || a->host != impl_.get()) return APIERR_BADID;
  MenuEntry* menu = FindMenu(*a, menuListId);
  if (menu == nullptr || menu->handler == nullptr) return APIERR_BADID;
  const HostMenuParams params{menuListId, itemIndex};
  // The handler is add-on code: nothing it throws may unwind through the host.
  GSErrCode err = APIERR_GENERAL;
  try {
    HostTime::AddOnCode notHostTime(impl_->hostTime);
    err = menu->handler(&params);
  } catch (...) {
    impl_->faultLog.RecordCaught("menu handler");
  }
  impl_->capture = HostImpl::Capture();  // a drawing capture still open ends with the command
  return err;
}

}  // namespace SpHost
