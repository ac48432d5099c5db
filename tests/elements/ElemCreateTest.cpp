// New elements made in memory from their type: the layers stacked by thickness and
// "spacepre", their type texts, options and new-element settings, the master and
// slave settings, and a layer placed along a line (new or re-placed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemCollect.hpp"
#include "Elements/ElemWeight.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpHost/Host.hpp"
#include "KlHost/AcadException.hpp"

namespace {

using elemtest::ElemFixture;

constexpr double kPi = 3.141592653589793;

// Each test picks its type here by id. L-A, L-B and L-C are the single layers the composite types
// refer to by ref. The MS core is 0.095 thick although L-B itself has 0.195, and MS keeps its core
// in the middle so that the master has one layer on either side. The newelem setting at the top
// belongs to no single type.
constexpr const char* kTypes = R"(<sparvik><elem><settings>
<newelem><objparam name="iShowElemType">1</objparam></newelem>
</settings><elemtypes>
<elemtype id="L-A"><layers><layer thickness="0.045"/></layers></elemtype>
<elemtype id="L-B"><layers><layer thickness="0.195"/></layers></elemtype>
<elemtype id="L-C"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="STACK"><layers>
  <layer ref="L-A" type="outer" thickness="0.045"/>
  <layer ref="L-B" type="core" thickness="0.195"/>
  <layer ref="L-C" type="inner" thickness="0.013"/>
</layers></elemtype>
<elemtype id="SPACED"><layers>
  <layer ref="L-A" type="outer" thickness="0.045"/>
  <layer ref="L-B" type="core" spacepre="0.025" thickness="0.195"/>
</layers></elemtype>
<elemtype id="DUP"><layers>
  <layer ref="L-A" type="core" thickness="0.045"/>
  <layer ref="L-B" type="core" thickness="0.195"/>
</layers></elemtype>
<elemtype id="MS">
  <settings><masterelem><objparam name="iShowID3D">1</objparam></masterelem>
            <slaveelem><objparam name="iShowID3D">2</objparam></slaveelem></settings>
  <layers>
  <layer ref="L-C" type="outer" thickness="0.013"/>
  <layer ref="L-B" type="core" thickness="0.095"/>
  <layer ref="L-A" type="inner" thickness="0.045"/>
</layers></elemtype>
<elemtype id="LONG"><layers>
  <layer ref="L-A" type="abcdefghijklmnopqrstuvwxyz-0123456789-äö" thickness="0.045"/>
</layers></elemtype>
<elemtype id="WGT"><layers><layer thickness="0.1"/></layers><elemweight>
<bools calc="1" door="1" win="0"/><floats framingkg="420" insulationkg="25"/></elemweight></elemtype>
<elemtype id="OPT"><options><option id="plain"/><option id="texted"><![CDATA[a=1]]></option><other id="x"/></options>
  <layers><layer thickness="0.1"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

// The base SetUp has to run first, as WriteCatalogue is a fixture helper; after it each test
// starts with the catalogue above in place.
struct ElemCreate : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
  }
  // The value starts at -1, which no test here expects, so a read that leaves it untouched shows
  // up as a failed comparison rather than as a plausible 0.
  static double Num(CFrameElem& layer, const char* name) {
    double v = -1;
    layer.Params().GetNum(name, v);
    return v;
  }
  // The buffer is zeroed, so a read that writes nothing returns an empty string. An expected ""
  // therefore covers both an empty parameter and one that was not written.
  static std::string Text(CFrameElem& layer, const char* name) {
    char buffer[256] = {};
    layer.Params().GetStr(name, buffer, sizeof buffer);
    return buffer;
  }
};

