// The rows, editors and stored values of the template settings editor.
#include "ElemTypes/TemplateTagEditor.hpp"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/UiServices.hpp"
#include "Plank/XmlNumbers.hpp"

namespace {

// Turns the replacement tags of one template instance into rows of prompt and value, and edits one
// row at a time. Fill takes the shared instance and builds the rows, Select builds the editor for
// a row, and TextChanged, NumberChanged or ChoiceChosen store the user's answer. These go through
// SetCurrentValue, which writes into the shared instance itself and refreshes the row. Rows are
// numbered from one, and a current row of zero means that nothing is selected, so changes are
// refused until Select succeeds.
constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;
constexpr Int32 kStrCustom = 188;      // "Custom: %s"
constexpr Int32 kStrEditCustom = 189;  // "Edit custom value"

// "%.<precision>f" in the C locale.
std::string Fixed(double value, int precision) {
  // The buffer bounds the result: 1.5 with precision 2 gives "1.50", while 1e70 needs more than 64
  // characters, so to_chars reports an error and "0" comes back.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// Looks the tag up in the template that the instance's "based" attribute names. Null means no
// store, no such template or no such tag; callers then fall back on the instance's own spec.
const CFrameElemTemplates::STag* TemplateTag(const CFrameElemTemplates* store,
                                             const CFrameElemTemplates::CParsedInstance& instance,
                                             const std::string& name) {
  if (store == nullptr) return nullptr;
  const char* based = instance.node.GetAttr("based");
  std::string id = based != nullptr ? based : "";
  if (id.size() > 255) id.resize(255);
  const CFrameElemTemplates::CParsedTemplate* parsed = store->FindTemplate(id.c_str());
  return parsed != nullptr ? CFrameElemTemplates::FindTag(parsed->Tags(), name) : nullptr;
}

}  // namespace

// The template's spec wins over the one kept with the instance, so a type changed in the template
// takes effect on existing instances. The result is empty when the spec names no type.
std::string CFrameTemplateTagEditor::TagKind(const CFrameElemTemplates* store, const Instance& instance,
                                             const CFrameElemTemplates::STag& tag) {
  const CFrameElemTemplates::STag* own = TemplateTag(store, instance, tag.name);
  std::string name, type, def, prompt;
  CFrameElemTemplates::ParseTagSpec(own != nullptr ? own->spec : tag.spec, name, type, def, prompt);
  return type;
}

void CFrameTemplateTagEditor::GetTagTexts(const CFrameServices& services, const CFrameElemTemplates* store,
                                          const Instance& instance, const CFrameElemTemplates::STag& tag,
                                          std::string& prompt, std::string& value) {
  const CFrameElemTemplates::STag* own = TemplateTag(store, instance, tag.name);
  std::string name, type, def;
  CFrameElemTemplates::ParseTagSpec(own != nullptr ? own->spec : tag.spec, name, type, def, prompt);
  if (prompt.empty()) {
    // Zero is the table's answer for an unknown name, not a string index.
    const int index = CFrameElemTemplates::GetDefaultTagPrompt(tag.name);
    if (index != 0) prompt = services.Str(index);
  }
  if (prompt.empty()) prompt = tag.name;
  const double number = CLocaleToDouble(tag.value.c_str());
  if (type == "length") {
    char text[64] = {};
    const char* suffix = FormatUnitValue(number, 0, text, sizeof text, kUnitsWorking);
    value = std::string(text) + " " + (suffix != nullptr ? suffix : "");
  } else if (type == "real") {
    value = Fixed(number, 6);
  } else if (type == "angle") {
    // Angles are stored in radians and shown in degrees: 1.570796 becomes "90.00".
    value = Fixed(number * kDegrees, 2);
  } else {
    value = tag.value;
  }
}

// All state is reset before the null test, so filling with a null instance leaves an empty list
// and no selection.
void CFrameTemplateTagEditor::Fill(const CFrameElemTemplates* store, std::shared_ptr<Instance> instance) {
  store_ = store;
  instance_ = std::move(instance);
  rows_.clear();
  editor_ = SEditor();
  current_ = 0;
  if (instance_ == nullptr) return;
  for (std::size_t i = 0; i < instance_->replacements.size(); ++i) {
    const CFrameElemTemplates::STag& tag = instance_->replacements[i];
    // Skipped tags make row numbers and replacement indexes differ, which is why each row keeps
    // its index. With id, matid and thickness, row 1 refers to replacement 1 (matid), not 0.
    if (tag.name == "id" || tag.name == "idstamp") continue;
    SRow row;
    row.tag = i;
    GetTagTexts(services_, store_, *instance_, tag, row.prompt, row.value);
    rows_.push_back(std::move(row));
  }
}

// Returns a reference to the member editor, which later calls change. A row out of range yields a
// fresh editor and no current row.
const CFrameTemplateTagEditor::SEditor& CFrameTemplateTagEditor::Select(int row) {
  editor_ = SEditor();
  current_ = 0;
  if (instance_ == nullptr || row < 1 || row > static_cast<int>(rows_.size())) return editor_;
  const CFrameElemTemplates::STag& tag = instance_->replacements[rows_[static_cast<std::size_t>(row - 1)].tag];
  const std::string kind = TagKind(store_, *instance_, tag);
  std::string value = tag.value;
  // A value "@name" stands for the value of another tag, followed one step only. The editor starts
  // with that value, while the tag keeps its reference until a change is stored. An unknown name
  // leaves the text as it is.
  if (value.size() > 1 && value[0] == '@') {
    const CFrameElemTemplates::STag* other = CFrameElemTemplates::FindTag(instance_->replacements, value.substr(1));
    if (other != nullptr) value = other->value;
  }
  if (kind == "length" || kind == "real") {
    editor_.kind = kind == "length" ? EEditor::Length : EEditor::Real;
    editor_.number = CLocaleToDouble(value.c_str());
  } else if (kind == "matid" || kind == "panelid" || kind == "layer") {
    editor_.kind = EEditor::Choice;
    FillChoices(kind, value);
  } else {
    editor_.kind = EEditor::Text;
    editor_.text = value;
    if (kind == "angle") {
      // The flag makes TextChanged convert the typed degrees back to radians.
      editor_.angle = true;
      editor_.text = Fixed(CLocaleToDouble(value.c_str()) * kDegrees, 2);
    }
  }
  current_ = row;
  return editor_;
}

// Fills two parallel lists, then adds two texts that have no value: the custom entry and the edit
// entry. With three values, choices 1 to 3 are values, 4 is custom and 5 is edit; ChoiceChosen
// relies on this layout.
void CFrameTemplateTagEditor::FillChoices(const std::string& kind, const std::string& value) {
  std::vector<std::string>& texts = editor_.choiceTexts;
  std::vector<std::string>& values = editor_.choiceValues;
  if (kind == "matid") {
    for (const CFrameMaterialRef& m : Blocks().Materials()) {
      if (m->thickness == 0.0 || m->height == 0.0) continue;
      texts.push_back(strcasecmp(m->name.c_str(), m->id.c_str()) != 0 ? m->name + " (" + m->id + ")" : m->id);
      values.push_back(m->id);
    }
  } else if (kind == "panelid") {
    // The name in the user's language is preferred, then the plain name, then the id.
    const std::string local = std::string("name_") + EnvOwn().LangRecord().code;
    const XMLItem panelings = ElemTypes().Root().GetChildByPath("elem/panelings");
    for (Int32 i = 0; i < panelings.GetChildCount(); ++i) {
      const XMLItem paneling = panelings.GetChild(i);
      const char* name = paneling.GetName();
      const char* id = paneling.GetAttr("id");
      if (name == nullptr || strcasecmp(name, "paneling") != 0 || id == nullptr) continue;
      const char* shown = paneling.GetAttr(local.c_str());
      if (shown == nullptr) shown = paneling.GetAttr("name");
      texts.push_back(shown != nullptr && std::string(shown) != id ? std::string(shown) + " (" + id + ")" : id);
      values.push_back(id);
    }
  } else {
    // The host's layers but the first, sorted by the host's text order.
    Int32 count = 0;
    // A failed count is treated as no layers, which leaves just the two closing entries.
    if (HostAttributeGetCount(HostAttrType::Layer, &count) != NoError) count = 0;
    std::vector<std::string> names;
    for (Int32 i = 2; i <= count; ++i) {
      HostAttributeRecord attr{};
      attr.header.typeID = HostAttrType::Layer;
      attr.header.index = i;
      if (HostAttributeGet(&attr) != NoError) continue;
      attr.header.name[sizeof attr.header.name - 1] = 0;
      names.emplace_back(attr.header.name);
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const Int32 order = CHCompareTexts(a.c_str(), b.c_str());
      return order != 0 ? order < 0 : a < b;  // ties by bytes, so one list has one order
    });
    texts = names;
    values = names;
  }
  editor_.selected = 0;
  // Runs before the extra texts are added and ignores case. If several values match, the last one
  // is selected.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (strcasecmp(values[i].c_str(), value.c_str()) == 0) editor_.selected = static_cast<int>(i) + 1;
  texts.push_back(services_.Format(kStrCustom, value.c_str()));
  texts.push_back(services_.Str(kStrEditCustom));
  // A value found in no list selects the custom entry, which shows it.
  if (editor_.selected == 0) editor_.selected = static_cast<int>(values.size()) + 1;
}

