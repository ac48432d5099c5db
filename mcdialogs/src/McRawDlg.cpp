// The raw page: one class for every machining kind, driven by the kind's field table.
#include "McDialogs/McRawDlg.hpp"

#include <strings.h>

#include <cstdlib>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/Attributes.hpp"
#include "KlUi/IconList.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McCutShapes.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "UC/UC.hpp"

namespace {
constexpr Int32 kStrSides = 93;
constexpr Int32 kStrAddEdit = 126;
constexpr const char* kAddEditEnglish = "Add,Edit";
constexpr const char* kShapeNotLoaded = "Referenced libpart %s not in loaded libs";
constexpr const char* kNoShapes = "No libparts with file name SparvikCut*.gdl";

// Joins up to count parts starting at first; a count of 0 means through to the last part. With
// parts a,b,c,d, first 2 and count 1 give "c", first 2 and count 0 give "c,d".
std::string Join(const std::vector<std::string>& parts, std::size_t first, std::size_t count) {
  std::string text;
  for (std::size_t i = first; i < parts.size() && (count == 0 || i < first + count); ++i) {
    if (!text.empty()) text += ",";
    text += parts[i];
  }
  return text;
}

// The popup's entries as one comma-separated text.
std::string PopupEntries(const CFrameServices& services, const SMcRawField& f) {
  // Four and six sides are cut from the same text, so a given entry number means the same side on
  // pages of either sort.
  switch (f.list) {
    case EMcList::FourSides:
      return Join(mcdlg::CommaTokens(services.Str(kStrSides)), 0, 4);
    case EMcList::SixSides:
      return Join(mcdlg::CommaTokens(services.Str(kStrSides)), 0, 6);
    case EMcList::Entries:
      return f.entries != nullptr ? f.entries : "";
    case EMcList::MainStr:
      return Join(mcdlg::CommaTokens(services.Str(f.str)), std::size_t(f.first), std::size_t(f.count));
    case EMcList::None:
      break;
  }
  return std::string();
}

// Parameters are doubles even where they hold flags, so bit tests go through this integer form
// first.
long long Flags(double value) { return static_cast<long long>(McInt(value)); }
// Replaces just the bits under the mask and keeps the others: value 5, bits 6, set 2 gives (5
// without 6) = 1, then 1 | 2 = 3. The mask is widened before it is inverted; inverting it as
// unsigned would clear the upper half of the long long.
double WithBits(double value, unsigned bits, long long set) {
  return double((Flags(value) & ~static_cast<long long>(bits)) | (set & static_cast<long long>(bits)));
}

std::string OptionsUtf8(const CFrameMcBase& mc) { return GS::FromUtf16(mc.options, CC_UTF8); }
}  // namespace

