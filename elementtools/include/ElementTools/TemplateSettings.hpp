// The template settings editor's list box and in-cell editors in a dialog: shows what
// the editor model (ElemTypes/TemplateTagEditor.hpp) holds for one instance and hands
// the user's edits to it. The composite and layer dialogs each own one, attached to
// their list box and four editor items, and are told after every stored change.
#pragma once
#include <memory>

#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "ElemTypes/TemplateTagEditor.hpp"
#include "UC/UC.hpp"

class IFrameElemTemplateSettingsObservers {
 public:
  virtual ~IFrameElemTemplateSettingsObservers() = default;
  virtual void OnSettingsChanged() = 0;
};

class CFrameElemTemplateSettings : public DG::TextEditBaseObserver,
                                   public DG::RealEditObserver,
                                   public DG::UserControlObserver {
 public:
  static constexpr Int32 kTextMax = 255;  // what the text editor takes as typed

  CFrameElemTemplateSettings(const CFrameServices& services, IFrameElemTemplateSettingsObservers* observer)
      : services_(services), model_(services), observer_(observer) {}
  ~CFrameElemTemplateSettings() override { Detach(); }

  void Attach(DG::ListBox& list, DG::TextEdit& text, DG::LengthEdit& length, DG::RealEdit& real, UC::UC257& popup);
  void Detach();
  // Two columns of half the row width each; the editors as wide as column 2.
  void LayoutColumns();
  void Fill(const CFrameElemTemplates* store, std::shared_ptr<CFrameElemTemplates::CParsedInstance> instance);
  // The list's selection changed: the previous editor goes, the selected row's comes.
  void OnRowSelected();

  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;

  CFrameTemplateTagEditor& Model() { return model_; }

 private:
  void RemoveEditors();
  void ShowRowValue();
  void PlaceText(const std::string& text);

  const CFrameServices& services_;  // its log takes a failure of an editor's change
  CFrameTemplateTagEditor model_;
  IFrameElemTemplateSettingsObservers* observer_;
  DG::ListBox* list_ = nullptr;
  DG::TextEdit* text_ = nullptr;
  DG::LengthEdit* length_ = nullptr;
  DG::RealEdit* real_ = nullptr;
  UC::UC257* popup_ = nullptr;
  bool filling_ = false;  // the editors are being set from code: no store
};
