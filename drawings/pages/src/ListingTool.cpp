// The plank palette's listing page (ListingTool.hpp).
#include "DrawingPages/ListingTool.hpp"

#include <map>
#include <memory>
#include <stdexcept>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/CharCodes.hpp"
#include "Filling.hpp"

namespace {

// Runs the palette's listing page: listings, machine files, the double check and printing. Two
// script runs, listings_ and cnc_, supply the descriptors behind their popups, and a popup value n
// stands for descriptor n - 1, so a popup has to be refilled whenever its script is loaded again.
// While the popups are being filled, filling_ makes ItemEdited ignore the changes. Commands enter
// through DoCommand, work inside an operation environment and report a count in the status line.
constexpr CFrameHotKeyObserver::SHotKey kNoKeys[] = {{0, 0, 0, 0, 0}};
constexpr Int32 k3DWindow = 4;  // GetCurrWindowType's 3D window
constexpr Int32 kWindowChanged = 0x80000;  // the host's project event: another window came to the front
constexpr int kShiftKey = 0;    // IsModifierKeyDown's Shift

// The texts are the program's (UTF-8); the host's popups take its 8-bit code.
void FillPopup(UC::UC257& popup, const std::vector<std::string>& texts, int chosen) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, Int32(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i)
    list.SetItem(Int32(i), Utf8ToMbs(texts[i].c_str()).c_str(), 0, kl::CAcadIconListData::kItemHasText);
  list.SetToControl(popup);
  // A position outside the entries falls back to the first: with three texts, 3 stays 3 while 0
  // and 4 become 1. An empty list also asks for 1, which is why readers of the value check it
  // against the list again.
  popup.SetValue(chosen >= 1 && chosen <= int(texts.size()) ? chosen : 1);
}

// Keeps the order of the descriptors, on which Chosen relies when it turns a popup value back into
// a descriptor.
std::vector<std::string> DescriptorNames(const CFrameListings& run) {
  std::vector<std::string> names;
  for (const CFrameListings::SListing& d : run.Descriptors()) names.push_back(d.strName);
  return names;
}

// The descriptor the popup shows; null when its value is outside the entries.
const CFrameListings::SListing* Chosen(const CFrameListings& run, const UC::UC257& popup) {
  const Int32 value = popup.GetValue();
  if (value < 1 || std::size_t(value) > run.Descriptors().size()) return nullptr;
  return &run.Descriptors()[std::size_t(value - 1)];
}

// Gives an empty name when nothing is chosen, which FindStoredName later takes as no stored
// choice.
std::string NameOf(const CFrameListings& run, const UC::UC257& popup) {
  const CFrameListings::SListing* d = Chosen(run, popup);
  return d != nullptr ? d->strName : std::string();
}

// Accepts both kinds of slash, so "a/b\c.lua" gives "c.lua". The configuration stores the writer
// by this bare name, and FindCncWriters compares it with bare names from the folder scan.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SelectionEmpty() {
  kl::CElemListHolder selection;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  // Having no selection is an ordinary answer here; any other error is thrown, so that a failed
  // read is not taken for an empty selection and does not send the machine file to the whole
  // collection.
  if (err == APIERR_NOSEL) return true;
  if (err != NoError) kl::ThrowAcadException(err, "the selection cannot be read");
  return selection.Count() == 0;
}


// A type of its own for the callback, by which the program's store looks it up.
struct SListingPrintingEntry {
  CFrameListingPrinting printing;
};
}  // namespace

// Returns a reference so that the installer can assign the callback through it. It has to be set
// before a page is constructed, because the constructor disables the printing button while it is
// empty.
CFrameListingPrinting& ListingPagePrinting() { return Program().Get<SListingPrintingEntry>().printing; }

void CFrameListingTool::SplitEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  // Entry 2 of the menu is the variant that keeps the latest; any other entry runs the plain
  // check, like the button itself.
  const short entry = ev.GetSelectedItem();
  page->GuardPaletteCommand("listing page: double check",
                            [&] { page->DoCommand(entry == 2 ? kDoublesKeepLatest : kDoubles); });
}

