// The fascia palette, its page and the "Fascia Types" dialog (CladdingPages/FasciaPages.hpp).
#include "CladdingPages/FasciaPages.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/FasciaGenerate.hpp"
#include "Cladding/FasciaLinks.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Palettes/MainSelect.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// The open palette, or null. Toggle sets it; closing and destruction clear it, but only if it
// still points to the palette concerned.
CFrameToolPaletteFascia* gFascia = nullptr;
constexpr Int32 kPageIcon = 32674;
constexpr const char* kHelpAnchor = "sppalfascia";
// Alt+3 stands for kManage, the button that opens the types dialog; the last row is all zeros.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameFasciaAddEditTool::kManage, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};
constexpr Int32 kStrReadFailed = 12;    // "Reading xml-file %s failed: Line %d column %d."
constexpr Int32 kStrWriteFailed = 14;   // "Writing file %s failed."
constexpr Int32 kStrEmptyList = 16;         // "Empty"
constexpr Int32 kStrSaveAs = 50;        // "Save as"
constexpr Int32 kStrIdUsed = 171;       // "ID %s is already used. Please edit the ID."
constexpr Int32 kStrOpenFile = 172;     // "Open File"
constexpr Int32 kStrFilter = 174;       // "XML-files (*.xml)|*.xml|All (*.*)|*.*|"
constexpr Int32 kStrEnterId = 180;      // "Please enter the ID."
constexpr Int32 kStrAskDeleted = 183;   // "Item(s) deleted, save changed list and close the dialog?"
constexpr Int32 kStrIdTooLong = 285;    // "ID is too long after conversion to Unicode (is now %d, max is %d)"
constexpr Int32 kBoldStyle = 16;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

// Leaves the choice of an entry to the caller. Rows count from 0 here while the control's values
// count from 1.
void FillChooser(UC::UC257& control, const std::vector<std::string>& texts) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, 0);
  list.Resize(Int32(texts.size()), kl::CAcadIconListData::kKind, kl::CAcadIconListData::kVersion);
  for (std::size_t k = 0; k < texts.size(); ++k) list.SetItem(Int32(k), texts[k].c_str(), 0, 0);
  list.SetToControl(control);
}

// Changes the attribute if the node has it and adds it if not, so repeated calls leave one
// attribute of that name.
void PutAttr(XMLItem& node, const char* name, const char* value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value, name, name);
  else
    node.AddAttr(name, value);
}

// The text handed out by ToText is released here with std::free, so it is copied first. A null
// text gives an empty string.
std::string NodeText(const XMLItem& node) {
  char* text = XMLItem::ToText(node, true);
  if (text == nullptr) return std::string();
  std::string out(text);
  std::free(text);
  return out;
}

// "FADL": a shorter stored block zero-filled, a longer one cut; the path ends within it.
std::string ReadLastPath(const CFrameServices& services) {
  char record[kFasciaPathBytes] = {0};
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kFasciaPathTag, &header, 1);
  if (data != nullptr && header != nullptr)
    std::memcpy(record, data, std::min<std::size_t>(header->length, sizeof record));
  // A stored block of full length need not end in zero, so the last byte is forced to it before
  // the array is read as a string.
  record[sizeof record - 1] = '\0';
  return record;
}

void StoreLastPath(const CFrameServices& services, const std::string& path) {
  char record[kFasciaPathBytes] = {0};
  // Copies at most 259 of the 260 bytes, so the zero from the initialisation always ends the path.
  // A longer path is cut.
  std::memcpy(record, path.data(), std::min(path.size(), sizeof record - 1));
  services.Config().SetBlock(kFasciaPathTag, Int32(sizeof record), 0, record, 1);
}

// Runs a page command as one undoable host command in an environment of its own.
GSErrCode RunPageCommand(const CFrameServices& services, const char* context, const std::function<void(CFrameOpEnv&)>& work) {
  CFrameOpEnv env(services, true);
  return RunEnvCommand(env, true, [&] {
    try {
      work(env);
    } catch (const std::exception& e) {
      // Shown once with the command's context; the command is undone.
      services.AlertException(e, "%s", context);
      // Passed on so that RunEnvCommand learns of the failure; swallowed here, a half-finished
      // change would look like a finished command.
      throw;
    }
  }, true);
}

}  // namespace

// --- the palette ----------------------------------------------------------------------

