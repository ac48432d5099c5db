// The XML-to-element converter applying and comparing fragments on a stand-in
// project: stories "Ground floor", "First floor", "Attic"; the default layers
// (1 "Archicad Layer" ... 3 "Timber" ... 5 "Drawings"); one object of the library
// part "Plank" and one wall.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

const GS::Guid kPlankGuid = GS::Guid::Parse("11111111-2222-3333-4444-555555555555");

// Counts the handler's edit requests: a value that needs no change asks for none.
struct CountingHandler : kl::CParamHandler {
  // Not reset by Bind, so it adds up over a whole test.
  int edits = 0;
  bool NeedEdit() override {
    ++edits;
    return kl::CParamHandler::NeedEdit();
  }
};

// Wraps the body in one root so that it may hold several sibling tags. Returns the elem node
// whether Parse yields that node itself or a parent holding it.
XMLItem Fragment(const std::string& body) {
  XMLParseStatus status;
  XMLItem root = XMLItem::Parse(("<elem>" + body + "</elem>").c_str(), nullptr, &status);
  EXPECT_EQ(status.error, 0) << body;
  return root.GetChildByName("elem").IsEmpty() ? root : root.GetChildByName("elem");
}

// Gives the first line of the exception text. Without a line break, find returns npos and substr
// takes the whole text.
std::string Message(const std::exception& e) {
  const std::string text = e.what();
  return text.substr(0, text.find('\n'));
}

// Holds a record, a parameter handler and a converter bound to one element. The converter works on
// rec and params in place, so the tests read its results from those two members.
struct Converter : SpTest::HostFixture {
  API_Guid object{}, wall{};
  HostElementRecord rec{};
  CountingHandler params;
  kl::CAcadXmlToElem conv;

  void SetUp() override {
    SpTest::HostFixture::SetUp();
    using namespace SpHost;
    auto& db = Host().MutableDb();
    // The default stories are dropped so that the story indices are known: "Attic" is 2.
    db.stories.clear();
    const char16_t* names[] = {u"Ground floor", u"First floor", u"Attic"};
    for (Int16 i = 0; i < 3; ++i) {
      Story s;
      s.index = i;
      s.level = 3.0 * i;
      s.name = names[i];
      db.stories.push_back(s);
    }
    // Later tests depend on these start values. iMask 7 has the bits 1, 2 and 4 set, and the 9 in
    // the middle of iMc shows whether an empty column leaves its cell alone.
    const Int32 lib = Test().AddLibPart(MakeLibPart(
        HostLibType::Object, u"Plank", kPlankGuid, 1.0, 0.5,
        {NumberParam("A", HostParType::Length, 1.0), NumberParam("B", HostParType::Length, 0.5),
         NumberParam("iLength", HostParType::Length, 2.0), NumberParam("iMask", HostParType::Integer, 7),
         NumberParam("iMat", HostParType::Material, 1), NumberParam("iFill", HostParType::FillPat, 1),
         TextParam("iName", u"Plank 1"), NumberArrayParam("iMc", HostParType::RealNum, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 0}),
         TextArrayParam("iStrs", 1, 3, {u"a", u"ab", u"c"})}));
    object = Test().Create(MakeObject(lib, {1, 1}, 0.0, 1.0, 0.5));
    wall = Test().Create(MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    Bind(object);
  }

