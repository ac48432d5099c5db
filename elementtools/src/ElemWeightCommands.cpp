// The add and edit page's weight commands (ElemWeightCommands.hpp).
#include "ElementTools/ElemWeightCommands.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "ElementTools/ElemSources.hpp"
#include "ElementTools/ElemWeightDlg.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/SelectionWeight.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpEnv.hpp"

namespace {

constexpr Int32 kStrSelectElement = 64;
// The text takes the number of elements worked on, which may be 0.
constexpr Int32 kStrWorkedOn = 72;
constexpr Int32 kSettingsVersion = 0;
// A total below this is no weight (the accumulator's own floor).
constexpr double kNoWeight = 1e-8;
// The title of the plain selection's row (main text).
constexpr Int32 kStrSelectionRow = 400;

// The host selection, each element once.
std::vector<API_Guid> SelectionGuids() {
  // The list without duplicates matters here, as an element listed twice would be handed to the
  // weight calculation twice.
  kl::CElemListHolderNoDup list;
  const GSErrCode err = list.FillFromSelection(0, false, true, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  std::vector<API_Guid> out;
  for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->guid);
  return out;
}

// The elements of the layers, each once; a layer that did not open fails the
// command rather than leaving its element out of an edit of the selection.
void OpenElements(const CFrameCmdContext& ctx, CFrameElemParentList& list, const std::vector<API_Guid>& layers) {
  for (const API_Guid& g : layers) {
    // The result of opening is read from list.opened, the set of guids that did open, and not from
    // AddElem itself.
    list.AddElem(ctx, g, true);
    if (!kl::GuidSetContains(list.opened, g)) kl::ThrowAcadExceptionGuid(kFrameError, g, "the element cannot be opened");
  }
}

}  // namespace

// Returns the stored settings laid over the defaults. Doors and windows are switched on only when
// no block is stored; once one exists, its own flags count.
CFrameElemWeightSettings LoadSelectionWeightSettings(const CFrameServices& services) {
  CFrameElemWeightSettings settings;
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kSelectionWeightTag, &header, 1);
  if (data == nullptr || header == nullptr) {
    // The first run proposes doors and windows weighed.
    settings.door = settings.window = 1;
    return settings;
  }
  unsigned char bytes[sizeof(CFrameElemWeightSettings)];
  // The buffer starts with the default settings and the stored bytes go over its front. A shorter
  // block therefore keeps the defaults for the fields at the end, and a longer one is cut at the
  // record's size. A block of 16 bytes, for example, replaces the first 16 bytes and no more.
  settings.ToBytes(bytes);
  std::memcpy(bytes, data, std::min<std::size_t>(header->length, sizeof bytes));
  return CFrameElemWeightSettings::FromBytes(bytes);
}

void StoreSelectionWeightSettings(const CFrameServices& services, const CFrameElemWeightSettings& settings) {
  unsigned char bytes[sizeof(CFrameElemWeightSettings)];
  settings.ToBytes(bytes);
  services.Config().SetBlock(kSelectionWeightTag, static_cast<Int32>(sizeof bytes), kSettingsVersion, bytes, 1);
}

// Works in two stages: the dialog runs over elements opened for reading, then the edited rows are
// applied in a second environment inside a command. The result text is set only when true is
// returned; false means nothing was collected, the dialog was cancelled or the command failed.
bool EditLayerWeights(const CFrameServices& services, std::string& result) {
  std::vector<API_Guid> layers;
  // Type 6 keeps element layer objects only, and without the fallback an empty selection shows the
  // alert instead of taking the whole plan.
  if (!CollectElemSources(services, layers, 6, kStrSelectElement, false, 1)) return false;
  std::vector<CFrameLayerWeightItem> rows;
  {
    std::unique_ptr<CFrameOpEnv> read;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(read, services, true).Context();
    CFrameElemParentList list;
    OpenElements(ctx, list, layers);
    rows = CollectLayerWeightItems(list);
    // Captures by reference, so each call weighs with the rows as the dialog has edited them so
    // far. The context and the list must therefore outlive the dialog, which this block ensures.
    const ElemWeightReport report = [&ctx, &list, &rows] {
      std::string text;
      LayerWeightsReport(ctx, list, rows, text);
      return text;
    };
    if (!RunElemWeightDlg(services, rows, kWeightModeLayers, nullptr, report)) return false;
  }
  int changed = 0;
  // Without an edited row no command is started, and the user is told that 0 elements were worked
  // on.
  if (std::none_of(rows.begin(), rows.end(), [](const CFrameLayerWeightItem& r) { return r.Changed(); })) {
    result = services.Format(kStrWorkedOn, 0);
    return true;
  }
  CFrameOpEnv env(services);
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    // Counting starts inside the work, so a repeated run would not add to an earlier count.
    changed = 0;
    // The elements opened for the dialog are gone with their block, so they are opened again in
    // the writing environment. Only the rows carry the user's edits across.
    CFrameElemParentList list;
    OpenElements(env.Context(), list, layers);
    // The drawings' weights (stamps, texts) follow the new values.
    for (auto& element : list.elems)
      if (ApplyWeightRows(*element, rows, changed)) {
        // Saved before the drawing is refreshed, and only for an element in which ApplyWeightRows
        // changed something.
        element->Save();
        RefreshElemDrawing(env.Context(), *element);
      }
  });
  if (err != NoError) return false;
  result = services.Format(kStrWorkedOn, changed);
  return true;
}

// Uses the weight dialog with a single row that stands for the whole selection. Of that row only
// the settings are used afterwards.
bool MarkCenterOfGravity(const CFrameServices& services, std::string& result) {
  std::vector<CFrameLayerWeightItem> rows(1);
  rows[0].title = services.Str(kStrSelectionRow);
  rows[0].settings = LoadSelectionWeightSettings(services);
  CFrameElemWeight weight;
  {
    std::unique_ptr<CFrameOpEnv> read;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(read, services, true).Context();
    SFrameSelectionWeight context;
    // Read once, before the dialog opens, so the live report and the final weight cover the same
    // elements.
    context.selection = SelectionGuids();
    const ElemWeightReport report = [&ctx, &context, &rows] {
      context.settings = rows[0].settings;
      CFrameElemWeight fresh;
      CalcSelectionWeight(ctx, context, fresh);
      std::string text;
      FormatWeightReport(ctx.Services(), fresh, text);
      return text;
    };
    if (!RunElemWeightDlg(services, rows, kWeightModeSelection, nullptr, report)) return false;
    // Stored only after the dialog is accepted, but before weighing, so the settings are kept even
    // when no marker is made.
    StoreSelectionWeightSettings(services, rows[0].settings);
    context.settings = rows[0].settings;
    // The report's weight is local to its lambda, so the accepted settings are weighed once more
    // for the marker.
    CalcSelectionWeight(ctx, context, weight);
  }
  const int counted = static_cast<int>(weight.counted.size());
  // Nothing that weighs has no centre: no marker of nothing.
  if (!(weight.total >= kNoWeight)) {
    // The negated comparison also brings a total that is not a number here. The command still
    // counts as done, with the number of elements counted and no marker.
    result = services.Format(kStrWorkedOn, counted);
    return true;
  }
  CFrameOpEnv env(services);
  const GSErrCode err =
      RunEnvCommand(env, true, [&] { CreateWeightMarker(env.Context(), weight.centre, weight.total); });
  if (err != NoError) return false;
  result = services.Format(kStrWorkedOn, counted);
  return true;
}
