// The type lookup through the user's template instances (a double of the store), and
// the orderings of element parts.
#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "ElemTypes/ElemOrder.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "GSRoot/Guid.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Instances by id (with case, first 31 characters), each expanding into a generated
// document that holds the composite and the layer type it refers to.
struct InstanceStore : IElemTemplateInstances {
  std::map<std::string, std::string> instances;  // id -> thickness of its layer type
  // Makes InstanceToXml throw although FindInstance has found the instance, which is how a missing
  // template shows itself here.
  bool failExpansion = false;
  // Records the ids asked for, misses included, so a test can check how an id was shortened and
  // that a forbidden lookup did not happen.
  std::vector<std::string> asked;

  // Returns an element carrying the id and the thickness, the two attributes InstanceToXml reads
  // back. An unknown id gives an empty item, not an error.
  XMLItem FindInstance(const char* id) override {
    asked.push_back(id);
    const auto at = instances.find(id);
    if (at == instances.end()) return XMLItem();
    return XMLItem::Parse(("<composite id=\"" + at->first + "\" thickness=\"" + at->second + "\"/>").c_str(),
                          "composite");
  }
  // Fills document with the generated text and returns a node inside it, so the caller has to keep
  // the document along with the node. Without expandLayers the layer type is left out and the
  // composite's ref leads nowhere in this document.
  XMLItem InstanceToXml(const XMLItem& instance, bool expandLayers, XMLItem& document) override {
    if (failExpansion) throw std::runtime_error("template missing");
    const std::string id = instance.GetAttrStr("id");
    const std::string thickness = instance.GetAttrStr("thickness");
    const std::string text = "<sparvik><elem><elemtypes><elemtype id=\"" + id +
                             "\" templated=\"1\"><layers><layer ref=\"Own-Layer\" type=\"core\"/></layers></elemtype>" +
                             (expandLayers ? "<elemtype id=\"Own-Layer\" tolist=\"0\"><layers><layer thickness=\"" +
                                                 thickness + "\"/></layers></elemtype>"
                                           : "") +
                             "</elemtypes></elem></sparvik>";
    document = XMLItem::Parse(text.c_str(), "sparvik");
    // The path gives the first elemtype, which is the composite; the layer type, when present,
    // stands second.
    return document.GetChildByPath("elem/elemtypes/elemtype");
  }
};

struct Types : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    // The catalogue object is shared between tests, so leftovers go before this test's file is
    // written and loaded.
    ResetElemTypesForTest();
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName))
        << "<sparvik><elem><elemtypes>"
           "<elemtype id=\"Both\"><layers><layer thickness=\"0.1\"/><layer thickness=\"0.2\"/></layers></elemtype>"
           "<elemtype id=\"Catalogue-only\"><layers><layer thickness=\"0.3\"/></layers></elemtype>"
           "</elemtypes></elem></sparvik>";
    ElemTypes().Load(false);
    // The catalogue now refers to a member of the fixture. TearDown resets it while that member is
    // still alive.
    ElemTypes().SetTemplateInstances(&store);
  }
  void TearDown() override {
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  InstanceStore store;
};

