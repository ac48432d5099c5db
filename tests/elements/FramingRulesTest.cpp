// The framing rules of a layer: the dispatcher and the planks rule's switches,
// forced planks and the strips they handle, edge and free-edge planks, the element
// option symbols of rule expressions, scripts, operations and insulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/FramingRules.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerOpsXml.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Install.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

// What the other steps of the generation received.
struct RecordingHooks : IFramingRuleHooks {
  std::vector<int> phases;
  std::vector<double> forcedAreaAtCorners;            // summed area of the forced areas per call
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
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameElem& layer = *element.layers[0];
                CFrameLayerPlanks maker(layer);
                SFramingRunContext context;
                context.layer = &layer;
                context.element = &element;
                context.maker = &maker;
                context.hooks = &hooks;
                if (setup) setup(layer, maker, context);
                try {
                  RunCreateRules(context, layer.GetLayerDef().DefiningNode());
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
  // The 7.6 m by 2.7 m wall of the splice cases, with a window from 0.9 to 2.1 high
  // between the two distances along the plates from their start (none when equal).
  static bool ShapeSplicedWall(CFrameElem& layer, double windowFrom, double windowTo) {
    CklgeoPoly p;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {7.6, 0}, {7.6, 2.7}, {0, 2.7}})
      p.AddPoint(x, y);
    p.CloseContour();
    if (windowTo > windowFrom) {
      // The layer's x, along which the plates run, starts at the plane's right end.
      const double a = 7.6 - windowTo, b = 7.6 - windowFrom;
      for (const auto& [x, y] : std::vector<std::pair<double, double>>{{a, 0.9}, {a, 2.1}, {b, 2.1}, {b, 0.9}})
        p.AddPoint(x, y);
      p.CloseContour();
    }
    if (!p.Finish()) return false;
    Shape(layer, p);
    return true;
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
  Run(
      "R-CREATE", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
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
  Run(
      "R-PLATES", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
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
  EXPECT_EQ(Run(
                "R-FORCE-BOTH", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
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
  EXPECT_EQ(
      Run(
          "R-HANDLES", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); }, nullptr),
      "");
  ASSERT_EQ(hooks.forcedAreaAtCorners.size(), 1u);
  EXPECT_NEAR(hooks.forcedAreaAtCorners[0], 4 * 0.045, 1e-6);
}

TEST_F(FramingRules, ADoorSplitsTheBottomPlateAndItsHeadGetsNoneWhenCovered) {
  // A door 1 wide and 2.1 high cut into the bottom of the wall from x 1 to 2: the
  // outline edge along its head is a door side, covered by the door (overlap 1)
  // or only in part (overlap 0.5).
  for (const double overlap : {1.0, 0.5}) {
    Run(
        "R-PLATES",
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

TEST_F(FramingRules, AHandleStripIsFilledByItsPlanksChild) {
  Run(
      "R-HANDLE-FILL", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto fill = Group(maker, "fill_spacing");
        EXPECT_FALSE(fill.empty());
        for (const PlankRec* r : fill) {
          const KlgeoBox b = Box(*r);
          EXPECT_GE(b.yMin, -1e-6);
          EXPECT_LE(b.yMax, 0.5 + 1e-6) << "inside the strip the line handles";
          EXPECT_GT(b.xMax - b.xMin, 1) << "along the forced line";
        }
      });
}

TEST_F(FramingRules, AWallFramesBetweenItsPlatesAndAroundItsWindow) {
  Run(
      "R-WALL",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CklgeoPoly p;
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}})
          p.AddPoint(x, y);
        p.CloseContour();
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 2}, {2, 1}})
          p.AddPoint(x, y);
        p.CloseContour();
        ASSERT_TRUE(p.Finish());
        Shape(layer, p);
      },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        std::vector<const PlankRec*> upright, level;
        for (const PlankRec& r : maker.List().Planks()) {
          const KlgeoBox b = Box(r);
          const bool up = b.yMax - b.yMin > b.xMax - b.xMin;
          (up ? upright : level).push_back(&r);
          if (!up) continue;
          const bool besideHole = b.xMax <= 2 + 1e-6 || b.xMin >= 3 - 1e-6;
          const bool belowOrAbove = b.yMax <= 1 + 1e-6 || b.yMin >= 2 - 1e-6;
          EXPECT_TRUE(besideHole || belowOrAbove) << r.group << " never crosses the window";
        }
        EXPECT_EQ(upright.size(), 10u)
            << "two end and two king studs, four full studs, a short stud below and one above";
        EXPECT_EQ(level.size(), 4u) << "plates, sill and header";
        // No stud runs into a plate, sill or header.
        for (const PlankRec* u : upright)
          for (const PlankRec* l : level) {
            const KlgeoBox a = Box(*u), b = Box(*l);
            const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            EXPECT_FALSE(w > 1e-6 && h > 1e-6) << u->group << " overlaps " << l->group;
          }
      });
}

// Framing rule 1 on a 6 m wall with two windows, the second (4.5 to 5.1) off the grid
// of the studs before it: the cripples under and over each window stand on the grid
// of the row that leads up to the window (1.2 apart from 0.6, 3.5 apart from 4.1), not
// a spacing from the king stud, so a sheet joint on that grid finds one there. A grid
// position at the king (1.8 beside the first window) is the king's own.
TEST_F(FramingRules, CripplesAroundAWindowStandOnTheGridOfTheStudsBeforeIt) {
  Run(
      "R-WALL-RULE1",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CklgeoPoly p;
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {6, 0}, {6, 2.7}, {0, 2.7}})
          p.AddPoint(x, y);
        p.CloseContour();
        // The layer's x runs from the plane's right end (x' = 6 - x): the windows
        // at 1.8 to 2.9 and 4.5 to 5.1 along the layer.
        for (const auto& [x1, x2] : std::vector<std::pair<double, double>>{{3.1, 4.2}, {0.9, 1.5}}) {
          for (const auto& [x, y] : std::vector<std::pair<double, double>>{{x1, 0.9}, {x1, 2.1}, {x2, 2.1}, {x2, 0.9}})
            p.AddPoint(x, y);
          p.CloseContour();
        }
        ASSERT_TRUE(p.Finish());
        Shape(layer, p);
      },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        std::vector<double> full, cripples;
        for (const PlankRec* r : Group(maker, "vertical_spacing")) {
          const KlgeoBox b = Box(*r);
          ((b.yMax - b.yMin > 2 ? full : cripples)).push_back(std::round((b.xMin + b.xMax) / 2 * 1e4) / 1e4);
        }
        std::sort(full.begin(), full.end());
        std::sort(cripples.begin(), cripples.end());
        EXPECT_EQ(full, (std::vector<double>{0.6, 1.2, 3.5, 4.1, 5.7225}));
        EXPECT_EQ(cripples, (std::vector<double>{2.4, 2.4, 4.7, 4.7})) << "under and over each window";
      });
}

