// Custom corner types of the corner list applied to elements: the core moved to
// the other element by each anchor, the other layers past the core, the corner's
// planks by their anchors, wanted and unwanted collisions with regular planks, the
// corner zone kept free of framing, and a plank missing a coordinate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemRetype.hpp"
#include "Elements/LayerPlanks.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using elemtest::ElemFixture;

// The corner list of a test: corners found by their id among one document's.
struct CTestCorners : IFrameCornerTypes {
  XMLItem root;
  XMLItem FindCorner(const char* id) override {
    for (Int32 i = 0; i < root.GetChildCount(); ++i)
      if (std::string(root.GetChild(i).GetAttr("id") ? root.GetChild(i).GetAttr("id") : "") == id)
        return root.GetChild(i);
    return XMLItem();
  }
};

// A corner stud at the wall's start (corner 3 of the core, element coordinates x up
// the wall, y along it), full height, 45 wide along the wall.
std::string StudCorner(const std::string& collisions, const std::string& extra = "") {
  return "<corner id='stud'><planksthis><planklayer type='core' index='0' maxx='0.1'>"
         "<plank x1='0.0225' y1='0' z1='0' beganchor='beg' x2='0.0225' y2='0' z2='0' endanchor='end' "
         "veczx='0' veczy='0' veczz='1'><settings><objparam name='iMatId'>C24-45x145</objparam>"
         "<objparam name='iElemGroup'>corner</objparam></settings>" +
         collisions + "</plank>" + extra + "</planklayer></planksthis></corner>";
}

struct ElemCustomCorners : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    SetCornerTypes(&corners);
    wall = MakeElement("W3");
  }
  void TearDown() override {
    SetCornerTypes(nullptr);
    ElemFixture::TearDown();
  }
  // Runs the work on the opened wall (planks open for editing).
  void OnWall(const std::function<void(CFrameElemParent&, CFrameElem& core)>& work) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), wall[0], true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
                work(element, element.GetMasterElemX());
              }),
              NoError)
        << LogText();
  }
  static CFrameElemPlanks::CPlank* Plank(CFrameElem& layer, double x1, double y1, double x2, double y2) {
    CFrameLayerPlanks maker(layer);
    SPlankRequest request;
    request.material = Blocks().FindMaterial("C24-45x145");
    request.forcing = 3;
    return maker.CreatePlank(x1, y1, x2, y2, "", 0, request);
  }
  // The least and largest model x of the layer's outline.
  static void ModelXRange(CFrameElem& layer, double& lo, double& hi) {
    const CFrameElemGeo& g = layer.ModelGeo();
    const KlgeoBox b = g.Bounds();
    lo = 1e9, hi = -1e9;
    for (double x : {b.xMin, b.xMax})
      for (double y : {b.yMin, b.yMax}) {
        const double mx = g.ToModel(x, y).x;
        lo = std::min(lo, mx), hi = std::max(hi, mx);
      }
  }
  CTestCorners corners;
  std::vector<API_Guid> wall;
};

TEST_F(ElemCustomCorners, CoreMovesToTheOtherElementByItsAnchor) {
  // The other element's near face 0.1 and far face 0.3 beyond the core's side.
  const SFrameCornerOther other{0.1, 0.3};
  const struct {
    const char* anchor;
    double dist;
    double move;
  } cases[] = {{"outside", 0.02, 0.08}, {"incloser", 0.02, 0.12}, {"infurther", 0.02, 0.28},
               {"intersect", 0.02, 0.32}, {"mid", 0, 0.1},         {"inmid", 0, 0.1}};
  for (const auto& c : cases) {
    XMLItem corner = XMLItem::Parse(("<corner id='c'><offother anchor='" + std::string(c.anchor) + "' dist='" +
                                     std::to_string(c.dist) + "'/></corner>")
                                        .c_str());
    OnWall([&](CFrameElemParent& element, CFrameElem& core) {
      const Vec3D outward{-1, 0, 0};  // the wall's start
      EXPECT_TRUE(ApplyCornerOffOther(corner, element, &other, outward)) << c.anchor;
      double lo = 0, hi = 0;
      ModelXRange(core, lo, hi);
      EXPECT_NEAR(lo, -c.move, 1e-9) << c.anchor;
      EXPECT_NEAR(hi, 4, 1e-9) << c.anchor;
    });
  }
}

