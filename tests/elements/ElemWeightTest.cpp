// The weight settings record, the weight of layers and elements (framing, boards,
// insulation, openings) with its report, and the stamp tags.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ElemOpeningsFixture.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/Relations.hpp"

namespace elemtest {
namespace {

// Gives the record as ToBytes writes it, in a zeroed 128-byte buffer. ToBytes gets a bare pointer
// and no length, so the buffer must hold the whole record. Comparing two of these vectors compares
// every byte, also those no field covers.
std::vector<unsigned char> Bytes(const CFrameElemWeightSettings& s) {
  std::vector<unsigned char> out(128);
  s.ToBytes(out.data());
  return out;
}
// Copies the eight bytes out instead of casting the pointer, since a double read through a cast
// byte pointer would break the aliasing rules. There is no bounds check: at + 8 must not pass the
// end of the buffer.
double DoubleAt(const std::vector<unsigned char>& b, std::size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
// Parses into a default-constructed record, so an attribute the XML leaves out shows up as its
// default in the result.
CFrameElemWeightSettings Parse(const char* xml) {
  CFrameElemWeightSettings s;
  s.ParseXml(XMLItem::Parse(xml));
  return s;
}

// Compared as a whole string with what ToXml writes, so attribute order, the three decimals, the
// line breaks and the final newline all count.
constexpr const char* kDefaultsXml =
    "<elemweight>\n"
    "<bools calc=\"1\" override=\"0\" door=\"0\" win=\"0\" forceframing=\"0\" forceboarding=\"0\"></bools>\n"
    "<floats framingkg=\"450.000\" boardingkg=\"1100.000\" insulationkg=\"30.000\" doorm2kg=\"15.000\" "
    "doorframekg=\"5.000\" winm2kg=\"20.000\" winframekg=\"5.000\"></floats>\n"
    "</elemweight>\n";

TEST(ElemWeightSettings, TheRecordByteByByte) {
  // Defaults: calc 1 at byte 1, the seven weights from byte 8; all else zero.
  const std::vector<unsigned char> d = Bytes(CFrameElemWeightSettings());
  std::vector<unsigned char> expected(128, 0);
  expected[1] = 1;
  const double weights[7] = {450, 1100, 30, 15, 5, 20, 5};
  // Weight i lies at byte 8 + 8 * i: framing at 8, the door frame (i = 4) at 40, the window frame
  // (i = 6) at 56, ending at byte 63.
  for (int i = 0; i < 7; ++i) std::memcpy(expected.data() + 8 + 8 * i, &weights[i], 8);
  EXPECT_EQ(d, expected);

  // Every field set, read from the XML: bytes 1..6 and the doubles 8..56 in order.
  const CFrameElemWeightSettings all = Parse(
      "<elemweight><bools calc=\"0\" override=\"1\" door=\"2\" win=\"3\" forceframing=\"4\" forceboarding=\"5\"/>"
      "<floats framingkg=\"1.5\" boardingkg=\"2.5\" insulationkg=\"3.5\" doorm2kg=\"4.5\" doorframekg=\"5.5\" "
      "winm2kg=\"6.5\" winframekg=\"7.5\"/></elemweight>");
  const std::vector<unsigned char> a = Bytes(all);
  // Each flag has a value of its own, 0 to 5, so two swapped fields would show. Bytes 0 and 7 stay
  // zero, as the XML does not set them.
  EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 8), (std::vector<unsigned char>{0, 0, 1, 2, 3, 4, 5, 0}));
  // The weights run 1.5, 2.5 up to 7.5, which binary doubles hold exactly, so plain equality is
  // enough here.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(DoubleAt(a, 8 + 8 * std::size_t(i)), 1.5 + i) << i;
  EXPECT_EQ(std::vector<unsigned char>(a.begin() + 64, a.end()), std::vector<unsigned char>(64, 0));