// --- planks along free edges --------------------------------------------------------------

TEST_F(FramingRules, FreeEdgesGetPlanksOnceAndTheirCornersJoin) {
  // The join-ends executor records what it is asked.
  struct Call {
    IFramePlankHandler* plank;
    Int32 mode;
    double reach;
  };
  std::vector<Call> calls;
  const auto saved = JoinExecutors().joinEndsAtPoints;
  JoinExecutors().joinEndsAtPoints = [&](CFrameJointPointMap&, const CFramePlankBody& body,
                                         const CFrameJoinEndsSettings& settings, CFramePlankList&) {
    calls.push_back({body.plank, settings.mode, settings.maxExtension});
    return 0;
  };
  Run(
      "R-UNUSED", [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) { Upright(layer); },
      [&](CFrameElem& layer, CFrameLayerPlanks& maker) {
        const auto free = Group(maker, "free");
        ASSERT_EQ(free.size(), 4u) << "every free outline edge, no suffix";
        std::set<IFramePlankHandler*> joined;
        for (const Call& c : calls) {
          EXPECT_EQ(c.mode, 1);
          EXPECT_EQ(c.reach, 99.0);
          joined.insert(c.plank);
        }
        EXPECT_EQ(joined.size(), 4u) << "every plank joined at its corners";
        // A second run finds every edge covered.
        SFramingRunContext again;
        again.layer = &layer;
        again.maker = &maker;
        RunCreateRules(again, layer.GetLayerDef().DefiningNode());
        EXPECT_EQ(Group(maker, "free").size(), 4u);
      });
  JoinExecutors().joinEndsAtPoints = saved;
}

TEST_F(FramingRules, AFreeEdgePlankIsCutToAnExistingNeighbour) {
  // The bottom edge is covered by a plank made before; the side planks made along
  // the free edges end at its face.
  Run(
      "R-UNUSED",
      [](CFrameElem& layer, CFrameLayerPlanks& maker, SFramingRunContext&) {
        Upright(layer);
        ASSERT_NE(maker.CreateMaterialPlank(0, 0.0225, 4, 0.0225, XMLItem::Parse(R"(<material id="Flat"/>)"), 0,
                                            "plate", 0, 0, nullptr, nullptr, nullptr, 0),
                  nullptr);
      },
      [&](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto free = Group(maker, "free");
        ASSERT_EQ(free.size(), 3u);
        std::size_t sides = 0;
        for (const PlankRec* r : free) {
          const KlgeoBox b = Box(*r);
          if (b.yMax - b.yMin < 1) continue;
          ++sides;
          EXPECT_NEAR(b.yMin, 0.045, 1e-6) << "standing on the plate";
        }
        EXPECT_EQ(sides, 2u);
      });
}

TEST_F(FramingRules, FreeOpeningEdgesOnlyWhenAsked) {
  // A window hole; the rule leaves the outline and takes the openings.
  Run(
      "R-UNUSED-OPENINGS",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CklgeoPoly p;
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}})
          p.AddPoint(x, y);
        p.CloseContour();
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 2}, {2, 1}})
          p.AddPoint(x, y);
        p.CloseContour();
        ASSERT_TRUE(p.Finish());
        Shape(layer, p);
      },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        EXPECT_EQ(Group(maker, "free").size(), 0u);
        const auto around = Group(maker, "free_opening");
        ASSERT_EQ(around.size(), 4u);
        for (const PlankRec* r : around) {
          const KlgeoBox b = Box(*r);
          const bool outsideHole = b.xMax <= 2 + 1e-6 || b.xMin >= 3 - 1e-6 || b.yMax <= 1 + 1e-6 || b.yMin >= 2 - 1e-6;
          EXPECT_TRUE(outsideHole) << "in the material beside the hole";
        }
      });
}

// --- after each rule ---------------------------------------------------------------------

TEST_F(FramingRules, AShortPlankIsGoneBeforeTheNextRuleButEarlierPlanksStay) {
  Run(
      "R-SHORT",
      [](CFrameElem& layer, CFrameLayerPlanks& maker, SFramingRunContext& context) {
        Upright(layer);
        context.minPlankLength = 3;
        ASSERT_NE(maker.CreateMaterialPlank(1, 1, 2, 1, XMLItem::Parse(R"(<material id="Flat"/>)"), 0, "earlier", 0, 0,
                                            nullptr, nullptr, nullptr, 0),
                  nullptr);
      },
      nullptr);
  ASSERT_EQ(hooks.lengthsAtCorners.size(), 1u);
  ASSERT_EQ(hooks.lengthsAtCorners[0].size(), 1u) << "the 2.7 side planks went after their rule";
  EXPECT_NEAR(hooks.lengthsAtCorners[0][0], 1, 1e-9) << "a plank listed before the run is never touched";
  EXPECT_EQ(hooks.phases, std::vector<int>{0}) << "options before the spacing";
}

TEST_F(FramingRules, AMissingReferencedStudLayerIsLogged) {
  EXPECT_EQ(Run("R-STUDS-MISSING", nullptr, nullptr), "");
  EXPECT_NE(LogText().find("Cannot find referenced layer studs=\"nosuch\""), std::string::npos);
}

TEST_F(FramingRules, ASpacingThatIsNotAFiniteNumberFailsTheLayer) {
  const std::string thrown = Run("R-BAD-SPACING", nullptr, nullptr);
  EXPECT_NE(thrown.find("1/0"), std::string::npos) << thrown;
}

