// Array parameters, parameter comparison, ToXml and forced oversizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ForceOverSize.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/TextBuf.hpp"
#include "ParamFixture.hpp"

namespace {

using kl::CParamArrayRef;
using kl::CParamHandler;
using Arrays = hostlayer::PlankProject;

// Exercises kl's parameter handlers and array references against the plank project, a simulated
// host with one placed object. A test opens a handler on the element record or on a library part,
// takes array references from it and edits through them; what Close writes is checked in the
// host's stored parameters, while the comparisons work on two open handlers whose edits are never
// closed. The later tests render a part to XML and push oversizes from a wall to its openings,
// reading the results back from the host's database. Forced host errors show which failures reach
// the caller.
TEST_F(Arrays, NumericCellsAndGrowth) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(Record(), false, true));
  CParamArrayRef mc;
  // A parameter that exists but is no array gives a plain false; the X variant throws for a name
  // that is not there.
  EXPECT_FALSE(h.GetArrayParam("iLength", mc));
  EXPECT_THROW(h.GetArrayParamX("iNothing", mc), kl::CAcadException);
  // The name is matched without regard to case: "imc" finds the parameter that is read back as
  // "iMc" below.
  ASSERT_TRUE(h.GetArrayParam("imc", mc));
  EXPECT_DOUBLE_EQ(mc.GetNum(1, 1), 4.0);
  EXPECT_DOUBLE_EQ(mc.GetNum(2, 1), 6.0);
  // Row 3 is one past the three stored rows, so the read yields 0.
  EXPECT_DOUBLE_EQ(mc.GetNum(3, 0), 0.0);
  EXPECT_EQ(mc.Rows(), 3) << "a read does not grow";
  EXPECT_FALSE(mc.SetNum(3, 0, 7.0)) << "not in edit mode";
  EXPECT_TRUE(mc.SetNumIfChanged(0, 0, 1.5)) << "switches to edit on demand";
  // 1.50005 is only 0.00005 away from the stored 1.5 and counts as unchanged, so 1.5 is what Close
  // writes.
  EXPECT_FALSE(mc.SetNumIfChanged(0, 0, 1.50005));
  // This is the call refused above. It succeeds now because SetNumIfChanged has switched the
  // handler to edit mode, and it adds row 3 to hold the value.
  EXPECT_TRUE(mc.SetNum(3, 0, 7.0));
  EXPECT_EQ(mc.Rows(), 4);
  EXPECT_FALSE(mc.SetNum(0, 2, 1.0)) << "no third column";
  EXPECT_TRUE(h.Changed());
  ASSERT_TRUE(h.Close());
  // The cells are stored row by row, two to a row. The last pair is the added row: 7 was written,
  // and its second cell, which nobody set, is 0.
  EXPECT_EQ(Stored("iMc")->numbers, (std::vector<double>{1.5, 2, 3, 4, 5, 6, 7, 0}));

  CParamHandler fixed;
  ASSERT_TRUE(fixed.OpenElem(Record(), false, false));
  ASSERT_TRUE(fixed.GetArrayParam("iCol", mc));
  EXPECT_DOUBLE_EQ(mc.GetNum(2, 0), 30.0);
  EXPECT_TRUE(mc.Resize(1));
  mc.ClearNums();
  EXPECT_DOUBLE_EQ(mc.GetNum(0, 0), 0.0);
  fixed.Discard();
}

