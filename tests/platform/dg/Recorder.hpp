// A test observer of every item kind and of panels: records each notice as
// "<notice> <item id>" in order.
#pragma once
#include "DG/DG.hpp"
#include "UC/UC.hpp"

#include <string>
#include <vector>

// Turns callbacks into lines of one string vector, so a test can compare what happened, and in
// which order, across panels and items. Item handlers hand a short label to a common formatter
// that appends the source's id, while panel handlers push their text directly, without an item id.
// Two handlers also answer the caller: the close request through a settable flag, the hot key by
// claiming it.
class Recorder : public DG::PanelObserver,
                 public DG::SplitButtonObserver,
                 public DG::CheckItemObserver,
                 public DG::RadioItemObserver,
                 public DG::PopUpObserver,
                 public DG::TextEditBaseObserver,
                 public DG::RealEditObserver,
                 public DG::PosIntEditObserver,
                 public DG::IntEditObserver,
                 public DG::StaticTextObserver,
                 public DG::ListBoxObserver,
                 public DG::TreeViewObserver,
                 public DG::TabControlObserver,
                 public DG::UserControlObserver {
 public:
  // Grows for the life of the recorder, as no handler clears it; a test that wants only later
  // notices has to clear it first.
  std::vector<std::string> log;

  // Takes the common base event, so the different item events all fit. The source is dereferenced
  // unchecked and must not be null. Extra detail goes into the label, ahead of the id: entry 2 of
  // item 7 reads "split entry 2 7".
  void Note(const std::string& what, const DG::ItemEvent& e) {
    log.push_back(what + " " + std::to_string(e.GetSource()->GetId()));
  }
  void PanelOpened(const DG::PanelOpenEvent&) override { log.push_back("opened"); }
  void PanelClosed(const DG::PanelCloseEvent& e) override {
    log.push_back(e.IsAccepted() ? "closed accepted" : "closed");
  }
  void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
    // Logged whatever the answer will be, so a refused request leaves a line too.
    log.push_back("close requested");
    *accepted = allowClose;
  }
  void PanelIdle(const DG::PanelIdleEvent&) override { log.push_back("idle"); }
  void PanelResized(const DG::PanelResizeEvent& e) override {
    log.push_back("resized " + std::to_string(e.GetHorizontalChange()) + " " +
                  std::to_string(e.GetVerticalChange()));
  }
  void PanelHotkeyPressed(const DG::PanelHotKeyEvent& e, bool& handled) override {
    log.push_back("hot key " + std::to_string(e.GetKeyId()));
    // Claims the key whatever its id.
    handled = true;
  }
  void ButtonClicked(const DG::ButtonClickEvent& e) override { Note("click", e); }
  void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& e) override {
    Note("split entry " + std::to_string(e.GetSelectedItem()), e);
  }
  void CheckItemChanged(const DG::CheckItemChangeEvent& e) override { Note("check", e); }
  void RadioItemChanged(const DG::RadioItemChangeEvent& e) override { Note("radio", e); }
  void PopUpChanged(const DG::PopUpChangeEvent& e) override { Note("popup", e); }
  void TextEditChanged(const DG::TextEditChangeEvent& e) override { Note("text", e); }
  void RealEditChanged(const DG::RealEditChangeEvent& e) override { Note("real", e); }
  void PosIntEditChanged(const DG::PosIntEditChangeEvent& e) override { Note("posint", e); }
  void IntEditChanged(const DG::IntEditChangeEvent& e) override { Note("int", e); }
  void StaticTextClicked(const DG::StaticTextClickEvent& e) override { Note("static click", e); }
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& e) override { Note("list selection", e); }
  void ListBoxClicked(const DG::ListBoxClickEvent& e) override {
    // The item id still comes last: row 3, column 1 of item 5 reads "list click row 3 column 1 5".
    Note("list click row " + std::to_string(e.GetListItem()) + " column " + std::to_string(e.GetTabIndex()), e);
  }
  void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent& e) override {
    Note("list double click row " + std::to_string(e.GetListItem()), e);
  }
  void TreeViewSelectionChanged(const DG::TreeViewSelectionEvent& e) override { Note("tree selection", e); }
  void TreeViewItemDoubleClicked(const DG::TreeViewDoubleClickEvent& e) override {
    Note("tree double click " + std::to_string(e.GetTreeItem()), e);
  }
  void TabControlChanged(const DG::TabControlChangeEvent& e) override { Note("tab", e); }
  void UserControlChanged(const DG::UserControlChangeEvent& e) override { Note("user control", e); }
  void ItemChanged(const DG::ItemChangeEvent& e) override { Note("changed", e); }

  // Read at each request, so a test can refuse one close and then allow the next.
  bool allowClose = true;
};