  // Bytes this code does not interpret go with copies and merges unchanged.
  std::vector<unsigned char> raw = a;
  // Each tail byte holds its own index, so a byte that is lost, cleared or moved on the way no
  // longer matches its place.
  for (std::size_t i = 64; i < 128; ++i) raw[i] = static_cast<unsigned char>(i);
  // Marks the record as holding settings. Without it the merge below would take the other record
  // whole instead of the one masked field.
  raw[0] = 1;
  CFrameElemWeightSettings carried = CFrameElemWeightSettings::FromBytes(raw.data());
  CFrameElemWeightSettings mask{};
  // The constructor's defaults are not zero (calc is 1, the weights are set), and a non-zero field
  // in a mask means "copy this one". Clearing the bytes leaves no field marked; the cast to void*
  // tells the compiler that overwriting a class object this way is meant.
  std::memset(static_cast<void*>(&mask), 0, sizeof mask);
  mask.framingKg = 1;
  EXPECT_TRUE(carried.MergeMasked(CFrameElemWeightSettings(), mask));
  std::vector<unsigned char> merged = Bytes(carried);
  // Framing goes from the parsed 1.5 to the default 450, which proves that the merge took place
  // and the tail bytes lived through it.
  EXPECT_EQ(DoubleAt(merged, 8), 450.0);
  EXPECT_EQ(std::vector<unsigned char>(merged.begin() + 64, merged.end()),
            std::vector<unsigned char>(raw.begin() + 64, raw.end()));
}

TEST(ElemWeightSettings, TheXmlIsExactAlsoInADecimalCommaLocale) {
  std::string xml;
  CFrameElemWeightSettings().ToXml(xml);
  EXPECT_EQ(xml, kDefaultsXml);
  EXPECT_EQ(Bytes(Parse(xml.c_str())), Bytes(CFrameElemWeightSettings()));

  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // into a string before any other locale is set.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool comma = false;
  // Which names exist depends on the machine, hence several countries and two spellings of UTF-8.
  // A name that fails returns null and leaves the locale as it was; the first that works stays
  // set.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fi_FI.UTF-8", "sv_SE.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name) != nullptr) {
      comma = true;
      break;
    }
  // Nothing has to be restored before skipping, because no setlocale call succeeded. The checks
  // above have already run in the original locale.
  if (!comma) GTEST_SKIP() << "no decimal-comma locale on this machine";
  CFrameElemWeightSettings s;
  // 850.25 is exact in binary and within three decimals, so the round trip can be compared without
  // a tolerance. Writing by the locale would give "850,250", and reading by it would stop at the
  // point and give 850.
  s.boardingKg = 850.25;
  s.ToXml(xml);
  const CFrameElemWeightSettings back = Parse(xml.c_str());
  // Restored before the checks, so that their messages and the tests that follow run in the locale
  // they expect.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_NE(xml.find("boardingkg=\"850.250\""), std::string::npos) << xml;
  EXPECT_EQ(back.boardingKg, 850.25);
}

TEST(ElemWeightSettings, MissingAttributesKeepTheirDefaultsAndFlagsReadTheirLeadingDigits) {
  const CFrameElemWeightSettings floatsOnly = Parse("<elemweight><floats framingkg=\"500\"/></elemweight>");
  EXPECT_EQ(floatsOnly.calc, 1);
  EXPECT_EQ(floatsOnly.framingKg, 500);
  EXPECT_EQ(floatsOnly.boardingKg, 1100);
  const CFrameElemWeightSettings flags =
      Parse("<elemweight><bools calc=\"0x\" door=\"1yes\" win=\"no\"/><floats winm2kg=\"abc\"/></elemweight>");
  // calc is 1 by default, so this 0 was read from the leading digit of "0x". A flag and a weight
  // differ when no number is there: "no" gives 0, while "abc" leaves the weight's default.
  EXPECT_EQ(flags.calc, 0);
  EXPECT_EQ(flags.door, 1);
  EXPECT_EQ(flags.window, 0);
  EXPECT_EQ(flags.winM2Kg, 20);  // no number: the default stays
}

