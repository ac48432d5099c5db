// What the lifecycle calls of the parts built on the core: the element templates and
// types, the fascia types and the plank kinds install their functions here; an empty
// hook is a part not present in this module.
#pragma once
#include <functional>

#include "GSRoot/Guid.hpp"
#include "KlHost/ElemNotify.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameSettings;
struct CFrameSettingsBlock;

struct LifecycleHooks {
  std::function<void()> loadTemplates;                   // element templates, each deferred start
  std::function<void(GS::Guid* kinds)> plankKindGuids;   // the four plank kinds' library parts
  std::function<void()> reloadFascias;
  // The element types and what lives with them in the user settings folder; with
  // the record that new preferences replaced, none when types are just reloaded.
  std::function<void(const CFrameSettingsBlock* previous)> reloadElementTypes;
  std::function<XMLItem()> elementTypesDocument;         // the merged element types, or empty
};

LifecycleHooks& GetLifecycleHooks();
// The notification dispatcher of the add-on, created at first use.
kl::CAcadElemNotify& LogsNotify();
// Back to the state at load: the settings object, the dispatcher and layer hooks.
void ResetLifecycleForTest(CFrameSettings& settings);