TEST_F(Arrays, TextCellsRelayout) {
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPart(libInd));
  CParamArrayRef s;
  ASSERT_TRUE(h.GetArrayParam("iStrs", s));
  // There is one offset per cell, counted in UTF-16 units including each text's terminator: one
  // row of three cells, where the first text takes 2 units and "ab" takes 3, so the third starts
  // at 5.
  EXPECT_EQ(s.Offsets(), (std::vector<Int64>{0, 2, 5}));
  EXPECT_EQ(std::u16string(s.GetStrW(0, 1)), u"ab");
  // Row 1 does not exist yet; reading it gives an empty text, not an error.
  EXPECT_EQ(std::u16string(s.GetStrW(1, 1)), u"");
  ASSERT_TRUE(s.SetStrW(0, 1, u"abcd"));
  // "abcd" needs 5 units where "ab" needed 3, so the third offset goes from 5 to 7; two units are
  // the four bytes of the message.
  EXPECT_EQ(s.Offsets(), (std::vector<Int64>{0, 2, 7})) << "the third text moved by four bytes";
  EXPECT_EQ(std::u16string(s.GetStrW(0, 2)), u"c");
  EXPECT_FALSE(s.SetStrIfChanged(0, 1, u"abcd"));
  // Growing the first cell from one character to 2000 moves the texts behind it far along; the
  // last check of this test still finds "c" in the third cell.
  const std::string longText(2000, 'x');
  ASSERT_TRUE(s.SetStrAnsi(0, 0, longText.c_str()));
  EXPECT_EQ(std::u16string(s.GetStrW(0, 0)).size(), 2000u);
  EXPECT_FALSE(s.SetStrW(2, 0, u"far")) << "no growth unless asked";
  // Despite its name the flag also governs writes: the same SetStrW that was just refused now
  // extends the array.
  s.growOnRead = true;
  ASSERT_TRUE(s.SetStrW(2, 0, u"far"));
  EXPECT_EQ(s.Rows(), 3);
  EXPECT_EQ(std::u16string(s.GetStrW(2, 0)), u"far");
  // Growing from one row to three also creates row 1, which nobody wrote; its cells are empty
  // texts.
  EXPECT_EQ(std::u16string(s.GetStrW(1, 2)), u"");
  ASSERT_TRUE(s.Resize(1));
  // Shrinking to one row drops the offsets of the removed rows, leaving three for the three
  // columns.
  EXPECT_EQ(s.Offsets().size(), 3u);
  EXPECT_EQ(std::u16string(s.GetStrW(0, 2)), u"c");
}

TEST_F(Arrays, RecordComparison) {
  CParamHandler a, b;
  ASSERT_TRUE(a.OpenLibPart(libInd));
  ASSERT_TRUE(b.OpenLibPart(libInd));
  // The sign tells whether a's value is above or below b's. A difference of 0.00005 counts as
  // equal, one of 0.0002 does not, so the tolerance lies between them.
  struct Case {
    double value;
    int expected;
  } cases[] = {{1.00005, 0}, {1.0002, 1}, {0.9998, -1}};
  b.SetNum("A", 1.0);
  for (const Case& c : cases) {
    a.SetNum("A", c.value);
    EXPECT_EQ(kl::CompareParamByName("A", a, b), c.expected) << c.value;
  }
  a.SetStr("iName", "Plank 2");
  EXPECT_EQ(kl::CompareParamByName("iName", a, b), 1);
  // A name that neither handler knows compares as equal, so a caller cannot tell a missing
  // parameter from a matching one by this result.
  EXPECT_EQ(kl::CompareParamByName("iNothing", a, b), 0);
}

TEST_F(Arrays, ArrayComparisonWithRowOrderAndMask) {
  CParamHandler a, b;
  ASSERT_TRUE(a.OpenLibPart(libInd));
  ASSERT_TRUE(b.OpenLibPart(libInd));
  CParamArrayRef ra, rb;
  ASSERT_TRUE(a.GetArrayParam("iMc", ra));
  ASSERT_TRUE(b.GetArrayParam("iMc", rb));
  // b holds a's rows in another order and an extra all-zero row.
  rb.Resize(4);
  const double rows[4][2] = {{5, 6}, {0, 0}, {1, 2}, {3, 4}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) rb.SetNum(r, c, rows[r][c]);
  // With the fourth argument true the order of rows does not matter and b's additional zero row is
  // no difference; with false, a's first row {1, 2} meets {5, 6} and the arrays differ.
  EXPECT_EQ(kl::CompareArrayParam("iMc", a, b, true, 0), 0);
  EXPECT_NE(kl::CompareArrayParam("iMc", a, b, false, 0), 0);
  // Array cells are compared more coarsely than single numbers: 0.0004 is still equal here, though
  // 0.0002 already differs in CompareParamByName. The limit is passed at 0.0006.
  rb.SetNum(0, 1, 6.0004);
  EXPECT_EQ(kl::CompareArrayParam("iMc", a, b, true, 0), 0);
  rb.SetNum(0, 1, 6.0006);
  EXPECT_NE(kl::CompareArrayParam("iMc", a, b, true, 0), 0);
  // The mask has one bit per column: 0x2 is bit 1, which takes the changed cell in column 1 out of
  // the comparison.
  EXPECT_EQ(kl::CompareArrayParam("iMc", a, b, true, 0x2), 0) << "column 1 masked";
  EXPECT_EQ(kl::CompareArrayParam("iLength", a, b, true, 0), 0) << "not an array";
}

