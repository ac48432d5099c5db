// Markings of the foundation plan: detail-marker objects made from the presets of
// the settings file ("markings/presets"): a text at a point (type 5), a text with a
// leader (type 1), an object along a picked line (types 6 and 8).
//
// A preset: attribute "name" (shown in the type list), "type", child "lines" whose
// "line" children are the text lines ("[edit1]".."[edit3]" stand for the data
// fields), "list" children with "item" choices for the fields ("target" 1..3, or
// none for every field without a list of its own) and "settings" (an element
// description applied after "settings/markingdef" and "markings/settings").
//
// Guarantees:
//   - a line's placeholders are replaced in one pass from left to right: a field's
//     text is never read again, so a typed "[edit2]" stays as typed;
//   - a line longer than a text parameter holds is cut on a character boundary;
//   - a marking is made inside the command handed in: it is all or nothing with it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;

// Foundation texts of the markings page.
namespace PermitText {
constexpr Int32 kEditingNotSupported = 2;  // "Editing not supported"
constexpr Int32 kTypeNotSupported = 3;     // "Marking type not supported"
constexpr Int32 kClickBegin = 6;   // "Click beginning point"
constexpr Int32 kClickEnd = 7;     // "Click ending point"
constexpr Int32 kClickMiddle = 8;  // "Click middle point"
constexpr Int32 kAddLabels = 21;   // "(Editing not supported),Add (Alt+1)"
}  // namespace PermitText

// The marking types and their placement.
namespace PermitMarking {
constexpr int kTextWithLeader = 1;  // P1, the text at P2
constexpr int kText = 5;            // a point: the text centred on it
constexpr int kLineAtEnd = 6;       // a line P1-P2, placed at P2
constexpr int kLineAtStart = 8;     // a line P1-P2, placed at P1
bool IsSupported(int type);
// Two clicks (a line) or one.
bool NeedsLine(int type);
}  // namespace PermitMarking

using CPermitFields = std::array<std::u16string, 3>;

// The children of "markings/presets", in document order (empty without the node).
std::vector<XMLItem> PermitMarkingPresets(const CPermitSettings& settings);
// The preset's name for the type list.
std::string PermitPresetName(const XMLItem& preset);
// Whether some line of the preset uses data field t (1..3). "Path %s is missing."
// without "lines".
bool PermitFieldUsed(const XMLItem& preset, int t);
// The choices of field t: its own "list", else a "list" without "target".
std::vector<std::string> PermitFieldChoices(const XMLItem& preset, int t);
// The preset's lines with the fields' texts in place (one pass per line).
std::vector<std::u16string> PermitCollectLines(const XMLItem& preset, const CPermitFields& fields);
// One line with the fields' texts in place of their placeholders, in one pass.
std::u16string PermitFillLine(const std::u16string& line, const CPermitFields& fields);

// Makes the marking of the preset in the command: the object prepared from the
// object tool's defaults (the part's last-used parameters when the defaults are the
// marker part's, else its own defaults), the lines, the three element descriptions,
// then placed by its type from the clicked points. Its GUID. "Creating marker
// object failed" when the host refuses it.
API_Guid CreateMarking(CFrameCmdContext& ctx, const CPermitSettings& settings, const XMLItem& preset,
                       const std::vector<std::u16string>& lines, const API_Coord& p1, const API_Coord& p2);