TEST(ElemWeightSettings, MergeMaskedCopiesTheMarkedFieldsOnly) {
  CFrameElemWeightSettings values;
  values.door = 1;
  values.boardingKg = 600;
  values.winFrameKg = 9;
  CFrameElemWeightSettings mask;
  std::memset(static_cast<void*>(&mask), 0, sizeof mask);
  mask.boardingKg = 1;

  CFrameElemWeightSettings layer;
  // Marked as holding settings, so that the mask decides what is copied. The record named fresh
  // below lacks this and takes everything.
  layer.valid = 1;
  EXPECT_TRUE(layer.MergeMasked(values, mask));
  EXPECT_EQ(layer.boardingKg, 600);
  EXPECT_EQ(layer.door, 0);
  EXPECT_EQ(layer.winFrameKg, 5);
  EXPECT_FALSE(layer.MergeMasked(values, mask));  // nothing left to change
  // The return value tells whether a field changed. A difference of 0.000001 kg counts as none, so
  // a caller does not see a change from rounding alone.
  values.boardingKg = 600.000001;                  // within the tolerance
  EXPECT_FALSE(layer.MergeMasked(values, mask));

  // A record that holds no settings takes them all.
  CFrameElemWeightSettings fresh;
  // The mask still marks boardingKg only, yet door and winFrameKg arrive too: a record with valid
  // 0 ignores the mask, and is valid afterwards.
  EXPECT_TRUE(fresh.MergeMasked(values, mask));
  EXPECT_EQ(fresh.valid, 1);
  EXPECT_EQ(fresh.door, 1);
  EXPECT_EQ(fresh.winFrameKg, 9);

  CFrameElemWeightSettings all;
  all.MarkAll();
  layer.MergeMasked(values, all);
  EXPECT_EQ(layer.door, 1);
  EXPECT_EQ(layer.winFrameKg, 9);
}

// --- layers ------------------------------------------------------------------------------

constexpr const char* kWeightCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers>
<elemweight><bools calc="1" door="1" win="1"/><floats framingkg="500" insulationkg="40"/></elemweight></elemtype>
<elemtype id="L-OFF"><layers><layer thickness="0.145"/></layers>
<elemweight><bools calc="0"/></elemweight></elemtype>
<elemtype id="L-BARE"><layers><layer thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

// A board panel of the test's own.
struct FakeBoards : IFrameBoardQuery {
  // Answers with the same board for whatever guid is asked, and puts that guid into the copy. The
  // test fills in board beforehand; the double is ignored.
  bool GetBoard(const API_Guid& guid, double, SFrameBoardInfo& out) override {
    out = board;
    out.guid = guid;
    return true;
  }
  SFrameBoardInfo board;
};

