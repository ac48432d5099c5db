// Element lists: filled from types, the selection and GUIDs, without duplicates,
// filtered, section-to-parent, and deleted with layer hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemVisit.hpp"
#include "ParamFixture.hpp"

namespace {

using kl::CElemListHolder;

// The plank project plus two walls (one on layer "Structure"), a section element
// showing the first wall and a second object of the plank part loaded again.
struct Lists : hostlayer::PlankProject {
  API_Guid wall1{}, wall2{}, sect{}, object2{};
  // Both indices belong to parts with the same GUID, so a search by GUID has two answers and a
  // search by index one.
  Int32 libInd2 = 0;
  void SetUp() override {
    hostlayer::PlankProject::SetUp();
    using namespace SpHost;
    wall1 = Test().Create(MakeWall({0, 0}, {5, 0}, 0.2, 2.7));
    Element w = MakeWall({0, 3}, {5, 3}, 0.2, 2.7);
    w.rec.header().layer = 2;
    wall2 = Test().Create(w);
    Element s;
    s.rec.header().typeID = HostElemType::SectElem;
    s.rec.sectElem().parentGuid = wall1;
    s.rec.sectElem().parentType = HostElemType::Wall;
    sect = Test().Create(s);
    libInd2 = Test().AddLibPart(MakeLibPart(HostLibType::Object, u"Plank", hostlayer::kPlankGuid, 1, 0.5));
    object2 = Test().Create(MakeObject(libInd2, {3, 3}, 0.0, 1.0, 0.5));
    // Hooks are registered outside any list and outlive a test. Clearing them before and after
    // each test keeps one test's hook from acting on another's deletions.
    ClearLayerHooksForTest();
  }
  void TearDown() override {
    ClearLayerHooksForTest();
    hostlayer::PlankProject::TearDown();
  }
  static void ClearLayerHooksForTest() { kl::ClearLayerHooks(); }
  // Replaces the layer's flags as a whole; it does not add to them.
  void SetLayerFlags(Int32 layer, Int16 flags) {
    Host().MutableDb().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags = flags;
  }
  Int16 LayerFlags(Int32 layer) { return Host().Db().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags; }
  // Deleted elements stay in the host's database with a mark, so the lookup still finds them. The
  // GUID must be one the host has created.
  bool Alive(const API_Guid& g) { return !Host().Db().Find(g)->deleted; }
};

TEST_F(Lists, NoDuplicatesAndReading) {
  kl::CElemListHolderNoDup list;
  list.keepCopies = true;
  CElemListHolder::CElem* added = nullptr;
  list.AddElemByGuid(0, object, &added);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->libInd, libInd);
  list.AddElemByGuid(0, object, &added);
  // The pointer is reset to null for a duplicate, so it does not keep pointing at the entry from
  // the call before.
  EXPECT_EQ(added, nullptr) << "a duplicate is no error and adds nothing";
  list.AddGuidVector({wall1, wall1, wall2});
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.FindElem(wall2)->type, HostElemType::Wall);
  // There are three ways past the end: GetItem gives null, GetElemPtrX throws with its own name as
  // the text, and GetElem returns an error code.
  EXPECT_EQ(list.GetItem(3), nullptr);
  try {
    list.GetElemPtrX(3);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "CElemListHolder::GetElemPtrX");
  }
  HostElementRecord rec{};
  EXPECT_EQ(list.GetElem(1, rec), NoError);
  EXPECT_EQ(rec.header.guid, wall1);
  EXPECT_EQ(list.GetElem(5, rec), APIERR_BADINDEX);

  CElemListHolder plain;
  plain.AddGuidVector({wall2, wall1, wall1});
  EXPECT_EQ(plain.Count(), 3u);
  // Deleted behind the lists' backs: plain holds only GUIDs and has to ask the host, which now
  // reports the deletion.
  ASSERT_EQ(Host().Delete({wall1}), NoError);
  try {
    plain.GetElemX(1, rec);
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_DELETED);
    EXPECT_EQ(e.elemGuid, wall1);
  }
  EXPECT_EQ(list.GetElem(1, rec), NoError) << "the kept copy is read";
  kl::GuidSet set;
  plain.CollectGuids(set);
  // Three entries but two distinct GUIDs; the deleted wall is still among them, as collecting
  // takes what the list holds.
  EXPECT_EQ(set.size(), 2u);
}

