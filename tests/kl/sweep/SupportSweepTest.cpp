// The support library's commands under the fault sweep: each host call and each
// allocation failing in turn leaves the model as it was or complete, and the
// failure is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlHost/Roofs.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "SweepProject.hpp"

namespace {

using sweep::SweepProject;
using SupportSweep = SweepProject;

// Reads inside a swept command may fail: the failure is the command's to report.
HostElementRecord Read(const API_Guid& g) {
  HostElementRecord r{};
  kl::GetElemByGuidX(0, g, r);
  return r;
}

// A dispatcher that counts what it reports, and a listener that notes the database
// current when it is called (an unreadable one fails the listener: reported too).
struct CountingNotify : kl::CAcadElemNotify {
  explicit CountingNotify(Int32 options) : kl::CAcadElemNotify(options) {}
  void ReportException(const std::exception&) override { ++reports; }
  int reports = 0;
};
struct DatabaseSeen : kl::IAcadElemNotifyEvents {
  void OnElemChanged(const HostElementRecord& e, const kl::ElemEventContext&) override {
    Note("changed " + std::to_string(e.header.typeID));
  }
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override { Note("selection"); }
  void Note(const std::string& what) {
    HostDatabaseInfo db{};
    const GSErrCode err = HostDatabase_GetCurrent(&db);
    if (err != NoError) kl::ThrowAcadException(err, "listener");
    seen += what + " in database " + std::to_string(db.typeID) + "; ";
  }
  std::string seen;
};

std::string Listed(const kl::CElemListHolder& list) {
  std::string text;
  for (size_t i = 0; i < list.Count(); ++i) text += GS::Guid(list.GetItem(i)->guid).ToString() + " ";
  return text;
}

TEST_F(SupportSweep, CopyingAWallWithItsOpeningsLinksAndCuts) {
  const SpTest::SweepReport report = Sweep([&] {
    HostElementRecord rec = Read(wall);
    return kl::DuplicateElem(rec);
  });
  EXPECT_GT(report.failures, 0u);
}

TEST_F(SupportSweep, CopyingClassificationsAndProperties) {
  Sweep([&] { return kl::CopyElemClassAndProps(column, wall); });
}

TEST_F(SupportSweep, CopyingTheElementsHangingOnAnother) {
  constexpr Int32 kHanging = 74;
  for (int i = 0; i < 2; ++i) {
    SpHost::Element e;
    e.rec.header().typeID = kHanging;
    e.rec.child().owner = wall;
    Test().Create(e);
  }
  Sweep([&](std::string& result) {
    kl::CElemListHolder copies;
    const GSErrCode err = kl::CopyConnectedElems(column, wall, copies);
    result = std::to_string(copies.Count()) + " copies";
    return err;
  });
}

TEST_F(SupportSweep, DeletingAListWithAHiddenLayer) {
  Sweep([&] {
    kl::CElemListHolder list;
    const GSErrCode err = list.AddGuidVector({hiddenWall, plank1, column});
    return err != NoError ? err : list.DeleteElems();
  });
}

TEST_F(SupportSweep, DeletingOneElementOnAHiddenLayer) {
  Sweep([&] { return kl::DeleteElemShowLayer(Read(hiddenWall).header); });
}

TEST_F(SupportSweep, ListingElementsFromGuids) {
  Sweep([&](std::string& result) {
    kl::CElemListHolderNoDup list;
    kl::GuidSet guids = {wall, window, plank1, hiddenWall};
    const GSErrCode err = list.AddGuidSet(guids);
    result = Listed(list);
    return err;
  });
}

TEST_F(SupportSweep, ListingTheSelectionAndAType) {
  Host().UserSelect({wall, plank1, column});
  Sweep([&](std::string& result) {
    kl::CElemListHolder list;
    const GSErrCode err = list.FillFromSelection(0, false, true, true, true);
    result = Listed(list);
    return err;
  });
  Sweep([&](std::string& result) {
    kl::CElemListHolder list;
    const GSErrCode err = list.Fill(HostElemType::Wall, 0, true);
    result = Listed(list);
    return err;
  });
}

TEST_F(SupportSweep, ListingATypeOnTheFloorPlanWhileASectionIsCurrent) {
  HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &section, nullptr, nullptr), NoError);
  Sweep([&](std::string& result) {
    kl::CElemListHolder list;
    const GSErrCode err = list.Fill(HostElemType::Wall, 0, true);
    result = Listed(list);
    return err;
  });
}

