// The sample house's framing steps done directly (HouseSteps.hpp).
#include "HouseSteps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/OpXml.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/McCopyText.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// --- the front wall's sill ---


// The front wall of the sample house runs from (0, 0) to (10, 0), 0.3 thick.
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


// --- the floors ---


constexpr const char* kBeamMaterial = "GL30c-90x270";
constexpr const char* kJoistMaterial = "C24-45x195";

// Logs or alerts a failure outside an environment's command, as RunEnvCommand
// does inside one.
GSErrCode Refused(const kl::CAcadException& e, bool silent, const char* where) {
  if (silent)
    Settings().LogException(e, "%s", where);
  else
    Settings().AlertException(e, "%s", where);
  return kl::ErrorCodeOr(e, kFrameError);
}

double StoryLevel(CFrameOpEnv& env, Int16 story) {
  const HostStoryRecord* level = env.Stories().GetStory(story);
  return level != nullptr ? level->level : 0.0;
}

// A horizontal plane at height z, x along `along` (a unit vector in plan), y to
// its right so that the normal (up) × y runs along x: a plank laid on it from
// (0, 0) to (length, 0) stands on the plane, its thickness across the line and
// its height up.
CPlanePoly LyingPlane(const API_Coord& origin, double z, const API_Coord& along) {
  CPlanePoly plane;
  const Vec3D x{along.x, along.y, 0.0};
  const Vec3D y{along.y, -along.x, 0.0};
  plane.SetFrame(PlaneEq{0.0, 0.0, 1.0, -z}, x, y, Vec3D{origin.x, origin.y, z});
  return plane;
}

IFramePlankHandler& LayPlank(CFrameOpEnv& env, const char* id, const char* material, const CPlanePoly& plane,
                             double length, double offset, Int32 layer, Int16 story = kHouseUpperStory) {
  IFramePlankHandler* plank = env.GetContainer().NewPlank();
  if (plank == nullptr) kl::ThrowAcadException(kFrameError, "the house: no timber plank kind");
  CFramePlankFromMaterial args;
  args.story = story;
  args.layer = layer;
  args.node = XMLItem::Parse(("<plank id=\"" + std::string(material) + "\"/>").c_str());
  args.begin = {0.0, 0.0};
  args.end = {length, 0.0};
  args.offset = offset;
  CreatePlankFromMaterial(dynamic_cast<CFramePlankHandlerPlank&>(*plank), plane, args);
  plank->SetId(id);
  return *plank;
}

IFramePlankHandler& OpenPlank(const API_Guid& guid) {
  IFramePlankHandler* plank = GetPlankX(guid, true);
  if (plank == nullptr) kl::ThrowAcadExceptionGuid(kFrameError, guid, "the house: the plank cannot be read");
  return *plank;
}

// An operation kind's name in the text, as the cut-and-join listing names them.
const char* OpKindName(Int32 type) {
  const SFrameOpKind* kind = FindOpKind(type);
  return kind != nullptr ? kind->name : "operation";
}

// A laying step as one undoable command; without the timber plank part nothing
// changes. A new plank gets its element, and so its GUID, when the environment
// saves it at the close; the environment keeps its handlers until it goes, so the
// GUIDs of the planks `work` laid are read after the command, in the order laid.
GSErrCode LayPlanks(const char* where, bool silent,
                    const std::function<void(CFrameOpEnv&, std::vector<IFramePlankHandler*>&)>& work,
                    std::vector<API_Guid>& guids) {
  guids.clear();
  try {
    CheckLibPartLoadedX(TimberPlankGuid());
  } catch (const kl::CAcadException& e) {
    return Refused(e, silent, where);
  }
  std::vector<IFramePlankHandler*> made;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        made.clear();
        work(env, made);
      },
      silent);
  if (err == NoError)
    for (IFramePlankHandler* plank : made) guids.push_back(plank->Guid());
  return err;
}