TEST_F(Types, AnInstanceGoesBeforeTheCatalogueWhenInstancesAreAllowed) {
  // Its first 31 characters are "Both-and-a-name-longer-than-31-", which is the key stored on the
  // next line.
  const std::string longId = "Both-and-a-name-longer-than-31-characters";
  store.instances = {{"Both", "0.25"}, {longId.substr(0, 31), "0.35"}};
  const struct {
    const char* name;
    std::string id;
    bool allow;
    bool fail;
    bool fromTemplate;
    const char* firstThickness;  // of the definition's first layer; null: no type
  } cases[] = {
      {"an instance and a node: the instance", "Both", true, false, true, "0.25"},
      {"instances not allowed: the node", "Both", false, false, false, "0.1"},
      {"no instance: the node", "Catalogue-only", true, false, false, "0.3"},
      {"instances compare with case, the catalogue without", "both", true, false, false, "0.1"},
      {"an instance is asked by its first 31 characters", longId, true, false, true, "0.35"},
      {"an expansion that fails gives no type", "Both", true, true, false, nullptr},
      {"neither", "None", true, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.failExpansion = c.fail;
    CFrameElemTypeDef def;
    // The definition starts with the layers of another type. Where no type is found they have to
    // disappear, or the caller would go on with the wrong layers.
    def.ParseLayers(ElemTypes().FindElemTypeXml("Catalogue-only"));
    // Starts as the opposite of the expected value, so a lookup that leaves the flag unwritten
    // fails the check.
    bool fromTemplate = !c.fromTemplate;
    const XMLItem node = ElemTypes().GetElemType(c.id.c_str(), &def, c.allow, &fromTemplate);
    // True for the failed expansion as well: the instance was found and had precedence, so the
    // catalogue's "Both" does not step in for it.
    EXPECT_EQ(fromTemplate, c.fromTemplate);
    if (c.firstThickness == nullptr) {
      EXPECT_TRUE(node.IsEmpty());
      EXPECT_EQ(def.LayerCount(), 0u) << "the caller finds no layers";
      continue;
    }
    ASSERT_FALSE(node.IsEmpty());
    EXPECT_EQ(def.node, node);
    ASSERT_GE(def.LayerCount(), 1u);
    // A layer from an instance has just a ref. Its 0.25 stands on the type Own-Layer in the
    // generated document, so this also checks that the ref is followed.
    EXPECT_STREQ(def.GetLayerAt(0).GetAttr("thickness", true), c.firstThickness);
    EXPECT_EQ(def.GetLayerAt(0).document.IsEmpty(), !c.fromTemplate) << "a generated document is kept alive";
  }
  // The second case asks nothing, so the entries are Both, Catalogue-only, both and then the long
  // id at index 3.
  EXPECT_EQ(store.asked.at(3), longId.substr(0, 31));
  // The two come from the first case and the failing expansion. "both" is a different string and
  // does not count.
  EXPECT_EQ(std::count(store.asked.begin(), store.asked.end(), "Both"), 2) << "not asked when instances are not allowed";

  // The generated document lives as long as the definition that holds it.
  store.failExpansion = false;
  CFrameElemTypeDef def;
  ElemTypes().GetElemType("Both", &def);
  // The store and the catalogue are both taken away before the definition is read, leaving the
  // definition as the holder of the generated document.
  ElemTypes().SetTemplateInstances(nullptr);
  ElemTypes().Clear();
  EXPECT_STREQ(def.GetLayerAt(0).GetAttr("thickness", true), "0.25");
  EXPECT_STREQ(def.node.GetAttr("templated"), "1");
}

TEST_F(Types, WithoutAStoreNoInstanceIsFound) {
  ElemTypes().SetTemplateInstances(nullptr);
  bool fromTemplate = true;
  // A null definition is accepted when the caller wants just the node.
  EXPECT_FALSE(ElemTypes().GetElemType("Both", nullptr, true, &fromTemplate).IsEmpty());
  EXPECT_FALSE(fromTemplate);
  // With no store set, TemplateInstances still returns an object that can be asked and finds
  // nothing.
  EXPECT_TRUE(ElemTypes().TemplateInstances().FindInstance("Both").IsEmpty());
}

// --- orderings ------------------------------------------------------------------------

API_Guid GuidOf(int n) {
  // The text takes 36 characters and a closing zero. The number is padded to the last twelve
  // digits, so 4 ends in "000000000004" and larger numbers give larger GUID texts.
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return GS::Guid::Parse(text);
}

// Checks the axioms of a strict weak order over every triple of items.
template <class T, class Less>
void ExpectStrictWeakOrder(const std::vector<T>& items, Less less) {
  // An empty list would pass all the checks below without testing anything.
  ASSERT_FALSE(items.empty());
  // Two items are equivalent when neither goes before the other. A sort treats them as ties, so
  // this relation has to be transitive too.
  auto equivalent = [&](const T& a, const T& b) { return !less(a, b) && !less(b, a); };
  for (const T& a : items) {
    EXPECT_FALSE(less(a, a)) << "irreflexive";
    for (const T& b : items) {
      if (less(a, b)) {
        EXPECT_FALSE(less(b, a)) << "asymmetric";
      }
      for (const T& c : items) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c)) << "transitive";
        }
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c)) << "equivalence is transitive";
        }
      }
    }
  }
}

