// Solid operations, element links, classifications and properties through the
// function table: what is stored reads back, refusals change nothing, deletion
// and undo keep the links consistent, the project file carries them all.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// A freshly generated GUID serves two ends: as the identity of a new definition, and as an id that
// nothing in the model has.
API_Guid NewId() { return GS::Guid::Generate(); }

// Takes over the handle: the contents are copied out, then the handle is freed, so a caller must
// not read or free it afterwards. Its own variable still holds the old value and may only be
// filled again. The count is the size in bytes divided by that of one GUID; a null handle gives an
// empty list.
std::vector<API_Guid> Guids(GSHandle h) {
  std::vector<API_Guid> out;
  if (h == nullptr) return out;
  out.resize(size_t(BMGetHandleSize(h)) / sizeof(API_Guid));
  if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(API_Guid));
  BMKillHandle(&h);
  return out;
}

// If the call fails, the failure is recorded and the handle stays null, so the result is an empty
// list. A test that expects an empty list therefore relies on this check to tell the two apart.
std::vector<API_Guid> Operators(const API_Guid& target) {
  GSHandle h = nullptr;
  EXPECT_EQ(HostSolidGetOperators(&target, &h), NoError);
  return Guids(h);
}

struct LinksTest : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    beam = Test().Create(SpHost::MakeBeam({1, -1}, {1, 1}, 0.2, 0.3, 2.0));
    slab = Test().Create(SpHost::MakeSlab({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0, 0.2));
    line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  }
  // Sets the flag straight in the model, not through the function table, and adds no undo step.
  // The lock is on the layer, so it also holds for every other element there; tests lock last,
  // once their permitted changes are done.
  void LockLayerOf(const API_Guid& guid) {
    Int32 layer = Host().Db().Find(guid)->rec.header().layer;
    Host().MutableDb().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags |= HostLayerFlag::Locked;
  }
  // Kept as GUIDs and not as pointers, so they still name the same elements after an undo or in
  // another host that loads the project.
  API_Guid wall{}, beam{}, slab{}, line{};
};

TEST_F(LinksTest, SolidOperationsReadBackAndRefuseWhatCannotBe) {
  ASSERT_EQ(HostSolidLinkCreate(&wall, &beam, HostSolidOperation::Subtract, 4), NoError);
  ASSERT_EQ(HostSolidLinkCreate(&wall, &slab, HostSolidOperation::SubtractUp, 0), NoError);
  // Operators come back in the order in which they were linked.
  EXPECT_EQ(Operators(wall), (std::vector<API_Guid>{beam, slab}));
  GSHandle targets = nullptr;
  ASSERT_EQ(HostSolidGetTargets(&beam, &targets), NoError);
  EXPECT_EQ(Guids(targets), std::vector<API_Guid>{wall});
  Int32 operation = 0;
  UInt32 flags = 0;
  ASSERT_EQ(HostSolidLinkGetOperation(&wall, &beam, &operation), NoError);
  ASSERT_EQ(HostSolidLinkGetFlags(&wall, &beam, &flags), NoError);
  EXPECT_EQ(operation, HostSolidOperation::Subtract);
  EXPECT_EQ(flags, 4u);

  API_Guid unknown = NewId();
  // One refused link: the pair, the operation asked for and the error that must come back.
  struct Case {
    const char* what;
    const API_Guid* target;
    const API_Guid* op;
    Int32 operation;
    GSErrCode expected;
  };
  // Each row breaks one rule. The first asks for another operation than the stored one and is
  // still refused, since a pair of target and operator can have only one link.
  const Case cases[] = {
      {"same pair again", &wall, &beam, HostSolidOperation::Add, APIERR_LINKEXIST},
      {"operator is its own target", &wall, &wall, HostSolidOperation::Subtract, APIERR_BADPARS},
      {"a line has no body", &wall, &line, HostSolidOperation::Subtract, APIERR_BADPARS},
      {"unknown operation", &slab, &beam, HostSel("XXXX"), APIERR_BADPARS},
      {"unknown element", &unknown, &beam, HostSolidOperation::Subtract, APIERR_BADID},
  };
  // Taken after the two accepted links, so any later growth would come from a refused call.
  const size_t steps = Host().UndoDepth();
  for (const Case& c : cases)
    EXPECT_EQ(HostSolidLinkCreate(c.target, c.op, c.operation, 0), c.expected) << c.what;
  // This pair was refused above for its unknown operation, and nothing of it may have been stored.
  EXPECT_EQ(HostSolidLinkGetOperation(&slab, &beam, &operation), APIERR_LINKNOTEXIST);
  LockLayerOf(slab);
  // The operation is valid this time and the pair is still free, so only the locked layer can be
  // the reason.
  EXPECT_EQ(HostSolidLinkCreate(&slab, &beam, HostSolidOperation::Subtract, 0), APIERR_LOCKEDLAY);
  EXPECT_EQ(Host().UndoDepth(), steps) << "refusals are no steps";
  EXPECT_EQ(Host().Db().Links().solidLinks.size(), 2u);
}

