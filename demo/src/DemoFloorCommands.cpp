// The upper floor's demo commands (DemoFloorCommands.hpp).
#include "Demo/DemoFloorCommands.hpp"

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
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Core/XmlBase.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/McCopyText.hpp"
#include "Plank/McList.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/OpContainer.hpp"
#include "Operations/OpXml.hpp"
#include "Operations/PlankJoin.hpp"
#include "SpText/FileText.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr const char* kBeamMaterial = "GL30c-90x270";
constexpr const char* kJoistMaterial = "C24-45x195";

// Logs or alerts a failure outside an environment's command, as RunEnvCommand
// does inside one.
GSErrCode Refused(const kl::CAcadException& e, bool silent, const char* where) {
  if (silent)
    Settings().LogException(e, where);
  else
    Settings().AlertException(e, where);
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
                             double length, double offset, Int32 layer, Int16 story = kDemoUpperStory) {
  IFramePlankHandler* plank = env.GetContainer().NewPlank();
  if (plank == nullptr) kl::ThrowAcadException(kFrameError, "demo: no timber plank kind");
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
  if (plank == nullptr) kl::ThrowAcadExceptionGuid(kFrameError, guid, "demo: the plank cannot be read");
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

// The demo's wall panel, lying flat on the ground floor west of the inner wall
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
constexpr PanelPlank kPanel[kDemoPanelPlanks] = {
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
constexpr const char* kRulesFile = "rules/DemoRules.xml";

// The wall rules of the data folder's rules file.
XMLItem WallRules() {
  std::string path;
  if (!Settings().FindDataFile(kRulesFile, path, false))
    kl::ThrowAcadException(kFrameError, "djnt: the rules file rules/DemoRules.xml is missing");
  char* text = ReadFileBytes(true, path.c_str(), nullptr);
  if (text == nullptr) kl::ThrowAcadException(kFrameError, "djnt: the rules file cannot be read");
  struct Freer {
    char* text;
    ~Freer() { std::free(text); }
  } freer{text};
  const XMLItem rules = ParseXmlText(text, nullptr, path.c_str())
                            .GetChildByPath("sparvikrules")
                            .GetChildByPath("operations[@layer='wall']");
  if (rules.IsEmpty()) kl::ThrowAcadException(kFrameError, "djnt: the rules file has no wall rules");
  return rules;
}

}  // namespace

GSErrCode LayBeamAndJoist(bool silent, API_Guid* beam, API_Guid* joist) {
  std::vector<API_Guid> laid;
  const GSErrCode err = LayPlanks(
      "dgrv", silent,
      [](CFrameOpEnv& env, std::vector<IFramePlankHandler*>& made) {
        const double level = StoryLevel(env, kDemoUpperStory);
        const CFrameMaterialRef beamMaterial = Blocks().FindMaterial(kBeamMaterial);
        const CFrameMaterialRef joistMaterial = Blocks().FindMaterial(kJoistMaterial);
        if (!beamMaterial || !joistMaterial)
          kl::ThrowAcadException(kFrameError, "dgrv: the beam's or joist's material is missing");
        made.push_back(&LayPlank(env, kDemoBeamId, kBeamMaterial, LyingPlane({kDemoBeamX, kDemoBeamY0}, level, {0.0, 1.0}),
                                 kDemoBeamY1 - kDemoBeamY0, 0.0, 1));
        const double joistZ = level + beamMaterial->height - kDemoJoistSink;
        made.push_back(&LayPlank(env, kDemoJoistId, kJoistMaterial,
                                 LyingPlane({kDemoJoistX0, kDemoJoistY}, joistZ, {1.0, 0.0}),
                                 kDemoJoistX1 - kDemoJoistX0, 0.0, 1));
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

std::string UpperFloorMachiningsText() { return FloorMachiningsText(kDemoUpperStory); }

std::string FloorMachiningsText(Int16 story, bool withLengths) {
  std::ostringstream out;
  CFrameDemoReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dmcs: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != story || element.object.libInd != part) continue;
    out << PlankMachiningsText(OpenPlank(element.header.guid), withLengths) << "\n";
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
        if (count == 0) kl::ThrowAcadException(kFrameError, "dgrv: the joist does not enter the beam");
      },
      silent);
  if (err == NoError && grooves != nullptr) *grooves = count;
  return err;
}

GSErrCode LayWallPanel(bool silent, std::array<API_Guid, kDemoPanelPlanks>* planks) {
  std::vector<API_Guid> laid;
  const GSErrCode err = LayPlanks(
      "djnt", silent,
      [](CFrameOpEnv& env, std::vector<IFramePlankHandler*>& made) {
        const double level = StoryLevel(env, kDemoGroundStory);
        if (!Blocks().FindMaterial(kPanelMaterial))
          kl::ThrowAcadException(kFrameError, "djnt: the wall panel's material is missing");
        for (int k = 0; k < kDemoPanelPlanks; ++k) {
          const PanelPlank& p = kPanel[k];
          const double dx = p.end.x - p.begin.x, dy = p.end.y - p.begin.y, length = std::hypot(dx, dy);
          made.push_back(&LayPlank(
              env, p.id, kPanelMaterial,
              LyingPlane({kDemoPanelX + p.begin.x, kDemoPanelY + p.begin.y}, level, {dx / length, dy / length}), length,
              0.0, 1, kDemoGroundStory));
        }
      },
      laid);
  if (planks != nullptr && laid.size() == planks->size()) std::copy(laid.begin(), laid.end(), planks->begin());
  return err;
}

GSErrCode RunWallPanelRules(const std::array<API_Guid, kDemoPanelPlanks>& planks, bool silent) {
  CFrameOpEnv env;
  return RunEnvCommand(
      env, true,
      [&] {
        const XMLItem rules = WallRules();
        CFrameOpXmlList panel;
        for (int k = 0; k < kDemoPanelPlanks; ++k) panel.Add(OpenPlank(planks[k]), kPanel[k].name, kPanel[k].second);
        try {
          panel.RunXmlOps(rules);
        } catch (const XMLException& e) {
          kl::ThrowAcadException(kFrameError, e.what());
        }
      },
      silent);
}

API_Guid UpperFloorPlankById(const char* id) {
  CFrameDemoReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dgrv: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.header.floorInd != kDemoUpperStory || element.object.libInd != part) continue;
    if (OpenPlank(element.header.guid).GetId() == id) return element.header.guid;
  }
  return API_Guid{};
}