  // Reads the element afresh from the host, so changes made only in rec by an earlier step are
  // dropped. The open parameters are closed before the next element's are opened. A wall is bound
  // without a parameter handler. A failed ASSERT here leaves Bind only, and the calling test goes
  // on.
  void Bind(const API_Guid& guid) {
    rec = HostElementRecord{};
    rec.header.guid = guid;
    ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    params.CloseOrDiscard();
    if (rec.header.typeID == HostElemType::Object) {
      ASSERT_TRUE(params.OpenElem(rec, true, false));
    }
    conv.Init(&rec, rec.header.typeID == HostElemType::Object ? &params : nullptr);
  }
  double Num(const char* name, Int32 row = 0, Int32 col = 0) {
    // A value that no test expects, so a failed read cannot pass for a result.
    double v = -999;
    EXPECT_TRUE(params.GetNum(name, v, row, col)) << name;
    return v;
  }
  std::string Str(const char* name) {
    char text[256];
    EXPECT_TRUE(params.GetStr(name, text, sizeof text));
    return text;
  }
  // Parses only the first tag of the fragment. Use ParseChildren for several.
  bool Tag(const std::string& xml, bool strict = true) { return conv.ParseTag(Fragment(xml).GetChild(0), strict); }
  Int32 LayerCount() {
    Int32 n = 0;
    HostAttributeGetCount(HostAttrType::Layer, &n);
    return n;
  }
};

TEST_F(Converter, ChildrenSkipScriptsAndListedTagsAndStrictNamesTheUnknownTag) {
  XMLItem node = Fragment("<script>x</script><elemtype>6</elemtype><bogus/><prop name='p'/>");
  try {
    // The strict run throws at bogus, before it reaches prop. The lenient run returns false for
    // the same tag.
    conv.ParseChildren(node, true);
    FAIL() << "strict parsing accepted an unknown tag";
  } catch (const XMLException& e) {
    EXPECT_EQ(Message(e), "Parsing element info, unknown tag bogus");
  }
  EXPECT_FALSE(conv.ParseChildren(node, false)) << "the unknown tag is not handled";
  // The list of names to skip ends with a null pointer. With bogus skipped, the script, elemtype
  // and named prop tags all pass even a strict run.
  const char* skip[] = {"bogus", nullptr};
  EXPECT_TRUE(conv.ParseChildren(node, true, skip));
  const char* wrongCase[] = {"BOGUS", nullptr};
  EXPECT_FALSE(conv.ParseChildren(node, false, wrongCase)) << "skip names are exact";
}

TEST_F(Converter, RequiredNameAttributes) {
  // The two tags with a value show that a value does not make up for the missing name.
  for (const char* xml : {"<objparam>1</objparam>", "<elemparam>1</elemparam>", "<prop/>"}) {
    try {
      Tag(xml);
      ADD_FAILURE() << xml;
    } catch (const XMLException& e) {
      EXPECT_EQ(Message(e), "Parsing element info, required attribute name is missing.") << xml;
    }
  }
}

TEST_F(Converter, ObjParamAppliesValuesOfEachKind) {
  // An attribute name is turned into its index, and a composite in a fill parameter is stored as a
  // negative number. A bitmask value is not merged into the old one: with bitmask 4, value 1 turns
  // 7 into 5, and value 0 then turns 5 into 0. 4294967297 is 2^32 + 1, so its low half is 1 and
  // gives 5 again.
  struct Case {
    const char* xml;
    const char* param;
    double expected;
  } cases[] = {
      {"<objparam name='iLength'>2.5</objparam>", "iLength", 2.5},
      {"<objparam name='ILENGTH'>3</objparam>", "iLength", 3.0},
      {"<objparam name='iLength'></objparam>", "iLength", 3.0},  // empty text: unchanged
      {"<objparam name='iMat'>Glass</objparam>", "iMat", 5},     // material parameter by name
      {"<objparam name='iFill' type='composite'>Timber Frame Wall 200</objparam>", "iFill", -1},
      {"<objparam name='iMask' bitmask='4'>1</objparam>", "iMask", 5},
      {"<objparam name='iMask' bitmask='4'>0</objparam>", "iMask", 0},
      {"<objparam name='iMask' bitmask='4'>4294967297</objparam>", "iMask", 5},  // low 32 bits: 1
      {"<objparam name='iMask' type='linetype'>Dashed</objparam>", "iMask", 2},
  };
  // The cases share one object and run in order, each starting from what the last one left. The
  // empty iLength case therefore expects the 3 set just before it.
  for (const Case& c : cases) {
    EXPECT_TRUE(Tag(c.xml)) << c.xml;
    EXPECT_EQ(Num(c.param), c.expected) << c.xml;
  }
  EXPECT_TRUE(Tag("<objparam name='iName'>Plank 2</objparam>"));
  EXPECT_EQ(Str("iName"), "Plank 2");
  EXPECT_EQ(conv.Finish(), 0);
}

