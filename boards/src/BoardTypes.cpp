// Board types of a boarding definition and the choice of a type for a piece.
#include "Boards/BoardTypes.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {
std::string NumberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

// place counts from 1 and names a type without an id, as in #3. Width is tested before height, and
// the first bad value throws.
void CheckBoardTypeSize(const CFrameBoardType& type, int place) {
  const std::string name = type.id.empty() ? "#" + std::to_string(place) : "\"" + type.id + "\"";
  const struct {
    const char* attr;
    double value;
  } sizes[] = {{"width", type.width}, {"height", type.height}};
  for (const auto& s : sizes)
    if (!std::isfinite(s.value) || !(s.value > kMinBoardTypeSize))
      throw std::runtime_error("Board type " + name + ": " + s.attr + " must be a number above 0.01, is " +
                               NumberText(s.value));
}

std::vector<CFrameBoardType> ReadBoardTypes(const XMLItem& boarding) {
  std::vector<CFrameBoardType> types;
  if (boarding.IsEmpty()) return types;
  const Int32 n = boarding.GetChildCount();
  for (Int32 i = 0; i < n; ++i) {
    XMLItem child = boarding.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::string(name) != "board") continue;
    CFrameBoardType t;
    t.node = child;
    if (const char* id = child.GetAttr("id")) t.id = id;
    if (const char* ref = child.GetAttr("panelingref")) t.panelingRef = ref;
    t.width = child.GetAttrDoubleX("width");
    t.height = child.GetAttrDoubleX("height");
    // Without a cost attribute the area stands in: 1.2 by 2.5 costs 3.
    t.cost = child.GetAttr("cost") != nullptr ? child.GetAttrDouble("cost", 0) : t.width * t.height;
    // Tested before it is added, so the place counts only the board nodes read so far.
    CheckBoardTypeSize(t, int(types.size()) + 1);
    types.push_back(std::move(t));
  }
  return types;
}

// types must not be empty. The first type is the default and is not tested for size; a later one
// replaces it only if the piece fits within 0.0001 and it is cheaper by more than 0.00001, so
// equal costs keep the earlier type. The result refers into types and lives no longer than that
// list.
const CFrameBoardType& FindBoardType(const std::vector<CFrameBoardType>& types, double width, double height) {
  const CFrameBoardType* best = &types.front();
  double bestCost = best->EffectiveCost();
  for (size_t i = 1; i < types.size(); ++i) {
    const CFrameBoardType& t = types[i];
    if (width > t.width + 0.0001 || height > t.height + 0.0001) continue;
    const double c = t.EffectiveCost();
    if (c < bestCost - 0.00001) {
      best = &t;
      bestCost = c;
    }
  }
  return *best;
}