// Builds one dialog item per row of the kind's field table and keeps it in items_ under its item
// number. From then on PutField carries a machining to the items, GetField carries the items back,
// and mask_ and keys_ record what the user touched. The page keeps a pointer to the kind, so the
// kind must outlive it.
CFrameMcRawDlg::CFrameMcRawDlg(CFrameMcToolPalette& palette, DG::TabControl& tab, const SMcRawKind& kind)
    : CFrameMcChildDlg(palette, tab, kind.offset, nullptr), kind_(&kind) {
  apply_ = std::make_unique<DG::Button>(*this, kApply);
  cancel_ = std::make_unique<DG::Button>(*this, kCancel);
  ObserveButton(*apply_);
  ObserveButton(*cancel_);
  // Radio buttons with the same parameter and mask share a group number. The first pair gets 1 and
  // the next new pair 2; emplace leaves a known pair as it is, so a button further down the table
  // still joins its group.
  std::map<std::pair<int, unsigned>, short> radioGroups;
  for (const SMcRawField& f : kind.fields) {
    std::unique_ptr<DG::Item> item;
    switch (f.kind) {
      case EMcField::Length:
      case EMcField::Real:
      case EMcField::Angle: {
        std::unique_ptr<DG::RealEdit> edit;
        if (f.kind == EMcField::Length)
          edit = std::make_unique<DG::LengthEdit>(*this, f.item);
        else if (f.kind == EMcField::Angle)
          edit = std::make_unique<DG::AngleEdit>(*this, f.item);
        else
          edit = std::make_unique<DG::RealEdit>(*this, f.item);
        edit->SetRange(f.min, f.max);
        item = std::move(edit);
        break;
      }
      case EMcField::Int: {
        auto edit = std::make_unique<DG::IntEdit>(*this, f.item);
        edit->SetRange(Int32(f.min), Int32(f.max));
        item = std::move(edit);
        break;
      }
      case EMcField::PosInt: {
        auto edit = std::make_unique<DG::PosIntEdit>(*this, f.item);
        edit->SetRange(UInt32(f.min), UInt32(f.max));
        item = std::move(edit);
        break;
      }
      case EMcField::Popup: {
        auto popup = std::make_unique<UC::UC257>(*this, f.item);
        FillIconListFromText(PopupEntries(Services(), f).c_str(), *popup, 0);
        item = std::move(popup);
        break;
      }
      case EMcField::Check:
        item = std::make_unique<DG::CheckBox>(*this, f.item);
        break;
      case EMcField::Radio: {
        const auto key = std::make_pair(f.par, f.bits);
        const auto found = radioGroups.emplace(key, short(radioGroups.size() + 1)).first;
        item = std::make_unique<DG::RadioButton>(*this, f.item, found->second);
        break;
      }
      case EMcField::Text:
        item = std::make_unique<DG::TextEdit>(*this, f.item, Int32(kTextMax));
        break;
      case EMcField::Material: {
        // The host fills the chooser with the project's materials.
        auto chooser = std::make_unique<DG::UserControl>(*this, f.item, 16);
        HostInteraction_SetUpUserControl(chooser.get());
        item = std::move(chooser);
        break;
      }
      case EMcField::Button: {
        auto button = std::make_unique<DG::Button>(*this, f.item);
        ObserveButton(*button);
        item = std::move(button);
        break;
      }
      case EMcField::Housing: {
        auto edit = std::make_unique<DG::LengthEdit>(*this, f.item);
        edit->SetRange(f.min, f.max);
        item = std::move(edit);
        break;
      }
      case EMcField::Label:
        item = std::make_unique<DG::LeftText>(*this, f.item);
        break;
      case EMcField::TypeList: {
        auto popup = std::make_unique<UC::UC257>(*this, f.item);
        // The list starts with the text of f.str, which stands for no type; the XML types follow
        // it. Popup entry 1 is therefore no type and types_[k] is entry k + 2.
        std::string entries = Services().Str(f.str);
        const XMLItem node = CFrameXmlBase::GetTagSafe(Services(), Blocks().Root(), f.entries);
        for (Int32 i = 0; i < node.GetChildCount(); ++i) {
          const XMLItem type = node.GetChild(i);
          // A node without a name or an id is left out of both types_ and the popup text, which
          // keeps their positions in step.
          if (type.GetAttr("name") == nullptr || type.GetAttr("id") == nullptr) continue;
          types_.push_back(type);
          entries += std::string(",") + type.GetAttrStr("name");
        }
        FillIconListFromText(entries.c_str(), *popup, 0);
        item = std::move(popup);
        break;
      }
      case EMcField::ShapeList: {
        // Entries one by one: a file name may hold a comma.
        shapes_ = ListCutShapeLibParts();
        auto popup = std::make_unique<UC::UC257>(*this, f.item);
        // One entry more than there are shapes: the last one is shown when the machining names a
        // shape that is not in the list.
        kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, Int32(shapes_.size() + 1));
        for (std::size_t k = 0; k < shapes_.size(); ++k) list.SetItem(Int32(k), shapes_[k].c_str(), 0, 0);
        const std::string unknown = Services().Str(f.str);
        list.SetItem(Int32(shapes_.size()), unknown.empty() ? "Unknown" : unknown.c_str(), 0, 0);
        list.SetToControl(*popup);
        item = std::move(popup);
        break;
      }
      case EMcField::Message:
        item = std::make_unique<DG::LeftText>(*this, f.item);
        break;
    }
    // A hidden row still gets its item; it is made invisible, and PutField and GetField pass over
    // it.
    if (f.hidden) item->SetVisibility(false);
    if (f.kind != EMcField::Button && f.kind != EMcField::Label && f.kind != EMcField::Message) Observe(*item);
    items_[f.item] = std::move(item);
  }
  // These run after the loop because they look up guards and other items in items_, which must be
  // complete by then.
  ApplyEnableRules();
  UpdateRawButtons();
  UpdateLabels();
}