// Runs the weight tests on the openings fixture, with a catalogue of its own and a timber part
// that counts in the weight. Layers are built in memory by TypedLayer inside a Command, and their
// CalcWeight results are compared with figures worked out by hand.
struct ElemWeight : OpeningsFixture {
  void SetUp() override {
    OpeningsFixture::SetUp();
    WriteCatalogue(kWeightCatalogue);
    // Planks of the test's timber part count in the weight ("iIncludeWeight" 1).
    std::vector<SpHost::Param> params = coretest::TimberParams({"iIncludeWeight"});
    params.push_back(SpHost::NumberParam("iIncludeWeight", HostParType::Integer, 1));
    weighed = AddPart(std::move(params));
    // Rebuilt after AddPart, so that the map can take in the part just added.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  }
  void TearDown() override {
    // The board query is a local variable of the test that sets it and is gone by now, so the
    // pointer must not stay behind for the next test. The running flag below is global in the same
    // way.
    SetBoardQuery(nullptr);
    SetElemAddEditRunning(false);
    OpeningsFixture::TearDown();
  }
  // A layer of the type on the fixture's wall plane, `thickness` thick.
  std::unique_ptr<CFrameElem> TypedLayer(const char* type, const CklgeoPoly& outline, double thickness,
                                         std::vector<API_Guid> sources = {}) {
    // Builds a layer from its type, its sources, the wall's plane and the given outline. The
    // thickness passed in is the one the weights are worked out with, whatever the catalogue type
    // says.
    auto layer = std::make_unique<CFrameElem>();
    CFrameElemSettings settings;
    CopyToField(settings.typeId, sizeof settings.typeId, type);
    layer->New(GetOpEnvX().Context(), type, settings);
    // An empty list means the fixture's wall, so it cannot be used to ask for a layer without
    // sources; a test that wants one clears the sources afterwards.
    if (sources.empty()) sources.push_back(wall);
    for (const API_Guid& g : sources) layer->Data().sources.insert(g);
    CFrameElemGeo& geo = layer->ModelGeoForEdit();
    // SetRect is here for the plane. Its 5 by 2.7 rectangle is dropped again and replaced by the
    // given outline before Normalize runs.
    geo.SetRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5, 2.7);
    geo.outline.clear();
    geo.outline.push_back(outline);
    geo.Normalize();
    layer->Params().SetNum("iThickness", thickness);
    return layer;
  }
  static CFrameElemWeightSettings LayerSettings(CFrameElem& layer) {
    CFrameElemWeightSettings s;
    // Drops the return value, which is the override weight; a test that needs it calls
    // GetWeightSettings itself.
    layer.GetWeightSettings(s);
    return s;
  }
  static std::string StoryName(Int16 index) {
    kl::CAcadStoryInfo stories;
    std::string name;
    kl::GetStoryName(kl::GetStoryTypeX(stories, index), name);
    return name;
  }
  Int32 weighed = 0;
  static CklgeoPoly Rect(double x1, double y1, double x2, double y2) { return Polygon({{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}); }
};

TEST_F(ElemWeight, ALayersSettingsComeFromItsStoredCopyOrItsType) {
  ASSERT_EQ(Command([&] {
              auto layer = TypedLayer("L-CORE", Rect(0, 0, 5, 2.7), 0.145);
              // No stored copy: the type's, marked valid.
              CFrameElemWeightSettings s;
              // The return value is the override weight, 0 when there is no override.
              EXPECT_EQ(layer->GetWeightSettings(s), 0);
              EXPECT_EQ(s.valid, 1);
              EXPECT_EQ(s.framingKg, 500);
              EXPECT_EQ(s.door, 1);
              // A stored calc 0 over the type's 1; the type's weights stay.
              CFrameElemWeightSettings stored;
              stored.valid = 1;
              stored.calc = 0;
              // A decoy: without an override only the stored flags count, so the type's 500 must
              // come back and not this 123.
              stored.framingKg = 123;
              stored.ToBytes(layer->Data().settings.weight);
              s = LayerSettings(*layer);
              EXPECT_EQ(s.calc, 0);
              EXPECT_EQ(s.framingKg, 500);
              // Overridden: the stored copy itself and its override weight, the type unread.
              stored.useOverride = 1;
              stored.overrideWeight = 250;
              stored.ToBytes(layer->Data().settings.weight);
              EXPECT_EQ(layer->GetWeightSettings(s), 250);
              EXPECT_EQ(s.framingKg, 123);
              // A type without "elemweight": the defaults.
              auto bare = TypedLayer("L-BARE", Rect(0, 0, 5, 2.7), 0.145);
              s = LayerSettings(*bare);
              EXPECT_EQ(s.framingKg, 450);
              EXPECT_EQ(s.calc, 1);
              EXPECT_EQ(s.door, 0);
            }),
            NoError);
}

TEST_F(ElemWeight, FramingFillingTheLayerLeavesNoInsulationAndAPlankOfTwoLayersWeighsOnce) {
  // A 2 m plank 45 x 95 (8.55 l); two layers list it, the first exactly its volume.
  // A plank left out of the weight ("iIncludeWeight" 0) beside it weighs nothing.
  const API_Guid plank = Place(weighed);
  const API_Guid excluded = Place(0, {0, 1});
  ASSERT_EQ(Command([&] {
              // The layer holds 2 x 0.095 x 0.045 = 0.00855 m3, just the plank's volume, so
              // nothing is left for insulation. The other layer has the same outline but is 0.145
              // thick.
              auto full = TypedLayer("L-CORE", Rect(0, 0, 2, 0.095), 0.045);
              auto other = TypedLayer("L-CORE", Rect(0, 0, 2, 0.095), 0.145);
              for (CFrameElem* layer : {full.get(), other.get()}) layer->Relations().Add(kRelLayerPlank, plank);
              full->Relations().Add(kRelLayerPlank, excluded);
              full->Object().SetId("W%s%n");  // an ID is an argument of the report, never its format
              SFrameElemQuantities q;
              // One weight and one q collect both layers, as they would for an element. That is
              // what lets the second CalcWeight find the plank already counted.
              CFrameElemWeight weight;
              weight.quantities = &q;
              full->CalcWeight(GetOpEnvX().Context(), LayerSettings(*full), weight);
              EXPECT_EQ(weight.lines.find("Insulation center"), std::string::npos) << weight.lines;
              EXPECT_EQ(weight.lines.rfind("ELEM W%s%n LAYER L-CORE ()\n", 0), 0u) << weight.lines;
              EXPECT_NEAR(q.plankVolume, 0.00855, 1e-9);
              // 0.00855 m3 at the type's 500 kg/m3 is 4.275 kg. The excluded plank would have
              // added to both the volume and the weight.
              EXPECT_NEAR(q.plankWeight, 0.00855 * 500, 1e-6);
              EXPECT_NEAR(q.elemVolumeReduced, 0, 1e-9);
              other->CalcWeight(GetOpEnvX().Context(), LayerSettings(*other), weight);
              EXPECT_NEAR(q.plankWeight, 0.00855 * 500, 1e-6);  // not twice
              // The first and the last match are at the same place, so the details do not list the
              // plank a second time.
              EXPECT_EQ(weight.details.find("Plank"), weight.details.rfind("Plank"));
              // The second layer: all insulation, 40 kg/m3 over 2 x 0.095 x 0.145.
              EXPECT_NEAR(q.elemWeightReduced, 2 * 0.095 * 0.145 * 40, 1e-9);
              EXPECT_NEAR(weight.total, q.elemWeight, 1e-9);
            }),
            NoError);
}

TEST_F(ElemWeight, InsulationBoardsTakeThePlaceOfComputedInsulation) {
  FakeBoards boards;
  boards.board.kind = kBoardKindInsulation;
  boards.board.id = "W1#01";
  boards.board.volume = 0.01;
  boards.board.hostVolume = 0.02;  // an insulation board weighs the host's volume
  // The density is in kg per litre, so 0.03 means 30 kg/m3. It differs from the type's 40, and the
  // two volumes differ as well, so 0.02 x 30 = 0.6 kg can only come from the board's own density
  // and the host's volume.
  boards.board.weight = CFrameWeightInfo{0.03, true, 0};
  SetBoardQuery(&boards);
  // Any placed object will do: only its guid is needed, and the query above answers for it as a
  // board.
  const API_Guid board = Place(chair);
  ASSERT_EQ(Command([&] {
              auto layer = TypedLayer("L-CORE", Rect(0, 0, 1, 1), 0.145);
              layer->Relations().Add(kRelLayerBoard, board);
              SFrameElemQuantities q;
              CFrameElemWeight weight;
              weight.quantities = &q;
              layer->CalcWeight(GetOpEnvX().Context(), LayerSettings(*layer), weight);
              EXPECT_EQ(weight.lines.find("Insulation center"), std::string::npos) << weight.lines;
              EXPECT_NE(weight.details.find("Insulation W1#01"), std::string::npos) << weight.details;
              EXPECT_NEAR(q.boardWeight, 0.02 * 30, 1e-9);
              EXPECT_NEAR(q.elemWeightReduced, 0.02 * 30, 1e-9);
              EXPECT_NEAR(q.elemWeight, 0.02 * 30, 1e-9);  // once, through the boards
            }),
            NoError);
}

// The density a board weighs by: its own, else the boarding's, an insulation slab
// without its own the insulation's; forced boarding means the boarding's for every
// board, insulation slabs too.
TEST(ElemWeightBoards, EachBoardWeighsByItsOwnDensityTheBoardingsOrTheInsulations) {
  struct Case {
    const char* name;
    int kind;
    bool own;   // a density of its own (0.5 kg/l)
    bool force;
    double kgPerM3;
  } cases[] = {
      {"a sheet with its own density", kBoardKindPlain, true, false, 500},
      {"a sheet without one: the boarding's", kBoardKindPlain, false, false, 700},
      {"a sheet, forced: the boarding's", kBoardKindPlain, true, true, 700},
      {"insulation with its own density", kBoardKindInsulation, true, false, 500},
      {"insulation without one: the insulation's", kBoardKindInsulation, false, false, 30},
      {"insulation without one, forced: the boarding's", kBoardKindInsulation, false, true, 700},
      {"insulation with its own, forced: the boarding's", kBoardKindInsulation, true, true, 700},
  };
  ASSERT_GT(std::size(cases), 0u);
  for (const Case& c : cases) {
    SFrameBoardInfo board;
    board.kind = c.kind;
    board.volume = 0.02;
    // The density 0.5 is there in every case, and only the second value says whether it is the
    // board's own. Where that is false, a result of 0.02 x 500 = 10 kg would mean the flag was not
    // looked at.
    board.weight = CFrameWeightInfo{0.5, c.own, 0};
    CFrameElemWeightSettings settings;
    settings.boardingKg = 700;
    settings.insulationKg = 30;
    settings.forceBoarding = c.force ? 1 : 0;
    CFrameElemWeight weight;
    weight.report = false;
    double volume = 0;
    EXPECT_NEAR(WeighBoard(Settings().Services(), board, settings, weight, volume), 0.02 * c.kgPerM3, 1e-9) << c.name;
    // No hostVolume is set here, and the insulation cases too are weighed by the board's plain
    // volume.
    EXPECT_EQ(volume, 0.02) << c.name;
  }
}

TEST_F(ElemWeight, AnOpeningBelongsToAHoleCoveringMoreThan51PercentOfIt) {
  // The window lies at x 3.5..4.5, y 0.9..2.1 of the wall plane; holes over its
  // left 50 % and 52 %.
  const std::string skipped = "\tSkipped because does not cover 51% of any element's hole\n";
  // Both holes have the window's full height, so the covered share is the share of its 1 m width:
  // 0.5 for 4.0 and 0.52 for 4.02, on either side of the limit.
  for (const double right : {4.0, 4.02}) {
    ASSERT_EQ(Command([&] {
                const CklgeoPoly outline =
                    Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}, {{3.5, 0.9}, {right, 0.9}, {right, 2.1}, {3.5, 2.1}}});
                auto layer = TypedLayer("L-CORE", outline, 0.145);
                CFrameElemWeight weight;
                layer->CalcWeight(GetOpEnvX().Context(), LayerSettings(*layer), weight);
                EXPECT_EQ(weight.windows, right > 4.01 ? 1 : 0) << right;
                EXPECT_EQ(weight.doors, 0);  // the door has no hole at all
                // The text has no arguments: its "%" is kept as it is.
                std::size_t count = 0;
                for (std::size_t at = weight.details.find(skipped); at != std::string::npos;
                     at = weight.details.find(skipped, at + 1))
                  ++count;
                // The door is skipped in both runs. The window adds a second message at 50 % and
                // none at 52 %, where it is weighed.
                EXPECT_EQ(count, right > 4.01 ? 1u : 2u) << weight.details;
              }),
              NoError);
  }
}

