// The commands "dprj" and "dpdp" (DemoProjectionCommands.hpp).
#include "Demo/DemoProjectionCommands.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "SpText/FileText.hpp"

namespace {

// The front wall runs from (0, 0) to (10, 0), 0.3 thick.
constexpr double kFrontLength = 10.0;
constexpr double kFrontThickness = 0.3;
// Slack for comparing coordinates: with it a plank may reach from x -0.001 to 10.001 and from y
// -0.001 to 0.301.
constexpr double kTolerance = 0.001;

// The ground floor's timber planks lying along the front wall, inside its
// thickness and length.
bool AlongTheFrontWall(const CFramePlankFrame& f) {
  // The ends are put in order first, since a plank may run either way along the wall.
  const double x0 = std::min(f.S.x, f.E.x), x1 = std::max(f.S.x, f.E.x);
  const double y0 = std::min(f.S.y, f.E.y), y1 = std::max(f.S.y, f.E.y);
  // The last two tests demand a level plank parallel to the wall. One from (4, 0.1, 0) to (0, 0.1,
  // 0) passes; a stud fails because its ends differ in z, a plank across the wall because they
  // differ in y.
  return x0 > -kTolerance && x1 < kFrontLength + kTolerance && y0 > -kTolerance && y1 < kFrontThickness + kTolerance &&
         std::fabs(f.S.z - f.E.z) < kTolerance && std::fabs(f.S.y - f.E.y) < kTolerance;
}

// The pieces of the front sill: the lowest planks along the front wall, from
// west to east. A plank that cannot be read fails the command.
std::vector<IFramePlankHandler*> FrontSillPieces() {
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dprj: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  // Keeps the west end and the height beside the handler, so that choosing and sorting need no
  // second read of the plank.
  struct Piece {
    IFramePlankHandler* plank;
    double x, z;
  };
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    // Only floor 0 counts here, which keeps copies standing on another story out of the sill.
    if (element.header.floorInd != 0 || element.object.libInd != part) continue;
    IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
    if (plank == nullptr)
      kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "dprj: the plank cannot be read");
    CFramePlankFrame frame;
    plank->GetBottomLine3D(frame);
    // The height of one end is enough, because the test has just shown that both ends agree within
    // the tolerance.
    if (AlongTheFrontWall(frame)) pieces.push_back({plank, std::min(frame.S.x, frame.E.x), frame.S.z});
  }
  double lowest = 0;
  // The first piece replaces the starting 0, which would otherwise win over planks that all lie
  // above it: heights 0.2, 0.2 and 2.7 give 0.2.
  for (std::size_t i = 0; i < pieces.size(); ++i) lowest = i == 0 ? pieces[i].z : std::min(lowest, pieces[i].z);
  std::vector<Piece> sill;
  // Heights are measured from the lowest piece, not from a neighbour: with the lowest at 0.2, a
  // plank at 0.2005 belongs to the sill and one at 0.2015 does not.
  for (const Piece& p : pieces)
    if (p.z < lowest + kTolerance) sill.push_back(p);
  // Callers rely on this order: index 1 is the second piece from the west.
  std::sort(sill.begin(), sill.end(), [](const Piece& a, const Piece& b) { return a.x < b.x; });
  std::vector<IFramePlankHandler*> out;
  for (const Piece& p : sill) out.push_back(p.plank);
  // Empty when no plank lies along the wall; the caller decides whether that is an error.
  return out;
}

// Codes without a name of their own share "related"; the dump prints the number beside the name,
// so they can still be told apart.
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

GSErrCode ProjectSecondSillPiece(bool silent, API_Guid* copy) {
  // Cleared before anything can fail, so the caller finds a null GUID after every error.
  if (copy != nullptr) *copy = API_Guid{};
  try {
    // Tested before the operation environment exists: without the plank part the function reports
    // the error and returns, and no command is started.
    CheckLibPartLoadedX(TimberPlankGuid());
  } catch (const kl::CAcadException& e) {
    if (silent)
      Settings().LogException(e, "dprj");
    else
      Settings().AlertException(e, "dprj");
    return kl::ErrorCodeOr(e, kFrameError);
  }
  // Declared outside the command's work, because the GUID is read from it only after the command
  // has ended.
  IFramePlankHandler* made = nullptr;
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        // Should the work run more than once, a pointer from an earlier pass must not survive into
        // this one.
        made = nullptr;
        const std::vector<IFramePlankHandler*> pieces = FrontSillPieces();
        // An uncut sill is one piece and has no index 1. The test comes before the story is made,
        // so this failure adds no drawing story.
        if (pieces.size() < 2) kl::ThrowAcadException(kFrameError, "dprj: the front sill is not cut in two");
        const Int16 story = MakeDrawingStory(kDemoDrawingLevel);
        made = &MakeProjectionCopy(*pieces[1], kDemoProjectionKind, story);
      },
      silent);
  // The GUID is handed out only when the whole command succeeded, not as soon as the copy was
  // made.
  if (err == NoError && copy != nullptr && made != nullptr) *copy = made->Guid();
  return err;
}

// Two passes make the text: first the sill pieces with their machinings, then the projection
// copies with their relations. Comparing them shows whether a copy follows its source.
std::string SillProjectionText() {
  std::ostringstream out;
  CFrameDemoReadEnv reading;
  // Set once for the whole stream: lengths and iEndX all get four decimals, while floor and
  // relation numbers are integers and print unchanged.
  out.setf(std::ios::fixed);
  out.precision(4);
  for (IFramePlankHandler* piece : FrontSillPieces()) {
    CFramePlankFrame frame;
    piece->GetBottomLine3D(frame);
    out << "sill piece from x " << std::min(frame.S.x, frame.E.x) << " to " << std::max(frame.S.x, frame.E.x)
        << ", length " << piece->GetLength() << "\n"
        << PlankMachiningsText(*piece) << "\n";
  }
  // This pass has no floor test, unlike the one for the sill, because a copy stands on a drawing
  // story.
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dpdp: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    if (element.object.libInd != part) continue;
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(element.header.guid, true));
    // Ordinary planks, the sill pieces among them, leave here; the null test must come first, as
    // the second test calls through the pointer.
    if (plank == nullptr || plank->IsProjection(nullptr) == kProjNone) continue;
    // Starts at 0, so a defined value is printed even if the parameter is not found.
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

namespace {

GSErrCode DemoProjectCommandHandler(GSHandle, GSPtr, bool silentMode) {
  // The command has no use for the copy's GUID and passes null. Host errors are already logged or
  // alerted inside the call, so nothing is caught here.
  return GuardedDemoStep("DemoProjectCommandHandler", [&] { return ProjectSecondSillPiece(silentMode, nullptr); });
}

GSErrCode DemoProjectDumpCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoProjectDumpCommandHandler", [&] {
    try {
      const std::string text = SillProjectionText();
      // Runs after the read environment of SillProjectionText has closed, since that one ends with
      // the function.
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "dpdp: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      if (silentMode)
        Settings().LogException(e, "dpdp");
      else
        Settings().AlertException(e, "dpdp");
      return kl::ErrorCodeOr(e, kFrameError);
    }
    return GSErrCode(NoError);
  });
}

}  // namespace

GSErrCode RegisterDemoProjectionCommands() {
  // The second command is registered only if the first was accepted. The first error is returned,
  // and a failure of the second does not take the first back.
  GSErrCode err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoProjectCommandCode, kDemoProjectCommandVersion,
                                              &DemoProjectCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoProjectDumpCommandCode, kDemoProjectCommandVersion,
                                      &DemoProjectDumpCommandHandler);
  return err;
}
