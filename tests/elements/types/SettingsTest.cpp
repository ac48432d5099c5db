// Element settings from the catalogue: the plank settings with their ID formats, the
// settings of new elements of a kind and the defaults of a new plank of a layer,
// applied to an object of a small library part.
#include <fstream>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Host.hpp"

namespace {

// Fixture in which a test writes a catalogue with UserCatalogue and then either reads the plank
// settings with Loaded or applies settings to an object. BindObject creates that object with the
// numbers iA to iD at 0, and Numbers reads them back, so each digit that is not 0 shows which
// source wrote it.
struct ElemSettings : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    // The element types outlive a single test, so they are reset here and again in TearDown;
    // otherwise a catalogue loaded by one test would answer in the next.
    ResetElemTypesForTest();
    Blocks().Load(true);
  }
  void TearDown() override {
    // The open element is let go before the element types are reset and the base fixture is torn
    // down.
    params.CloseOrDiscard();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  // A catalogue of the user's own with this elem/settings and these element types.
  static void UserCatalogue(const std::string& settings, const std::string& types = std::string()) {
    // The stream closes at the end of this statement, so the file is complete before the catalogue
    // in memory is cleared and the next access reads it.
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName))
        << "<sparvik><elem><settings>" << settings << "</settings><elemtypes>" << types
        << "</elemtypes></elem></sparvik>";
    ElemTypes().Clear();
  }
  static CFrameElemPlankMiscSettings Loaded() {
    CFrameElemPlankMiscSettings record;
    LoadElemPlankMiscSettings(record);
    return record;
  }
  // An object of a part with four numbers, bound to the converter.
  void BindObject() {
    using namespace SpHost;
    const Int32 lib = Test().AddLibPart(MakeLibPart(
        HostLibType::Object, u"Piece", GS::Guid::Parse("11111111-2222-3333-4444-555555555555"), 1.0, 0.5,
        {NumberParam("iA", HostParType::RealNum, 0), NumberParam("iB", HostParType::RealNum, 0),
         NumberParam("iC", HostParType::RealNum, 0), NumberParam("iD", HostParType::RealNum, 0)}));
    // Some tests call this more than once, so the record is emptied before it takes the header of
    // the new object.
    rec = HostElementRecord{};
    rec.header.guid = Test().Create(MakeObject(lib, {1, 1}, 0.0, 1.0, 0.5));
    // ASSERT in a helper returns from the helper only; the test goes on with an unbound converter,
    // but it is already marked as failed.
    ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    ASSERT_TRUE(params.OpenElem(rec, true, false));
    // The converter is given the addresses of two members of the fixture, which stay valid for the
    // whole test.
    converter.Init(&rec, &params);
  }
  std::string Numbers() {
    std::string text;
    for (const char* name : {"iA", "iB", "iC", "iD"}) {
      double v = -1;
      EXPECT_TRUE(params.GetNum(name, v));
      // The cast cuts off decimals, so the values used in these tests are whole numbers.
      text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(v));
    }
    return text;
  }
  HostElementRecord rec{};
  kl::CParamHandler params;
  // Declared last and therefore destroyed first, before the record and the parameters whose
  // addresses Init was given.
  kl::CAcadXmlToElem converter;
};

