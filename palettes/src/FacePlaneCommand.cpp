// The plane of a face of the last selected plank (Palettes/FacePlaneCommand.hpp).
#include "Palettes/FacePlaneCommand.hpp"

#include <memory>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/Services.hpp"
#include "KlHost/ElemList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankFacePlane.hpp"
#include "Plank/PlankHandler.hpp"

namespace {
constexpr Int32 kStrSelectTargets = 3;  // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrNotAPlank = 89;     // "Drawing plane can be picked only from slab,roof or Frame-plank."
}  // namespace

bool PickPlankFacePlane(const CFrameServices& services, int face, PlaneEq& plane) {
  if (face < 0 || face > 5) throw std::out_of_range("PickPlankFacePlane: no such face");
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  kl::CElemListHolder selection;
  selection.FillFromSelection(0, false, false, false, true);
  if (selection.Count() == 0) {
    kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
    return false;
  }
  HostElementRecord element{};
  selection.GetElemX(selection.Count() - 1, element);
  IFramePlankHandler* plank = env.Context().GetPlank(element.header.guid, false);
  if (plank == nullptr) {
    kl::MsgBox(0, services.Format(kStrNotAPlank).c_str(), nullptr);
    return false;
  }
  CFramePlankFrame frame;
  plank->GetBottomLine3D(frame);
  GetSectionFacePlane(frame, face, plane);
  if (selection.Count() == 1) HostSelectionClear();
  return true;
}
