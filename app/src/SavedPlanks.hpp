// The add-on's timber planks as the host holds them in the model (and so as the
// project file keeps them): where a plank lies, from its placement parameters; its
// machining rows, from "iMc" and "iMcStr"; its operations, from the "FROD" block of
// its add-on data. The host program reads these without the add-on, for the texts a
// scenario writes (the action "planks") and the demo's dumps.
#pragma once
#include <string>
#include <vector>

#include "SpApp/AddOnSession.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Model.hpp"

namespace spapp::saved {

// The data folder's timber plank part (library/TimberPlank.xml).
constexpr const char* kTimberPlankPart = "B42736C9-1A6B-4166-BC7C-6F3634E90C73";

// The model's library index of the timber plank part; 0 when it is not loaded.
Int32 TimberPlankPart(const SpHost::Model& db);

// A plank's bottom line in model coordinates and its length, as the add-on places
// the plank from its parameters (the story's level under it, a mirrored object's
// ends mirrored, a vertical plank as long as its height parameter).
struct PlankLine {
  double sx = 0, sy = 0, sz = 0;
  double ex = 0, ey = 0, ez = 0;
  double length = 0;
};
PlankLine BottomLine(const SpHost::Model& db, const SpHost::Element& e);

// The plank's width and height: its size parameters, or the object's sizes where
// they are 0.
double PlankWidth(const SpHost::Element& e);
double PlankHeight(const SpHost::Element& e);

// The operations of the plank's "FROD" block, none without one; a block that
// cannot be decoded fails with its fault named (`ops` left partial).
Status PlankOps(const SpHost::Element& e, std::vector<DemoPieceOp>& ops);
// The name of an operation kind ("cut", "tenon", "lap", "side cut", "groove"); null
// for a kind the host program does not know.
const char* OpKindName(Int32 type);

// The machining kinds the dumps name in words, with the parameter that holds a side
// machining's side (0: an end machining, whose side is its code's: 100..199 the
// begin, 200..299 the end; -1: none).
struct McKindText {
  int code;
  const char* name;
  int sidePar;
};
// The kind of a machining code (an end kind by its begin code, 2xx read as 1xx);
// null for a code the dumps do not know.
const McKindText* FindMcKind(int code);
// Sides 1..6 in words.
constexpr const char* kSideWords[] = {"top", "front", "bottom", "back", "begin", "end"};

// The machinings of the plank in the form of the add-on's copy text (the text its
// "Copy" puts on the clipboard and its "Paste" reads), for reading: "<sp_opmcclip>",
// then per machining row "<mc par0=... par15=...>options</mc>" (values rounded to
// 0.0001, a tenth of a millimetre, without trailing zeros; the options text
// escaped), then "</sp_opmcclip>", each on a line of its own.
std::string MachiningsCopyText(const SpHost::Element& e);

// What heads each plank of a planks text besides its own line.
enum class PlankHead {
  kNone,
  // After the plank's line: "length <L> m, from (x, y, z) to (x, y, z)" (metres to
  // the millimetre).
  kLength,
  // Before it: "<label> "<ID>" <material> width <W> height <H> length <L> from
  // (x, y, z) to (x, y, z)".
  kSizes,
  // Before it: "<label> from x <west end> to <east end>, length <L>" (four decimals).
  kExtent,
};

// The planks' text: per plank "plank "<ID>" <GUID>", its machinings' copy text, a
// line per operation ("operation <kind> id <id> master|partner" and ", partner
// <GUID> id <id>" per partner) and a blank line; an empty ID shows as "". A plank
// whose "FROD" block cannot be read fails the text with its GUID and the fault.
Status PlanksText(const SpHost::Model& db, const std::vector<const SpHost::Element*>& planks, PlankHead head,
                  const std::string& label, std::string& text);

}  // namespace spapp::saved