TEST_F(ElemCustomCorners, OtherLayersEndPastTheCoreByTypeOrPosition) {
  // One item for "ext1": the outer layer gets it by position, the inner too (every
  // position clamps to the only item), however far each reached before.
  XMLItem corner = XMLItem::Parse("<corner id='c'><offthis><offlayer type='ext1' index='1' dist='0.05'/></offthis></corner>");
  OnWall([&](CFrameElemParent& element, CFrameElem& core) {
    EXPECT_TRUE(ApplyCornerOffOther(corner, element, nullptr, Vec3D{-1, 0, 0}));
    double lo = 0, hi = 0;
    ModelXRange(core, lo, hi);
    EXPECT_NEAR(lo, 0, 1e-9);
    for (auto& layer : element.layers) {
      if (layer.get() == &core) continue;
      ModelXRange(*layer, lo, hi);
      EXPECT_NEAR(lo, -0.05, 1e-9);
      EXPECT_NEAR(hi, 4, 1e-9);
    }
  });
  // A direction along no axis of the core moves nothing.
  OnWall([&](CFrameElemParent& element, CFrameElem&) {
    EXPECT_FALSE(ApplyCornerOffOther(corner, element, nullptr, Vec3D{-0.7071, 0.7071, 0}));
  });
}

TEST_F(ElemCustomCorners, CornerPlankAnchorsAndZone) {
  // "beganchor" end with y1 -0.1: the plank starts 0.1 before the edge's far corner.
  corners.root = XMLItem::Parse(
      "<corners><corner id='short'><planksthis><planklayer type='core' index='0' maxx='0.1'>"
      "<plank x1='0.0225' y1='-0.1' z1='0' beganchor='end' x2='0.0225' y2='0' z2='0' endanchor='end' "
      "veczx='0' veczy='0' veczz='1'/></planklayer></planksthis></corner>"
      "<corner id='nozone'><planksthis><planklayer type='core' index='0' maxx='0.00005'/></planksthis></corner>"
      "<corner id='other'><planksthis><planklayer type='inner' index='1'>"
      "<plank x1='0' y1='0' z1='0' beganchor='beg' x2='0' y2='1' z2='0' endanchor='beg' veczx='0' veczy='0' "
      "veczz='1'/></planklayer></planksthis></corner></corners>");
  OnWall([&](CFrameElemParent&, CFrameElem& core) {
    core.Data().xml.SetCorners(XMLItem::Parse(
        "<elemcorners><corner3 id='short' cornertype='2'/><corner4 id='nozone' cornertype='2'/>"
        "<corner1 id='other' cornertype='2'/></elemcorners>"));
    std::vector<CklgeoPoly> forced;
    const std::size_t before = core.Planks()->Planks().size();
    ApplyCorners(core, core, forced);
    // One plank (the "inner" item is not the core's), the zone of "short" only.
    ASSERT_EQ(core.Planks()->Planks().size(), before + 1);
    const CFrameElemPlanks::CPlank& made = core.Planks()->Planks().back();
    EXPECT_NEAR(std::min(made.x1, made.x2), 2.6, 1e-6);
    EXPECT_NEAR(std::max(made.x1, made.x2), 2.7, 1e-6);
    EXPECT_NEAR(made.y1, 0.0225, 1e-6);
    ASSERT_EQ(forced.size(), 1u);
    KlgeoBox zone{};
    forced[0].GetVertexBounds(zone);
    EXPECT_NEAR(zone.xMin, 0, 1e-9);
    EXPECT_NEAR(zone.xMax, 2.7, 1e-9);
    EXPECT_NEAR(zone.yMin, 0, 1e-9);
    EXPECT_NEAR(zone.yMax, 0.1, 1e-9);
  });
}

