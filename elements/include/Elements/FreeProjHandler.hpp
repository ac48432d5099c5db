// A free projection of an element drawing ("elem/settings/presettings/freeprojections"
// of the element data file): a view the user places by hand beside the element's
// drawing. The drawings subsystem builds and places its views; until then a free
// projection is recorded with the element and its definition and nothing is placed.
#pragma once
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameFreeProjHandler {
 public:
  // Takes the element layer and the "projection" definition node; false without
  // either.
  bool Build(const API_Guid& element, const XMLItem& definition);
  const API_Guid& Element() const { return element_; }
  const XMLItem& Definition() const { return definition_; }
  // The definition's "id" (empty without one).
  std::string Id() const;

 private:
  API_Guid element_{};
  XMLItem definition_;
};

// The free projections the user asked to place, in order: what PickProjPosition
// recorded (emptied by ClearPickedProjections).
const std::vector<XMLItem>& PickedProjections();
void ClearPickedProjections();

// Asks where the handler's view goes: the definition is recorded, no view is placed
// and no position asked; false (nothing placed) always.
bool PickProjPosition(CFrameFreeProjHandler& handler);
