// Truss presets: what each truss type writes, what a preset reads as, the number texts,
// the clerestory's top eave, the files of the data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/TrussPresets.hpp"

namespace {

XMLItem Preset(const char* text) { return XMLItem::Parse(text, "preset"); }

// Collects attribute names in stored order, so two lists compare equal only if a second write
// neither added, dropped nor moved an attribute.
std::vector<std::string> Names(const XMLItem& e) {
  std::vector<std::string> names;
  for (Int32 i = 0; i < e.GetAttrCount(); ++i) names.push_back(e.GetAttrName(i));
  return names;
}

// Tells an attribute that is absent from one written as "0"; the tests below rely on that
// difference.
bool Has(const XMLItem& e, const char* name) { return e.GetAttr(name) != nullptr; }

TEST(TrussPresets, NumbersAreWrittenInSixDecimalsTrimmed) {
  // The sixth decimal is rounded, not cut: 0.1234567 gives "0.123457". A tiny negative value
  // rounds to "0" without a minus sign, and 1e7 is written out without an exponent.
  const struct {
    double value;
    const char* text;
  } cases[] = {{32, "32"}, {0.9, "0.9"}, {0.1234567, "0.123457"}, {0, "0"}, {-0.25, "-0.25"}, {-0.0000001, "0"},
               {1e7, "10000000"}};
  for (const auto& c : cases) EXPECT_EQ(TrussPresetNumber(c.value), c.text) << c.value;
  // Leading blanks are skipped and reading stops at the first character that is not part of the
  // number, so a unit after it does no harm.
  EXPECT_EQ(TrussPresetValue("  2.5mm"), 2.5);
  EXPECT_EQ(TrussPresetValue("x"), 0);
  EXPECT_EQ(TrussPresetValue("0x10"), 0) << "decimal only";
  // A NaN passes through the number reader, so each field's own rule decides what becomes of it;
  // the flags table further down shows one.
  EXPECT_TRUE(std::isnan(TrussPresetValue("nan")));
}

// A gable of roof angle 30, everything else 0, writes its fields and none of the
// clerestory's, scissor's or top ending's; saving again keeps the order in place.
TEST(TrussPresets, WhatATypeWrites) {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.roofanglea = 30;
  XMLItem e = Preset("<preset id=\"G30\"/>");
  WriteTrussPreset(s, e);
  EXPECT_STREQ(e.GetAttr("type"), "common");
  EXPECT_STREQ(e.GetAttr("roofanglea"), "30");
  EXPECT_STREQ(e.GetAttr("roofangleb"), "0");
  EXPECT_STREQ(e.GetAttr("hasrafterendingleft"), "0");
  for (const char* absent : {"eaver3", "widthx1", "loweranglea", "rafterendtop1", "hasrafterendingtop",
                             "offseteavetop"})
    EXPECT_FALSE(Has(e, absent)) << absent;
  // Written for a gable although its value is 0: the type decides which fields appear, not whether
  // they are set.
  EXPECT_TRUE(Has(e, "hasatticspace"));
  const std::vector<std::string> order = Names(e);
  // The "id" was there before the first write and stays in front, as the writer adds its fields
  // behind what the element already holds.
  EXPECT_EQ(order.front(), "id");
  s.roofanglea = 22.5;
  WriteTrussPreset(s, e);
  EXPECT_EQ(Names(e), order);
  EXPECT_STREQ(e.GetAttr("roofanglea"), "22.5");

  // A mono truss has one roof slope, so neither the second angle nor the second eave field is
  // written.
  CFrameTrussShape mono;
  mono.type = kTrussMono;
  XMLItem m = Preset("<preset id=\"M\"/>");
  WriteTrussPreset(mono, m);
  EXPECT_FALSE(Has(m, "roofangleb"));
  EXPECT_FALSE(Has(m, "eaver2"));
  CFrameTrussShape custom;
  custom.type = 9;
  XMLItem c = Preset("<preset id=\"C\"/>");
  WriteTrussPreset(custom, c);
  EXPECT_STREQ(c.GetAttr("type"), "custom");
}

TEST(TrussPresets, WhatAPresetReadsAs) {
  // Type names match by exact case, so "Mono" reads as kTrussNone. A missing roof angle reads 32,
  // except the second one of a mono truss, which stays 0; a missing lower angle reads 10 for the
  // scissor and 0 for the others.
  struct Case {
    const char* text;
    Int32 type;
    double roofangleb, loweranglea;
  } cases[] = {{"<preset id=\"a\" type=\"common\"/>", kTrussGable, 32, 0},
               {"<preset id=\"a\" type=\"scissor\"/>", kTrussScissor, 32, 10},
               {"<preset id=\"a\" type=\"mono\"/>", kTrussMono, 0, 0},
               {"<preset id=\"a\" type=\"Mono\"/>", kTrussNone, 32, 0},
               {"<preset id=\"a\"/>", kTrussNone, 32, 0}};
  for (const Case& c : cases) {
    CFrameTrussShape s;
    s.eaveleft = 9;  // replaced as a whole
    ReadTrussPreset(s, Preset(c.text));
    EXPECT_EQ(s.type, c.type) << c.text;
    EXPECT_EQ(s.roofanglea, 32) << c.text;
    EXPECT_EQ(s.roofangleb, c.roofangleb) << c.text;
    EXPECT_EQ(s.loweranglea, c.loweranglea) << c.text;
    EXPECT_EQ(s.eaveleft, 0) << c.text;
  }
  // The two flags follow different rules: -1 leaves hasoffsets off but turns hasbeamcuts on, and
  // NaN turns hasbeamcuts on too, while "x" reads 0 and leaves it off. The ending type is cut
  // towards zero, so 2.9 gives 2 and -0.5 gives 0.
  const struct {
    const char* attrs;
    bool offsets, cuts;
    Int32 ending;
  } flags[] = {{"hasoffsets=\"-1\" hasbeamcuts=\"-1\" rafterendlefttype=\"2.9\"", false, true, 2},
               {"hasoffsets=\"1\" hasbeamcuts=\"x\" rafterendlefttype=\"-0.5\"", true, false, 0},
               {"hasbeamcuts=\"nan\"", false, true, 0}};
  for (const auto& f : flags) {
    CFrameTrussShape s;
    ReadTrussPreset(s, Preset((std::string("<preset id=\"f\" type=\"common\" ") + f.attrs + "/>").c_str()));
    EXPECT_EQ(s.hasoffsets != 0, f.offsets) << f.attrs;
    EXPECT_EQ(s.hasbeamcuts != 0, f.cuts) << f.attrs;
    EXPECT_EQ(s.left.type, f.ending) << f.attrs;
  }
}

// A clerestory keeps its top eave and its offset; an older preset holds the offset under
// "eavetop" and reads as before. A shape written and read back is the shape, but for the
// fields no preset holds.
TEST(TrussPresets, ClerestoryRoundTripAndLegacyPresets) {
  CFrameTrussShape cl;
  cl.type = kTrussClerestory;
  cl.eavetop = 0.5;
  cl.offseteavetop = 0.1;
  cl.roofanglea = 22;
  cl.roofangleb = 30;
  cl.widthx1 = 4.5;
  cl.eaver3 = 0.195;
  // Must be set for the round trip: without it the reader would skip the top ending's values and
  // the comparison below would fail.
  cl.hasrafterendingtop = 1;
  cl.top.end1 = 0.05;
  cl.top.hasdrip = 1;
  cl.top.dripdepth = 0.01;
  // The left ending's values come back although hasrafterendingleft stays 0, unlike those of the
  // top ending.
  cl.left.type = 5;
  cl.left.angle = 60;
  XMLItem e = Preset("<preset id=\"c\"/>");
  WriteTrussPreset(cl, e);
  EXPECT_STREQ(e.GetAttr("eavetop"), "0.5");
  EXPECT_STREQ(e.GetAttr("offseteavetop"), "0.1");
  CFrameTrussShape back;
  ReadTrussPreset(back, e);
  CFrameTrussShape expected = cl;
  // Compares raw bytes, so a field added to the shape is covered at once: it has to be written and
  // read, or hold the same default on both sides.
  EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);

