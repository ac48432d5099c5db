// The framing rules of a layer: the dispatcher and the planks rule's switches,
// forced planks and the strips they handle, edge and free-edge planks, the element
// option symbols of rule expressions, scripts, operations and insulation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "ElemFixture.hpp"
#include "Elements/FramingRules.hpp"
#include "Elements/LayerOpsXml.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

// What the other steps of the generation received.
struct RecordingHooks : IFramingRuleHooks {
  std::vector<int> phases;
  std::vector<double> forcedAreaAtCorners;  // summed area of the forced areas per call
  std::vector<std::vector<double>> lengthsAtCorners;  // live plank lengths per call
  std::vector<SInsulationPanel> panels;
  int tables = 0;
  void ApplyOptions(CFrameElem&, int phase) override { phases.push_back(phase); }
  void ApplyCorners(CFrameElem&, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) override {
    double sum = 0;
    for (const CklgeoPoly& p : forced) {
      double a = 0;
      if (p.GetArea(a)) sum += std::fabs(a);
    }
    forcedAreaAtCorners.push_back(sum);
    std::vector<double> lengths;
    for (const PlankRec& r : layer.Planks()->Planks())
      if (r.handler->DeleteState() == kDeleteNone) lengths.push_back(std::hypot(r.x2 - r.x1, r.y2 - r.y1));
    lengthsAtCorners.push_back(lengths);
  }
  void CreatePlanksFromTable(CFrameElemLua&, CFrameElem&) override { ++tables; }
  void AddInsulationPanel(CFrameElem&, const SInsulationPanel& panel) override { panels.push_back(panel); }
};

std::string ReadTypes() {
  std::ifstream in(FRAMING_RULE_TYPES);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr double kHalfPi = 1.5707963267948966;

struct FramingRules : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(ReadTypes());
  }
  using Setup = std::function<void(CFrameElem&, CFrameLayerPlanks&, SFramingRunContext&)>;
  using Check = std::function<void(CFrameElem&, CFrameLayerPlanks&)>;
  // Runs the type's rules on a new one-layer wall (4 x 2.7) in one command: setup
  // first (shape the layer, set the context), then the rules, then check. The
  // text of what the rules threw, empty when nothing.
  std::string Run(const char* type, const Setup& setup, const Check& check) {
    const std::vector<API_Guid> layers = MakeElement(type);
    EXPECT_EQ(layers.size(), 1u);
    std::string thrown;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(layers[0]));
                CFrameElem& layer = *element.layers[0];
                CFrameLayerPlanks maker(layer);
                SFramingRunContext context;
                context.layer = &layer;
                context.element = &element;
                context.maker = &maker;
                context.hooks = &hooks;
                if (setup) setup(layer, maker, context);
                try {
                  RunCreateRules(context, layer.GetLayerDef().node);
                } catch (const std::exception& e) {
                  thrown = e.what();
                }
                if (check) check(layer, maker);
              }),
              NoError);
    return thrown;
  }
  // The live planks of a group.
  static std::vector<const PlankRec*> Group(CFrameLayerPlanks& maker, const std::string& group) {
    std::vector<const PlankRec*> out;
    for (const PlankRec& r : maker.List().Planks())
      if (r.group == group && r.handler->DeleteState() == kDeleteNone) out.push_back(&r);
    return out;
  }
  static std::size_t Live(CFrameLayerPlanks& maker) {
    std::size_t n = 0;
    for (const PlankRec& r : maker.List().Planks()) n += r.handler->DeleteState() == kDeleteNone ? 1 : 0;
    return n;
  }
  // Replaces the layer's outline (model plane coordinates) by the polygon.
  static void Shape(CFrameElem& layer, const CklgeoPoly& polygon) {
    CFrameElemGeo& geo = layer.ModelGeoForEdit();
    geo.outline.clear();
    geo.outline.push_back(polygon);
  }
  // Element x along the wall, y up: the wall's bottom edge at y 0.
  static void Upright(CFrameElem& layer) {
    layer.Params().SetNum("iRotY", kHalfPi);
    layer.ModelGeoForEdit();
  }
  // A polygon of the points (model plane coordinates: x along the wall, y up).
  static CklgeoPoly Poly(const std::vector<std::pair<double, double>>& points) {
    CklgeoPoly p;
    for (const auto& [x, y] : points) p.AddPoint(x, y);
    p.CloseContour();
    p.Finish();
    return p;
  }
  static KlgeoBox Box(const PlankRec& r) {
    KlgeoBox b;
    r.outline.GetVertexBounds(b);
    return b;
  }
  RecordingHooks hooks;
};


// --- the planks rule's switches ---------------------------------------------------------

TEST_F(FramingRules, CreateSwitchesTheRuleAndTheAxisNamesTheGroup) {
  struct Case {
    const char* type;
    const char* group;
    std::size_t planks;
  };
  for (const Case c : {Case{"R-CREATE0", "g_x", 0}, Case{"R-CREATE", "g_x", 2}, Case{"R-CREATE1", "g_y", 2}}) {
    EXPECT_EQ(Run(c.type, nullptr,
                  [&](CFrameElem&, CFrameLayerPlanks& maker) {
                    EXPECT_EQ(Live(maker), c.planks) << c.type;
                    EXPECT_EQ(Group(maker, c.group).size(), c.planks) << c.type;
                  }),
              "");
  }
}

