// The options text's housing key and marking preset attributes, and the copy text
// in which machinings travel from one plank to another.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Plank/McCopyText.hpp"
#include "McFixture.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

using mctest::McFixture;

// Adds the language record to the machining fixture. The base class is set up first.
struct McCopyText : McFixture {
  void SetUp() override {
    McFixture::SetUp();
    EnvOwn().InitLanguageRecord();
  }
};

// The process's numbers switched to a decimal comma for the scope; the locale is
// built into the test's temporary folder when the system has none installed.
struct CommaLocale {
  // Stays false when no such locale can be had, so a test has to look at it before it relies on
  // the comma.
  bool active = false;
  CommaLocale() {
    constexpr const char* kName = "de_DE.UTF-8";
    const std::string dir = ::testing::TempDir() + "sp_comma_locale-" + std::to_string(::getpid());
    // Three attempts in turn: the locale installed on the system, one already in the temporary
    // folder, and one built there with localedef. If the last fails too, the constructor returns
    // with active still false.
    if (std::setlocale(LC_ALL, kName) == nullptr) {
      ::setenv("LOCPATH", dir.c_str(), 1);  // one built by an earlier run
      if (std::setlocale(LC_ALL, kName) == nullptr) {
        ::mkdir(dir.c_str(), 0700);
        const std::string build = "localedef -i de_DE -f UTF-8 -c " + dir + "/" + kName + " >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0 || std::setlocale(LC_ALL, kName) == nullptr) return;
      }
    }
    char probe[8];
    // A locale that can be set need not print a comma, so a number is printed and compared before
    // the scope counts as active.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    active = std::string(probe) == "0,5";
  }
  // Goes back to the C locale, which a C program starts with, and not to a remembered one. It also
  // runs when the test is skipped, so later tests print points again.
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
};

std::unique_ptr<CFrameMcBase> Mc(int code, std::u16string options = u"") {
  auto mc = CFrameMcBase::CreateByType(code);
  mc->options = std::move(options);
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, std::u16string options = u"") { return Mc(int(code), options); }

// Gives the bare mc element without the root, so a caller that wants to read it back has to put
// sp_opmcclip around it.
std::string Clip(const CFrameMcBase& mc) {
  std::string text;
  CFrameMcBase::WriteClipXml(mc, text);
  return text;
}

// One "mc" element with the attributes, the type code given, the rest 0 unless given.
std::string Element(const std::string& par0, const std::string& extra = "", const std::string& body = "") {
  std::string text = "<sp_opmcclip>\n<mc par0=\"" + par0 + "\"";
  for (int i = 1; i < kMcParCount; ++i) {
    const std::string name = "par" + std::to_string(i);
    // Every parameter must be present, since a missing one makes the reader throw. The equals sign
    // in the search keeps par1 from being found in par10.
    if (extra.find(name + "=") == std::string::npos) text += " " + name + "=\"0\"";
  }
  return text + " " + extra + ">" + body + "</mc>\n</sp_opmcclip>\n";
}

TEST_F(McCopyText, HousingIsWrittenFirstWithTenDecimals) {
  auto tenon = Mc(McCode::TenonMortBegin, u"a=1\nhousing=0.01\nb=2");
  EXPECT_TRUE(tenon->SetHousing(0.02));
  // The old housing line is taken out and the new one put at the top, while the other lines keep
  // their order. The return value tells whether the text changed.
  EXPECT_EQ(tenon->options, u"housing=0.0200000000\na=1\nb=2");
  EXPECT_FALSE(tenon->SetHousing(0.02)) << "the same value changes nothing";
  EXPECT_EQ(tenon->options, u"housing=0.0200000000\na=1\nb=2");
  EXPECT_DOUBLE_EQ(tenon->GetHousing(), 0.02);

  // Lines without a key, empty lines and characters the 8-bit code lacks stay.
  auto mortise = Mc(McCode::TenonMortEnd, u"note\n\nhousing\nt=\u0142\nhousing=1");
  EXPECT_TRUE(mortise->SetHousing(2));
  // Only housing=1 is replaced. The line housing without an equals sign is not the key and stays
  // as it is.
  EXPECT_EQ(mortise->options, u"housing=2.0000000000\nnote\n\nhousing\nt=\u0142");

  auto only = Mc(McCode::TenonMortEnd, u"housing=1");
  // A null value removes the key together with its line, so no empty line is left behind.
  EXPECT_TRUE(only->SetOption("housing", nullptr));
  EXPECT_EQ(only->options, u"");
  auto other = Mc(McCode::TenonMortEnd, u"xhousing=5");
  std::string value;
  EXPECT_FALSE(other->GetOption("housing", value)) << "xhousing is another key";
  EXPECT_EQ(other->GetHousing(), 0.0);

  // The key set of a machining dialog copies the housing and nothing else.
  CFrameMcKeySet keys;
  AddHousingKey(keys);
  EXPECT_EQ(keys, CFrameMcKeySet{"housing"});
  CFrameMcMask none;
  // The mask is empty and the key set holds only housing, so the lines a=1 and b=2 of the source
  // stay behind. The answer is false although the housing line was copied.
  EXPECT_FALSE(other->CopyMasked(*tenon, none, &keys));
  EXPECT_EQ(other->options, u"housing=0.0200000000\nxhousing=5");
}