TEST_F(ElemWeight, AnOpeningsOwnWeightParameterWithItsUnit) {
  struct Case {
    double value;
    const char16_t* unit;
    double kg;
    bool warned;
  };
  // A kg of -1 marks the case whose own weight is 0, which counts as having none. 10 LB is 10 x
  // 0.45359237 kg. An unknown unit still weighs, with its number taken as kg and a warning given.
  const Case cases[] = {{10, u"LB", 4.5359237, false}, {40, u"kg", 40, false}, {7, u"g", 7, true}, {0, u"kg", -1, false}};
  for (const Case& c : cases) {
    const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Door, u"Weighed door", GS::Guid::Generate(), 1, 2.1,
        {SpHost::NumberParam("FM_ObjectWeight", HostParType::RealNum, c.value),
         SpHost::TextParam("FM_ObjectWeightUnit", c.unit)}));
    const API_Guid d = Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, part, 1.0, 1.0, 2.1, 0.0));
    const HostElementRecord rec = Record(d);
    CPlanePoly plane;
    plane.SetFrame(PlaneEq{0, -1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    CFrameElemWeightSettings settings;
    CFrameElemWeight weight;
    SFrameElemQuantities q;
    weight.quantities = &q;
    AddObjectWeights(Settings().Services(), settings, weight, kHostTypeDoor, plane, Rect(0.5, 0, 1.5, 2.1), &rec,
                     nullptr);
    // Without a weight of its own: 15 kg/m2 over 2.1 m2 and 5 kg/m over 6.2 m of frame.
    const double expected = c.kg >= 0 ? c.kg : 15 * 2.1 + 5 * 6.2;
    EXPECT_NEAR(weight.total, expected, 1e-9) << c.value;
    EXPECT_NEAR(q.openingWeight, expected, 1e-9);
    EXPECT_EQ(weight.warnings.find("Unknown weight unit g - kg assumed") != std::string::npos, c.warned)
        << weight.warnings;
    // The middle of the door's outline, which runs from 0.5 to 1.5 in the plane.
    EXPECT_NEAR(weight.centre.x, 1.0, 1e-9);
  }
}