TEST_F(ElemCustomCorners, CollidingPlanksAreCutUnlessTheCollisionIsWanted) {
  // The bottom plate crosses the corner stud over its first 0.045.
  const struct {
    const char* name;
    const char* collisions;
    bool cut;
  } cases[] = {
      {"none learned", "", true},
      {"within", "<collisions><collision anchor='beg' x1='0' x2='0.3'/></collisions>", false},
      {"outside", "<collisions><collision anchor='beg' x1='0.35' x2='0.5'/></collisions>", true},
      {"touching", "<collisions><collision anchor='beg' x1='0.0445' x2='0.3'/></collisions>", true},
      {"from the end", "<collisions><collision anchor='end' x1='0' x2='0.3'/></collisions>", true},
      {"allow all", "<collisions allowall='1'/>", false},
  };
  for (const auto& c : cases) {
    corners.root = XMLItem::Parse(("<corners>" + StudCorner(c.collisions) + "</corners>").c_str());
    OnWall([&](CFrameElemParent&, CFrameElem& core) {
      CFrameElemPlanks::CPlank* plate = Plank(core, 0.0225, 0, 0.0225, 4);
      CFrameElemPlanks::CPlank* parallel = Plank(core, 0, 0.03, 2.7, 0.03);
      ASSERT_NE(plate, nullptr);
      ASSERT_NE(parallel, nullptr);
      CreateCustomCornerPlanks(corners.FindCorner("stud"), core, core, 3);
      EXPECT_NEAR(std::min(plate->y1, plate->y2), c.cut ? 0.045 : 0, 1e-6) << c.name;
      // A stud along the corner edge is never cut.
      EXPECT_NEAR(std::min(parallel->x1, parallel->x2), 0, 1e-6) << c.name;
      EXPECT_NEAR(std::max(parallel->x1, parallel->x2), 2.7, 1e-6) << c.name;
    });
  }
}

TEST_F(ElemCustomCorners, PlankMissingACoordinateFailsAfterThePlanksBefore) {
  corners.root = XMLItem::Parse(
      ("<corners>" + StudCorner("", "<plank x1='0.1' y1='0' z1='0' beganchor='beg' x2='0.1' y2='1'/>") + "</corners>")
          .c_str());
  OnWall([&](CFrameElemParent&, CFrameElem& core) {
    const std::size_t before = core.Planks()->Planks().size();
    try {
      CreateCustomCornerPlanks(corners.FindCorner("stud"), core, core, 3);
      ADD_FAILURE() << "a plank without z2 was made";
    } catch (const XMLException& e) {
      EXPECT_NE(std::string(e.what()).find("XML-Attribute z2 missing."), std::string::npos) << e.what();
    }
    EXPECT_EQ(core.Planks()->Planks().size(), before + 1);
  });
}

TEST_F(ElemCustomCorners, FindsTheCornersWallAndAdjustsItAndSavesIt) {
  // An L corner at the wall's start (its corner 3): the other wall B stands across
  // it, a third wall C 0.3 beyond B. The corner's own wall is B, the nearest.
  const std::vector<API_Guid> b = MakeElement("W3", {0, 0, 0}, {0, 1, 0});
  const std::vector<API_Guid> c = MakeElement("W3", {-0.47, 0, 0}, {0, 1, 0});
  corners.root = XMLItem::Parse(
      "<corners><corner id='L through' otherid='L butt'><offother anchor='intersect' dist='0'/></corner>"
      "<corner id='L butt'><offother anchor='outside' dist='0'/></corner></corners>");
  CFrameCornerAssign assign;
  assign.findOther = true;
  assign.adjustOther = true;
  API_Guid bMaster{};
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[0], true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
              std::vector<SFrameCornerNeighbour> found;
              Vec3D dir{};
              ASSERT_EQ(FindCornerNeighbours(element, 3, &dir, found, nullptr, nullptr, 0.5), 2u);
              EXPECT_NEAR(dir.x, -1, 1e-9);
              EXPECT_NEAR(found[0].nearDist, 0, 1e-6);
              EXPECT_NEAR(found[0].farDist, 0.17, 1e-6);
              EXPECT_NEAR(found[1].nearDist, 0.47, 1e-6);  // 0.3 beyond the corner wall
              EXPECT_EQ(found[0].side, 3);
              bMaster = found[0].guid;
              // With an angle only walls at that angle to the direction: none at 45 degrees.
              const double angle = 0.7853981633974483;
              EXPECT_EQ(FindCornerNeighbours(element, 3, &dir, found, &angle, nullptr, 0.5), 0u);

              COptionBase through;
              through.InitForType(OptionType::CustomCorner);
              through.LoadScript(GetOpEnvX().Context(), corners.FindCorner("L through"));
              through.SetCorner(assign, element, 3);
              element.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(assign.conns.size(), 2u);
  EXPECT_STREQ(assign.conns[0].id, "L through");
  EXPECT_EQ(assign.conns[0].type, 2);
  EXPECT_EQ(assign.conns[1].guid, bMaster);
  EXPECT_STREQ(assign.conns[1].id, "L butt");
  EXPECT_EQ(assign.conns[1].corner, 3);
  ASSERT_EQ(Command([&] {
              CFrameElemParent a, other;
              a.Open(GetOpEnvX().Context(), wall[0]);
              double lo = 0, hi = 0;
              ModelXRange(a.GetMasterElemX(), lo, hi);
              EXPECT_NEAR(lo, -0.17, 1e-6);  // through the other wall
              EXPECT_STREQ(GetElemCornerId(a.GetMasterElemX().Data().xml.Corners(), 3), "L through");
              other.Open(GetOpEnvX().Context(), b[0]);
              const CFrameElemGeo& g = other.GetMasterElemX().ModelGeo();
              const KlgeoBox box = g.Bounds();
              double ylo = 1e9;
              for (double x : {box.xMin, box.xMax})
                for (double y : {box.yMin, box.yMax}) ylo = std::min(ylo, g.ToModel(x, y).y);
              EXPECT_NEAR(ylo, 0.17, 1e-6);  // stops at the through wall's face
              EXPECT_STREQ(GetElemCornerId(other.GetMasterElemX().Data().xml.Corners(), 3), "L butt");
            }),
            NoError);
  (void)c;
}

