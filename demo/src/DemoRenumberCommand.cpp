// The ground floor's renumbering demo command (DemoRenumberCommand.hpp).
#include "Demo/DemoRenumberCommand.hpp"

#include <exception>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Demo/DemoCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/PlankKinds.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/RenumDlg.hpp"
#include "Palettes/RenumElems.hpp"

namespace {

// The timber planks of one story.
class CStoryPlankList : public kl::CElemListHolderNoDup {
 public:
  explicit CStoryPlankList(Int16 story) : story_(story) {}
  // The base class filter comes last and sees only planks of the story, so whatever it records or
  // rejects concerns these alone. A part that FindPlankType does not know is no plank.
  bool Filter(const HostElementRecord& element, GSErrCode& error) override {
    if (element.header.typeID != HostElemType::Object || element.header.floorInd != story_ ||
        FindPlankType(element.object.libInd) == nullptr)
      return false;
    return kl::CElemListHolderNoDup::Filter(element, error);
  }

 private:
  Int16 story_;
};

}  // namespace

// Either count pointer may be null, and neither target is written unless the renumbering
// succeeded.
GSErrCode RenumberGroundFloorPlanks(bool silent, Int32* given, Int32* different) {
  CFrameRenumElems renumberer;
  std::string error;
  // The start format is parsed before the model is listed, so a bad one ends the command with no
  // plank touched. Its message goes to the log even when the command is not silent.
  if (!ParseIdFormat(renumberer, kDemoRenumberStart, error, -1, -1)) {
    Settings().Log(nullptr, error.c_str());
    return kFrameError;
  }
  CStoryPlankList list(kDemoGroundStory);
  // A refused listing is returned as the host's own code, without an exception or a log entry
  // here.
  if (const GSErrCode err = list.Fill(HostElemType::Object, 0, true)) return err;
  const GSErrCode err = RenumberListCommand(renumberer, list, kRenumOrderYX, silent);
  if (err == NoError) {
    // The counts are read from the same object that was handed to the command, so they must be
    // taken after it.
    if (given != nullptr) *given = renumberer.idCount;
    if (different != nullptr) *different = renumberer.groupCount;
  }
  return err;
}

// No exception leaves this handler: both catch blocks log and then fall through to the common
// error code at the end, while ordinary error codes are passed on unchanged.
GSErrCode DemoRenumberCommandHandler(GSHandle, GSPtr, bool silentMode) {
  try {
    Int32 given = 0, different = 0;
    const GSErrCode err = RenumberGroundFloorPlanks(silentMode, &given, &different);
    if (err == NoError) Settings().LogF(nullptr, "dren: gave ID to %d planks, %d different", given, different);
    return err;
  } catch (const std::exception& e) {
    Settings().LogException(e, "DemoRenumberCommandHandler");
  } catch (...) {
    Settings().LogF(nullptr, "Sparvik exception (unknown): %s", "DemoRenumberCommandHandler");
  }
  return kFrameError;
}

GSErrCode RegisterDemoRenumberCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoRenumberCommandCode, kDemoRenumberCommandVersion,
                                     &DemoRenumberCommandHandler);
}