TEST_F(ElemWeight, AnOpeningOfAPerpendicularWallIsSkippedAndTheNextWeighed) {
  // Runs along y while the layer's plane runs along x, so an opening in it cannot be laid onto the
  // layer.
  const API_Guid side = Test().Create(SpHost::MakeWall({0, -3}, {0, 3}, 0.2, 2.7));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, side, windowPart, 2.0, 1.0, 1.2, 0.9));
  ASSERT_EQ(Command([&] {
              auto layer = TypedLayer("L-CORE", NotchedOutline(), 0.145, {side, wall});
              CFrameElemWeight weight;
              layer->CalcWeight(GetOpEnvX().Context(), LayerSettings(*layer), weight);
              EXPECT_NE(weight.warnings.find("in weight calculation - likely because of missing library: "
                                             "CAcadException: Wall and element planes perpendicular"),
                        std::string::npos)
                  << weight.warnings;
              EXPECT_EQ(weight.doors, 1);
              // Only the window of the fixture's own wall; the one in the side wall gives a
              // warning and is left out, and the calculation carries on.
              EXPECT_EQ(weight.windows, 1);
            }),
            NoError);
}

TEST_F(ElemWeight, ALayerWithoutSourcesTakesItsHolesAsWindowsNotedOncePerElement) {
  SetElemAddEditRunning(true);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.layers.push_back(TypedLayer("L-CORE", BridgedOutline(), 0.145));
              CFrameElem& layer = *element.layers.front();
              // The layer is pushed into the element by hand, so its link back to the element has
              // to be set by hand too.
              layer.owner = &element;
              layer.Data().sources.clear();
              const UInt32 before = Settings().LogLineCount();
              for (int run = 0; run < 2; ++run) {
                CFrameElemWeight weight;
                EXPECT_TRUE(element.CalcWeight(GetOpEnvX().Context(), weight));
                // Two holes: the door's (bridged) and the window's, 20 kg/m2 and 5 kg/m.
                const double expected = 20 * (1 * 2.0996 + 1 * 1.2) + 5 * (2 * (1 + 2.0996) + 2 * (1 + 1.2));
                SFrameElemQuantities q;
                // Starts the second calculation from nothing, so that the first one's sums do not
                // go into q.
                weight.Clear();
                weight.quantities = &q;
                element.CalcWeight(GetOpEnvX().Context(), weight);
                EXPECT_NEAR(q.openingWeight, expected, 1e-6);
              }
              // Four calculations of the same element, two in each run, add a single line to the
              // log.
              EXPECT_EQ(Settings().LogLineCount(), before + 1);
            }),
            NoError);
}

