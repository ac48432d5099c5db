// Foundation walls from wall lines: the expressions of the wall items and the labels
// of created walls. CPermitWallLines::CreateAll (WallLines.hpp) makes the walls.
//
// A line's item holds one "wall" child per wall to make: "defaults" "org" (a copy
// of the source wall, else the host's default wall), "zoff" (bottom offset from the
// source's bottom), "settings" (the named settings' children applied first), "dist"
// with "refside" ("out": from the source's far face, "mid": from its middle, "ui":
// the plinth page's anchor, else from the wall line), "doortype" ("always",
// "intersect": empty doors where the source has doors); element tags (strict) and
// "textlabel" (the label's description; the last one met wins).
//
// Guarantees:
//   - every number of an item may be an expression over the plinth page's values
//     ("ui_zoff" ...); an expression that fails or is not finite throws the
//     evaluator's error naming the input; a "ui_" name without values is unknown;
//   - a wall thinner than 1e-4 makes nothing, not even a label or doors;
//   - everything is made inside the command handed in: all or nothing with it.
#pragma once
#include <vector>

#include "FoundationDrawings/PermitBase.hpp"
#include "FoundationDrawings/PermitSettings.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Eval.hpp"

class CFrameCmdContext;

// The evaluator of wall items: the seven set values by name (any case) when given.
class CPermitWallLinesEval : public kl::CEval {
 public:
  explicit CPermitWallLinesEval(const CPermitSetValues* values) : values_(values) {}
  Int32 LookupSymbol(const char* name, double& value) override;
  // EvalX of a finite value; std::runtime_error "<input>: not a finite number" otherwise.
  double EvalFinite(const char* expression);

 private:
  const CPermitSetValues* values_;
};

// The converter of wall items: every number is an expression of the evaluator.
class CPermitWallLinesXmlToElem : public kl::CAcadXmlToElem {
 public:
  explicit CPermitWallLinesXmlToElem(CPermitWallLinesEval& eval) : eval_(eval) {}
  bool ParseNumber(const char* text, double* value) override;

 private:
  CPermitWallLinesEval& eval_;
};

// The label of a created wall: a detail marker at the middle of its footprint, along
// it (turned to read from left to right with "adjustangle" "1"), with the page's
// texts (none without infoText; nothing made when the page answers -1 or the source
// is a wall shorter than 0.2), the node's children applied (parent: the wall).
void CreateLabel(CFrameCmdContext& ctx, const CPermitSettings& settings, const HostElementRecord& wall,
                 const XMLItem& node, IPermitInfoText* infoText, const HostElementRecord& source);
