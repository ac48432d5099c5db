// The palette framework: every tool palette is a modeless DG palette with a row of
// buttons and a tab control that shows exactly one tool page. Pages register their
// hot keys on the palette, every palette and help-enabled dialog shares the help
// key Alt+Shift+F1, and titles carry the help suffix and the automation state.
//
// Invariants:
//   - a palette singleton is non-null exactly while its palette is open; a closed
//     palette is handed to the host's garbage collector and never used again;
//   - a page's keys are registered on its palette while the page object exists, and
//     a CFrameListeningPage listens to element events while it exists;
//   - the help key is armed by an idle event and disarmed by its use, so a held or
//     repeated key opens the help once per idle;
//   - an idle palette takes in a materials file changed on disk (read at most once a
//     second) and refreshes the palettes, before its page's own idle work;
//   - nothing thrown by a page, a command or a handler leaves an observer call;
//   - a palette holds the services it was made with, and a page those of its palette:
//     what they show, store and report goes through them.
#pragma once
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/DialogHelp.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Services.hpp"
#include "Core/SettingsBlock.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/Panel.hpp"
#include "DG/PopUp.hpp"
#include "DG/TabControl.hpp"
#include "DG/UserControl.hpp"
#include "GSRoot/DisposableObject.hpp"
#include "KlHost/ElemNotify.hpp"

class CFrameToolPaletteBase;

// A palette command's work: a standard exception is shown in an alert through the
// services, anything else logged with the place. Pages and palettes call their own
// member of this name, which hands their services.
template <class F>
void GuardPaletteCommand(const CFrameServices& services, const char* where, F&& body) noexcept;

// A page's settings block as the page's changes see it: the page model. One change
// of the page (an item event, a command, a selection or project event) is a
// Change: the block is read at the change's first Current(), every Keep() within
// the change replaces the model, and the block is written once when the outermost
// change ends, on every path; a failed write is logged with `where`, and the page
// keeps what it shows. Outside a change Current() reads the block and Keep()
// writes it at once. The page hands in the block's reader and writer and the
// services a failed write is logged to.
template <class Record>
class CFramePageModel {
 public:
  using Reader = std::function<Record()>;
  using Writer = std::function<void(const Record&)>;
  CFramePageModel(const CFrameServices& services, const char* where, Reader read, Writer write)
      : services_(services), where_(where), read_(std::move(read)), write_(std::move(write)) {}

  class Change {
   public:
    explicit Change(CFramePageModel& model) : model_(model) { ++model_.depth_; }
    ~Change() { model_.EndChange(); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

   private:
    CFramePageModel& model_;
  };

  // The block as the current change holds it, else as stored.
  Record Current() const { return record_ ? *record_ : read_(); }
  // `record` becomes the block: kept by the current change, else written now.
  void Keep(const Record& record) {
    if (depth_ > 0)
      record_ = record;
    else
      write_(record);
  }

 private:
  void EndChange() noexcept;