TEST_F(ElemCustomCorners, ScriptOfAStoredCornerIsIgnoredAndToldOnce) {
  XMLItem corner = XMLItem::Parse("<corner id='stored'><script>os.remove('x')</script></corner>");
  for (int i = 0; i < 2; ++i) {
    COptionBase option;
    option.InitForType(OptionType::CustomCorner);
    option.LoadScript(Settings().Services(), corner);
    EXPECT_THROW(option.GetLua(), std::runtime_error);  // no script host at all
  }
  const std::string log = LogText();
  const std::string line = "Corner stored: its script is ignored, custom corners run none";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

using ElemCustomCornersSweep = ElemCustomCorners;

TEST_F(ElemCustomCornersSweep, CornerAdjustingTheOtherWallIsAllOrNothing) {
  const std::vector<API_Guid> b = MakeElement("W3", {0, 0, 0}, {0, 1, 0});
  corners.root = XMLItem::Parse(
      "<corners><corner id='L through' otherid='L butt'><offother anchor='intersect' dist='0'/>"
      "<offthis><offlayer type='outer' index='-1' dist='0.01'/></offthis></corner>"
      "<corner id='L butt'><offother anchor='outside' dist='0'/></corner></corners>");
  const auto assign = [&] {
    return AssignElementCorner(Settings().Services(), {wall[0]}, 3, "L through", OptionType::CustomCorner, true, true, true, true);
  };
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only: a whole assignment's allocations are too many for the suite
  const SpTest::SweepReport r = SpTest::Sweep(Test(), assign, options);
  EXPECT_GT(r.failures, 0u);
  // A corner type that is not there fails the command and changes nothing.
  EXPECT_NE(AssignElementCorner(Settings().Services(), {wall[0]}, 3, "nope", OptionType::CustomCorner, true, true, true, true), NoError);
  EXPECT_NE(LogText().find("Cannot find corner nope"), std::string::npos) << LogText();
  EXPECT_EQ(assign(), NoError) << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent a, other;
              a.Open(GetOpEnvX().Context(), wall[0]);
              other.Open(GetOpEnvX().Context(), b[0]);
              EXPECT_STREQ(GetElemCornerId(a.GetMasterElemX().Data().xml.Corners(), 3), "L through");
              EXPECT_STREQ(GetElemCornerId(other.GetMasterElemX().Data().xml.Corners(), 3), "L butt");
              double lo = 0, hi = 0;
              ModelXRange(a.GetMasterElemX(), lo, hi);
              EXPECT_NEAR(lo, -0.17, 1e-6);
              ModelXRange(*a.layers.front(), lo, hi);
              EXPECT_NEAR(lo, -0.18, 1e-6);  // the outer layer 0.01 past the core
            }),
            NoError);
}

}  // namespace

