// The demo's commands for the upper floor and the ground floor's joints, each step
// one undoable command, and the copy texts the demo writes out. Each names the
// user path that will replace it:
//   "dgrv": the upper floor's joist "JOIST-1", sunk 0.04 into the top of its
//           beam "BEAM-1" (the demo places both from clicks on the plank
//           palette's "Add and edit planks" page and names them with "Give
//           IDs..."), grooved into the beam and kept by a groove operation pair
//           with automatic update. Replaced by the machining palette's operation
//           page "Groove" ("Do New", `CFrameOpGroDlg`), whose run records the
//           pair. The plank palette's "Grooves" page is no path for this step:
//           its groove parameters come from the tool's settings with no groove
//           job, so its grooves carry operation id 0 and no pair is kept (the
//           porch's grooves, made there, show it in porch.txt);
//   "djnt": a small wall panel laid flat on the ground floor (one command)
//           and the wall rules of the data folder's rules/DemoRules.xml run on it
//           (another). The wall rules on a loose panel have no user path before
//           the element model runs them on its layers;
//   "dmcs": the copy text of every timber plank of the upper floor (its element
//           ID and GUID, its machinings as they are copied, its operations) put
//           on the clipboard as Unicode text;
//   "djcs": the same copy text of the ground floor's timber planks, each with its
//           length.
//           Both replaced by the machining palette's copy of machinings, or by a
//           data-folder script that writes the text through the add-on's script
//           requests. Neither path writes these texts yet: a script's operation
//           table ("op_get") gives each operation's kind, id and partners but not
//           whether the plank holds the master or the partner, and the host
//           program does not read the add-on's blocks from the saved project.
//           The texts are taken mid-way (before the planks are numbered), so
//           they cannot be written from the project the demo saves at its end.
//
// Guarantees:
//   - a step that fails leaves the model as its command found it and answers the
//     command's error (logged when silent, alerted otherwise);
//   - without the timber plank library part nothing changes.
#pragma once
#include <array>
#include <exception>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class IFramePlankHandler;

// An operation environment opened for reading planks and ended without saving.
struct CFrameDemoReadEnv {
  CFrameDemoReadEnv() { env.Open(); }
  ~CFrameDemoReadEnv() { env.End(); }
  CFrameDemoReadEnv(const CFrameDemoReadEnv&) = delete;
  CFrameDemoReadEnv& operator=(const CFrameDemoReadEnv&) = delete;
  CFrameOpEnv env;
};

// A demo command's work with nothing thrown out of it: an exception is logged with
// the place and answers kFrameError.
template <class Work>
GSErrCode GuardedDemoStep(const char* where, Work work) {
  try {
    return work();
  } catch (const std::exception& e) {
    Settings().LogException(e, where);
  } catch (...) {
    Settings().LogF(nullptr, "Sparvik exception (unknown): %s", where);
  }
  return kFrameError;
}

constexpr UInt32 kDemoGrooveCommandCode = 0x64677276;     // 'dgrv'
constexpr UInt32 kDemoCopyCommandCode = 0x646D6373;       // 'dmcs'
constexpr UInt32 kDemoJointCommandCode = 0x646A6E74;      // 'djnt'
constexpr UInt32 kDemoJointCopyCommandCode = 0x646A6373;  // 'djcs'
constexpr Int32 kDemoFloorCommandVersion = 1;

// The IDs the demo gives the upper floor's beam and joist, by which "dgrv" finds them.
constexpr const char* kDemoBeamId = "BEAM-1";
constexpr const char* kDemoJoistId = "JOIST-1";
// The story of the demo's upper floor.
constexpr Int16 kDemoUpperStory = 1;
// The beam runs along y at x = 7 from y = 2 to y = 7, standing on the floor;
// the joist runs along x at y = 4 from x = 5 to x = 9, its bottom 0.04 below
// the beam's top.
constexpr double kDemoBeamX = 7.0;
constexpr double kDemoBeamY0 = 2.0, kDemoBeamY1 = 7.0;
constexpr double kDemoJoistY = 4.0;
constexpr double kDemoJoistX0 = 5.0, kDemoJoistX1 = 9.0;
constexpr double kDemoJoistSink = 0.04;
// The ground floor, where the joints are made and the wall panel lies.
constexpr Int16 kDemoGroundStory = 0;
// The wall panel for the rules lies flat on the ground floor, its corner at
// (4.2, 5): plates 1.2 long, three of them, four studs and a nogging.
constexpr double kDemoPanelX = 4.2, kDemoPanelY = 5.0;
constexpr int kDemoPanelPlanks = 8;

// Lays the beam and the joist as the demo places them from clicks, named as the
// demo names them (one command; the fixture of the groove's tests); `beam` and
// `joist` receive their GUIDs.
GSErrCode LayBeamAndJoist(bool silent, API_Guid* beam, API_Guid* joist);
// Grooves the joist (operator) into the beam (target) as one command; `grooves`
// receives the count of grooves made.
GSErrCode GrooveJoistIntoBeam(const API_Guid& beam, const API_Guid& joist, bool silent, int* grooves);
// The upper floor's timber plank with that ID; the null GUID when there is none.
API_Guid UpperFloorPlankById(const char* id);

// Lays the wall panel (one command): the bottom plate, the top plate, the next
// wall's bottom plate, king stud, two studs, king stud and the nogging.
GSErrCode LayWallPanel(bool silent, std::array<API_Guid, kDemoPanelPlanks>* planks);
// Runs the wall rules on the panel's planks (one command).
GSErrCode RunWallPanelRules(const std::array<API_Guid, kDemoPanelPlanks>& planks, bool silent);

// The copy text of a story's timber planks, in the model's order; with lengths
// each plank's length follows its ID.
std::string FloorMachiningsText(Int16 story, bool withLengths = false);
// One plank as the copy texts list it: its ID and GUID (then its length, when
// asked), its machinings as they are copied, its operations with their partners.
std::string PlankMachiningsText(IFramePlankHandler& plank, bool withLength = false);
// The copy text of the upper floor's timber planks, in the model's order.
std::string UpperFloorMachiningsText();

GSErrCode DemoGrooveCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoCopyCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoJointCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode DemoJointCopyCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the four commands with the host (at the add-on's start).
GSErrCode RegisterDemoFloorCommands();
