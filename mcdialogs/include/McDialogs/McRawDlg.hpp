// CFrameMcRawDlg: the manual-edit (raw) page of one machining kind, built from the
// kind's field table (McRawKinds.hpp). It holds a copy of the machining it shows,
// a change mask of 17 entries (par0..par15, the options text; a flags parameter's
// entry holds the changed bits) and an add-mode flag.
//
// Edit mode: "Edit" writes exactly the fields changed since the page last showed a
// machining into every selected machining (a flags parameter only its changed
// bits), "Cancel" shows the held machining again. Add mode: "Add" adds the page's
// machining to every selected plank. Each is one undo step; after it the palette
// rebuilds its list, which shows the selection again and leaves add mode.
//
// Every field change sets its mask entry and refreshes the buttons; a field changed
// and changed back still counts as changed until the page shows a machining again.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/UserControl.hpp"
#include "McDialogs/McChildDlg.hpp"
#include "McDialogs/McRawKinds.hpp"
#include "SpXml/XMLItem.hpp"

// The framework hears the real, check, radio, text and user-control fields; the
// whole-number edits are heard here.
class CFrameMcRawDlg : public CFrameMcChildDlg, public DG::PosIntEditObserver, public DG::IntEditObserver {
 public:
  enum Item : short { kApply = 1, kCancel = 2 };
  // Bytes of options text a text field holds.
  static constexpr std::size_t kTextMax = 255;

  CFrameMcRawDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, const SMcRawKind& kind);
  ~CFrameMcRawDlg() override;

  const SMcRawKind& Kind() const { return *kind_; }
  bool IsMcType(int code) const override { return kind_->Serves(code); }
  bool SetDefaultMc(int code) override;
  void ShowSelection(const SMcSelection& selection) override;
  void DoCommand(Int32 item) override;
  void EnableItems(bool enabled) override;

  // Puts the machining into the fields, clears the mask and holds a copy of it.
  void ShowMachining(const CFrameMcBase& mc);
  // The machining of the fields: the held one with every field written over it.
  std::unique_ptr<CFrameMcBase> BuildFromFields() const;
  // Adds the machining to every selected plank (add mode) or writes the mask's
  // fields (and the keys, when given) into every selected machining row, then
  // shows the selection again; nothing without selected rows in edit mode.
  static void ApplyRawMachining(CFrameMcToolPalette& palette, const CFrameMcBase& mc, const CFrameMcMask& mask,
                                const CFrameMcKeySet* keys, bool addMode);

  bool AddMode() const { return addMode_; }
  const CFrameMcMask& Mask() const { return mask_; }
  // The option keys changed since the last show (pages with a housing field).
  const CFrameMcKeySet& Keys() const { return keys_; }
  const CFrameMcBase* Held() const { return held_.get(); }
  DG::Item* GetField(short item) const;

  void PosIntEditChanged(const DG::PosIntEditChangeEvent& ev) override { FieldChanged(ev.GetSource()); }
  void IntEditChanged(const DG::IntEditChangeEvent& ev) override { FieldChanged(ev.GetSource()); }

 protected:
  void ItemEdited(short item) override {
    if (DG::Item* field = GetField(item)) FieldChanged(field);
  }

 private:
  void FieldChanged(DG::Item* source);
  void UpdateRawButtons();
  void ApplyEnableRules();
  void PutField(const SMcRawField& f, const CFrameMcBase& mc);
  void GetField(const SMcRawField& f, CFrameMcBase& mc) const;
  // The machining made from the fields, applied (ApplyRawMachining).
  void BuildMachining();
  bool UsesKeys() const;
  void UpdateLabels();
  // The type a TypeList field shows, or the empty node ("Custom").
  XMLItem ChosenType(const SMcRawField& list) const;
  void FillFromType(const SMcRawField& list);
  // The message line's text (pages with one).
  void SetMessage(const std::string& text);

  const SMcRawKind* kind_;
  std::map<short, std::unique_ptr<DG::Item>> items_;
  std::unique_ptr<DG::Button> apply_;
  std::unique_ptr<DG::Button> cancel_;
  CFrameMcMask mask_;
  CFrameMcKeySet keys_;
  std::vector<XMLItem> types_;  // the TypeList's types, in file order, read once
  // The ShapeList's library parts' file names, listed once when the page is built:
  // parts loaded later show when the page is built again.
  std::vector<std::string> shapes_;
  std::unique_ptr<CFrameMcBase> held_;
  bool addMode_ = false;
};