TEST_F(FramingRules, TheElementsSpacingSettingOverridesTheRulesUnlessZero) {
  // The rule's own spacing cannot evaluate: it is read only when the setting does
  // not take its place.
  struct Case {
    const char* options;
    bool ruleRead;
  };
  for (const Case c :
       {Case{"<elemoptions><option id=\"elemsettings\" state=\"1\">spacing=0.6</option></elemoptions>", false},
        Case{"<elemoptions><option id=\"elemsettings\" state=\"1\">spacing=0</option></elemoptions>", true},
        Case{"<elemoptions><option id=\"elemsettings\" state=\"0\">spacing=0.6</option></elemoptions>", true}}) {
    const std::string thrown = Run(
        "R-SETTINGS-SPACING",
        [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
          layer.Data().xml.SetOptions(XMLItem::Parse(c.options));
        },
        nullptr);
    EXPECT_EQ(thrown.find("no such symbol") != std::string::npos, c.ruleRead) << c.options << ": " << thrown;
  }
}

// --- edge planks --------------------------------------------------------------------------

TEST_F(FramingRules, OpeningPlanksTakeTheirMaterialsAndMeetWithoutGap) {
  // A window from (1, 1) to (2, 2): side planks of "opening_side" lengthened by
  // their thickness reach the outer faces of the sill ("opening_bot") and header
  // ("opening_top") that span the hole.
  Run(
      "R-OPENINGS",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CklgeoPoly p;
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}})
          p.AddPoint(x, y);
        p.CloseContour();
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 2}, {2, 1}})
          p.AddPoint(x, y);
        p.CloseContour();
        ASSERT_TRUE(p.Finish());
        Shape(layer, p);
      },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto sides = Group(maker, "o_y");
        const auto across = Group(maker, "o_x");
        ASSERT_EQ(sides.size(), 2u);
        ASSERT_EQ(across.size(), 2u);
        const PlankRec* header = Box(*across[0]).yMin > Box(*across[1]).yMin ? across[0] : across[1];
        const PlankRec* sill = header == across[0] ? across[1] : across[0];
        EXPECT_EQ(Timber(header->handler).GetMatId(), "C24-45x145");
        EXPECT_EQ(Timber(sill->handler).GetMatId(), "Keep");
        EXPECT_NEAR(Box(*header).yMin, 2, 1e-6);
        EXPECT_NEAR(Box(*sill).yMax, 1, 1e-6);
        for (const PlankRec* side : sides) {
          EXPECT_EQ(Timber(side->handler).GetMatId(), "C24-45x95");
          EXPECT_NEAR(Box(*side).yMin, Box(*sill).yMin, 1e-6);
          EXPECT_NEAR(Box(*side).yMax, Box(*header).yMax, 1e-6);
          const KlgeoBox b = Box(*side);
          EXPECT_TRUE(b.xMax <= 2 + 1e-6 || b.xMin >= 3 - 1e-6) << "beside the hole";
        }
      });
}

TEST_F(FramingRules, AGableRidgeLineSplitsHalfASpacingEachSide) {
  // A gable wall; its ridge vertex is the outline's far end along the axis.
  struct Case {
    const char* type;
    std::vector<double> xs;
  };
  for (const Case& c : {Case{"R-GABLE", {1.7, 2.3}}, Case{"R-NOGABLE", {2.0}}}) {
    Run(
        c.type,
        [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
          Upright(layer);
          Shape(layer, Poly({{0, 0}, {4, 0}, {4, 2.7}, {2, 3.7}, {0, 2.7}}));
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          std::vector<double> xs;
          for (const PlankRec* r : Group(maker, "g_y"))
            if (std::fabs((r->x1 + r->x2) / 2 - 2) < 1) xs.push_back((r->x1 + r->x2) / 2);  // not the end studs
          std::sort(xs.begin(), xs.end());
          ASSERT_EQ(xs.size(), c.xs.size()) << c.type;
          for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-6) << c.type;
        });
  }
}

TEST_F(FramingRules, AVertexAtAnEdgePlanksCoordinateGetsNoLineOfItsOwn) {
  // A kink at x = 2 + d on the top edge beside the vertical edge at x = 2: within
  // 1e-4 the kink shares that edge's coordinate.
  for (const double d : {5e-5, 0.05}) {
    Run(
        "R-NOGABLE",
        [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
          Upright(layer);
          Shape(layer, Poly({{0, 0}, {4, 0}, {4, 2.7}, {2 + d, 2.75}, {2, 2.7}, {2, 3.5}, {0, 3.5}}));
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          std::size_t lines = 0;
          for (const PlankRec* r : Group(maker, "g_y"))
            if (std::fabs((r->x1 + r->x2) / 2 - (2 - d)) < 0.01 && std::fabs(r->y1 - r->y2) > 2.7) ++lines;
          EXPECT_EQ(lines, d < 1e-4 ? 0u : 1u) << d;
        });
  }
}

// --- the element option symbols -------------------------------------------------------

TEST_F(FramingRules, OptionSymbolsAndTheirErrors) {
  struct Case {
    const char* symbol;
    double value;       // when found
    const char* error;  // the evaluator's error holds this; null: found
  };
  const Case cases[] = {
      {"options.this.myopt.width", 0.6, nullptr},
      {"options.core.myopt.width", 0.6, nullptr},
      {"options.this.myopt.depth", 0,
       "Setting depth not set in the element settings - open \"Element settings's\" settings dialog"},
      {"options.this.myopt", 0, "Excpected option settings key"},
      {"options.core", 0, "Excpected option_name"},
      {"options.nosuch.myopt.width", 0, "Excpect this. or layername."},
      {"options.this.offopt.width", 0, "offopt"},  // switched off: not the hook's, unknown
      {"options.this.spaced.width", 0, "spaced"},  // state "1 " is not "1"
  };
  Run(
      "R-CREATE0",
      [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext& context) {
        CopyToField(layer.Data().settings.layerType, sizeof layer.Data().settings.layerType, "core");
        layer.Data().xml.SetOptions(
            XMLItem::Parse("<elemoptions><option id=\"myopt\" state=\"1\">height=2\nwidth=0.6\n</option>"
                           "<option id=\"offopt\" state=\"0\">width=1</option>"
                           "<option id=\"spaced\" state=\"1 \">width=1</option></elemoptions>"));
        for (const Case& c : cases) {
          kl::CEval eval;
          CFrameElemParentEvalSymHandler symbols(eval, context.element, &layer);
          double value = 0;
          const bool found = eval.Eval(c.symbol, value);
          EXPECT_EQ(found, c.error == nullptr) << c.symbol;
          if (found)
            EXPECT_DOUBLE_EQ(value, c.value) << c.symbol;
          else
            EXPECT_NE(std::string(eval.GetError()).find(c.error), std::string::npos)
                << c.symbol << ": " << eval.GetError();
        }
      },
      nullptr);
}