TEST_F(LinksTest, DeletingAnElementDropsItsLinksAndUndoBringsThemBack) {
  ASSERT_EQ(HostSolidLinkCreate(&wall, &beam, HostSolidOperation::Subtract, 0), NoError);
  ASSERT_EQ(HostElementLinkCreate(&wall, &beam, 7), NoError);
  ASSERT_EQ(HostElementLinkCreate(&wall, &line, 8), NoError);
  // Refused although the value differs: the pair identifies a link, not its value.
  EXPECT_EQ(HostElementLinkCreate(&wall, &beam, 9), APIERR_LINKEXIST);
  EXPECT_EQ(HostElementLinkCreate(&wall, &wall, 9), APIERR_BADPARS);

  ASSERT_EQ(HostElementDelete(&beam, 1), NoError);
  EXPECT_TRUE(Operators(wall).empty());
  GSHandle linked = nullptr;
  ASSERT_EQ(HostElementLinkGetLinked(&wall, &linked), NoError);
  // Only the link to the deleted beam is gone; the one to the line stays.
  EXPECT_EQ(Guids(linked), std::vector<API_Guid>{line});
  UInt32 value = 0;
  EXPECT_EQ(HostElementLinkGetValue(&wall, &beam, &value), APIERR_LINKNOTEXIST);
  // Asking about the deleted element itself gives an error of its own, unlike asking the living
  // wall about a link that is gone.
  EXPECT_EQ(HostSolidGetOperators(&beam, &linked), APIERR_DELETED);

  // A single undo brings back the beam together with its solid link and its element link, so the
  // deletion and the dropped links have to form one step.
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Operators(wall), std::vector<API_Guid>{beam});
  ASSERT_EQ(HostElementLinkGetValue(&wall, &beam, &value), NoError);
  EXPECT_EQ(value, 7u);
  ASSERT_EQ(HostElementLinkRemove(&wall, &beam), NoError);
  EXPECT_EQ(HostElementLinkRemove(&wall, &beam), APIERR_LINKNOTEXIST);
  ASSERT_EQ(HostSolidLinkRemove(&wall, &beam), NoError);
  EXPECT_TRUE(Operators(wall).empty());
}

struct PropertiesTest : LinksTest {
  void SetUp() override {
    LinksTest::SetUp();
    SpHost::Model& db = Host().MutableDb();
    const API_Guid system = NewId(), other = NewId();
    // Load-bearing and partition belong to one system and fire to another, which lets a test tell
    // replacing an item from adding one.
    bearing = {system, NewId(), u"Load-bearing"};
    partition = {system, NewId(), u"Partition"};
    fire = {other, NewId(), u"EI60"};
    db.EditLinks().classItems = {bearing, partition, fire};
    grade.guid = NewId();
    grade.name = u"Grade";
    // Walls and beams have the property from the start; the slab does not, and the tests use it as
    // the element that must be made available first.
    grade.types = {HostElemType::Wall, HostElemType::Beam};
    grade.defaultValue.text[0] = u'D';  // a default the definition answers
    db.EditLinks().propertyDefs = {grade};
  }
  // Copies the pairs out before the handle is freed, so the result does not depend on the host's
  // memory. An element without classifications gives an empty list, whether the handle is null or
  // has size zero.
  std::vector<HostClassificationPair> Classes(const API_Guid& guid) {
    GSHandle h = nullptr;
    EXPECT_EQ(HostElementGetClassifications(&guid, &h), NoError);
    std::vector<HostClassificationPair> out(h == nullptr ? 0 : size_t(BMGetHandleSize(h)) / sizeof(HostClassificationPair));
    if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(HostClassificationPair));
    BMKillHandle(&h);
    return out;
  }
  SpHost::ClassItem bearing, partition, fire;
  SpHost::PropertyDef grade;
};

