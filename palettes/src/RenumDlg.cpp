// The renumber dialog, its settings blocks and the renumber commands.
#include "Palettes/RenumDlg.hpp"

#include <cstring>

#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Services.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankKinds.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

// A renumber command gathers its targets into a list, asks for the starting ID, order, direction
// and uniqueness in a modal dialog, and then renumbers the list as one undoable command.
// RunRenumDialog loads the stored settings into the dialog's public members, PanelOpened copies
// those into the controls, and PanelCloseRequested copies them back on acceptance. That close also
// parses the starting ID into the CFrameRenumElems object, so the same object must go to the
// dialog first and to the renumbering afterwards.
constexpr const char* kHelpAnchor = "spdlgrenumber";
constexpr const char* kDefaultStartId = "001";
constexpr Int32 k3DWindow = 4;

// A text with its one "%d" replaced by the number (the texts are the add-on's own,
// but they are never used as a format).
std::string WithCount(std::string text, std::size_t count) {
  // A text without "%d" comes back unchanged; "Planks: %d" with 12 gives "Planks: 12".
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}

// The text at textIndex holds two labels with a tab between them. With "Story: %d", a tab and
// "All: %d", 7 elements give "Story: 7" for kRenumTargetsStory and "All: 7" for the whole model.
// Without a tab the full text serves the story and the other label is empty.
std::string TargetsLabel(const CFrameServices& services, Int32 textIndex, int kind, std::size_t count) {
  if (kind == kRenumTargetsSelection) return WithCount(services.Str(kStrAcSelection), count);
  const std::string both = services.Str(textIndex);
  const std::size_t tab = both.find('\t');
  const std::string part = kind == kRenumTargetsStory
                               ? both.substr(0, tab)
                               : (tab == std::string::npos ? std::string() : both.substr(tab + 1));
  return WithCount(part, count);
}

// The elements a plank renumbering takes: anything selected; in a fill only the planks.
class CFrameRenumElemList : public kl::CElemListHolderNoDup {
 public:
  // Set only for the search that replaces an empty selection, so a selection keeps its elements of
  // other types.
  bool planksOnly = false;
  bool Filter(const HostElementRecord& element, GSErrCode& error) override {
    if (planksOnly &&
        (element.header.typeID != HostElemType::Object || FindPlankType(element.object.libInd) == nullptr))
      return false;
    return kl::CElemListHolderNoDup::Filter(element, error);
  }
};

// The undoable renumbering of a list with the dialog's settings; false when the
// command failed (and was taken back).
bool RenumberInCommand(const CFrameServices& services, CFrameRenumElems& renumberer, kl::CElemListHolder& list, const CFrameRenumSettings& settings) {
  // The order byte is the base of the flags as it stands; a non-zero reverse byte adds its own bit
  // to it.
  Int32 flags = settings.bytes[CFrameRenumSettings::kOrder];
  if (settings.bytes[CFrameRenumSettings::kReverse] != 0) flags |= kRenumReverse;
  return RenumberListCommand(services, renumberer, list, flags, false) == NoError;
}

// The counts are read from the renumberer, so this has to come after the renumbering. A null
// status item means no report.
void ShowCounts(const CFrameServices& services, DG::Item* status, const CFrameRenumElems& renumberer) {
  if (status != nullptr) status->SetText(services.Format(kStrGaveIds, renumberer.idCount, renumberer.groupCount));
}

// An empty stored ID is replaced, so the dialog opens with a usable starting ID.
std::string StoredIdOrDefault(const CFrameRenumSettings& settings) {
  const std::string stored = settings.Id();
  return stored.empty() ? std::string(kDefaultStartId) : stored;
}

// The element palettes reach the command through the base services' face, handing
// their own services. A process without the module (a test, a tool) has it from here;
// the module's start fills it again (InstallPlankRenumbering).
const bool kRenumberSelectionInstalled = (RenumSelectionCommand() = RenumberElementSelection, true);

}  // namespace

