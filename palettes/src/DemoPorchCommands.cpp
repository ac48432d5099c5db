// The porch's demo commands (DemoPorchCommands.hpp).
#include "Palettes/DemoPorchCommands.hpp"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "ACAPI/HostCalls.hpp"
#include "Core/DemoCommand.hpp"
#include "Core/DemoFloorCommands.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/OpEnv.hpp"
#include "Core/PlankContainer.hpp"
#include "Core/PlankHandler.hpp"
#include "Core/PlankTimber.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/ConvertTool.hpp"
#include "Palettes/GrooveTool.hpp"
#include "SpText/FileText.hpp"

namespace {

// Logs or alerts a failure outside an environment's command.
GSErrCode Refused(const kl::CAcadException& e, bool silent, const char* where) {
  // The silent flag only chooses between the log and an alert; the returned code is the same
  // either way.
  if (silent)
    Settings().LogException(e, where);
  else
    Settings().AlertException(e, where);
  // An exception that carries NoError must not look like success to the caller, so it is turned
  // into kFrameError.
  return e.errorCode != NoError ? e.errorCode : kFrameError;
}

// The GUIDs of the host selection (of one element type, 0 for all).
std::vector<API_Guid> SelectedGuids(Int32 type) {
  kl::CElemListHolderNoDup selected;
  if (const GSErrCode err = selected.FillFromSelection(type, false, true, false, true); err != NoError)
    kl::ThrowAcadException(err, "the selection cannot be read");
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selected.Count(); ++i) {
    HostElementRecord record{};
    selected.GetElemX(i, record);
    guids.push_back(record.header.guid);
  }
  return guids;
}

// The section area of a timber plank; 0 for other kinds.
double SectionArea(IFramePlankHandler& plank) {
  // The zero for other kinds keeps them from beating a timber plank with a real section when
  // GrooveSelectedPlanks looks for the largest one.
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
  return timber != nullptr ? timber->GetWidth() * timber->GetHeight() : 0.0;
}

// Coordinates get three decimals, so (1, 2.5, 0) becomes "(1.000, 2.500, 0.000)". The local stream
// keeps this formatting away from the caller's.
std::string Point(const FrameVec& p) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return out.str();
}

}  // namespace

// Finds a text parameter by name in the host's list; the first match wins. A missing list, a
// missing name and an empty text all give an empty string, so callers cannot tell them apart.
std::string DemoCommandTextParam(GSConstHandle params, const char* name) {
  if (params == nullptr || *params == nullptr) return std::string();
  // The handle is read as a packed array of parameter records, so its byte size gives the count; a
  // trailing partial record is dropped by the division.
  const std::size_t count = static_cast<std::size_t>(BMGetHandleSize(params)) / sizeof(HostAddOnCommandParam);
  const auto* list = reinterpret_cast<const HostAddOnCommandParam*>(*params);
  for (std::size_t i = 0; i < count; ++i) {
    const HostAddOnCommandParam& p = list[i];
    if (p.type != HostCmdParType::Text || std::strncmp(p.name, name, sizeof p.name) != 0) continue;
    // A text that fills its whole field may have no terminator, so the length is bounded by the
    // field size.
    const void* end = std::memchr(p.text, 0, sizeof p.text);
    return std::string(p.text, end != nullptr ? static_cast<const char*>(end) - p.text : sizeof p.text);
  }
  return std::string();
}

// Converts the host selection into planks of the given type, asking for the sources to be deleted.
// Exceptions end here as error codes through Refused, while an error from ConvertElements is
// returned as it is.
GSErrCode ConvertSelectionToPlanks(const std::string& plankType, bool silent, std::vector<API_Guid>* created) {
  // Cleared before anything can fail, so after an error the caller sees an empty list and not the
  // planks of an earlier run.
  if (created != nullptr) created->clear();
  try {
    CheckLibPartLoadedX(TimberPlankGuid());
    if (plankType.empty()) kl::ThrowAcadException(APIERR_BADPARS, "dcnv: no plank type given (parameter \"plank\")");
    CFrameConvertSettings settings;
    settings.plankType = plankType;
    settings.deleteSources = true;
    settings.toLayer = false;
    // This comes before the selection is read, so a conversion that fails later does not take it
    // back.
    WriteConvertSettings(settings);
    const std::vector<API_Guid> elements = SelectedGuids(0);
    CFrameConvertResult result;
    const GSErrCode err = ConvertElements(elements, settings, 0, &result, silent);
    if (err != NoError) return err;
    // A run without an error that made no plank still counts as a failure.
    if (result.created == 0)
      kl::ThrowAcadException(kFrameError, ("dcnv: nothing converted into \"" + plankType + "\"").c_str());
    Settings().LogF(nullptr, "dcnv: %s", result.text.c_str());
    if (created != nullptr) *created = result.planks;
    return NoError;
  } catch (const kl::CAcadException& e) {
    return Refused(e, silent, "dcnv");
  }
}