// Offsets run negative, away from the first layer at 0. In STACK the third lies at -(0.045 +
// 0.195) = -0.24; in SPACED the gap comes before the core, so it lies at -(0.045 + 0.025) = -0.07.
// A layer's own thickness moves only the layers after it.
TEST_F(ElemCreate, LayersStackBehindEachOtherByThicknessAndSpacepre) {
  struct Case {
    const char* type;
    std::vector<double> offsets;
    std::vector<const char*> layerTypes;
  };
  const std::vector<Case> cases = {
      {"STACK", {0, -0.045, -0.24}, {"outer", "core", "inner"}},
      {"SPACED", {0, -0.07}, {"outer", "core"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // An ASSERT inside the lambda returns from the lambda only. The command then ends normally and
    // the loop goes on to the next type, with the failure already recorded.
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                CFrameElemSettings settings;
                element.CreateLayers(GetOpEnvX().Context(), c.type, settings);
                // Stops here on a wrong count, since the loop below indexes layers by the number
                // of expected offsets.
                ASSERT_EQ(element.layers.size(), c.offsets.size());
                for (std::size_t i = 0; i < c.offsets.size(); ++i) {
                  CFrameElem& layer = *element.layers[i];
                  EXPECT_NEAR(layer.Data().settings.sourceOffset2, c.offsets[i], 1e-12) << i;
                  EXPECT_STREQ(layer.Data().settings.layerType, c.layerTypes[i]);
                  EXPECT_TRUE(layer.IsNew());
                  EXPECT_EQ(Num(layer, "iProjAsElem"), 1);
                  EXPECT_EQ(Num(layer, "iShowElemType"), 1) << "the catalogue's newelem settings";
                }
              }),
              NoError);
  }
}

// The outer layer of 0.013 stands in front of the core and the inner one of 0.045 behind it, so
// the two Z offsets differ and a swap of front and back would be noticed.
TEST_F(ElemCreate, TheMasterGetsTheThicknessesAroundItAndItsOwnSettings) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.CreateLayers(GetOpEnvX().Context(), "MS", CFrameElemSettings());
              // Starting at -1 makes an index that is not written fail the check for 1.
              int index = -1;
              CFrameElem& master = element.GetMasterElemX(&index);
              EXPECT_EQ(index, 1);
              EXPECT_NEAR(Num(master, "iZoffFront3D"), 0.013, 1e-12);
              EXPECT_NEAR(Num(master, "iZoffBack3D"), 0.045, 1e-12);
              EXPECT_EQ(Text(master, "iElemTypeIdShow"), "MS");
              EXPECT_STREQ(master.Data().settings.compositeId, "MS");
              for (std::size_t i = 0; i < 3; ++i) {
                CFrameElem& layer = *element.layers[i];
                EXPECT_EQ(Num(layer, "iShowID3D"), i == 1 ? 1 : 2) << "masterelem or slaveelem";
                // Only the master carries the composite's id as its shown type; on the two slaves
                // the text stays empty.
                if (i != 1) {
                  EXPECT_EQ(Text(layer, "iElemTypeIdShow"), "");
                }
              }
            }),
            NoError);
}

TEST_F(ElemCreate, TypeTextsAndOptionsComeFromTheType) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.CreateLayers(GetOpEnvX().Context(), "DUP", CFrameElemSettings());
              // Both layers of DUP are typed "core", and both are still made: the clash costs a
              // log line, not a layer.
              EXPECT_EQ(element.layers.size(), 2u) << "a duplicate type is only logged";
            }),
            NoError);
  const std::string log = LogText();
  const std::string duplicate = "Element layers must have unique type=\"xxx\" attributes. Duplicate=core";
  const std::size_t at = log.find(duplicate);
  EXPECT_NE(at, std::string::npos) << log;
  // The second search starts one character past the first hit, so it finds only a repeat. If the
  // first search found nothing, at + 1 wraps to 0 and this check passes, leaving the failure to
  // the one above.
  EXPECT_EQ(log.find(duplicate, at + 1), std::string::npos) << "logged once";

  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.CreateLayers(GetOpEnvX().Context(), "LONG", CFrameElemSettings());
              const char* type = element.layers[0]->Data().settings.layerType;
              // The type text is longer than its field: 26 letters, the hyphen and "0123" make the
              // 31 bytes kept. The cut falls before the two non-ASCII letters at the end. The
              // pointer leads into the layer, so it is compared before the element gets new
              // layers.
              EXPECT_EQ(std::string(type), "abcdefghijklmnopqrstuvwxyz-0123") << "31 bytes, terminated";

              // Called on the same element, this has to replace the LONG layer: layers[0] is read
              // next as the layer of OPT.
              element.CreateLayers(GetOpEnvX().Context(), "OPT", CFrameElemSettings());
              const XMLItem options = element.layers[0]->Data().xml.Options();
              ASSERT_FALSE(options.IsEmpty());
              // OPT lists three children, two named option and one named other, and the last is
              // left out.
              EXPECT_EQ(options.GetChildCount(), 2) << "only nodes named option";
              const XMLItem plain = options.GetChildByPath("option[@id='plain']");
              const XMLItem texted = options.GetChildByPath("option[@id='texted']");
              ASSERT_FALSE(plain.IsEmpty());
              ASSERT_FALSE(texted.IsEmpty());
              EXPECT_STREQ(plain.GetAttr("state"), "1") << "an option without text is switched on too";
              EXPECT_STREQ(texted.GetAttr("state"), "1");
              EXPECT_STREQ(texted.GetTextByPath(nullptr), "a=1");
            }),
            NoError);
}