// The laid planks' GUIDs into the answers given.
void AnswerGuids(const std::vector<API_Guid>& guids, std::initializer_list<API_Guid*> answers) {
  std::size_t k = 0;
  for (API_Guid* answer : answers) {
    if (answer != nullptr && k < guids.size()) *answer = guids[k];
    ++k;
  }
}

// The wall panel, lying flat on the ground floor west of the inner wall
// (clear of the table and the sofa), its planks in the order its layer offers
// them to the rules: the bottom plate, the top plate, the bottom plate of the
// next wall running into the corner, the king studs and studs from left to
// right, the nogging. Coordinates from the panel's corner, in plan: the plates and
// the studs on the panel's lines (the studs end on the plates' middle lines for
// their tenons), the king studs, which are nailed, between the plates' faces.
struct PanelPlank {
  const char* id;
  const char* name;
  const char* second;
  API_Coord begin, end;
};
constexpr PanelPlank kPanel[kHousePanelPlanks] = {
    {"PLATE-1", "plate", "bottom", {0.0, 0.0}, {1.2, 0.0}},
    {"PLATE-2", "plate", "top", {0.0, 1.2}, {1.2, 1.2}},
    {"PLATE-3", "plate", "bottom", {1.2, -0.4}, {1.2, 0.0}},
    {"KING-1", "kingstud", nullptr, {0.0225, 0.0225}, {0.0225, 1.1775}},
    {"STUD-1", "stud", nullptr, {0.4, 0.0}, {0.4, 1.2}},
    {"STUD-2", "stud", nullptr, {0.8, 0.0}, {0.8, 1.2}},
    {"KING-2", "kingstud", nullptr, {1.1775, 0.0225}, {1.1775, 1.1775}},
    {"NOGGING-1", "nogging", nullptr, {0.0225, 0.6}, {1.1775, 0.6}},
};
constexpr const char* kPanelMaterial = "C24-45x95";
// The wall rules of the operations' test support (WallRules.xml beside this file).
constexpr const char* kRulesFile = SPARVIK_WALL_RULES;

XMLItem WallRules() {
  char* text = ReadFileBytes(true, kRulesFile, nullptr);
  if (text == nullptr) kl::ThrowAcadException(kFrameError, "RunWallPanelRules: %s cannot be read", kRulesFile);
  struct Freer {
    char* text;
    ~Freer() { std::free(text); }
  } freer{text};
  const XMLItem rules = ParseXmlText(Settings().Texts(), text, nullptr, kRulesFile)
                            .GetChildByPath("sparvikrules")
                            .GetChildByPath("operations[@layer='wall']");
  if (rules.IsEmpty()) kl::ThrowAcadException(kFrameError, "RunWallPanelRules: %s has no wall rules", kRulesFile);
  return rules;
}


// --- the porch ---


std::string Point(const FrameVec& p) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return out.str();
}


// --- the projection copy ---



// The ground floor's timber planks lying along the front wall, inside its
// thickness and length.
bool InsideTheFrontWall(const CFramePlankFrame& f) {
  const double x0 = std::min(f.S.x, f.E.x), x1 = std::max(f.S.x, f.E.x);
  const double y0 = std::min(f.S.y, f.E.y), y1 = std::max(f.S.y, f.E.y);
  return x0 > -kLineTolerance && x1 < kFrontLength + kLineTolerance && y0 > -kLineTolerance && y1 < kFrontThickness + kLineTolerance &&
         std::fabs(f.S.z - f.E.z) < kLineTolerance && std::fabs(f.S.y - f.E.y) < kLineTolerance;
}