CFrameToolPaletteFascia* CFrameToolPaletteFascia::Get() { return gFascia; }

CFrameToolPaletteFascia::CFrameToolPaletteFascia(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kFasciaPaletteRes), kGuid),
      services_(services),
      pageButton_(*this, kPageButton, kPageIcon),
      tab_(*this, kTab) {
  Observe(pageButton_);
  tab_.Show();
}

// page_ is inherited, so without this reset it would outlive tab_, a member of this class on which
// the page was built.
CFrameToolPaletteFascia::~CFrameToolPaletteFascia() {
  if (gFascia == this) gFascia = nullptr;
  page_.reset();
}

// Opening works as a switch: with a palette open, the request closes it and the answer is false.
bool CFrameToolPaletteFascia::Toggle(const CFrameServices& services, bool open) {
  if (!open) return gFascia == nullptr;
  if (gFascia != nullptr) {
    gFascia->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteFascia(services);
  if (palette == nullptr) return true;
  gFascia = palette;
  // Asked before StartEvents, which would change the answer. The page is opened here only if the
  // events were not running yet.
  const bool started = palette->EventsStarted();
  palette->StartEvents();
  if (!started) palette->OpenPage();
  palette->Show();
  return true;
}

// While the host waits for input, this only cancels that input and returns, and the current page
// stays.
void CFrameToolPaletteFascia::OpenPage() {
  if (InteractiveInputFlag() != 0) {
    HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr);
    return;
  }
  // The old page must go before the new tab item is appended: the new page is then item 1, the one
  // selected below.
  ClosePalettePage(*this, tab_);
  tab_.AppendItem();
  page_ = std::make_unique<CFrameFasciaAddEditTool>(*this, tab_, services_);
  pageButton_.SetState(true);
  // A refresh that fails is only logged, so the page is still selected and the palette still
  // fitted to it.
  try {
    page_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  tab_.SelectItem(1);
  ResizePaletteToPage(*this, tab_);
}

// Builds the page anew whatever the previous settings were, so choices not stored elsewhere start
// over.
void CFrameToolPaletteFascia::ReselectPage(const CFrameSettingsBlock*) { OpenPage(); }

void CFrameToolPaletteFascia::DetachObservers() {
  CFrameToolPaletteBase::DetachObservers();
  ClosePalettePage(*this, tab_);
  pageButton_.Detach(*this);
}

void CFrameToolPaletteFascia::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  pageButton_.Hide();
  SetClientHeight(0);
  ResizePaletteToPage(*this, tab_);
}

// Cleared before the base class handles the closing, so Get no longer hands out this palette while
// that runs.
void CFrameToolPaletteFascia::PanelClosed(const DG::PanelCloseEvent& ev) {
  if (gFascia == this) gFascia = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteFascia::PanelResized(const DG::PanelResizeEvent&) { ResizePaletteToPage(*this, tab_); }

void CFrameToolPaletteFascia::ItemEdited(short id) {
  GuardPaletteCommand("fascia palette button", [&] {
    if (id == kPageButton) OpenPage();
  });
}

// The callbacks keep the address of services, so it has to live as long as the palette set does.
// They ask Get for the palette at the time of the call and do nothing when none is open.
void InstallFasciaPalette(const CFrameServices& services) {
  const CFrameServices* held = &services;
  AddToPaletteSet({[](int type) { return type == kPalFascia; },
                   [held](int action) { return CFrameToolPaletteFascia::Toggle(*held, action != 0); },
                   [] {
                     if (CFrameToolPaletteFascia* p = CFrameToolPaletteFascia::Get()) p->SendCloseRequest();
                   },
                   [](const CFrameSettingsBlock* previous) {
                     if (CFrameToolPaletteFascia* p = CFrameToolPaletteFascia::Get()) p->UpdateTitleAndPage(previous);
                   },
                   [] {
                     if (CFrameToolPaletteFascia* p = CFrameToolPaletteFascia::Get()) p->UpdateTitle();
                   }});
}

// --- the page ---------------------------------------------------------------------------

CFrameFasciaAddEditTool::CFrameFasciaAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                                 const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kFasciaPageRes), kKeys),
      services_(services),
      typeLabel_(*this, kTypeLabel),
      status_(*this, kStatus),
      chooser_(*this, kChooser),
      autoUpdate_(*this, kAutoUpdate),
      manage_(*this, kManage),
      delete_(*this, kDelete),
      show_(*this, kShow),
      help_(*this, kHelp) {
  Observe({&chooser_, &autoUpdate_, &manage_, &delete_, &show_, &help_});
}