// A new layer stores the weight settings its type gives, on the host layer its
// settings name when the project has one; without the layer part it names
// "FrameElement" in string 23's text.
TEST_F(ElemCreate, ANewLayerStoresItsWeightSettingsOnTheNamedHostLayer) {
  SpHost::Attribute walls;
  std::strcpy(walls.rec.header.name, "Timber walls");
  const Int32 index = Host().MutableDb().AddAttribute(HostAttrType::Layer, walls);
  // The second row shows that the host layer's name is matched without regard to case. An unknown
  // name and an empty one both fall back to the default layer instead of failing.
  const struct {
    const char* layerName;
    bool found;
  } cases[] = {{"Timber walls", true}, {"timber WALLS", true}, {"No such layer", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layerName);
    ASSERT_EQ(Command([&] {
                CFrameElemSettings settings;
                CopyToField(settings.objectLayer, sizeof settings.objectLayer, c.layerName);
                CFrameElem layer;
                // The fallback is read from the host's defaults rather than written as a number,
                // so the test does not depend on which layer that is.
                const Int32 defaultLayer = kl::NewObjectFromDefaults(layerPart).header.layer;
                layer.New(GetOpEnvX().Context(), "WGT", settings);
                EXPECT_EQ(layer.Elem().header.layer, c.found ? index : defaultLayer);
                // The layer keeps its weight settings as bytes, so they are decoded before
                // comparing. The values are those of WGT, its "win" attribute arriving as window.
                const CFrameElemWeightSettings stored = CFrameElemWeightSettings::FromBytes(layer.Data().settings.weight);
                EXPECT_EQ(stored.valid, 1);
                EXPECT_EQ(stored.calc, 1);
                EXPECT_EQ(stored.door, 1);
                EXPECT_EQ(stored.window, 0);
                EXPECT_DOUBLE_EQ(stored.framingKg, 420);
                EXPECT_DOUBLE_EQ(stored.insulationKg, 25);
              }),
              NoError);
  }
  ASSERT_EQ(Command([&] {
              // With the map empty, New cannot find the layer part and has to throw.
              kl::GetLibPartGuidMap().clear();
              CFrameElem layer;
              try {
                layer.New(GetOpEnvX().Context(), "WGT", CFrameElemSettings());
                ADD_FAILURE() << "made without its library part";
              } catch (const kl::CAcadException& e) {
                EXPECT_NE(std::string(e.what()).find("FrameElement"), std::string::npos) << e.what();
              }
              // Fills the shared map again for whatever runs later. The handler does not rethrow
              // and ADD_FAILURE does not return, so this is reached whether or not New threw the
              // expected exception.
              kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
            }),
            NoError);
}