  const CFrameServices& services_;  // where a failed write is logged
  const char* where_;
  Reader read_;
  Writer write_;
  int depth_ = 0;                  // the open changes
  std::optional<Record> record_;   // the block within a change, once read or kept
};

// The items a page or palette follows, heard through one observer. The owner hands
// each item to Observe once, when it builds its items; the base is the observer of
// every kind of item a page carries and turns each user event into one call by the
// item's id: a button's click into ItemClicked, any other change (check box, radio
// button, popup, number or text field, user control) into ItemEdited. The kinds'
// observers share one DG::ItemObserver, so one registration covers every kind, and
// an item that goes detaches itself. Nothing thrown by the owner's handling leaves
// the event: a failure is reported through the owner's services.
class CFrameItemEvents : public DG::ButtonItemObserver,
                         public DG::CheckItemObserver,
                         public DG::RadioItemObserver,
                         public DG::PopUpObserver,
                         public DG::RealEditObserver,
                         public DG::TextEditBaseObserver,
                         public DG::UserControlObserver {
 public:
  explicit CFrameItemEvents(const CFrameServices& services) : services_(services) {}

  void Observe(DG::Item& item) { item.Attach(static_cast<DG::ItemObserver&>(*this)); }
  void Observe(std::initializer_list<DG::Item*> items) {
    for (DG::Item* item : items) Observe(*item);
  }

  // The services the owner was made with (a page: its palette's).
  const CFrameServices& Services() const { return services_; }
  // The owner's command guarded with its services (the free GuardPaletteCommand).
  template <class F>
  void GuardPaletteCommand(const char* where, F&& body) const noexcept {
    ::GuardPaletteCommand(services_, where, std::forward<F>(body));
  }
  template <class F>
  void GuardPaletteCommand(const CFrameServices& services, const char* where, F&& body) const noexcept {
    ::GuardPaletteCommand(services, where, std::forward<F>(body));
  }

 protected:
  virtual void ItemClicked(short id) {}
  virtual void ItemEdited(short id) {}

 private:
  void ButtonClicked(const DG::ButtonClickEvent& ev) final;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) final;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) final;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) final;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) final;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) final;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) final;

  const CFrameServices& services_;
};

// A tool page: a tab page built from a dialog resource of the current language.
// Its hot keys (the table handed to the constructor) and its items' events (the
// items handed to Observe) reach DoCommand and ItemEdited through this base: a
// button's click runs DoCommand with the button's id, as its hot key does. The page
// takes its palette's services.
class CFrameToolChild : public CFrameHotKeyObserver, public DG::TabPage, public CFrameItemEvents {
 public:
  CFrameToolChild(CFrameToolPaletteBase& palette, DG::TabControl& tab, Int32 resourceId, const SHotKey* keys);
  // A page without a dialog resource.
  CFrameToolChild(CFrameToolPaletteBase& palette, DG::TabControl& tab, const std::string& title, short width,
                  short height);
  ~CFrameToolChild() override;

  CFrameToolPaletteBase* GetToolPalette();
  virtual void RefreshPage() = 0;
  virtual void OnIdle() {}
  virtual short GetPageHeight() { return GetClientHeight(); }
  virtual void BeforeRebuild() {}
  virtual bool ResizePalette() { return false; }
  virtual bool GetNoSelectionText(char* buffer, std::size_t size);
  virtual bool GetSelectionText(char* buffer, std::size_t size);
  // Roll-down pages only; the others throw std::runtime_error "Not implemented".
  virtual void GetRollDownRect(DG::Rect& rect);
  virtual void LayoutRollDowns(const DG::Rect& rect);
  virtual DG::Panel* GetRollDownPalette();
  virtual void SaveRollDownState();

 protected:
  void ItemClicked(short id) override { DoCommand(id); }
  // Opens the help at the page's anchor through the services (at most once per 3
  // seconds, as the help opens).
  void ShowToolHelp(const char* anchor) const { Services().ShowHelp(anchor); }

 private:
  DG::Panel* palette_;
};

// A tool page that follows the host's element events (the selection, project
// events): it is a listener of the dispatcher from its construction to its
// destruction, on every path, and overrides the events it follows.
class CFrameListeningPage : public CFrameToolChild, public kl::IAcadElemNotifyEvents {
 public:
  using CFrameToolChild::CFrameToolChild;

 private:
  kl::CAcadElemNotifyListening listening_{this};
};