TEST_F(Converter, ObjParamWithinToleranceAsksForNoEdit) {
  // A difference of 0.000005 counts as equal and must not start an edit, while 0.1 further down
  // does.
  EXPECT_TRUE(Tag("<objparam name='iLength'>2.000005</objparam>"));
  EXPECT_TRUE(Tag("<objparam name='iName'>Plank 1</objparam>"));
  EXPECT_EQ(params.edits, 0);
  EXPECT_TRUE(Tag("<objparam name='iLength'>2.1</objparam>"));
  EXPECT_EQ(params.edits, 1);
}

TEST_F(Converter, ObjectSizesAndSwitchesGoToTheRecord) {
  EXPECT_TRUE(Tag("<objparam name='a'>1.2</objparam>"));
  // The size tag goes to the record and to parameter A, although the tag writes the name in lower
  // case.
  EXPECT_DOUBLE_EQ(rec.object.xRatio, 1.2);
  EXPECT_DOUBLE_EQ(Num("A"), 1.2) << "the parameter of the same name follows";
  EXPECT_TRUE(Tag("<objparam name='#useobjmat'>2</objparam>"));
  EXPECT_TRUE(Tag("<objparam name='#useobjlinetype'>0</objparam>"));
  // A switch is stored as 0 or 1, so the 2 in the tag arrives as 1.
  EXPECT_EQ(rec.bytes[138], 1);
  EXPECT_EQ(rec.bytes[137], 0);
  EXPECT_TRUE(Tag("<objparam name='#id'>P-17</objparam>"));
  // The id is kept in the memo, not in the record, and has to be looked for there.
  ASSERT_NE(params.Memo().elemInfoString, nullptr);
  EXPECT_EQ(params.Memo().elemInfoString->ToUtf8(), "P-17");
}

TEST_F(Converter, ObjParamFailures) {
  // Lenient parsing reports an unknown parameter by returning false. Strict parsing throws for the
  // same tag, as the first case below shows.
  EXPECT_FALSE(Tag("<objparam name='iNone'>1</objparam>", false));
  struct Case {
    const char* xml;
    const char* message;
  } xmlCases[] = {
      {"<objparam name='iNone'>1</objparam>", "Parsing element info, object Plank does not have parameter iNone."},
      {"<objparam name='iStrs'>x</objparam>", "Parsing element info, object Plank does not have parameter iStrs."},
  };
  // iStrs exists but is an array, and plain text for it is reported in the same words as a missing
  // parameter.
  for (const Case& c : xmlCases) {
    try {
      Tag(c.xml);
      ADD_FAILURE() << c.xml;
    } catch (const XMLException& e) {
      EXPECT_EQ(Message(e), c.message);
    }
  }
  // An unknown type raises CAcadException with an error code, not XMLException, so a caller has to
  // be ready for both.
  try {
    Tag("<objparam name='iMat' type='colour'>1</objparam>");
    ADD_FAILURE() << "unknown type accepted";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_BADID);
    EXPECT_EQ(Message(e), "Parsing element info, bad string colour");
  }
  // Without a parameter handler nothing is handled.
  conv.Init(&rec, nullptr);
  EXPECT_FALSE(Tag("<objparam name='iLength'>1</objparam>", false));
}

