// The demo's command "dcut": the front wall's sill cut with a scarf (DemoCutCommand.hpp).
#include "Demo/DemoCutCommand.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Operations/CutJoin.hpp"

namespace {

// The front wall of the demo's house runs from (0, 0) to (10, 0), 0.3 thick.
constexpr double kFrontLength = 10.0;
constexpr double kFrontThickness = 0.3;
constexpr double kLineTolerance = 0.001;

// True for a plank lying along the front wall from its begin to its end, inside its
// thickness.
bool AlongTheFrontWall(const CFramePlankFrame& f) {
  const double y0 = std::min(f.S.y, f.E.y), y1 = std::max(f.S.y, f.E.y);
  return std::fabs(f.S.x) < kLineTolerance && std::fabs(f.E.x - kFrontLength) < kLineTolerance &&
         y0 > -kLineTolerance && y1 < kFrontThickness + kLineTolerance && std::fabs(f.S.z - f.E.z) < kLineTolerance;
}

}  // namespace

GSErrCode CutFrontSill(bool silent, int* cut) {
  if (cut != nullptr) *cut = 0;
  int count = 0;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    kl::CElemListHolder objects;
    if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
      kl::ThrowAcadException(listed, "democut: the objects cannot be listed");
    // The sill is the lowest plank along the wall; the top plate lies above it. A
    // plank that cannot be read fails the command: passing it over could cut the
    // top plate in the sill's place.
    const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
    IFramePlankHandler* sill = nullptr;
    double sillZ = 0;
    for (std::size_t i = 0; i < objects.Count(); ++i) {
      HostElementRecord element{};
      objects.GetElemX(i, element);
      if (element.header.floorInd != 0 || element.object.libInd != part) continue;
      IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
      if (plank == nullptr)
        kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "democut: the plank cannot be read");
      CFramePlankFrame frame;
      plank->GetBottomLine3D(frame);
      if (!AlongTheFrontWall(frame) || (sill != nullptr && frame.S.z >= sillZ)) continue;
      sill = plank;
      sillZ = frame.S.z;
    }
    CFramePlankList planks;
    if (sill != nullptr) planks.Add(*sill, 0);
    CFrameCutJoinData data;
    data.settings.mode = kCutModeScarf;
    data.settings.jointLength = kDemoScarfLength;
    data.settings.drillDiameter = kDemoDrillDiameter;
    data.settings.drillCount = kDemoDrillCount;
    data.settings.autoUpdate = 1;
    data.point1 = {kDemoCutX, kFrontThickness / 2, 0};
    count = CutAndJoinPlanks(planks, data, true);
    if (count == 0) kl::ThrowAcadException(kFrameError, "%s", CutAndJoinReport(count).c_str());
  }, silent);
  if (err == NoError && cut != nullptr) *cut = count;
  return err;
}

GSErrCode DemoCutCommandHandler(GSHandle, GSPtr, bool silentMode) {
  try {
    return CutFrontSill(silentMode, nullptr);
  } catch (const std::exception& e) {
    Settings().LogException(e, "DemoCutCommandHandler");
  } catch (...) {
    Settings().LogF(nullptr, "Sparvik exception (unknown): %s", "DemoCutCommandHandler");
  }
  return kFrameError;
}

GSErrCode RegisterDemoCutCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoCutCommandCode, kDemoCutCommandVersion,
                                     &DemoCutCommandHandler);
}