CFrameMcRawDlg::~CFrameMcRawDlg() = default;

// True for a page with a housing field. BuildMachining then hands keys_ on with the edit; other
// pages pass null.
bool CFrameMcRawDlg::UsesKeys() const {
  for (const SMcRawField& f : kind_->fields)
    if (f.kind == EMcField::Housing) return true;
  return false;
}

void CFrameMcRawDlg::UpdateLabels() {
  for (const SMcRawField& f : kind_->fields) {
    if (f.kind != EMcField::Label) continue;
    const auto* guard = dynamic_cast<const DG::UserControl*>(GetField(f.guard));
    const std::vector<std::string> texts = mcdlg::CommaTokens(Services().Str(f.str));
    // A guard that is not found counts as not showing 1, and a text with too few entries leaves
    // the label empty.
    const std::size_t entry = guard != nullptr && guard->GetValue() == 1 ? 0 : 1;
    GetField(f.item)->SetText(entry < texts.size() ? texts[entry] : std::string());
  }
}

// Returns null for an item the table does not have. The item stays owned by items_.
DG::Item* CFrameMcRawDlg::GetField(short item) const {
  const auto it = items_.find(item);
  return it == items_.end() ? nullptr : it->second.get();
}

// Shows one field of the machining. Housing, type and shape fields are dealt with first, because
// their value does not come from a slot in par; the rest read par and go through the switch.
// GetField with a machining is the reverse and must undo the same shift, inversion and masks.
void CFrameMcRawDlg::PutField(const SMcRawField& f, const CFrameMcBase& mc) {
  DG::Item* item = GetField(f.item);
  if (f.hidden) return;
  if (f.kind == EMcField::Housing) {
    static_cast<DG::RealEdit*>(item)->SetValue(mc.GetHousing());
    return;
  }
  if (f.kind == EMcField::TypeList) {
    const std::string id = OptionsUtf8(mc);
    // Entry 1, no type, stays chosen when no id equals the options text; upper and lower case are
    // not told apart.
    Int32 shown = 1;
    for (std::size_t k = 0; k < types_.size(); ++k)
      if (strcasecmp(types_[k].GetAttrStr("id"), id.c_str()) == 0) {
        shown = Int32(k + 2);
        break;
      }
    static_cast<UC::UC257*>(item)->SetValue(shown);
    return;
  }
  if (f.kind == EMcField::ShapeList) {
    // The first listed name the host takes as equal to the options text.
    const std::string name = OptionsUtf8(mc);
    // The size of the list doubles as "not found". With 3 shapes that is index 3, shown as entry
    // 4, the extra entry the constructor added.
    std::size_t shown = shapes_.size();
    for (std::size_t k = 0; k < shapes_.size(); ++k)
      if (CHCompareTexts(shapes_[k].c_str(), name.c_str(), CC_UTF8) == 0) {
        shown = k;
        break;
      }
    static_cast<UC::UC257*>(item)->SetValue(Int32(shown + 1));
    if (shown == shapes_.size()) {
      const std::string text = kShapeNotLoaded;
      const std::size_t at = text.find("%s");
      SetMessage(text.substr(0, at) + name + text.substr(at + 2));
    } else {
      SetMessage(std::string());
    }
    return;
  }
  // A row with no slot in par, such as one with -1, reads as 0 instead of indexing outside the
  // array.
  const double value = f.par >= 0 && f.par < kMcParCount ? mc.par[f.par] : 0.0;
  switch (f.kind) {
    case EMcField::Length:
    case EMcField::Real:
    case EMcField::Angle:
      static_cast<DG::RealEdit*>(item)->SetValue(value);
      break;
    case EMcField::Int:
      static_cast<DG::IntEdit*>(item)->SetValue(McInt(value));
      break;
    case EMcField::PosInt: {
      // A negative number would wrap to a huge one as UInt32, so it is shown as 0.
      const int whole = McInt(value);
      static_cast<DG::PosIntEdit*>(item)->SetValue(whole < 0 ? 0u : UInt32(whole));
      break;
    }
    case EMcField::Popup: {
      auto* popup = static_cast<UC::UC257*>(item);
      // With a mask only the masked bits choose the entry: value 8 under mask 7 with shift 1 gives
      // 0 + 1, entry 1. GetField puts back just those bits, so the 8 survives.
      Int32 shown = f.bits != 0 ? Int32(Flags(value) & f.bits) : McInt(value);
      shown += f.shift;
      // The test comes after the shift because it compares entry numbers, which start at 1, and
      // not stored codes.
      if (f.fallbackTo1 && (shown < 1 || shown > popup->GetItemCount())) shown = 1;
      popup->SetValue(shown);
      break;
    }
    case EMcField::Check: {
      // Without a mask anything but 0 counts as set, so a box can share its parameter with a
      // material chooser and be checked whenever a material index is stored. With a mask all its
      // bits must be set.
      const bool set = f.bits == 0 ? value != 0 : (Flags(value) & f.bits) == f.bits;
      static_cast<DG::CheckBox*>(item)->SetState(f.inverted ? !set : set);
      break;
    }
    case EMcField::Radio: {
      // The button of the highest value whose bits are all set, else the button of 0.
      const SMcRawField* chosen = nullptr;
      // Each button of the group repeats this search, and only the winner selects itself. For mask
      // 9 with buttons 0, 1 and 8, a value of 9 matches both 1 and 8, and 8 wins as the higher.
      for (const SMcRawField& other : kind_->fields) {
        if (other.kind != EMcField::Radio || other.par != f.par || other.bits != f.bits) continue;
        const long long bits = Flags(value) & other.bits;
        const bool matches = other.value == 0 ? chosen == nullptr : (bits & other.value) == other.value;
        if (matches && (chosen == nullptr || other.value > chosen->value)) chosen = &other;
      }
      if (chosen == &f) static_cast<DG::RadioButton*>(item)->Select();
      break;
    }
    case EMcField::Text:
      static_cast<DG::TextEdit*>(item)->SetText(mcdlg::CutUtf8(OptionsUtf8(mc), kTextMax));
      break;
    case EMcField::Material:
      // 0 means no material. The chooser then keeps its old entry, and the guarding check box
      // shows that none is used.
      if (McInt(value) != 0) static_cast<DG::UserControl*>(item)->SetValue(McInt(value));
      break;
    case EMcField::Button:
    case EMcField::Housing:
    case EMcField::Label:
    case EMcField::TypeList:
    case EMcField::ShapeList:
    case EMcField::Message:
      break;
  }
}

