// The fascia palette "SparvikFascia" (palette type 7): one page applying a fascia type
// to the selected roofs, deleting their fascias, switching their automatic update and
// opening the "Fascia Types" dialog where types are made, learned and edited.
//
// Guarantees:
//   - the page holds no geometry: it hands the selection's roofs to the model's commands
//     (Cladding/FasciaGenerate.hpp, Cladding/FasciaLinks.hpp), each one undoable command
//     in an operation environment of its own;
//   - nothing a command, the chooser, the check box or an observer throws leaves the
//     page: it is shown (commands) or logged (observers);
//   - with the palette framework busy, the page button only cancels the host's input.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Cladding/FasciaTypes.hpp"
#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/TabControl.hpp"
#include "KlUi/ItemAnchors.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "UC/UC.hpp"

class CFrameServices;

constexpr Int32 kFasciaPaletteRes = 32;
constexpr Int32 kFasciaPageRes = 33;
constexpr Int32 kFasciaDlgRes = 34;
// "FAPA": the page's 8 bytes, byte 0 the check box's last state.
constexpr const char* kFasciaPageTag = "FAPA";
// "FADL": the dialog's last import or export path, 260 bytes, zero-terminated UTF-8.
constexpr const char* kFasciaPathTag = "FADL";
constexpr std::size_t kFasciaPathBytes = 260;

class CFrameToolPaletteFascia : public CFrameToolPaletteBase {
 public:
  enum Item : short { kPageButton = 1, kTab = 2 };
  static constexpr const char* kGuid = "{3B7F3E2A-58C1-4E07-9D6A-2F1C0B8E5A47}";

  explicit CFrameToolPaletteFascia(const CFrameServices& services);
  ~CFrameToolPaletteFascia() override;

  // open false: true when no palette is open. open true: closes an open palette
  // (false) or opens one with its page (true).
  static bool Toggle(const CFrameServices& services, bool open);
  static CFrameToolPaletteFascia* Get();

  void OpenPage();
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  DG::IconPushCheck pageButton_;
  DG::TabControl tab_;
};

class CFrameFasciaAddEditTool : public CFrameListeningPage {
 public:
  enum Item : short { kTypeLabel = 1, kChooser = 2, kAutoUpdate = 3, kManage = 4, kDelete = 5, kShow = 6, kHelp = 7, kStatus = 8 };
  static constexpr Int32 kStrSelectTargets = 3;
  static constexpr Int32 kStrSelect = 122;  // "Select..."
  static constexpr std::size_t kStatusMax = 80;

  CFrameFasciaAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameFasciaAddEditTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) override;

  // The undoable commands; their messages ("OK", string 3, a failure) in message.
  void ApplyType(const CFascia& fascia, std::string& message);
  void DeleteFascias(std::string& message);
  void ToggleAutoUpdate(bool on);

 protected:
  void ItemEdited(short id) override;

 private:
  std::vector<API_Guid> SelectedRoofs();
  void ShowMessage(const std::string& message);

  const CFrameServices& services_;
  DG::LeftText typeLabel_, status_;
  UC::UC257 chooser_;
  DG::CheckBox autoUpdate_;
  DG::Button manage_, delete_, show_, help_;
  bool filling_ = false;
};

// The "Fascia Types" dialog over the list; the run routine reloads the list first,
// saves it on OK and rebuilds it from its text on Cancel. True on OK.
bool EditFasciaTypes(const CFrameServices& services, CFrameFasciaList& list);

class CFrameFasciaDlg : public DG::ModalDialog,
                        public DG::PanelObserver,
                        public DG::SplitButtonObserver,
                        public DG::UserControlObserver,
                        public DG::TextEditBaseObserver,
                        public DG::CheckItemObserver {
 public:
  enum Item : short {
    kOk = 1, kCancel = 2, kTypes = 3, kNew = 4, kDuplicate = 5, kDelete = 6, kLoad = 7, kAdd = 8, kSaveAs = 9,
    kSeparator = 10, kSettingsText = 11, kLearn = 12, kOtherText = 13, kOther = 14, kLocal = 15, kIdText = 16,
    kId = 17, kXml = 18, kStatus = 19, kEnable = 20,
  };
  static constexpr short kDeleteAll = 1;
  static constexpr Int32 kXmlMaxChars = 32767;

  CFrameFasciaDlg(const CFrameServices& services, CFrameFasciaList& list);
  ~CFrameFasciaDlg() override;
  static std::string& LastTypeId();

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;

  const CFasciaPtr& Current() const { return current_; }

 private:
  void Fill(const std::string& id, bool choose);
  void Choose();
  // Bits: 1 parse item 18 into the type, 2 show the type's text, 4 refill the chooser.
  void Update(int flags);
  bool ParseXml(std::string& message);
  bool CheckId(const CFascia& type, std::string& message) const;
  void Import(bool replace);
  void Export();
  void Run(const char* where, const std::function<void()>& work);

  const CFrameServices& services_;
  CFrameFasciaList& list_;
  CFasciaPtr current_;
  bool deleted_ = false;
  kl::CAcadItemAnchors anchors_;
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  UC::UC257 types_;
  DG::Button new_, duplicate_;
  DG::SplitButton delete_;
  DG::Button load_, add_, saveAs_;
  DG::Separator separator_;
  DG::LeftText settingsText_;
  DG::Button learn_;
  DG::LeftText otherText_;
  UC::UC257 other_;
  DG::CheckBox local_;
  DG::LeftText idText_;
  DG::TextEdit id_, xml_;
  DG::LeftText status_;
  DG::CheckBox enable_;
  bool attached_ = false;
};

// Joins the fascia palette to the palette set as type 7.
void InstallFasciaPalette(const CFrameServices& services);