TEST_F(ElemCreate, ALayerIsPlacedAlongALine) {
  struct Case {
    const char* name;
    API_Coord end;
    double tilt;
    bool levels;
    double width, height;  // expected; height < 0: refused
    const char* error;
  };
  // Height is measured up the slope, so a layer tilted 60 degrees between levels 0 and 2.7 is 2.7
  // / sin(60°), about 3.118, high. The refused rows sit just inside their limits: 0.5 degrees
  // against 1, and a length of 4e-6 against 1e-5.
  const std::vector<Case> cases = {
      {"standing", {4, 0}, kPi / 2, true, 4.0, 2.7, nullptr},
      {"tilted 60 degrees", {0, 4}, kPi / 3, true, 4.0, 2.7 / std::sin(kPi / 3), nullptr},
      {"lying within a degree", {4, 0}, 0.5 * kPi / 180, true, 0, -1, "Tilt angle must be more than +-1 degrees"},
      {"without levels", {4, 0}, kPi / 2, false, 0, -1, "Levels must be defined"},
      {"a line of zero length", {0, 0}, kPi / 2, true, 0, -1, "too short"},
      {"a line shorter than 1e-5", {4e-6, 0}, kPi / 2, true, 0, -1, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameElemSettings settings;
    settings.bottomLevelSet = settings.topLevelSet = c.levels ? 1 : 0;
    settings.bottomLevel = 0;
    settings.topLevel = 2.7;
    CFrameElemGeo geo;
    if (c.height < 0) {
      try {
        geo.SetFromLine(Settings().Services(), settings, {0, 0}, c.end, c.tilt);
        ADD_FAILURE() << "placed";
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      // A refusal must leave the geometry untouched, not half filled.
      EXPECT_TRUE(geo.Empty()) << "nothing made";
      continue;
    }
    geo.SetFromLine(Settings().Services(), settings, {0, 0}, c.end, c.tilt);
    ASSERT_EQ(geo.outline.size(), 1u);
    const KlgeoBox box = geo.Bounds();
    EXPECT_NEAR(box.xMax - box.xMin, c.width, 1e-9);
    EXPECT_NEAR(box.yMax - box.yMin, c.height, 1e-9);
    EXPECT_NEAR(geo.origin.x, 0, 1e-12);
    EXPECT_NEAR(geo.origin.y, 0, 1e-12);
    EXPECT_NEAR(geo.origin.z, 0, 1e-12);
    // Takes the upper edge back to model space: 3.118 up the slope times sin(60°) gives 2.7 again,
    // so the tilt changes the outline's height but not the level it reaches.
    const Vec3D top = geo.ToModel(0, box.yMax);
    EXPECT_NEAR(top.z, 2.7, 1e-9) << "the top at the top level";
    EXPECT_TRUE(std::isfinite(geo.normal.x) && std::isfinite(geo.normal.y) && std::isfinite(geo.normal.z));
  }
  // Looked up once after the loop. Two rows are refused as too short, and a line from either
  // satisfies it.
  EXPECT_NE(LogText().find("is shorter than"), std::string::npos) << "the short line is logged";
}

TEST_F(ElemCreate, ReplacingALayerFitsItsOutlineToTheNewLine) {
  struct Case {
    double length, expected;
  };
  // The layer is first placed 5 long, then placed again shorter, longer and unchanged. The
  // geometry is made anew for each case, so no case starts from the result of another.
  for (const Case c : {Case{3, 3}, Case{6, 6}, Case{5, 5}}) {
    SCOPED_TRACE(c.length);
    CFrameElemSettings settings;
    settings.bottomLevelSet = settings.topLevelSet = 1;
    settings.topLevel = 2.7;
    CFrameElemGeo geo;
    geo.SetFromLine(Settings().Services(), settings, {0, 0}, {5, 0}, kPi / 2);
    geo.SetFromLine(Settings().Services(), settings, {0, 0}, {c.length, 0}, kPi / 2);
    const KlgeoBox box = geo.Bounds();
    EXPECT_NEAR(box.xMax - box.xMin, c.expected, 1e-9);
    EXPECT_NEAR(box.yMax - box.yMin, 2.7, 1e-9) << "the height kept";
    EXPECT_NEAR(geo.origin.x, 0, 1e-9);
  }
}

}  // namespace

namespace {

// The walls a drawn segment runs along: parallel within 5e-4 and between the
// faces, each once, collinear neighbours chained.
TEST_F(ElemCreate, ASegmentCollectsTheWallsItRunsAlong) {
  // Walls a and b lie on one line and meet at x = 5, c runs parallel to them at y = 2, and d
  // stands at right angles to a at its start, so it must never be collected here.
  const API_Guid a = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid b = Test().Create(SpHost::MakeWall({5, 0}, {8, 0}, 0.3, 2.7));
  const API_Guid c = Test().Create(SpHost::MakeWall({0, 2}, {5, 2}, 0.3, 2.7));
  const API_Guid d = Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  CFrameElemFromLinesCollect collect;
  for (const API_Guid& g : {a, b, c, d}) collect.AddWall(Record(g));
  std::vector<CFrameElemFromLinesCollect::Edge> edges;
  std::vector<API_Guid> items;
  // The segment rises 0.003 over a length of 3, a slope of 1e-3 and twice the tolerance. As
  // nothing is collected, wall a is still available to the next call.
  EXPECT_EQ(collect.CollectAlong({1, 0.001}, {4, 0.001 + 0.001 * 3}, &edges, &items), 0)
      << "not parallel: 1e-3 off";
  // Drawn from right to left, which must not matter. The result is 1 although two walls are
  // returned, so it does not count walls: a and b together count once.
  EXPECT_EQ(collect.CollectAlong({4, 0}, {1, 0}, &edges, &items), 1);
  EXPECT_EQ(edges.size(), 4u);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], a);
  EXPECT_EQ(items[1], b) << "the collinear wall chained";
  // Wall a lies along this segment too but was taken by the call before. Both output pointers may
  // be null when only the count is wanted.
  EXPECT_EQ(collect.CollectAlong({1, 0}, {4, 0}, nullptr, nullptr), 0) << "each wall once";
  // Wall c has not been taken yet. The segment lies 0.0002 off its line and rises 0.0001 over 3, a
  // slope of about 3.3e-5.
  EXPECT_EQ(collect.CollectAlong({1, 2.0002}, {4, 2.0003}, nullptr, nullptr), 1) << "parallel within 5e-4";
}