TEST_F(Arrays, HandlerComparisonListsEveryDifference) {
  CParamHandler a, b;
  ASSERT_TRUE(a.OpenLibPart(libInd));
  ASSERT_TRUE(b.OpenLibPart(libInd));
  EXPECT_EQ(a.CompareParams(b), 0);
  a.SetNum("iMatId", 9);
  a.SetNum("iLength", 9);
  // The ignore list ends with a null pointer and is matched without regard to case, so "imatid"
  // hides the changed iMatId.
  const char* ignore[] = {"imatid", "IWIDTH", nullptr};
  EXPECT_GT(a.CompareParams(b, ignore), 0);
  std::vector<std::string> names;
  // iLength differs before the last parameter: the answer is still "different".
  EXPECT_NE(a.CompareParams(b, ignore, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"iLength"}));
  // 2 is the value the part itself has, so iLength matches b again. iMatId is still 9 in a, but
  // the ignore list covers it.
  a.SetNum("iLength", 2);
  names.clear();
  EXPECT_EQ(a.CompareParams(b, ignore, &names), 0);
  EXPECT_TRUE(names.empty());
  CParamHandler other;
  Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Small", GS::Guid::Parse("2-2"), 1, 1,
                                        {SpHost::NumberParam("A", HostParType::Length, 1)}));
  // Parts are numbered in the order they are added, so the one just added follows the plank part.
  ASSERT_TRUE(other.OpenLibPart(libInd + 1));
  // Handlers with different numbers of parameters yield the difference of the counts; the small
  // part has just one parameter.
  EXPECT_EQ(a.CompareParams(other), a.Count() - 1);
}

TEST_F(Arrays, ToXml) {
  Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Xml", GS::Guid::Parse("3-3"), 1, 1,
      {SpHost::NumberParam("w<", HostParType::Length, 0.5), SpHost::TextParam("t", u"a&b"),
       SpHost::NumberParam("sep", 14, 0), SpHost::NumberArrayParam("m", HostParType::RealNum, 2, 1, {1, 2}),
       SpHost::TextArrayParam("s", 1, 2, {u"x", u"<y>"})}));
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPart(libInd + 1));
  // The leading character shows that ToXml appends to the string and keeps what it already holds.
  std::string xml = "(";
  h.ToXml(xml);
  // The parameter "sep" leaves no trace in the output, and the markup characters in names and
  // texts are escaped.
  EXPECT_EQ(xml,
            "(<num name=\"w&lt;\">0.50000000</num>\n"
            "<str name=\"t\">a&amp;b</str>\n"
            "<array name=\"m\" rows=\"2\" cols=\"1\">\n<row>\n<num>1.00000000</num>\n</row>\n"
            "<row>\n<num>2.00000000</num>\n</row>\n</array>\n"
            "<array name=\"s\" rows=\"1\" cols=\"2\">\n<row>\n<str>x</str>\n<str>&lt;y&gt;</str>\n</row>\n</array>\n");
}

// Numbers are written with eight decimals exactly as printf's "%0.8f" writes them:
// rounding of values between two decimals, signs, the largest and smallest doubles.
TEST_F(Arrays, ToXmlWritesNumbersAsPrintfDoes) {
  // Values such as 0.000000005 lie next to the middle between two eighth decimals, where the exact
  // binary value decides the rounding. Tiny negative ones such as -2.5e-9 round to zero but keep
  // their sign: "-0.00000000".
  const double values[] = {0.0, -0.0, 0.5, 1.0 / 3, -2.0 / 3, 0.000000005, 0.000000015, 1.000000005, -1.000000005,
                           0.123456785, 2.5e-9, -2.5e-9, 1e-300, 5e-324, 123456789.987654321, -9.87654321e15,
                           1e20, 1.7976931348623157e308, -1.7976931348623157e308};
  std::vector<SpHost::Param> params;
  std::string expected;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    params.push_back(SpHost::NumberParam("v" + std::to_string(i), HostParType::RealNum, values[i]));
    // The largest double has 309 digits before the point; with sign, point, eight decimals and the
    // terminator that is 320 characters, so 400 is enough.
    std::vector<char> text(400);
    std::snprintf(text.data(), text.size(), "%0.8f", values[i]);
    expected += "<num name=\"v" + std::to_string(i) + "\">" + text.data() + "</num>\n";
  }
  Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Numbers", GS::Guid::Parse("3-4"), 1, 1, params));
  CParamHandler h;
  ASSERT_TRUE(h.OpenLibPart(libInd + 1));
  std::string xml;
  h.ToXml(xml);
  EXPECT_EQ(xml, expected);
}

