// The command "delm" (DemoElementCommand.hpp).
#include "Demo/DemoElementCommand.hpp"

#include <cmath>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// The turn of a wall element's coordinates in its plane that lays its x along the wall.
constexpr double kQuarterTurn = 1.5707963267948966;
// A wall's reference line ends within this of the table's.
constexpr double kSameEnd = 0.001;

bool Near(const API_Coord& a, const API_Coord& b) { return std::hypot(a.x - b.x, a.y - b.y) < kSameEnd; }

// The ground floor's wall of the table's line.
HostElementRecord FindWall(const kl::CElemListHolder& walls, const SDemoWallElement& spec) {
  for (std::size_t i = 0; i < walls.Count(); ++i) {
    HostElementRecord wall{};
    walls.GetElemX(i, wall);
    if (wall.header.floorInd == 0 && Near(wall.wall.begC, spec.begin) && Near(wall.wall.endC, spec.end)) return wall;
  }
  kl::ThrowAcadException(kFrameError, "delm: the wall of %s from (%g, %g) to (%g, %g) is missing", spec.id,
                         spec.begin.x, spec.begin.y, spec.end.x, spec.end.y);
}

void MakeElement(const HostElementRecord& wall, const SDemoWallElement& spec) {
  CFrameElemTypeDef def;
  ElemTypes().GetElemType(spec.type, &def, true);
  if (def.layers.empty()) kl::ThrowAcadException(kFrameError, "delm: the element type %s is missing", spec.type);
  // One layer per definition, stacked from the wall's reference face, its outer
  // one, into the wall; the master with its offsets and type shown.
  CFrameElemParent element;
  element.CreateLayers(spec.type, CFrameElemSettings());
  // The element's x runs along the wall (a quarter turn from the plane's y, which
  // runs up it): plates along the wall, studs up it.
  for (auto& layer : element.layers) layer->Params().SetNum("iRotY", kQuarterTurn);
  // Each layer's outline is its wall seen square on: windows are holes, a door
  // through the bottom a notch.
  element.RebuildFromSources({wall.header.guid});
  element.SetLayerIds(spec.id);
  element.Save();
}

GSErrCode DemoElementCommandHandler(GSHandle, GSPtr, bool silentMode) {
  try {
    return MakeWallElements(silentMode, nullptr);
  } catch (const std::exception& e) {
    Settings().LogException(e, "DemoElementCommandHandler");
  } catch (...) {
    Settings().LogF(nullptr, "Sparvik exception (unknown): %s", "DemoElementCommandHandler");
  }
  return kFrameError;
}

}  // namespace

GSErrCode MakeWallElements(bool silent, int* made) {
  CFrameOpEnv env;
  int count = 0;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        kl::CElemListHolder walls;
        if (const GSErrCode listed = walls.Fill(HostElemType::Wall, 0, true); listed != NoError)
          kl::ThrowAcadException(listed, "delm: the walls cannot be listed");
        for (const SDemoWallElement& spec : kDemoWallElements) {
          MakeElement(FindWall(walls, spec), spec);
          ++count;
        }
      },
      silent);
  if (err == NoError && made != nullptr) *made = count;
  return err;
}

GSErrCode RegisterDemoElementCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoElementCommandCode, kDemoElementCommandVersion,
                                     &DemoElementCommandHandler);
}