// Reads one field back into mc. The caller passes a copy of the held machining, so hidden rows and
// parameters without a row keep their old values.
void CFrameMcRawDlg::GetField(const SMcRawField& f, CFrameMcBase& mc) const {
  const DG::Item* item = GetField(f.item);
  if (f.hidden) return;
  if (f.kind == EMcField::Housing) {
    mc.SetHousing(static_cast<const DG::RealEdit*>(item)->GetValue());
    return;
  }
  if (f.kind == EMcField::TypeList) {
    const XMLItem type = ChosenType(f);
    mc.options = GS::ToUtf16(type.IsEmpty() ? "" : type.GetAttrStr("id"), CC_UTF8);
    return;
  }
  if (f.kind == EMcField::ShapeList) {
    // The entry for an unlisted shape gives k equal to the list size, and a popup value of 0 wraps
    // to a very large k; both fail the test below and store an empty name.
    const std::size_t k = std::size_t(static_cast<const UC::UC257*>(item)->GetValue() - 1);
    mc.options = GS::ToUtf16(k < shapes_.size() ? shapes_[k] : std::string(), CC_UTF8);
    return;
  }
  // Housing has no slot either, so it has to be handled before this return.
  if (f.par < 0) return;
  // A text row's par stands for the options text, so it must leave before par is used as an index
  // below.
  if (f.kind == EMcField::Text) {
    mc.options = GS::ToUtf16(mcdlg::CutUtf8(static_cast<const DG::TextEdit*>(item)->GetText(), kTextMax), CC_UTF8);
    return;
  }
  double& par = mc.par[f.par];
  switch (f.kind) {
    case EMcField::Length:
    case EMcField::Real:
    case EMcField::Angle:
      par = static_cast<const DG::RealEdit*>(item)->GetValue();
      break;
    case EMcField::Int:
      par = static_cast<const DG::IntEdit*>(item)->GetValue();
      break;
    case EMcField::PosInt:
      par = static_cast<const DG::PosIntEdit*>(item)->GetValue();
      break;
    case EMcField::Popup: {
      const auto* popup = static_cast<const UC::UC257*>(item);
      // Undoes the shift of PutField: with shift 1, entry 3 is stored as 2.
      Int32 chosen = popup->GetValue() - f.shift;
      if (f.storeFallback0 && (chosen < 0 || chosen >= popup->GetItemCount())) chosen = 0;
      par = f.bits != 0 ? WithBits(par, f.bits, chosen) : double(chosen);
      break;
    }
    case EMcField::Check: {
      // A check box that guards another field gives its value through that field.
      for (const SMcRawField& other : kind_->fields)
        if (other.guard == f.item) return;
      // Inversion swaps the two states: for an inverted box with mask 4, checked clears the bit
      // and unchecked sets it.
      const bool on = static_cast<const DG::CheckBox*>(item)->IsChecked() != f.inverted;
      par = f.bits == 0 ? (on ? 1.0 : 0.0) : WithBits(par, f.bits, on ? f.bits : 0);
      break;
    }
    case EMcField::Radio:
      // Only the selected button writes, and it replaces the bits of the whole group. With mask 9,
      // choosing value 8 turns 3 into 10: the 1 goes, the 2 belongs to another field and stays.
      if (static_cast<const DG::RadioButton*>(item)->IsSelected()) par = WithBits(par, f.bits, f.value);
      break;
    case EMcField::Material: {
      const auto* guard = f.guard != 0 ? dynamic_cast<const DG::CheckBox*>(GetField(f.guard)) : nullptr;
      // An unchecked guard stores 0, no material, whatever the chooser still shows. Without a
      // guard the chooser's value is stored as it is.
      par = guard == nullptr || guard->IsChecked() ? static_cast<const DG::UserControl*>(item)->GetValue() : 0.0;
      break;
    }
    case EMcField::Text:
    case EMcField::Button:
    case EMcField::Housing:
    case EMcField::Label:
    case EMcField::TypeList:
    case EMcField::ShapeList:
    case EMcField::Message:
      break;
  }
}