CFrameFasciaAddEditTool::~CFrameFasciaAddEditTool() = default;

void CFrameFasciaAddEditTool::ShowPageHelp() { ShowToolHelp(kHelpAnchor); }

// "Nothing selected" is an ordinary case and gives an empty list; any other error is thrown to the
// caller. Each element is read again, and those that cannot be read or are not roofs are left out.
std::vector<API_Guid> CFrameFasciaAddEditTool::SelectedRoofs() {
  kl::CElemListHolderNoDup list;
  const GSErrCode err = list.FillFromSelection(HostElemType::Roof, false, true, true, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "The selected roofs");
  std::vector<API_Guid> out;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord e{};
    if (list.GetElem(i, e) == NoError && e.header.typeID == HostElemType::Roof) out.push_back(e.header.guid);
  }
  return out;
}

// Fills the chooser and shows the flag of the first selected roof only: with a first roof switched
// on and a second switched off, the box is checked. Without a roof it is unchecked. filling_ keeps
// ItemEdited from treating these changes as the user's, and Done clears it even after an
// exception.
void CFrameFasciaAddEditTool::RefreshPage() {
  filling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{filling_};
  CFrameFasciaList& list = FasciaList(services_);
  // Entry 1 is the "Select..." prompt, so the type at index i of the list has entry i + 2.
  // ItemEdited relies on this offset.
  std::vector<std::string> texts{services_.Str(kStrSelect)};
  for (const CFasciaPtr& t : list.types) texts.push_back(t->Id().substr(0, 127));
  FillChooser(chooser_, texts);
  chooser_.SetValue(1);
  bool on = false;
  const std::vector<API_Guid> roofs = SelectedRoofs();
  if (!roofs.empty()) {
    HostElementRecord roof{};
    roof.header.guid = roofs.front();
    if (ACAPI_Element_Get(&roof, 0) == NoError) on = ReadAutoUpdateFlag(roof);
  }
  autoUpdate_.SetState(on);
}

// A text of up to 80 bytes goes to the status line, and an empty one clears it; anything longer is
// shown in a box.
void CFrameFasciaAddEditTool::ShowMessage(const std::string& message) {
  if (message.size() <= kStatusMax)
    status_.SetText(message);
  else
    kl::ErrorBox("%s", message.c_str());
}

// The roofs are collected before the command starts, so an empty selection adds its message
// without running a command. Text already in message is kept and the new text starts on its own
// line.
void CFrameFasciaAddEditTool::ApplyType(const CFascia& fascia, std::string& message) {
  const std::vector<API_Guid> roofs = SelectedRoofs();
  if (roofs.empty()) {
    if (!message.empty()) message += "\n";
    message += services_.Str(kStrSelectTargets);
    return;
  }
  RunPageCommand(services_, "Exception thrown while applying beam profile", [&](CFrameOpEnv& env) {
    ApplyFasciaToSelection(env.Context(), fascia, roofs, message);
  });
}

// Like ApplyType, returns before any command starts when no roof is selected. Nothing else is
// added to message here.
void CFrameFasciaAddEditTool::DeleteFascias(std::string& message) {
  const std::vector<API_Guid> roofs = SelectedRoofs();
  if (roofs.empty()) {
    if (!message.empty()) message += "\n";
    message += services_.Str(kStrSelectTargets);
    return;
  }
  RunPageCommand(services_, "DeleteFascias", [&](CFrameOpEnv& env) { DeleteRoofFascias(env.Context(), roofs); });
}

// The box's state is stored first, outside the undoable command and even with no roof selected.
// The roofs then get the flag in one command; a roof that cannot be read throws and ends the loop.
void CFrameFasciaAddEditTool::ToggleAutoUpdate(bool on) {
  unsigned char block[8] = {static_cast<unsigned char>(on ? 1 : 0), 0, 0, 0, 0, 0, 0, 0};
  services_.Config().SetBlock(kFasciaPageTag, Int32(sizeof block), 0, block, 1);
  const std::vector<API_Guid> roofs = SelectedRoofs();
  RunPageCommand(services_, "Toggle observer", [&](CFrameOpEnv&) {
    for (const API_Guid& g : roofs) {
      HostElementRecord roof{};
      roof.header.guid = g;
      if (const GSErrCode err = ACAPI_Element_Get(&roof, 0); err != NoError)
        kl::ThrowAcadExceptionGuid(err, g, "Toggle observer");
      WriteAutoUpdateFlag(roof, on);
    }
  });
}

void CFrameFasciaAddEditTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("fascias", [&] {
    kl::ClearElemBodyCache();
    status_.SetText("");
    try {
      if (itemId == kManage) {
        // The chooser lists the types by id, so it is filled again once the dialog was left with
        // OK. Cancel puts the list back and needs no refresh.
        if (EditFasciaTypes(services_, FasciaList(services_))) RefreshPage();
      } else if (itemId == kDelete) {
        std::string message;
        DeleteFascias(message);
        ShowMessage(message);
      } else if (itemId == kShow) {
        CFrameMainSelect::SelectRelated(services_, CFrameMainSelect::kShowInPlan);
      } else if (itemId == kHelp) {
        ShowPageHelp();
      }
    } catch (const std::exception& e) {
      services_.AlertException(e);
    }
    kl::ClearElemBodyCache();
  });
}

void CFrameFasciaAddEditTool::ItemEdited(short id) {
  // RefreshPage sets the chooser and the check box itself; without this test, filling the page
  // could change the selected roofs.
  if (filling_) return;
  if (id == kChooser) {
    GuardPaletteCommand("fascia chooser", [&] {
      try {
        const Int32 v = chooser_.GetValue();
        CFrameFasciaList& list = FasciaList(services_);
        // Entry 1 is the prompt and applies nothing. Entry 3, for example, is list.types[1]; an
        // entry beyond the list is ignored.
        if (v >= 2 && std::size_t(v - 2) < list.types.size()) {
          const CFasciaPtr type = list.types[std::size_t(v - 2)];
          std::string message;
          ApplyType(*type, message);
          ShowMessage(message);
        }
      } catch (const std::exception& e) {
        services_.AlertException(e);
      }
      // Back to the prompt, after a failure too, so choosing the same type again counts as a
      // change and applies it again.
      chooser_.SetValue(1);
    });
  } else if (id == kAutoUpdate) {
    GuardPaletteCommand("fascia automatic update", [&] {
      try {
        ToggleAutoUpdate(autoUpdate_.IsChecked());
      } catch (const std::exception& e) {
        services_.AlertException(e);
      }
    });
  } else {
    CFrameListeningPage::ItemEdited(id);
  }
}

// Shows the state of the newly selected element and writes nothing: a roof shows its flag, another
// element unchecks the box, and null leaves it alone. A notification may arrive outside a command,
// so an environment is created if there is none.
void CFrameFasciaAddEditTool::OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) {
  if (element == nullptr) return;
  try {
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, services_, false);
    HostElementRecord e = *element;
    bool on = false;
    if (e.header.typeID == HostElemType::Roof) on = ReadAutoUpdateFlag(e);
    autoUpdate_.SetState(on);
  } catch (const std::exception& e) {
    services_.LogException(e);
  } catch (...) {
    services_.Log(nullptr, "The fascia page's selection: an unknown failure");
  }
}

// --- the dialog -------------------------------------------------------------------------

namespace {
using kl::CAcadItemAnchors;
constexpr UInt8 kR = CAcadItemAnchors::kFromRight;
constexpr UInt8 kB = CAcadItemAnchors::kFromBottom;
using Dlg = CFrameFasciaDlg;
// Each row gives an item and the edges its two corners follow. Equal masks, as for kOk, move the
// item with the dialog's corner; 0 with kR | kB, as for kXml, holds the top left and stretches the
// rest. The zero row comes last.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {Dlg::kOk, kR | kB, kR | kB},    {Dlg::kCancel, kR | kB, kR | kB}, {Dlg::kTypes, 0, kR},
    {Dlg::kDuplicate, 0, kR},        {Dlg::kAdd, 0, kR},               {Dlg::kSeparator, 0, kR},
    {Dlg::kLearn, 0, kR},            {Dlg::kOther, 0, kR},             {Dlg::kLocal, 0, kR},
    {Dlg::kId, 0, kR},               {Dlg::kDelete, kR, kR},           {Dlg::kSaveAs, kR, kR},
    {Dlg::kXml, 0, kR | kB},         {Dlg::kStatus, kB, kR | kB},      {0, 0, 0},
};

