// The plates' markings: stud lines and ID labels, a plank lying on part of a plate,
// openings above a plate, neighbouring elements at its ends, joints of collinear
// plates, re-runs, hand-made marks, presets and the label layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemMarkings.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/RegenerateElements.hpp"
#include "GSRoot/CharConv.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kCatalogue = R"(<sparvik><elem><settings>
<plank><misc idstr="%s-001"/></plank>
<presettings>
  <markings id="it's"><bottomwood><stud line="1"/></bottomwood></markings>
  <markings id="plates"><bottomwood><stud line="3" id="2" idline="3"/></bottomwood></markings>
</presettings>
</settings><elemtypes>
<elemtype id="P"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="FR"><layers><layer type="core" thickness="0.145">
  <planks group="bottom" axis="x" skipaxis="1"><material id="Flat"/>
    <force><parallel x2off="0" handleto1="-thickness"/></force></planks>
  <planks group="stud" axis="y" skipaxis="1" spacing="0.6"><material id="Flat"/></planks>
  <markings ref="plates"/>
</layer></layers></elemtype>
<elemtype id="RP"><layers><layer type="core" thickness="0.145"><renumscript>
function GetPlankRenumData()
  local _, n = string.gsub(ac_objectget("#id") or "", "%+", "")
  return { idpost = string.rep("+", n + 1) }
end
</renumscript></layer></layers></elemtype>
<elemtype id="CFR"><layers>
  <layer ref="FR" type="core" thickness="0.145"/>
  <layer ref="P" type="inner" thickness="0.02"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

// A plank the stand-in rules lay: its line in the layer and its group.
struct Piece {
  double x1, y1, x2, y2;
  const char* group;
};

// One marking read back: side, line, bit field and text; the plank's group and
// its start x in the layer (cm).
struct Mark {
  std::string group;
  long plankX = 0;
  int side = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int bits = 0;
  std::string text;
};

constexpr double kT = 0.045;  // the Flat section's side in the layer plane

struct ElemMarkings : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kCatalogue);
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) {
        part.params.push_back(SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0));
        part.params.push_back(SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999));
        part.params.push_back(SpHost::TextParam("iElemGroup", u""));
      }
    SetLayerRulesEntry([this](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const Piece& p : pieces) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(p.x1, p.y1, p.x2, p.y2, p.group, 0, request);
      }
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    SetMarkingsAllPairs(false);
    ElemFixture::TearDown();
  }

  // A bottom plate (0..length) and studs standing on it at the positions.
  static std::vector<Piece> PlateAndStuds(const std::vector<double>& at, double length = 4) {
    std::vector<Piece> out{{0, kT / 2, length, kT / 2, "bottom"}};
    for (const double x : at) out.push_back({x, kT, x, 2.6, "stud"});
    return out;
  }

  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      work(element);
    });
  }
  // An element of the type with the ID, its planks laid from `pieces`; its master.
  API_Guid Make(const char* id, const Vec3D& at = {0, 0, 0}, const Vec3D& x = {1, 0, 0}, const char* type = "P") {
    const std::vector<API_Guid> layers = MakeElement(type, at, x);
    EXPECT_EQ(OnElement(layers[0],
                        [&](CFrameElemParent& element) {
                          // x along the wall, y up
                          element.layers[0]->Params().SetNum("iRotY", 1.5707963267948966);
                          element.layers[0]->ModelGeoForEdit();
                          element.SetLayerIds(id);
                          CFrameProjSettings settings;
                          if (UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true))
                            element.Save();
                        }),
              NoError)
        << LogText();
    return layers[0];
  }
  // Runs the markings on the layer's planks and saves them.
  GSErrCode RunMarks(const API_Guid& layer, const std::string& xml) {
    return OnElement(layer, [&](CFrameElemParent& element) {
      CFrameElem& own = *element.FindLayerByGuid(layer);
      own.OpenPlanks(true, false);
      MakeElemMarkings(own, XMLItem::Parse(xml.c_str()));
      SaveAllPlanks(own);
    });
  }
  // Every marking of the layer's planks, by plank group and position, then side
  // and place.
  std::vector<Mark> Marks(const API_Guid& layer) {
    std::vector<Mark> out;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElem& own = *element.FindLayerByGuid(layer);
                          for (CFrameElemPlanks::CPlank& p : own.OpenPlanks(false, true).Planks()) {
                            p.UpdateFromBody(own.GetElemCoordGeo());
                            const CFrameMcList& list = p.handler->ReadMcList();
                            for (std::size_t i = 0; i < list.Count(); ++i) {
                              const CFrameMcBase& mc = list.At(i);
                              if (!mc.Is(McCode::Marking)) continue;
                              Mark m;
                              m.group = p.group;
                              m.plankX = std::lround(std::min(p.x1, p.x2) * 100);
                              m.side = McInt(mc.par[8]);
                              m.x1 = mc.par[1], m.y1 = mc.par[2], m.x2 = mc.par[3], m.y2 = mc.par[4];
                              m.bits = McInt(mc.par[10]);
                              m.text = GS::FromUtf16(mc.options, CC_UTF8);
                              out.push_back(m);
                            }
                          }
                        }),
              NoError);
    std::sort(out.begin(), out.end(), [](const Mark& a, const Mark& b) {
      if (a.group != b.group) return a.group < b.group;
      if (a.plankX != b.plankX) return a.plankX < b.plankX;
      if (a.x1 != b.x1) return a.x1 < b.x1;
      return a.text < b.text;
    });
    return out;
  }
  static std::vector<Mark> Of(const std::vector<Mark>& marks, const std::string& group) {
    std::vector<Mark> out;
    for (const Mark& m : marks)
      if (m.group.compare(0, group.size(), group) == 0) out.push_back(m);
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<Mark>& marks) {
    std::vector<std::string> out;
    for (const Mark& m : marks)
      if (!m.text.empty()) out.push_back(m.text);
    return out;
  }

  std::vector<Piece> pieces;
};

