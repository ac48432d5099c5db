// The tables of the raw pages: one row per machining code, one field table per page.
#include "McDialogs/McRawKinds.hpp"

namespace {

// --- field makers: one line per dialog item --------------------------------------------
SMcRawField Num(EMcField kind, short item, int par, double min, double max, double def, const char* label) {
  // The other makers build on this one and set only what differs. Members not named here keep the
  // defaults of SMcRawField.
  SMcRawField f;
  f.item = item;
  f.kind = kind;
  f.par = par;
  f.min = min;
  f.max = max;
  f.def = def;
  f.label = label;
  return f;
}
SMcRawField Len(short item, int par, double min, double max, double def, const char* label) {
  return Num(EMcField::Length, item, par, min, max, def, label);
}
SMcRawField Ang(short item, int par, double min, double max, double def, const char* label) {
  return Num(EMcField::Angle, item, par, min, max, def, label);
}
SMcRawField Whole(short item, int par, double min, double max, double def, const char* label) {
  // A range that goes below 0 needs the signed edit, since the constructor casts the limits of a
  // PosInt row to UInt32. Minimum -9999 gives Int, minimum 1 gives PosInt.
  return Num(min < 0 ? EMcField::Int : EMcField::PosInt, item, par, min, max, def, label);
}
SMcRawField Adjusted(SMcRawField f, EMcAdjust adjust) {
  // The row's own default stays as the fallback that SetDefaultMc uses when no plank is selected.
  f.adjust = adjust;
  return f;
}
SMcRawField Popup(short item, int par, EMcList list, double def, const char* label, bool fallbackTo1 = false) {
  // The range is 0 to 0 because a popup is limited by its entries; the constructor sets no range
  // for it.
  SMcRawField f = Num(EMcField::Popup, item, par, 0, 0, def, label);
  f.list = list;
  f.fallbackTo1 = fallbackTo1;
  return f;
}
// A zero-based code from a list of entries, shown as code + 1.
SMcRawField CodePopup(short item, int par, const char* entries, const char* label) {
  SMcRawField f = Popup(item, par, EMcList::Entries, 0, label);
  f.entries = entries;
  // Code 0 is shown as entry 1; GetField subtracts the shift again, so entry 3 is stored as 2.
  f.shift = 1;
  return f;
}
// A code shown as it is (values from 1) from a list of entries.
SMcRawField CodePopupPlain(short item, int par, const char* entries, double def, const char* label) {
  SMcRawField f = Popup(item, par, EMcList::Entries, def, label);
  f.entries = entries;
  return f;
}
SMcRawField StrPopup(short item, int par, Int32 str, int first, int count, const char* label) {
  // first and count pick tokens of the main text: 2 and 1 take just the third token, 0 and 0 take
  // them all.
  SMcRawField f = Popup(item, par, EMcList::MainStr, 0, label);
  f.str = str;
  f.first = first;
  f.count = count;
  f.shift = 1;
  return f;
}
// A code shown as it is (values from 1) from entries of a main text.
SMcRawField StrPopupPlain(short item, int par, Int32 str, int first, int count, double def, const char* label,
                          bool fallbackTo1 = false) {
  SMcRawField f = Popup(item, par, EMcList::MainStr, def, label, fallbackTo1);
  f.str = str;
  f.first = first;
  f.count = count;
  return f;
}
// The groove type: a zero-based code of main text 153; a choice outside it is stored as 0.
SMcRawField GrooveType(short item, int par, const char* label) {
  SMcRawField f = StrPopupPlain(item, par, 153, 0, 0, 0, label);
  f.shift = 1;
  // The check is made on the code after the shift is taken off: with 4 entries 0 to 3 are kept and
  // anything else becomes 0.
  f.storeFallback0 = true;
  return f;
}
SMcRawField Bits(SMcRawField f, unsigned bits) {
  // Limits a field to some bits of its parameter, so that other rows can use the remaining ones.
  f.bits = bits;
  return f;
}
SMcRawField Check(short item, int par, unsigned bits, double def, const char* label) {
  SMcRawField f = Num(EMcField::Check, item, par, 0, 1, def, label);
  // With bits 0 the box owns the whole parameter and stores 1 or 0; otherwise it sets or clears
  // its bits and leaves the rest.
  f.bits = bits;
  return f;
}
SMcRawField Radio(short item, int par, unsigned bits, unsigned value, bool def, const char* label) {
  SMcRawField f = Num(EMcField::Radio, item, par, 0, 1, def ? 1 : 0, label);
  // bits is the mask of the whole group and must be the same for all its buttons, together with
  // par, or they fall into separate groups. value is what this button stores under the mask and
  // may be 0.
  f.bits = bits;
  f.value = value;
  return f;
}
SMcRawField Text(short item, const char* def, const char* label) {
  // kMcOptionsPar sends the value to the options text instead of a number in par.
  SMcRawField f = Num(EMcField::Text, item, kMcOptionsPar, 0, 255, 0, label);
  f.textDef = def;
  return f;
}
SMcRawField Inverted(SMcRawField f) {
  f.inverted = true;
  return f;
}
SMcRawField Housing(short item, const char* label) {
  // No slot in par: the dialog reads and writes this value through GetHousing and SetHousing, and
  // a change is recorded as a key instead of a mask entry.
  SMcRawField f = Num(EMcField::Housing, item, -1, 0, 100, 0, label);
  return f;
}
// A label that reads entry 0 of the main text while the guard popup shows 1, else entry 1.
SMcRawField SwitchLabel(short item, Int32 str, short guard) {
  SMcRawField f = Num(EMcField::Label, item, -1, 0, 0, 0, "");
  f.str = str;
  f.guard = guard;
  return f;
}
SMcRawField Hidden(SMcRawField f) {
  f.hidden = true;
  // Without a parameter no default is written for the row either; its item exists but takes no
  // part in the data.
  f.par = -1;
  return f;
}
SMcRawField Attr(SMcRawField f, const char* attr, bool locks) {
  // attr names the XML attribute that fills the field when a type is chosen. With locks the field
  // is also disabled for as long as the chosen type has that attribute.
  f.attr = attr;
  f.attrLocks = locks;
  return f;
}
SMcRawField TypeList(short item, Int32 str, const char* path, const char* label) {
  SMcRawField f = Num(EMcField::TypeList, item, kMcOptionsPar, 0, 0, 1, label);
  f.str = str;
  // Here entries holds the path of the XML node whose children are the types, not a list of popup
  // texts as for a code popup.
  f.entries = path;
  return f;
}
SMcRawField Material(short item, int par, short guard) {
  SMcRawField f = Num(EMcField::Material, item, par, 0, 0, 0, "");
  // guard is the item number of the check box that switches the chooser on; while the box is
  // unchecked GetField stores 0.
  f.guard = guard;
  return f;
}

SMcRawField ShapeList(short item, Int32 str, const char* label) {
  SMcRawField f = Num(EMcField::ShapeList, item, kMcOptionsPar, 0, 0, 1, label);
  // str is the text of the extra last entry, shown for a shape that is not in the list.
  f.str = str;
  return f;
}
SMcRawField Message(short item) { return Num(EMcField::Message, item, -1, 0, 0, 0, ""); }
SMcRawField NeverEnabled(short item, const char* label) {
  SMcRawField f = Num(EMcField::Button, item, -1, 0, 0, 0, label);
  // ApplyEnableRules switches the item off again on each pass, so enabling the page does not bring
  // it to life.
  f.disabled = true;
  return f;
}

SMcRawKind Page(const char* className, Int32 offset, const char* title, int code, int endCode,
                std::vector<SMcRawField> fields, EMcOptionsRule options = EMcOptionsRule::Copied,
                std::vector<SMcParDefault> hidden = {}, bool tenonSideLayout = false) {
  // Puts the parts of one page together. A code pair serves the begin and the end of a plank; an
  // end code of 0 marks a page with a single code. hidden lists values for new machinings that no
  // field shows.
  SMcRawKind kind;
  kind.className = className;
  kind.offset = offset;
  kind.title = title;
  kind.codes[0] = code;
  kind.codes[1] = endCode;
  kind.fields = std::move(fields);
  kind.options = options;
  kind.hidden = std::move(hidden);
  kind.tenonSideLayout = tenonSideLayout;
  return kind;
}

// Builds the pages in one go. In a number row the arguments are dialog item, parameter, minimum,
// maximum and default. Parameters often run in another order than the items, so match them by the
// second argument and not by their position.
std::vector<SMcRawKind> BuildKinds() {
  std::vector<SMcRawKind> k;
  k.push_back(Page("CFrameMcRawCutOldDlg", 60, "Angled obsolete", 100, 200,
                   {Ang(4, 1, -89, 89, 0, "Angle top:"), Len(6, 3, 0, 100, 0, "Straight:"),
                    Ang(8, 2, -89, 89, 30, "Angle side:"), Len(10, 4, 0, 100, 0, "Straight:")}));
  k.push_back(
      Page("CFrameMcRawCutDlg", 61, "Angled", 101, 201,
           {Ang(4, 1, 1, 179, 60, "Angle:"), Ang(6, 2, 1, 179, 90, "Tilt angle:"), Len(8, 3, -999, 999, 0, "Anchor-X:"),
            Len(10, 4, -999, 999, 0, "Anchor-Y:"), Len(12, 5, -999, 999, 0, "Anchor-Z:")}));
  // Label 15 follows the type popup, item 4: type 1 gives the first entry of text 9, any other
  // type the second.
  k.push_back(
      Page("CFrameMcRawOldTenonEndDlg", 62, "Tenon", 110, 210,
           {StrPopupPlain(4, 8, 8, 0, 2, 1, "Type:"), Len(6, 1, 0, 100, 0.05, "Tenon length:"),
            Ang(8, 6, 0, 100, 0, "Angle top:"), Ang(10, 7, 0, 100, 0, "Tilt angle:"),
            Len(12, 2, 0, 100, 0.01, "Border top:"), Len(14, 3, 0, 100, 0.01, "Border bot:"), SwitchLabel(15, 9, 4),
            Len(16, 4, 0, 100, 0.01, "Border sides:"), Len(18, 5, 0, 100, 0.0225, "Rounding-r:"),
            Ang(20, 11, 0, 100, 6, "Tenon/dovetail widening angle:")}));
  // The options are cleared before the fields are read, then the accessory id row writes its text
  // into them.
  k.push_back(Page("CFrameMcRawHiddenShoeDlg", 63, "Hidden balk", 111, 211,
                   {Len(4, 1, 0, 100, 0.05, "Plate width:"), Len(6, 2, 0, 100, 0.1, "Plate height:"),
                    Len(8, 3, 0, 100, 0.005, "Plate depth:"), Len(10, 4, 0, 100, 0.1, "Groove depth:"),
                    Len(12, 5, 0, 100, 0.008, "Groove width:"), Len(14, 6, -100, 100, 0.05, "Topmost drill:"),
                    Len(16, 7, 0, 100, 0.08, "Drill from end:"), Len(18, 8, 0, 100, 0.01, "Drill diameter:"),
                    Len(20, 9, 0, 100, 0.04, "Drill spacing:"), Whole(22, 10, 0, 100, 3, "Drill count:"),
                    Text(24, "", "Joint acc id:"), Popup(26, 11, EMcList::FourSides, 1, "Anchor side:", true),
                    Len(28, 12, 0, 100, 0, "2nd row drill:")},
                   EMcOptionsRule::Empty));
  // On a selected plank 4 long and 0.2 high a new groove starts as a line at X 2 from Y 0 to Y
  // 0.2, as both X values take half the length and Y2 the height. Without a plank the defaults in
  // the rows apply.
  k.push_back(Page(
      "CFrameMcRawGroDlg", 64, "Gro", 301, 0,
      {Adjusted(Len(4, 1, -100, 100, 0.1, "X1:"), EMcAdjust::HalfLength), Len(6, 2, -100, 100, 0, "Y1:"),
       Adjusted(Len(8, 3, -100, 100, 0.1, "X2:"), EMcAdjust::HalfLength),
       Adjusted(Len(10, 4, -100, 100, 1.0, "Y2:"), EMcAdjust::Height), Len(12, 5, -100, 100, 0.05, "Groove depth:"),
       Len(14, 6, 0, 100, 0.1, "Groove width:"), Ang(16, 7, -90, 90, 0, "Angle cross:"),
       Ang(18, 9, -90, 90, 0, "Angle length:"), Popup(20, 8, EMcList::SixSides, 2, "Side:"),
       GrooveType(22, 10, "Type:"), Check(23, 11, 1, 0, "Sparvik manages")}));
  // Depth is parameter 4 and the diameter parameter 3, the reverse of their order on the page. On
  // a plank 4 long and 0.2 high a new drill starts at X 2, Y 0.1.
  k.push_back(
      Page("CFrameMcRawDrillDlg", 65, "Drill", 302, 0,
           {Adjusted(Len(4, 1, -100, 100, 0.1, "X:"), EMcAdjust::HalfLength),
            Adjusted(Len(6, 2, -100, 100, 0.05, "Y:"), EMcAdjust::HalfHeight), Len(8, 4, -100, 100, 0, "Depth:"),
            Len(10, 3, 0, 100, 0.01, "Drill diameter:"), Popup(12, 5, EMcList::SixSides, 2, "Side:")}));
  // Four boxes share parameter 10 with the bits 2, 4, 8 and 1. "Line" is inverted, so the defaults
  // give 0 and still show it checked; checking "Show only in 3D" then makes the value 8, and
  // unchecking "Line" makes it 12.
  k.push_back(Page("CFrameMcRawMarkingDlg", 66, "Marking", 303, 0,
                   {Adjusted(Len(4, 1, -100, 100, 0.1, "X1:"), EMcAdjust::HalfLength), Len(6, 2, -100, 100, 0, "Y1:"),
                    Adjusted(Len(8, 3, -100, 100, 0.1, "X2:"), EMcAdjust::HalfLength),
                    Adjusted(Len(10, 4, -100, 100, 0, "Y2:"), EMcAdjust::Height),
                    StrPopupPlain(12, 5, 127, 0, 0, 2, "Text X-pos:", true),
                    StrPopupPlain(14, 6, 128, 0, 0, 2, "Text Y-pos:", true), Text(16, "", "Text:"),
                    Num(EMcField::Real, 18, 7, 0, 100, 0, "Font size:"), Popup(20, 8, EMcList::SixSides, 2, "Side:"),
                    Check(21, 10, 2, 0, "Text parallel with line"), Inverted(Check(22, 10, 4, 1, "Line")),
                    Check(23, 10, 8, 0, "Show only in 3D"), Check(24, 10, 1, 0, "Sparvik manages")},
                   EMcOptionsRule::Empty));
  // A chosen type fills the rows that have an attribute. Height, thickness, inside and both sides
  // are then locked, while Y position, width and material stay open to change. Box 19 and chooser
  // 20 share parameter 9: the box only guards, and the chooser writes the index or 0.
  k.push_back(
      Page("CFrameMcRawReinforceDlg", 69, "Reinforcement", 304, 0,
           {TypeList(4, 131, "settings/reinforcements", "Type:"), Len(6, 1, -100, 100, 0.1, "X-Pos:"),
            Attr(Len(8, 2, 0, 100, 0.05, "Y-Pos:"), "ymid", false),
            Attr(Len(10, 3, 0, 100, 0.5, "Width (0=full):"), "width", false),
            Attr(Adjusted(Len(12, 4, 0, 100, 0.2, "Height:"), EMcAdjust::Height), "height", true),
            Attr(Len(14, 5, 0, 100, 0.01, "Thickness:"), "thickness", true),
            Attr(Check(15, 8, 0, 0, "Inside the plank"), "inside", true), Popup(17, 6, EMcList::SixSides, 2, "Side:"),
            Attr(Check(18, 7, 0, 1, "On both sides"), "bothsides", true),
            Attr(Check(19, 9, 0, 0, "Material:"), "mat", false), Attr(Material(20, 9, 19), "mat", false),
            Check(21, 11, 1, 0, "Sparvik manages")},
           EMcOptionsRule::Empty));
  // New machinings get parameter 12 = 1, the bit of the new layout, in which 6 is the rotation and
  // 7 the housing depth. Without that bit ShowMachining would add 6 and 7 to length and width and
  // show both as 0. The last argument turns this handling on.
  k.push_back(Page(
      "CFrameMcRawTenonSideDlg", 67, "Tenon to side", 400, 0,
      {StrPopupPlain(4, 10, 8, 0, 2, 1, "Type:"), Popup(6, 9, EMcList::SixSides, 2, "Side:"),
       Adjusted(Len(8, 1, -100, 100, 0.1, "Position:"), EMcAdjust::HalfLength), Len(10, 2, -100, 100, 0.05, "Bottom:"),
       Adjusted(Len(12, 3, 0, 100, 0.05, "Tenon len:"), EMcAdjust::HalfWidth),
       Len(14, 8, 0, 100, 0.0225, "Rounding-r:"), Len(16, 4, 0, 100, 0.1, "Tenon width:"),
       Len(18, 5, 0, 100, 0.1, "Tenon height:"), Ang(20, 6, -360, 360, 0, "Rotation angle:"),
       Ang(22, 11, -90, 90, 0, "Tenon/dovetail widening angle:"), Len(24, 7, 0, 100, 0, "Housing depth:")},
      EMcOptionsRule::Copied, {{12, 1}}, true));
  // The cuts are plain lengths with their own defaults; just the position adapts to the selected
  // plank, at half its length.
  k.push_back(Page("CFrameMcRawNarrowDlg", 68, "Balk narrowing", 401, 0,
                   {Adjusted(Len(4, 1, -100, 100, 0.1, "Position:"), EMcAdjust::HalfLength),
                    Len(6, 2, 0, 100, 0.1, "Length:"), Len(8, 3, 0, 100, 0.01, "Cut top:"),
                    Len(10, 4, 0, 100, 0.01, "Cut bottom:"), Len(12, 5, 0, 100, 0.01, "Cut sides:")}));
  // The last popup takes all of text 145 and stores a zero-based code, while the side popup stores
  // its entry number as it is.
  k.push_back(
      Page("CFrameMcRawSawDlg", 70, "Sawing", 305, 0,
           {Popup(4, 1, EMcList::FourSides, 0, "Side:"), Len(6, 2, -100, 100, 0, "X-Pos:"),
            Len(8, 3, 0, 100, 0, "Length:"), Len(10, 4, -100, 100, 0, "A:"), Len(12, 5, -100, 100, 0, "B:"),
            Ang(14, 6, -179, 179, 30, "C:"), Ang(16, 7, -179, 179, 30, "D:"), StrPopup(19, 8, 145, 0, 0, "Sides:")}));
  // The one page with a housing row, hence the one whose edits pass keys. Item 30 has no parameter
  // number; the 13 other fields use parameters 1 to 13.
  k.push_back(Page("CFrameMcRawTenonMortEndDlg", 71, "Tenon new", 112, 212,
                   {StrPopupPlain(4, 7, 134, 0, 4, 1, "Type:"), Popup(6, 6, EMcList::FourSides, 3, "Anchor side:"),
                    Ang(8, 1, 1, 179, 90, "Angle:"), Ang(10, 2, 1, 179, 90, "Bevel:"),
                    Len(12, 3, -100, 100, 0.05, "Anchor-X:"), Len(14, 4, -100, 100, 0, "Anchor-Y:"),
                    Len(16, 5, -100, 100, 0.05, "Anchor-Z:"), Ang(18, 8, -360, 360, 0, "Rot angle:"),
                    Len(20, 9, 0, 100, 0.05, "Length/Depth:"), Len(22, 10, 0, 100, 0.1, "Width:"),
                    Len(24, 11, 0, 100, 0.1, "Height:"), Len(26, 12, 0, 100, 0.0225, "Rounding r:"),
                    Ang(28, 13, -89, 89, 0, "Tenon/dovetail widening angle:"), Housing(30, "Housing depth:")}));
  // The joint type uses just the lowest three bits of parameter 7 and offers a single entry, the
  // third token of text 29. Parameters 5 and 6 have no field: a new joint gets 0.012 and 2, an
  // edited one keeps what it had.
  k.push_back(Page("CFrameMcRawJointDlg", 72, "Joint", 113, 213,
                   {Popup(4, 1, EMcList::FourSides, 1, "Side:", true), Len(6, 3, -9999, 9999, 0.5, "A:"),
                    Len(8, 4, -9999, 9999, 0.05, "B:"), Bits(StrPopup(11, 7, 29, 2, 1, "Joint type:"), 7),
                    Len(13, 2, -9999, 9999, 0, "Anchor-X:")},
                   EMcOptionsRule::Copied, {{5, 0.012}, {6, 2}}));
  // The left angle and bevel are parameters 6 and 7 and the right ones 4 and 5, although the left
  // pair stands first on the page.
  k.push_back(Page("CFrameMcRawVCutDlg", 73, "VCut", 114, 214,
                   {Len(4, 2, -9999, 9999, 0.1, "Anchor-X:"), Len(6, 3, -9999, 9999, 0, "Anchor-Y:"),
                    Ang(8, 6, -179, 179, 90, "Angle L:"), Ang(10, 7, -179, 179, 30, "Bevel L:"),
                    Ang(12, 4, -179, 179, 90, "Angle R:"), Ang(14, 5, -179, 179, 60, "Bevel R:"),
                    Popup(16, 1, EMcList::FourSides, 3, "Side:", true)}));
  // Parameter 9 packs two boxes: 1 for both sides and 2 for the other. The defaults give 1, and
  // checking the second box as well gives 3. Columns and rows start at 1, so an empty group cannot
  // be entered.
  k.push_back(Page(
      "CFrameMcRawNailGroupDlg", 74, "NailGroup", 306, 0,
      {Len(4, 1, -9999, 9999, 0.1, "Anchor X:"), Len(6, 2, -9999, 9999, 0.01, "Anchor Y:"),
       Whole(8, 3, 1, 9999, 1, "Columns:"), Whole(10, 4, 1, 9999, 3, "Rows:"), Ang(12, 5, -360, 360, 0, "Angle X:"),
       Ang(14, 6, -360, 360, 90, "Angle Y:"), Popup(16, 10, EMcList::SixSides, 2, "Side:"),
       Len(18, 7, -9999, 9999, 0.05, "Spacing X:"), Len(20, 8, -9999, 9999, 0.05, "Spacing Y:"),
       Check(21, 9, 1, 1, "Both sides"), Check(22, 9, 2, 0, "Sparvik manages")},
      EMcOptionsRule::Empty));
  // The two boxes work as on the nail group page but sit in parameter 6. Parameter 7 is the side,
  // so these numbers cannot be carried over from one page to the other.
  k.push_back(
      Page("CFrameMcRawNailLineDlg", 75, "NailLine", 307, 0,
           {Len(4, 1, -9999, 9999, 0.1, "X1:"), Len(6, 2, -9999, 9999, 0.01, "Y1:"), Len(8, 3, -9999, 9999, 0.5, "X2:"),
            Len(10, 4, -9999, 9999, 0.01, "Y2:"), Len(12, 5, -9999, 9999, 0.05, "Spacing:"),
            Popup(14, 7, EMcList::SixSides, 2, "Side:"), Check(15, 6, 1, 1, "Both sides"),
            Check(16, 6, 2, 0, "Sparvik manages"), Whole(18, 8, 0, 9999, 0, "Forced nail gun:")},
           EMcOptionsRule::Empty));
  // Parameter 1 holds three settings: mask 9 for begin, end or both (0, 1, 8), mask 2 for outside
  // or inside, and bit 4 for the extension over the top. Both ends, inside and extended make 8 + 2
  // + 4 = 14. Button 22 stands apart from 7 and 8 but joins them through the same mask.
  k.push_back(
      Page("CFrameMcRawBalkshoeDlg", 76, "Balk shoe", 1000, 0,
           {Text(4, "SHOE01", "Type:"), Popup(6, 2, EMcList::FourSides, 3, "Side:", true),
            Radio(7, 1, 9, 0, true, "To begin"), Radio(8, 1, 9, 1, false, "To end"),
            Len(10, 3, 0.001, 100, 0.003, "Metal thickness:"), Len(12, 4, 0, 100, 0, "Height (0=automatic):"),
            Len(14, 5, 0, 100, 0, "Length bottom (0=automatic):"), Len(16, 6, 0, 100, 0, "Length sides (0=automatic):"),
            Check(17, 7, 0, 0, "Material:"), Material(18, 7, 17), Radio(19, 1, 2, 0, true, "Extend outside"),
            Radio(20, 1, 2, 2, false, "Extend inside"), Check(21, 1, 4, 0, "Extend over connecting piece's top"),
            Radio(22, 1, 9, 8, false, "Both ends"), Len(24, 8, 0, 100, 0, "Width (0=auto):"),
            Len(26, 9, -100, 100, 0, "Move R:")},
           EMcOptionsRule::Empty));
  // Item 10 has no parameter; its row makes the constructor create the item and hide it. Depth and
  // arc radius are therefore parameters 5 and 6 with no number left out between them.
  k.push_back(Page(
      "CFrameMcRawLogRoundingDlg", 77, "Log Rounding", 902, 0,
      {Len(4, 3, -9999, 9999, 0.1, "X1:"), Len(6, 4, -9999, 9999, 0.5, "X2:"), Len(8, 5, -9999, 9999, 0.02, "Depth:"),
       Hidden(Len(10, -1, -9999, 9999, 0, "")), Len(12, 6, -9999, 9999, 0, "Arc radius:"),
       Popup(14, 1, EMcList::SixSides, 3, "Side:"), StrPopupPlain(16, 2, 307, 0, 0, 1, "Subtype:")},
      EMcOptionsRule::Empty));
  // The shape list writes the chosen file name to the options, and message row 14 reports a name
  // that is not loaded or an empty list. The shape row replaces the options on reading, even
  // though this page copies them.
  k.push_back(Page("CFrameMcRawCutShapeDlg", 78, "Cutshape", 903, 0,
                   {Popup(4, 1, EMcList::SixSides, 1, "Side:"), CodePopupPlain(6, 2, "1,2,3,4", 1, "Edge:"),
                    Len(8, 3, -9999, 9999, 0.1, "X:"), NeverEnabled(9, "Center"),
                    Len(11, 4, -9999, 9999, 0, "Depth change:"), ShapeList(13, 169, "Shape:"), Message(14)}));
  // The type codes are 0 to 4 in the order of the list, so a new entry belongs at the end or
  // stored codes change meaning. The bytes in the "Y for" label are UTF-8; the escape ends there
  // because the letter s is no hex digit.
  k.push_back(Page(
      "CFrameMcRawBeamMaleDlg", 100, "Beam male", 900, 0,
      {CodePopup(4, 4, "Takas,Floor beam OBSOLETE,Floor beam DT,Floor beam end with metal,Floor beam mid", "Type:"),
       Len(6, 1, -9999, 9999, 0.1, "X:"), Len(8, 2, -9999, 9999, 0, "Y for tak\xC3\xA5s:"),
       Len(10, 3, -9999, 9999, 0.2, "Connecting piece width:")},
      EMcOptionsRule::Empty));
  // The type is parameter 7 here, not 4 as on the male page. Side and opening direction are typed
  // as plain whole numbers; the edit does not hold them to the values named in their labels.
  k.push_back(Page(
      "CFrameMcRawBeamFemaleDlg", 101, "Beam female", 901, 0,
      {CodePopup(4, 7, "Takas pocket,Floor beam through pocket,Floor beam DT pocket", "Type:"),
       Len(6, 1, -9999, 9999, 0.1, "X:"), Len(8, 2, -9999, 9999, 0, "Y:"), Whole(10, 3, -9999, 9999, 0, "Side 0/2/4:"),
       Whole(12, 5, -9999, 9999, 1, "Opens to 1/3:"), Len(14, 6, -9999, 9999, 0, "Depth if side 2/4:"),
       Len(16, 4, 0, 9999, 0.2, "Connecting width:"), Len(18, 8, 0, 9999, 0, "Connecting  height:")},
      EMcOptionsRule::Empty));
  return k;
}

// The machining codes: the position in "Add new single:" (0: not offered) and the
// raw page that edits the code (null: none).
struct SMcCodeRow {
  McCode code;
  // The positions must run from 1 without a gap, because GetAddableMcTypes stops at the first
  // number it does not find.
  int addOrder;
  // Compared as text with className of the pages, so renaming a page in BuildKinds means changing
  // its rows here too; otherwise FindMcRawKind finds nothing for the code.
  const char* page;
};
// Begin and end codes have rows of their own that lead to the same page. The order of the rows
// does not matter for the add list, which follows addOrder: hidden shoe stands before the tenon
// here but comes after it there. A row with 0 can still have a page, so existing machinings of
// that code can be edited.
constexpr SMcCodeRow kCodeRows[] = {
    {McCode::AngledEndingOldBegin, 0, "CFrameMcRawCutOldDlg"},
    {McCode::AngledEndingBegin, 1, "CFrameMcRawCutDlg"},
    {McCode::AngledEndingTenonOldBegin, 0, "CFrameMcRawOldTenonEndDlg"},
    {McCode::HiddenShoeBegin, 3, "CFrameMcRawHiddenShoeDlg"},
    {McCode::TenonMortBegin, 2, "CFrameMcRawTenonMortEndDlg"},
    {McCode::JointEndBegin, 4, "CFrameMcRawJointDlg"},
    {McCode::VCutBegin, 5, "CFrameMcRawVCutDlg"},
    {McCode::AngledEndingOldEnd, 0, "CFrameMcRawCutOldDlg"},
    {McCode::AngledEndingEnd, 6, "CFrameMcRawCutDlg"},
    {McCode::AngledEndingTenonOldEnd, 0, "CFrameMcRawOldTenonEndDlg"},
    {McCode::HiddenShoeEnd, 8, "CFrameMcRawHiddenShoeDlg"},
    {McCode::TenonMortEnd, 7, "CFrameMcRawTenonMortEndDlg"},
    {McCode::JointEndEnd, 9, "CFrameMcRawJointDlg"},
    {McCode::VCutEnd, 10, "CFrameMcRawVCutDlg"},
    {McCode::Unknown, 0, nullptr},
    {McCode::Groove, 11, "CFrameMcRawGroDlg"},
    {McCode::Drill, 12, "CFrameMcRawDrillDlg"},
    {McCode::Marking, 13, "CFrameMcRawMarkingDlg"},
    {McCode::Reinforce, 14, "CFrameMcRawReinforceDlg"},
    {McCode::Saw, 15, "CFrameMcRawSawDlg"},
    {McCode::NailGroup, 16, "CFrameMcRawNailGroupDlg"},
    {McCode::NailLine, 17, "CFrameMcRawNailLineDlg"},
    {McCode::TenonSide, 18, "CFrameMcRawTenonSideDlg"},
    {McCode::BalkJoint, 19, "CFrameMcRawNarrowDlg"},
    {McCode::BalkShoe, 20, "CFrameMcRawBalkshoeDlg"},
    {McCode::LogRounding, 21, "CFrameMcRawLogRoundingDlg"},
    {McCode::CutShape, 22, "CFrameMcRawCutShapeDlg"},
    {McCode::BeamMale, 0, "CFrameMcRawBeamMaleDlg"},
    {McCode::BeamFemale, 0, "CFrameMcRawBeamFemaleDlg"},
};

}  // namespace

