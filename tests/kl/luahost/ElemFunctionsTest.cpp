// ac_elemget, ac_findobj, ac_getobjparam and ac_getattrinfo on the stand-in host.
#include "LuaHostFixture.hpp"
#include "SpText/CharCodes.hpp"

namespace {

using ElemFunctions = LuaHostFixture;

// Both members are strings and not pointers, because many scripts are joined at run time from the
// GUIDs of the fixture's elements.
struct Case {
  std::string script;
  std::string want;  // the value of r, or a part of the error text
};

// The result is the wanted value, or an error that holds the wanted text.
bool Matches(const std::string& result, const std::string& want) {
  // The looser search applies only to results that begin with "<error". A normal value must match
  // in full, so a wanted "1" does not accept "11".
  return result == want || (result.rfind("<error", 0) == 0 && result.find(want) != std::string::npos);
}

TEST_F(ElemFunctions, ElemGetReadsHeadersAndTheOpenObject) {
  // Properties appear only when the option text asks for them, and the unknown options a and b
  // around props are ignored. The layer row changes the open object without closing it, so the 9
  // it reads comes from the pending copy, while the host record still holds layer 1 after the
  // loop. A wall has no library part and so no libGuid, unlike the window.
  const Case cases[] = {
      {"r = ac_elemget('" + G(wall) + "').header.typeID", "1"},
      {"r = ac_elemget('" + G(wall) + "').header.libGuid", "nil"},
      {"r = ac_elemget('" + G(object) + "').header.typeID", "6"},
      {"r = #ac_elemget('" + G(window) + "').header.libGuid > 0", "true"},
      {"r = ac_elemget('" + G(object) + "').props", "nil"},
      {"r = type(ac_elemget('" + G(object) + "', 'a=1,props=1,b=2').props)", "table"},
      {"ac_objectopen('" + G(object) + "')\nac_objectset('#layer', 9)\nr = ac_elemget('" + G(object) +
           "').header.layer",
       "9"},
      {"ac_elemget()", "ac_elemget: missing parameter"},
      {"ac_elemget('nonsense')", "ac_elemget: ACAPI_Element_Get failed"},
      {"ac_elemget('" + G(wall) + "', {})", "bad argument #2"},
  };
  // The message is evaluated only on failure, and it then runs the script again, so the printed
  // result comes from a second run and may differ from the one that failed.
  for (const Case& c : cases) EXPECT_TRUE(Matches(Str(c.script), c.want)) << c.script << ": " << Str(c.script);
  EXPECT_EQ(Read(object).header.layer, 1) << "ac_elemget of the open object does not write it";
}

TEST_F(ElemFunctions, FindObjSearchesAllOrTheSelectionCachedAtFirstUse) {
  // With the fixture's own object this makes two placed Planks, so a count of 2 means that all
  // objects were searched and a count of 1 that only a selection was.
  const API_Guid second = Test().Create(SpHost::MakeObject(libInd, {5, 5}, 0.0, 1.0, 0.5));
  const Int32 unused = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Unused", GS::Guid::Parse("21111111-2222-3333-4444-555555555555"), 1.0, 1.0));
  // Stops here if the part was not added. Otherwise the nil expected for "Unused" would only
  // repeat the case of an unknown name.
  ASSERT_GT(unused, 0);
  Host().UserSelect({second});
  EXPECT_EQ(Str("r = #ac_findobj('Plank', 1)"), "2") << "the first call searches all objects";
  Host().UserSelect({object});
  // Joins the count and the first GUID into one text. The current selection is now the fixture's
  // object, so getting the second one back proves that the cached selection was used. Without a
  // mode, the next call searches everything again.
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
  // Placed and selected after the first call, so the count can rise from 1 to 2 only if the
  // selection is read anew.
  const API_Guid later = Test().Create(SpHost::MakeObject(libInd, {5, 5}, 0.0, 1.0, 0.5));
  Host().UserSelect({object, later});
  EXPECT_EQ(Str("r = #ac_findobj('Plank', 2)"), "2") << "the selection is read again while all objects are not";
}

TEST_F(ElemFunctions, ArgumentErrorsAndAnswersWithoutAnObject) {
  Host().MutableDb().stories.push_back(SpHost::Story{3, 6.0, 3.0, u"Attic"});
  // None of these scripts opens an object, and the ac_objectget and ac_objectset rows depend on
  // that. Type -1 looks up a story by its index: 3 gives the Attic added above, and 42 returns no
  // value at all, which select('#') can tell apart from a returned nil. A bad GUID gives nil from
  // ac_getobjparam but an error from ac_getattrinfo.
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

// Attribute names given to ac_objectset for line-type, material and fill
// parameters are stored as the attributes' indices (a composite as its negated index).
TEST_F(ElemFunctions, ObjectSetStoresAttributeIndicesForNames) {
  using namespace SpHost;
  // The 1 given to each parameter differs from all four expected results, so a name that was
  // silently ignored would show up.
  const Int32 part = Test().AddLibPart(MakeLibPart(
      HostLibType::Object, u"Finishes", GS::Guid::Parse("31111111-2222-3333-4444-555555555555"), 1.0, 1.0,
      {NumberParam("iLine", HostParType::LineTyp, 1), NumberParam("iMat", HostParType::Material, 1),
       NumberParam("iFill", HostParType::FillPat, 1), NumberParam("iSkin", HostParType::FillPat, 1)}));
  const API_Guid placed = Test().Create(MakeObject(part, {8, 8}, 0.0, 1.0, 1.0));
  // An empty result means that the script raised no error. The object is closed before the values
  // are read by GUID below, so they come from the placed object and not from the open copy. Of the
  // two fill parameters, Timber is found as fill 4 and the composite Timber Floor 250 as -2.
  ASSERT_EQ(Run("ac_objectopen('" + G(placed) +
                "')\nac_objectset('iLine', 'Dotted')\nac_objectset('iMat', 'glass')\n"
                "ac_objectset('iFill', 'Timber')\nac_objectset('iSkin', 'Timber Floor 250')\nac_objectclose()"),
            "");
  EXPECT_EQ(Str("local g = '" + G(placed) +
                "'\nr = ac_getobjparam(g, 'iLine') .. ' ' .. ac_getobjparam(g, 'iMat') .. ' ' .. "
                "ac_getobjparam(g, 'iFill') .. ' ' .. ac_getobjparam(g, 'iSkin')"),
            "3 5 4 -2");
}

// Properties of placed objects, one of each kind of value, and one of walls only.
struct ElemProperties : LuaHostFixture {
  void SetUp() override {
    LuaHostFixture::SetUp();
    API_Property v{};
    v.variantType = HostVariant::Integer;
    v.intValue = 3;
    Add(u"Load Class", v);
    // The value is cleared before each new property, so that nothing from the previous kind
    // remains in it.
    v = API_Property{};
    v.variantType = HostVariant::Real;
    v.realValue = 0.25;
    Add(u"Width", v);
    v = API_Property{};
    v.variantType = HostVariant::String;
    Copy(v.text, u"C24 \u00f6");
    Add(u"Grade \u00c4B", v);
    v = API_Property{};
    v.variantType = HostVariant::Boolean;
    v.boolValue = 1;
    Add(u"Treated", v);
    v = API_Property{};
    v.variantType = HostVariant::Guid;
    v.guidValue = GS::Guid::Parse("0A1B2C3D-0000-1111-2222-333344445555");
    Add(u"Supplier", v);
    // Only the display text is filled in here, and scripts receive it as strvalue with no
    // numvalue.
    v = API_Property{};
    Copy(v.enumDisplay, u"Oiled");
    Add(u"Finish", v);
    // An empty value still gets a key, whose table holds no fields. It therefore counts among the
    // seven properties of an object.
    Add(u"Note", API_Property{});
    Add(u"Fire Rating", API_Property{}, HostElemType::Wall);
  }
  // Registers a definition for one element type with a default value, which is what the scripts
  // read, as no test stores a value on an element. The value's definition must carry the same GUID
  // as the definition itself, so the GUID is generated first.
  void Add(const char16_t* name, const API_Property& value, Int32 type = HostElemType::Object) {
    SpHost::PropertyDef d;
    d.guid = GS::Guid::Generate();
    d.name = name;
    d.types = {type};
    d.defaultValue = value;
    d.defaultValue.definition = d.guid;
    Host().MutableDb().EditLinks().propertyDefs.push_back(d);
  }
  // Copies the characters without a terminator. The target must therefore be zeroed beforehand, as
  // the fresh API_Property values are, and must be longer than the text.
  template <std::size_t N>
  static void Copy(char16_t (&to)[N], const std::u16string& text) {
    std::copy(text.begin(), text.end(), to);
  }
  // The script's text that reads field `field` of property `key` into r.
  std::string Prop(const std::string& key, const std::string& field) {
    // The "and" makes a missing key yield nil instead of an error from indexing nil. The local p
    // stays visible to any text a caller appends, as the note row does.
    return "local p = ac_elemget('" + G(object) + "', 'props=1').props\nr = p['" + key + "'] and p['" + key + "']." +
           field;
  }
};

TEST_F(ElemProperties, EachKindOfValueUnderTheLowerCaseName) {
  // Keys are lower-cased beyond ASCII too, so the capital A umlaut in the name becomes a small
  // one, and asking for "Width" finds nothing. The note row falls through to next, which would
  // raise an error if the key were absent; nil therefore means an empty table. The wall row sees
  // just the property registered for walls.
  const Case cases[] = {
      {Prop("load class", "numvalue"), "3"},
      {Prop("width", "numvalue"), "0.25"},
      {Prop("grade \u00e4b", "strvalue"), "C24 \u00f6"},
      {Prop("treated", "numvalue"), "1"},
      {Prop("supplier", "strvalue"), GS::Guid(GS::Guid::Parse("0A1B2C3D-0000-1111-2222-333344445555")).ToString()},
      {Prop("finish", "strvalue"), "Oiled"},
      {Prop("finish", "numvalue"), "nil"},
      {Prop("note", "strvalue") + " or next(p['note'])", "nil"},
      {Prop("Width", "numvalue"), "nil"},
      {"local n = 0\nfor k in pairs(ac_elemget('" + G(object) + "', 'props=1').props) do n = n + 1 end\nr = n", "7"},
      {"r = next(ac_elemget('" + G(wall) + "', 'props=1').props)", "fire rating"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(c.script), c.want) << c.script;
}

TEST_F(ElemProperties, KeysAndTextsFollowTheScriptsEncoding) {
  // Searches by the ASCII start of the key, because the bytes of the umlaut depend on the
  // encoding. If no key matched, r would keep the load class value and the comparison below would
  // fail.
  const std::string result = Str("gScriptUtf8 = 0\n" + Prop("load class", "numvalue") +
                                 "\nfor k, v in pairs(ac_elemget('" + G(object) +
                                 "', 'props=1').props) do if k:sub(1, 5) == 'grade' then r = k .. '=' .. v.strvalue end end");
  EXPECT_EQ(result, Utf8ToMbs("grade \u00e4b=C24 \u00f6"));
  // Guards the test itself: if the multibyte code were UTF-8, the check above would pass whether
  // or not the texts were converted.
  EXPECT_NE(result, "grade \u00e4b=C24 \u00f6") << "the multibyte code differs from UTF-8 here";
}

TEST_F(ElemProperties, APropertyWhoseValueCannotBeReadHasNoKey) {
  // Makes a single read fail, so one of the seven properties is lost and the others must survive.
  // The expected text is "nil", then the count 6, then the width 0.25, joined together.
  Host().FailFunction(HostAPI::Slot::HostElementGetPropertyValue, APIERR_GENERAL, 1);  // the first: load class
  EXPECT_EQ(Str("local p = ac_elemget('" + G(object) + "', 'props=1').props\n"
                "local n = 0\nfor k in pairs(p) do n = n + 1 end\nr = tostring(p['load class']) .. n .. p.width.numvalue"),
            "nil60.25");
}

// The default composites: "Timber Frame Wall 200" (index 1) has three skins whose
// building materials give the fills Solid, Timber and Insulation.
TEST_F(ElemFunctions, CompositesListTheFillsOfTheirLayers) {
  SpHost::Attribute broken;
  std::snprintf(broken.rec.header.name, sizeof broken.rec.header.name, "Odd Layers");
  // The first number of a skin is a building material and the second a fill, used when the first
  // is 0. Materials 99 and fill 42 do not exist, so the script sees num_layers 4 but just two
  // entries in layers, numbered 1 and 2 without gaps.
  broken.skins = {{99, 0, 0.1}, {1, 0, 0.2}, {0, 42, 0.05}, {0, 3, 0.07}};  // layers 1 and 3 have no readable fill
  broken.rec.composite.nSkins = 4;
  broken.rec.composite.totalThickness = 0.42;
  const Int32 odd = Host().MutableDb().AddAttribute(HostAttrType::Composite, broken);
  // Reads the composite's GUID from the host, so that the same attribute can also be requested by
  // GUID in the table below.
  HostAttributeRecord wallComposite{};
  wallComposite.header.typeID = HostAttrType::Composite;
  wallComposite.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&wallComposite), NoError);
  const std::string id = G(wallComposite.identity.guid);
  // Builds script text that appends one layer to r, starting on a new line so that it can follow
  // another statement. For the id it adds the length alone: 36 characters is a GUID written
  // without braces.
  auto layer = [](int k) {
    const std::string t = "t.layers[" + std::to_string(k) + "]";
    return "\nr = r .. '|' .. " + t + ".type .. ' ' .. " + t + ".name .. ' ' .. " + t + ".thickness .. ' ' .. #" + t +
           ".id";
  };
  // The three skins of the first composite add up to its thickness: 0.013 + 0.15 + 0.037 = 0.2. A
  // plain fill has neither a thickness nor layers, and a newly generated GUID belongs to no
  // attribute, which raises an error.
  const Case cases[] = {
      {"local t = ac_getattrinfo(5, 1)\nr = t.type .. ' ' .. t.name .. ' ' .. t.thickness .. ' ' .. t.num_layers .. ' ' .. "
       "#t.layers" + layer(1) + layer(2) + layer(3),
       "composite Timber Frame Wall 200 0.2 3 3|fill Solid 0.013 36|fill Timber 0.15 36|fill Insulation 0.037 36"},
      {"local t = ac_getattrinfo(5, " + std::to_string(odd) + ")\nr = t.num_layers .. ' ' .. #t.layers" + layer(1) +
           layer(2),
       "4 2|fill Timber 0.2 36|fill Hatch 45 0.07 36"},
      {"local t = ac_getattrinfo('" + id + "')\nr = t.id .. ' ' .. t.name .. ' ' .. #t.layers", id + " Timber Frame Wall 200 3"},
      {"local t = ac_getattrinfo(4, 1)\nr = t.type .. tostring(t.thickness) .. tostring(t.layers)", "fillnilnil"},
      {"ac_getattrinfo('" + GS::Guid(GS::Guid::Generate()).ToString() + "')", "ac_getattrinfo - API err"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Matches(Str(c.script), c.want)) << c.script << ": " << Str(c.script);

  // Without the definition the composite shows its thickness but no layers.
  Host().FailFunction(HostAPI::Slot::HostAttributeGetDefinition, APIERR_GENERAL, 1);
  EXPECT_EQ(Str("local t = ac_getattrinfo(5, 1)\nr = t.thickness .. tostring(t.num_layers) .. tostring(t.layers)"),
            "0.2nilnil");
}

}  // namespace