TEST_F(PropertiesTest, ClassificationsKeepOneItemPerSystem) {
  ASSERT_EQ(HostElementAddClassification(&wall, &bearing.item), NoError);
  ASSERT_EQ(HostElementAddClassification(&wall, &fire.item), NoError);
  ASSERT_EQ(HostElementAddClassification(&wall, &partition.item), NoError);  // replaces load-bearing
  auto classes = Classes(wall);
  ASSERT_EQ(classes.size(), 2u);
  // The new item takes the place of the old one in its system, so it stays ahead of fire, which
  // was added in between.
  EXPECT_EQ(classes[0].item, partition.item);
  EXPECT_EQ(classes[0].system, partition.system);
  EXPECT_EQ(classes[1].item, fire.item);

  API_Guid unknown = NewId();
  EXPECT_EQ(HostElementAddClassification(&wall, &unknown), APIERR_BADID);
  // The item exists but was replaced on this wall, and removing it gives the same error as an
  // unknown one.
  EXPECT_EQ(HostElementRemoveClassification(&wall, &bearing.item), APIERR_BADID);
  ASSERT_EQ(HostElementRemoveClassification(&wall, &partition.item), NoError);
  EXPECT_EQ(Classes(wall).size(), 1u);
  LockLayerOf(wall);
  EXPECT_EQ(HostElementRemoveClassification(&wall, &fire.item), APIERR_LOCKEDLAY);
  EXPECT_EQ(Classes(wall).size(), 1u);
}

TEST_F(PropertiesTest, ValuesAreTheElementsOwnOrTheDefaultAndOnlyWhereAvailable) {
  GSHandle defs = nullptr;
  ASSERT_EQ(HostElementGetPropertyDefinitions(&wall, 0, &defs), NoError);
  EXPECT_EQ(Guids(defs), std::vector<API_Guid>{grade.guid});
  ASSERT_EQ(HostElementGetPropertyDefinitions(&slab, 0, &defs), NoError);
  EXPECT_TRUE(Guids(defs).empty()) << "not available for slabs";

  API_Property p{};
  ASSERT_EQ(HostElementGetPropertyValue(&wall, &grade.guid, &p), NoError);
  // Zero says that the answer is the definition's default and not a value of the wall's own.
  EXPECT_EQ(p.valueUsed, 0);
  EXPECT_EQ(p.status, HostPropertyStatus::Normal);
  EXPECT_EQ(p.text[0], u'D');

  // Reuses the record just read, which already names the definition; only the flag and the text
  // change.
  p.valueUsed = 1;
  p.text[0] = u'C';
  ASSERT_EQ(HostElementSetProperties(&wall, &p, 1), NoError);
  GSHandle values = nullptr;
  ASSERT_EQ(HostElementGetPropertyValues(&wall, &grade.guid, 1, &values), NoError);
  ASSERT_EQ(BMGetHandleSize(values), GSSize(sizeof(API_Property)));
  // Points into the handle, so everything has to be read before the handle is freed below.
  const auto* got = reinterpret_cast<const API_Property*>(*values);
  EXPECT_EQ(got->valueUsed, 1);
  EXPECT_EQ(got->status, HostPropertyStatus::Normal);
  EXPECT_EQ(got->text[0], u'C');
  EXPECT_EQ(got->definition, grade.guid);
  BMKillHandle(&values);

  // Not available for the slab: refused and nothing stored, until made available.
  const UInt64 stamp = Host().Db().Find(slab)->rec.header().modiStamp;
  // Starts as true, so a false afterwards must have been written by the call.
  bool available = true;
  ASSERT_EQ(HostElementIsPropertyAvailable(&slab, &grade.guid, &available), NoError);
  EXPECT_FALSE(available);
  EXPECT_EQ(HostElementSetProperties(&slab, &p, 1), APIERR_BADPARS);
  EXPECT_EQ(Host().Db().Find(slab)->rec.header().modiStamp, stamp);
  // Opens the property for this one slab and not for slabs in general; the definition lists the
  // element by its GUID, as the project file test shows.
  ASSERT_EQ(HostPropertyDefinitionMakeAvailable(&slab, &grade.guid), NoError);
  ASSERT_EQ(HostElementIsPropertyAvailable(&slab, &grade.guid, &available), NoError);
  EXPECT_TRUE(available);
  // The very record that was refused before is accepted now.
  EXPECT_EQ(HostElementSetProperties(&slab, &p, 1), NoError);

  // A record without valueUsed gives the element back the default.
  p.valueUsed = 0;
  // The text still holds 'C' here, but with the flag at 0 it is ignored and the wall's own value
  // is dropped; reading it again gives 'D'.
  ASSERT_EQ(HostElementSetProperties(&wall, &p, 1), NoError);
  ASSERT_EQ(HostElementGetPropertyValue(&wall, &grade.guid, &p), NoError);
  EXPECT_EQ(p.text[0], u'D');
  API_Guid unknown = NewId();
  EXPECT_EQ(HostElementGetPropertyValue(&wall, &unknown, &p), APIERR_BADID);
  HostPropertyDefinition def{};
  ASSERT_EQ(HostPropertyDefinitionGet(&grade.guid, &def), NoError);
  EXPECT_EQ(std::u16string(def.name), u"Grade");
  EXPECT_EQ(HostPropertyDefinitionGet(&unknown, &def), APIERR_BADID);
  EXPECT_EQ(HostElementGetPropertyDefinitions(&wall, 7, &defs), APIERR_BADPARS);
}