TEST_F(Converter, ArrayRowsAndColumnsCountFromOneAndSkipEmptyColumns) {
  EXPECT_TRUE(Tag("<objparam name='iMc'><row><col>1</col><col>2</col><col>3</col></row><note/>"
                  "<row><col>4</col><col/><col>6</col></row></objparam>"));
  // The note tag between the rows is not counted as a row. The empty column is counted, so 6 lands
  // in column 3 and not in column 2.
  const double expected[2][3] = {{1, 2, 3}, {4, 9, 6}};  // (2,2) keeps its 9
  for (Int32 r = 1; r <= 2; ++r)
    for (Int32 c = 1; c <= 3; ++c) EXPECT_EQ(Num("iMc", r, c), expected[r - 1][c - 1]) << r << "," << c;
  // The fragment has two rows, and the third row of the array is left as it was.
  EXPECT_EQ(Num("iMc", 3, 1), 0.0);
}

TEST_F(Converter, StoryByPatternAndElementType) {
  // Both the tag name and the story pattern ignore case: att* finds "Attic", index 2.
  EXPECT_TRUE(Tag("<FLOOR>att*</FLOOR>"));
  EXPECT_EQ(rec.header.floorInd, 2);
  EXPECT_TRUE(Tag("<floor>Cellar</floor>"));
  EXPECT_EQ(rec.header.floorInd, 2) << "no match changes nothing";
  EXPECT_TRUE(Tag("<elemtype>7</elemtype>"));
  EXPECT_EQ(rec.header.typeID, 7);
}

TEST_F(Converter, LayerIsAppliedByFinish) {
  const Int32 before = LayerCount();
  EXPECT_TRUE(Tag("<layer>3</layer>"));
  // ParseTag only notes the layer. A caller that leaves out Finish gets no layer change at all.
  EXPECT_NE(rec.header.layer, 3) << "applied by Finish only";
  conv.Finish();
  EXPECT_EQ(rec.header.layer, 3);
  EXPECT_EQ(LayerCount(), before) << "a number names an existing layer";

  // Binding again rereads the object from the host, which drops the layer 3 that was set in rec
  // only.
  Bind(object);
  // No layer has this name yet, so Finish creates one, and the count rises by one.
  EXPECT_TRUE(Tag("<layer>Marks</layer>"));
  conv.Finish();
  EXPECT_EQ(LayerCount(), before + 1);
  HostAttributeRecord layer{};
  ASSERT_TRUE(kl::GetLayerByName("Marks", layer));
  EXPECT_EQ(rec.header.layer, layer.header.index);

  // A hidden, locked layer is shown and unlocked.
  layer.header.flags = HostLayerFlag::Hidden | HostLayerFlag::Locked;
  // The flags are written to the host, because Finish works on the layer stored there and not on
  // this local copy.
  ASSERT_EQ(HostAttributeModify(&layer, nullptr), NoError);
  Bind(object);
  // The pattern finds the layer made above, so this is the case of an existing layer being
  // changed.
  EXPECT_TRUE(Tag("<layer>Mar*</layer>"));
  conv.Finish();
  ASSERT_TRUE(kl::GetLayerByName("Marks", layer));
  EXPECT_EQ(layer.header.flags & (HostLayerFlag::Hidden | HostLayerFlag::Locked), 0);
}

TEST_F(Converter, LayerFailureThrowsWithTheLayerText) {
  HostAttributeRecord layer{};
  ASSERT_TRUE(kl::GetLayerByName("Timber", layer));
  layer.header.flags = HostLayerFlag::NotMine;
  ASSERT_EQ(HostAttributeModify(&layer, nullptr), NoError);
  // Parsing succeeds even though the layer cannot be used. The error comes from Finish, where the
  // layer is applied.
  EXPECT_TRUE(Tag("<layer>Timber</layer>"));
  try {
    conv.Finish();
    FAIL() << "a layer of another user was accepted";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_NOTMINE);
    EXPECT_EQ(Message(e), "Parsing element info, creating or editing layer Timber failed.");
  }
  // The failed layer request is not kept, so a second Finish does not try it again and throw once
  // more.
  EXPECT_EQ(conv.Finish(), 0) << "unbound after the failure";
}

