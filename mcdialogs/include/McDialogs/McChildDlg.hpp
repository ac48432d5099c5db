// CFrameMcChildDlg: the base of every page of the machining palette. A tool page of
// the palette framework that knows its palette and takes part in the palette's
// selection handling: the palette tells every page when it rebuilt its rows
// (OnSelectionUpdated) and the lower pages what the user selected in the list
// (ShowSelection). Button clicks and hot keys reach DoCommand with the item id;
// nothing a page's command throws leaves the observer call.
#pragma once
#include "DG/Button.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/GuidSet.hpp"
#include "McDialogs/McRows.hpp"
#include "Palettes/PaletteFramework.hpp"

class CFrameMcToolPalette;
class CFramePlankList;
class CFrameServices;

class CFrameMcChildDlg : public CFrameToolChild, public kl::IAcadElemNotifyEvents {
 public:
  CFrameMcChildDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, Int32 resourceOffset, const SHotKey* keys);
  // A page without a dialog resource.
  CFrameMcChildDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, const std::string& title, short width,
                   short height);
  ~CFrameMcChildDlg() override;

  CFrameMcToolPalette& Palette() const { return *palette_; }
  // The palette's services: the texts, the log and the settings the page uses.
  const CFrameServices& Services() const { return services_; }

  void DoCommand(Int32) override {}
  void ShowPageHelp() override;
  void RefreshPage() override {}

  // True when the page edits machinings of the type code.
  virtual bool IsMcType(int) const { return false; }
  // Enters new-machining mode for the code; false when it is not the page's.
  virtual bool SetDefaultMc(int) { return false; }
  // After the palette rebuilt its rows from the host selection: the planks selected.
  virtual void OnSelectionUpdated(const kl::GuidSet&) {}
  // What the user selected in the list.
  virtual void ShowSelection(const SMcSelection&) {}
  // Enables or disables every item of the page (a page's own rules then apply).
  virtual void EnableItems(bool enabled);

 protected:
  // Observes the button (its clicks run DoCommand with its id).
  void ObserveButton(DG::Button& button) { Observe(button); }

 private:
  CFrameMcToolPalette* palette_;
  const CFrameServices& services_;
};

// The operation page of a number the palette offers no page for yet: it shows the
// page number and the state of the list's selection.
class CFrameMcOpPlaceholderDlg : public CFrameMcChildDlg {
 public:
  enum Item : short { kText = 1 };
  CFrameMcOpPlaceholderDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, int number);
  ~CFrameMcOpPlaceholderDlg() override;
  int Number() const { return number_; }
  void ShowSelection(const SMcSelection& selection) override;
  std::string Text() const;

 private:
  int number_;
  std::unique_ptr<DG::LeftText> text_;
};