// The environment lasts for this one call. The renumberer is the caller's own, so its idCount and
// groupCount can be read once the command has returned.
GSErrCode RenumberListCommand(const CFrameServices& services, CFrameRenumElems& renumberer, kl::CElemListHolder& list,
                              Int32 flags, bool silent) {
  CFrameOpEnv env(services);
  // The elements come as a host list, so the second argument, which the script hook uses for
  // planks it already holds, stays null.
  return RunEnvCommand(
      env, false, [&] { renumberer.Renumber(&list, nullptr, flags); }, silent);
}

// --- the dialog ------------------------------------------------------------------------------

CFrameRenumDlg::CFrameRenumDlg(const CFrameServices& services, CFrameRenumElems& renumberer, int uniqueMode)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kRenumDlgRes),
      services_(services),
      renumberer_(renumberer),
      uniqueMode_(uniqueMode),
      help_(services_, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      targets_(*this, kTargetsLabel),
      startId_(*this, kStartId, static_cast<Int32>(kRenumIdMax)),
      unique_(*this, kUnique),
      orderYX_(*this, kOrderYX),
      orderXY_(*this, kOrderXY),
      orderCenter_(*this, kOrderClockwiseCenter),
      orderOrigin_(*this, kOrderClockwiseOrigin),
      reverse_(*this, kReverse) {
  // The destructor detaches these observers one by one, so an attachment added here needs its
  // counterpart there.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
}

CFrameRenumDlg::~CFrameRenumDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
}

void CFrameRenumDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "renumber dialog opened", [&] {
    startId_.SetText(id);
    unique_.SetState(unique);
    // Mode 1 fixes the box as checked and mode 2 as unchecked, and both disable it. With any other
    // mode the user decides, starting from the value in unique.
    if (uniqueMode_ == 1 || uniqueMode_ == 2) {
      unique_.SetState(uniqueMode_ == 1);
      unique_.Disable();
    }
    switch (order) {
      case kRenumOrderXY:
        orderXY_.Select();
        break;
      case kRenumOrderClockwiseCenter:
        orderCenter_.Select();
        break;
      case kRenumOrderClockwiseOrigin:
        orderOrigin_.Select();
        break;
      // Any other order value, which a stored block may hold, selects the YX order, so one button
      // is always chosen.
      default:
        orderYX_.Select();
        break;
    }
    reverse_.SetState(reverse);
    targets_.SetText(targetsLabel);
    // PanelIdle depends on this: it sets the first focus and follows the selection in the ID
    // field.
    EnableIdleEvent(true);
  });
  help_.OnOpened(*this);
}

// The first idle puts the caret after the starting ID; later ones remember the
// selection the user makes in it, which names the counting part.
void CFrameRenumDlg::PanelIdle(const DG::PanelIdleEvent&) {
  GuardPanelCall(services_, "renumber dialog idle", [&] {
    if (!focused_) {
      focused_ = true;
      startId_.SetFocus();
      const Int32 end = static_cast<Int32>(startId_.GetText().size());
      // An empty range at the end of the text: for "001" both positions are 3.
      startId_.SetSelection(end, end);
      return;
    }
    // Positions are taken only while the field has the focus, so the last selection made in it
    // survives a move to another item and is still known when the ID is parsed.
    if (startId_.HasFocus()) {
      selStart_ = startId_.GetSelectionStart();
      selEnd_ = startId_.GetSelectionEnd();
    }
  });
}

void CFrameRenumDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "renumber dialog button", [&] {
    // The button only posts a request; PanelCloseRequested reads the controls and can still refuse
    // to close.
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  });
}

void CFrameRenumDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // A cancelled or already refused close skips the reading, so the public members keep their
  // values.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // Starts as false, so the dialog stays open unless the parse below is reached and succeeds.
  bool ok = false;
  std::string error;
  GuardPanelCall(services_, "renumber dialog closed", [&] {
    unique = unique_.IsChecked();
    id = startId_.GetText();
    order = orderXY_.IsSelected()       ? kRenumOrderXY
            : orderCenter_.IsSelected() ? kRenumOrderClockwiseCenter
            : orderOrigin_.IsSelected() ? kRenumOrderClockwiseOrigin
                                        : kRenumOrderYX;
    reverse = reverse_.IsChecked();
    // The parse works on the renumberer itself, so an accepted dialog leaves it holding the ID
    // format that Renumber goes by.
    ok = ParseIdFormat(services_.Texts(), renumberer_, id.c_str(), error, selStart_, selEnd_);
  });
  if (ok) return;
  *accepted = false;
  GuardPanelCall(services_, "renumber dialog bad starting ID", [&] {
    kl::ErrorBox("%s", error.c_str());
    startId_.SetFocus();
  });
}

// --- running it ------------------------------------------------------------------------------

bool RunRenumDialog(const CFrameServices& services, CFrameRenumElems& renumberer, const char* key, int uniqueMode,
                    std::size_t elementCount, Int32 targetsTextIndex, int targetsKind,
                    CFrameRenumSettings& settings) {
  // Whatever the caller passed is replaced by the defaults, which remain wherever the stored block
  // supplies no bytes.
  settings = CFrameRenumSettings{};
  const kl::CAcadChunk* header = nullptr;
  const void* block = services.Config().GetBlock(key, &header, 1);
  // The bytes are read by fixed positions, so a block of another version is ignored as a whole.
  if (block != nullptr && header != nullptr && header->version == kRenumSettingsVersion) {
    // The shorter length wins: a short block leaves the remaining bytes at their defaults, and a
    // long one is cut.
    const std::size_t n = header->length < settings.bytes.size() ? header->length : settings.bytes.size();
    std::memcpy(settings.bytes.data(), block, n);
  }
  CFrameRenumDlg dialog(services, renumberer, uniqueMode);
  dialog.order = settings.bytes[CFrameRenumSettings::kOrder];
  dialog.reverse = settings.bytes[CFrameRenumSettings::kReverse] != 0;
  // A fixed mode overrides the stored choice: mode 1 gives true and mode 2 false, while mode 0
  // takes the byte.
  dialog.unique = uniqueMode == 1 || (uniqueMode != 2 && settings.bytes[CFrameRenumSettings::kUnique] != 0);
  dialog.id = StoredIdOrDefault(settings);
  dialog.targetsLabel = TargetsLabel(services, targetsTextIndex, targetsKind, elementCount);
  // Cancelling ends here, before the configuration or the renumberer's uniqueness is changed.
  if (!dialog.Invoke()) return false;

  settings.SetId(dialog.id);
  settings.bytes[CFrameRenumSettings::kUnique] = dialog.unique ? 1 : 0;
  settings.bytes[CFrameRenumSettings::kOrder] = static_cast<unsigned char>(dialog.order);
  settings.bytes[CFrameRenumSettings::kReverse] = dialog.reverse ? 1 : 0;
  services.Config().SetBlock(key, static_cast<Int32>(settings.bytes.size()), kRenumSettingsVersion,
                             settings.bytes.data(), 1);
  // The ID format reached the renumberer as the dialog closed; this flag has to follow before
  // Renumber runs.
  renumberer.unique = dialog.unique;
  return true;
}

