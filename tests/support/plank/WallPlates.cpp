// The plates of a story's walls for the tests (WallPlates.hpp).
//
// A wall's body lies left of its reference line from `offset` to `offset` plus its
// thickness (right of it when the wall is flipped), as the host draws and builds
// it; the plates are centred between those two faces.
#include "WallPlates.hpp"

#include <cmath>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// Plates are as wide as the wall's studs. A wall of 200 mm or more is an outer wall,
// framed with 45x145 studs that leave room for its cladding and service layers; a
// thinner one is a partition with 45x95 studs between its boards. A wall thinner
// than a stud gets no plates. Thickest first.
struct PlateRule {
  double minThickness;
  const char* material;
};
constexpr PlateRule kPlateRules[] = {{0.2, "C24-45x145"}, {0.095, "C24-45x95"}};

// Thickness and length differences below this are the same wall size.
constexpr double kSizeTolerance = 0.0001;

}  // namespace

const char* PlateMaterialFor(double thickness) {
  for (const PlateRule& rule : kPlateRules)
    if (thickness >= rule.minThickness - kSizeTolerance) return rule.material;
  return nullptr;
}

bool WallPlatesOf(const HostWallPart& wall, double bottom, double width, double height, CFrameWallPlates& out) {
  const double thickness = std::fabs(wall.thickness);
  const bool tapered = wall.thickness1 > 0.0 && std::fabs(wall.thickness1 - thickness) > kSizeTolerance;
  const double dx = wall.endC.x - wall.begC.x, dy = wall.endC.y - wall.begC.y;
  const double length = std::hypot(dx, dy);
  if (wall.angle != 0.0 || tapered || length < kSizeTolerance) return false;
  if (height > thickness + kSizeTolerance || 2 * width > wall.height + kSizeTolerance) return false;

  const Vec3D x{dx / length, dy / length, 0.0};
  const Vec3D y{0.0, 0.0, 1.0};
  const Vec3D n{-x.y, x.x, 0.0};  // left of the reference line: n × y = x
  const Vec3D origin{wall.begC.x, wall.begC.y, bottom};
  out.plane.SetFrame(PlaneEq{n.x, n.y, n.z, -(n.x * origin.x + n.y * origin.y)}, x, y, origin);
  out.length = length;
  // The plates' sections span their width about the line and their height from the
  // offset along the normal: the line lies half a width inside the wall's bottom
  // and top, the offset half a height before the middle of the thickness.
  out.sillY = width / 2;
  out.topY = wall.height - width / 2;
  const double middle = (wall.flipped != 0 ? -1.0 : 1.0) * (wall.offset + thickness / 2);
  out.offset = middle - height / 2;
  return true;
}

GSErrCode PlaceWallPlates(Int16 story, bool silent, int* placed) {
  if (placed != nullptr) *placed = 0;
  try {
    CheckLibPartLoadedX(TimberPlankGuid());
  } catch (const kl::CAcadException& e) {
    if (silent)
      Settings().LogException(e, "wall plates");
    else
      Settings().AlertException(e, "wall plates");
    return kl::ErrorCodeOr(e, kFrameError);
  }
  int count = 0;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    kl::CElemListHolder walls;
    if (const GSErrCode listed = walls.Fill(HostElemType::Wall, 0, true); listed != NoError)
      kl::ThrowAcadException(listed, "wall plates: the walls cannot be listed");
    const HostStoryRecord* level = env.Stories().GetStory(story);
    const double storyLevel = level != nullptr ? level->level : 0.0;
    for (std::size_t i = 0; i < walls.Count(); ++i) {
      HostElementRecord wall{};
      walls.GetElemX(i, wall);
      if (wall.header.floorInd != story) continue;
      const char* id = PlateMaterialFor(std::fabs(wall.wall.thickness));
      const CFrameMaterialRef material = id != nullptr ? Blocks().FindMaterial(id) : nullptr;
      CFrameWallPlates plates;
      if (!material || !WallPlatesOf(wall.wall, storyLevel + wall.wall.bottomOffset, material->thickness,
                                     material->height, plates))
        continue;
      for (double y : {plates.sillY, plates.topY}) {
        IFramePlankHandler* plank = env.GetContainer().NewPlank();
        if (plank == nullptr) kl::ThrowAcadException(kFrameError, "wall plates: no timber plank kind");
        CFramePlankFromMaterial args;
        args.story = story;
        args.layer = wall.header.layer;
        args.node = XMLItem::Parse(("<plate id=\"" + std::string(id) + "\"/>").c_str());
        args.begin = {0.0, y};
        args.end = {plates.length, y};
        args.offset = plates.offset;
        CreatePlankFromMaterial(dynamic_cast<CFramePlankHandlerPlank&>(*plank), plates.plane, args);
        ++count;
      }
    }
  }, silent);
  if (err == NoError && placed != nullptr) *placed = count;
  return err;
}