// --- scripts, operations, insulation --------------------------------------------------------

TEST_F(FramingRules, ScriptsOfProjectTypesRunRestricted) {
  CFrameElemTypeLayer catalogue, expanded;
  expanded.document = XMLItem::Parse("<elemtype/>");
  EXPECT_EQ(ScriptLibrariesForLayer(catalogue), ScriptLibraries::Standard);
  EXPECT_EQ(ScriptLibrariesForLayer(expanded), ScriptLibraries::Embedded);
  // The script fails when it can reach the io library.
  EXPECT_EQ(Run(
                "R-SCRIPT",
                [](CFrameElem&, CFrameLayerPlanks&, SFramingRunContext& context) {
                  context.scriptLibraries = ScriptLibraries::Embedded;
                },
                nullptr),
            "");
  EXPECT_EQ(hooks.tables, 1) << "the script's creation table handed on";
  EXPECT_NE(Run("R-SCRIPT", nullptr, nullptr).find("io is open"), std::string::npos);
  // A layer whose definition was expanded runs restricted whatever the caller asks.
  EXPECT_EQ(Run(
                "R-SCRIPT",
                [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
                  layer.layerDef = layer.GetLayerDef();
                  layer.layerDef.document = XMLItem::Parse("<elemtype/>");
                },
                nullptr),
            "");
}

TEST_F(FramingRules, AScriptSeesTheEdgesOfThePolygonItRunsOnAsTheRulesLeftThem) {
  // Two outline polygons: the script runs once on each and sees that polygon's edges,
  // the lower and upper ones marked as taken by the planks rule before it.
  struct EdgeHooks : RecordingHooks {
    std::vector<std::pair<double, double>> xRanges;
    std::vector<int> created;
    void CreatePlanksFromTable(CFrameElemLua& host, CFrameElem&) override {
      double lo = 1e100, hi = -1e100;
      int taken = 0;
      for (std::size_t n = 1; n <= host.EdgeCount(); ++n) {
        const SEdge* e = host.EdgeAt(n);
        lo = std::min({lo, e->x1, e->x2});
        hi = std::max({hi, e->x1, e->x2});
        taken += e->used == kEdgeCreated ? 1 : 0;
      }
      xRanges.emplace_back(lo, hi);
      created.push_back(taken);
    }
  } edgeHooks;
  EXPECT_EQ(Run(
                "R-SCRIPT-EDGES",
                [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext& context) {
                  Upright(layer);
                  CFrameElemGeo& geo = layer.ModelGeoForEdit();
                  geo.outline.clear();
                  geo.outline.push_back(Poly({{0, 0}, {1.5, 0}, {1.5, 2.7}, {0, 2.7}}));
                  geo.outline.push_back(Poly({{2.5, 0}, {4, 0}, {4, 2.7}, {2.5, 2.7}}));
                  context.hooks = &edgeHooks;
                },
                nullptr),
            "");
  ASSERT_EQ(edgeHooks.xRanges.size(), 2u);
  std::vector<std::pair<long, long>> seen;
  for (const auto& [lo, hi] : edgeHooks.xRanges) seen.emplace_back(std::lround(lo * 10), std::lround(hi * 10));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<long, long>>{{0, 15}, {25, 40}})) << "one polygon's edges each time";
  EXPECT_EQ(edgeHooks.created, (std::vector<int>{2, 2})) << "the plates' edges, taken by the planks rule";
}

TEST_F(FramingRules, OperationsOfferOtherLayersPlanksByType) {
  const std::vector<API_Guid> layers = MakeElement("R-TWO");
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameElem* core = nullptr;
              CFrameElem* inner = nullptr;
              for (auto& l : element.layers)
                (std::string(l->Data().settings.layerType) == "core" ? core : inner) = l.get();
              ASSERT_TRUE(core != nullptr && inner != nullptr);
              CFrameLayerPlanks coreMaker(*core);
              SFramingRunContext context;
              context.layer = core;
              context.element = &element;
              context.maker = &coreMaker;
              RunCreateRules(context, core->GetLayerDef().DefiningNode());
              const std::size_t studs = coreMaker.List().Planks().size();
              ASSERT_GE(studs, 2u);

              CFrameLayerPlanks innerMaker(*inner);
              CFrameElemOpXml adapter(innerMaker, &element, nullptr);
              CFrameOpXmlItem item;
              EXPECT_THROW(adapter.GetCurrent(item), std::out_of_range);
              adapter.LoadPrefix("core");
              adapter.LoadPrefix("core");  // offered once
              std::vector<std::string> names;
              adapter.Reset();
              while (adapter.Next()) {
                adapter.GetCurrent(item);
                names.push_back(item.name);
                EXPECT_TRUE(item.inScope);
              }
              EXPECT_EQ(names, std::vector<std::string>(studs, "core.stud_spacing"));
              // The runner asks for the layer type before the dot of a selector.
              CFrameElemOpXml fresh(innerMaker, &element, nullptr);
              CFramePlankList chosen;
              fresh.SelectPlanks(XMLItem::Parse(R"(<joinends target="core.stud*" operator="core.stud*"/>)"), chosen);
              EXPECT_EQ(chosen.Count(), studs);
              try {
                adapter.GetCurrent(item);
                ADD_FAILURE() << "past the end";
              } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "CFrameElemOpXml::GetCurrent");
              }
            }),
            NoError);
}