// In compare mode tags are checked against the element, and Finish returns zero when all agree.
// The first difference stays: a wall has type 1, so elemtype 6 gives 1 - 6 = -5, and neither the
// matching elemtype 1 nor the floor after it replaces that.
TEST_F(Converter, CompareKeepsTheFirstDifference) {
  struct Case {
    bool onWall;
    const char* xml;
    Int32 result;
  } cases[] = {
      {false, "<elemtype>6</elemtype>", 0},
      {true, "<elemtype>6</elemtype><elemtype>1</elemtype><floor>Attic</floor>", 1 - 6},
      {false, "<floor>Ground*|Attic</floor><layer>Archicad*</layer><layer>1</layer>", 0},
      {false, "<floor>First floor</floor><elemtype>1</elemtype>", 1},
      {false, "<layer>Timber</layer>", 1},
      {false, "<objparam name='iLength'>2.000005</objparam><objparam name='iName'>Plank 1</objparam>", 0},
      {false, "<objparam name='iMc'><row/><row><col/><col>9</col></row></objparam>", 0},
  };
  // The loop checks only whether the result is zero. The exact number is tested once, after the
  // loop.
  for (const Case& c : cases) {
    Bind(c.onWall ? wall : object);
    conv.SetCompareMode(true);
    EXPECT_TRUE(conv.ParseChildren(Fragment(c.xml), true)) << c.xml;
    EXPECT_EQ(conv.Finish() != 0, c.result != 0) << c.xml;
  }
  Bind(wall);
  conv.SetCompareMode(true);
  conv.ParseChildren(Fragment("<elemtype>6</elemtype><elemtype>1</elemtype>"), true);
  EXPECT_EQ(conv.Finish(), -5);
}

// Compare mode never writes: every kind of difference is reported and the
// element, its record fields and its parameters stay as they were, still read in
// place from the host (no list copied).
TEST_F(Converter, CompareNeverChangesTheElement) {
  // Two entries ask for things that do not exist: "Marks" is not a layer here, and the fourth iMc
  // row lies outside the 3 by 3 array. Comparing must report a difference without creating or
  // enlarging anything.
  const char* differing[] = {
      "<objparam name='iLength'>2.5</objparam>",
      "<objparam name='iName'>Plank 2</objparam>",
      "<objparam name='iFill' type='composite'>Timber Frame Wall 200</objparam>",
      "<objparam name='iMask' bitmask='4'>1</objparam>",
      "<objparam name='iMc'><row><col>1</col></row><row/><row/><row><col>5</col></row></objparam>",
      "<objparam name='a'>1.2</objparam>",
      "<objparam name='#useobjmat'>1</objparam>",
      "<objparam name='#id'>P-17</objparam>",
      "<elemparam name='pen'>Red</elemparam>",
      "<layer>Marks</layer>",
      "<floor>Attic</floor>",
  };
  for (const char* xml : differing) {
    Bind(object);
    const HostElementRecord before = rec;
    const Int32 layers = LayerCount();
    // The counter belongs to no single handler, so the test compares it before and after instead
    // of expecting a fixed number.
    const std::size_t copies = kl::ParamListCopies();
    // A precondition: the parameters must be read in place from the start, or the checks for a
    // copy further down would prove nothing.
    ASSERT_TRUE(params.IsLeased());
    conv.SetCompareMode(true);
    EXPECT_TRUE(conv.ParseChildren(Fragment(xml), true)) << xml;
    EXPECT_NE(conv.Finish(), 0) << xml;
    EXPECT_EQ(kl::ParamListCopies(), copies) << xml;
    EXPECT_TRUE(params.IsLeased()) << xml;
    // Comparing the bytes covers the whole record, including fields that no case names.
    EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0) << xml;
    EXPECT_EQ(params.edits, 0) << xml;
    EXPECT_FALSE(params.Changed()) << xml;
    EXPECT_EQ(params.Memo().elemInfoString == nullptr || params.Memo().elemInfoString->IsEmpty(), true) << xml;
    EXPECT_EQ(LayerCount(), layers) << xml;
    EXPECT_EQ(Num("iMc", 1, 1), 0.0);
    EXPECT_EQ(Num("iLength"), 2.0);
  }
}

