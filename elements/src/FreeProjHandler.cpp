// A free projection of an element drawing (Elements/FreeProjHandler.hpp).
#include "Elements/FreeProjHandler.hpp"

#include "Core/Program.hpp"

namespace {

// The projections picked so far, in the program's registry.
struct SPickedProjections {
  std::vector<XMLItem> picked;
};
std::vector<XMLItem>& Picked() { return Program().Get<SPickedProjections>().picked; }

}  // namespace

bool CFrameFreeProjHandler::Build(const API_Guid& element, const XMLItem& definition) {
  element_ = element;
  definition_ = definition;
  return element != API_Guid{} && !definition.IsEmpty();
}

std::string CFrameFreeProjHandler::Id() const {
  const char* id = definition_.IsEmpty() ? nullptr : definition_.GetAttr("id");
  return id != nullptr ? id : "";
}

const std::vector<XMLItem>& PickedProjections() { return Picked(); }

void ClearPickedProjections() { Picked().clear(); }

bool PickProjPosition(CFrameFreeProjHandler& handler) {
  Picked().push_back(handler.Definition());
  return false;
}