TEST_F(Lists, SortedFind) {
  CElemListHolder list;
  list.AddGuidVector({object, wall1, wall2, sect, object2});
  kl::GuidSet sorted;
  list.CollectGuids(sorted);
  CElemListHolder ordered;
  ordered.AddGuidSet(sorted);
  // The second argument promises that the entries are in GUID order. That holds here because they
  // were added from a sorted set; a list in another order must be searched with false.
  for (const API_Guid& g : sorted) EXPECT_EQ(ordered.FindElem(g, true)->guid, g);
  API_Guid missing{};
  missing.time_low = 1;
  EXPECT_EQ(ordered.FindElem(missing, true), nullptr);
  EXPECT_EQ(ordered.FindElem(missing, false), nullptr);
}

TEST_F(Lists, FillByTypeInTypeOrder) {
  CElemListHolder list;
  ASSERT_EQ(list.Fill(0, 0, true), NoError);
  ASSERT_EQ(list.Count(), 5u);
  Int32 last = 0;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    EXPECT_LE(last, list.GetItem(i)->type);
    last = list.GetItem(i)->type;
  }
  EXPECT_EQ(list.GetItem(0)->guid, wall1);
  // The entry of a section element also remembers the element it shows.
  EXPECT_EQ(list.FindElem(sect)->shownElem, wall1);
  // Filling again replaces the entries: the five from before are gone and only the two objects
  // remain.
  ASSERT_EQ(list.Fill(HostElemType::Object, 0, true), NoError);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.FilledType(), HostElemType::Object);
  ASSERT_EQ(list.Fill(40, 0, true), NoError);
  EXPECT_EQ(list.Count(), 0u);
  // A type without elements counts as a completed fill, so being filled and being empty are
  // separate states. Only the failed fill below leaves the list unfilled.
  EXPECT_TRUE(list.IsFilled());

  list.Clear();
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_NOTMINE, 1);
  EXPECT_EQ(list.Fill(0, 0, true), APIERR_NOTMINE);
  EXPECT_FALSE(list.IsFilled());

  CElemListHolder copy;
  CElemListHolder source;
  // Mixed on purpose: grouping by type puts the walls first as wall2, wall1, then the objects as
  // object2, object.
  source.AddGuidVector({object2, wall2, object, wall1});
  ASSERT_EQ(copy.FillFromList(source, 0, 0, true), NoError);
  ASSERT_EQ(copy.Count(), 4u);
  EXPECT_EQ(copy.GetItem(0)->guid, wall2) << "by type, then in the other list's order";
  EXPECT_EQ(copy.GetItem(2)->guid, object2);
}

// Refuses one element in Filter and cancels another in InitElem, the two points at which a derived
// list can keep an element out.
struct Refusing : CElemListHolder {
  API_Guid refuse{};
  API_Guid cancel{};
  bool Filter(const HostElementRecord& e, GSErrCode& error) override {
    error = e.header.guid == refuse ? APIERR_REFUSEDPAR : NoError;
    return error == NoError;
  }
  GSErrCode InitElem(CElem& entry, const HostElementRecord& e) override {
    return e.header.guid == cancel ? APIERR_CANCEL : CElemListHolder::InitElem(entry, e);
  }
};

TEST_F(Lists, FilterAndInitRefusals) {
  Refusing list;
  list.refuse = wall2;
  list.cancel = wall1;
  HostElementRecord rec{};
  rec.header.guid = wall2;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  // An error set by Filter is handed to the caller of AddElem, whereas a cancel from InitElem,
  // below, drops the element quietly and counts as success.
  EXPECT_EQ(list.AddElem(rec), APIERR_REFUSEDPAR);
  rec.header.guid = wall1;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  EXPECT_EQ(list.AddElem(rec), NoError);
  EXPECT_EQ(list.Count(), 0u);
}

// The lists read elements without zeroing the record first: the host writes all
// of it on a read that succeeds. Every way of adding hands Filter, InitElem and the
// kept copies the bytes a read into a zeroed record gives, whatever the record held
// before (another kind's longer record, stray bytes).
struct Recording : CElemListHolder {
  std::vector<HostElementRecord> seen;
  bool Filter(const HostElementRecord& e, GSErrCode& error) override {
    // Recorded before the base class decides, so a refused element would be seen too.
    seen.push_back(e);
    return CElemListHolder::Filter(e, error);
  }
};