// "line" picks the stud's side lines (bit 0 the left, bit 1 the right), "id" the
// text (1 the whole ID, 2 what follows its last "-"), "idline" the line that
// carries it or 3 for labels of their own beside the stud.
TEST_F(ElemMarkings, StudLinesAndIdsFollowLineIdAndIdline) {
  pieces = PlateAndStuds({1.0, 2.0});
  const API_Guid layer = Make("W7");
  struct Case {
    const char* stud;
    std::vector<double> lines;  // the lines' x on the plate (the studs' faces)
    std::vector<std::string> texts;
  };
  const double a = 1.0 - kT / 2, b = 1.0 + kT / 2, c = 2.0 - kT / 2, d = 2.0 + kT / 2;
  const Case cases[] = {
      {R"(<stud/>)", {a, b, c, d}, {}},
      {R"(<stud line="1"/>)", {a, c}, {}},
      {R"(<stud line="2" id="1"/>)", {b, d}, {"W7-002", "W7-002"}},
      {R"(<stud line="3" id="1" idline="2"/>)", {a, b, c, d}, {"W7-002", "W7-002"}},
      {R"(<stud line="0" id="2" idline="3"/>)", {}, {"002", "002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stud);
    ASSERT_EQ(RunMarks(layer, std::string("<markings><bottomwood>") + c.stud + "</bottomwood></markings>"), NoError)
        << LogText();
    const std::vector<Mark> marks = Of(Marks(layer), "bottom");
    std::vector<double> lines;
    for (const Mark& m : marks) {
      EXPECT_EQ(m.bits & 1, 1) << "generated";
      if ((m.bits & 4) != 0) continue;  // a label
      EXPECT_NEAR(m.x1, m.x2, 1e-6) << "across the plate";
      EXPECT_NE(m.y1, m.y2);
      lines.push_back(m.x1);
    }
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], c.lines[i], 1e-4);
    EXPECT_EQ(Texts(marks), c.texts);
  }
  // The ID labels lie beside their studs, clear of the studs' faces.
  for (const Mark& m : Of(Marks(layer), "bottom")) {
    EXPECT_EQ(m.bits, 7);
    EXPECT_TRUE(m.x1 < a - 0.015 || (m.x1 > b + 0.015 && m.x1 < c - 0.015) || m.x1 > d + 0.015) << m.x1;
  }
}