  CFrameTrussShape legacy;
  // With "offseteavetop" absent, the 0.1 under "eavetop" goes to the offset and the top eave stays
  // 0. In the round trip above both attributes are present and each keeps its own meaning.
  ReadTrussPreset(legacy, Preset("<preset id=\"old\" type=\"clerestory\" eavetop=\"0.1\"/>"));
  EXPECT_EQ(legacy.offseteavetop, 0.1);
  EXPECT_EQ(legacy.eavetop, 0);
  // The top ending's values are read only when it is present.
  CFrameTrussShape noTop;
  ReadTrussPreset(noTop, Preset("<preset id=\"t\" type=\"clerestory\" rafterendtop1=\"0.3\"/>"));
  EXPECT_EQ(noTop.top.end1, 0);
}

// Every preset of the data folder's five files is of its file's type and makes a truss.
TEST(TrussPresets, TheDataFoldersPresetsMakeTrusses) {
  int presets = 0;
  for (int i = 0; i < kTrussPresetFileCount; ++i) {
    const STrussPresetFile& f = TrussPresetFileAt(i);
    // Compares addresses: looking a file up by type must lead back to the same table entry, so no
    // two entries may share a type.
    EXPECT_EQ(TrussPresetFile(f.type), &f);
    const std::string path = std::string(SPARVIK_SOURCE_DIR) + "/data/" + f.fileName;
    XMLParseStatus status;
    char* text = nullptr;
    {
      FILE* in = std::fopen(path.c_str(), "rb");
      ASSERT_NE(in, nullptr) << path;
      std::string all;
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) all.append(buf, n);
      std::fclose(in);
      // One byte more than the content, because the parser takes a zero-terminated text; c_str()
      // supplies that last zero for the copy.
      text = static_cast<char*>(std::malloc(all.size() + 1));
      std::memcpy(text, all.c_str(), all.size() + 1);
    }
    const XMLItem root = XMLItem::Parse(text, f.rootElement, &status);
    // Freed before the tree is walked, so the parsed items must hold their own copies of names and
    // values.
    std::free(text);
    ASSERT_FALSE(root.IsEmpty()) << path;
    for (Int32 k = 0; k < root.GetChildCount(); ++k) {
      const XMLItem p = root.GetChild(k);
      CFrameTrussShape s;
      ReadTrussPreset(s, p);
      EXPECT_EQ(s.type, f.type) << p.GetAttr("id");
      CFrameTrussShape result;
      // Only the absence of an exception is checked here; the computed result is not looked at.
      EXPECT_NO_THROW(ComputeTrussShape(s, 0, 0, 8.4, nullptr, &result)) << p.GetAttr("id");
      ++presets;
    }
  }
  // Guards against a silent pass: files without children would skip the inner loop and none of its
  // checks would run.
  EXPECT_EQ(presets, 6) << "Gable 22, Gable 30, Mono 10, Clerestory 22/30, Attic 45, Scissor 22/11";
}

}  // namespace