namespace {

// The catalogue's "t-junction" corner: an inner wall whose layers stop short of the
// through walls' elements at both ends (the through walls' elements are thinner
// than the walls they stand for) ends every layer at the near face of each.
TEST_F(ElemCustomCorners, TJunctionEndsEveryLayerAtTheThroughWallsFace) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string data = text.str();
  const std::size_t from = data.find("<corners>"), to = data.find("</corners>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string catalogue = elemtest::kCatalogue;
  catalogue.insert(catalogue.find("</elem>"), data.substr(from, to + 10 - from));
  WriteCatalogue(catalogue);
  // Through walls along x at y 0 and 4; the inner wall along y between them, 0.08
  // short of each.
  const std::vector<API_Guid> near = MakeElement("W3", {-2, 0, 0}, {1, 0, 0});
  const std::vector<API_Guid> far = MakeElement("W3", {-2, 4, 0}, {1, 0, 0});
  const auto yRange = [&](const API_Guid& layer, double& lo, double& hi) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                lo = 1e9, hi = -1e9;
                for (auto& l : element.layers) {
                  const CFrameElemGeo& g = l->ModelGeo();
                  const KlgeoBox b = g.Bounds();
                  for (double x : {b.xMin, b.xMax})
                    for (double y : {b.yMin, b.yMax})
                      for (double z : {0.0, l->Params().GetNumX("iThickness")}) {
                        const double my = (g.ToModel(x, y) + g.normal * z).y;
                        lo = std::min(lo, my), hi = std::max(hi, my);
                      }
                }
              }),
              NoError);
  };
  double nearLo = 0, nearHi = 0, farLo = 0, farHi = 0;
  yRange(near[0], nearLo, nearHi);
  yRange(far[0], farLo, farHi);
  // The faces that face the inner wall: the near wall's higher one, the far wall's lower.
  const double start = nearHi, end = farLo;
  ASSERT_GT(end - start, 1.0);
  const std::vector<API_Guid> inner = MakeElement("W3", {0, start + 0.08, 0}, {0, 1, 0}, end - start - 0.16);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), inner[0]));
              for (auto& l : element.layers) {
                l->Params().SetNum("iRotY", 1.5707963267948966);  // x along the wall, as a wall's layers run
                l->ModelGeoForEdit();
              }
              element.Save();
            }),
            NoError);
  for (int corner : {1, 2})
    ASSERT_EQ(AssignElementCorner(Settings().Services(), {inner[0]}, corner, "t-junction", OptionType::Corner, false, false, false, true),
              NoError)
        << LogText();
  for (const API_Guid& layer : inner) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                for (auto& l : element.layers) {
                  const CFrameElemGeo& g = l->ModelGeo();
                  const KlgeoBox b = g.Bounds();
                  double lo = 1e9, hi = -1e9;
                  for (double x : {b.xMin, b.xMax})
                    for (double y : {b.yMin, b.yMax}) {
                      const double my = g.ToModel(x, y).y;
                      lo = std::min(lo, my), hi = std::max(hi, my);
                    }
                  EXPECT_NEAR(lo, start, 1e-6) << "at the near wall's face";
                  EXPECT_NEAR(hi, end, 1e-6) << "at the far wall's face";
                }
              }),
              NoError);
  }
}