TEST_F(Lists, EveryWayOfAddingSeesTheWholeRecordTheHostReads) {
  const auto zeroedRead = [](const API_Guid& g) {
    HostElementRecord rec{};
    rec.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    return rec;
  };
  // Compares whole records byte by byte, including the parts that an element's own kind does not
  // use.
  const auto same = [](const HostElementRecord& a, const HostElementRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  // The host's side of it: stray bytes in the record read as zeros.
  for (const API_Guid& g : {wall1, wall2, sect, object, object2}) {
    HostElementRecord stray;
    std::memset(&stray, 0xA5, sizeof stray);
    // The header has to be clean before the GUID goes in, because the read takes from it which
    // element is wanted. The stray bytes remain in the rest of the record.
    stray.header = HostElementHeader{};
    stray.header.guid = g;
    ASSERT_EQ(ACAPI_Element_Get(&stray, 0), NoError);
    EXPECT_TRUE(same(stray, zeroedRead(g)));
  }
  Recording filled;
  filled.keepCopies = true;
  ASSERT_EQ(filled.Fill(0, 0, true), NoError);  // walls, then objects, then the section element
  ASSERT_EQ(filled.Count(), 5u);
  ASSERT_EQ(filled.seen.size(), 5u);
  for (std::size_t i = 0; i < filled.Count(); ++i) {
    const API_Guid g = filled.GetItem(i)->guid;
    // The numbering of seen and of the list agrees only because no element is refused.
    EXPECT_TRUE(same(filled.seen[i], zeroedRead(g))) << i;
    EXPECT_TRUE(same(*filled.GetItem(i)->copy, zeroedRead(g))) << i;
  }
  Recording added;
  added.sectionToParent = true;
  // The section element is exchanged for its wall before Filter is called, so Filter never sees
  // the section element itself.
  ASSERT_EQ(added.AddGuidVector({object, sect, wall2}), NoError);
  Host().UserSelect({object2, wall2});
  ASSERT_EQ(added.FillFromSelection(0, false, true, true, false), NoError);
  const API_Guid expected[] = {object, wall1, wall2, object2, wall2};  // the section element as its wall
  // Nothing empties seen between the two calls, so it holds the three added elements followed by
  // the two selected ones.
  ASSERT_EQ(added.seen.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(same(added.seen[i], zeroedRead(expected[i]))) << i;
}

// A walk over the elements without a list reads what a fill lists, in its order,
// and stops where a fill stops.
TEST_F(Lists, VisitingReadsEachElementAFillListsOnceInItsOrder) {
  // Type 0 stands for every type, and 40 has no elements in this project, so the empty walk is
  // covered as well.
  for (const Int32 type : {0, int(HostElemType::Wall), int(HostElemType::Object), 40}) {
    CElemListHolder list;
    ASSERT_EQ(list.Fill(type, 0, true), NoError);
    std::vector<HostElementRecord> seen;
    ASSERT_EQ(kl::VisitElems(type, 0, [&](const HostElementRecord& e) { seen.push_back(e); }), NoError);
    ASSERT_EQ(seen.size(), list.Count()) << type;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // Left uninitialised on purpose: the comparison over the full size holds only if GetElem
      // fills the entire record.
      HostElementRecord listed;
      ASSERT_EQ(list.GetElem(i, listed), NoError);
      EXPECT_EQ(std::memcmp(&seen[i], &listed, sizeof listed), 0) << type << " " << i;
    }
  }
  int visits = 0;
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_NOTMINE, 1);
  EXPECT_EQ(kl::VisitElems(0, 0, [&](const HostElementRecord&) { ++visits; }), APIERR_NOTMINE);
  EXPECT_EQ(visits, 0) << "a failed read ends the walk, as it ends a fill";
}

TEST_F(Lists, SectionToParent) {
  kl::CElemListHolderNoDup list;
  list.sectionToParent = true;
  CElemListHolder::CElem* added = nullptr;
  list.AddElemByGuid(0, sect, &added);
  ASSERT_NE(added, nullptr);
  // The entry stands for the wall, while viaSectElem and sectElem keep the way by which it came
  // into the list.
  EXPECT_EQ(added->guid, wall1);
  EXPECT_TRUE(added->viaSectElem);
  EXPECT_EQ(added->sectElem, sect);
  list.AddElemByGuid(0, wall1, &added);
  EXPECT_EQ(added, nullptr) << "the parent is a duplicate now";
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(Lists, FillFromSelection) {
  CElemListHolder list;
  Host().UserSelect({object, wall1, sect});
  ASSERT_EQ(list.FillFromSelection(HostElemType::Wall, false, true, true, true), NoError);
  // The section element shows a wall but is not one, so it does not pass the type condition as
  // long as sectionToParent is off.
  EXPECT_EQ(list.Count(), 1u);
  list.sectionToParent = true;
  ASSERT_EQ(list.FillFromSelection(HostElemType::Wall, false, true, true, true), NoError);
  // The parent is put in before the type is tested, so the section element now passes. The count
  // is 2, not 3, because the earlier entry was replaced, and this list does not remove duplicates.
  EXPECT_EQ(list.Count(), 2u) << "the wall and, through the section element, the wall again";
  Host().MutableDb().marqueeType = HostSelType::MarqueeHorBox;
  Host().MutableDb().marquee = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}};
  // Only the kind of selection has changed, yet the call succeeds with nothing; the two earlier
  // entries are cleared as well.
  ASSERT_EQ(list.FillFromSelection(0, false, true, true, true), NoError);
  EXPECT_EQ(list.Count(), 0u) << "a marquee is not an element selection";
}