// Does nothing on a page without a message row.
void CFrameMcRawDlg::SetMessage(const std::string& text) {
  for (const SMcRawField& f : kind_->fields)
    if (f.kind == EMcField::Message) GetField(f.item)->SetText(text);
}

XMLItem CFrameMcRawDlg::ChosenType(const SMcRawField& list) const {
  // Entry 1 gives -1 and so an empty item; entry 2 gives types_[0].
  const Int32 k = static_cast<const UC::UC257*>(GetField(list.item))->GetValue() - 2;
  return k >= 0 && std::size_t(k) < types_.size() ? types_[std::size_t(k)] : XMLItem();
}

// Copies the attributes of the chosen type into the fields that name them. A field whose attribute
// the type lacks keeps its value, and choosing no type changes nothing.
void CFrameMcRawDlg::FillFromType(const SMcRawField& list) {
  const XMLItem type = ChosenType(list);
  if (type.IsEmpty()) return;
  for (const SMcRawField& f : kind_->fields) {
    if (f.attr == nullptr || f.par < 0) continue;
    const char* value = type.GetAttr(f.attr);
    if (value == nullptr) continue;
    DG::Item* item = GetField(f.item);
    if (f.kind == EMcField::Check) {
      // "mat" checks the material box; the other flags are numbers, on when not 0.
      const bool on = f.guard == 0 && std::string(f.attr) == "mat" ? true : std::atof(value) != 0;
      static_cast<DG::CheckBox*>(item)->SetState(on);
    } else if (f.kind == EMcField::Material) {
      char* end = nullptr;
      const long number = std::strtol(value, &end, 10);
      // The text is an index only if it is a number to its last character: "12" is index 12, while
      // "12 mm" stops at the space and is looked up as a name.
      const Int32 index =
          end != value && *end == '\0' ? Int32(number) : kl::AttrIndexByName(HostAttrType::Material, value);
      static_cast<DG::UserControl*>(item)->SetValue(index);
    } else if (auto* edit = dynamic_cast<DG::RealEdit*>(item)) {
      edit->SetValue(std::atof(value));
    }
    // Marks the parameter as changed, just as if the user had typed the value, so the mask passed
    // on by an edit covers what the type filled in.
    mask_.entry[f.par] = 1.0;
  }
}