TEST_F(SupportSweep, ClosingAParameterHandlerOfAGroupedObject) {
  Sweep([&] {
    kl::CParamHandler h;
    if (!h.OpenElem(Read(plank1), true, false)) return false;
    h.SetNum("iLength", 3.5);
    return h.Close();
  });
}

TEST_F(SupportSweep, ClosingAParameterHandlerWithAGivenRecord) {
  Sweep([&] {
    kl::CParamHandler h;
    HostElementRecord rec = Read(plank2);
    if (!h.OpenElem(rec, true, false)) return false;
    h.SetStr("iName", "Plank 2");
    rec.object.angle = 0.5;
    HostElementMask mask{};
    std::memset(&mask.object.angle, 0xFF, sizeof mask.object.angle);
    return h.Close(&rec, &mask);
  });
}

TEST_F(SupportSweep, GroupingUnderAParent) {
  const API_Guid a = wall, b = column;
  Sweep([&] {
    kl::CAcadElemGroup g;
    g.group = group;
    g.AddElem(Read(a));
    g.AddElem(Read(b));
    return g.Create(true);
  });
  Sweep([&] {
    kl::CAcadElemGroup g;
    g.AddElem(Read(a));
    g.AddElem(Read(b));
    return g.Create(false);
  });
}

TEST_F(SupportSweep, LiftingAndRestoringRoofs) {
  struct Handler : kl::CAcadLiftRoofHandler {
    void Report(int, const char*) override {}
  };
  Sweep([&] {
    Handler h;
    API_Guid failed{};
    GSErrCode err = h.LiftRoofs(0.4, failed, nullptr);
    if (err == NoError) err = h.RestoreLevels();
    return err;
  });
}

TEST_F(SupportSweep, ReadingRoofPlanes) {
  Sweep([&](std::string& result) {
    kl::CAcadRoofHolder holder;
    holder.AddRoof(Read(roof));
    holder.AddRoof(Read(hip));
    result = std::to_string(holder.roofs.size()) + " planes";
  });
}

TEST_F(SupportSweep, ChunkStoreReadModifyWriteOnAnElement) {
  kl::CAcadChunkStore store;
  store.SetChunk("AAA1", 3, 1, "abc");
  store.SetChunk("BBB2", 9, 1, "123456789");
  store.SetChunk("CCC3", 1, 1, "z");
  ASSERT_EQ(Command([&] { return store.WriteToElem(Rec(wall).header, false); }), NoError);
  Sweep([&] {
    kl::CAcadChunkStore s;
    const HostElementHeader head = Read(wall).header;
    GSErrCode err = s.ReadFromElem(head, true);
    if (err != NoError) return err;
    s.SetChunk("BBB2", 2, 2, "xy");
    return s.WriteToElem(head, true);
  });
}

TEST_F(SupportSweep, ChunkStoreReadModifyWriteInTheProject) {
  kl::CAcadChunkStore store;
  store.SetChunk("AAA1", 3, 1, "abc");
  store.SetChunk("BBB2", 9, 1, "123456789");
  ASSERT_EQ(Command([&] { return store.WriteToProject(); }), NoError);
  Sweep([&] {
    kl::CAcadChunkStore s;
    GSErrCode err = s.ReadFromProject();
    if (err != NoError) return err;
    s.SetChunk("DDD4", 4, 1, "more");
    return s.WriteToProject();
  });
}