// Planks whose least y lie within 0.00001 of the next form a chain: a tolerance
// comparison took neighbours as equal and the ends as different, no strict weak order,
// so a sort's result depended on the input's order.
std::vector<CFrameRenumPlankKey> ChainedPlanks() {
  std::vector<CFrameRenumPlankKey> keys;
  const double ys[] = {1.0, 1.000006, 1.000012, 1.000018, 2.0, 2.0, 0.5};
  // Across the chain x runs the other way: 0 < 2 by y, 2 < 1 and 1 < 0 by x.
  const double xs[] = {3.0, 2.0, 1.0, 0.5, 1.0, 1.0, 7.0};
  // The position keeps the index in this list, so a sorted result can be named by where its planks
  // started.
  for (std::size_t i = 0; i < std::size(ys); ++i) {
    CFrameRenumPlankKey k;
    k.minX = xs[i];
    k.minY = ys[i];
    k.guid = GuidOf(i == 5 ? 4 : static_cast<int>(i));  // 4 and 5: one place, one GUID
    k.position = i;
    keys.push_back(k);
  }
  return keys;
}

TEST_F(Types, ThePlankOrderIsAStrictWeakOrderAcrossChainedTolerances) {
  for (int mode : {kSortXy, kSortYx}) {
    SCOPED_TRACE(mode);
    ExpectStrictWeakOrder(ChainedPlanks(),
                          [mode](const CFrameRenumPlankKey& a, const CFrameRenumPlankKey& b) {
                            return CompareRenumPlanks(a, b, mode);
                          });
  }
}

TEST_F(Types, ShuffledPlanksSortTheSame) {
  for (int mode : {kSortXy, kSortYx}) {
    SCOPED_TRACE(mode);
    std::vector<CFrameRenumPlankKey> keys = ChainedPlanks();
    auto less = [mode](const CFrameRenumPlankKey& a, const CFrameRenumPlankKey& b) {
      return CompareRenumPlanks(a, b, mode);
    };
    // This first result is the reference for the shuffles. std::sort does not keep the order of
    // ties, so equal results need an order that leaves none; for planks 4 and 5 the position has
    // to decide.
    std::sort(keys.begin(), keys.end(), less);
    std::vector<std::size_t> first;
    for (const auto& k : keys) first.push_back(k.position);
    // The fixed seed makes a failing shuffle come up again on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
      std::shuffle(keys.begin(), keys.end(), random);
      std::sort(keys.begin(), keys.end(), less);
      std::vector<std::size_t> again;
      for (const auto& k : keys) again.push_back(k.position);
      ASSERT_EQ(again, first);
    }
    if (mode == kSortYx) {
      // Counted in steps of 0.00001 and rounded, the chain's y values fall into cells 100000,
      // 100001, 100001 and 100002. Plank 0 comes first, 2 goes before 1 by its smaller x, then 3.
      // Plank 6 leads with y 0.5, and the twins 4 and 5 close by position.
      EXPECT_EQ(first, (std::vector<std::size_t>{6, 0, 2, 1, 3, 4, 5}));
    } else {
      // By x: 0.5, then 1.0 three times, 2.0, 3.0 and 7.0. Among the three at 1.0, plank 2 has the
      // smaller y, and 4 goes before 5 by position.
      EXPECT_EQ(first, (std::vector<std::size_t>{3, 2, 4, 5, 1, 0, 6}));
    }
  }
}