void RenumberPlanks(const CFrameServices& services, DG::Item* status) {
  // Clearing the text first keeps the counts of an earlier run from standing after a cancelled or
  // failed one.
  if (status != nullptr) status->SetText("");
  CFrameRenumElemList list;
  list.FillFromSelection(0, false, false, false, true);
  int kind = kRenumTargetsSelection;
  if (list.Count() == 0) {
    kl::CAcadWaitCursor wait;
    // Has to be set before Fill, because Filter reads it while elements are added.
    list.planksOnly = true;
    // The 3D window takes the visible layers of all stories; any other window adds the
    // active-floor filter. The label kind follows the same choice.
    const bool in3D = GetCurrWindowType() == k3DWindow;
    kind = in3D ? kRenumTargetsAll : kRenumTargetsStory;
    list.Fill(HostElemType::Object, HostFilter::OnVisLayer | (in3D ? 0u : HostFilter::OnActFloor), true);
  }
  if (list.Count() == 0) {
    kl::MsgBox(0, services.Format(kStrNothingDone).c_str(), nullptr);
    return;
  }
  CFrameRenumElems renumberer;
  CFrameRenumSettings settings;
  if (!RunRenumDialog(services, renumberer, "TBRP", 0, list.Count(), kStrPlankTargets, kind, settings)) return;
  if (RenumberInCommand(services, renumberer, list, settings)) ShowCounts(services, status, renumberer);
}

// Targets come from guids when given, otherwise from the selection, and from a search for objects
// of libPart only if that selection is empty. An empty guids vector starts no search: the dialog
// is skipped and the counts are shown directly.
void RenumberElementSelection(const CFrameServices& services, const API_Guid& libPart, DG::Item* status,
                              const char* key, Int32 targetsTextIndex, int uniqueMode,
                              const std::vector<API_Guid>* guids) {
  CFrameRenumElems renumberer;
  // Element layers are numbered as whole elements where the element model opens them
  // (RenumHooks().elementOf) and trusses as trusses where the truss model does
  // (RenumHooks().objectOf); objects of the part that nothing opens are left out.
  renumberer.unopenedParts.push_back(libPart);
  kl::CElemListHolderNoDup list;
  int kind = kRenumTargetsSelection;
  // A target that cannot be read fails the run: numbering the others and reporting
  // their count would leave it without its ID unnoticed.
  const GSErrCode read = guids != nullptr ? list.AddGuidVector(*guids) : list.FillFromSelection(0, false, false, false, true);
  if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the targets cannot be read");
  if (guids == nullptr) {
    if (list.Count() == 0) {
      kl::CAcadWaitCursor wait;
      // The search uses its own holder made for libPart, and its result is added to the common
      // list, so found and selected targets take the same path below.
      kl::CAcadObjListHolder parts(libPart);
      const bool in3D = GetCurrWindowType() == k3DWindow;
      kind = in3D ? kRenumTargetsAll : kRenumTargetsStory;
      parts.Fill(HostElemType::Object, HostFilter::OnVisLayer | (in3D ? 0u : HostFilter::OnActFloor), true);
      list.FillFromList(parts, 0, 0, true);
    }
  }
  if (list.Count() != 0) {
    CFrameRenumSettings settings;
    // Cancelling leaves the status item as it was, unlike in RenumberPlanks, which clears it at
    // the start.
    if (!RunRenumDialog(services, renumberer, key, uniqueMode, list.Count(), targetsTextIndex, kind, settings))
      return;
    if (!RenumberInCommand(services, renumberer, list, settings)) return;
  }
  ShowCounts(services, status, renumberer);
}

std::string CFrameRenumSettings::Id() const {
  // No more than kIdWidth - 1 bytes are looked at, so an ID field without a closing zero cannot
  // run into the bytes behind it.
  const char* text = reinterpret_cast<const char*>(&bytes[kId]);
  return std::string(text, strnlen(text, kIdWidth - 1));
}

void CFrameRenumSettings::SetId(const std::string& id) {
  // A longer ID is cut to leave room for the closing zero.
  const std::size_t n = id.size() < kIdWidth - 1 ? id.size() : kIdWidth - 1;
  // Clearing the whole field removes the rest of a longer earlier ID: "7" written over "P12" would
  // otherwise read back as "712".
  std::memset(&bytes[kId], 0, kIdWidth);
  std::memcpy(&bytes[kId], id.data(), n);
}