// A new three-layer element drawn along a wall: the wall is collected once for the
// element, every layer stands on it as its source, and making and saving the
// element is all or nothing.
TEST_F(ElemCreate, ANewElementAlongAWallTakesItInEveryLayerAllOrNothing) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  // Each call builds its own collector, because a collector hands out a wall only once and a
  // second run would find none. The layers get their geometry before master and slave settings are
  // applied, and the guids are read after Save.
  const auto make = [&](std::vector<API_Guid>& layers) {
    return Command([&] {
      CFrameElemFromLinesCollect collect;
      collect.AddWall(Record(wall));
      CFrameElemParent element;
      element.CreateLayers(GetOpEnvX().Context(), "STACK", CFrameElemSettings());
      const std::vector<API_Guid> along = element.SetGeoFromSegment({0, 0}, {5, 0}, collect);
      ASSERT_EQ(along, std::vector<API_Guid>{wall});
      element.SetMasterSlave("STACK");
      element.Save();
      for (auto& layer : element.layers) layers.push_back(layer->GetGuid());
    });
  };
  std::vector<API_Guid> layers;
  ASSERT_EQ(make(layers), NoError);
  ASSERT_EQ(layers.size(), 3u);
  // Reopens the element in a separate command from the guid of its first layer alone, so finding
  // three layers also shows that the saved layers are linked to each other.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              ASSERT_EQ(element.layers.size(), 3u);
              for (auto& layer : element.layers) {
                EXPECT_EQ(layer->Data().sources.size(), 1u) << "every layer, not only the first";
                EXPECT_EQ(layer->Data().sources.count(wall), 1u);
                const KlgeoBox box = layer->ModelGeo().Bounds();
                // The settings passed in give no size, so 5 and 2.7 are the length and height of
                // the wall.
                EXPECT_NEAR(box.xMax - box.xMin, 5, 1e-9);
                EXPECT_NEAR(box.yMax - box.yMin, 2.7, 1e-9);
              }
            }),
            NoError);
  AllowFaults();
  Sweep([&] {
    // The guids go into a list local to each run, so those of a run that fails are not mixed with
    // the element saved above.
    std::vector<API_Guid> made;
    return make(made) == NoError;
  });
}

}  // namespace
