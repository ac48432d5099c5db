// ac_elemget, ac_findobj, ac_getobjparam and ac_getattrinfo on the stand-in host.
#include "LuaHostFixture.hpp"

namespace {

using ElemFunctions = LuaHostFixture;

struct Case {
  std::string script;
  std::string want;  // the value of r, or a part of the error text
};

// The result is the wanted value, or an error that holds the wanted text.
bool Matches(const std::string& result, const std::string& want) {
  return result == want || (result.rfind("<error", 0) == 0 && result.find(want) != std::string::npos);
}

TEST_F(ElemFunctions, ElemGetReadsHeadersAndTheOpenObject) {
  const Case cases[] = {
      {"r = ac_elemget('" + G(wall) + "').header.typeID", "1"},
      {"r = ac_elemget('" + G(wall) + "').header.libGuid", "nil"},
      {"r = ac_elemget('" + G(object) + "').header.typeID", "6"},
      {"r = #ac_elemget('" + G(window) + "').header.libGuid > 0", "true"},
      {"r = ac_elemget('" + G(object) + "').props", "nil"},
      {"r = type(ac_elemget('" + G(object) + "', 'a=1,props=1').props)", "table"},
      {"ac_objectopen('" + G(object) + "')\nac_objectset('#layer', 9)\nr = ac_elemget('" + G(object) +
           "').header.layer",
       "9"},
      {"ac_elemget()", "ac_elemget: missing parameter"},
      {"ac_elemget('nonsense')", "ac_elemget: ACAPI_Element_Get failed"},
      {"ac_elemget('" + G(wall) + "', {})", "bad argument #2"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Matches(Str(c.script), c.want)) << c.script << ": " << Str(c.script);
  EXPECT_EQ(Read(object).header.layer, 1) << "ac_elemget of the open object does not write it";
}

TEST_F(ElemFunctions, FindObjSearchesAllOrTheSelectionCachedAtFirstUse) {
  const API_Guid second = Test().Create(SpHost::MakeObject(libInd, {5, 5}, 0.0, 1.0, 0.5));
  const Int32 unused = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Unused", GS::Guid::Parse("21111111-2222-3333-4444-555555555555"), 1.0, 1.0));
  ASSERT_GT(unused, 0);
  Host().UserSelect({second});
  EXPECT_EQ(Str("r = #ac_findobj('Plank', 1)"), "2") << "the first call searches all objects";
  Host().UserSelect({object});
  EXPECT_EQ(Str("local t = ac_findobj('Plank', 1)\nr = #t .. t[1]"), "1" + G(second))
      << "later calls search the selection cached by the first";
  EXPECT_EQ(Str("local t = ac_findobj('Plank')\nr = #t"), "2");
  EXPECT_EQ(Str("r = ac_findobj('Unused')"), "nil") << "a part without placed objects gives nil";
  EXPECT_EQ(Str("r = ac_findobj('No such part')"), "nil");
  EXPECT_TRUE(Has(Str("ac_findobj()"), "ac_findobj: missing object name"));
}

TEST_F(ElemFunctions, FindObjModeTwoKeepsReadingTheSelection) {
  Host().UserSelect({object});
  EXPECT_EQ(Str("r = #ac_findobj('Plank', 2)"), "1");
  const API_Guid later = Test().Create(SpHost::MakeObject(libInd, {5, 5}, 0.0, 1.0, 0.5));
  Host().UserSelect({object, later});
  EXPECT_EQ(Str("r = #ac_findobj('Plank', 2)"), "2") << "the selection is read again while all objects are not";
}

TEST_F(ElemFunctions, ArgumentErrorsAndAnswersWithoutAnObject) {
  Host().MutableDb().stories.push_back(SpHost::Story{3, 6.0, 3.0, u"Attic"});
  const Case cases[] = {
      {"ac_getobjparam('" + G(object) + "')", "ac_getobjparam params missing"},
      {"r = ac_getobjparam('nonsense', 'iLength')", "nil"},
      {"r = ac_getobjparam('" + G(object) + "', 'iLength', 'x')", "bad argument #3"},
      {"ac_getattrinfo()", "ac_getattrinfo params missing"},
      {"r = ac_getattrinfo(-1, 3)", "Attic"},
      {"r = select('#', ac_getattrinfo(-1, 42))", "0"},
      {"r = ac_getattrinfo(2, 1).type", "2"},
      {"local t = ac_getattrinfo(2, 1)\nr = type(t.name) .. type(t.id) .. tostring(t.thickness)", "stringstringnil"},
      {"ac_getattrinfo(2, 999)", "ac_getattrinfo - API err"},
      {"ac_getattrinfo('nonsense')", "ac_getattrinfo - API err"},
      {"ac_getattrinfo('x', 1)", "bad argument #1"},
      {"ac_objectget()", "ac_objectget params missing"},
      {"ac_objectget('iLength')", "Bad element type for LuaPushObjParam: 0"},
      {"ac_objectset('iLength', 1)", "LuaSetObjParam: no param iLength"},
      {"ac_objectset('#layer', 1)", "LuaSetObjParam: no param #layer"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Matches(Str(c.script), c.want)) << c.script << ": " << Str(c.script);
}

}  // namespace