CFrameListingTool::CFrameListingTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                     const CFrameServices& services)
    : CFrameToolChild(palette, tab, LangResourceId(kListingPageRes), kNoKeys),
      services_(services),
      status_(*this, kStatus),
      listingsLabel_(*this, kListingsLabel),
      cncWriterLabel_(*this, kCncWriterLabel),
      quantities_(*this, kQuantities),
      cncButton_(*this, kCnc),
      printing_(*this, kPrinting),
      listing_(*this, kListing),
      cncListing_(*this, kCncListing),
      cncWriter_(*this, kCncWriter),
      activeStorey_(*this, kActiveStorey),
      wholeModel_(*this, kWholeModel),
      doubles_(*this, kDoubles),
      listings_(services, true),
      cnc_(services, true) {
  Observe({&quantities_, &cncButton_, &printing_, &listing_, &cncListing_, &cncWriter_, &activeStorey_, &wholeModel_,
           &doubles_});
  // The page pointer is set before attaching, since the handler uses it without a check.
  splitEvents_.page = this;
  doubles_.Attach(splitEvents_);
  // The resource's text is the button's text and its menu's entries after it.
  const std::string text = doubles_.GetText();
  // A text "Check|Keep latest" labels the button "Check" and gives the entries "Check" and "Keep
  // latest", in the order SplitButtonPopupChanged expects. Without a bar the whole text is both
  // the label and the single entry.
  const std::size_t bar = text.find('|');
  doubles_.SetText(text.substr(0, bar));
  doubles_.DeleteAllItems();
  doubles_.AppendItem(text.substr(0, bar));
  if (bar != std::string::npos) doubles_.AppendItem(text.substr(bar + 1));
  // Printing and layouts is offered once the printing command is part of the module.
  if (!ListingPagePrinting()) printing_.Disable();
  // The pointer is kept so that the destructor can tell whether the same notifier is still the
  // current one.
  notify_ = kl::CAcadElemNotify::Get();
  if (notify_ != nullptr) notify_->AddListener(this, kl::CAcadElemNotify::kFloorPlanOnly);
}

CFrameListingTool::~CFrameListingTool() {
  // If the notifier has gone or been replaced since construction, the kept pointer is not
  // followed.
  if (notify_ != nullptr && notify_ == kl::CAcadElemNotify::Get()) notify_->RemoveListener(this);
  doubles_.Detach(splitEvents_);
}

void CFrameListingTool::ShowPageHelp() { ShowToolHelp("sppalplanklist"); }

// --- what the page shows -------------------------------------------------------------------

void CFrameListingTool::RefreshPage() {
  Filling filling(filling_);
  std::unique_ptr<CFrameOpEnv> env;
  CFrameOpEnv::CreateIfNone(env, services_, true);
  // The stored names choose the popup entries, but the stored scope is not applied: FollowWindow
  // sets it from the front window at the end.
  const CFrameListingChoices choices = CFrameListingChoices::Read(services_.Config());
  listings_.LoadScript(kListModeListing);
  const std::vector<std::string> names = DescriptorNames(listings_);
  FillPopup(listing_, names, FindStoredName(names, choices.listing, Tbli::kNameWidth));
  FillCncWriters(std::string());
  FollowWindow();
}

// Rebuilds the writer popup, loads the chosen writer's script and then fills the popup of its
// listings, in that order because the listings come from the script. A path in wanted is preferred
// to the stored writer. When called from RefreshPage, the inner Filling gives the flag back as
// true, so the outer guard stays in force.
void CFrameListingTool::FillCncWriters(const std::string& wanted) {
  Filling filling(filling_);
  // The user folder comes first, so a writer there hides one with the same text in the data
  // folder.
  std::vector<std::string> folders{services_.Config().UserFolder()};
  std::string data;
  if (services_.Config().FindDataFile(nullptr, data, false)) folders.push_back(data);
  const CFrameCncWriters found = FindCncWriters(folders, services_.Str(kStrDefaultListing),
                                                StoredCncWriter(services_.Config()), wanted);
  writers_ = found.entries;
  std::vector<std::string> texts;
  for (const CFrameCncWriter& w : writers_) texts.push_back(w.text);
  FillPopup(cncWriter_, texts, found.chosen);
  const Int32 value = cncWriter_.GetValue();
  const bool listed = value >= 1 && std::size_t(value) <= writers_.size();
  cnc_.LoadScript(kListModeCnc, listed ? writers_[std::size_t(value - 1)].path : std::string());
  const std::vector<std::string> names = DescriptorNames(cnc_);
  // Read afresh, because ItemEdited stores the choices just before it calls this; a listing with
  // the same name in the new writer is then chosen again.
  const CFrameListingChoices choices = CFrameListingChoices::Read(services_.Config());
  FillPopup(cncListing_, names, FindStoredName(names, choices.cncListing, Tbli::kNameWidth));
}

// Puts the scope on the whole model for the 3D window and on the active storey for any other,
// replacing what the user had set by hand.
void CFrameListingTool::FollowWindow() {
  if (GetCurrWindowType() == k3DWindow)
    wholeModel_.Select();
  else
    activeStorey_.Select();
}

// Stores names instead of positions, so a choice still finds its entry when the descriptors of a
// script change order.
void CFrameListingTool::StoreChoices() {
  CFrameListingChoices choices;
  choices.wholeModel = WholeModel();
  choices.listing = NameOf(listings_, listing_);
  choices.cncListing = NameOf(cnc_, cncListing_);
  choices.Write(services_.Config());
}

// --- events --------------------------------------------------------------------------------

void CFrameListingTool::ItemEdited(short id) {
  if (filling_ || (id != kListing && id != kCncListing && id != kCncWriter)) return;
  try {
    StoreChoices();
    if (id != kCncWriter) return;
    const Int32 value = cncWriter_.GetValue();
    if (value < 1 || std::size_t(value) > writers_.size()) return;
    const std::string path = writers_[std::size_t(value - 1)].path;
    StoreCncWriter(services_.Config(), FileNameOf(path));
    // The first StoreChoices saved the listing name of the old writer, which this call looks for
    // in the new one. If it is not there the popup falls back to its first entry, so the choices
    // are stored a second time to record what is now shown.
    FillCncWriters(path);
    StoreChoices();
  } catch (const std::exception& e) {
    services_.LogException(e, "listing page: a popup changed");
  }
}

