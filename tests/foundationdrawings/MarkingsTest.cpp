// Markings: the placeholders of a preset's lines filled in one pass, long texts cut
// on a character boundary, the marker part's name and its absence, and a marking
// all or nothing under the fault sweep.
#include "FoundationDrawings/Markings.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

struct MarkingsTest : permittest::PermitFixture {};

TEST(PermitFillLine, PlaceholdersAreReplacedInOnePass) {
  const CPermitFields fields{u"110", u"[edit3]", u"x"};
  struct Case {
    const char16_t* line;
    const char16_t* expected;
  };
  const Case cases[] = {{u"Drain [edit1]/[edit1]", u"Drain 110/110"},
                        {u"[edit2]", u"[edit3]"},  // a field's text is not read again
                        {u"[edit2][edit3]", u"[edit3]x"},
                        {u"[edit4] [edit] [Edit1]", u"[edit4] [edit] [Edit1]"},
                        {u"[edit[edit1]]", u"[edit110]"},
                        {u"", u""}};
  for (const Case& c : cases) EXPECT_EQ(PermitFillLine(c.line, fields), c.expected);
}

TEST(PermitCutUnits, LongTextsAreCutOnACharacterBoundary) {
  const std::u16string pair = u"\U0001F600";  // two units
  EXPECT_EQ(PermitCutUnits(u"abc", 2), u"ab");
  EXPECT_EQ(PermitCutUnits(u"a" + pair, 2), u"a") << "never half a pair";
  EXPECT_EQ(PermitCutUnits(u"a" + pair, 3), u"a" + pair);
  EXPECT_EQ(PermitCutUnits(std::u16string(300, u'x'), kDetMarkerTextUnits).size(), kDetMarkerTextUnits);
}

// A line longer than a text parameter holds goes in cut, and the marking is made.
TEST_F(MarkingsTest, ALongLineIsCutAndTheMarkingMade) {
  LoadData("Permit.xml");
  const XMLItem preset = PermitMarkingPresets(*settings)[0];
  API_Guid made{};
  const std::u16string line = std::u16string(254, u'a') + u"\u00e5\U0001F600";
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              made = CreateMarking(ctx, *settings, preset, {line}, {1, 1}, {1, 1});
            }),
            NoError)
      << LogText();
  EXPECT_EQ(StrW(made, "iText1"), std::u16string(254, u'a') + u"\u00e5");
}

TEST_F(MarkingsTest, TheMarkerPartsNameAndAMissingPart) {
  EXPECT_EQ(DetMarkerName(), "SparvikDetMarker");
  EXPECT_GT(GetDetMarkerLibInd(Services()), 0);
}

TEST_F(MarkingsTest, AMarkingIsAllOrNothing) {
  LoadData("Permit.xml");
  const std::vector<XMLItem> presets = PermitMarkingPresets(*settings);
  SpTest::SweepOptions options;
  options.allocations = false;
  for (const std::size_t i : {std::size_t(1), std::size_t(2)}) {
    const SpTest::SweepReport r = Sweep(
        [&] {
          CFrameOpEnv env;
          return RunEnvCommand(
              env, false,
              [&] { CreateMarking(env.Context(), *settings, presets[i], {u"Drain 110", u"PVC"}, {0, 0}, {3, 4}); },
              true);
        },
        options);
    EXPECT_GT(r.failures, 0u);
  }
}

struct MarkingsWithoutPart : MarkingsTest {
  std::string MarkerPart() const override { return std::string(); }
};

TEST_F(MarkingsWithoutPart, NameThePartToLoad) {
  LoadData("Permit.xml");
  const XMLItem preset = PermitMarkingPresets(*settings)[0];
  const std::string error = ErrorOf([&](CFrameCmdContext& ctx) { CreateMarking(ctx, *settings, preset, {}, {}, {}); });
  EXPECT_NE(error.find("Cannot find Sparvik library part (SparvikDetMarker) from loaded libraries."), std::string::npos)
      << error;
}

}  // namespace