TEST_F(McCopyText, HousingAndCopyTextKeepThePointUnderACommaLocale) {
  auto tenon = Mc(McCode::TenonMortBegin, u"housing=0.25");
  auto drill = Mc(302);
  drill->par[1] = 0.1;
  CommaLocale comma;
  if (!comma.active) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  // A conversion that follows the locale would stop at the point and read 0 instead of 0.25.
  EXPECT_DOUBLE_EQ(tenon->GetHousing(), 0.25);
  EXPECT_TRUE(tenon->SetHousing(0.5));
  EXPECT_EQ(tenon->options, u"housing=0.5000000000");
  const std::string text = Clip(*drill);
  // Seventeen significant digits are enough to get the same double back, which is why the check
  // below compares with EXPECT_EQ and no tolerance.
  EXPECT_NE(text.find("par1=\"0.10000000000000001\""), std::string::npos) << text;
  auto back = McReadClipText(("<sp_opmcclip>" + text + "</sp_opmcclip>").c_str());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->par[1], 0.1);
}

TEST_F(McCopyText, MarkingPresetAttributes) {
  struct Case {
    const char* name;
    const char* attributes;
    double bitsBefore;
    double x, y, size, bits, side;
    int answer;
  };
  // The marking starts at x 1, y 2, size 3, side 4 with the bits given.
  const Case cases[] = {
      {"none changes nothing", "", 7, 1, 2, 3, 7, 4, 0},
      {"positions and size", "markxpos=\"5\" MARKYPOS=\"-6\" marksize=\"0.25\"", 7, 5, -6, 0.25, 7, 4, 0},
      {"direction 0 clears bit 2 only", "marktextdir=\"0\"", 7, 1, 2, 3, 5, 4, 0},
      {"direction 1 sets it", "marktextdir=\"1\" forceside=\"2\"", 9, 1, 2, 3, 11, 2, 2},
      {"direction 2 clears it", "marktextdir=\"2\"", 6, 1, 2, 3, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mc = Mc(303);
    auto& marking = dynamic_cast<CFrameMcMarking&>(*mc);
    marking.par[5] = 1, marking.par[6] = 2, marking.par[7] = 3, marking.par[10] = c.bitsBefore, marking.par[8] = 4;
    const XMLItem preset = XMLItem::Parse((std::string("<preset ") + c.attributes + "/>").c_str());
    EXPECT_EQ(marking.ReadMarkOptions(preset), c.answer);
    EXPECT_EQ(marking.par[5], c.x);
    EXPECT_EQ(marking.par[6], c.y);
    EXPECT_EQ(marking.par[7], c.size);
    EXPECT_EQ(marking.par[10], c.bits);
    EXPECT_EQ(marking.par[8], c.side);
  }
}

TEST_F(McCopyText, CopiedMachiningsPasteWithTheirNumbersAndOptions) {
  CFrameMcList source(nullptr);
  auto drill = mctest::Drill(0.1, 7);
  drill->options = u"a<b & c=\"d\"\n";
  source.Add(std::move(drill), kMcStateNew);
  source.Add(Mc(McCode::Marking, u" Ä 12 "), kMcStateNew);
  const std::string text = McWriteClipText({&source.At(0), &source.At(1)});
  // The elements carry their parameters as attributes in order, and the options are the element's
  // text. The line end in the options is written as a character reference.
  EXPECT_EQ(text.rfind("<sp_opmcclip>\n<mc par0=\"302\" par1=\"0.10000000000000001\" par2=\"0\"", 0), 0u) << text;
  EXPECT_NE(text.find(">a&lt;b &amp; c=&quot;d&quot;&#10;</mc>\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 15), "</sp_opmcclip>\n");

  CFrameMcList target(nullptr);
  target.Add(mctest::Drill(0.9), kMcStateNew);
  target.Add(mctest::Drill(1.2), kMcStateNew);
  ASSERT_EQ(McPasteClipText(target, text.c_str()), 2);
  ASSERT_EQ(target.Count(), 4u);
  const CFrameMcBase& pasted = target.At(2);
  // The parameters before the id slot are copied unchanged. The id is given anew because the
  // target already holds two machinings, so the first pasted one gets 3.
  for (int i = 0; i < kMcIdPar; ++i) EXPECT_EQ(pasted.par[i], source.At(0).par[i]) << "par" << i;
  EXPECT_EQ(pasted.par[1], 0.1);
  EXPECT_EQ(pasted.par[kMcIdPar], 3) << "a fresh id from the target list";
  EXPECT_EQ(pasted.par[kMcOpPar], 0) << "a pasted machining belongs to no operation";
  EXPECT_EQ(pasted.options, u"a<b & c=\"d\"\n");
  EXPECT_EQ(target.At(3).options, u" Ä 12 ") << "blanks at either end and non-ASCII survive";
}

TEST_F(McCopyText, LongOptionsAreCutOnACharacterBoundary) {
  // 1022 ASCII bytes and a two-byte character: the character does not fit whole.
  auto mc = Mc(McCode::Marking, std::u16string(1022, u'a') + u"é" + u"tail");
  auto back = McReadClipText(("<sp_opmcclip>" + Clip(*mc) + "</sp_opmcclip>").c_str());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->options, std::u16string(1022, u'a'));
  // The options hold at most 1023 bytes of UTF-8. 1021 letters and the two bytes of é fill them
  // exactly, whereas after 1022 letters the character would need 1024 and is left out whole.
  mc->options = std::u16string(1021, u'a') + u"é" + u"tail";
  back = McReadClipText(("<sp_opmcclip>" + Clip(*mc) + "</sp_opmcclip>").c_str());
  EXPECT_EQ(back[0]->options, std::u16string(1021, u'a') + u"é");
}

TEST_F(McCopyText, ElementsWithoutAKindAreLeftOut) {
  // The code has to be a finite number other than 0 that fits an int: 3e9 is above 2147483647, and
  // abc reads as 0. Such an element is passed over without an exception.
  for (const char* par0 : {"0", "nan", "inf", "-inf", "3e9", "-3e9", "abc"}) {
    SCOPED_TRACE(par0);
    EXPECT_TRUE(McReadClipText(Element(par0).c_str()).empty());
  }
  auto read = McReadClipText(Element("302.9", "par3=\"x\" par5=\"2\"", "<![CDATA[k=v]]>").c_str());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->TypeCode(), 302) << "the code is truncated";
  EXPECT_EQ(read[0]->par[3], 0.0) << "a value that is not a number reads as 0";
  EXPECT_EQ(read[0]->options, u"k=v") << "a CDATA block when there is no text";
}

TEST_F(McCopyText, ABrokenCopyTextPastesNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  std::string missing = Element("302");
  // Cuts exactly the nine characters of one attribute, its leading blank included, so the element
  // stays well-formed and only the parameter is missing.
  missing.replace(missing.find(" par7=\"0\""), 9, "");
  const std::string good = Element("302", "par1=\"0.5\"");
  const Case cases[] = {
      {"a parameter missing in the second element",
       good.substr(0, good.size() - 15) + missing.substr(missing.find("<mc")), "XML-Attribute par7 missing."},
      {"not well-formed", good.substr(0, good.size() - 20), "Reading xml-file (mem) failed: Line "},
      {"another root", "<clip><mc par0=\"302\"/></clip>", "Reading xml-file (mem) failed: Line "},
      {"empty", "", "Reading xml-file (mem) failed: Line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameMcList target(nullptr);
    target.Add(mctest::Drill(0.9), kMcStateNew);
    try {
      // In the first case a good element stands before the faulty one. The list still has one
      // entry afterwards, so the whole text must be read before anything is added.
      McPasteClipText(target, c.text.c_str());
      ADD_FAILURE() << "pasted";
    } catch (const XMLException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    ASSERT_EQ(target.Count(), 1u) << "the target list is unchanged";
    EXPECT_EQ(target.At(0).par[1], 0.9);
  }
}

}  // namespace
