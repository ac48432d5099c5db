// Placing a drawing child where the user clicks (Drawings/PickPosition.hpp).
#include "Drawings/PickPosition.hpp"

#include <cstdio>
#include <exception>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Drawings/Layout.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"

namespace {

// "Show position in the floor plan, Esc cancels."
constexpr Int32 kStrShowPosition = 193;

// The child's box at the cursor, drawn for the input; the size lives outside any
// stack frame the host's callback could outlive.
struct BoxFeedback {
  double width = 0, height = 0;
};
BoxFeedback gBoxFeedback;

void DrawBoxFeedback(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr) return;
  const auto& box = *static_cast<const BoxFeedback*>(data);
  const API_Coord3D corners[4] = {{cursor->x, cursor->y, cursor->z},
                                  {cursor->x + box.width, cursor->y, cursor->z},
                                  {cursor->x + box.width, cursor->y + box.height, cursor->z},
                                  {cursor->x, cursor->y + box.height, cursor->z}};
  for (int i = 0; i < 4; ++i) {
    HostRubberLine line{};
    line.c1 = corners[i];
    line.c2 = corners[(i + 1) % 4];
    HostInteraction_DrawRubberLine(&line);
  }
}

// The busy counter and the input's feedback, set for one pick and cleared however
// it ends.
struct PickScope {
  PickScope() {
    PaletteBusyCounter() = 1;
    const HostInputFeedback record{&DrawBoxFeedback, &gBoxFeedback, nullptr};
    HostInteraction_SetInputFeedback(&record);
  }
  ~PickScope() {
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
    PaletteBusyCounter() = 0;
  }
  PickScope(const PickScope&) = delete;
  PickScope& operator=(const PickScope&) = delete;
};

}  // namespace

bool PickProjPosition(const CFrameServices& services, const IFrameProjChild& child,
                      const std::function<int(double x, double y)>& command) {
  if (PaletteBusyCounter() != 0) return false;
  PickScope scope;
  double width = 0, height = 0;
  child.GetSize(width, height);
  gBoxFeedback = BoxFeedback{width, height};
  HostGetPointRecord point{};
  std::snprintf(point.prompt, sizeof point.prompt, "%s", services.Str(kStrShowPosition).c_str());
  if (HostInteraction_GetPoint(&point) != NoError) return false;

  int answer = 0;
  try {
    const GSErrCode err = kl::CallUndoableCommand(services.Texts().UndoName().c_str(), [&]() -> GSErrCode {
      answer = command(point.pos.x, point.pos.y);
      // A command that failed leaves nothing half made: its step is undone.
      return answer == 0 || answer == kPickCommandCancelled ? NoError : APIERR_CANCEL;
    });
    if (err != NoError) return false;
  } catch (const std::exception& e) {
    services.LogException(e, "PickProjPosition");
    return false;
  }
  return answer != kPickCommandCancelled;
}