// A hand-set ID without "-": "id" 2 gives it whole.
TEST_F(ElemMarkings, IdTwoOfAnIdWithoutDashIsTheWholeId) {
  pieces = PlateAndStuds({1.0});
  const API_Guid layer = Make("W7");
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        CFrameElem& own = *element.layers[0];
                        own.Params().SetNum("iManualPlankId", 1);
                        for (CFrameElemPlanks::CPlank& p : own.OpenPlanks(true, false).Planks())
                          if (p.group.compare(0, 4, "stud") == 0) p.handler->SetId("S17");
                        SaveAllPlanks(own);
                        own.Save();
                      }),
            NoError);
  ASSERT_EQ(RunMarks(layer, R"(<markings><bottomwood><stud line="0" id="2" idline="3"/></bottomwood></markings>)"),
            NoError);
  EXPECT_EQ(Texts(Of(Marks(layer), "bottom")), std::vector<std::string>{"S17"});
}

// A second plank lying on the plate over part of its length carries the studs
// there; the plate is marked only where studs stand on it.
TEST_F(ElemMarkings, APlankOnPartOfThePlateTakesTheStudsThere) {
  pieces = {{0, kT / 2, 4, kT / 2, "bottom"},
            {0, kT * 1.5, 2, kT * 1.5, "2ndbottom"},
            {0.5, 2 * kT, 0.5, 2.6, "stud"},
            {1.5, 2 * kT, 1.5, 2.6, "stud"},
            {2.5, kT, 2.5, 2.6, "stud"},
            {3.5, kT, 3.5, 2.6, "stud"}};
  const API_Guid layer = Make("W7");
  ASSERT_EQ(RunMarks(layer, R"(<markings><bottomwood><stud line="1"/></bottomwood></markings>)"), NoError) << LogText();
  const std::vector<Mark> marks = Marks(layer);
  std::vector<long> plate, second;
  for (const Mark& m : Of(marks, "bottom")) plate.push_back(std::lround(m.x1 * 100));
  for (const Mark& m : Of(marks, "2ndbottom")) second.push_back(std::lround(m.x1 * 100));
  EXPECT_EQ(plate, (std::vector<long>{248, 348}));
  EXPECT_EQ(second, (std::vector<long>{48, 148}));
}

// A plate with a plank below it is no bottom plate: a plank passing into the
// region beyond it leaves it unmarked.
TEST_F(ElemMarkings, APlankBeyondThePlateLeavesItUnmarked) {
  const std::string xml = R"(<markings><bottomwood><stud line="1"/></bottomwood></markings>)";
  struct Case {
    const char* what;
    std::vector<Piece> below;
    std::size_t marks;
  };
  const Case cases[] = {
      {"nothing below", {}, 2},
      {"a plank below, inside the plate's extent", {{1.0, 0.3, 2.0, 0.3, "other"}}, 0},
      {"a plank below, past the plate's end", {{3.1, 0.3, 3.9, 0.3, "other"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pieces = {{0, 1.0, 3, 1.0, "bottom"}, {1.0, 1.0 + kT / 2, 1.0, 2.6, "stud"}, {2.0, 1.0 + kT / 2, 2.0, 2.6, "stud"}};
    pieces.insert(pieces.end(), c.below.begin(), c.below.end());
    const API_Guid layer = Make("W6");
    ASSERT_EQ(RunMarks(layer, xml), NoError) << LogText();
    EXPECT_EQ(Of(Marks(layer), "bottom").size(), c.marks);
  }
}

// Marking again replaces the generated marks (no duplicates); hand-made marks stay,
// with or without their text-direction bit.
TEST_F(ElemMarkings, ARerunReplacesOnlyGeneratedMarksAndAHandMadeMarkWithTextDirectionStays) {
  pieces = PlateAndStuds({1.0, 2.0, 3.0});
  const API_Guid layer = Make("W7");
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        CFrameElem& own = *element.layers[0];
                        for (CFrameElemPlanks::CPlank& p : own.OpenPlanks(true, false).Planks())
                          if (p.group.compare(0, 6, "bottom") == 0)
                            for (const int bits : {0, 2}) {
                              std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::Marking);
                              mc->par[1] = mc->par[3] = 0.5 + bits * 0.1;
                              mc->par[2] = 0;
                              mc->par[4] = 0.04;
                              mc->par[8] = 1;
                              mc->par[10] = bits;
                              mc->options = u"hand";
                              p.handler->GetMcList().Add(std::move(mc), kMcStateNew);
                            }
                        SaveAllPlanks(own);
                      }),
            NoError);
  const std::string xml = R"(<markings><bottomwood><stud id="1" idline="3"/></bottomwood></markings>)";
  ASSERT_EQ(RunMarks(layer, xml), NoError);
  const std::size_t once = Marks(layer).size();
  ASSERT_EQ(RunMarks(layer, xml), NoError);
  const std::vector<Mark> marks = Marks(layer);
  EXPECT_EQ(marks.size(), once);
  EXPECT_EQ(once, 2u + 3u * 2u + 3u) << "two hand-made, two lines and a label per stud";
  EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](const Mark& m) { return m.text == "hand"; }), 2);
}