void CFrameListingTool::PanelIdle(const DG::PanelIdleEvent& ev) {
  // What the host reported after the printing command has been delivered by now.
  pending_.reset();
  CFrameToolChild::PanelIdle(ev);
}

void CFrameListingTool::OnProjectEvent(Int32 code, Int32) {
  // Both kinds of exception are caught and logged below, so none passes out into the code that
  // delivers the event.
  if (code != kWindowChanged) return;
  try {
    FollowWindow();
  } catch (const std::exception& e) {
    services_.LogException(e, "listing page: the window changed");
  } catch (...) {
    services_.Log(nullptr, "listing page: the window changed: unknown exception");
  }
}

// --- commands ------------------------------------------------------------------------------

void CFrameListingTool::DoCommand(Int32 itemId) {
  // Cleared first, so that a command that fails or finds nothing to do does not leave the count of
  // an earlier one standing.
  status_.SetText("");
  try {
    switch (itemId) {
      case kQuantities: RunListing(listings_, listing_, false); break;
      case kCnc: RunListing(cnc_, cncListing_, true); break;
      case kPrinting: RunPrinting(); break;
      case kDoubles: RunDoubleCheck(kDoubleCheckSelectAll); break;
      case kDoublesKeepLatest: RunDoubleCheck(kDoubleCheckKeepLatest); break;
      default: break;
    }
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
}

void CFrameListingTool::RunListing(CFrameListings& run, const UC::UC257& popup, bool cnc) {
  StoreChoices();
  const CFrameListings::SListing* chosen = Chosen(run, popup);
  if (chosen == nullptr) return;
  // A copy, which stays valid whatever the run does to its own descriptor list while collecting.
  const CFrameListings::SListing descriptor = *chosen;
  const bool whole = WholeModel();
  int count = 0;
  CFrameOpEnv env(services_, true);
  const GSErrCode err = RunEnvCommand(env, false, [&] {
    CFrameCmdContext& ctx = env.Context();
    // A plain listing collects what its descriptor asks for. A machine file takes the selection,
    // planks and logs, with boards added while Shift is held; with nothing selected it collects
    // all planks instead.
    if (!cnc) {
      run.Collect(ctx, descriptor.nCollectType, kListNoSort, whole, &descriptor);
    } else if (SelectionEmpty()) {
      run.CollectAll(ctx, whole);  // planks only
    } else {
      const int mask = kListCollectPlanks | kListCollectLogs | (IsModifierKeyDown(kShiftKey) ? kListCollectBoards : 0);
      run.Collect(ctx, mask, kListNoSort, whole, &descriptor);
    }
    run.RunScript(ctx, descriptor);
    // A negative status count means there is none to show, and the number of collected planks
    // stands in. A count of 0 is shown as 0.
    count = run.StatusCount() >= 0 ? run.StatusCount() : int(run.Planks().size());
  });
  if (err == NoError) status_.SetText(services_.Format(kStrWorkedOn, count));
}

// Uses a run of its own, so the descriptors and results held by listings_ and cnc_ are left alone.
void CFrameListingTool::RunDoubleCheck(int mode) {
  const bool whole = WholeModel();
  int doubles = 0, checked = 0;
  CFrameOpEnv env(services_, true);
  const GSErrCode err = RunEnvCommand(env, false, [&] {
    CFrameCmdContext& ctx = env.Context();
    CFrameListings check(services_, true);
    std::map<API_Guid, IFramePlankHandler*, kl::GuidLess> orphans;
    // The run keeps the address of this map, so the map has to live until DoubleCheck has
    // returned.
    check.orphanProjections = &orphans;
    kl::CAcadWaitCursor wait;
    check.Collect(ctx, kListCollectPlanks | kListCollectBoards, kListNoSort, whole);
    // Taken before the check runs, so the status line tells how many elements were collected,
    // whatever the check then does with them.
    checked = int(check.Planks().size());
    doubles = check.DoubleCheck(ctx, mode);
  });
  if (err == NoError) status_.SetText(services_.Format(kStrDoubles, doubles, checked));
}

void CFrameListingTool::RunPrinting() {
  const CFrameListingPrinting& printing = ListingPagePrinting();
  if (!printing) return;
  // This suspension lasts until the function returns, and pending_ is set before that, so no gap
  // opens between the two; PanelIdle then releases pending_. If the printing run throws, pending_
  // is not set.
  kl::CAcadNotifySuspension running;
  const int count = printing(services_, WholeModel());
  status_.SetText(services_.Format(kStrWorkedOn, count));
  // The host's reports of the layouts and drawings come after the command returns.
  if (!pending_) pending_.emplace();
}