// Shows a machining and makes it the state that Cancel returns to. Marks and keys are cleared
// after the fields are filled, so nothing that filling them recorded stays behind.
void CFrameMcRawDlg::ShowMachining(const CFrameMcBase& mc) {
  if (kind_->tenonSideLayout && (Flags(mc.par[12]) & 1) == 0) {
    // The old layout: par6 and par7 are amounts added to the length and the width.
    std::unique_ptr<CFrameMcBase> shown = mc.Clone();
    // A length of 0.05 with an added 0.01 is shown as 0.06. The added amounts are then zeroed,
    // because the page shows par6 and par7 as rotation and housing depth.
    shown->par[3] += shown->par[6];
    shown->par[4] += shown->par[7];
    shown->par[6] = 0;
    shown->par[7] = 0;
    for (const SMcRawField& f : kind_->fields) PutField(f, *shown);
  } else {
    for (const SMcRawField& f : kind_->fields) PutField(f, mc);
  }
  mask_ = CFrameMcMask();
  keys_.clear();
  // Holds the machining as it came, not the converted copy, so FieldChanged can still tell that it
  // had the old layout. When the held machining itself is shown again there is nothing to copy.
  if (&mc != held_.get()) held_ = mc.Clone();
  UpdateRawButtons();
  ApplyEnableRules();
  UpdateLabels();
}