// Three collinear top plates: "+" at the first joint on both its plates, "++" at
// the second.
TEST_F(ElemMarkings, CollinearPlatesGetPlusThenPlusPlus) {
  const double y = 2.7 - kT / 2;
  pieces = {{0, y, 1.5, y, "top"}, {1.5, y, 3, y, "top"}, {3, y, 4, y, "top"}};
  const API_Guid layer = Make("W7");
  ASSERT_EQ(RunMarks(layer, R"(<markings><joint/></markings>)"), NoError) << LogText();
  const std::vector<Mark> marks = Marks(layer);
  ASSERT_EQ(marks.size(), 4u);
  const std::string texts[] = {"+", "+", "++", "++"};
  const long plates[] = {0, 150, 150, 300};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(marks[i].text, texts[i]);
    EXPECT_EQ(marks[i].plankX, plates[i]);
    EXPECT_EQ(marks[i].bits & 7, 7);
  }
  // At the joint's end of each plate, 0.1 from it.
  EXPECT_NEAR(marks[0].x1, 1.5 - 0.1 - 0.02, 1e-6);
  EXPECT_NEAR(marks[1].x1, 0.1, 1e-6);
  EXPECT_NEAR(marks[2].x1, 1.5 - 0.1 - 0.04, 1e-6);
  EXPECT_NEAR(marks[3].x1, 0.1, 1e-6);
}

// Openings above a plate: a window's and a door's texts with their sizes; a plate
// that meets the window over less than a tenth gets no mark of it.
TEST_F(ElemMarkings, OpeningsAboveAPlateAreMarkedWithTheirSizes) {
  const Int32 window = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                             1.2, SpHost::OpeningOversizeParams()));
  const Int32 door = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1,
                                                           SpHost::OpeningOversizeParams()));
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7, 0));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, window, 1.8, 1.2, 1.2, 0.9));
  Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, door, 3.9, 0.9, 2.1, 0));
  API_Guid layer{};
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              auto own = std::make_unique<CFrameElem>(&element);
              CFrameElemSettings settings;
              CopyToField(settings.typeId, sizeof settings.typeId, "P");
              own->New(GetOpEnvX().Context(), "P", settings);
              own->Params().SetNum("iRotY", 1.5707963267948966);
              element.layers.push_back(std::move(own));
              element.RebuildFromSources({wall});
              element.SetLayerIds("W3");
              element.Save();
              layer = element.layers[0]->GetGuid();
            }),
            NoError)
      << LogText();
  // The window's sides in the layer: the first top plate ends 0.05 past its left.
  double left = 0, right = 0;
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        std::vector<SFrameElemOpening> records;
                        std::vector<SFrameElemOpening*> sorted;
                        CFrameElem& own = *element.layers[0];
                        CollectLayerOpenings(records, sorted, own, own.Data().sources);
                        ASSERT_EQ(records.size(), 2u);
                        KlgeoBox box{};
                        records[0].outline.GetVertexBounds(box);
                        left = box.xMin;
                        right = box.xMax;
                      }),
            NoError);
  const double y = 2.7 - kT / 2;
  pieces = {{0, y, left + 0.05, y, "top"}, {left + 0.05, y, 5, y, "top"}};
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        CFrameProjSettings settings;
                        ASSERT_TRUE(UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true));
                        element.Save();
                      }),
            NoError)
      << LogText();
  ASSERT_EQ(RunMarks(layer, R"(<markings><topwood>
      <opening windowtext="W [width]x[height]" doortext="D [width] [id]" line="0"/></topwood></markings>)"),
            NoError)
      << LogText();
  const std::vector<Mark> marks = Marks(layer);
  ASSERT_EQ(marks.size(), 2u) << "none on the plate that meets the window over 0.05";
  const long second = std::lround((left + 0.05) * 100);
  for (const Mark& m : marks) {
    EXPECT_EQ(m.bits, 1 + 2 + 4 + 8) << "a text without its line on the plate's lower face (side " << m.side << ")";
    EXPECT_EQ(m.side, 2);
    EXPECT_NEAR(m.y1, 0.095 / 2, 1e-6);
    if (m.text[0] == 'W') {
      EXPECT_EQ(m.text, "W 1.200x1.200");
      EXPECT_EQ(m.plankX, second) << "on the plate that meets the window over 1.15";
      // Centred over the part of the window above the plate, in the plate's positions.
      EXPECT_NEAR((m.x1 + m.x2) / 2, (right - left - 0.05) / 2, 1e-3);
    } else {
      EXPECT_EQ(m.text, "D 0.900 ") << "the door's width, and its ID (none)";
    }
  }
}