// The type last chosen in the dialog, chosen again when it opens.
struct SLastFasciaEntry {
  std::string id;
};
}  // namespace

// The id is kept with the program's data and not in the dialog, so the next dialog, a new object,
// finds it again.
std::string& CFrameFasciaDlg::LastTypeId() { return Program().Get<SLastFasciaEntry>().id; }

CFrameFasciaDlg::CFrameFasciaDlg(const CFrameServices& services, CFrameFasciaList& list)
    : DG::ModalDialog(LangResourceId(kFasciaDlgRes)),
      services_(services),
      list_(list),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      types_(*this, kTypes),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      load_(*this, kLoad),
      add_(*this, kAdd),
      saveAs_(*this, kSaveAs),
      separator_(*this, kSeparator),
      settingsText_(*this, kSettingsText),
      learn_(*this, kLearn),
      otherText_(*this, kOtherText),
      other_(*this, kOther),
      local_(*this, kLocal),
      idText_(*this, kIdText),
      id_(*this, kId, Int32(CFrameFasciaList::kIdEditMax)),
      xml_(*this, kXml, kXmlMaxChars),
      status_(*this, kStatus),
      enable_(*this, kEnable) {
  SetGrowType(DG::GrowType::HVGrow);
  anchors_.Init(kAnchors, *this, 0, 0);
  FillSplitButton(delete_, nullptr, nullptr);
  settingsText_.SetFontStyle(kBoldStyle);
  // Until a type is chosen, the box is disabled and checked; Choose then sets it from the type and
  // Update enables it.
  local_.Disable();
  local_.Check();
  static_cast<DG::Panel&>(*this).Attach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &new_, &duplicate_, &load_, &add_, &saveAs_, &learn_})
    b->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  delete_.Attach(static_cast<DG::SplitButtonObserver&>(*this));
  types_.Attach(static_cast<DG::UserControlObserver&>(*this));
  other_.Attach(static_cast<DG::UserControlObserver&>(*this));
  id_.Attach(static_cast<DG::TextEditBaseObserver&>(*this));
  xml_.Attach(static_cast<DG::TextEditBaseObserver&>(*this));
  local_.Attach(static_cast<DG::CheckItemObserver&>(*this));
  enable_.Attach(static_cast<DG::CheckItemObserver&>(*this));
  attached_ = true;
}

// Detaching happens in the destructor's body, while the items are still alive, and in the reverse
// order of the constructor's attaching.
CFrameFasciaDlg::~CFrameFasciaDlg() {
  if (!attached_) return;
  enable_.Detach(static_cast<DG::CheckItemObserver&>(*this));
  local_.Detach(static_cast<DG::CheckItemObserver&>(*this));
  xml_.Detach(static_cast<DG::TextEditBaseObserver&>(*this));
  id_.Detach(static_cast<DG::TextEditBaseObserver&>(*this));
  other_.Detach(static_cast<DG::UserControlObserver&>(*this));
  types_.Detach(static_cast<DG::UserControlObserver&>(*this));
  delete_.Detach(static_cast<DG::SplitButtonObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &new_, &duplicate_, &load_, &add_, &saveAs_, &learn_})
    b->Detach(static_cast<DG::ButtonItemObserver&>(*this));
  static_cast<DG::Panel&>(*this).Detach(static_cast<DG::PanelObserver&>(*this));
}

void CFrameFasciaDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "fascia dialog opened", [&] {
    Fill(LastTypeId(), true);
    Update(0);
    // Written last, since choosing a type and updating the dialog come before it and the message
    // has to remain visible.
    if (list_.FileUnparsed()) status_.SetText("The file " + list_.Path() + " did not load; it is left as it is.");
  });
  help_.OnOpened(*this);
}

void CFrameFasciaDlg::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "fascia dialog resized", [&] { anchors_.Apply(*this, nullptr, true); });
}

