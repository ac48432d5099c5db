// The host's default services: the system stand-in's resource strings, click
// queue, rubber-line recorder and add-on folder, and the dialog library's user
// controls (an add-on hands over its own control of the shared library).
#include "DG/UserControl.hpp"
#include "HostImpl.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/Resources.hpp"

namespace SpHost {

Services SystemServices() {
  Services s;
  s.loadString = [](Int32 listId, Int32 index, std::string& text) {
    std::optional<std::string> found = SpSystem::LoadIndexedString(listId, index);
    if (!found) return false;
    text = *found;
    return true;
  };
  s.nextClick = [](bool line, const std::string& prompt, API_Coord3D& point, HostCursorSurface& surface) {
    auto click = SpSystem::TakeClick(line ? SpSystem::InputKind::Line : SpSystem::InputKind::Point, prompt);
    if (!click) return false;
    point = API_Coord3D{click->x, click->y, click->z};
    surface = HostCursorSurface{};
    if (const auto& s = click->surface) {
      surface.point = API_Coord3D{s->px, s->py, s->pz};
      surface.normal = API_Coord3D{s->nx, s->ny, s->nz};
      surface.hit = 1;
    }
    return true;
  };
  s.rubberLine = [](const API_Coord3D& b, const API_Coord3D& e) {
    SpSystem::RecordRubberLine({b.x, b.y, b.z, std::nullopt}, {e.x, e.y, e.z, std::nullopt});
  };
  s.addOnLocation = [] { return SpSystem::GetAddOnModulePath(); };
  s.userControlKind = [](const void* control) { return static_cast<const DG::UserControl*>(control)->GetType(); };
  s.fillUserControl = [](const void* control, std::vector<UserControlEntry> entries) {
    std::vector<DG::UserControl::Entry> list;
    list.reserve(entries.size());
    for (UserControlEntry& e : entries) list.push_back({e.value, std::move(e.text)});
    // The control is the add-on's own: the host fills it as the add-on asked.
    const_cast<DG::UserControl*>(static_cast<const DG::UserControl*>(control))->SetEntries(std::move(list));
  };
  return s;
}

}  // namespace SpHost