// Adds a wall with a window and a door to the plank project. The window's part has the four
// oversize parameters and the switch "ovr"; the door's part lacks the lower one, so the two
// openings take different paths through CAcadForceOverSize.
struct OverSize : hostlayer::PlankProject {
  API_Guid wall{}, window{}, door{};
  Int32 windowPart = 0, doorPart = 0;
  void SetUp() override {
    hostlayer::PlankProject::SetUp();
    using namespace SpHost;
    windowPart = Test().AddLibPart(MakeLibPart(
        HostLibType::Window, u"Window A", GS::Guid::Parse("4-4"), 1.2, 1.4,
        {NumberParam("xl", 2, 0.1), NumberParam("xr", 2, 0.1), NumberParam("yu", 2, 0.1), NumberParam("yl", 2, 0.1),
         NumberParam("ovr", HostParType::Boolean, 0)}));
    doorPart = Test().AddLibPart(MakeLibPart(HostLibType::Door, u"Door B", GS::Guid::Parse("5-5"), 0.9, 2.1,
                                             {NumberParam("gs_left_oversize", 2, 0.1),
                                              NumberParam("gs_right_oversize", 2, 0.1),
                                              NumberParam("gs_upper_oversize", 2, 0.1)}));
    wall = Test().Create(MakeWall({0, 0}, {6, 0}, 0.2, 2.7));
    window = Test().Create(MakeOpening(HostElemType::Window, wall, windowPart, 1.5, 1.2, 1.4, 0.9));
    door = Test().Create(MakeOpening(HostElemType::Door, wall, doorPart, 4.0, 0.9, 2.1, 0.0));
  }
  // Reads the stored element, not a handler, so it sees only what has been written to the host.
  // The result -99 marks a missing name and cannot be mistaken for a value the tests expect.
  double Value(const API_Guid& g, const std::string& name) {
    for (const SpHost::Param& p : Host().Db().Find(g)->memo().params)
      if (p.Name() == name) return p.rec.value.real;
    return -99;
  }
};

TEST_F(OverSize, WindowsSetDoorsWithoutLowerListed) {
  kl::ForceOverSizeSettings s;
  s.windowsOn = s.doorsOn = true;
  s.windowUpper = 0.0;
  s.windowLower = -1.0;
  s.windowSides = 0.02;
  s.doorUpper = 0.05;
  HostElementRecord rec{};
  rec.header.guid = wall;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  kl::CAcadForceOverSize force;
  force.ApplyToWall(rec, s);
  // The one setting for the sides goes to both the left and the right parameter.
  EXPECT_DOUBLE_EQ(Value(window, "xl"), 0.02);
  EXPECT_DOUBLE_EQ(Value(window, "xr"), 0.02);
  EXPECT_DOUBLE_EQ(Value(window, "yu"), 0.0) << "0 sets 0";
  EXPECT_DOUBLE_EQ(Value(window, "yl"), 0.1) << "-1 leaves it";
  // Besides the sizes, the part's switch is turned on, from 0 to 1.
  EXPECT_DOUBLE_EQ(Value(window, "ovr"), 1.0);
  EXPECT_DOUBLE_EQ(Value(door, "gs_upper_oversize"), 0.1) << "a part without all four is not changed";
  kl::CTextBuf text;
  // The door's part is skipped for want of a lower oversize and noted by name, one line per part;
  // the window, which was set, is not listed.
  EXPECT_EQ(force.ListNames(text), 1);
  EXPECT_STREQ(text.GetText(), "Door B\n");
}

TEST_F(OverSize, FailedWriteThrowsWithTheOpening) {
  HostElementRecord rec{};
  rec.header.guid = window;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  CParamHandler h;
  ASSERT_TRUE(h.OpenElem(rec, true, true));
  // The last argument limits the failure to one call, so it is the write made by SetOversizeParams
  // that is refused.
  Host().FailFunction(HostAPI::Slot::HostElementChangeList, APIERR_NOTEDITABLE, 1);
  kl::CAcadForceOverSize force;
  try {
    force.SetOversizeParams(rec, h, 0.1, 0.1, 0.1, true);
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_NOTEDITABLE);
    // The exception carries the opening's GUID along with the host's code, so a handler further up
    // can tell which element failed.
    EXPECT_EQ(e.elemGuid, window);
  }
}

}  // namespace