// The IDs of the elements meeting a plate's ends: W2 at the end of W1's plate, W1
// at the begin of W2's.
TEST_F(ElemMarkings, NeighboursAtThePlatesEndsGiveTheirIds) {
  pieces = PlateAndStuds({1.0, 2.0});
  const API_Guid w1 = Make("W1");
  const API_Guid w2 = Make("W2", {4, 0, 0}, {0, 1, 0});
  const std::string xml = R"(<markings><bottomwood><stud/><neighbour begtext="[id]&lt;" endtext="&gt;[id]"/>
      </bottomwood></markings>)";
  ASSERT_EQ(RunMarks(w1, xml), NoError) << LogText();
  ASSERT_EQ(RunMarks(w2, xml), NoError) << LogText();
  const std::vector<Mark> first = Marks(w1), second = Marks(w2);
  EXPECT_EQ(Texts(first), std::vector<std::string>{">W2"});
  EXPECT_EQ(Texts(second), std::vector<std::string>{"W1<"});
  for (const std::vector<Mark>* marks : {&first, &second}) {
    for (const Mark& m : *marks) {
      if (m.text.empty()) continue;
      EXPECT_EQ(m.bits, 15);
      EXPECT_NEAR(m.y1, 0.095 / 2 + 0.0011, 1e-6);
      // Clear of the stud lines (each stud's range is its face lines ± 0.015).
      for (const Mark& line : *marks) {
        if (!line.text.empty()) continue;
        EXPECT_TRUE(line.x1 < m.x1 - 0.015 || line.x1 > m.x2 + 0.015) << line.x1;
      }
    }
  }
  EXPECT_GT(first.back().x1, 3.5) << "at the end";
}

// When renumbering gives the planks new IDs, the marks are made again with them.
TEST_F(ElemMarkings, NewIdsFromRenumberingAreMarkedInTheNextPass) {
  pieces = PlateAndStuds({1.0, 2.0});
  const API_Guid layer = Make("W5");
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        CFrameElem& own = *element.layers[0];
                        for (CFrameElemPlanks::CPlank& p : own.OpenPlanks(true, false).Planks()) p.handler->SetId("");
                        MakeElemMarkings(own, XMLItem::Parse(R"(<markings><bottomwood>
                            <stud line="0" id="1" idline="3"/></bottomwood></markings>)"));
                        SaveAllPlanks(own);
                      }),
            NoError)
      << LogText();
  EXPECT_EQ(Texts(Marks(layer)), (std::vector<std::string>{"W5-002", "W5-002"}));
}

