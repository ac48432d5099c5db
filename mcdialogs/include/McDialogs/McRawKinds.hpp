// The machining kinds as the machining palette sees them: one table keyed by the
// type code (McCode) that says whether the kind is offered by "Add new single:"
// (and where in its popup) and which raw page edits it; and one field table per
// raw page: what each dialog item holds, its kind and range, its default, the mask
// entry and bits a change sets. One page class (CFrameMcRawDlg) shows, builds and
// copies every kind from these tables.
#pragma once
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "Plank/McBase.hpp"

enum class EMcField : unsigned char {
  Length,    // DG::LengthEdit, the parameter as it is (metres)
  Real,      // DG::RealEdit
  Angle,     // DG::AngleEdit, the parameter as it is (degrees)
  Int,       // DG::IntEdit: a signed whole number, truncated toward zero
  PosInt,    // DG::PosIntEdit: a whole number from 0 up
  Popup,     // UC::UC257 with values from 1
  Check,     // DG::CheckBox: the parameter not 0, or its bits set
  Radio,     // DG::RadioButton: the parameter's bits equal to the button's value
  Text,      // DG::TextEdit: the options text, UTF-8, at most 255 bytes
  Material,  // a material chooser the host fills (value = attribute index)
  Button,    // a button of the page without parameter
  Housing,   // DG::LengthEdit: the option "housing" of the options text (copied by key)
  Label,     // a label whose text is the entry of a main text the guard popup chooses
  TypeList,  // UC::UC257: "Custom" (main text `str`), then the types below the data
             // file's node `entries` that have a "name" and an "id"; holds the type's id
             // in the options text, and a choice fills the fields named by `attr`
  ShapeList, // UC::UC257: the cut shapes' library parts (McCutShapes.hpp), then "Unknown"
             // (main text `str`); holds the chosen part's file name in the options text
  Message,   // DG::LeftText: the page's message line, written by the page itself
};

// Where a popup's entries come from.
enum class EMcList : unsigned char {
  None,
  FourSides,  // "Top", "Front", "Bottom", "Back" (main text 93)
  SixSides,   // all six sides of main text 93
  Entries,    // the field's own comma-separated entries
  MainStr,    // entries of a main text, from `first` (0-based), `count` of them (0: all)
};

// A default taken from the first selected plank when one is selected.
enum class EMcAdjust : unsigned char { None, HalfLength, HalfHeight, Height, HalfWidth };

constexpr int kMcOptionsPar = 16;  // a field's `par` that stands for the options text

struct SMcRawField {
  short item = 0;
  EMcField kind = EMcField::Length;
  int par = -1;  // 0..15, kMcOptionsPar, -1 none
  double min = 0, max = 0;
  double def = 0;
  const char* label = "";
  // Check, Radio, Popup of a flags parameter: the bits the field owns (0: the whole value).
  unsigned bits = 0;
  unsigned value = 0;  // Radio: the bits' value of this button
  EMcList list = EMcList::None;
  const char* entries = nullptr;
  Int32 str = 0;
  int first = 0, count = 0;
  int shift = 0;             // Popup: 1 for a zero-based code shown as code + 1
  bool fallbackTo1 = false;  // Popup: a value outside the entries shows entry 1
  EMcAdjust adjust = EMcAdjust::None;
  short guard = 0;  // the check box whose state enables this field and gives it 0 when clear
  const char* textDef = "";
  bool disabled = false;        // never enabled
  bool hidden = false;          // hidden, never read or written
  bool inverted = false;        // Check: checked when the bits are clear
  bool storeFallback0 = false;  // Popup: a chosen code outside the entries is stored as 0
  // The type attribute that fills this field when a type is chosen (TypeList), and
  // whether a type that has it disables the field.
  const char* attr = nullptr;
  bool attrLocks = false;
};

struct SMcParDefault {
  int par;
  double value;
};

enum class EMcOptionsRule : unsigned char { Copied, Empty };

struct SMcRawKind {
  const char* className = "";
  Int32 offset = 0;  // dialog resource: language base + offset
  const char* title = "";
  int codes[2] = {0, 0};  // one code, or a begin and an end code
  std::vector<SMcRawField> fields;
  EMcOptionsRule options = EMcOptionsRule::Copied;  // a Text field of kMcOptionsPar writes the text
  std::vector<SMcParDefault> hidden;                // defaults of parameters the page does not show
  // Joint to side: par12 bit 0 tells the layout; a machining without it shows its
  // length and width with the added amounts, and a change of those four fields
  // writes all four and the bit.
  bool tenonSideLayout = false;

  bool Serves(int code) const { return code != 0 && (code == codes[0] || code == codes[1]); }
  bool TwoCodes() const { return codes[1] != 0; }
};

// Every raw page, in dialog-offset order.
const std::vector<SMcRawKind>& McRawKinds();
// The page that edits the code, or null (such codes leave the section empty).
const SMcRawKind* FindMcRawKind(int code);

// The codes "Add new single:" offers, in popup order.
std::vector<int> GetAddableMcTypes();