// The pieces of the front sill: the lowest planks along the front wall, from
// west to east. A plank that cannot be read fails the command.
std::vector<IFramePlankHandler*> FrontSillPieces() {
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "FrontSillPieces: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  struct Piece {
    IFramePlankHandler* plank;
    double x, z;
  };
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != 0 || element.object.libInd != part) continue;
    IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
    if (plank == nullptr)
      kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "FrontSillPieces: the plank cannot be read");
    CFramePlankFrame frame;
    plank->GetBottomLine3D(frame);
    if (InsideTheFrontWall(frame)) pieces.push_back({plank, std::min(frame.S.x, frame.E.x), frame.S.z});
  }
  double lowest = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) lowest = i == 0 ? pieces[i].z : std::min(lowest, pieces[i].z);
  std::vector<Piece> sill;
  for (const Piece& p : pieces)
    if (p.z < lowest + kLineTolerance) sill.push_back(p);
  std::sort(sill.begin(), sill.end(), [](const Piece& a, const Piece& b) { return a.x < b.x; });
  std::vector<IFramePlankHandler*> out;
  for (const Piece& p : sill) out.push_back(p.plank);
  return out;
}

const char* RelationName(Int32 type) {
  switch (type) {
    case kRelProjCopy:
      return "projection copy";
    case kRelDrawingCopy:
      return "copy in an element drawing";
    case kRelMaster:
      return "master";
    default:
      return "related";
  }
}


}  // namespace

GSErrCode CutFrontSill(bool silent, int* cut) {
  if (cut != nullptr) *cut = 0;
  int count = 0;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    kl::CElemListHolder objects;
    if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
      kl::ThrowAcadException(listed, "the front sill: the objects cannot be listed");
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
        kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "the front sill: the plank cannot be read");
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
    data.settings.jointLength = kHouseScarfLength;
    data.settings.drillDiameter = kHouseDrillDiameter;
    data.settings.drillCount = kHouseDrillCount;
    data.settings.autoUpdate = 1;
    data.point1 = {kHouseCutX, kFrontThickness / 2, 0};
    count = CutAndJoinPlanks(planks, data, true);
    if (count == 0)
      kl::ThrowAcadException(kFrameError, "%s", CutAndJoinReport(env.Context().Services(), count).c_str());
  }, silent);
  if (err == NoError && cut != nullptr) *cut = count;
  return err;
}


GSErrCode LayBeamAndJoist(bool silent, API_Guid* beam, API_Guid* joist) {
  std::vector<API_Guid> laid;
  const GSErrCode err = LayPlanks(
      "LayBeamAndJoist", silent,
      [](CFrameOpEnv& env, std::vector<IFramePlankHandler*>& made) {
        const double level = StoryLevel(env, kHouseUpperStory);
        const CFrameMaterialRef beamMaterial = Blocks().FindMaterial(kBeamMaterial);
        const CFrameMaterialRef joistMaterial = Blocks().FindMaterial(kJoistMaterial);
        if (!beamMaterial || !joistMaterial)
          kl::ThrowAcadException(kFrameError, "LayBeamAndJoist: the beam's or joist's material is missing");
        made.push_back(&LayPlank(env, kHouseBeamId, kBeamMaterial, LyingPlane({kHouseBeamX, kHouseBeamY0}, level, {0.0, 1.0}),
                                 kHouseBeamY1 - kHouseBeamY0, 0.0, 1));
        const double joistZ = level + beamMaterial->height - kHouseJoistSink;
        made.push_back(&LayPlank(env, kHouseJoistId, kJoistMaterial,
                                 LyingPlane({kHouseJoistX0, kHouseJoistY}, joistZ, {1.0, 0.0}),
                                 kHouseJoistX1 - kHouseJoistX0, 0.0, 1));
      },
      laid);
  AnswerGuids(laid, {beam, joist});
  return err;
}