// Turns the page to adding a machining of this code; false means the code belongs to another page.
// A machining already held serves as the pattern, otherwise one is built from the table's
// defaults.
bool CFrameMcRawDlg::SetDefaultMc(int code) {
  if (!IsMcType(code)) return false;
  addMode_ = true;
  if (held_) {
    // On a page for both plank ends, par[0] takes the code asked for, so a held begin machining
    // can be added at the other end.
    if (kind_->TwoCodes()) held_->par[0] = code;
    ShowMachining(*held_);
    return true;
  }
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(code);
  // Sets parameters the page has no field for; no later step would fill them.
  for (const SMcParDefault& d : kind_->hidden) mc->par[d.par] = d.value;
  double length = 0, height = 0, width = 0;
  bool plank = false;
  for (const SMcRawField& f : kind_->fields)
    if (f.adjust != EMcAdjust::None) plank = true;
  // The plank is looked up only if some row adapts its default to it. The first selected plank
  // gives the sizes; with none selected the table's own defaults stay.
  if (plank) {
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
    CFramePlankList planks(env.GetContainer());
    CollectSelectedMcPlanks(planks);
    if (planks.Count() > 0) {
      CFramePlankBody body(planks[0].plank);
      length = body.frame.L;
      height = body.frame.H;
      width = body.frame.W;
    } else {
      plank = false;
    }
  }
  bool noShapes = false;
  for (const SMcRawField& f : kind_->fields) {
    if (f.kind == EMcField::Text) {
      mc->options = GS::ToUtf16(f.textDef, CC_UTF8);
      continue;
    }
    if (f.kind == EMcField::ShapeList) {
      mc->options = GS::ToUtf16(shapes_.empty() ? std::string() : shapes_.front(), CC_UTF8);
      noShapes = shapes_.empty();
      continue;
    }
    // Rows without a slot in par end here, because the lines below index par directly.
    if (f.par < 0 || f.par >= kMcParCount) continue;
    double value = f.def;
    if (plank && f.adjust == EMcAdjust::HalfLength) value = length / 2;
    if (plank && f.adjust == EMcAdjust::HalfHeight) value = height / 2;
    if (plank && f.adjust == EMcAdjust::Height) value = height;
    if (plank && f.adjust == EMcAdjust::HalfWidth) value = width / 2;
    if (f.kind == EMcField::Radio) {
      // Only the default button of a group writes. The masked write leaves the bits of other
      // fields in the same parameter alone.
      if (f.def != 0) mc->par[f.par] = WithBits(mc->par[f.par], f.bits, f.value);
    } else if (f.kind == EMcField::Check && f.bits != 0) {
      // A bit is set when default and inversion differ. An inverted box that is on by default
      // leaves its bit clear, which PutField shows as checked.
      if ((f.def != 0) != f.inverted) mc->par[f.par] = WithBits(mc->par[f.par], f.bits, f.bits);
    } else if (f.bits != 0) {
      mc->par[f.par] = WithBits(mc->par[f.par], f.bits, McInt(value));
    } else if (f.kind != EMcField::Material) {
      mc->par[f.par] = value;
    }
  }
  ShowMachining(*mc);
  // Comes after ShowMachining, since showing the shape field writes a message of its own that this
  // one must replace.
  if (noShapes) SetMessage(kNoShapes);
  return true;
}

// Leaves add mode. If the selection has no machining of this page's codes, the fields and the held
// machining stay as they were.
void CFrameMcRawDlg::ShowSelection(const SMcSelection& selection) {
  addMode_ = false;
  if (selection.machining != nullptr && IsMcType(selection.machining->TypeCode())) {
    ShowMachining(*selection.machining);
    return;
  }
  UpdateRawButtons();
  ApplyEnableRules();
}

// Starts from a copy of the held machining so that values without a field are kept; null if
// nothing has been shown yet.
std::unique_ptr<CFrameMcBase> CFrameMcRawDlg::BuildFromFields() const {
  if (!held_) return nullptr;
  std::unique_ptr<CFrameMcBase> mc = held_->Clone();
  // Must come before the fields are read: a text, type or shape row writes the options anew, and
  // clearing afterwards would lose that.
  if (kind_->options == EMcOptionsRule::Empty) mc->options.clear();
  for (const SMcRawField& f : kind_->fields) GetField(f, *mc);
  // The fields always show the new layout, so the result has to carry its bit or it would be read
  // as the old one next time.
  if (kind_->tenonSideLayout) mc->par[12] = WithBits(mc->par[12], 1, 1);
  return mc;
}

// Adding puts the whole machining on the selected planks and needs neither mask nor keys; editing
// passes both along with the selected rows. With no rows selected it ends without a refresh.
void CFrameMcRawDlg::ApplyRawMachining(CFrameMcToolPalette& palette, const CFrameMcBase& mc, const CFrameMcMask& mask,
                                       const CFrameMcKeySet* keys, bool addMode) {
  if (addMode) {
    AddMcToSelectedPlanks(palette.Services(), mc);
  } else {
    const std::vector<const SMcRow*> rows = palette.GetSelectedRows(EMcRowOrder::Plank);
    if (rows.empty()) return;
    EditMcRows(palette.Services(), rows, mc, mask, keys);
  }
  palette.RefreshFromSelection(nullptr);
}

void CFrameMcRawDlg::BuildMachining() {
  const std::unique_ptr<CFrameMcBase> mc = BuildFromFields();
  if (!mc) return;
  ApplyRawMachining(Palette(), *mc, mask_, UsesKeys() ? &keys_ : nullptr, addMode_);
}

