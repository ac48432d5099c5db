// Lintels over the openings of a framed wall layer, asked for by element scripts with
// the request "elem_lintels" (alias "lintels"): a table of settings by opening width;
// for every header plank over an opening, the entry for its width builds extra studs
// beside the opening, "lintel" planks on the front and back faces, and adjusts and
// grooves the planks around them.
//
// Guarantees:
//   - the settings are checked whole before anything is built: a missing table or
//     entry, a missing required key, a count ("front", "back", "studs") that is not a
//     whole number from 0 to 10, or a size that is negative or not a finite number
//     raises an error naming it, and the layer is unchanged;
//   - a header gets the entry with the largest minimum width not above its length
//     (+ 0.0005); of equal minimum widths the first in the table; so the order of
//     the table never gives a wide opening a narrow opening's lintel;
//   - with extra studs the lintel bears on the studs beside the opening: it runs over
//     them, they are cut to its underside and the planks standing on the header to
//     its top (the adjusts cut; a piece shorter than a remnant goes), and the
//     outermost extra studs run up beside its ends;
//   - a piece that an adjust or groove run splits off a plank is listed in the layer;
//   - the adjust and groove runs go through LintelOps(), which tests replace.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/PlankBody.hpp"

class CLuaHandler;
class CFrameElemLua;
struct lua_State;

class CFrameLintel {
 public:
  struct SSettings {
    double minWidth = 0;
    std::string material;  // at most 31 characters; empty: the header's size
    double thickness = 0, height = 0;
    int front = 0, back = 0;
    bool deleteHeader = false;
    int studs = 0;
    bool cutAbove = false;
    bool extendHeader = false;
    bool toTop = false;
  };

  // Reads the table of argument 2 of the request (entries in index order, then the
  // table's other keys); throws std::runtime_error as the head comment says.
  void ParseLuaSettings(CLuaHandler& host, int argc);
  // The entry for a header of that length, or null.
  const SSettings* Choose(double length) const;

  std::vector<SSettings> settings;
  std::vector<CFrameElemPlanks::CPlank*> headers;  // not owned
  CFrameElem* layer = nullptr;                      // not owned
};

// Builds the lintels of every header (see the head comment).
void CreateLintelPlanks(CFrameLintel& lintel);

// The headers of the layer: the selected unlocked horizontal planks of the layer, else
// the unlocked lintel targets of its outline (FindLintelTargets: over the openings and
// the doors' notches in the outline's foot), in opening order.
void FindLintelHeaders(CFrameElem& layer, std::vector<CFrameElemPlanks::CPlank*>& headers);

// The adjust and groove runs of the lintels; the real runs unless a test replaces them.
struct CFrameLintelOps {
  std::function<int(CFramePlankList&, CFrameAdjustSettings&)> adjust;
  std::function<void(CFramePlankList&, CFrameGrooveParams&, const CFramePlankBodyOffsets&,
                     const CFramePlankBodyOffsets&)>
      groove;
};
CFrameLintelOps& LintelOps();
