// Item rules of the foundation settings file: finding and creating rules, parameter
// tests through a discarding copy, "prop" tests named in the notices, and the
// collection of fitting elements.
#include "FoundationDrawings/PermitItems.hpp"
#include "KlHost/GuidSet.hpp"
#include "PermitFixture.hpp"

namespace {

struct PermitItemsTest : permittest::PermitFixture {
  // The "name" attribute of the item fitting the element, "-" when none fits.
  std::string Fit(CPermitItems& items, const char* list, const HostElementRecord& e, bool create) {
    XMLItem item;
    if (!items.FindMatchingItem(settings->GetNode(list), e, create, item)) return "-";
    const char* name = item.GetAttr("name");
    return name != nullptr ? name : "?";
  }
};

constexpr const char* kRules = R"(<permit><rules>
  <item name="skip" createskipfind="1"><findgroup><findsingle><elemtype>5</elemtype></findsingle></findgroup></item>
  <Item name="case"><findgroup><findsingle/></findgroup></Item>
  <item name="createonly" ><findgroup forfind="0"><findsingle/></findgroup></item>
  <item name="emptygroup"><findgroup/></item>
  <item name="walls"><findgroup forfind="1"><findsingle><elemtype>6</elemtype></findsingle>
    <findsingle><elemtype>1</elemtype><elemparam name="thickness">0.3</elemparam></findsingle></findgroup></item>
  <item name="default"/>
</rules>
<objects>
  <item name="big"><findgroup><findsingle><elemtype>6</elemtype><objparam name="A">2.0</objparam></findsingle></findgroup><create/></item>
  <item name="prop"><findgroup><findsingle><elemtype>6</elemtype><prop name="Zone">x</prop></findsingle></findgroup></item>
</objects>
<walls>
  <item name="param"><findgroup><findsingle><objparam name="A">9</objparam></findsingle></findgroup></item>
</walls></permit>)";

TEST_F(PermitItemsTest, FindingAndCreatingRules) {
  LoadText(kRules);
  CPermitItems items(Services());
  const HostElementRecord thick = Read(Wall({0, 0}, {4, 0}, 0.3));
  const HostElementRecord thin = Read(Wall({0, 2}, {4, 2}, 0.2));
  const HostElementRecord object = Read(Test().Create(SpHost::MakeObject(GetDetMarkerLibInd(Services()), {1, 1}, 0, 1, 0.5)));
  struct Case {
    const HostElementRecord* element;
    bool create;
    const char* expected;
  };
  const Case cases[] = {
      // Creating: "createskipfind" fits everything before the rest.
      {&thick, true, "skip"},
      {&object, true, "skip"},
      // Finding: "Item" is not an item, "forfind" 0 and an empty findgroup pass,
      // a findsingle of one test fails another's alternative.
      {&thick, false, "walls"},
      {&object, false, "walls"},
      {&thin, false, "-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fit(items, "rules", *c.element, c.create), c.expected)
        << (c.create ? "create " : "find ") << c.element->header.typeID;

  // Without the catch-alls: an item without findgroup is the default for creating
  // and invisible to finding; "forfind" 0 serves creating.
  LoadText(R"(<permit><rules>
    <item name="createonly"><findgroup forfind="0"><findsingle><elemtype>1</elemtype></findsingle></findgroup></item>
    <item name="default"/></rules></permit>)");
  EXPECT_EQ(Fit(items, "rules", thin, true), "createonly");
  EXPECT_EQ(Fit(items, "rules", object, true), "default");
  EXPECT_EQ(Fit(items, "rules", thin, false), "-");
  // An empty findsingle fits every element.
  LoadText(R"(<permit><rules><item name="any"><findgroup><findsingle/></findgroup></item></rules></permit>)");
  EXPECT_EQ(Fit(items, "rules", object, false), "any");
  EXPECT_EQ(Fit(items, "nothing", object, true), "-") << "an absent list";
}

// Parameters are compared through a discarding copy; a wall has none to compare, so
// a parameter test takes no part; "prop" is not compared and the item is named once.
TEST_F(PermitItemsTest, ParameterTestsAndUncomparedProperties) {
  LoadText(kRules);
  CPermitItems items(Services());
  const Int32 marker = GetDetMarkerLibInd(Services());
  const API_Guid small = Test().Create(SpHost::MakeObject(marker, {1, 1}, 0, 1, 0.5));
  SpHost::Element bigElement = SpHost::MakeObject(marker, {3, 1}, 0, 2, 0.5);
  const API_Guid big = Test().Create(bigElement);
  ASSERT_EQ(Host().UserSetParams(big, {}, 2.0, 0.5), NoError);
  const UInt64 leases = Host().LiveParamLeases();
  EXPECT_EQ(Fit(items, "objects", Read(big), false), "big");
  EXPECT_EQ(Fit(items, "objects", Read(small), false), "prop") << "objparam compared; prop is not";
  EXPECT_EQ(Num(small, "A"), 1.0) << "the comparison changes nothing";
  EXPECT_EQ(Host().LiveParamLeases(), leases);
  EXPECT_EQ(Fit(items, "walls", Read(Wall({0, 0}, {4, 0})), false), "param") << "a wall has no parameters to compare";
  Fit(items, "objects", Read(small), false);
  const std::string log = LogText();
  const std::string note = "objects/item[2] has a \"prop\" test, which is not compared";
  ASSERT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find(note, log.find(note) + 1), std::string::npos) << "named once";

  XMLItem create;
  EXPECT_TRUE(items.FindCreateItem(settings->GetNode("objects"), Read(big), create, true));
  EXPECT_FALSE(create.IsEmpty());
  EXPECT_FALSE(items.FindCreateItem(settings->GetNode("objects"), Read(small), create, true)) << "no create node";
  EXPECT_TRUE(items.FindCreateItem(settings->GetNode("objects"), Read(small), create, false));
  EXPECT_TRUE(create.IsEmpty());
}

TEST_F(PermitItemsTest, CollectingAddsEachFittingElementOnceAndKeepsTheSet) {
  LoadText(R"(<permit><rules><item><findgroup><findsingle><elemtype>1</elemtype>
    <elemparam name="thickness">0.3</elemparam></findsingle></findgroup></item></rules></permit>)");
  CPermitItems items(Services());
  const API_Guid a = Wall({0, 0}, {4, 0}, 0.3), b = Wall({0, 2}, {4, 2}, 0.2), c = Wall({0, 4}, {4, 4}, 0.3);
  const API_Guid other = GS::Guid::Generate();
  kl::GuidSet set;
  kl::InsertGuid(set, other);
  kl::CElemListHolder list;
  ASSERT_EQ(list.AddGuidVector({a, b, c, a}), NoError);
  items.CollectMatchingElems(set, settings->GetNode("rules"), list);
  items.CollectMatchingElems(set, settings->GetNode("rules"), list);
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(kl::GuidSetContains(set, a));
  EXPECT_TRUE(kl::GuidSetContains(set, c));
  EXPECT_TRUE(kl::GuidSetContains(set, other));
  EXPECT_FALSE(kl::GuidSetContains(set, b));
}

}  // namespace
