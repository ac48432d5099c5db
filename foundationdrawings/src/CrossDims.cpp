// Cross dimensions of a foundation plan (CrossDims.hpp).
#include "FoundationDrawings/CrossDims.hpp"

#include <cmath>

#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "KlHost/UiServices.hpp"

namespace {

// A slab corner must be nearer the click than a plinth or wood corner by more than this, so near
// ties go to the wall lines.
constexpr double kSlabMargin = 1e-4;
constexpr double kSameCorner = 0.001;
constexpr short kLengthKind = 6;
constexpr std::size_t kLengthBytes = 255;

double Distance(const API_Coord& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

std::string LengthText(const API_Coord& a, const API_Coord& b) {
  char text[kLengthBytes + 1] = {};
  FormatUnitValue(std::hypot(b.x - a.x, b.y - a.y), kLengthKind, text, sizeof text, kUnitsDimensions);
  return text;
}

// A pair dimension from a to b with the text as the custom text of its one segment;
// false when the two points are one.
bool Pair(CFrameCmdContext& ctx, const CPermitSettings& settings, const API_Coord& a, const API_Coord& b,
          const std::string& text) {
  CLine2D on;
  on.Set(a.x, a.y, b.x, b.y);
  CPermitDimLine d;
  d.Init(ctx, settings, on);
  // The text goes with the first point because a point's text belongs to the segment that starts
  // there; PermitCreateDimLine writes it into the entry of the next point.
  d.AddPoint(a.x, a.y, false, PermitCutText(text, kPermitDimTextBytes).c_str());
  d.AddPoint(b.x, b.y);
  // AddPoint merges points closer than its tolerance, so a count of one means that a and b
  // coincide and there is nothing to measure.
  if (d.Count() < 2) return false;
  d.SetPosition(d.line.x1, d.line.y1);
  // A null path applies no further settings; those read by Init stand.
  PermitCreateDimLine(ctx, settings, d, nullptr);
  return true;
}

}  // namespace

CPermitCrossTexts PermitCrossTexts(const CPermitSettings& settings) {
  const XMLItem node = settings.Root().GetChildByPathX("autodim/crossdim/texts");
  return {node.GetAttrStrX("crossdim"), node.GetAttrStrX("plinth"), node.GetAttrStrX("wood"),
          node.GetAttrStrX("plinthwood")};
}

bool PermitNearestSlabVertex(const CPermitDimContainer& c, double x, double y, const CPermitCrossClick& click,
                             API_Coord& vertex) {
  double best = 1e100;
  bool any = false;
  for (const auto& t : c.targets) {
    if (t->kind != CPermitDimTarget::kSlab) continue;
    for (const auto& v : static_cast<const CPermitDimTargetSlab&>(*t).vertices) {
      const double d = std::hypot(v.x - x, v.y - y);
      // The strict comparison lets the first of several equally near vertices win. The vertex is
      // written before the margin tests below, so the caller must go by the returned flag and not
      // by the coordinates.
      if (d < best) {
        best = d;
        vertex = {v.x, v.y};
        any = true;
      }
    }
  }
  if (!any) return false;
  // With a plinth corner at 0.5, a slab corner at 0.49995 loses, since 0.50005 is greater than
  // 0.5, while one at 0.4998 passes.
  if (click.plinthFound && best + kSlabMargin > Distance(click.plinth, x, y)) return false;
  if (click.woodFound && best + kSlabMargin > Distance(click.wood, x, y)) return false;
  return true;
}

CPermitCrossClick PermitSnapClick(const CPermitWallLines& plinths, const CPermitWallLines& wood,
                                  const CPermitDimContainer& c, double x, double y) {
  CPermitCrossClick click;
  click.plinthFound = plinths.NearestCorner(x, y, click.plinth);
  click.woodFound = wood.NearestCorner(x, y, click.wood);
  // Must come last: it compares the slab corners with the plinth and wood corners already stored
  // in the click.
  click.slabFound = PermitNearestSlabVertex(c, x, y, click, click.slab);
  return click;
}

int PermitCreateCrossDim(CFrameCmdContext& ctx, const CPermitSettings& settings, const CPermitCrossTexts& texts,
                         const CPermitCrossClick& one, const CPermitCrossClick& two) {
  int made = 0;
  if (one.slabFound || two.slabFound) {
    std::string word;
    auto choose = [&](const CPermitCrossClick& c) {
      if (c.slabFound) return c.slab;
      if (c.plinthFound) {
        word = texts.plinth;
        return c.plinth;
      }
      if (c.woodFound) word = texts.wood;
      return c.wood;
    };
    // At least one end is a slab corner in this branch, so at most one call sets the word. Between
    // two slab corners it stays empty.
    const API_Coord a = choose(one), b = choose(two);
    made += Pair(ctx, settings, a, b, texts.crossdim + " " + word + LengthText(a, b)) ? 1 : 0;
    return made;
  }
  bool plinth = one.plinthFound && two.plinthFound;
  bool wood = one.woodFound && two.woodFound;
  // Where the plinth and wood corners coincide at both ends, one dimension with the joint text
  // replaces two that would lie on each other.
  if (plinth && wood && Distance(one.wood, one.plinth.x, one.plinth.y) <= kSameCorner &&
      Distance(two.wood, two.plinth.x, two.plinth.y) <= kSameCorner) {
    made += Pair(ctx, settings, one.plinth, two.plinth, texts.plinthwood + LengthText(one.plinth, two.plinth)) ? 1 : 0;
    plinth = wood = false;
  }
  if (plinth) made += Pair(ctx, settings, one.plinth, two.plinth, texts.plinth + LengthText(one.plinth, two.plinth)) ? 1 : 0;
  if (wood) made += Pair(ctx, settings, one.wood, two.wood, texts.wood + LengthText(one.wood, two.wood)) ? 1 : 0;
  return made;
}
