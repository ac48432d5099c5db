// The settings dialog: the data folder (the derived default or a selected folder),
// the user settings folder and the add-on's language. It works on a copy of the
// settings record; OK makes the copy the record, applies it (data files reloaded
// from the new folders, user files carried into a new user folder, palettes
// rebuilt in a new language) and writes the configuration file.
//
// Guarantees:
//   - the record changes only on OK; Cancel leaves it and the file as they were;
//   - the configuration file is written on OK with the record as it is then; a
//     failed write is shown to the user;
//   - the warning line names the folder that would not be found: the selected data
//     folder when it is chosen (or typed) and missing, else a user folder that is
//     typed and missing; the user folder reaches the copy whatever the data folder.
#pragma once
#include <string>

#include "Core/DialogHelp.hpp"
#include "Core/SettingsBlock.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "UC/UC.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kPrefsDlgRes = 12;

class CFrameConfigStore;
class CFrameServices;
class CFrameSettings;

class CFramePrefsDlg : public DG::ModalDialog,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::RadioItemObserver,
                       public DG::TextEditBaseObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kGroup = 3,
    kDefaultFolder = 4,
    kSelectedFolder = 5,
    kDataFolderEdit = 6,
    kBrowseData = 7,
    kDefaultFolderText = 8,
    kWarning = 9,
    kLanguage = 10,
    kVersion = 11,
    kUserFolderLabel = 14,
    kUserFolderEdit = 15,
    kBrowseUser = 16
  };

  // The services' configuration gives the default data folder shown; their texts
  // and help the help key, their log a failure of the dialog's work.
  explicit CFramePrefsDlg(const CFrameServices& services);
  ~CFramePrefsDlg() override;

  // Shows the dialog on the settings' record and applies an accepted result.
  static void Run(CFrameSettings& settings);

  CFrameSettingsBlock& Copy() { return copy_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;

 private:
  void RefreshWarning();
  void Browse(DG::TextEdit& edit);

  const CFrameServices& services_;
  const CFrameConfigStore& config_;
  CFrameSettingsBlock copy_;
  std::string warningTemplate_;
  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  DG::GroupBox group_;
  DG::RadioButton defaultFolder_;
  DG::RadioButton selectedFolder_;
  DG::TextEdit dataFolder_;
  DG::Button browseData_;
  DG::LeftText defaultFolderText_;
  DG::LeftText warning_;
  UC::UC257 language_;
  DG::LeftText version_;
  DG::LeftText userFolderLabel_;
  DG::TextEdit userFolder_;
  DG::Button browseUser_;
  Int32 openedLanguage_ = 0;
};

// The languages of the dialog's popup, in popup order.
constexpr const char* kPrefsLanguages = "Eng,Fin,Nor,Swe,Ger,Ita";
