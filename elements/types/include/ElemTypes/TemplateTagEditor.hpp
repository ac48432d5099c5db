// What the template settings editor shows and stores for one template instance: a
// row per tag (prompt and value texts; the "id" and "idstamp" tags are edited by the
// dialogs' own fields and never listed), the editor a selected row gets by the tag's
// kind, and the value each kind of editor stores. The dialogs' list box and in-cell
// editors only show what this holds (ElementTools/TemplateSettings.hpp).
//
// Guarantees:
//   - numbers are read and written in the C locale whatever the host's locale;
//   - a typed text is stored whole (the editors take 255 characters; a longer value
//     set from outside is kept whole, never cut to a tail);
//   - a value "@name" is shown resolved and replaced by the plain value once edited;
//   - storing needs a listed current row: nothing is stored otherwise.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"

class CFrameServices;

class CFrameTemplateTagEditor {
 public:
  using Instance = CFrameElemTemplates::CParsedInstance;

  // The services give the default prompts and the choice popup's own entries; they
  // outlive the editor.
  explicit CFrameTemplateTagEditor(const CFrameServices& services) : services_(services) {}

  enum class EEditor { None, Text, Length, Real, Choice };
  // The editor of the current row.
  struct SEditor {
    EEditor kind = EEditor::None;
    bool angle = false;   // the text editor shows an angle in degrees
    std::string text;     // Text: the value shown
    double number = 0.0;  // Length, Real: the value
    // Choice: the entries (the choices, "Custom: %s", "Edit custom value"), the value
    // of each choice and the entry selected (1-based).
    std::vector<std::string> choiceTexts, choiceValues;
    int selected = 0;
  };
  struct SRow {
    std::size_t tag = 0;  // index into the instance's replacements
    std::string prompt, value;
  };
  // What choosing an entry of the choice popup did.
  enum class EChoice { Stored, Nothing, EditCustom };

  // The rows of the instance's tags; the current row is forgotten.
  void Fill(const CFrameElemTemplates* store, std::shared_ptr<Instance> instance);
  // Row n (1-based) becomes the current row with its editor; a row that is not listed
  // leaves no editor and no current row.
  const SEditor& Select(int row);
  // The text editor's text: with the angle flag degrees, stored as radians "%.8f".
  bool TextChanged(const std::string& text);
  // A length or real editor's number, stored "%.6f" without trailing zeros.
  bool NumberChanged(double value);
  // Entry n of the choice popup: a choice stores its value; the custom entry stores
  // nothing; "Edit custom value" turns the editor into the text editor on the value.
  EChoice ChoiceChosen(int n);
  // Stores text in the current row's tag and refreshes the row's value text.
  bool SetCurrentValue(const std::string& text);

  // The prompt and value texts of a tag's row.
  static void GetTagTexts(const CFrameServices& services, const CFrameElemTemplates* store,
                          const Instance& instance, const CFrameElemTemplates::STag& tag, std::string& prompt,
                          std::string& value);
  // The kind of a tag: the type of its template's spec, else of its own.
  static std::string TagKind(const CFrameElemTemplates* store, const Instance& instance,
                             const CFrameElemTemplates::STag& tag);

  const std::vector<SRow>& Rows() const { return rows_; }
  const SEditor& Editor() const { return editor_; }
  int CurrentRow() const { return current_; }
  const std::shared_ptr<Instance>& Shown() const { return instance_; }

 private:
  void FillChoices(const std::string& kind, const std::string& value);

  const CFrameServices& services_;
  const CFrameElemTemplates* store_ = nullptr;
  std::shared_ptr<Instance> instance_;
  std::vector<SRow> rows_;
  SEditor editor_;
  int current_ = 0;
};