TEST_F(FramingRules, AShortenedPlanksLineFollowsItsBody) {
  Run(
      "R-CREATE0",
      [](CFrameElem& layer, CFrameLayerPlanks& maker, SFramingRunContext& context) {
        Upright(layer);
        PlankRec* plank = maker.CreateMaterialPlank(1, 0.5, 1, 2.5, XMLItem::Parse(R"(<material id="Flat"/>)"), 0, "s",
                                                    0, 0, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(plank, nullptr);
        const double endY = std::max(plank->y1, plank->y2);
        ASSERT_NEAR(endY, 2.5, 1e-9);
        // The operations shorten the plank to y 2.
        const CFrameElemGeo& geo = layer.GetElemCoordGeo();
        const Vec3D at = geo.ToModel(1, 2);
        PlaneEq plane{geo.yAxis.x, geo.yAxis.y, geo.yAxis.z,
                      -(geo.yAxis.x * at.x + geo.yAxis.y * at.y + geo.yAxis.z * at.z)};
        const bool atBegin = plank->y1 > plank->y2;
        ASSERT_TRUE(CutPlankEnd(*plank->handler, 0, atBegin, 0, plane, kCutEndAngled, 0, false, nullptr));
        EXPECT_NEAR(std::max(plank->y1, plank->y2), 2.5, 1e-9) << "the record as it was";
        RunLayerOperations(layer, maker, context.element, XMLItem::Parse("<operations/>"));
        EXPECT_NEAR(std::max(plank->y1, plank->y2), 2, 1e-6);
        KlgeoBox b = Box(*plank);
        EXPECT_NEAR(b.yMax, 2, 1e-6);
      },
      nullptr);
}

TEST_F(FramingRules, InsulationCoversEachPolygonOnce) {
  // Two outline polygons: the rule runs once on each and covers the one it runs on.
  Run(
      "R-INSULATION",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CFrameElemGeo& geo = layer.ModelGeoForEdit();
        geo.outline.clear();
        geo.outline.push_back(Poly({{0, 0}, {1.5, 0}, {1.5, 2.7}, {0, 2.7}}));
        geo.outline.push_back(Poly({{2.5, 0}, {4, 0}, {4, 2.7}, {2.5, 2.7}}));
      },
      nullptr);
  ASSERT_EQ(hooks.panels.size(), 2u) << "create 1 makes one, create 0 and none make nothing";
  std::vector<KlgeoBox> boxes;
  for (const SInsulationPanel& panel : hooks.panels) {
    KlgeoBox b;
    panel.outline.GetVertexBounds(b);
    boxes.push_back(b);
    EXPECT_DOUBLE_EQ(panel.thickness, 0.1);
    EXPECT_DOUBLE_EQ(panel.zoff, 0.02);
    EXPECT_FALSE(panel.settings.IsEmpty());
  }
  EXPECT_GT(std::fabs(boxes[0].xMin - boxes[1].xMin), 1) << "one panel on each polygon";
  for (const KlgeoBox& b : boxes) {
    EXPECT_NEAR(b.xMax - b.xMin, 1.5 - 0.1, 1e-6) << "leftoff";
    EXPECT_NEAR(b.yMin, 0.2, 1e-6) << "botoff";
    EXPECT_NEAR(b.yMax, 2.7, 1e-6);
  }
}

double Area(const CklgeoPoly& p) {
  double a = 0;
  return p.GetArea(a) ? std::fabs(a) : 0;
}

double CommonArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  CklgeoPolyResultList common;
  Int16 error = 0;
  double sum = 0;
  if (CklgeoPoly::Intersection(a, b, common, error, nullptr, true))
    for (std::size_t i = 0; i < common.size(); ++i) sum += Area(common[i]);
  return sum;
}

// The wool fills what the frame leaves, one panel per cavity: on a 4 x 2.7 wall
// with a window (1..2 x 1..2) no panel reaches into a member standing through the
// wool's whole depth or into the window, and the panels together are the wall less
// its window and those members; members filling part of the depth (95 of 145) stay
// inside the wool (its cut table takes them out); a layer without members gets one
// panel less the window.
TEST_F(FramingRules, InsulationFillsTheCavitiesBetweenTheMembersAndOutOfTheWindow) {
  // The panels lie in the layer's x, which runs from the plane's right end.
  const CklgeoPoly window = Poly({{2, 1}, {3, 1}, {3, 2}, {2, 2}});
  const auto withWindow = [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
    Upright(layer);
    CklgeoPoly p;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}})
      p.AddPoint(x, y);
    p.CloseContour();
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {1, 2}, {2, 2}, {2, 1}}) p.AddPoint(x, y);
    p.CloseContour();
    ASSERT_TRUE(p.Finish());
    Shape(layer, p);
  };
  const struct Case {
    const char* type;
    double gross, thickness;  // the area the panels may cover, less the window
    bool cut;                 // the members cut out of the wool
  } cases[] = {{"R-WALL-INSULATED-DEEP", 4 * 2.7, 0.145, true},
               {"R-WALL-INSULATED", 4 * 2.7, 0.145, false},
               {"R-INSULATION", (4 - 0.1) * (2.7 - 0.2), 0.1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    hooks.panels.clear();
    std::vector<CklgeoPoly> members;
    Run(c.type, withWindow, [&](CFrameElem&, CFrameLayerPlanks& maker) {
      for (const PlankRec& r : maker.List().Planks())
        if (r.handler->DeleteState() == kDeleteNone && r.hasOutline) members.push_back(r.outline);
    });
    ASSERT_FALSE(hooks.panels.empty());
    double wool = 0, framing = 0;
    if (c.cut)
      for (const CklgeoPoly& m : members) framing += Area(m);
    for (const SInsulationPanel& panel : hooks.panels) {
      wool += Area(panel.outline) * panel.thickness;
      EXPECT_LT(CommonArea(panel.outline, window), 1e-8) << "wool in the window";
      if (c.cut)
        for (const CklgeoPoly& m : members) EXPECT_LT(CommonArea(panel.outline, m), 1e-8) << "wool in a member";
    }
    EXPECT_NEAR(wool, (c.gross - 1 - framing) * c.thickness, 1e-6);
    if (members.empty() || !c.cut) EXPECT_EQ(hooks.panels.size(), 1u) << "one panel round the window";
    else EXPECT_GE(hooks.panels.size(), 10u) << "a panel per cavity";
    if (!c.cut) EXPECT_FALSE(members.empty());
  }
}

}  // namespace