// Rebuilds the chooser and selects the first type with this id, or entry 1 if there is none: for
// ids A, B, C the id "B" gives entry 2. An empty list still gets one row, "Empty". With choose
// false, current_ and the edit fields stay as they are, so the caller has to see to them.
void CFrameFasciaDlg::Fill(const std::string& id, bool choose) {
  const Int32 count = Int32(list_.types.size());
  kl::CAcadIconListData ids(kl::CAcadIconListData::kIconSlot1, std::max<Int32>(count, 1));
  Int32 entry = 0;
  for (Int32 i = 0; i < count; ++i) {
    const std::string typeId = list_.types[std::size_t(i)]->Id();
    ids.SetItem(i, typeId.c_str(), 0, 0);
    if (typeId == id && entry == 0) entry = i + 1;
  }
  if (count == 0) ids.SetItem(0, services_.Str(kStrEmptyList).c_str(), 0, 0);
  ids.SetToControl(types_);
  types_.SetValue(entry == 0 ? 1 : entry);
  if (choose) Choose();
}

void CFrameFasciaDlg::Choose() {
  const Int32 entry = types_.GetValue();
  // On an empty list the chooser stands at 1 on its "Empty" row, which is beyond the size 0, so
  // this branch clears the dialog.
  if (entry < 1 || std::size_t(entry) > list_.types.size()) {
    current_ = nullptr;
    id_.SetText("");
    xml_.SetText("");
    Update(0);
    return;
  }
  current_ = list_.types[std::size_t(entry - 1)];
  // Viewing a type changes nothing of it: item 15 shows where it is kept.
  local_.SetState(current_->IsLocal());
  id_.SetText(current_->Id());
  Update(2);
}

// Gathers all objections to the type's id, one per line. The type itself is excluded from the
// search for duplicates, otherwise it would collide with its own entry.
bool CFrameFasciaDlg::CheckId(const CFascia& type, std::string& message) const {
  const std::string id = type.Id();
  const auto add = [&message](const std::string& text) {
    if (!message.empty()) message += "\n";
    message += text;
  };
  const std::size_t before = message.size();
  if (list_.FindById(id, false, &type) != nullptr) add(services_.Format(kStrIdUsed, id.c_str()));
  if (id.empty()) add(services_.Str(kStrEnterId));
  if (id.size() > CFrameFasciaList::kIdEditMax)
    add(services_.Format(kStrIdTooLong, int(id.size()), int(CFrameFasciaList::kIdEditMax)));
  // Compares lengths because message may hold text on entry; only what was added here counts as a
  // failure.
  return message.size() == before;
}

// Reads the edit field into the current type, all or nothing: on a syntax error or a refused id,
// the type keeps its former node.
bool CFrameFasciaDlg::ParseXml(std::string& message) {
  const std::string text = xml_.GetText().substr(0, kXmlMaxChars);
  XMLParseStatus status;
  XMLItem parsed = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != kXmlOk) {
    message = services_.Format(kStrReadFailed, "", int(status.line), int(status.column));
    return false;
  }
  // The parser may return an unnamed root around the content. The first child with a name is then
  // taken as the type, passing over unnamed nodes before it.
  if (parsed.GetName() == nullptr && parsed.GetChildCount() > 0) {
    for (Int32 i = 0; i < parsed.GetChildCount(); ++i)
      if (parsed.GetChild(i).GetName() != nullptr) {
        parsed = parsed.GetChild(i);
        break;
      }
  }
  // With no current type the text is checked against this temporary one, and nothing of it is
  // kept.
  CFascia fresh;
  CFascia& type = current_ != nullptr ? *current_ : fresh;
  // CheckId reads the id from the type, so the new node has to be in place for the check; the
  // former one is held to be put back.
  const XMLItem previous = type.node;
  type.node = parsed;
  if (!CheckId(type, message)) {
    type.node = previous;
    return false;
  }
  return true;
}

// The order matters: the type's text is shown first, then parsed, and the chooser is refilled last
// so that it shows an id changed by the parsing. The status line is written only with bit 1, so
// Update(0) sets the buttons without wiping a message.
void CFrameFasciaDlg::Update(int flags) {
  bool ok = true;
  std::string message;
  if (current_ != nullptr && (flags & 2) != 0) xml_.SetText(NodeText(current_->node));
  if ((flags & 1) != 0) ok = ParseXml(message);
  if ((flags & 4) != 0) Fill(current_ != nullptr ? current_->Id() : std::string(), false);
  if ((flags & 1) != 0) status_.SetText(message);
  // Without bit 1 this enables OK, so a caller with its own check, such as the id field's, has to
  // set the button after this call.
  ok_.SetStatus(ok);
  duplicate_.SetStatus(current_ != nullptr);
  delete_.SetStatus(current_ != nullptr);
  // The text fields and the learn button need both a type and the enable box; deleting,
  // duplicating and the local box need only a type.
  const bool editing = current_ != nullptr && enable_.IsChecked();
  for (DG::Item* item : {static_cast<DG::Item*>(&learn_), static_cast<DG::Item*>(&other_),
                         static_cast<DG::Item*>(&id_), static_cast<DG::Item*>(&xml_)})
    item->SetStatus(editing);
  local_.SetStatus(current_ != nullptr);
}