TEST_F(Converter, ElementFieldsAreSetAndCompared) {
  EXPECT_TRUE(Tag("<elemparam name='pen'>Red</elemparam>"));
  // The pen is given by name and stored as its number, here 2.
  EXPECT_EQ(rec.object.pen, 2);
  EXPECT_FALSE(Tag("<elemparam name='nosuchfield'>1</elemparam>", false));
  conv.Finish();
  const HostElementRecord applied = rec;
  // Binds the same record without reading it again from the host, so the comparison sees the pen
  // just applied and not the stored one.
  conv.Init(&rec, &params);
  conv.SetCompareMode(true);
  EXPECT_TRUE(Tag("<elemparam name='pen'>Red</elemparam>"));
  // The result can be read between tags, without calling Finish.
  EXPECT_EQ(conv.CompareResult(), 0);
  EXPECT_TRUE(Tag("<elemparam name='pen'>Black</elemparam>"));
  EXPECT_NE(conv.CompareResult(), 0);
  EXPECT_EQ(std::memcmp(&applied, &rec, sizeof rec), 0);
}

// A subsystem's own hooks: texts read another way, numbers refused.
struct UpperHooks : kl::CAcadXmlToElem {
  // Puts the text to use into buffer, cut to size, and returns true. Returning false refuses the
  // text, and the parser then throws.
  bool StringHook(const char* text, char* buffer, std::size_t size) override {
    if (std::strcmp(text, "refuse") == 0) return false;
    std::snprintf(buffer, size, "%s", text);
    // The cast matters: toupper is undefined for the negative values that a plain char above 127
    // can have.
    for (char* p = buffer; *p != '\0'; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return true;
  }
  // Gives 42 for whatever it accepts, so a test can tell that the number came from here. Both
  // spellings of bad are refused, because the text may already have passed through StringHook and
  // be in upper case.
  bool ParseNumber(const char* text, double* value) override {
    *value = 42;
    return std::strcmp(text, "bad") != 0 && std::strcmp(text, "BAD") != 0;
  }
};

TEST_F(Converter, HooksReadTextsAndNumbers) {
  UpperHooks hooks;
  // The second converter is bound to the fixture's own record and parameters, so Str and Num can
  // read what it did.
  hooks.Init(&rec, &params);
  EXPECT_TRUE(hooks.ParseTag(Fragment("<objparam name='iName'>plank x</objparam>").GetChild(0), true));
  EXPECT_EQ(Str("iName"), "PLANK X");
  // The hook replaces the reading of the number, and 1+1 is not worked out: the parameter becomes
  // 42.
  EXPECT_TRUE(hooks.ParseTag(Fragment("<objparam name='iLength'>1+1</objparam>").GetChild(0), true));
  EXPECT_EQ(Num("iLength"), 42);
  // A refusal must surface wherever a text is read: a plain number, a story name and a single
  // array cell.
  for (const char* xml : {"<objparam name='iLength'>bad</objparam>", "<floor>refuse</floor>",
                          "<objparam name='iMc'><row><col>bad</col></row></objparam>"}) {
    try {
      hooks.ParseTag(Fragment(xml).GetChild(0), true);
      ADD_FAILURE() << xml;
    } catch (const XMLException& e) {
      EXPECT_NE(Message(e).find("Parsing element info, bad"), std::string::npos) << xml;
    }
  }
}

}  // namespace
