// The porch's demo command (DemoPorchCommands.hpp).
#include "Demo/DemoPorchCommands.hpp"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "SpText/FileText.hpp"

namespace {

// Logs or alerts a failure outside an environment's command.
GSErrCode Refused(const kl::CAcadException& e, bool silent, const char* where) {
  if (silent)
    Settings().LogException(e, where);
  else
    Settings().AlertException(e, where);
  return kl::ErrorCodeOr(e, kFrameError);
}

// Formats in a stream of its own, so fixed notation and precision stay out of the caller's stream:
// (1, 0.25, 3) gives "(1.000, 0.250, 3.000)".
std::string Point(const FrameVec& p) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return out.str();
}

}  // namespace

// Lists the planks in the host's order. A refused listing throws to the caller, and a floor
// without a matching plank gives an empty text, which is no error.
std::string PorchPlanksText() {
  std::ostringstream out;
  // Stays in scope until the return, so every plank below is read while this environment is alive.
  CFrameDemoReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dpcs: the objects cannot be listed");
  // Looked up once before the loop; comparing the index then drops other objects before a plank
  // handler is fetched for them.
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != kDemoGroundStory || element.object.libInd != part) continue;
    IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
    // The cast of a null pointer is null as well, so one test skips both a plank that was not
    // given and one of another class.
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
    if (timber == nullptr) continue;
    CFramePlankFrame f;
    timber->GetBottomLine3D(f);
    const FrameVec mid = (f.S + f.E) * 0.5;
    // Standing means that both ends share x and y within a millionth: (2, 0.1, 0) to (2, 0.1, 2.5)
    // stands, a sloping plank does not.
    const bool standing = std::fabs(f.S.x - f.E.x) < 1e-6 && std::fabs(f.S.y - f.E.y) < 1e-6;
    const bool porch = mid.y < kDemoPorchFrontY;
    // Both bounds are strict, so a standing plank whose middle lies exactly on the wall face is
    // not a stud.
    const bool stud = standing && mid.x > kDemoInnerWallFaceX && mid.x < kDemoInnerWallFaceX + kDemoStudReach;
    if (!porch && !stud) continue;
    std::string material;
    timber->GetTextProp(kTextPropMaterialId, material);
    // The porch wins where both tests hold: a standing plank in front of the porch line and within
    // the stud range is printed as "porch".
    out << (stud && !porch ? "stud " : "porch ") << "\"" << timber->GetId() << "\" " << material << std::fixed
        << std::setprecision(3) << " width " << timber->GetWidth() << " height " << timber->GetHeight() << " length "
        << timber->GetLength() << " from " << Point(f.S) << " to " << Point(f.E) << "\n";
    out << PlankMachiningsText(*timber) << "\n";
  }
  return out.str();
}

GSErrCode DemoPorchCopyCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoPorchCopyCommandHandler", [&] {
    try {
      // The text is complete before the clipboard is touched, so a failed read leaves the
      // clipboard's content as it was.
      const std::string text = PorchPlanksText();
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "dpcs: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      return Refused(e, silentMode, "dpcs");
    }
    // The cast gives both returns of the lambda one type, which its return type deduction needs.
    return GSErrCode(NoError);
  });
}

GSErrCode RegisterDemoPorchCommands() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoPorchCopyCommandCode, kDemoPorchCommandVersion,
                                     &DemoPorchCopyCommandHandler);
}