// A palette hears its own buttons (page buttons and commands: check items in a
// row) through CFrameItemEvents, as ItemEdited with the button's id. It holds the
// services it is made with; its title, page number and failures go through them.
class CFrameToolPaletteBase : public DG::Palette,
                              public DG::PanelObserver,
                              public GS::DisposableObject,
                              public CFrameItemEvents {
 public:
  CFrameToolPaletteBase(const CFrameServices& services, Int32 resourceId, const std::string& guid);
  // A palette without a dialog resource.
  CFrameToolPaletteBase(const CFrameServices& services, const std::string& guid, const std::string& title,
                        short width, short height);
  ~CFrameToolPaletteBase() override;

  void UpdateTitle();
  void UpdateTitleAndPage(const CFrameSettingsBlock* previous);
  // Begins event processing and enables hot keys, once per palette.
  void StartEvents();
  bool EventsStarted() const { return eventsStarted_; }
  CFrameToolChild* CurrentPage() const { return page_.get(); }

  virtual void ReselectPage(const CFrameSettingsBlock* previous) = 0;
  virtual void DetachObservers();

  void PanelOpened(const DG::PanelOpenEvent&) override;
  void PanelClosed(const DG::PanelCloseEvent&) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override;
  void PanelIdle(const DG::PanelIdleEvent&) override;

 protected:
  // Page selection shared by the palettes with a page table: builds the page for n
  // (an unknown n builds page 1) below the buttons at top, and stores the number
  // in the settings record at pageOffset. False when input was pending.
  bool SelectPageCommon(int n, DG::TabControl& tab, short top, std::size_t pageOffset,
                        CFrameToolChild* (*build)(CFrameToolPaletteBase&, DG::TabControl&, int& n));
  void RemovePage(DG::TabControl& tab);
  void LayoutPage(DG::TabControl& tab, short top);
  friend void ClosePalettePage(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  friend void ResizePaletteToPage(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  virtual void SetPageButtons(int n) {}

  std::string baseTitle_;
  std::unique_ptr<CFrameToolChild> page_;

 private:
  bool eventsStarted_ = false;
};

// The framework's shared state.
// The settings object's interactive-input flag: 1 while a tool waits for input.
int& InteractiveInputFlag();

// Held while a palette's command waits for the user's input in the model: the
// palette is inactive (status 2) and goes back to the status it had however the
// input ends.
class CFramePaletteInputScope {
 public:
  explicit CFramePaletteInputScope(DG::Palette& palette) : palette_(palette), old_(palette.GetStatus()) {
    palette_.SetStatus(DG::Palette::Inactive);
  }
  ~CFramePaletteInputScope() { palette_.SetStatus(old_); }
  CFramePaletteInputScope(const CFramePaletteInputScope&) = delete;
  CFramePaletteInputScope& operator=(const CFramePaletteInputScope&) = delete;

 private:
  DG::Palette& palette_;
  Int32 old_;
};

// One-page palettes (weatherboards, fascias, trusses): their page lives in tab 1 of
// their tab control.
// Cancels pending input, deletes tab 1 when there is one and the page object.
void ClosePalettePage(CFrameToolPaletteBase& palette, DG::TabControl& tab);
// The tab control and the palette take the page's height (without a page tab 1's,
// without tabs 0), the full client width.
void ResizePaletteToPage(CFrameToolPaletteBase& palette, DG::TabControl& tab);

// The palette set: the functions the core calls, installed by InstallPaletteSet with
// the services the palettes it opens are made with (they outlive the set).
bool ToggleToolPaletteImpl(const CFrameServices& services, int type, int action);
void CloseAllToolPalettesImpl();
void RefreshAllToolPalettesImpl(const CFrameSettingsBlock* previous);
void UpdateAllToolPaletteTitlesImpl();
void InstallPaletteSet(const CFrameServices& services);
// The dialog resource of a page or palette: the language's base plus the offset.
Int32 LangResourceId(Int32 offset);

template <class F>
void GuardPaletteCommand(const CFrameServices& services, const char* where, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    services.AlertException(e);
  } catch (...) {
    LogPanelFailure(services, nullptr, where);
  }
}

template <class Record>
void CFramePageModel<Record>::EndChange() noexcept {
  if (--depth_ != 0 || !record_) return;
  // The change's one write; a failure is logged, the page's values stay shown.
  try {
    write_(*record_);
  } catch (const std::exception& e) {
    LogPanelFailure(services_, &e, where_);
  } catch (...) {
    LogPanelFailure(services_, nullptr, where_);
  }
  record_.reset();
}
