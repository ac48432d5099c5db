// The instance operations the layer dialog calls, in one place: the popups of
// templates and instances, a new or copied instance, another template for an
// instance, a refused or done deletion and the instance check. Internal to
// sp_elementtools; the store's own operations take their place where it has them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"
#include "UC/UC.hpp"

namespace LayerTypeOps {

using Instance = CFrameElemTemplates::CParsedInstance;
using Template = CFrameElemTemplates::CParsedTemplate;

// The templates whose class is inside mask; the one whose "templateid" is id selected,
// else entry 1; "Empty" only when the store has no templates at all.
void FillTemplatePopup(const CFrameElemTemplates& store, const char* id, std::vector<const Template*>& out, int mask,
                       UC::UC257& popup);
// The instances whose kind is inside mask; the one whose id is id selected, else 1;
// "Empty" when none matches.
void FillInstancePopup(const CFrameElemTemplates& store, const char* id, CFrameElemTemplates::InstanceList& out,
                       int mask, UC::UC257& popup);
// A new instance from the template ("Untitled", "Untitled 2" ...) or a copy of copy
// ("<id> - Copy", "<id> - Copy2" ...), appended to the store.
std::shared_ptr<Instance> AddInstance(CFrameElemTemplates& store, const Instance* copy, const Template& from);
// The instance based on the template: one value per tag, the old value kept (with
// reset, a tag's non-empty default instead); tags the template lacks are dropped.
void SetTemplate(Instance& instance, const Template& from, bool reset);
// Removes the instance unless a composite's layer refers to it: then false with
// "Cannot delete layer because it is used in composite structures:" and each such
// composite's id in double quotes, once per referring layer.
bool DeleteInstance(CFrameElemTemplates& store, const Instance& instance, std::string& message);
// The instance's id (free, not empty, at most 31 bytes) and template; messages one a line.
bool ValidateInstance(const CFrameElemTemplates& store, const Instance& instance, std::string& message);

}  // namespace LayerTypeOps