// A renumbering that gives new IDs on every pass (its script adds a "+" each time)
// still ends: five passes of marks, four renumberings between them, the marks made
// with the IDs the planks keep.
TEST_F(ElemMarkings, MarkingAndRenumberingStopAfterFivePassesWhenIdsNeverSettle) {
  pieces = PlateAndStuds({1.0, 2.0});
  const API_Guid layer = Make("W6", {0, 0, 0}, {1, 0, 0}, "RP");
  std::vector<std::string> ids;
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        CFrameElem& own = *element.layers[0];
                        for (CFrameElemPlanks::CPlank& p : own.OpenPlanks(true, false).Planks()) p.handler->SetId("");
                        MakeElemMarkings(own, XMLItem::Parse(R"(<markings><bottomwood>
                            <stud line="0" id="1" idline="3"/></bottomwood></markings>)"));
                        SaveAllPlanks(own);
                        for (CFrameElemPlanks::CPlank& p : own.Planks()->Planks())
                          if (p.group == "stud") ids.push_back(p.handler->GetId());
                      }),
            NoError)
      << LogText();
  ASSERT_EQ(ids.size(), 2u);
  for (const std::string& id : ids) EXPECT_EQ(id.substr(id.find('+')), "++++") << id;
  std::vector<std::string> texts = Texts(Marks(layer));
  std::sort(texts.begin(), texts.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(texts, ids);
}