TEST_F(Types, PlanksOnOneRowAreOrderedByTheOtherAxis) {
  // Least y 0.000004 apart lie on one row: mode 2 takes x; mode 1 takes x first anyway.
  CFrameRenumPlankKey a, b;
  // 1.000004 and 1.0 round to the same cell of 0.00001, so y does not separate the two planks.
  a.minY = 1.000004;
  a.minX = 2.0;
  b.minY = 1.0;
  b.minX = 1.0;
  a.position = 0;
  b.position = 1;
  EXPECT_TRUE(CompareRenumPlanks(b, a, kSortYx));
  EXPECT_FALSE(CompareRenumPlanks(a, b, kSortYx));
  // The second key is exact: x 0.000004 apart still tell the planks apart in mode 2.
  b.minX = 2.000004;
  EXPECT_TRUE(CompareRenumPlanks(a, b, kSortYx));
  // Mode 1: x on the grid, then y exactly.
  EXPECT_TRUE(CompareRenumPlanks(b, a, kSortXy)) << "same x cell, smaller y";

  // The order looks an entry up by its address, so the entries need no content. "missing" is left
  // out of the key map on purpose.
  struct Entry {};
  Entry e1, e2, missing;
  const CFrameRenumPlankOrder<Entry>::KeyMap keys = {{&e1, a}, {&e2, b}};
  const CFrameRenumPlankOrder<Entry> order(keys, kSortYx);
  EXPECT_TRUE(order(&e1, &e2));
  try {
    order(&e1, &missing);
    FAIL() << "an entry without a position record";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, static_cast<GSErrCode>(0x81060001));
    // rfind from position 0 matches at the start alone, so the message has to begin with this
    // text.
    EXPECT_EQ(std::string(e.what()).rfind("Sort elements, internal error", 0), 0u) << e.what();
  }
}

TEST_F(Types, RelationRecordsOrderByGuidThenOwnTypeThenPosition) {
  const API_Guid null{};
  const std::vector<CFrameRelationRecordKey> records = {
      {GuidOf(2), "IW-95", 0}, {GuidOf(1), "EW-195", 1}, {GuidOf(2), "EW-195", 2},
      {null, "EW-195", 3},     {null, "IW-95", 4},       {GuidOf(2), "EW-195", 5},
      {GuidOf(1), "IW-95", 6},
  };
  // The layer's own type is handed to the comparison; records of that type go first among those
  // with one GUID.
  const CompareRelationRecords less("EW-195");
  ExpectStrictWeakOrder(records, less);
  std::vector<CFrameRelationRecordKey> sorted = records;
  std::mt19937 random(3);
  std::shuffle(sorted.begin(), sorted.end(), random);
  std::sort(sorted.begin(), sorted.end(), less);
  std::vector<std::size_t> order;
  for (const auto& r : sorted) order.push_back(r.position);
  // Null GUIDs by position alone; equal GUIDs with the layer's own type first.
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 4, 1, 6, 2, 5, 0}));
}

TEST_F(Types, MarkingPointsOrderOnTheGridAndRefuseAnIndexOutside) {
  const std::vector<API_Coord> points = {{1.0, 2.0}, {1.000004, 1.0}, {0.999996, 1.0}, {1.000012, 0.0}, {1.0, 1.0}};
  // Compares indexes into the points, so a sort moves the indexes and leaves the points where they
  // are.
  const CompareMarkingPoints less(points);
  const std::vector<std::size_t> indexes = {0, 1, 2, 3, 4};
  ExpectStrictWeakOrder(indexes, less);
  std::vector<std::size_t> sorted = {4, 3, 2, 1, 0};
  std::sort(sorted.begin(), sorted.end(), less);
  // Points 0, 1, 2 and 4 round to one x cell and 3 to the next, so 3 is last despite the smallest
  // y. Within the cell y decides: 1, 2 and 4 have y 1 and stay in index order, then comes 0 with y
  // 2.
  EXPECT_EQ(sorted, (std::vector<std::size_t>{1, 2, 4, 0, 3}));
  // There are five points, so index 5 is the first one outside.
  EXPECT_THROW(less(0, 5), std::out_of_range);
}

}  // namespace