// Built on the first call and never changed afterwards, so pointers to its elements, as
// FindMcRawKind returns and each dialog keeps, stay valid until the program ends.
const std::vector<SMcRawKind>& McRawKinds() {
  static const std::vector<SMcRawKind> kinds = BuildKinds();
  return kinds;
}

// Goes from code to page name to page. Null means that the code has no row, that its row names no
// page, or that no page bears the name, so callers must test the result.
const SMcRawKind* FindMcRawKind(int code) {
  for (const SMcCodeRow& row : kCodeRows) {
    if (int(row.code) != code || row.page == nullptr) continue;
    for (const SMcRawKind& kind : McRawKinds())
      if (std::string(kind.className) == row.page) return &kind;
  }
  return nullptr;
}

std::vector<int> GetAddableMcTypes() {
  std::vector<int> codes;
  // Each round collects the codes of one position, so the result is in add order whatever the
  // order of the rows; two rows with the same position would both be taken, in table order.
  for (int order = 1;; ++order) {
    const std::size_t before = codes.size();
    for (const SMcCodeRow& row : kCodeRows)
      if (row.addOrder == order) codes.push_back(int(row.code));
    // A round that adds nothing ends the search. Positions 1 to 22 are filled, so round 23 stops
    // with 22 codes; if 5 were missing, the list would end after 4.
    if (codes.size() == before) break;
  }
  return codes;
}
