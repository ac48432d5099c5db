/*
 * Checks kl::ElemParamAccess, which reads, writes or compares one named field of a host element
 * record, along with the attribute lookups that turn names into indices. Each field test builds a
 * zeroed local record, sends requests through the fixture's Set, Get and Compare, and then
 * inspects the struct members or the raw bytes at fixed offsets. A request carries its value as
 * text or, where the text is null, as a number. Rows and statements inside a test often share one
 * record, so a later expectation can depend on an earlier write. The last tests call the attribute
 * lookups directly, without an element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "KlLua/ElemParams.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using kl::SElemParamRequest;

// Copies the bytes out rather than casting the pointer, so an offset need not be aligned for T. T
// must have the exact width of the field, since a wider type would take in its neighbours.
template <class T>
T At(const HostElementRecord& e, int offset) {
  T v;
  std::memcpy(&v, e.bytes + offset, sizeof v);
  return v;
}
template <class T>
void Put(HostElementRecord& e, int offset, T v) {
  std::memcpy(e.bytes + offset, &v, sizeof v);
}

// The braces zero the whole record first, so a field that no test has written reads as 0, which
// the fallback and override checks rely on.
HostElementRecord Record(Int32 type) {
  HostElementRecord e{};
  e.header.typeID = type;
  return e;
}

// The stand-in's default attributes: pens Black, Red, ...; line types Solid Line,
// Dashed, Dotted; fills Solid ... Timber; materials Wood - Pine, Concrete,
// Paint - White, Insulation - Yellow, Glass; building materials 1..4 (Board -
// Gypsum's surface is Paint - White); composite 1 "Timber Frame Wall 200" whose
// first skin is Board - Gypsum; fonts Arial, Courier New.
struct ElemFields : SpTest::HostFixture {
  // Returns the access result instead of asserting it, because a test may expect a refusal. With a
  // null text the number is the value, as in the fontsize and level calls.
  bool Set(HostElementRecord& e, const char* name, const char* text, double number = 0.0) {
    SElemParamRequest r;
    r.mode = SElemParamRequest::kSet;
    r.name = name;
    r.text = text;
    r.number = number;
    return kl::ElemParamAccess(e, r);
  }
  // Leaves the mode alone, so it relies on a new request being a read. A failed read is reported
  // but does not stop the test, and the request still comes back.
  SElemParamRequest Get(HostElementRecord& e, const char* name) {
    SElemParamRequest r;
    r.name = name;
    EXPECT_TRUE(kl::ElemParamAccess(e, r)) << name;
    return r;
  }
  // The result is signed as the record's value against the given one: a level of 1.5 compared with
  // 1.6 gives -1, and with 1.4 gives 1. For names, 0 means that the text or pattern matches.
  Int32 Compare(HostElementRecord& e, const char* name, const char* text, double number = 0.0) {
    SElemParamRequest r;
    r.mode = SElemParamRequest::kCompare;
    r.name = name;
    r.text = text;
    r.number = number;
    EXPECT_TRUE(kl::ElemParamAccess(e, r)) << name;
    return r.compareResult;
  }
};

TEST_F(ElemFields, OneNameWritesEveryFieldAndGetReadsTheFirstUsable) {
  HostElementRecord label = Record(HostElemType::Label);
  ASSERT_TRUE(Set(label, "#pen", "Red"));
  EXPECT_EQ(At<Int16>(label, 392), 2);
  EXPECT_EQ(At<Int16>(label, 422), 2);
  EXPECT_EQ(At<Int16>(label, 112), 2);
  // Changes only the first of the three pen fields and leaves 2 in the others, so an answer of 5
  // proves which field the read takes.
  Put<Int16>(label, 392, 5);
  SElemParamRequest pen = Get(label, "pen");
  EXPECT_EQ(pen.resultNumber, 5);
  EXPECT_EQ(pen.attrType, HostAttrType::Pen);
  EXPECT_EQ(pen.fieldId, kl::kFieldPen);

  // The label's own font is unset: the font of its text is the answer.
  label.text.font = 2;
  EXPECT_EQ(Get(label, "fontname").resultNumber, 2);
  ASSERT_TRUE(Set(label, "fontname", "Arial"));
  EXPECT_EQ(At<Int16>(label, 370), 1);
  EXPECT_EQ(label.text.font, 1);
  // An unknown font name still counts as a handled request: the call returns true and the old font
  // stays. Only the field value tells a caller that nothing matched.
  ASSERT_TRUE(Set(label, "fontname", "No Such Font"));
  EXPECT_EQ(label.text.font, 1);
}

TEST_F(ElemFields, TextValuesBecomeHostCodes) {
  HostElementRecord text = Record(HostElemType::Text);
  struct Case {
    const char* name;
    const char* value;
    int offset;
    Int32 expected;
  };
  // The rows run in order on one record. "Grey" stores pen 5, and the two pen rows after it expect
  // 5 because an empty or unknown pen must leave it alone. An unknown justification differs: it
  // resets the field to 0. In the style row underline gives 4, leaving 1 for the other two words
  // together.
  const Case cases[] = {
      {"fontstyle", "Bold, underline,shadow", 114, 5},
      {"fontstyle", "", 114, 0},  // an empty style clears every bit
      {"just", "CENTER", 124, 1},
      {"just", "sideways", 124, 0},
      {"pen", "Grey", 112, 5},
      {"pen", "", 112, 5},  // an empty pen changes nothing
      {"pen", "9999", 112, 5},  // no such pen: nothing
      {"textpaper", "3", 184, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Set(text, c.name, c.value)) << c.name;
    // These fields are one, four and two bytes wide, so the type to read is picked by name.
    const Int32 got = std::strcmp(c.name, "textpaper") == 0 ? At<UInt8>(text, c.offset)
                      : std::strcmp(c.name, "just") == 0   ? At<Int32>(text, c.offset)
                                                           : At<Int16>(text, c.offset);
    EXPECT_EQ(got, c.expected) << c.name << " = \"" << c.value << "\"";
  }
  ASSERT_TRUE(Set(text, "fontsize", nullptr, 2.5));
  EXPECT_EQ(text.text.size, 2.5);
  // The empty style row left 0 in the field and underline is 4, so the comparison yields the plain
  // difference, -4, and not just a sign.
  EXPECT_EQ(Compare(text, "fontstyle", "underline"), 0 - 4);
}

TEST_F(ElemFields, FillsTakeCompositesOnlyWhereTheElementCanHoldThem) {
  HostElementRecord object = Record(HostElemType::Object);
  // Where an element can hold either kind, a composite is stored as its negated index: composite 1
  // becomes -1, while the fill Timber below becomes 4. Without a wildcard the name must match in
  // full, so "Timber" does not pick "Timber Frame Wall 200".
  ASSERT_TRUE(Set(object, "cutfill", "Timber Frame Wall 200"));
  EXPECT_EQ(At<Int32>(object, 124), -1);
  EXPECT_EQ(Compare(object, "cutfill", "Timber*"), 0) << "a negated index reads the composite";
  ASSERT_TRUE(Set(object, "cutfill", "Timber"));
  EXPECT_EQ(At<Int32>(object, 124), 4);

  HostElementRecord wall = Record(HostElemType::Wall);
  wall.wall.buildingMaterial = 2;
  // A wall's fill field takes a building material, so a composite's name is accepted as a request
  // but leaves material 2 in place.
  ASSERT_TRUE(Set(wall, "fill", "Timber Frame Wall 200"));
  EXPECT_EQ(wall.wall.buildingMaterial, 2);
  ASSERT_TRUE(Set(wall, "fill", "Board*"));
  EXPECT_EQ(wall.wall.buildingMaterial, 4);
  EXPECT_EQ(Compare(wall, "fill", "Board - Gypsum"), 0);
  // Changing the structure kind switches what the comparison reads. The building material is still
  // 4, yet its name no longer matches.
  wall.wall.structureKind = 1;
  wall.wall.composite = 1;
  EXPECT_EQ(Compare(wall, "fill", "Timber Frame*"), 0) << "a composite wall compares its composite";
  EXPECT_NE(Compare(wall, "fill", "Board - Gypsum"), 0);
}

TEST_F(ElemFields, MaterialsByNamePatternColourAndWallStructure) {
  SpHost::Attribute red;
  std::strcpy(red.rec.header.name, "Brick Red");
  // Deliberately not pure red, so finding it for "1,0,0" needs a nearest-colour search and not an
  // exact match.
  red.rec.material.red = 0.8;
  red.rec.material.green = 0.1;
  red.rec.material.blue = 0.1;
  const Int32 brick = Host().MutableDb().AddAttribute(HostAttrType::Material, red);

  HostElementRecord wall = Record(HostElemType::Wall);
  ASSERT_TRUE(Set(wall, "materialrgb", "1,0,0"));
  EXPECT_EQ(wall.wall.refMat, brick);
  EXPECT_EQ(wall.wall.sideMat, brick);
  EXPECT_EQ(wall.wall.oppMatOverridden, 1);
  EXPECT_FALSE(Set(wall, "materialrgb", nullptr, 3)) << "a colour needs its text";

  char rgb[64];
  SElemParamRequest get;
  // The caller owns the result buffer and passes its size. The text that comes back is the colour
  // of the stored material, 0.8 red, and not the colour that was asked for.
  get.name = "materialrgb";
  get.resultText = rgb;
  get.resultTextSize = sizeof rgb;
  ASSERT_TRUE(kl::ElemParamAccess(wall, get));
  EXPECT_STREQ(rgb, "0.80000000,0.10000000,0.10000000");

  ASSERT_TRUE(Set(wall, "material", "Glass"));
  // A bar separates alternatives, and one match is enough: "Nothing*" fails, "Gla*" fits Glass, so
  // the result is 0.
  EXPECT_EQ(Compare(wall, "material", "Nothing*|Gla*"), 0);
  EXPECT_NE(Compare(wall, "material", "Wood*"), 0);

  // Sides that are not overridden show the material of the wall's structure.
  wall.wall.refMatOverridden = wall.wall.oppMatOverridden = wall.wall.sideMatOverridden = 0;
  wall.wall.structureKind = 0;
  wall.wall.buildingMaterial = 1;  // Timber - Structural: Wood - Pine
  EXPECT_EQ(Compare(wall, "material", "Wood*"), 0);
  wall.wall.structureKind = 1;
  wall.wall.composite = 1;  // first skin Board - Gypsum: Paint - White
  EXPECT_EQ(Compare(wall, "material", "Paint*"), 0);
  EXPECT_NE(Compare(wall, "material", "Wood*"), 0);
}

TEST_F(ElemFields, LengthsCompareWithinTolerance) {
  HostElementRecord wall = Record(HostElemType::Wall);
  ASSERT_TRUE(Set(wall, "thickness", "0.2"));
  EXPECT_EQ(wall.wall.thickness, 0.2);
  EXPECT_EQ(wall.wall.thickness1, 0.2);
  ASSERT_TRUE(Set(wall, "level", nullptr, 1.5));
  // The values differ by 0.000005, which counts as equal, while the 0.1 in the next check does
  // not.
  EXPECT_EQ(Compare(wall, "level", nullptr, 1.500005), 0);
  EXPECT_EQ(Compare(wall, "level", nullptr, 1.6), -1);
  EXPECT_EQ(Compare(wall, "level", "1.4"), 1);
}

TEST_F(ElemFields, LibraryPartsByNameAndUniqueId) {
  const Int32 plank = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("AAAAAAAA-2222-3333-4444-555555555555"), 1, 1));
  HostElementRecord object = Record(HostElemType::Object);
  // The name is found without regard to case. A missing part further down returns true but keeps
  // the old index, and a GUID in braces is compared with the part's unique ID instead of its name.
  ASSERT_TRUE(Set(object, "libname", "plank"));
  EXPECT_EQ(object.object.libInd, plank);
  ASSERT_TRUE(Set(object, "libname", "Missing part"));
  EXPECT_EQ(object.object.libInd, plank);
  EXPECT_EQ(Compare(object, "libname", "Beam|Pla*"), 0);
  EXPECT_NE(Compare(object, "libname", "Beam"), 0);
  EXPECT_EQ(Compare(object, "libname", "{AAAAAAAA-2222-3333-4444-555555555555}"), 0);
}

TEST_F(ElemFields, NamesBeyondTheTables) {
  HostElementRecord object = Record(HostElemType::Object);
  ASSERT_TRUE(Set(object, "#Angle", "90"));
  // The angle is given in degrees and stored in radians, so 90 becomes pi/2. The conversion is why
  // this check allows a small tolerance.
  EXPECT_NEAR(object.object.angle, M_PI / 2, 1e-12);

  HostElementRecord dim = Record(HostElemType::Dimension);
  // Unknown words in the list are skipped: "foo" adds nothing and "Cumulative" sets the flag to 1.
  ASSERT_TRUE(Set(dim, "dimensiontype", "foo,Cumulative"));
  EXPECT_EQ(Get(dim, "dimensiontype").resultNumber, 1);
  ASSERT_TRUE(Set(dim, "dimwitnessgap", "0.25"));
  EXPECT_EQ(Get(dim, "dimwitnessgap").resultNumber, 0.25);
  EXPECT_EQ(dim.dimension.cumulative, 1);
  EXPECT_EQ(dim.dimension.witnessGap, 0.25);
  ASSERT_TRUE(Set(dim, "witness", "2"));
  EXPECT_EQ(dim.dimension.witnessKind, 2);
  ASSERT_TRUE(Set(dim, "dimstatic", "1"));
  EXPECT_EQ(Get(dim, "dimstatic").resultNumber, 1);
  EXPECT_EQ(dim.dimension.staticDim, 1);

  struct Refusal {
    Int32 type;
    const char* name;
    Int32 mode;
  };
  // Here the access itself must return false, unlike an unmatched value for a known name. Support
  // also depends on the mode: an object's angle can be set, as above, but not compared.
  for (const Refusal& c : {Refusal{HostElemType::Wall, "colour", SElemParamRequest::kSet},
                           Refusal{HostElemType::Slab, "pen", SElemParamRequest::kGet},
                           Refusal{HostElemType::Object, "angle", SElemParamRequest::kCompare},
                           Refusal{HostElemType::Line, "Pen", SElemParamRequest::kGet}}) {
    HostElementRecord e = Record(c.type);
    SElemParamRequest r;
    r.mode = c.mode;
    r.name = c.name;
    EXPECT_FALSE(kl::ElemParamAccess(e, r)) << c.name;
  }
}

// A converter that reads numbers its own way and scales them through its hook.
struct StrictConverter : kl::CAcadXmlToElem {
  bool ParseNumber(const char* text, double* value) override {
    char* end = nullptr;
    *value = std::strtod(text, &end);
    // Accepts the text only if at least one character was read and nothing follows the number, so
    // both an empty text and "12abc" are refused.
    return end != text && *end == '\0';
  }
  double NumberHook(const XMLItem&, Int32 fieldId, double value) override {
    lastField = fieldId;
    return value * 2;
  }
  Int32 lastField = 0;
};

TEST_F(ElemFields, ConverterParsesNumbersAndNamesTheNodeOnError) {
  StrictConverter converter;
  HostElementRecord wall = Record(HostElemType::Wall);
  SElemParamRequest r;
  r.mode = SElemParamRequest::kSet;
  r.name = "height";
  r.text = "1.25";
  // The request holds a plain pointer, so the converter must outlive each access made with it. The
  // parsed 1.25 passes through the hook, which doubles it to the 2.5 expected below.
  r.converter = &converter;
  r.node = XMLItem::CreateRoot("elemparam");
  ASSERT_TRUE(kl::ElemParamAccess(wall, r));
  EXPECT_EQ(wall.wall.height, 2.5);
  EXPECT_EQ(converter.lastField, kl::kFieldHeight);

  r.text = "tall";
  try {
    kl::ElemParamAccess(wall, r);
    FAIL() << "no exception";
  } catch (const XMLException& e) {
    // Finding the text at position 0 makes this a prefix test, so the message may go on after the
    // bad number.
    EXPECT_EQ(std::string(e.what()).rfind("Parsing element info, bad number tall", 0), 0u) << e.what();
    EXPECT_STREQ(e.GetNode().GetName(), "elemparam");
  }
  // The exception comes before the field is written, so the height keeps its earlier value.
  EXPECT_EQ(wall.wall.height, 2.5);
}

TEST_F(ElemFields, AttributeLookupByNumberNameAndPattern) {
  struct Case {
    Int32 type;
    const char* text;
    Int32 expected;
  };
  const std::string tooLong(400, 'x');  // longer than any attribute name
  // An index past the last attribute gives 0, just like an unknown name. "Con*rete?" fails on
  // Concrete because the question mark needs one more character after "rete".
  const Case cases[] = {
      {HostAttrType::Linetype, "2", 2},        {HostAttrType::Linetype, "9", 0},
      {HostAttrType::Linetype, "", 0},         {HostAttrType::Linetype, "Dash*", 2},
      {HostAttrType::Material, "glass", 5},    {HostAttrType::Material, "Nope*|Con*", 2},
      {HostAttrType::Material, "Con*rete?", 0}, {HostAttrType::Pen, "Heavy", 6},
      {HostAttrType::Pen, tooLong.c_str(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindAttrIndex(c.type, c.text, nullptr), c.expected) << c.type << " " << c.text;

  // The flag separates two kinds of 0: for an angle parameter it is false because the type takes
  // no attribute, whereas a name that is not found is a failed lookup.
  bool handled = false;
  EXPECT_EQ(ParamAttrIndex(HostParType::FillPat, "Timber Frame Wall 200", &handled, nullptr), -1);
  EXPECT_TRUE(handled);
  EXPECT_EQ(ParamAttrIndex(HostParType::Material, "Glass", &handled, nullptr), 5);
  EXPECT_EQ(ParamAttrIndex(HostParType::Angle, "Glass", &handled, nullptr), 0);
  EXPECT_FALSE(handled);
}

TEST_F(ElemFields, NearestMaterialToAColour) {
  struct Case {
    const char* rgb;
    Int32 expected;
  };
  // Red gives material 1 only while the Brick Red added by the other test is absent, so each test
  // needs a fresh attribute database.
  for (const Case& c : {Case{"1,0,0", 1}, Case{"0,0,1", 5}, Case{"0.5,0.5,0.5", 2}, Case{"1,1,1", 3}}) {
    HostAttributeRecord rec{};
    EXPECT_EQ(kl::FindNearestMaterial(rec, c.rgb), 0);
    EXPECT_EQ(rec.header.index, c.expected) << c.rgb;
    EXPECT_EQ(rec.header.typeID, HostAttrType::Material);
  }
}

}  // namespace