// Refreshing this one row is enough, because a row's texts depend on its own tag and not on the
// other values.
bool CFrameTemplateTagEditor::SetCurrentValue(const std::string& text) {
  if (instance_ == nullptr || current_ < 1 || current_ > static_cast<int>(rows_.size())) return false;
  SRow& row = rows_[static_cast<std::size_t>(current_ - 1)];
  CFrameElemTemplates::STag& tag = instance_->replacements[row.tag];
  tag.value = text;
  GetTagTexts(services_, store_, *instance_, tag, row.prompt, row.value);
  return true;
}

bool CFrameTemplateTagEditor::TextChanged(const std::string& text) {
  if (editor_.kind != EEditor::Text) return false;
  editor_.text = text;
  // Typed degrees go back to radians with eight decimals: "90" is stored as "1.57079633".
  return SetCurrentValue(editor_.angle ? Fixed(CLocaleToDouble(text.c_str()) * kRadians, 8) : text);
}

bool CFrameTemplateTagEditor::NumberChanged(double value) {
  if (editor_.kind != EEditor::Length && editor_.kind != EEditor::Real) return false;
  editor_.number = value;
  return SetCurrentValue(FormatTrimmed(value));
}

// Stored means that the instance has changed; EditCustom means that the editor has become a text
// field and nothing is stored yet.
CFrameTemplateTagEditor::EChoice CFrameTemplateTagEditor::ChoiceChosen(int n) {
  if (editor_.kind != EEditor::Choice || instance_ == nullptr || current_ == 0) return EChoice::Nothing;
  const int choices = static_cast<int>(editor_.choiceValues.size());
  if (n == choices + 2) {
    const CFrameElemTemplates::STag& tag =
        instance_->replacements[rows_[static_cast<std::size_t>(current_ - 1)].tag];
    // Starts from the stored value, so a reference shows as "@name" here. Replacing the editor
    // drops the choices but keeps the current row, so the next TextChanged writes to the same tag.
    SEditor text;
    text.kind = EEditor::Text;
    text.text = tag.value;
    editor_ = text;
    return EChoice::EditCustom;
  }
  // The custom entry, at choices + 1, ends here too: it shows the value already stored.
  if (n < 1 || n > choices) return EChoice::Nothing;
  editor_.selected = n;
  SetCurrentValue(editor_.choiceValues[static_cast<std::size_t>(n - 1)]);
  return EChoice::Stored;
}