GSErrCode DemoGrooveCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoGrooveCommandHandler", [&] {
    API_Guid beam{}, joist{};
    try {
      beam = UpperFloorPlankById(kDemoBeamId);
      joist = UpperFloorPlankById(kDemoJoistId);
      if (beam == API_Guid{} || joist == API_Guid{})
        kl::ThrowAcadException(kFrameError, "dgrv: the upper floor has no planks \"%s\" and \"%s\"", kDemoBeamId,
                               kDemoJoistId);
    } catch (const kl::CAcadException& e) {
      return Refused(e, silentMode, "dgrv");
    }
    return GrooveJoistIntoBeam(beam, joist, silentMode, nullptr);
  });
}

GSErrCode DemoCopyCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoCopyCommandHandler", [&] {
    try {
      const std::string text = UpperFloorMachiningsText();
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "dmcs: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      return Refused(e, silentMode, "dmcs");
    }
    return GSErrCode(NoError);
  });
}

GSErrCode DemoJointCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoJointCommandHandler", [&] {
    std::array<API_Guid, kDemoPanelPlanks> panel{};
    GSErrCode err = LayWallPanel(silentMode, &panel);
    if (err == NoError) err = RunWallPanelRules(panel, silentMode);
    return err;
  });
}

GSErrCode DemoJointCopyCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoJointCopyCommandHandler", [&] {
    try {
      const std::string text = FloorMachiningsText(kDemoGroundStory, true);
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "djcs: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      return Refused(e, silentMode, "djcs");
    }
    return GSErrCode(NoError);
  });
}

GSErrCode RegisterDemoFloorCommands() {
  GSErrCode err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoGrooveCommandCode, kDemoFloorCommandVersion,
                                              &DemoGrooveCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoCopyCommandCode, kDemoFloorCommandVersion,
                                      &DemoCopyCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoJointCommandCode, kDemoFloorCommandVersion,
                                      &DemoJointCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoJointCopyCommandCode, kDemoFloorCommandVersion,
                                      &DemoJointCopyCommandHandler);
  return err;
}