namespace {

// The data folder's wall frame: its operations rule tenons every spaced stud into
// the plates it ends on (the studs stop at the plates' faces), the tenons staying
// inside the plates; the studs at the ends and beside the window, the sill and
// the header take none.
TEST_F(FramingRules, TheCataloguesWallFrameTenonsItsStudsIntoThePlates) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  WriteCatalogue(text);
  const CFrameJoinExecutors saved = JoinExecutors();
  InstallOperations();  // as at the add-on's start
  struct Seen {
    int full = 0, shortOnes = 0, plateMortises = 0, others = 0;
  } seen;
  const auto codes = [](const PlankRec& r) {
    std::multiset<int> out;
    const CFrameMcList& list = r.handler->ReadMcList();
    for (std::size_t m = 0; m < list.Count(); ++m) out.insert(int(list.At(m).par[0]));
    return out;
  };
  const std::string thrown = Run(
      "L-FRAME-95",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        CklgeoPoly wall;
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}})
          wall.AddPoint(x, y);
        wall.CloseContour();
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1.4, 0.9}, {1.4, 2.1}, {2.6, 2.1}, {2.6, 0.9}})
          wall.AddPoint(x, y);
        wall.CloseContour();
        ASSERT_TRUE(wall.Finish());
        Shape(layer, wall);
      },
      [&](CFrameElem&, CFrameLayerPlanks& maker) {
        const int begin = int(McCode::TenonMortBegin), end = int(McCode::TenonMortEnd);
        int tenons = 0;
        for (const PlankRec& r : maker.List().Planks()) {
          if (r.handler->DeleteState() != kDeleteNone) continue;
          const std::multiset<int> mcs = codes(r);
          const double low = std::min(r.y1, r.y2), high = std::max(r.y1, r.y2);
          if (r.group == "bottom_force" || r.group == "top_force") {
            seen.plateMortises += int(mcs.count(int(McCode::TenonSide)));
            EXPECT_EQ(mcs.size(), mcs.count(int(McCode::TenonSide))) << r.group;
          } else if (r.group == "vertical_spacing") {
            EXPECT_GE(low, -1e-9) << "the tenon stays inside the bottom plate";
            EXPECT_LE(high, 2.7 + 1e-9) << "the tenon stays inside the top plate";
            const bool onBottom = low < 0.045, onTop = high > 2.7 - 0.045;
            EXPECT_EQ(mcs.count(begin) + mcs.count(end), std::size_t(onBottom) + std::size_t(onTop))
                << "one tenon per plate the stud ends on, at (" << r.x1 << ", " << low << ")";
            EXPECT_EQ(mcs.size(), mcs.count(begin) + mcs.count(end));
            tenons += int(mcs.size());
            (onBottom && onTop ? seen.full : seen.shortOnes) += 1;
          } else {
            EXPECT_TRUE(mcs.empty()) << r.group << " at (" << r.x1 << ", " << r.y1 << ") is nailed";
            ++seen.others;
          }
        }
        EXPECT_EQ(seen.plateMortises, tenons) << "a mortise for every tenon";
      });
  JoinExecutors() = saved;
  EXPECT_EQ(thrown, "");
  EXPECT_GE(seen.full, 4);
  EXPECT_GE(seen.shortOnes, 2) << "short studs below and above the window";
  EXPECT_GE(seen.others, 4) << "end and king studs, sill and header";
}

// --- splices ------------------------------------------------------------------------------

// The pieces of a group along x, from the left.
std::vector<KlgeoBox> Pieces(CFrameLayerPlanks& maker, const std::string& group) {
  std::vector<KlgeoBox> boxes;
  for (const PlankRec& r : maker.List().Planks())
    if (r.group == group && r.handler->DeleteState() == kDeleteNone) {
      KlgeoBox b;
      r.outline.GetVertexBounds(b);
      boxes.push_back(b);
    }
  std::sort(boxes.begin(), boxes.end(), [](const KlgeoBox& a, const KlgeoBox& b) { return a.xMin < b.xMin; });
  return boxes;
}

TEST_F(FramingRules, PlatesLongerThanStockAreSplicedOnStudCentres) {
  Run(
      "R-SPLICE",
      [](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
        Upright(layer);
        Shape(layer, Poly({{0, 0}, {10, 0}, {10, 2.7}, {0, 2.7}}));
      },
      [](CFrameElem&, CFrameLayerPlanks& maker) {
        std::vector<double> studs;
        for (const char* group : {"vertical_spacing", "vertical_y"})
          for (const KlgeoBox& b : Pieces(maker, group)) studs.push_back((b.xMin + b.xMax) / 2);
        ASSERT_GE(studs.size(), 15u);
        for (const char* group : {"bottom_force", "top_force"}) {
          SCOPED_TRACE(group);
          const std::vector<KlgeoBox> pieces = Pieces(maker, group);
          ASSERT_EQ(pieces.size(), 3u) << "10 m from 3.6 m stock";
          EXPECT_NEAR(pieces.front().xMin, 0, 1e-6);
          EXPECT_NEAR(pieces.back().xMax, 10, 1e-6);
          for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_LE(pieces[i].xMax - pieces[i].xMin, 3.6 + 1e-6);
            EXPECT_GE(pieces[i].xMax - pieces[i].xMin, 0.6 - 1e-6);
            if (i + 1 == pieces.size()) continue;
            const double joint = pieces[i].xMax;
            EXPECT_NEAR(pieces[i + 1].xMin, joint, 1e-6) << "butted, nothing lost";
            EXPECT_TRUE(std::any_of(studs.begin(), studs.end(), [&](double s) { return std::fabs(s - joint) < 1e-6; }))
                << "the joint at " << joint << " is centred on a stud";
          }
        }
      });
}