TEST_F(PropertiesTest, EverythingRoundTripsThroughTheProjectFile) {
  ASSERT_EQ(HostSolidLinkCreate(&wall, &beam, HostSolidOperation::Intersect, 2), NoError);
  ASSERT_EQ(HostElementLinkCreate(&beam, &slab, 5), NoError);
  ASSERT_EQ(HostElementAddClassification(&beam, &fire.item), NoError);
  API_Property p{};
  p.definition = grade.guid;
  p.valueUsed = 1;
  ASSERT_EQ(HostElementSetProperties(&beam, &p, 1), NoError);
  ASSERT_EQ(HostPropertyDefinitionMakeAvailable(&slab, &grade.guid), NoError);
  // Adds a second database and then makes it the current one, so that the file has to carry both
  // the list and the choice.
  const HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), const_cast<HostDatabaseInfo*>(&section), nullptr, nullptr), NoError);

  const std::string a = Test().Root() + "a.spproj", b = Test().Root() + "b.spproj";
  ASSERT_EQ(Host().SaveProject(a), NoError);
  // A separate host, so nothing found in it can be left over from the one that saved.
  SpHost::Host other;
  std::string error;
  ASSERT_EQ(other.LoadProject(a, &error), NoError) << error;
  ASSERT_EQ(other.SaveProject(b), NoError);
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  // Saving the loaded project must give the same bytes, which reveals anything lost or reordered
  // while loading. Something never written would be missing from both files, so the stored
  // contents are also checked one by one below. Comparing inside EXPECT_TRUE keeps a failure from
  // printing both files.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(fa), {}) == std::string(std::istreambuf_iterator<char>(fb), {}));

  const SpHost::Model& y = other.Db();
  ASSERT_EQ(y.Links().solidLinks.size(), 1u);
  EXPECT_EQ(y.Links().solidLinks[0].operation, HostSolidOperation::Intersect);
  ASSERT_EQ(y.Links().elemLinks.size(), 1u);
  EXPECT_EQ(y.Links().elemLinks[0].value, 5u);
  EXPECT_EQ(y.Find(beam)->classes().size(), 1u);
  EXPECT_EQ(y.Find(beam)->props().size(), 1u);
  ASSERT_EQ(y.Links().propertyDefs.size(), 1u);
  // The permission given to the single slab is part of the definition and travels with it.
  EXPECT_EQ(y.Links().propertyDefs[0].alsoFor, std::vector<API_Guid>{slab});
  EXPECT_EQ(y.Links().classItems.size(), 3u);
  EXPECT_EQ(y.currentDatabase.databaseUnId, section.databaseUnId);
  // The section added above and the one database the model had before it.
  EXPECT_EQ(y.databases.size(), 2u);
}

}  // namespace