std::string PlankMachiningsText(IFramePlankHandler& plank, bool withLength) {
  std::ostringstream out;
  // The joined plank's ID was cleared for renumbering: an empty ID shows as "".
  out << "plank \"" << plank.GetId() << "\" " << GS::Guid(plank.Guid()).ToString() << "\n";
  if (withLength) {
    // Metres to the millimetre; a coordinate that rounds to zero is written 0.000.
    auto mm = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
      return std::string(text);
    };
    CFramePlankFrame frame;
    plank.GetBottomLine3D(frame);
    out << "length " << mm(plank.GetLength()) << " m, from (" << mm(frame.S.x) << ", " << mm(frame.S.y) << ", "
        << mm(frame.S.z) << ") to (" << mm(frame.E.x) << ", " << mm(frame.E.y) << ", " << mm(frame.E.z) << ")\n";
  }
  const CFrameMcList& list = plank.ReadMcList();
  std::vector<const CFrameMcBase*> machinings;
  for (std::size_t m = 0; m < list.Count(); ++m) machinings.push_back(&list.At(m));
  out << McWriteClipText(machinings);
  const CFrameOpContainer& ops = plank.GetOps();
  for (std::size_t o = 0; o < ops.Count(); ++o) {
    const CFrameOpBase& op = ops.At(o);
    out << "operation " << OpKindName(op.type) << " id " << op.id << (op.IsMaster() ? " master" : " partner");
    for (const CFrameOpTarget& target : op.targets)
      out << ", partner " << GS::Guid(target.plank).ToString() << " id " << target.id;
    out << "\n";
  }
  return out.str();
}

GSErrCode GrooveJoistIntoBeam(const API_Guid& beam, const API_Guid& joist, bool silent, int* grooves) {
  int count = 0;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        CFramePlankList planks;
        planks.Add(OpenPlank(joist), kGroEntryOperator);
        planks.Add(OpenPlank(beam), kGroEntryTarget);
        // The groove tool's settings: a plain groove, no oversizes, kept up to
        // date as the planks change.
        unsigned char record[grorec::kSize] = {};
        record[grorec::kAutoUpdate] = 1;
        CFrameGrooveJob job;
        job.record = record;
        CFrameGrooveParams params;
        params.kind = 2;
        params.job = &job;
        GroovePlanksByOperators(planks, params, CFramePlankBodyOffsets{}, CFramePlankBodyOffsets{});
        count = params.pieces;
        if (count == 0) kl::ThrowAcadException(kFrameError, "GrooveJoistIntoBeam: the joist does not enter the beam");
      },
      silent);
  if (err == NoError && grooves != nullptr) *grooves = count;
  return err;
}

GSErrCode LayWallPanel(bool silent, std::array<API_Guid, kHousePanelPlanks>* planks) {
  std::vector<API_Guid> laid;
  const GSErrCode err = LayPlanks(
      "LayWallPanel", silent,
      [](CFrameOpEnv& env, std::vector<IFramePlankHandler*>& made) {
        const double level = StoryLevel(env, kHouseGroundStory);
        if (!Blocks().FindMaterial(kPanelMaterial))
          kl::ThrowAcadException(kFrameError, "LayWallPanel: the wall panel's material is missing");
        for (int k = 0; k < kHousePanelPlanks; ++k) {
          const PanelPlank& p = kPanel[k];
          const double dx = p.end.x - p.begin.x, dy = p.end.y - p.begin.y, length = std::hypot(dx, dy);
          made.push_back(&LayPlank(
              env, p.id, kPanelMaterial,
              LyingPlane({kHousePanelX + p.begin.x, kHousePanelY + p.begin.y}, level, {dx / length, dy / length}), length,
              0.0, 1, kHouseGroundStory));
        }
      },
      laid);
  if (planks != nullptr && laid.size() == planks->size()) std::copy(laid.begin(), laid.end(), planks->begin());
  return err;
}

GSErrCode RunWallPanelRules(const std::array<API_Guid, kHousePanelPlanks>& planks, bool silent) {
  CFrameOpEnv env;
  return RunEnvCommand(
      env, true,
      [&] {
        const XMLItem rules = WallRules();
        CFrameOpXmlList panel;
        for (int k = 0; k < kHousePanelPlanks; ++k) panel.Add(OpenPlank(planks[k]), kPanel[k].name, kPanel[k].second);
        try {
          panel.RunXmlOps(rules);
        } catch (const XMLException& e) {
          kl::ThrowAcadException(kFrameError, "%s", e.what());
        }
      },
      silent);
}