TEST_F(ElemSettings, ThePlankSettingsAndTheirDefaults) {
  const struct {
    const char* name;
    const char* settings;
    // The defaults are 0.1, 0 and 0.3. They hold for each attribute on its own: a row that sets
    // only the sort mode still expects these three.
    double minLength, minDistance, routerMaxLength;
    // The format is kept as written, with %% not yet turned into one percent sign. A long one is
    // cut to 31 characters: "%s-" takes 3, so 28 zeros remain.
    const char* plankIdFormat;
    const char* boardIdFormat;
    // The sort mode is 0 for "globxyz", 1 for "xy" and 2 when the attribute is missing or unknown;
    // "XY" is unknown because letter case counts. The two switches are on only for exactly "1", so
    // "11" and "yes" both give 0.
    int sortMode, topBottomUnid, countsEmpty;
    const char* log;  // a text the log holds; "" for an empty log
  } cases[] = {
      {"no plank settings: the defaults", "<sawcut/>", 0.1, 0, 0.3, "%s-001", "%s#01", 2, 0, 0,
       "Path elem/settings/plank/misc is missing."},
      {"every setting read",
       "<plank><misc minlen=\"0.2\" mindist=\"0.01\" idstr=\"W%%%s\" boardidstr=\"%s/B1\" sort=\"xy\" topbotunid=\"1\"/>"
       "</plank><sawcut routermaxlen=\"0.5\"/><weightmarker calcempty=\"1\"/>",
       0.2, 0.01, 0.5, "W%%%s", "%s/B1", 1, 1, 1, ""},
      {"sort globxyz", "<plank><misc sort=\"globxyz\"/></plank>", 0.1, 0, 0.3, "%s-001", "%s#01", 0, 0, 0, ""},
      {"an unknown sort is logged", "<plank><misc sort=\"XY\" topbotunid=\"11\"/></plank><weightmarker calcempty=\"yes\"/>",
       0.1, 0, 0.3, "%s-001", "%s#01", 2, 0, 0, "Unknown sort=\"XY\" in SparvikElements.xml"},
      {"a format without the ID is the text alone", "<plank><misc idstr=\"PLANK\" boardidstr=\"100%%\"/></plank>", 0.1, 0,
       0.3, "PLANK", "100%%", 2, 0, 0, ""},
      {"a format is cut to 31 characters",
       "<plank><misc idstr=\"%s-0000000000000000000000000000000001\"/></plank>", 0.1, 0, 0.3,
       "%s-0000000000000000000000000000", "%s#01", 2, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is emptied for each row, so a message from the row before cannot satisfy or spoil
    // the check at the end of the loop.
    kl::CAcadLogWnd::CloseLog();
    UserCatalogue(c.settings);
    const CFrameElemPlankMiscSettings r = Loaded();
    // The record counts as loaded even when the catalogue has no plank settings and everything in
    // it is a default.
    EXPECT_EQ(r.loaded, 1);
    EXPECT_DOUBLE_EQ(r.minLength, c.minLength);
    EXPECT_DOUBLE_EQ(r.minDistance, c.minDistance);
    EXPECT_DOUBLE_EQ(r.routerMaxLength, c.routerMaxLength);
    EXPECT_STREQ(r.plankIdFormat, c.plankIdFormat);
    EXPECT_STREQ(r.boardIdFormat, c.boardIdFormat);
    EXPECT_EQ(r.sortMode, c.sortMode);
    EXPECT_EQ(r.topBottomUnid, c.topBottomUnid);
    EXPECT_EQ(r.weightMarkerCountsEmpty, c.countsEmpty);
    if (*c.log == '\0') {
      EXPECT_EQ(LogText(), "");
    } else {
      EXPECT_NE(LogText().find(c.log), std::string::npos) << LogText();
    }
  }
}

// An ID format was handed to printf with the element's ID: any conversion but one
// "%s" read arguments that were never passed.
TEST_F(ElemSettings, AnIdFormatOtherThanTextsAroundOneIdIsRefused) {
  // The reason quotes the format from the offending conversion on, and the first problem found
  // decides: "%n%s" is refused for its %n although a proper %s follows. Widths and flags are
  // refused too, so "%-5s" does not pass as a %s.
  const struct {
    const char* format;
    const char* reason;
  } refused[] = {
      {"%d-001", "a conversion other than %s at \"%d-001\""},
      {"%s-%s", "more than one %s"},
      {"%s-001%", "a lone % at the end"},
      {"%n%s", "a conversion other than %s at \"%n%s\""},
      {"%-5s", "a conversion other than %s at \"%-5s\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.format);
    kl::CAcadLogWnd::CloseLog();
    // Both attributes get the same bad format, so one load shows that each falls back to its own
    // default, "%s-001" and "%s#01".
    UserCatalogue(std::string("<plank><misc idstr=\"") + c.format + "\" boardidstr=\"" + c.format + "\"/></plank>");
    const CFrameElemPlankMiscSettings r = Loaded();
    EXPECT_STREQ(r.plankIdFormat, "%s-001") << "the default is kept";
    EXPECT_STREQ(r.boardIdFormat, "%s#01");
    const std::string line = std::string("Bad idstr=\"") + c.format + "\" in SparvikElements.xml (" + c.reason +
                             ") - using \"%s-001\"";
    EXPECT_NE(LogText().find(line), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Bad boardidstr=\""), std::string::npos);
    // The formatting function checks the format itself, so a bad one that reaches it by another
    // way than the catalogue is refused as well.
    EXPECT_THROW(FormatPlankId(c.format, "W1"), std::invalid_argument);
  }
  const struct {
    const char* format;
    const char* id;
    // The id is put in as plain text and is not read as a format: the id "%s%d" comes out
    // unchanged. "%%%s" gives one percent sign and then the id, and an empty format gives an empty
    // result.
    const char* result;
  } formatted[] = {
      {"%s-001", "W12", "W12-001"}, {"%s#01", "W12", "W12#01"}, {"%%%s", "W1", "%W1"},
      {"PLANK", "W1", "PLANK"},     {"%s", "%s%d", "%s%d"},     {"", "W1", ""},
  };
  for (const auto& c : formatted) EXPECT_EQ(FormatPlankId(c.format, c.id), c.result) << c.format;
}

TEST_F(ElemSettings, ThePlankSettingsAreReadOncePerCommand) {
  UserCatalogue("<plank><misc minlen=\"0.2\"/></plank>");
  {
    CFrameOpEnv env;
    env.Begin(false);
    EXPECT_DOUBLE_EQ(ElemPlankMiscSettings(env.Context()).minLength, 0.2);
    // The catalogue on disk and in memory changes in the middle of the command; the value read at
    // the first request must stay, so that one command does not work with two sets of settings.
    UserCatalogue("<plank><misc minlen=\"0.3\"/></plank>");
    EXPECT_DOUBLE_EQ(ElemPlankMiscSettings(env.Context()).minLength, 0.2) << "kept for the command";
    CFrameOpEnv inner;
    inner.Begin(false);
    // The addresses are compared, not the values: an environment opened inside another has no
    // record of its own in use but hands out the one of the outermost.
    EXPECT_EQ(&ElemPlankMiscSettings(inner.Context()), &env.GetElemOpEnvData().plankMisc) << "the outermost environment's";
    inner.Close();
    env.Close();
  }
  CFrameOpEnv next;
  next.Begin(false);
  EXPECT_DOUBLE_EQ(ElemPlankMiscSettings(next.Context()).minLength, 0.3);
  // Closed before the last check, which must run with no command open; there each request reads
  // the catalogue again.
  next.Close();
  EXPECT_DOUBLE_EQ(ElemPlankMiscSettingsAfresh().minLength, 0.3) << "read afresh outside a command";
}

TEST_F(ElemSettings, NewElementSettingsOfEachKind) {
  UserCatalogue(
      "<newelemplank><objparam name=\"iA\">1</objparam></newelemplank>"
      "<newelemprojside><objparam name=\"iB\">2</objparam></newelemprojside>"
      "<newelemprojtop><objparam name=\"iC\">3</objparam></newelemprojtop>");
  BindObject();
  EXPECT_STREQ(ApplyNewElemSettings(NewElemKind::Plank, converter), "newelemplank");
  EXPECT_STREQ(ApplyNewElemSettings(NewElemKind::ProjectionSide, converter), "newelemprojside");
  EXPECT_STREQ(ApplyNewElemSettings(NewElemKind::ProjectionTop, converter), "newelemprojtop");
  // iD is still 0 because none of the three kinds names it: each call touches only the parameters
  // listed in its own element.
  EXPECT_EQ(Numbers(), "1 2 3 0");
  // With a base given, the settings are looked up below that node instead of in the catalogue. The
  // object keeps 1 2 3 from the earlier calls, and only iD changes to 4.
  const XMLItem base = XMLItem::Parse("<own><newelemplank><objparam name=\"iD\">4</objparam></newelemplank></own>", "own");
  ApplyNewElemSettings(NewElemKind::Plank, converter, base, false);
  EXPECT_EQ(Numbers(), "1 2 3 4") << "below a given base";
  EXPECT_EQ(LogText(), "");
  // The base has no settings for this kind. The last argument decides what follows: true logs the
  // missing path, false passes over it in silence.
  ApplyNewElemSettings(NewElemKind::ProjectionSide, converter, base, true);
  EXPECT_NE(LogText().find("Path newelemprojside is missing."), std::string::npos) << "safe: logged";
  kl::CAcadLogWnd::CloseLog();
  ApplyNewElemSettings(NewElemKind::ProjectionSide, converter, base, false);
  EXPECT_EQ(LogText(), "") << "plain: nothing applied, nothing logged";
}

TEST_F(ElemSettings, APlankOfALayerTakesEveryDefaultSourceInTurn) {
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName))
      << "<sparvik><materials>"
         "<material id=\"Own\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"><settings><plankdefaults>"
         "<objparam name=\"iB\">20</objparam><objparam name=\"iC\">20</objparam></plankdefaults></settings></material>"
         "<material id=\"Plain\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/></materials>"
         "<settings><plankdefaults><objparam name=\"iD\">40</objparam></plankdefaults></settings></sparvik>";
  // SetUp has already loaded the blocks, before this file existed, so they have to be loaded
  // again.
  Blocks().Load(true);
  UserCatalogue(
      "<newelemplank><objparam name=\"iA\">1</objparam><objparam name=\"iB\">1</objparam>"
      "<objparam name=\"iC\">1</objparam></newelemplank>",
      "<elemtype id=\"Wall\"><layers><layer ref=\"Frame\"/><layer/></layers></elemtype>"
      "<elemtype id=\"Frame\"><layers><layer/></layers>"
      "<settings><newelemplank><objparam name=\"iC\">300</objparam></newelemplank></settings></elemtype>");
  ElemTypes().Load(false);
  CFrameElemTypeDef wall;
  ElemTypes().FindElemTypeXml("Wall", &wall);
  // The sources are applied one after the other, and a later one overwrites an earlier one. For
  // the first row the catalogue gives 1 1 1, the material "Own" makes that 1 20 20, and the type
  // "Frame" behind the layer's ref raises iC to 300. The 40 for iD in the general settings of the
  // blocks file shows in no row, not even for the material without defaults.
  const struct {
    const char* name;
    std::size_t layer;
    const char* material;
    const char* numbers;
  } cases[] = {
      {"the catalogue, the material, the referenced type", 0, "Own", "1 20 300 0"},
      {"a material without its own defaults", 0, "Plain", "1 1 300 0"},
      {"a layer of the type itself, which has no settings", 1, "Own", "1 20 20 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The element of the row before is closed and a new object is made, so that each row starts
    // from four zeros and no value carries over.
    params.CloseOrDiscard();
    BindObject();
    ApplyPlankDefaults(wall.GetLayerAt(c.layer), c.material, NewElemKind::Plank, converter);
    EXPECT_EQ(Numbers(), c.numbers);
  }
}

}  // namespace
