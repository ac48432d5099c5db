// The host's default services: the system stand-in's resource strings, click
// queue, rubber-line recorder and add-on folder.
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
  s.nextClick = [](bool line, const std::string& prompt, API_Coord3D& point) {
    auto click = SpSystem::TakeClick(line ? SpSystem::InputKind::Line : SpSystem::InputKind::Point, prompt);
    if (!click) return false;
    point = API_Coord3D{click->x, click->y, click->z};
    return true;
  };
  s.rubberLine = [](const API_Coord3D& b, const API_Coord3D& e) {
    SpSystem::RecordRubberLine({b.x, b.y, b.z}, {e.x, e.y, e.z});
  };
  s.addOnLocation = [] { return SpSystem::GetAddOnModulePath(); };
  return s;
}

}  // namespace SpHost
