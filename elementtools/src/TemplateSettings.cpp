// The template settings editor's items (TemplateSettings.hpp).
#include "ElementTools/TemplateSettings.hpp"

#include <algorithm>

#include "Core/DialogHelp.hpp"
#include "KlUi/IconList.hpp"

// The controls are kept as plain pointers, so they must live until Detach. Detaching first lets
// Attach be called again with other controls without leaving this object as an observer of the old
// ones. Rows appear only with the next Fill.
void CFrameElemTemplateSettings::Attach(DG::ListBox& list, DG::TextEdit& text, DG::LengthEdit& length,
                                        DG::RealEdit& real, UC::UC257& popup) {
  Detach();
  list_ = &list;
  text_ = &text;
  length_ = &length;
  real_ = &real;
  popup_ = &popup;
  text_->SetMaxLength(kTextMax);
  text_->Attach(*this);
  length_->Attach(*this);
  real_->Attach(*this);
  popup_->Attach(*this);
  RemoveEditors();
  LayoutColumns();
}

// list_ alone marks the attached state: a second call returns at once, and the other pointers are
// not reset. The editors must be taken off the list before list_ is cleared, because RemoveEditors
// does nothing without it.
void CFrameElemTemplateSettings::Detach() {
  if (list_ == nullptr) return;
  RemoveEditors();
  text_->Detach(*this);
  length_->Detach(*this);
  real_->Detach(*this);
  popup_->Detach(*this);
  list_ = nullptr;
}

// Takes whatever editor sits in a row off the list and hides all four, so at most one shows after
// the next row is chosen.
void CFrameElemTemplateSettings::RemoveEditors() {
  if (list_ == nullptr) return;
  list_->RemoveOnTabItem(1);
  list_->RemoveOnTabItem(2);
  for (DG::Item* editor : {static_cast<DG::Item*>(text_), static_cast<DG::Item*>(length_),
                           static_cast<DG::Item*>(real_), static_cast<DG::Item*>(popup_)})
    editor->Hide();
}

// Prompts get the left half and values the right. The editors take w - w / 2, so an odd width
// leaves no gap: 101 splits at 50 and gives editors of 51. The row height follows the text editor
// so that it fits into a row.
void CFrameElemTemplateSettings::LayoutColumns() {
  if (list_ == nullptr) return;
  const short w = list_->GetWidth();
  list_->SetItemHeight(text_->GetHeight());
  list_->SetTabFieldCount(2);
  list_->SetTabFieldBeginEndPosition(1, 0, static_cast<short>(w / 2));
  list_->SetTabFieldBeginEndPosition(2, static_cast<short>(w / 2), w);
  for (DG::Item* editor : {static_cast<DG::Item*>(text_), static_cast<DG::Item*>(length_),
                           static_cast<DG::Item*>(real_), static_cast<DG::Item*>(popup_)})
    editor->SetWidth(static_cast<short>(w - w / 2));
}

void CFrameElemTemplateSettings::Fill(const CFrameElemTemplates* store,
                                      std::shared_ptr<CFrameElemTemplates::CParsedInstance> instance) {
  // The model is filled even when no controls are attached; only the display is skipped then.
  model_.Fill(store, std::move(instance));
  if (list_ == nullptr) return;
  // The editor belongs to a row that is about to be deleted, so it has to leave the list first.
  RemoveEditors();
  list_->DeleteAllItems();
  for (const CFrameTemplateTagEditor::SRow& row : model_.Rows()) {
    list_->AppendItem();
    // Rows count from 1, so the count after appending is the new row's number.
    const short n = list_->GetItemCount();
    list_->SetTabItemText(n, 1, row.prompt);
    list_->SetTabItemText(n, 2, row.value);
  }
}

// Callers hold filling_ while this runs, so that setting the text isn't taken for typing.
void CFrameElemTemplateSettings::PlaceText(const std::string& text) {
  // A value longer than the editor takes is taken whole: a keystroke must never
  // store a cut tail of it.
  text_->SetMaxLength(std::max<Int32>(kTextMax, static_cast<Int32>(text.size())));
  text_->SetText(text);
  list_->SetOnTabItem(2, text_);
}

