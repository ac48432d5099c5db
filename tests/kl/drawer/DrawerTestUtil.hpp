// Shared fixture of the element drawer tests: the stand-in host, plus a scripted
// shape-primitive drawing that hands the drawer exactly the primitives a test lists
// (so every conversion rule is tested with known input), and small element helpers.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "SpTest/TestHost.hpp"

namespace DrawerTest {

// One primitive with the arrays the host hands along with it.
struct ScriptPrim {
  HostPrimElement prim{};
  std::vector<API_Coord> coords;  // polylines: points 0..n; polygons: 1-based, entry 0 unused
  std::vector<Int32> ends;        // polygons: contour ends, entry 0 = 0
  std::vector<HostPolyArc> arcs;  // polygons
  std::string text8;              // texts: 8-bit content (host default code)
  std::u16string text16;          // texts: UTF-16 content, when hasText16
  bool hasText16 = false;
};

// The scripted drawing: every call hands over gScript in order and then answers gScriptAnswer.
inline std::vector<ScriptPrim> gScript;
inline GSErrCode gScriptAnswer = NoError;
inline int gScriptCalls = 0;
// The first host allocation while primitive number gFailAllocAt is converted fails (-1: none).
inline int gFailAllocAt = -1;
// Called after the first primitive of the outermost drawing (null: nothing); a drawing
// started from it hands over no primitives.
inline void (*gAfterFirst)() = nullptr;
inline int gDepth = 0;

inline GSErrCode ScriptedDraw(HostToken, const HostElementRecord*, HostShapePrimsFn fn) {
  ++gScriptCalls;
  if (gDepth > 0) return gScriptAnswer;
  struct Depth {
    Depth() { ++gDepth; }
    ~Depth() { --gDepth; }
  } depth;
  int index = 0;
  for (const ScriptPrim& s : gScript) {
    const void* p1 = nullptr;
    const void* p2 = nullptr;
    const void* p3 = nullptr;
    switch (s.prim.header.typeID) {
      case HostPrimKind::PolyLine:
        p1 = s.coords.data();
        break;
      case HostPrimKind::Polygon:
        p1 = s.coords.data();
        p2 = s.ends.data();
        p3 = s.arcs.empty() ? nullptr : s.arcs.data();
        break;
      case HostPrimKind::Text:
        p1 = s.text8.c_str();
        p2 = s.hasText16 ? s.text16.c_str() : nullptr;
        break;
      default:
        break;
    }
    if (index++ == gFailAllocAt) BMFailAfter(1);
    const GSErrCode err = fn(&s.prim, p1, p2, p3);
    BMFailAfter(0);
    if (err != NoError) return err;
    if (index == 1 && gAfterFirst != nullptr) gAfterFirst();
  }
  return gScriptAnswer;
}

// The drawing scale 'GSCL' answers when gScale > 0 (the host's own otherwise); every
// request still goes to the host first, so its faults apply.
inline double gScale = 0.0;
inline void* gHostDatabase = nullptr;

inline GSErrCode ScaledDatabase(HostToken token, UInt32 selector, void* par1, void* par2, void* par3) {
  using Fn = HostAPI::SlotFn<HostAPI::Slot::HostDatabase>;
  const GSErrCode err = reinterpret_cast<Fn>(gHostDatabase)(token, selector, par1, par2, par3);
  if (err == NoError && selector == HostSel("GSCL") && gScale > 0.0) *static_cast<double*>(par1) = gScale;
  return err;
}

// The primitives' common values in the tests: pen 3, line type 2, width 0.25 mm,
// layer 1, drawing order 7.
inline HostPrimHeader Head(Int32 kind) {
  HostPrimHeader h{};
  h.typeID = kind;
  h.layer = 1;
  h.pen = 3;
  h.ltypeInd = 2;
  h.lineWidth = 0.25;
  h.drwIndex = 7;
  return h;
}

inline ScriptPrim Line(double x1, double y1, double x2, double y2) {
  ScriptPrim s;
  s.prim.line.head = Head(HostPrimKind::Line);
  s.prim.line.c1 = {x1, y1};
  s.prim.line.c2 = {x2, y2};
  return s;
}

inline ScriptPrim Arc(API_Coord c, double r, double begAng, double endAng, double ratio = 1.0, double axis = 0.0) {
  ScriptPrim s;
  s.prim.arc.head = Head(HostPrimKind::Arc);
  s.prim.arc.origC = c;
  s.prim.arc.r = r;
  s.prim.arc.ratio = ratio;
  s.prim.arc.mainAxisDir = axis;
  s.prim.arc.begAng = begAng;
  s.prim.arc.endAng = endAng;
  return s;
}

inline ScriptPrim Text(API_Coord loc, double size, double angle, Int16 font, const std::u16string& text) {
  ScriptPrim s;
  s.prim.text.head = Head(HostPrimKind::Text);
  s.prim.text.font = font;
  s.prim.text.faceBits = 2;
  s.prim.text.just = 1;
  s.prim.text.size = size;
  s.prim.text.angle = angle;
  s.prim.text.loc = loc;
  s.prim.text.widthFactor = 0.8;
  s.prim.text.spacingFactor = 1.2;
  s.text16 = text;
  s.hasText16 = true;
  for (char16_t c : text) s.text8.push_back(c < 0x100 ? char(c) : '?');
  return s;
}

inline ScriptPrim PolyLine(const std::vector<API_Coord>& points) {
  ScriptPrim s;
  s.prim.pline.head = Head(HostPrimKind::PolyLine);
  s.prim.pline.nCoords = Int32(points.size()) - 1;
  s.coords = points;
  return s;
}

// Contours without their closing repeat; the first is the outline.
inline ScriptPrim Polygon(const std::vector<std::vector<API_Coord>>& contours, bool filled) {
  ScriptPrim s;
  s.prim.poly.head = Head(HostPrimKind::Polygon);
  s.coords.push_back({0, 0});
  s.ends.push_back(0);
  for (const auto& c : contours) {
    s.coords.insert(s.coords.end(), c.begin(), c.end());
    s.coords.push_back(c.front());
    s.ends.push_back(Int32(s.coords.size()) - 1);
  }
  s.prim.poly.nCoords = Int32(s.coords.size()) - 1;
  s.prim.poly.nSubPolys = Int32(contours.size());
  s.prim.poly.filled = filled ? 1 : 0;
  s.prim.poly.fillInd = 4;
  s.prim.poly.fillPen = 5;
  s.prim.poly.bkgPen = 6;
  return s;
}

inline ScriptPrim Kind(Int32 kind) {
  ScriptPrim s;
  s.prim.header = Head(kind);
  return s;
}

inline ScriptPrim HatchBegin(Int32 kind, Int32 fill, Int16 fillPen, Int16 bkgPen) {
  ScriptPrim s = Kind(kind);
  s.prim.hatch.fillInd = fill;
  s.prim.hatch.fillPen = fillPen;
  s.prim.hatch.bkgPen = bkgPen;
  return s;
}

inline const API_Coord* Coords(const HostElementMemo& memo) { return reinterpret_cast<const API_Coord*>(*memo.coords); }
inline Int32 CoordCount(const HostElementMemo& memo) {
  return memo.coords == nullptr ? 0 : Int32(BMGetHandleSize(memo.coords) / GSSize(sizeof(API_Coord)));
}
inline std::string TextOf(const HostElementMemo& memo) {
  return memo.textContent == nullptr ? std::string() : std::string(*memo.textContent);
}

inline bool Near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }

class Fixture : public SpTest::HostFixture {
 protected:
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    gScript.clear();
    gScriptAnswer = NoError;
    gScriptCalls = 0;
    gFailAllocAt = -1;
    gAfterFirst = nullptr;
    gScale = 0.0;
    table_ = Host().Table();
    gHostDatabase = table_.slot[int(HostAPI::Slot::HostDatabase)];
  }
  void TearDown() override {
    gScript.clear();
    gFailAllocAt = -1;
    SpTest::HostFixture::TearDown();
  }

  // From now on the host draws the scripted primitives instead of its own.
  void UseScriptedDrawing() {
    table_.slot[int(HostAPI::Slot::HostElementDrawPrimitives)] = reinterpret_cast<void*>(&ScriptedDraw);
    ACAPI::ImportTable(table_);
  }
  // From now on the host's drawing scale reads as scale.
  void SetDrawingScale(double scale) {
    gScale = scale;
    table_.slot[int(HostAPI::Slot::HostDatabase)] = reinterpret_cast<void*>(&ScaledDatabase);
    ACAPI::ImportTable(table_);
  }

  // A wall for the primitive path (its host box is (0, 0)-(5, 0.3)).
  HostElementRecord Wall() { return Read(Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7))); }
  HostElementRecord Read(const API_Guid& guid) {
    HostElementRecord r{};
    r.header.guid = guid;
    EXPECT_EQ(ACAPI_Element_Get(&r, 0), NoError);
    return r;
  }
  // Elements of the type in the model, in creation order.
  std::vector<HostElementRecord> All(Int32 type) {
    std::vector<HostElementRecord> out;
    for (const API_Guid& g : Host().Db().ElementGuids(type)) out.push_back(Host().Db().Find(g)->rec);
    return out;
  }

  HostAPI::FunctionTable table_{};
};

}  // namespace DrawerTest
