/*
 * Forwards work of core classes to functions held in the program's CFramePlankSteps. Each
 * forwarder looks up its entry when called and throws std::logic_error if it is empty, so the
 * entries must be filled before these methods are used.
 */
#include "Core/PlankSteps.hpp"

#include <stdexcept>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"

CFramePlankSteps& PlankSteps() { return Program().Get<CFramePlankSteps>(); }

// The face names the caller in the message, as in "CFrameSettings::GetTypes: the plank model is
// not installed".
void ThrowMissingPlankStep(const char* face) {
  throw std::logic_error(std::string(face) + ": the plank model is not installed");
}

// --- faces of core classes whose work is the plank model's -------------------------------

const std::vector<std::unique_ptr<IFrameType>>& CFrameSettings::GetTypes() {
  const auto& entry = PlankSteps().frameTypes;
  if (!entry) ThrowMissingPlankStep("CFrameSettings::GetTypes");
  return entry();
}

void CFrameMaterial::ApplyToPlank(CFramePlankHandlerPlank& plank) const {
  const auto& entry = PlankSteps().applyMaterial;
  if (!entry) ThrowMissingPlankStep("CFrameMaterial::ApplyToPlank");
  entry(*this, plank);
}

int CFrameBlocksXml::CallObserver(CFrameElemBase& element, int reason) {
  const auto& entry = PlankSteps().callObserver;
  if (!entry) ThrowMissingPlankStep("CFrameBlocksXml::CallObserver");
  return entry(*this, element, reason);
}