API_Guid UpperFloorPlankById(const char* id) {
  CFrameReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "UpperFloorPlankById: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != kHouseUpperStory || element.object.libInd != part) continue;
    if (OpenPlank(element.header.guid).GetId() == id) return element.header.guid;
  }
  return API_Guid{};
}


std::string PorchPlanksText() {
  std::ostringstream out;
  CFrameReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "PorchPlanksText: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != kHouseGroundStory || element.object.libInd != part) continue;
    IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
    if (timber == nullptr) continue;
    CFramePlankFrame f;
    timber->GetBottomLine3D(f);
    const FrameVec mid = (f.S + f.E) * 0.5;
    const bool standing = std::fabs(f.S.x - f.E.x) < 1e-6 && std::fabs(f.S.y - f.E.y) < 1e-6;
    const bool porch = mid.y < kHousePorchFrontY;
    const bool stud = standing && mid.x > kHouseInnerWallFaceX && mid.x < kHouseInnerWallFaceX + kHouseStudReach;
    if (!porch && !stud) continue;
    std::string material;
    timber->GetTextProp(kTextPropMaterialId, material);
    out << (stud && !porch ? "stud " : "porch ") << "\"" << timber->GetId() << "\" " << material << std::fixed
        << std::setprecision(3) << " width " << timber->GetWidth() << " height " << timber->GetHeight() << " length "
        << timber->GetLength() << " from " << Point(f.S) << " to " << Point(f.E) << "\n";
    out << PlankMachiningsText(*timber) << "\n";
  }
  return out.str();
}


GSErrCode ProjectSecondSillPiece(bool silent, API_Guid* copy) {
  if (copy != nullptr) *copy = API_Guid{};
  try {
    CheckLibPartLoadedX(TimberPlankGuid());
  } catch (const kl::CAcadException& e) {
    return Refused(e, silent, "ProjectSecondSillPiece");
  }
  IFramePlankHandler* made = nullptr;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        made = nullptr;
        const std::vector<IFramePlankHandler*> pieces = FrontSillPieces();
        if (pieces.size() < 2) kl::ThrowAcadException(kFrameError, "ProjectSecondSillPiece: the front sill is not cut in two");
        const Int16 story = MakeDrawingStory(kHouseDrawingLevel);
        made = &MakeProjectionCopy(*pieces[1], kHouseProjectionKind, story);
      },
      silent);
  if (err == NoError && copy != nullptr && made != nullptr) *copy = made->Guid();
  return err;
}

std::string SillProjectionText() {
  std::ostringstream out;
  CFrameReadEnv reading;
  out.setf(std::ios::fixed);
  out.precision(4);
  for (IFramePlankHandler* piece : FrontSillPieces()) {
    CFramePlankFrame frame;
    piece->GetBottomLine3D(frame);
    out << "sill piece from x " << std::min(frame.S.x, frame.E.x) << " to " << std::max(frame.S.x, frame.E.x)
        << ", length " << piece->GetLength() << "\n"
        << PlankMachiningsText(*piece) << "\n";
  }
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "SillProjectionText: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.object.libInd != part) continue;
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(element.header.guid, true));
    if (plank == nullptr || plank->IsProjection(nullptr) == kProjNone) continue;
    double endX = 0;
    plank->GetParams().GetNum("iEndX", endX);
    out << "projection copy " << GS::Guid(element.header.guid).ToString() << " on floor " << element.header.floorInd
        << ", view " << plank->IsProjection(nullptr) << ", iEndX " << endX << "\n";
    for (const auto& entry : plank->GetRelations().Relations())
      out << "relation " << entry.second.type << " (" << RelationName(entry.second.type) << ") "
          << GS::Guid(entry.second.guid).ToString() << "\n";
    out << "\n";
  }
  return out.str();
}