// A preset is found by its "id" as it is, quotes and all; a missing one names its
// path.
TEST_F(ElemMarkings, PresetsAreFoundByTheirIdAsItIs) {
  pieces = PlateAndStuds({1.0});
  const API_Guid layer = Make("W7");
  ASSERT_EQ(RunMarks(layer, R"(<markings ref="it's"/>)"), NoError) << LogText();
  EXPECT_EQ(Of(Marks(layer), "bottom").size(), 1u) << "the preset's one line";
  EXPECT_NE(RunMarks(layer, R"(<markings ref="none"/>)"), NoError);
  EXPECT_NE(LogText().find("Path elem/settings/presettings/markings[@id='none'] is missing."), std::string::npos)
      << LogText();
}

// The plate of a generated wall is marked in the generation itself (its type's
// "markings"), with the same result whether its studs come from the box index or
// from every pair.
TEST_F(ElemMarkings, GenerationMarksThePlatesAndTheIndexFindsWhatAllPairsFind) {
  SetLayerRulesEntry({});
  const std::vector<API_Guid> layers = MakeElement("FR", {0, 0, 0}, {1, 0, 0}, 12);
  ASSERT_EQ(OnElement(layers[0],
                      [](CFrameElemParent& element) {
                        element.layers[0]->Params().SetNum("iRotY", 1.5707963267948966);
                        element.layers[0]->ModelGeoForEdit();
                        element.SetLayerIds("W9");
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<Mark> indexed = Of(Marks(layers[0]), "bottom");
  EXPECT_GE(Texts(indexed).size(), 15u);
  EXPECT_EQ(indexed.size(), 3 * Texts(indexed).size()) << "two lines and a label per stud";
  SetMarkingsAllPairs(true);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<Mark> all = Of(Marks(layers[0]), "bottom");
  ASSERT_EQ(all.size(), indexed.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_NEAR(all[i].x1, indexed[i].x1, 1e-9);
    EXPECT_EQ(all[i].text, indexed[i].text);
  }
}

// A refresh of a marked element makes the same marks again and writes nothing.
TEST_F(ElemMarkings, ARefreshOfAMarkedElementWritesNothing) {
  SetLayerRulesEntry({});
  const std::vector<API_Guid> layers = MakeElement("FR");
  ASSERT_EQ(OnElement(layers[0],
                      [](CFrameElemParent& element) {
                        element.layers[0]->Params().SetNum("iRotY", 1.5707963267948966);
                        element.layers[0]->ModelGeoForEdit();
                        element.SetLayerIds("W9");
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::size_t marks = Marks(layers[0]).size();
  const UInt64 stamps = Test().Host().Db().StampCounter();
  EXPECT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateUpdate, 0, true), NoError) << LogText();
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps);
  EXPECT_EQ(Marks(layers[0]).size(), marks);
}

// A composite's core entry names only its type: the markings are that type's, as
// its framing rules are.
TEST_F(ElemMarkings, ACompositesLayerIsMarkedAsItsLayerTypeSays) {
  SetLayerRulesEntry({});
  const std::vector<API_Guid> layers = MakeElement("CFR");
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(OnElement(layers[0],
                      [](CFrameElemParent& element) {
                        for (auto& layer : element.layers) {
                          layer->Params().SetNum("iRotY", 1.5707963267948966);
                          layer->ModelGeoForEdit();
                        }
                        element.SetLayerIds("W8");
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<std::string> texts = Texts(Of(Marks(layers[0]), "bottom"));
  EXPECT_GE(texts.size(), 5u);
  for (const std::string& text : texts) EXPECT_EQ(text.find("W8-"), std::string::npos) << "after the \"-\": " << text;
}

// A regeneration with markings is all or nothing under every host fault; a stud
// ID that cannot be read fails it instead of leaving that stud without its label.
TEST_F(ElemMarkings, ARegenerationWithMarkingsIsAllOrNothingAndAStudIdThatCannotBeReadFailsIt) {
  SetLayerRulesEntry({});
  const std::vector<API_Guid> layers = MakeElement("FR");
  ASSERT_EQ(OnElement(layers[0],
                      [](CFrameElemParent& element) {
                        element.layers[0]->Params().SetNum("iRotY", 1.5707963267948966);
                        element.layers[0]->ModelGeoForEdit();
                        element.SetLayerIds("W9");
                        element.Save();
                      }),
            NoError);
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true); }, options);
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  EXPECT_FALSE(Texts(Of(Marks(layers[0]), "bottom")).empty());
}

// Labels keep their order, stay on the plate and overlap neither each other nor the
// occupied ranges, whatever the run; with room enough every label is laid.
TEST(ArrangeMarkLabels, LabelsStayInOrderInsideAndClearOverRandomRuns) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int run = 0; run < 300; ++run) {
    const double length = 1 + 9 * unit(random);
    CIntervalSet occupied;
    const int blocks = int(unit(random) * 12);
    for (int i = 0; i < blocks; ++i) {
      const double at = unit(random) * length;
      occupied.Add(at, at + 0.02 + 0.08 * unit(random));
    }
    const CIntervalSet before = occupied;
    std::vector<SFrameMarkLabel> labels(std::size_t(unit(random) * 30));
    for (SFrameMarkLabel& label : labels) {
      label.start = unit(random) * length;
      label.width = 0.02 + 0.1 * unit(random);
      label.text = "x";
    }
    std::vector<double> wanted;
    for (const SFrameMarkLabel& label : labels) wanted.push_back(label.start);
    std::sort(wanted.begin(), wanted.end());
    ArrangeMarkLabels(labels, occupied, length);
    double last = -1;
    for (const SFrameMarkLabel& label : labels) {
      if (!label.placed) continue;
      SCOPED_TRACE("run " + std::to_string(run));
      EXPECT_GE(label.start, -1e-9);
      EXPECT_LE(label.End(), length + 1e-9);
      EXPECT_GE(label.start, last - 1e-9) << "in order, apart";
      last = label.End();
      for (const Interval1D& iv : before.Intervals())
        EXPECT_FALSE(label.start < iv.to - 1e-6 && iv.from < label.End() - 1e-6) << "clear of the occupied ranges";
    }
  }
  // Room for all: every label laid, each where it wanted to be when nothing is in the way.
  std::vector<SFrameMarkLabel> labels{{"a", 0.5, 0.1, -1, true}, {"b", 0.55, 0.1, -1, true}, {"c", 2, 0.1, -1, true}};
  CIntervalSet occupied;
  occupied.Add(1.95, 2.02);
  ArrangeMarkLabels(labels, occupied, 3);
  for (const SFrameMarkLabel& label : labels) EXPECT_TRUE(label.placed) << label.text;
  EXPECT_NEAR(labels[0].start, 0.5, 1e-9);
  EXPECT_NEAR(labels[1].start, 0.6, 1e-4) << "after a";
  EXPECT_NEAR(labels[2].End(), 1.95, 1e-4) << "moved below the occupied range";
  EXPECT_EQ(labels[1].direction, 1);
  EXPECT_EQ(labels[2].direction, -1);
}

}  // namespace