// An element event while the 3D window is current reaches the listeners on the
// floor plan, or not at all with the failure reported; the 3D window comes back.
TEST_F(SupportSweep, AnElementEventFromThe3DWindowIsReadOnTheFloorPlan) {
  HostDatabaseInfo threeD{};
  threeD.typeID = HostDatabaseType::ThreeD;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &threeD, nullptr, nullptr), NoError);
  CountingNotify notify(0);
  DatabaseSeen listener;
  notify.AddListener(&listener);
  Sweep([&](std::string& result) {
    notify.reports = 0;
    listener.seen.clear();
    HostElementEvent event{};
    event.notifID = HostEvent::Changed;
    event.elemHead.typeID = HostElemType::Column;
    event.elemHead.guid = column;
    kl::CAcadElemNotify::OnHostElemEvent(&event);
    result = listener.seen;
    return notify.reports == 0;
  });
}

// A selection change seen in a section compares the selected elements' stamps on
// the floor plan: the same selection twice is one change, whatever fails.
TEST_F(SupportSweep, ASelectionChangeInASectionIsComparedOnTheFloorPlan) {
  Host().UserSelect({plank1, column});
  HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &section, nullptr, nullptr), NoError);
  Sweep([&](std::string& result) {
    CountingNotify notify(kl::CAcadElemNotify::kOptDetectChanges);
    DatabaseSeen listener;
    notify.AddListener(&listener);
    notify.DispatchSelectionChange(nullptr, nullptr);
    notify.DispatchSelectionChange(nullptr, nullptr);
    result = listener.seen;
    return notify.reports == 0;
  });
}

// A column's outline is its shape; a shape that cannot be read fails the outline
// instead of giving the column's bounds.
TEST_F(SupportSweep, AColumnsOutlineFromItsShape) {
  // Turned, so that its bounds are not its shape.
  SpHost::Element turned = SpHost::MakeColumn({8, 3}, 0.3, 0.3, 2.7);
  turned.rec.column().axisRotationAngle = 0.5;
  const API_Guid turnedColumn = Test().Create(turned);
  Sweep([&](std::string& result) {
    CklgeoPoly poly;
    HostElementRecord head{};
    head.header.typeID = HostElemType::Column;
    head.header.guid = turnedColumn;
    const bool ok = kl::FromElemMemo(poly, &head, true, false);
    double area = 0;
    poly.GetArea(area);
    result = std::to_string(area);
    return ok;
  });
}

// The selection as the host holds it, read without a host call, in GUID order.
std::string SelectionText(SpHost::Host& host) {
  std::vector<std::string> guids;
  for (const API_Guid& g : host.MutableDb().selection) guids.push_back(GS::Guid(g).ToString());
  std::sort(guids.begin(), guids.end());
  std::string text;
  for (const std::string& g : guids) text += g + " ";
  return text;
}

// Showing elements in the 3D window selects them on the floor plan and puts the
// earlier selection back. A selection that could not be read, an element of it
// that could not be read again or a selection the host would not empty passed as
// success with the user's selection lost or changed: whatever fails, the selection
// and the current view end as they were, or the call says it failed.
TEST_F(SupportSweep, ShowingIn3DNeverLosesTheEarlierSelection) {
  Host().UserSelect({plank1});
  AllowUnansweredPrompts();
  Sweep([&](std::string& result) {
    kl::CAcadElemSelect select(0, kl::CAcadElemSelect::kSilent);
    if (!select.AddElemByGuid(column)) return false;
    const bool ok = select.ShowIn3D();
    result = SelectionText(Host());
    return ok;
  });
}

// Selecting in the 3D window switches there and back, or fails whole.
TEST_F(SupportSweep, SelectingIn3DSwitchesBackOrFails) {
  AllowUnansweredPrompts();
  Sweep([&](std::string& result) {
    kl::CAcadElemSelect select(0, kl::CAcadElemSelect::kSilent | kl::CAcadElemSelect::kClearSelection);
    if (!select.AddElemByGuid(column)) return false;
    const bool ok = select.DoSelect(kl::CAcadElemSelect::k3DWindow);
    result = SelectionText(Host());
    return ok;
  });
}

}  // namespace