TEST_F(ElemWeight, AnElementWhoseLayersAllSkipTheCalculationWeighsNothing) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.layers.push_back(TypedLayer("L-OFF", Rect(0, 0, 1, 1), 0.1));
              CFrameElemWeight weight;
              EXPECT_FALSE(element.CalcWeight(GetOpEnvX().Context(), weight));
              EXPECT_EQ(weight.total, 0);
              std::string text = "#weightkg#/#weightlb#";
              bool calculated = false;
              element.ReplaceStampTags(GetOpEnvX().Context(), text, &calculated);
              // The flag says that a weight tag caused a calculation, not that anything was
              // weighed. The element has no weight, so both tags become 0 instead of staying in
              // the text.
              EXPECT_TRUE(calculated);
              EXPECT_EQ(text, "0/0");
            }),
            NoError);
}

TEST_F(ElemWeight, StampTags) {
  const std::vector<API_Guid> made = MakeElement("L-CORE");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), made.front()));
              element.SetLayerIds("W7");
              // Starts as true, so the false below must have been written by the call.
              bool calculated = true;
              std::string text = "#id#: #elemtype# on #floorname# (#floornum#), #id#";
              element.ReplaceStampTags(GetOpEnvX().Context(), text, &calculated);
              EXPECT_FALSE(calculated);  // no weight tag, no calculation
              EXPECT_EQ(text, "W7: L-CORE on " + StoryName(0) + " (0), W7");
              // The inserted text is not scanned again by its own tag.
              element.SetLayerIds("#id#x");
              text = "#id#";
              element.ReplaceStampTags(GetOpEnvX().Context(), text);
              EXPECT_EQ(text, "#id#x");
              // 4 x 2.7 x 0.145 of insulation at 40 kg/m3: 62.64 kg, 138.1 lb.
              text = "#weightkg# kg / #weightlb# lb";
              element.ReplaceStampTags(GetOpEnvX().Context(), text, &calculated);
              EXPECT_TRUE(calculated);
              EXPECT_EQ(text, "63 kg / 138 lb");
              // Without a master layer the floor tags stay.
              CFrameElemParent empty;
              text = "#id#|#floorname#|#floornum#";
              empty.ReplaceStampTags(GetOpEnvX().Context(), text);
              EXPECT_EQ(text, "|#floorname#|#floornum#");
            }),
            NoError);
}

}  // namespace
}  // namespace elemtest