TEST_F(FramingRules, EdgePlanksLieInsideTheOutline) {
  Run("R-CREATE", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
      [](CFrameElem& layer, CFrameLayerPlanks& maker) {
        KlgeoBox outline = layer.GetElemCoordGeo().Bounds();
        ASSERT_EQ(Group(maker, "g_x").size(), 2u);
        for (const PlankRec* r : Group(maker, "g_x")) {
          const KlgeoBox b = Box(*r);
          EXPECT_GE(b.yMin, outline.yMin - 1e-9);
          EXPECT_LE(b.yMax, outline.yMax + 1e-9);
          EXPECT_NEAR(b.yMax - b.yMin, 0.045, 1e-9);
          EXPECT_NEAR(b.xMax - b.xMin, 4, 1e-9) << "along the whole edge";
        }
      });
}

TEST_F(FramingRules, ARuleWithoutMaterialNamesThePath) {
  EXPECT_EQ(Run("R-NOMATERIAL", nullptr, nullptr).rfind("Path material is missing.", 0), 0u);
}

// --- forced planks ------------------------------------------------------------------------

TEST_F(FramingRules, ForcedPlatesLieInsideAlongTheirEdgesAndStopTheStuds) {
  Run("R-PLATES", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto bottom = Group(maker, "bottom_force");
        const auto top = Group(maker, "top_force");
        ASSERT_EQ(bottom.size(), 1u);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_NEAR(Box(*bottom[0]).yMin, 0, 1e-9);
        EXPECT_NEAR(Box(*bottom[0]).yMax, 0.045, 1e-9);
        EXPECT_NEAR(Box(*top[0]).yMax, 2.7, 1e-9);
        EXPECT_NEAR(Box(*top[0]).yMin, 2.7 - 0.045, 1e-9);
        const auto studs = Group(maker, "vertical_y");
        ASSERT_EQ(studs.size(), 2u) << "the end studs";
        for (const PlankRec* stud : studs) {
          EXPECT_NEAR(Box(*stud).yMin, 0.045, 1e-6) << "standing on the bottom plate";
          EXPECT_NEAR(Box(*stud).yMax, 2.7 - 0.045, 1e-6) << "stopping at the top plate";
        }
      });
}

TEST_F(FramingRules, ForceOffsets) {
  // Both offsets: x1off is taken (its probe side is the outline's outside for
  // the upper edge only). Neither: the rule fails naming the missing attributes.
  EXPECT_EQ(Run("R-FORCE-BOTH", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
                [](CFrameElem&, CFrameLayerPlanks& maker) {
                  const auto plates = Group(maker, "bottom_force");
                  ASSERT_EQ(plates.size(), 1u);
                  EXPECT_NEAR(Box(*plates[0]).yMax, 2.7, 1e-9) << "the x1off edge";
                }),
            "");
  EXPECT_EQ(Run("R-FORCE-NONE", nullptr, nullptr), "Missing x1off or x2off attribute");
}

TEST_F(FramingRules, HandleStripsStopAtTheFirstMissingNumber) {
  // handleto1 and handleto3 without handleto2: only the first strip is forced, and
  // planks2 (whose spacing cannot evaluate) is never read.
  EXPECT_EQ(Run("R-HANDLES", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
                nullptr),
            "");
  ASSERT_EQ(hooks.forcedAreaAtCorners.size(), 1u);
  EXPECT_NEAR(hooks.forcedAreaAtCorners[0], 4 * 0.045, 1e-6);
}

TEST_F(FramingRules, ADoorSplitsTheBottomPlateAndItsHeadGetsNoneWhenCovered) {
  // A door 1 wide and 2.1 high cut into the bottom of the wall from x 1 to 2: the
  // outline edge along its head is a door side, covered by the door (overlap 1)
  // or only in part (overlap 0.5).
  for (const double overlap : {1.0, 0.5}) {
    Run("R-PLATES",
        [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext& context) {
          Upright(layer);
          Shape(layer, Poly({{0, 0}, {1, 0}, {1, 2.1}, {2, 2.1}, {2, 0}, {4, 0}, {4, 2.7}, {0, 2.7}}));
          static std::vector<SEdgeOpening> edges;
          edges.clear();
          std::vector<Seg2D> segs;
          layer.GetElemCoordGeo().outline[0].GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
          for (const Seg2D& s : segs) {
            SEdgeOpening e{s.x1, s.y1, s.x2, s.y2, 0, 0};
            if (std::fabs(s.y1 - 2.1) < 1e-9 && std::fabs(s.y2 - 2.1) < 1e-9) {
              e.kind = 21;
              e.overlap = overlap;
            }
            edges.push_back(e);
          }
          context.edgeOpenings = &edges;
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          std::size_t atHead = 0, onFloor = 0;
          for (const PlankRec* plate : Group(maker, "bottom_force")) {
            const KlgeoBox b = Box(*plate);
            if (std::fabs(b.yMin - 2.1) < 1e-6) ++atHead;
            if (std::fabs(b.yMin) < 1e-6) ++onFloor;
          }
          EXPECT_EQ(onFloor, 2u) << "the door splits the bottom plate";
          EXPECT_EQ(atHead, overlap == 1.0 ? 0u : 1u) << overlap;
        });
  }
}

}  // namespace
