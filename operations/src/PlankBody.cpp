/*
 * Binds a body to a plank; null leaves a default frame.
 */
#include "Operations/PlankBody.hpp"

#include "Core/PlankHandler.hpp"

void CFramePlankBody::SetPlank(IFramePlankHandler* p) {
  plank = p;
  frame = CFramePlankFrame{};
  if (plank != nullptr) plank->GetBottomLine3D(frame);
}