// Two walls at an L corner: the butting wall B (along y, its start at the through
// wall) laps the through wall with its outer layer by 0.1 and stops its inner one
// 0.05 short of its core's end. Where B's layers end is read as their least model y.
struct ElemCornersRefit : ElemCustomCorners {
  void SetUp() override {
    ElemCustomCorners::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
    corners.root = XMLItem::Parse(
        "<corners><corner id='L through' otherid='L butt'><offother anchor='intersect' dist='0'/></corner>"
        "<corner id='L butt'><offother anchor='outside' dist='0'/><offthis>"
        "<offlayer type='outer' index='-1' dist='0.1'/><offlayer type='inner' index='1' dist='-0.05'/>"
        "</offthis></corner></corners>");
    b = MakeElement("W3", {0, 0, 0}, {0, 1, 0});
    ASSERT_EQ(AssignElementCorner(Settings().Services(), {wall[0]}, 3, "L through", OptionType::CustomCorner, true, true, false, true),
              NoError)
        << LogText();
  }
  void TearDown() override {
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
    ElemCustomCorners::TearDown();
  }
  // Each layer's start (least model y) by layer type, and the corner stored at the start.
  struct Ends {
    std::map<std::string, double> start;
    std::string corner;
  };
  static Ends EndsOf(const API_Guid& layer) {
    Ends out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                for (auto& l : element.layers) {
                  const CFrameElemGeo& g = l->ModelGeo();
                  const KlgeoBox box = g.Bounds();
                  double lo = 1e9;
                  for (double x : {box.xMin, box.xMax})
                    for (double y : {box.yMin, box.yMax}) lo = std::min(lo, g.ToModel(x, y).y);
                  out.start[l->Data().settings.layerType] = lo;
                }
                const char* id = GetElemCornerId(element.GetMasterElemX().Data().xml.Corners(), 3);
                out.corner = id != nullptr ? id : "";
              }),
              NoError);
    return out;
  }
  static void ExpectLapped(const Ends& e) {
    EXPECT_EQ(e.corner, "L butt");
    EXPECT_NEAR(e.start.at("core"), 0.17, 1e-6);  // at the through wall's face
    EXPECT_NEAR(e.start.at("outer"), 0.07, 1e-6);
    if (e.start.count("inner") != 0) {
      EXPECT_NEAR(e.start.at("inner"), 0.22, 1e-6);
    }
  }
  static void ExpectFlush(const Ends& e) {
    EXPECT_EQ(e.corner, "");
    for (const auto& [type, start] : e.start) EXPECT_NEAR(start, e.start.at("core"), 1e-6) << type;
  }
  std::vector<API_Guid> b;
};

TEST_F(ElemCornersRefit, ACopyStandingAloneHasNoCornerAndItsLayersEndWithItsCore) {
  ExpectLapped(EndsOf(b[0]));
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(b, {-3, 0, 0}, &made), NoError) << LogText();
  ASSERT_EQ(made.size(), 3u);
  // The corners' search reads the copy from the host: its layers already name each
  // other there, so nothing of it is refused as damaged.
  EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
  const Ends copy = EndsOf(made[0]);
  ExpectFlush(copy);
  EXPECT_NEAR(copy.start.at("core"), 0.17, 1e-6) << "the core keeps its length";
  ExpectLapped(EndsOf(b[0]));  // the source keeps its corner
  // A copy placed where it butts the through wall as the source does keeps the corner.
  ASSERT_EQ(Host().UserDragCopy(b, {0, 0, 0}, &made), NoError) << LogText();
  ASSERT_EQ(made.size(), 3u);
  ExpectLapped(EndsOf(made[0]));
}

TEST_F(ElemCornersRefit, ARetypedWallLapsOnlyTheWallItStillMeets) {
  // (Its core, b[1], outlives the retyping; the outer layer goes.)
  // Retyped while the through wall stands: the new type's layers lap it as the corner says.
  int changed = 0;
  ASSERT_EQ(RetypeElements(Settings().Services(), {b[1]}, "W2", true, &changed), NoError) << LogText();
  ASSERT_EQ(changed, 1);
  Ends e = EndsOf(b[1]);
  EXPECT_EQ(e.start.count("outer"), 0u);
  EXPECT_EQ(e.corner, "L butt");
  EXPECT_NEAR(e.start.at("inner"), 0.22, 1e-6);
  // The through wall gone, retyped again: no corner, every layer ends with the core.
  ASSERT_EQ(Host().UserDelete(wall), NoError);
  ASSERT_EQ(RetypeElements(Settings().Services(), {b[1]}, "W3", true, &changed), NoError) << LogText();
  ASSERT_EQ(changed, 1);
  e = EndsOf(b[1]);
  ASSERT_EQ(e.start.size(), 3u);
  ExpectFlush(e);
}

}  // namespace