// The update has a guard of its own, so the buttons match the list even if the work returned early
// or threw.
void CFrameFasciaDlg::Run(const char* where, const std::function<void()>& work) {
  GuardPanelCall(services_, where, work);
  GuardPanelCall(services_, where, [&] { Update(0); });
}

void CFrameFasciaDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  const DG::Item* source = ev.GetSource();
  if (source == &ok_) {
    PostCloseRequest(DG::Accept);
    return;
  }
  if (source == &cancel_) {
    PostCloseRequest(DG::Cancel);
    return;
  }
  Run("fascia dialog button", [&] {
    if (source == &new_ || source == &duplicate_) {
      if (source == &duplicate_ && current_ == nullptr) return;
      // A new type starts in the user's file.
      const CFasciaPtr type = list_.AddType(source == &duplicate_ ? current_.get() : nullptr);
      PutAttr(type->node, "local", "0");
      Fill(type->Id(), true);
      // Turns editing on for the new type; the Update(0) that Run makes afterwards enables the
      // fields.
      enable_.Check();
    } else if (source == &delete_) {
      if (current_ == nullptr) return;
      std::size_t index = 0;
      if (!list_.Remove(current_.get(), &index)) return;
      deleted_ = true;
      Fill(std::string(), false);
      // Moves to the type that took the deleted one's place, or to the last one. Deleting index 2
      // of three types leaves two: min(2, 1) + 1 gives entry 2. Fill gets false above, so that
      // Choose runs once, after this entry is set.
      types_.SetValue(list_.types.empty() ? 1 : Int32(std::min(index, list_.types.size() - 1)) + 1);
      Choose();
    } else if (source == &load_ || source == &add_) {
      Import(source == &load_);
    } else if (source == &saveAs_) {
      Export();
    } else if (source == &learn_) {
      if (current_ == nullptr) return;
      // Learning changes the type's node in place, so its text is shown again when the call
      // reports success.
      if (RunLearnFromSelection(services_, list_, *current_)) Update(2);
    }
  });
}

// Serves both buttons: replace empties the list before reading, otherwise the file's types join
// those present. The path buffer goes in with the last path used and comes back with the chosen
// one.
void CFrameFasciaDlg::Import(bool replace) {
  std::vector<char> path(4096, '\0');
  const std::string start = ReadLastPath(services_);
  std::memcpy(path.data(), start.data(), std::min(start.size(), path.size() - 1));
  const std::string title = services_.Str(kStrOpenFile), filter = services_.Str(kStrFilter);
  if (!FileDialog(false, path.data(), path.size(), title.c_str(), filter.c_str(), "xml", true)) return;
  StoreLastPath(services_, path.data());
  status_.SetText("");
  const std::string remembered = current_ != nullptr ? current_->Id() : std::string();
  // The file is read and parsed before anything of the list goes.
  std::string message;
  // A trial list takes the file first. If that fails, the message is shown and the real list is
  // left untouched.
  CFrameFasciaList parsed(services_);
  if (!parsed.ImportFile(path.data(), message)) {
    status_.SetText(message);
    return;
  }
  if (replace) list_.types.clear();
  list_.ImportFile(path.data(), message);
  // The current type may have gone with the cleared list, so it is dropped and looked up again by
  // its remembered id; if that is missing, the first entry is chosen.
  current_ = nullptr;
  Fill(remembered, true);
  status_.SetText(message);
}