// Grooves the selected planks with each other: the one with the largest section becomes the target
// and the others its operators. The status is written only on success.
GSErrCode GrooveSelectedPlanks(bool silent, std::string* status) {
  try {
    const std::vector<API_Guid> selected = SelectedGuids(HostElemType::Object);
    // Declared before the plank pointers and the list, so it is destroyed after them.
    CFrameOpEnv env;
    std::vector<IFramePlankHandler*> planks;
    for (const API_Guid& guid : selected)
      if (IFramePlankHandler* plank = GetPlankX(guid, true)) planks.push_back(plank);
    // One target and at least one operator are needed. Selected objects for which GetPlankX gives
    // null were skipped and do not count.
    if (planks.size() < 2) kl::ThrowAcadException(kFrameError, "dpgr: select the target plank and its operators");
    std::size_t target = 0;
    // With sections of 0.1 x 0.1, 0.2 x 0.2 and 0.1 x 0.2 the areas are 0.01, 0.04 and 0.02, so
    // the second plank is the target. The strict comparison keeps the earlier plank on a tie.
    for (std::size_t i = 1; i < planks.size(); ++i)
      if (SectionArea(*planks[i]) > SectionArea(*planks[target])) target = i;
    CFramePlankList list;
    for (std::size_t i = 0; i < planks.size(); ++i)
      list.Add(*planks[i], i == target ? kGroEntryTarget : kGroEntryOperator);
    // Forced dimensions of the operators' own sizes, a normal groove found automatically.
    const CFrameGroToolSettings settings;
    std::string text;
    const GSErrCode err = GrooveToolDo(settings, list, &text, silent);
    if (err != NoError) return err;
    Settings().LogF(nullptr, "dpgr: %s", text.c_str());
    if (status != nullptr) *status = text;
    return NoError;
  } catch (const kl::CAcadException& e) {
    return Refused(e, silent, "dpgr");
  }
}

// Builds a text with two parts for each porch plank or stud on the ground story: a line of
// dimensions and end points, then its machinings. It throws on failure, so the caller has to
// catch.
std::string PorchPlanksText() {
  std::ostringstream out;
  CFrameDemoReadEnv reading;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dpcs: the objects cannot be listed");
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord element{};
    objects.GetElemX(i, element);
    // Cheap tests on the element record come first, so planks are fetched only for objects of the
    // right story and library part.
    if (element.header.floorInd != kDemoGroundStory || element.object.libInd != part) continue;
    IFramePlankHandler* plank = GetPlankX(element.header.guid, true);
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
    if (timber == nullptr) continue;
    CFramePlankFrame f;
    timber->GetBottomLine3D(f);
    const FrameVec mid = (f.S + f.E) * 0.5;
    // A plank stands when its bottom line starts and ends at the same x and y, whatever its
    // height.
    const bool standing = std::fabs(f.S.x - f.E.x) < 1e-6 && std::fabs(f.S.y - f.E.y) < 1e-6;
    const bool porch = mid.y < kDemoPorchFrontY;
    // Studs are standing planks whose middle lies strictly between the inner wall face and
    // kDemoStudReach beyond it.
    const bool stud = standing && mid.x > kDemoInnerWallFaceX && mid.x < kDemoInnerWallFaceX + kDemoStudReach;
    if (!porch && !stud) continue;
    std::string material;
    timber->GetTextProp(kTextPropMaterialId, material);
    // A plank that meets both tests is listed as porch.
    out << (stud && !porch ? "stud " : "porch ") << "\"" << timber->GetId() << "\" " << material << std::fixed
        << std::setprecision(3) << " width " << timber->GetWidth() << " height " << timber->GetHeight() << " length "
        << timber->GetLength() << " from " << Point(f.S) << " to " << Point(f.E) << "\n";
    out << PlankMachiningsText(*timber) << "\n";
  }
  return out.str();
}

// The conversion handles its own exceptions; the GUIDs of the new planks are not needed here,
// hence the null.
GSErrCode DemoConvertCommandHandler(GSHandle params, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoConvertCommandHandler", [&] {
    return ConvertSelectionToPlanks(DemoCommandTextParam(params, "plank"), silentMode, nullptr);
  });
}

GSErrCode DemoPorchGrooveCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoPorchGrooveCommandHandler", [&] { return GrooveSelectedPlanks(silentMode, nullptr); });
}

GSErrCode DemoPorchCopyCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoPorchCopyCommandHandler", [&] {
    // Unlike the other two commands, the text builder does not catch its exceptions, so they are
    // turned into a code here.
    try {
      const std::string text = PorchPlanksText();
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "dpcs: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      return Refused(e, silentMode, "dpcs");
    }
    // The cast gives this return the same type as the one in the catch block, which the lambda's
    // deduced return type requires.
    return GSErrCode(NoError);
  });
}

// Registration stops at the first error and returns it; commands registered before that are not
// withdrawn.
GSErrCode RegisterDemoPorchCommands() {
  GSErrCode err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoConvertCommandCode, kDemoPorchCommandVersion,
                                              &DemoConvertCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoPorchGrooveCommandCode, kDemoPorchCommandVersion,
                                      &DemoPorchGrooveCommandHandler);
  if (err == NoError)
    err = ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoPorchCopyCommandCode, kDemoPorchCommandVersion,
                                      &DemoPorchCopyCommandHandler);
  return err;
}