TEST_F(Lists, ObjectListOfOnePart) {
  kl::CAcadObjListHolder planks(hostlayer::kPlankGuid);
  // Of the two loaded copies the first one is the main index.
  EXPECT_EQ(planks.MainLibInd(), libInd);
  planks.AddGuidVector({object, wall1, object2});
  EXPECT_EQ(planks.Count(), 2u) << "both copies of the part";
  API_Guid unknown{};
  unknown.time_low = 0xABC;
  // A GUID without a loaded part gives an empty set of indices, and that must mean "accept
  // nothing", not "no condition".
  kl::CAcadObjListHolder none(unknown);
  none.AddGuidVector({object, object2});
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_TRUE(none.LibIndices().empty());
}

TEST_F(Lists, DeleteShowsHiddenLayerOnlyForTheDeletion) {
  SetLayerFlags(2, HostLayerFlag::Hidden);
  CElemListHolder list;
  list.AddGuidVector({wall2, object});
  EXPECT_EQ(list.DeleteElems(), NoError);
  EXPECT_FALSE(Alive(wall2));
  EXPECT_FALSE(Alive(object));
  EXPECT_EQ(LayerFlags(2), HostLayerFlag::Hidden) << "visibility as it was";
  // After a complete deletion the list is emptied, so it holds no GUIDs of deleted elements.
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(Lists, DeleteReportsElementsOnLockedLayers) {
  SetLayerFlags(2, HostLayerFlag::Locked);
  CElemListHolder list;
  // The locked element comes first, so the two deletions after it show that the error does not
  // stop the rest.
  list.AddGuidVector({wall2, object, wall1});
  EXPECT_EQ(list.DeleteElems(), APIERR_LOCKEDLAY);
  EXPECT_TRUE(Alive(wall2));
  EXPECT_FALSE(Alive(object));
  EXPECT_FALSE(Alive(wall1));
  ASSERT_EQ(list.Count(), 1u) << "the list keeps what was left in place";
  EXPECT_EQ(list.GetItem(0)->guid, wall2);
}

// The hook is a plain function without state of its own, so the test passes it the host through
// this pointer. It must be set before a deletion can call the hook.
SpHost::Host* gHookHost = nullptr;
bool UnlockingHook(const HostElementRecord& e) {
  gHookHost->MutableDb().FindAttribute(HostAttrType::Layer, e.header.layer)->rec.header.flags = 0;
  // Returning true accepts the layer. The hook has cleared its flags by then, so the deletion goes
  // through where a locked layer would otherwise be reported.
  return true;
}

TEST_F(Lists, LayerHookAcceptsALockedLayer) {
  SetLayerFlags(2, HostLayerFlag::Locked);
  gHookHost = &Host();
  kl::RegisterLayerHook(&UnlockingHook);
  CElemListHolder list;
  list.AddGuidVector({wall2});
  EXPECT_EQ(list.DeleteElems(), NoError);
  EXPECT_FALSE(Alive(wall2));
}

TEST_F(Lists, RefusedDeletionKeepsTheList) {
  {
    CElemListHolder list;
    list.AddGuidVector({wall1, object});
    // Only one deletion is refused. The list keeps both entries, so the second attempt, made by
    // its destructor, can succeed.
    Host().FailFunction(HostAPI::Slot::HostElementDelete, APIERR_REFUSEDCMD, 1);
    EXPECT_EQ(list.DeleteElems(), APIERR_REFUSEDCMD);
    EXPECT_EQ(list.Count(), 2u);
    // Set only after the refused attempt; the end of this block then destroys the list and deletes
    // the elements it still holds.
    list.deleteOnDestruction = true;
  }
  EXPECT_FALSE(Alive(wall1)) << "deleted when the list ended";
  EXPECT_FALSE(Alive(object));
}

}  // namespace