void CFrameFasciaDlg::Export() {
  std::vector<char> path(4096, '\0');
  const std::string start = ReadLastPath(services_);
  std::memcpy(path.data(), start.data(), std::min(start.size(), path.size() - 1));
  const std::string title = services_.Str(kStrSaveAs), filter = services_.Str(kStrFilter);
  if (!FileDialog(true, path.data(), path.size(), title.c_str(), filter.c_str(), "xml", true)) return;
  StoreLastPath(services_, path.data());
  const std::string text = list_.Text(true, true);
  // The text is written to a neighbouring file and takes the chosen name only when complete, so a
  // failed write does not reach the chosen file.
  const std::string beside = std::string(path.data()) + ".tmp";
  std::FILE* file = std::fopen(beside.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered data may reach the disk only on closing, so an error there counts as a failed write
  // too.
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && std::rename(beside.c_str(), path.data()) != 0) written = false;
  if (!written) {
    std::remove(beside.c_str());
    status_.SetText(services_.Format(kStrWriteFailed, path.data()));
  }
}

void CFrameFasciaDlg::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  if (ev.GetSource() != &delete_ || ev.GetSelectedItem() != kDeleteAll) return;
  Run("fascia dialog delete all", [&] {
    // Clearing an empty list deletes nothing and needs no question on closing, while an earlier
    // deletion stays remembered.
    deleted_ = deleted_ || !list_.types.empty();
    list_.types.clear();
    Fill(std::string(), false);
    Choose();
  });
}

void CFrameFasciaDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPanelCall(services_, "fascia dialog chooser", [&] {
    if (ev.GetSource() == &types_) Choose();
  });
}

void CFrameFasciaDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPanelCall(services_, "fascia dialog text", [&] {
    if (ev.GetSource() == &id_ && current_ != nullptr) {
      // Each change of the field goes straight into the type's node; the XML text and the chooser
      // then follow through Update.
      PutAttr(current_->node, "id", id_.GetText().substr(0, CFrameFasciaList::kIdCompareMax).c_str());
      Update(2 | 4);
      std::string message;
      // Checked after Update, which has just enabled OK; an id that is empty, too long or already
      // used disables it again.
      const bool ok = CheckId(*current_, message);
      status_.SetText(message);
      ok_.SetStatus(ok);
    } else if (ev.GetSource() == &xml_) {
      Update(1 | 4);
    }
  });
}

void CFrameFasciaDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "fascia dialog check", [&] {
    if (ev.GetSource() == &local_ && current_ != nullptr) {
      // The box is only a view of the node's "local" attribute, so the attribute is written first
      // and the XML text shown from it.
      PutAttr(current_->node, "local", local_.IsChecked() ? "1" : "0");
      Update(2);
    } else if (ev.GetSource() == &enable_) {
      Update(0);
    }
  });
}

// The current id is remembered on every close request, Cancel included. Only an accepted close is
// then tested, and it goes through only if the deletions are confirmed and every id passes.
void CFrameFasciaDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  GuardPanelCall(services_, "fascia dialog closed",
                 [&] { LastTypeId() = current_ != nullptr ? current_->Id() : std::string(); });
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // Starts as false, so an exception inside the guard keeps the dialog open and the edits are not
  // lost.
  bool allow = false;
  GuardPanelCall(services_, "fascia dialog closed", [&] {
    if (deleted_ && kl::MsgBox(kMsgOkCancel, services_.Str(kStrAskDeleted).c_str(), nullptr) != kAnswerOk) return;
    // Every id once more: two types of one id are never saved.
    for (const CFasciaPtr& t : list_.types) {
      std::string message;
      if (!CheckId(*t, message)) {
        // Brings the type with the refused id into view with its message, and the dialog stays
        // open for the user to change it.
        Fill(t->Id(), true);
        status_.SetText(message);
        ok_.Disable();
        return;
      }
    }
    allow = true;
  });
  *accepted = allow;
}

bool EditFasciaTypes(const CFrameServices& services, CFrameFasciaList& list) {
  list.Load();
  // The dialog works directly on the list, so this text, taken after loading and before any edit,
  // is what Cancel returns to.
  const std::string snapshot = list.Text(true, true);
  bool ok = false;
  {
    CFrameFasciaDlg dlg(services, list);
    ok = dlg.Invoke();
  }
  if (ok) {
    std::string why;
    // A failed save is logged and the answer is still true, because the list in memory holds the
    // accepted edits and the caller has to refresh.
    if (!list.Save(&why)) services.Log(nullptr, why);
    return true;
  }
  list.LoadFromText(snapshot, true);
  return false;
}
