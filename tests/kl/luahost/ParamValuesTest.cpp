// Parameters and "#" element fields read and written by scripts, the autotext
// expansion, GUID sets and vectors read from script tables.
#include <cmath>
#include <stdexcept>

#include "KlLua/ParamValues.hpp"
#include "LuaHostFixture.hpp"

namespace {

using ParamValues = LuaHostFixture;

TEST_F(ParamValues, FieldsAndParametersReadAsTheirScriptValues) {
  // The same kind of window as the fixture's, but reflected: its '#angle' must read as pi where
  // the plain window reads 0.
  SpHost::Element mirrored = SpHost::MakeOpening(HostElemType::Window, wall, libInd, 2.0, 0.9, 1.2, 0.8);
  mirrored.rec.opening().reflected = 1;
  const API_Guid mirroredWindow = Test().Create(mirrored);
  // The ratio 1.5 times the part's A of 2.0 gives the 3 expected for 'a' below; with fixed sizes
  // the answer would be 1.5.
  SpHost::Element ratio = SpHost::MakeObject(libInd, {0, 0}, 0.0, 1.5, 0.5);
  ratio.rec.object().fixedSize = 0;  // sizes are ratios of the part's 2.0 x 0.5
  const API_Guid ratioObject = Test().Create(ratio);
  // Story 3 lies at 6.0, so an object 0.5 above it must report '#levelglob' as 6.5.
  Host().MutableDb().stories.push_back(SpHost::Story{3, 6.0, 3.0, u"Attic"});
  SpHost::Element upper = SpHost::MakeObject(libInd, {0, 0}, 0.0, 1.0, 1.0, 3);
  upper.rec.object().level = 0.5;
  const API_Guid upperObject = Test().Create(upper);
  const std::string obj = "'" + G(object) + "'";
  struct Case {
    std::string expr;
    std::string value;
  };
  // tostring hides types, so type() is checked apart: '#floor' is a string although it prints as
  // 0, while '#layer' is a number. An array read without an index gives nil, index -1 gives the
  // size of that dimension, and row 0 of the text array gives an empty text. 'A' is 1, the size
  // the object was placed with, and not the part's default 2.0. A name that is not found gives
  // nil, also on a wall, which has no library part.
  const Case cases[] = {
      {"type(ac_getobjparam(" + obj + ", '#floor'))", "string"},
      {"ac_getobjparam(" + obj + ", '#floor')", "0"},
      {"type(ac_getobjparam(" + obj + ", '#LAYER'))", "number"},
      {"ac_getobjparam(" + obj + ", '#pos.x') .. ',' .. ac_getobjparam(" + obj + ", '#pos.y')", "1,2"},
      {"ac_getobjparam(" + obj + ", '#angle')", "0.5"},
      {"ac_getobjparam(" + obj + ", '#guid')", G(object)},
      {"ac_getobjparam(" + obj + ", '#libname')", "Plank"},
      {"ac_getobjparam('" + G(window) + "', '#angle')", "0"},
      {"ac_getobjparam('" + G(mirroredWindow) + "', '#angle') == math.pi", "true"},
      {"ac_getobjparam('" + G(window) + "', '#wido_sill')", "0.8"},
      {"ac_getobjparam('" + G(door) + "', '#level') == ac_getobjparam('" + G(door) + "', '#pos.y')", "true"},
      {"ac_getobjparam('" + G(upperObject) + "', '#levelglob')", "6.5"},
      {"ac_getobjparam('" + G(upperObject) + "', '#floor')", "3"},
      {"ac_getobjparam(" + obj + ", '#matname')", ""},
      {"ac_getobjparam(" + obj + ", 'iLength')", "2"},
      {"ac_getobjparam(" + obj + ", 'ILENGTH')", "2"},
      {"ac_getobjparam(" + obj + ", 'nothing')", "nil"},
      {"ac_getobjparam(" + obj + ", 'sName')", "board <PROJECTNAME>"},
      {"ac_getobjparam(" + obj + ", 'sRows')", "nil"},
      {"ac_getobjparam(" + obj + ", 'sRows', -1)", "2"},
      {"ac_getobjparam(" + obj + ", 'sRows', 2)", "second"},
      {"ac_getobjparam(" + obj + ", 'sRows', 0, 1)", ""},
      {"ac_getobjparam(" + obj + ", 'aVals', 2, 2)", "4"},
      {"ac_getobjparam(" + obj + ", 'aVals', 1, -1)", "2"},
      {"ac_getobjparam(" + obj + ", 'A')", "1"},
      {"ac_getobjparam('" + G(ratioObject) + "', 'a')", "3"},
      {"ac_getobjparam('" + G(wall) + "', 'iLength')", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str("r = " + c.expr), c.value) << c.expr;
}

TEST_F(ParamValues, ReadingAnotherElementTypeIsAnError) {
  HostElementRecord rec = Read(wall);
  kl::CParamHandler params;
  try {
    // The function is called from C++ and not through a script, so its failure arrives as an
    // exception. The number at the end of the message is the element type of the wall.
    LuaPushObjParam(host, rec, params, "x", 0, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Bad element type for LuaPushObjParam: 1");
  }
}

TEST_F(ParamValues, WritesReachTheHostOnlyThroughClose) {
  const std::string open = "ac_objectopen('" + G(object) + "')\n";
  // The writes go to the copy opened by ac_objectopen and reach the host when ac_objectclose runs.
  // They cover a single value, a text array row, a cell given by row and column, and two element
  // fields.
  ASSERT_EQ(Run(open + "ac_objectset('iLength', 3.5)\n"
                       "ac_objectset('sRows', 'changed', 1)\n"
                       "ac_objectset('aVals', 9, 2, 1)\n"
                       "ac_objectset('#pen', 300000)\n"
                       "ac_objectset('#pos.x', 7)\n"
                       "r = ac_objectget('iLength')\n"
                       "ac_objectclose()"),
            "");
  HostElementRecord rec = Read(object);
  // 300000 - 4 * 65536 = 37856, which is above 32767, so the stored pen is 37856 - 65536 = -27680.
  EXPECT_EQ(rec.object.pen, Int16(300000)) << "the pen is kept in 16 bits";
  EXPECT_DOUBLE_EQ(rec.object.pos.x, 7.0);
  const std::string obj = "'" + G(object) + "'";
  EXPECT_EQ(Str("r = ac_getobjparam(" + obj + ", 'iLength')"), "3.5");
  EXPECT_EQ(Str("r = ac_getobjparam(" + obj + ", 'sRows', 1)"), "changed");
  EXPECT_EQ(Str("r = ac_getobjparam(" + obj + ", 'aVals', 2, 1)"), "9");

  // The run ends with the object still open, so the new value 1 is dropped together with the
  // opened copy.
  ASSERT_EQ(Run(open + "ac_objectset('iLength', 1)"), "");
  EXPECT_EQ(Str("r = ac_getobjparam(" + obj + ", 'iLength')"), "3.5") << "without close nothing is written";

  ASSERT_EQ(Run(open + "ac_objectset('iLength', 3.500001)\nac_objectset('#pos.x', 7.000001)\nac_objectclose()"), "");
  // The comparison is exact on purpose: a written 7.000001 would pass a near check, but must not
  // have replaced 7.0.
  EXPECT_EQ(Read(object).object.pos.x, 7.0) << "values within the tolerance change nothing";
  EXPECT_EQ(Str("r = ac_getobjparam(" + obj + ", 'iLength') == 3.5"), "true");
}

TEST_F(ParamValues, TheIdTextIsSetInTheOpenObjectsMemoAndKeptAtClose) {
  const std::string obj = "'" + G(object) + "'";
  // '#ID' and '#id' name the same field. This run reads the text back before any close, so it
  // shows only that the open copy holds it; the next two runs show that closing stores it and that
  // a new open finds it.
  EXPECT_EQ(Str("ac_objectopen(" + obj + ")\nac_objectset('#ID', 'P-17')\nr = ac_objectget('#id')"), "P-17");
  // Regression: closing wrote only the parameters, and the new ID text was lost.
  ASSERT_EQ(Run("ac_objectopen(" + obj + ")\nac_objectset('#id', 'P-18')\nac_objectclose()"), "");
  EXPECT_EQ(Str("ac_objectopen(" + obj + ")\nr = ac_objectget('#id')\nac_objectclose()"), "P-18");
}

TEST_F(ParamValues, WriteErrorsNameTheirCause) {
  const std::string open = "ac_objectopen('" + G(object) + "')\n";
  struct Case {
    std::string script;
    std::string error;
  };
  // Every script gets its own ac_objectopen. That works although each one fails, because an object
  // left open by a run is dropped at its end; otherwise the second case would be refused as
  // nested.
  const Case cases[] = {
      {"ac_objectset('iLength')", "LuaSetObjParam: params missing"},
      {"ac_objectset('nothing', 1)", "LuaSetObjParam: no param nothing"},
      {"ac_objectset(1, 1)", ""},  // a number is a string to Lua's check: no param "1"
      {"ac_objectset({}, 1)", "bad argument #1"},
      {"ac_objectset('sName', {})", "bad argument #2"},
      {"ac_objectset('#layer', 'x')", "bad argument #2"},
  };
  for (const Case& c : cases) {
    const std::string error = Run(open + c.script);
    // An empty expected text stands for the message about a parameter named 1, so it does not
    // accept just any error.
    EXPECT_TRUE(Has(error, c.error.empty() ? "LuaSetObjParam: no param 1" : c.error)) << c.script << ": " << error;
  }
}

TEST(ReplaceAutotexts, ReplacesKnownKeysOnly) {
  // The short keys ARCHITECT and CLIENT are looked up as ARCHITECTNAME and CLIENTCOMPANY. PROJ is
  // there to show that an entry which is only the beginning of a key does not match: its value
  // "never" must not appear in any output.
  const kl::AutotextTable table = {{"PROJECTNAME", "House"}, {"ARCHITECTNAME", "Ann"}, {"CLIENTCOMPANY", "Co"},
                                   {"PROJ", "never"}};
  struct Case {
    const char* text;
    const char* out;
  };
  // A key needs both brackets, so an unclosed one is copied as it stands. In <<PROJECTNAME>> only
  // the inner pair belongs to the key, and the outer brackets remain.
  const Case cases[] = {
      {"a <PROJECTNAME> b", "a House b"},   {"<ARCHITECT>/<CLIENT>", "Ann/Co"},
      {"<PROJECTNAME", "<PROJECTNAME"},     {"<UNKNOWN> <", "<UNKNOWN> <"},
      {"<<PROJECTNAME>>", "<House>"},       {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kl::ReplaceAutotexts(table, c.text), c.out) << c.text;
  EXPECT_EQ(kl::ReplaceAutotexts({}, "<ARCHITECT>"), "<ARCHITECT>");
}

TEST_F(ParamValues, GuidSetsAndVectorsComeFromSequences) {
  lua_State* L = host.State();
  const int top = lua_gettop(L);
  // The sequence holds the object, 'junk', the number 5 and the door, while the wall sits under
  // the text key x. Only the object and the door may end up in the set.
  ASSERT_EQ(Run("t = {'" + G(object) + "', 'junk', 5, x = '" + G(wall) + "', '" + G(door) + "'}"), "");
  lua_getglobal(L, "t");
  kl::GuidSet set;
  LuaGetGuidSet(L, -1, set);
  // LuaGetGuidSet leaves the table on the stack, so the caller removes it.
  lua_pop(L, 1);
  EXPECT_EQ(set.size(), 2u) << "unreadable texts and keys outside the sequence are skipped";
  EXPECT_TRUE(kl::GuidSetContains(set, object));
  EXPECT_FALSE(kl::GuidSetContains(set, wall));

  ASSERT_EQ(Run("v = {dir = {x = 1, y = 2, z = 3}, bad = {x = 1, y = 2}, no = 5}"), "");
  lua_getglobal(L, "v");
  double out[3] = {};
  // GetVector3DX throws when the field cannot be read, whereas GetVector3D answers false. Here
  // 'no' is a number and no table, and 'bad' has no z.
  GetVector3DX(host, -1, "dir", out);
  EXPECT_EQ(out[2], 3.0);
  EXPECT_THROW(GetVector3DX(host, -1, "no", out), std::runtime_error);
  EXPECT_FALSE(GetVector3D(host, -1, "bad", out));
  // The one entry above top is the table v itself, so neither the throw nor the false answer left
  // a value behind. Leftovers would shift the index -1 used by the next calls.
  EXPECT_EQ(lua_gettop(L), top + 1) << "failures leave the stack as it was";
  const double v[3] = {4, 5, 6};
  // The field is set in the table on top of the stack, which is still v, so it can be read back
  // from there with GetVector3D.
  LuaSetVector3DField(L, v, "made");
  ASSERT_TRUE(GetVector3D(host, -1, "made", out));
  EXPECT_EQ(out[0], 4.0);
  lua_settop(L, top);
}

}  // namespace