// Moves editing to the selected row: the old editor goes, the model chooses the kind of editor for
// the row, and that one is loaded and put over the value column. Kind None leaves the row without
// an editor.
void CFrameElemTemplateSettings::OnRowSelected() {
  if (list_ == nullptr) return;
  RemoveEditors();
  const CFrameTemplateTagEditor::SEditor& editor = model_.Select(list_->GetSelectedItem());
  // The change handlers return while this is set. Without it, a change event from loading an
  // editor would be stored as if the user had made it.
  filling_ = true;
  switch (editor.kind) {
    case CFrameTemplateTagEditor::EEditor::Length:
      length_->SetValue(editor.number);
      list_->SetOnTabItem(2, length_);
      break;
    case CFrameTemplateTagEditor::EEditor::Real:
      real_->SetValue(editor.number);
      list_->SetOnTabItem(2, real_);
      break;
    case CFrameTemplateTagEditor::EEditor::Choice: {
      kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, static_cast<Int32>(editor.choiceTexts.size()));
      for (std::size_t i = 0; i < editor.choiceTexts.size(); ++i)
        data.SetItem(static_cast<Int32>(i), editor.choiceTexts[i].c_str(), 0, 0);
      data.SetToControl(*popup_);
      popup_->SetValue(editor.selected);
      list_->SetOnTabItem(2, popup_);
      break;
    }
    case CFrameTemplateTagEditor::EEditor::Text:
      PlaceText(editor.text);
      break;
    case CFrameTemplateTagEditor::EEditor::None:
      break;
  }
  filling_ = false;
}

// Called after the model has taken a new value. Rows count from 1 in the list and from 0 in the
// model, so row 3 shows Rows()[2]. The observer is told even when there is no row to update.
void CFrameElemTemplateSettings::ShowRowValue() {
  const int row = model_.CurrentRow();
  if (list_ != nullptr && row >= 1 && row <= list_->GetItemCount())
    list_->SetTabItemText(static_cast<short>(row), 2, model_.Rows()[static_cast<std::size_t>(row - 1)].value);
  if (observer_ != nullptr) observer_->OnSettingsChanged();
}

void CFrameElemTemplateSettings::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  if (filling_ || ev.GetSource() != text_) return;
  GuardPanelCall(services_, "template settings text", [&] {
    // The cell and the observer are updated only when the model reports that the text made a
    // change.
    if (model_.TextChanged(text_->GetText())) ShowRowValue();
  });
}

// Serves both number editors; the event's source decides which one is read.
void CFrameElemTemplateSettings::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  if (filling_ || (ev.GetSource() != length_ && ev.GetSource() != real_)) return;
  GuardPanelCall(services_, "template settings number", [&] {
    const double value = ev.GetSource() == length_ ? length_->GetValue() : real_->GetValue();
    if (model_.NumberChanged(value)) ShowRowValue();
  });
}

// A choice is either stored at once, asks for a text of the user's own, or has no effect.
void CFrameElemTemplateSettings::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  if (filling_ || ev.GetSource() != popup_) return;
  GuardPanelCall(services_, "template settings choice", [&] {
    switch (model_.ChoiceChosen(popup_->GetValue())) {
      case CFrameTemplateTagEditor::EChoice::Stored:
        ShowRowValue();
        break;
      case CFrameTemplateTagEditor::EChoice::EditCustom:
        // The popup gives up its cell to the text editor, which starts with the model's text and
        // takes the focus. Nothing is stored here: the value changes once the user types and
        // TextEditChanged runs, which is why filling_ must be off again by then.
        RemoveEditors();
        filling_ = true;
        PlaceText(model_.Editor().text);
        filling_ = false;
        text_->SetFocus();
        break;
      case CFrameTemplateTagEditor::EChoice::Nothing:
        break;
    }
  });
}