// A 7.6 m wall from 5.4 m stock takes one joint between 2.2 and 5.4 along its
// plates. A window's sides are framed by full studs beside it (its kings), the grid
// studs in its width cut to cripples; the grid follows the window.
TEST_F(FramingRules, APlateIsSplicedOnTheStudACarpenterChooses) {
  const struct {
    const char* name;
    double windowFrom, windowTo;  // along the plates from their start; none when equal
    double joint;
  } cases[] = {
      {"no opening: the farthest stud in reach", 0, 0, 4.8225},
      // Studs at 2.6 (next to the king), 3.1775 (king), 3.8 (cripples), 4.4225 (king), 5.0
      // (next to the king); the clear stud at 2.0 would leave 5.6 for a second joint.
      {"the king rather than the stud next to it, where the sheets end", 3.2, 4.4, 4.4225},
      // Studs at 3.4, 4.0 (next to the king), 4.5775 (king), 5.2 (cripples).
      {"a full stud clear of the opening rather than the cripple, the king or the stud next to it", 4.6, 5.8,
       3.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(
        "R-SPLICE-OPENING",
        [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
          Upright(layer);
          ASSERT_TRUE(ShapeSplicedWall(layer, c.windowFrom, c.windowTo));
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          for (const char* group : {"bottom_force", "top_force"}) {
            SCOPED_TRACE(group);
            const std::vector<KlgeoBox> pieces = Pieces(maker, group);
            ASSERT_EQ(pieces.size(), 2u);
            EXPECT_NEAR(pieces[0].xMax, c.joint, 1e-6);
            EXPECT_NEAR(pieces[1].xMin, c.joint, 1e-6);
          }
        });
  }
}

// A 7.6 m wall from 5.4 m stock with a cap plate laid on its top plate: each takes
// one joint between 2.2 and 5.4. The studs stop under the top plate; the cap sees
// them through it and, choosing as the top plate does, would put its joint on the
// top plate's. Its joint goes instead to the best stud two bays (at least 0.6) from
// the top plate's joint, so that the sheets' joints on every other stud can miss
// both butts.
TEST_F(FramingRules, ACapPlatesJointKeepsOffTheJointOfThePlateUnderIt) {
  const struct {
    const char* name;
    double spacing;
    double windowFrom, windowTo;  // along the plates from their start; none when equal
    double top, cap;
  } cases[] = {
      // Studs every 0.6 from 0.0225.
      {"no opening: the farthest stud two bays short of the top plate's joint", 0.6, 0, 0, 4.8225, 3.6225},
      // Studs at 2.6 (next to the king), 3.1775 (king), 3.8 (cripple), 4.4225 (king),
      // 5.0 (next to the king, 0.5775 from the top plate's joint).
      {"the top plate's joint on a king: the cap's on the other king, not on the cripple over the head", 0.6, 3.2,
       4.4, 4.4225, 3.1775},
      // Studs every 1.2 from 0.0225.
      {"studs 1.2 apart: two bays from the top plate's joint", 1.2, 0, 0, 4.8225, 2.4225},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(
        "R-SPLICE-CAP",
        [&](CFrameElem& layer, CFrameLayerPlanks&, SFramingRunContext&) {
          Upright(layer);
          char options[160];
          std::snprintf(options, sizeof options,
                        "<elemoptions><option id=\"elemsettings\" state=\"1\">spacing=%g</option></elemoptions>",
                        c.spacing);
          layer.Data().xml.SetOptions(XMLItem::Parse(options));
          ASSERT_TRUE(ShapeSplicedWall(layer, c.windowFrom, c.windowTo));
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          const std::vector<KlgeoBox> top = Pieces(maker, "top_force"), cap = Pieces(maker, "2ndtop_force");
          ASSERT_EQ(top.size(), 2u);
          ASSERT_EQ(cap.size(), 2u);
          EXPECT_NEAR(top[0].xMax, c.top, 1e-6);
          EXPECT_NEAR(cap[0].xMax, c.cap, 1e-6);
          EXPECT_GE(std::fabs(cap[0].xMax - top[0].xMax), std::max(0.6, 2 * c.spacing) - 1e-6);
          for (const std::vector<KlgeoBox>* plate : {&top, &cap}) {
            EXPECT_NEAR((*plate)[1].xMin, (*plate)[0].xMax, 1e-6) << "butted, nothing lost";
            EXPECT_NEAR((*plate)[0].xMin, 0, 1e-6);
            EXPECT_NEAR((*plate)[1].xMax, 7.6, 1e-6);
            for (const KlgeoBox& b : *plate) EXPECT_LE(b.xMax - b.xMin, 5.4 + 1e-6);
          }
          // The cap on the top plate at the wall's top, the studs under the top plate.
          EXPECT_NEAR(cap[0].yMax, 2.7, 1e-6);
          EXPECT_NEAR(cap[0].yMin, top[0].yMax, 1e-6);
          for (const KlgeoBox& b : Pieces(maker, "vertical_spacing")) EXPECT_LE(b.yMax, top[0].yMin + 1e-6);
        });
  }
}

TEST_F(FramingRules, AJoistLongerThanStockIsSplitOverItsBearingElseAtStockLength) {
  const struct {
    const char* name;
    double length;
    bool bearing;  // a member across the joist at 5.9875, below the layer
    std::vector<double> pieces;
  } cases[] = {
      {"over the bearing", 10, true, {5.9875, 4.0125}},
      {"no bearing: at the stock length", 10, false, {6, 4}},
      {"the last piece kept at the minimum", 6.3, false, {5.7, 0.6}},
      {"within its stock: one piece", 6, true, {6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(
        "R-SPLICE-JOIST",
        [&](CFrameElem& layer, CFrameLayerPlanks& maker, SFramingRunContext&) {
          Upright(layer);
          Shape(layer, Poly({{0, 0}, {c.length, 0}, {c.length, 1.2}, {0, 1.2}}));
          if (c.bearing) {
            ASSERT_NE(maker.CreateMaterialPlank(5.9875, -0.5, 5.9875, 1.2, XMLItem::Parse(R"(<material id="Flat"/>)"),
                                                -0.3, "bearing", 0, 0, nullptr, nullptr, nullptr, 0),
                      nullptr);
          }
        },
        [&](CFrameElem&, CFrameLayerPlanks& maker) {
          const std::vector<KlgeoBox> pieces = Pieces(maker, "joist_force");
          ASSERT_EQ(pieces.size(), c.pieces.size());
          for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_NEAR(pieces[i].xMax - pieces[i].xMin, c.pieces[i], 1e-6) << i;
        });
  }
}

// The model box of a plank's frame: lo and hi per axis.
struct ModelBox {
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
};
ModelBox FrameBox(IFramePlankHandler& plank) {
  CFramePlankFrame f;
  plank.GetBottomLine3D(f);
  ModelBox box;
  for (const double a : {0.0, f.L})
    for (const double b : {-f.W / 2, f.W / 2})
      for (const double c : {0.0, f.H}) {
        const FrameVec p = f.S + f.X * a + f.Y * b + f.Z * c;
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) box.lo[i] = std::min(box.lo[i], v[i]), box.hi[i] = std::max(box.hi[i], v[i]);
      }
  return box;
}

// A plate under a floor, held by a wall element of its own: running along x, its
// plan centre at y, its top at `top`; lying flat or standing on edge.
struct Plate {
  double y, top;
  bool flat;
};

TEST_F(FramingRules, JoistsAreButtedOverThePlateOfTheWallTheyRestOnOnceItStandsWhicheverStoryIsCurrent) {
  // A floor of two joists 10 m long (6 m stock) along y, their tops at z 3.
  const std::vector<API_Guid> floor = MakeElement("R-SPLICE-FLOOR", {0, 0, 3}, {1, 0, 0}, 1.2, 10, 0);
  ASSERT_EQ(floor.size(), 1u);
  double underside = 0;
  const auto frameFloor = [&] {
    std::vector<std::vector<double>> joists;  // per joist line (by x), its pieces from y 0
    EXPECT_EQ(Command([&](const CFrameCmdContext& ctx) {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(ctx, floor[0]));
                CFrameElem& layer = *element.layers[0];
                CFrameLayerPlanks maker(layer);
                SFramingRunContext context;
                context.layer = &layer;
                context.element = &element;
                context.maker = &maker;
                context.hooks = &hooks;
                RunCreateRules(context, layer.GetLayerDef().DefiningNode());
                std::vector<std::pair<ModelBox, double>> pieces;
                for (const PlankRec* r : Group(maker, "joist_force")) {
                  const ModelBox b = FrameBox(*r->handler);
                  underside = b.lo[2];
                  pieces.emplace_back(b, b.hi[1] - b.lo[1]);
                }
                std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
                  return a.first.lo[0] != b.first.lo[0] ? a.first.lo[0] < b.first.lo[0] : a.first.lo[1] < b.first.lo[1];
                });
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                  if (i == 0 || std::fabs(pieces[i].first.lo[0] - pieces[i - 1].first.lo[0]) > 1e-6) joists.emplace_back();
                  joists.back().push_back(pieces[i].second);
                }
              }),
              NoError)
        << LogText();
    return joists;
  };
  const std::vector<double> atStock{6, 4};
  // Framed before anything stands under it: cut at the stock length.
  const std::vector<std::vector<double>> before = frameFloor();
  ASSERT_EQ(before.size(), 2u);
  for (const auto& joist : before) {
    ASSERT_EQ(joist.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(joist[i], atStock[i], 1e-6);
  }

  // The walls: the two ends and one at 4.5 carry the joists; the plate at 5.2 lies
  // 45 mm low (a packing missing) and the one at 5.6 stands on edge, too narrow to
  // seat two ends: were either taken, the joint would go there, being farther.
  const Plate plates[] = {
      {0.0475, underside, true}, {4.5, underside, true}, {5.2, underside - 0.045, true},
      {5.6, underside, false},   {9.9525, underside, true},
  };
  for (const Plate& plate : plates) {
    const std::vector<API_Guid> wall = MakeElement("R-WALL", {-0.3, plate.y, 0}, {1, 0, 0}, 1.8, 2.7);
    ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(ctx, wall[0]));
                CFrameElem& layer = *element.layers[0];
                CFrameLayerPlanks maker(layer);
                SPlankRequest request;
                request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                PlankRec* made = maker.CreatePlank(0.1, 0.1, 0.1, 1.0, "plate", 0, request);
                ASSERT_NE(made, nullptr);
                auto& timber = dynamic_cast<CFramePlankHandlerPlank&>(*made->handler);
                // Along x; its section turned so that it lies flat or stands, then moved
                // to its place.
                const FrameVec from{-0.3, 0, 0}, to{1.5, 0, 0}, up = plate.flat ? FrameVec{0, 1, 0} : FrameVec{0, 0, 1};
                timber.SetBegEnd(from, to, up, false);
                const ModelBox b = FrameBox(timber);
                EXPECT_EQ(b.hi[1] - b.lo[1] >= 2 * 0.04, plate.flat) << "flat plates seat two ends, the edge one not";
                const FrameVec d{0, plate.y - (b.lo[1] + b.hi[1]) / 2, plate.top - b.hi[2]};
                timber.SetBegEnd(from + d, to + d, up, false);
                SaveChangedPlanks(ctx, layer);
                element.Save();
              }),
              NoError)
        << LogText();
  }
  // A plate laid loose (no element holds it) at 4.8, under the second joist only.
  const API_Guid loose = Place();
  ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
              auto& timber = Timber(ctx.GetPlank(loose, true));
              const FrameVec from{0.8, 0, 0}, to{1.5, 0, 0}, up{0, 1, 0};
              timber.SetBegEnd(from, to, up, false);
              const ModelBox b = FrameBox(timber);
              const FrameVec d{0, 4.8 - (b.lo[1] + b.hi[1]) / 2, underside - b.hi[2]};
              timber.SetBegEnd(from + d, to + d, up, false);
              timber.SaveElem(true, false);
            }),
            NoError)
      << LogText();
  // Framed again: each joist butted over the farthest plate centre it rests on (the
  // joist starts at 0), each end seated on half its 95 mm: the first over the middle
  // wall's plate, the second over the loose one.
  const std::vector<std::vector<double>> after = frameFloor();
  ASSERT_EQ(after.size(), 2u);
  const double joints[] = {4.5, 4.8};
  for (std::size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i].size(), 2u);
    EXPECT_NEAR(after[i][0], joints[i], 1e-6) << i;
    EXPECT_NEAR(after[i][1], 10 - joints[i], 1e-6) << i;
  }
  // Framed again while another story is current (the user looking at the floor
  // above): the same bearings, the same joints.
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  Host().MutableDb().currentStory = 1;
  EXPECT_EQ(frameFloor(), after) << "framed from the story above";
}

TEST_F(FramingRules, AMalformedSpliceNamesItsLayer) {
  EXPECT_EQ(Run("R-SPLICE-NOTARGET", nullptr, nullptr), "splice of layer R-SPLICE-NOTARGET names no target group");
  EXPECT_EQ(Run("R-SPLICE-BADMAX", nullptr, nullptr), "splice of layer R-SPLICE-BADMAX: maxlength=\"0\" is not above 0");
  EXPECT_EQ(Run("R-SPLICE-BADCAP", nullptr, nullptr),
            "splice of layer R-SPLICE-BADCAP: staggered group \"2ndtop_force\" is no target");
}

}  // namespace