void CFrameMcRawDlg::DoCommand(Int32 item) {
  try {
    if (item == kApply) {
      BuildMachining();
    } else if (item == kCancel) {
      // ShowMachining still sees the old add mode here; the updates at the end of this method set
      // the button text for edit mode.
      if (held_) ShowMachining(*held_);
      addMode_ = false;
    }
  } catch (const std::exception& e) {
    Services().AlertException(e);
  }
  UpdateRawButtons();
  ApplyEnableRules();
  UpdateLabels();
}

void CFrameMcRawDlg::EnableItems(bool enabled) {
  // The base class goes first, since it deals with the items as a whole; the rules below then
  // switch off those that must stay off.
  CFrameMcChildDlg::EnableItems(enabled);
  if (!enabled) return;
  UpdateRawButtons();
  ApplyEnableRules();
}

// Records which parameters the user changed and refreshes what depends on them. Housing and type
// rows act before the test on par, as a housing row has no slot.
void CFrameMcRawDlg::FieldChanged(DG::Item* source) {
  for (const SMcRawField& f : kind_->fields) {
    if (f.item != source->GetId()) continue;
    if (f.kind == EMcField::Housing) AddHousingKey(keys_);
    if (f.kind == EMcField::TypeList) FillFromType(f);
    if (f.par < 0 || f.hidden) continue;
    double& entry = mask_.entry[f.par];
    // Masked fields collect their bits: changing the boxes for 2 and 8 of one parameter leaves 10
    // in its entry. A field that owns its whole parameter marks it with 1.
    entry = f.bits != 0 ? double(Flags(entry) | f.bits) : 1.0;
    if (kind_->tenonSideLayout && (f.par == 3 || f.par == 4 || f.par == 6 || f.par == 7)) {
      // The written machining has the layout bit; when the shown one had not, its
      // length and width are shown with the added amounts, so all four go together
      // and no old amount is read as rotation or housing.
      mask_.entry[12] = double(Flags(mask_.entry[12]) | 1);
      if (held_ && (Flags(held_->par[12]) & 1) == 0)
        for (int par : {3, 4, 6, 7}) mask_.entry[par] = 1.0;
    }
  }
  UpdateRawButtons();
  ApplyEnableRules();
  UpdateLabels();
}

void CFrameMcRawDlg::UpdateRawButtons() {
  const std::vector<std::string> texts = mcdlg::CommaTokens(Services().Str(kStrAddEdit));
  const std::vector<std::string> english = mcdlg::CommaTokens(kAddEditEnglish);
  // Falls back to the English pair if the text has fewer than two entries, so both indexes below
  // exist.
  const std::vector<std::string>& use = texts.size() >= 2 ? texts : english;
  apply_->SetText(use[addMode_ ? 0 : 1]);
  bool changed = addMode_ || !keys_.empty();
  // The loop includes kOptions itself, so a change to the options text alone also enables Cancel.
  for (int i = 0; i <= CFrameMcMask::kOptions; ++i) changed = changed || mask_.Selects(i);
  cancel_->SetStatus(changed && apply_->IsEnabled());
}

// Sets the status of items from the table. For one row the guard rule comes last and decides over
// the lock. A guard whose own status is changed here must stand earlier in the table than the row
// it guards.
void CFrameMcRawDlg::ApplyEnableRules() {
  for (const SMcRawField& f : kind_->fields) {
    DG::Item* item = GetField(f.item);
    if (f.disabled || f.hidden) item->SetStatus(false);
    // The Apply button's status tells whether the page is enabled; without this test an unlocked
    // field would be switched on in a disabled page.
    if (f.attrLocks && apply_->IsEnabled()) {
      bool locked = false;
      for (const SMcRawField& list : kind_->fields)
        if (list.kind == EMcField::TypeList && ChosenType(list).GetAttr(f.attr) != nullptr) locked = true;
      item->SetStatus(!locked);
    }
    if (f.guard != 0)
      if (const auto* guard = dynamic_cast<const DG::CheckBox*>(GetField(f.guard)))
        item->SetStatus(guard->IsChecked() && guard->IsEnabled());
  }
}
