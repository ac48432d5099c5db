// The user's edits: one command and one batch each, an event per element and step
// with the state before the step, copies by drag and by paste, the edit's
// transformation record during its batch only, and observing of attached elements.
#include <cmath>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// One delivered event with the host's answers at that moment. They are taken during the event
// because the same questions fail once the delivery is over. `previous` and `edit` mean something
// only when the error code beside them is NoError.
struct Heard {
  Int32 code;
  API_Guid guid;
  GSErrCode previousErr;
  HostElementRecord previous;
  GSErrCode editErr;  // HostNotifyGetBatchRecord during the event
  HostEditTransformation edit;
  UInt64 previousStamp = 0;  // HostNotifyGetPreviousParamsStamp during the event
  UInt64 stamp = 0;          // HostElementGetParamsStamp of the element then
};
std::vector<Heard> gHeard;
// While set, OnNew attaches the observer to each new element, so later edits of it are heard. A
// test that wants an element left unattached must clear this before it creates the element.
bool gAttachNew = true;

Heard Listen(const HostElementEvent* ev) {
  Heard h{ev->notifID, ev->elemHead.guid, 0, {}, 0, {}};
  // Element events have positive codes. A batch's begin and end have no earlier element, so they
  // get an error without the host being asked; the transformation record is asked for in both
  // cases.
  h.previousErr = ev->notifID > 0 ? HostNotifyGetPreviousElement(&h.previous, nullptr, 0, 0) : APIERR_GENERAL;
  h.editErr = HostNotifyGetBatchRecord(&h.edit);
  if (ev->notifID > 0) {
    HostNotifyGetPreviousParamsStamp(&h.previousStamp);
    HostElementGetParamsStamp(&ev->elemHead.guid, &h.stamp);
  }
  return h;
}

// Records the event first, then attaches the element if it is new. A copied element arrives with
// another code and is not attached here.
GSErrCode OnNew(const HostElementEvent* ev) {
  gHeard.push_back(Listen(ev));
  if (gAttachNew && ev->notifID == HostEvent::New) HostElementAttachObserver(&ev->elemHead.guid, 0);
  return NoError;
}
GSErrCode OnObserved(const HostElementEvent* ev) {
  gHeard.push_back(Listen(ev));
  return NoError;
}

struct UserEditTest : SpTest::HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    // These globals and the registered handlers are set again for each test, since a test may
    // switch attaching off or put in another observer.
    gHeard.clear();
    gAttachNew = true;
    ASSERT_EQ(HostNotifyNewElements(nullptr, &OnNew), NoError);
    ASSERT_EQ(HostNotifyElementObserver(&OnObserved), NoError);
    // The part has a number, a text and an array parameter, so that edits of each kind can be
    // tried. Its array starts as one row of three zeros.
    part = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Plank", GS::Guid::Parse("5C3E0000-0000-4000-8000-000000000101"), 1.0, 0.1,
        {SpHost::NumberParam("A", HostParType::Length, 1.0), SpHost::NumberParam("B", HostParType::Length, 0.1),
         SpHost::NumberParam("iEndX", HostParType::Length, 1.0), SpHost::TextParam("iMatId", u"C24"),
         SpHost::NumberArrayParam("iMc", HostParType::RealNum, 1, 3, {0, 0, 0})}));
  }

  // Places the part with a small data block, by which a test can see whether copies take user data
  // along. The events of the creation are cleared at the end, so a test starts counting from its
  // own first edit; with gAttachNew set, the element is already attached by then.
  API_Guid Object(API_Coord pos, double angle = 0.0) {
    SpHost::Element e = SpHost::MakeObject(part, pos, angle, 1.0, 0.1);
    SpHost::DataBlock block;
    block.version = 2;
    block.bytes = {'S', 'R', 'C', '1'};
    e.userData()["Sparvik"] = block;
    const API_Guid g = Test().Create(e);
    gHeard.clear();
    return g;
  }
  // Gives the host's own element, not a copy, and requires that the guid can be found. The tests
  // call it again after an edit to read the new state.
  const SpHost::Element& Get(const API_Guid& g) { return *Host().Db().Find(g); }
  std::vector<Int32> Codes() const {
    std::vector<Int32> c;
    for (const Heard& h : gHeard) c.push_back(h.code);
    return c;
  }
  Int32 part = 0;
};

constexpr Int32 kBegin = HostEvent::BatchBegin, kEnd = HostEvent::BatchEnd;

TEST_F(UserEditTest, MoveIsOneStepAndOneBatchWithTheEarlierStateAndItsDrag) {
  const API_Guid a = Object({1, 2});
  const size_t depth = Host().UndoDepth();
  ASSERT_EQ(Host().UserMove({a, a}, {0.5, -1.0, 0.25}), NoError) << "named twice, moved once";
  EXPECT_EQ(Host().UndoDepth(), depth + 1);
  // The begin is entry 0, so the element's own event is entry 1; many tests below index the list
  // in this way.
  ASSERT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Changed, kEnd}));
  const Heard& h = gHeard[1];
  EXPECT_EQ(h.guid, a);
  ASSERT_EQ(h.previousErr, NoError);
  EXPECT_DOUBLE_EQ(h.previous.object.pos.x, 1.0);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 1.5);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.y, 1.0);
  // The offset's z goes into the object's level, not into its position.
  EXPECT_DOUBLE_EQ(Get(a).rec.object().level, 0.25);
  // The record is there at the batch's begin, its events and its end.
  for (const Heard& each : gHeard) {
    ASSERT_EQ(each.editErr, NoError);
    EXPECT_EQ(each.edit.typeID, HostSel("DRAG"));
    EXPECT_EQ(each.edit.withCopy, 0);
    EXPECT_DOUBLE_EQ(each.edit.offset.y, -1.0);
  }
  HostEditTransformation none{};
  // UserMove has returned, so its batch is over. A null pointer is refused with a different code,
  // even outside a delivery.
  EXPECT_EQ(HostNotifyGetBatchRecord(&none), APIERR_GENERAL) << "no edit's batch is delivered now";
  EXPECT_EQ(HostNotifyGetBatchRecord(nullptr), APIERR_BADPARS);

  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 1.0);
}

TEST_F(UserEditTest, AnEditOfTwoStepsGivesOneEventPerStepEachWithTheStateBeforeIt) {
  const API_Guid a = Object({0, 0});
  SpHost::EditStep move;
  move.kind = SpHost::EditStep::Move;
  move.guids = {a};
  move.offset = {2, 0, 0};
  SpHost::EditStep stretch;
  stretch.kind = SpHost::EditStep::Edit;
  stretch.guids = {a};
  stretch.params = {SpHost::NumberParam("iEndX", HostParType::Length, 1.4)};
  // The size is given beside the parameter. Afterwards the object's xRatio and its parameters A
  // and iEndX must all read 1.4.
  stretch.a = 1.4;
  const size_t depth = Host().UndoDepth();
  ASSERT_EQ(Host().UserEdit("Stretch", {move, stretch}), NoError);
  EXPECT_EQ(Host().UndoDepth(), depth + 1) << "one undo step";
  // The element is touched by both steps, and its two changes are not merged into one event.
  ASSERT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Changed, HostEvent::Changed, kEnd}));
  EXPECT_DOUBLE_EQ(gHeard[1].previous.object.pos.x, 0.0) << "the first event holds the state before the move";
  EXPECT_DOUBLE_EQ(gHeard[2].previous.object.pos.x, 2.0) << "the second the state before the stretch";
  EXPECT_DOUBLE_EQ(gHeard[2].previous.object.xRatio, 1.0);
  EXPECT_EQ(gHeard[2].edit.typeID, HostSel("DRAG")) << "the batch reports the edit's first transformation";
  const SpHost::Element& now = Get(a);
  EXPECT_DOUBLE_EQ(now.rec.object().xRatio, 1.4);
  for (const SpHost::Param& p : now.memo().params) {
    if (p.Name() == "iEndX" || p.Name() == "A") {
      EXPECT_DOUBLE_EQ(p.rec.value.real, 1.4) << p.Name();
    }
  }

  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 0.0);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().xRatio, 1.0);
}

// A parameter list's stamp tells an add-on whether an edit wrote the list without
// comparing it: a move keeps it, a parameter edit gives a new one, undo the old one.
TEST_F(UserEditTest, ParameterStampsTellWhetherAnEditWroteTheList) {
  const API_Guid a = Object({0, 0});
  UInt64 placed = 0;
  ASSERT_EQ(HostElementGetParamsStamp(&a, &placed), NoError);
  EXPECT_NE(placed, 0u);
  ASSERT_EQ(Host().UserMove({a}, {1, 0, 0}), NoError);
  // Begin, change and end; asserted because entry 1 is read next.
  ASSERT_EQ(gHeard.size(), 3u);
  EXPECT_EQ(gHeard[1].previousStamp, placed);
  EXPECT_EQ(gHeard[1].stamp, placed) << "a move leaves the list as it was";

  gHeard.clear();
  SpHost::EditStep stretch;
  stretch.kind = SpHost::EditStep::Edit;
  stretch.guids = {a};
  stretch.params = {SpHost::NumberParam("iEndX", HostParType::Length, 1.4)};
  stretch.a = 1.4;
  ASSERT_EQ(Host().UserEdit("Stretch", {stretch}), NoError);
  ASSERT_EQ(gHeard.size(), 3u);
  EXPECT_EQ(gHeard[1].previousStamp, placed);
  EXPECT_NE(gHeard[1].stamp, placed) << "the edit wrote the list";
  UInt64 now = 0;
  // The stamp read after the edit equals the one heard during it: the list was already written
  // when the event was delivered.
  ASSERT_EQ(HostElementGetParamsStamp(&a, &now), NoError);
  EXPECT_EQ(now, gHeard[1].stamp);

  ASSERT_EQ(Host().Undo(), NoError);
  // The old stamp comes back, not a third one, so an add-on that remembers stamps can recognise a
  // list it has already read.
  ASSERT_EQ(HostElementGetParamsStamp(&a, &now), NoError);
  EXPECT_EQ(now, placed) << "undo brings the list back, and its stamp";

  // Outside a delivery, and wrong calls.
  UInt64 stamp = 0;
  // Without an event there is no earlier state to report. A null pointer gives APIERR_BADPARS
  // instead, so wrong use can be told from a wrong moment.
  EXPECT_EQ(HostNotifyGetPreviousParamsStamp(&stamp), APIERR_GENERAL);
  EXPECT_EQ(HostNotifyGetPreviousParamsStamp(nullptr), APIERR_BADPARS);
  EXPECT_EQ(HostElementGetParamsStamp(&a, nullptr), APIERR_BADPARS);
  API_Guid unknown{};
  unknown.time_low = 7;
  EXPECT_EQ(HostElementGetParamsStamp(&unknown, &stamp), APIERR_BADID);

  // The list's own stamp: a copy keeps it, a write gives the written list a new one.
  SpHost::ParamList list = Get(a).memo().params;
  // Copying a list is no write, so both now carry the stamp `placed`, which the undo above brought
  // back.
  const SpHost::ParamList copy = list;
  EXPECT_EQ(copy.Stamp(), list.Stamp());
  // Asking for an entry to write gives this list a new stamp, while the copy keeps the old one.
  list.EditAt(0).rec.value.real = 2.0;
  EXPECT_NE(list.Stamp(), copy.Stamp());
  EXPECT_EQ(copy.Stamp(), placed);
  // A list without entries has stamp 0, which is why the placed element's stamp is checked to be
  // other than 0 above.
  EXPECT_EQ(SpHost::ParamList().Stamp(), 0u);
}

TEST_F(UserEditTest, ParameterEditsSetArraysAndTextsAndRefuseWhatThePartLacks) {
  const API_Guid a = Object({0, 0});
  // The array grows from 1 x 3 to 2 x 3, so an edit may change an array's dimensions as well as
  // its numbers.
  ASSERT_EQ(Host().UserSetParams(a, {SpHost::NumberArrayParam("iMc", HostParType::RealNum, 2, 3, {1, 2, 3, 4, 5, 6}),
                                     SpHost::TextParam("iMatId", u"GL30")}),
            NoError);
  EXPECT_EQ(gHeard[1].edit.typeID, HostSel("GENE"));
  for (const SpHost::Param& p : Get(a).memo().params) {
    if (p.Name() == "iMc") {
      EXPECT_EQ(p.numbers, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    }
    if (p.Name() == "iMatId") {
      EXPECT_EQ(std::u16string(p.rec.value.uStr), u"GL30");
    }
  }
  // Taken after the successful edit, so that the two refused ones below can be shown to add no
  // step.
  const size_t depth = Host().UndoDepth();
  gHeard.clear();
  EXPECT_EQ(Host().UserSetParams(a, {SpHost::NumberParam("iNoSuch", HostParType::Length, 1)}), APIERR_BADPARS);
  EXPECT_EQ(Host().UserSetParams(a, {SpHost::NumberParam("iMatId", HostParType::Length, 1)}), APIERR_BADPARS)
      << "a number for a text parameter";
  EXPECT_EQ(Host().UndoDepth(), depth);
  EXPECT_TRUE(gHeard.empty()) << "a refused edit delivers nothing";
}

TEST_F(UserEditTest, DragCopyIsCopiedWithItsSourceAndPasteIsPlainlyNew) {
  const API_Guid a = Object({1, 1});
  std::vector<API_Guid> dragged;
  ASSERT_EQ(Host().UserDragCopy({a}, {3, 0, 0}, &dragged), NoError);
  ASSERT_EQ(dragged.size(), 1u);
  ASSERT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Copied, kEnd}));
  EXPECT_EQ(gHeard[1].guid, dragged[0]);
  ASSERT_EQ(gHeard[1].previousErr, NoError);
  EXPECT_EQ(gHeard[1].previous.header.guid, a) << "the source reads as the earlier element";
  EXPECT_EQ(gHeard[1].edit.typeID, HostSel("DRAG"));
  EXPECT_EQ(gHeard[1].edit.withCopy, 1);
  const SpHost::Element& copy = Get(dragged[0]);
  // The copy has a guid of its own, though its events name the source as the earlier element.
  EXPECT_NE(copy.rec.header().guid, a);
  EXPECT_DOUBLE_EQ(copy.rec.object().pos.x, 4.0);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 1.0) << "the source stays";
  ASSERT_EQ(copy.userData().count("Sparvik"), 1u) << "the copy keeps the source's data block";
  EXPECT_EQ(copy.userData().at("Sparvik").bytes, (std::vector<char>{'S', 'R', 'C', '1'}));
  EXPECT_EQ(copy.userData().at("Sparvik").version, 2);

  gHeard.clear();
  std::vector<API_Guid> pasted;
  // Pastes the original again, not the dragged copy: y is 1 + 5 = 6.
  ASSERT_EQ(Host().UserPaste({a}, {0, 5, 0}, &pasted), NoError);
  ASSERT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::New, kEnd}));
  EXPECT_EQ(gHeard[1].previousErr, APIERR_NOTSUPPORTED) << "a pasted element has no earlier element";
  EXPECT_EQ(gHeard[1].editErr, APIERR_GENERAL) << "a paste is no transformation";
  EXPECT_DOUBLE_EQ(Get(pasted[0]).rec.object().pos.y, 6.0);
  EXPECT_EQ(Get(pasted[0]).userData().at("Sparvik").bytes, (std::vector<char>{'S', 'R', 'C', '1'}));

  ASSERT_EQ(Host().Undo(), NoError);
  // After the undo the element may be missing or still be there marked as deleted; either counts
  // as gone.
  const SpHost::Element* gone = Host().Db().Find(pasted[0]);
  EXPECT_TRUE(gone == nullptr || gone->deleted) << "undo takes the paste away";
}

TEST_F(UserEditTest, CopiesOfWallsTakeTheirOpeningsAndCopiesOfColumnsGetNewSegments) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const Int32 win = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Window, u"Window", GS::Guid::Parse("5C3E0000-0000-4000-8000-000000000102"), 1, 1));
  const API_Guid window = Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, win, 2.0, 1.2, 1.4, 0.9));
  const API_Guid column = Test().Create(SpHost::MakeColumn({8, 0}, 0.2, 0.2, 2.7));
  gHeard.clear();
  std::vector<API_Guid> made;
  // The new guids come in the order of the sources, so made[0] is the wall, made[1] the window and
  // made[2] the column.
  ASSERT_EQ(Host().UserDragCopy({wall, window, column}, {0, 4, 0}, &made), NoError);
  ASSERT_EQ(made.size(), 3u);
  const SpHost::Element& wallCopy = Get(made[0]);
  EXPECT_DOUBLE_EQ(wallCopy.rec.wall().begC.y, 4.0);
  // The copied window must hang on the copied wall, and the original wall must keep its own window
  // alone.
  ASSERT_EQ(Host().Db().OpeningsOf(made[0]).size(), 1u);
  EXPECT_EQ(Host().Db().OpeningsOf(made[0])[0], made[1]);
  EXPECT_EQ(Host().Db().OpeningsOf(wall), (std::vector<API_Guid>{window}));
  const SpHost::Element& columnCopy = Get(made[2]);
  ASSERT_EQ(columnCopy.memo().columnSegments.size(), Get(column).memo().columnSegments.size());
  // A segment has a guid of its own; a copy that kept it would leave two columns sharing one
  // segment's identity.
  EXPECT_NE(columnCopy.memo().columnSegments[0].seg.guid, Get(column).memo().columnSegments[0].seg.guid);
  EXPECT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Copied, HostEvent::Copied, HostEvent::Copied, kEnd}));

  EXPECT_EQ(Host().UserDragCopy({window}, {1, 0, 0}), APIERR_NOTSUPPORTED) << "a window is copied with its wall";
  gHeard.clear();
  // The wall lies along x, so only the 0.5 counts: 2.0 + 0.5 = 2.5. The 3 across the wall is
  // dropped.
  ASSERT_EQ(Host().UserMove({window}, {0.5, 3, 0}), NoError);
  EXPECT_DOUBLE_EQ(Get(window).rec.opening().objLoc, 2.5) << "a window moved alone slides along its wall";
  // The window's place is measured along its wall, so the moving wall carries it. Applying the
  // offset to the window too would give 3.5.
  ASSERT_EQ(Host().UserMove({wall, window}, {1, 1, 0}), NoError);
  EXPECT_DOUBLE_EQ(Get(window).rec.opening().objLoc, 2.5) << "with its wall it keeps its place on it";
}

TEST_F(UserEditTest, MirrorTogglesTheObjectsFlagAndReflectsPositionAndAngle) {
  const API_Guid a = Object({3, 1}, 0.5);
  // The axis x = 1, along y.
  ASSERT_EQ(Host().UserMirror({a}, {1, 0}, {0, 2}), NoError);
  const HostObjectPart& o = Get(a).rec.object();
  EXPECT_EQ(o.reflected, 1);
  // Mirrored at x = 1, the position 3 becomes 2 * 1 - 3 = -1, while y stays.
  EXPECT_NEAR(o.pos.x, -1.0, 1e-12);
  EXPECT_NEAR(o.pos.y, 1.0, 1e-12);
  // 2 axis + pi - angle, reduced: pi + pi - 0.5.
  EXPECT_NEAR(o.angle, 2 * GS::Pi - 0.5, 1e-12);
  ASSERT_EQ(gHeard[1].editErr, NoError);
  EXPECT_EQ(gHeard[1].edit.typeID, HostSel("MIRR"));
  // The edit was given two points, (1, 0) and (0, 2) as a direction; the record holds the first as
  // the origin and the second cut to length 1.
  EXPECT_DOUBLE_EQ(gHeard[1].edit.origin.x, 1.0);
  EXPECT_DOUBLE_EQ(gHeard[1].edit.direction.y, 1.0) << "a unit direction";
  EXPECT_EQ(gHeard[1].previous.object.reflected, 0);

  // The same mirror again gives the object back.
  ASSERT_EQ(Host().UserMirror({a}, {1, 5}, {0, -1}), NoError);
  EXPECT_EQ(Get(a).rec.object().reflected, 0);
  // The second axis has another point and the opposite direction but is the same line. The
  // position returns as 2 * 1 + 1 = 3, and the angle -pi + pi - (2 pi - 0.5) reduces to 0.5.
  EXPECT_NEAR(Get(a).rec.object().pos.x, 3.0, 1e-12);
  EXPECT_NEAR(Get(a).rec.object().angle, 0.5, 1e-12);
}

// The mirror tool's copy option: mirrored copies reported as copied with their
// source, the batch's mirror marked as copying, the originals left where they are;
// a wall's window goes along into the mirrored wall.
TEST_F(UserEditTest, AMirrorCopyReportsMirroredCopiesWithTheirSources) {
  const API_Guid a = Object({3, 1}, 0.5);
  const API_Guid wall = Test().Create(SpHost::MakeWall({2, 3}, {6, 3}, 0.3, 2.7));
  const Int32 win = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Window, u"Window", GS::Guid::Parse("5C3E0000-0000-4000-8000-000000000103"), 1, 1));
  const API_Guid window = Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, win, 1.0, 1.2, 1.4, 0.9));
  // The wall and the window were created after Object had cleared the list, so their events must
  // go before the copy's are counted.
  gHeard.clear();
  std::vector<API_Guid> made;
  // The axis x = 1, along y.
  ASSERT_EQ(Host().UserMirrorCopy({a, wall, window}, {1, 0}, {0, 2}, &made), NoError);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Copied, HostEvent::Copied, HostEvent::Copied, kEnd}));
  EXPECT_EQ(gHeard[1].guid, made[0]);
  EXPECT_EQ(gHeard[1].previous.header.guid, a) << "the source reads as the earlier element";
  EXPECT_EQ(gHeard[1].edit.typeID, HostSel("MIRR"));
  EXPECT_EQ(gHeard[1].edit.withCopy, 1);
  const HostObjectPart& o = Get(made[0]).rec.object();
  EXPECT_EQ(o.reflected, 1);
  EXPECT_NEAR(o.pos.x, -1.0, 1e-12);
  EXPECT_NEAR(o.angle, 2 * GS::Pi - 0.5, 1e-12);
  EXPECT_EQ(Get(a).rec.object().reflected, 0) << "the original stays";
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 3.0);
  // The wall's ends at x = 2 and x = 6 become 2 - 2 = 0 and 2 - 6 = -4.
  EXPECT_NEAR(Get(made[1]).rec.wall().begC.x, 0.0, 1e-12);
  EXPECT_NEAR(Get(made[1]).rec.wall().endC.x, -4.0, 1e-12);
  // The mirrored window belongs to the mirrored wall, and the original pair stays together.
  EXPECT_EQ(Host().Db().OpeningsOf(made[1]), (std::vector<API_Guid>{made[2]}));
  EXPECT_EQ(Host().Db().OpeningsOf(wall), (std::vector<API_Guid>{window}));
  EXPECT_EQ(Host().UndoNames().back(), "Mirror a Copy");
  gHeard.clear();
  ASSERT_EQ(Host().UserMirror({a}, {1, 0}, {0, 2}), NoError);
  EXPECT_EQ(gHeard[1].edit.withCopy, 0) << "a plain mirror copies nothing";
}

// The plank's own look: its body after the host's mirror is the mirror image of its
// body before, and a rotation turns it whole.
TEST_F(UserEditTest, AMirroredOrTurnedPlankLiesWhereItsImageLies) {
  const Int32 plank = Test().TimberPlankPart();
  // Placed away from the origin and at an angle, so that a wrong sign or a missed turn shows in
  // the box.
  SpHost::Element e = SpHost::MakeObject(plank, {1, 2}, 0.3, 1.0, 0.1);
  e.memo().params.clear();
  e.memo().params = Host().Db().FindLibPart(plank)->params;
  for (SpHost::Param& p : e.memo().params.Edit()) {
    if (p.Name() == "iEndX") p.rec.value.real = 2.5;
    if (p.Name() == "iRotAngle") p.rec.value.real = 0.4;
  }
  const API_Guid g = Test().Create(e);
  // Finds the element again at each call, so each box is that of the current state.
  auto box = [&] {
    API_Box3D b{};
    EXPECT_EQ(HostDatabase_GetElementBox(&Get(g).rec.header(), &b), NoError);
    return b;
  };
  const API_Box3D before = box();
  ASSERT_EQ(Host().UserMirror({g}, {0, 0}, {0, 1}), NoError);  // x -> -x
  const API_Box3D mirrored = box();
  // Negating x swaps the ends of the range: a box from 1 to 3 would lie from -3 to -1. So the new
  // minimum is compared with the old maximum.
  EXPECT_NEAR(mirrored.xMin, -before.xMax, 1e-9);
  EXPECT_NEAR(mirrored.xMax, -before.xMin, 1e-9);
  EXPECT_NEAR(mirrored.yMin, before.yMin, 1e-9);
  EXPECT_NEAR(mirrored.zMax, before.zMax, 1e-9);
  // The mirror is taken back first, so that the turned box can be compared with the same `before`.
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(Host().UserRotate({g}, {0, 0}, GS::Pi), NoError);  // (x, y) -> (-x, -y)
  const API_Box3D turned = box();
  EXPECT_NEAR(turned.xMin, -before.xMax, 1e-9);
  EXPECT_NEAR(turned.yMin, -before.yMax, 1e-9);
}

TEST_F(UserEditTest, RotationTurnsPlacementsAboutTheOrigin) {
  const API_Guid a = Object({2, 0}, 0.25);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  gHeard.clear();
  ASSERT_EQ(Host().UserRotate({a, wall}, {0, 0}, GS::Pi / 2), NoError);
  // A quarter turn about the origin takes (2, 0) to (0, 2) and the wall's end (5, 0) to (0, 5).
  // The object's own angle grows by the same quarter.
  EXPECT_NEAR(Get(a).rec.object().pos.x, 0.0, 1e-12);
  EXPECT_NEAR(Get(a).rec.object().pos.y, 2.0, 1e-12);
  EXPECT_NEAR(Get(a).rec.object().angle, 0.25 + GS::Pi / 2, 1e-12);
  EXPECT_NEAR(Get(wall).rec.wall().endC.y, 5.0, 1e-12);
  ASSERT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Changed, HostEvent::Changed, kEnd}));
  EXPECT_EQ(gHeard[1].edit.typeID, HostSel("ROTZ"));
  EXPECT_DOUBLE_EQ(gHeard[1].edit.angle, GS::Pi / 2);
}

TEST_F(UserEditTest, TheObserverHearsOnlyAttachedElementsAndACopyIsNotAttached) {
  // Must come before the element is created, because attaching happens during the creation's
  // event.
  gAttachNew = false;
  const API_Guid a = Object({0, 0});
  ASSERT_EQ(Host().UserMove({a}, {1, 0, 0}), NoError);
  EXPECT_TRUE(gHeard.empty()) << "not attached: its change is not told";
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_TRUE(gHeard.empty()) << "nor its undo";

  // Attached between the undo and the redo, so the same change that went unheard before is now
  // told.
  ASSERT_EQ(HostElementAttachObserver(&a, 0), NoError);
  ASSERT_EQ(Host().Redo(), NoError);
  EXPECT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::RedoModified, kEnd}));
  EXPECT_EQ(gHeard[1].editErr, APIERR_GENERAL) << "redo is no edit of the user";
  gHeard.clear();

  std::vector<API_Guid> copy;
  ASSERT_EQ(Host().UserDragCopy({a}, {0, 1, 0}, &copy), NoError);
  // Drops what the copying itself delivered, so that the check below speaks of the copy's move
  // alone.
  gHeard.clear();
  ASSERT_EQ(Host().UserMove({copy[0]}, {1, 0, 0}), NoError);
  EXPECT_TRUE(gHeard.empty()) << "a copy is not attached until the add-on attaches it";
  ASSERT_EQ(HostElementAttachObserver(&copy[0], 0), NoError);
  ASSERT_EQ(Host().UserDelete({copy[0], a}), NoError);
  EXPECT_EQ(Codes(), (std::vector<Int32>{kBegin, HostEvent::Deleted, HostEvent::Deleted, kEnd}));
  // The events follow the order of the guids given, so the second deletion is that of `a`, whose
  // earlier state can still be read.
  EXPECT_EQ(gHeard[2].previous.header.guid, a);
  EXPECT_EQ(gHeard[1].editErr, APIERR_GENERAL) << "a deletion carries no transformation";
}

// The add-on's own command run while the user's batch is delivered: its own batch
// has no transformation; the user's is answered again once that batch is over.
std::vector<GSErrCode> gNestedEdit;
// Collects three answers in order: at the end of the user's batch, during the change made by its
// own command, and after that command. Whether the list is empty tells the phases apart, so it
// must be empty when the edit starts.
GSErrCode FollowUp(const HostElementEvent* ev) {
  HostEditTransformation t{};
  // The empty list is also what stops a recursion: the follow-up command ends with a batch end of
  // its own, and by then the first answer is stored.
  if (ev->notifID == HostEvent::BatchEnd && gNestedEdit.empty()) {
    gNestedEdit.push_back(HostNotifyGetBatchRecord(&t));
    ACAPI_CallUndoableCommand("Follow-up", [&] {
      HostElementRecord rec{};
      // The element comes from the user's first change, which the last lines of this function have
      // stored before the batch ends.
      rec.header.guid = gHeard.front().guid;
      ACAPI_Element_Get(&rec, 0);
      HostElementMask mask{};
      rec.object.level = 1.0;
      mask.object.level = 1;
      return HostElementChange(&rec, &mask, nullptr, 0, false);
    });
    gNestedEdit.push_back(HostNotifyGetBatchRecord(&t));
  } else if (ev->notifID == HostEvent::Changed && !gNestedEdit.empty()) {
    gNestedEdit.push_back(HostNotifyGetBatchRecord(&t));
  }
  if (ev->notifID == HostEvent::Changed && gHeard.empty()) gHeard.push_back(Listen(ev));
  return NoError;
}

TEST_F(UserEditTest, TheRecordBelongsToTheUsersBatchNotToACommandRunDuringIt) {
  const API_Guid a = Object({0, 0});
  ASSERT_EQ(HostElementAttachObserver(&a, 0), NoError);
  // Takes the place of OnObserved, so gHeard is now filled by FollowUp. Object has left it empty,
  // which FollowUp needs in order to remember the right element.
  ASSERT_EQ(HostNotifyElementObserver(&FollowUp), NoError);
  gNestedEdit.clear();
  ASSERT_EQ(Host().UserMove({a}, {1, 0, 0}), NoError);
  ASSERT_EQ(gNestedEdit.size(), 3u);
  EXPECT_EQ(gNestedEdit[0], NoError) << "at the end of the user's batch";
  EXPECT_EQ(gNestedEdit[1], APIERR_GENERAL) << "during the follow-up's own batch";
  EXPECT_EQ(gNestedEdit[2], NoError) << "back in the user's batch";
  EXPECT_DOUBLE_EQ(Get(a).rec.object().level, 1.0);
}

TEST_F(UserEditTest, RefusedEditsChangeNothing) {
  const API_Guid a = Object({0, 0});
  const API_Guid b = Object({2, 0});
  const size_t depth = Host().UndoDepth();
  // Only `b` is reserved, so the refused move below shows that one element out of reach stops the
  // whole edit.
  Test().ReserveByOther(b);
  EXPECT_EQ(Host().UserMove({a, b}, {1, 0, 0}), APIERR_NOTMINE);
  EXPECT_EQ(Host().UserDelete({b}), APIERR_NOTMINE);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 0.0) << "all or nothing";
  // Creating the section is an undo step of its own and is one of the two counted at the end.
  const SpHost::Element section = *Host().Db().Find(Test().Create(SpHost::MakeSection({0, 0}, {1, 0}, true)));
  EXPECT_EQ(Host().UserMove({section.rec.header().guid}, {1, 0, 0}), APIERR_NOTSUPPORTED);
  EXPECT_EQ(Host().UserMirror({a}, {0, 0}, {0, 0}), APIERR_BADPARS) << "a mirror needs an axis";
  // A later step's refusal takes the earlier steps back with it.
  SpHost::EditStep move;
  move.kind = SpHost::EditStep::Move;
  move.guids = {a};
  move.offset = {1, 0, 0};
  SpHost::EditStep copy = move;
  copy.kind = SpHost::EditStep::Paste;
  // The step that fails comes last, after a move and a paste that would succeed by themselves, so
  // there is something to take back.
  SpHost::EditStep wrong = move;
  wrong.kind = SpHost::EditStep::Edit;
  wrong.params = {SpHost::NumberParam("iNoSuch", HostParType::Length, 1)};
  gHeard.clear();
  EXPECT_EQ(Host().UserEdit("Stretch", {move, copy, wrong}), APIERR_BADPARS);
  EXPECT_DOUBLE_EQ(Get(a).rec.object().pos.x, 0.0);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Object).size(), 2u) << "no paste is left";
  EXPECT_TRUE(gHeard.empty());
  GSErrCode inside = NoError;
  ASSERT_EQ(Host().Run("Outer",
                       [&](SpHost::Model&) {
                         // The refusal is kept in a variable while the outer command returns
                         // NoError. The command thus counts as successful and leaves its undo
                         // step.
                         inside = Host().UserMove({a}, {1, 0, 0});
                         return NoError;
                       }),
            NoError);
  EXPECT_EQ(inside, APIERR_REFUSEDCMD) << "the user does not edit inside a command";
  EXPECT_EQ(Host().UndoDepth(), depth + 2) << "only the section and the outer command";
}

}  // namespace

namespace {

// Gives the parameter's text as UTF-8. A missing parameter gives "(none)", so it can be told from
// one that is there but empty.
std::string TextOf(const SpHost::Element& e, const char* name) {
  for (const SpHost::Param& p : e.memo().params)
    if (p.Name() == name) return GS::FromUtf16(std::u16string_view(p.rec.value.uStr), CC_UTF8);
  return "(none)";
}

TEST_F(UserEditTest, APartThatDeclaresLastModParHearsWhichParameterTheUserChangedLast) {
  const Int32 layer = Test().ElementLayerPart();
  SpHost::Element e = SpHost::MakeObject(layer, {0, 0}, 0.0, 1.0, 1.0);
  const API_Guid g = Test().Create(e);
  struct Step {
    const char* name;
    std::vector<SpHost::Param> params;
    // Goes into the step's size `a`; it is -1 in the cases that edit no size, and those do not
    // report "A" as their own change.
    double a;
    const char* expected;
  };
  // The cases build on each other and must keep their order. The first sets iXMin to 0.3, so in
  // the second iXMin is named last but does not change, and iXMax is reported. The fourth changes
  // nothing and keeps the "A" of the third.
  const std::vector<Step> steps = {
      {"one parameter", {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)}, -1, "iXMin"},
      {"the last one that changed",
       {SpHost::NumberParam("iXMax", HostParType::Length, 1.5), SpHost::NumberParam("iXMin", HostParType::Length, 0.3)},
       -1, "iXMax"},
      {"a size", {}, 2.0, "A"},
      {"nothing changed", {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)}, -1, "A"},
  };
  for (const Step& s : steps) {
    SpHost::EditStep edit;
    edit.kind = SpHost::EditStep::Edit;
    edit.guids = {g};
    edit.params = s.params;
    edit.a = s.a;
    ASSERT_EQ(Host().UserEdit("Stretch", {edit}), NoError) << s.name;
    EXPECT_EQ(TextOf(Get(g), "iLastModPar"), s.expected) << s.name;
  }
  // A part without the parameter gets none.
  const API_Guid plain = Object({0, 0});
  ASSERT_EQ(Host().UserSetParams(plain, {SpHost::NumberParam("iEndX", HostParType::Length, 2.0)}), NoError);
  EXPECT_EQ(TextOf(Get(plain), "iLastModPar"), "(none)");
}

// A lease reads the element's list where the host keeps it, and keeps what it read:
// an edit, undo and deletion afterwards leave the leased records as they were.
TEST_F(UserEditTest, LeasedParametersStayAsTheyWereLeased) {
  const API_Guid a = Object({0, 0});
  // The count is compared with this start value, not with zero, so the test does not depend on
  // leases held elsewhere.
  const size_t before = Host().LiveParamLeases();
  HostParamLease lease{};
  ASSERT_EQ(HostElementLeaseParams(&a, &lease), NoError);
  const SpHost::ParamList& list = Get(a).memo().params;
  ASSERT_EQ(size_t(lease.count), list.size());
  UInt64 stamp = 0;
  ASSERT_EQ(HostElementGetParamsStamp(&a, &stamp), NoError);
  EXPECT_EQ(lease.stamp, stamp);
  const HostAddParType* endX = nullptr;
  const HostAddParType* mc = nullptr;
  for (Int32 i = 0; i < lease.count; ++i) {
    const HostAddParType* r = lease.records[i];
    EXPECT_EQ(std::string(r->name), list[size_t(i)].Name());
    // Array parameters are lent through a record whose data lies in a handle, so their address is
    // not compared with the list's.
    if (list[size_t(i)].IsArray()) {
      mc = r;
    } else {
      EXPECT_EQ(r, &list[size_t(i)].rec) << "read in place, not copied";
      if (std::string(r->name) == "iEndX") endX = r;
    }
  }
  ASSERT_NE(endX, nullptr);
  ASSERT_NE(mc, nullptr);
  ASSERT_NE(mc->value.array, nullptr);
  // One row of three numbers, so 3 * 8 = 24 bytes where a double takes 8.
  EXPECT_EQ(BMGetHandleSize(mc->value.array), GSSize(3 * sizeof(double)));

  ASSERT_EQ(Host().UserSetParams(a, {SpHost::NumberParam("iEndX", HostParType::Length, 1.4)}), NoError);
  ASSERT_EQ(Host().Delete({a}), NoError);
  // Reads through the pointer taken before the edit and the deletion; it must still show the
  // part's 1.0, not 1.4.
  EXPECT_DOUBLE_EQ(endX->value.real, 1.0) << "the element's later writes get storage of their own";

  // A deleted element still leases, as its memo still reads.
  HostParamLease gone{};
  // The error code comes with a filled lease. It counts as a live one and has to be given back
  // like any other.
  EXPECT_EQ(HostElementLeaseParams(&a, &gone), APIERR_DELETED);
  EXPECT_EQ(size_t(gone.count), list.size());
  EXPECT_EQ(Host().LiveParamLeases(), before + 2);
  ASSERT_EQ(HostParamLeaseRelease(&gone), NoError);
  // Keeps the token that the release clears in `lease`, so that a second release of the same lease
  // can be tried.
  HostParamLease copy = lease;
  ASSERT_EQ(HostParamLeaseRelease(&lease), NoError);
  EXPECT_EQ(lease.records, nullptr);
  EXPECT_EQ(lease.token, nullptr);
  EXPECT_EQ(Host().LiveParamLeases(), before);
  EXPECT_EQ(HostParamLeaseRelease(&copy), APIERR_BADPARS) << "given back once";
  EXPECT_EQ(HostElementLeaseParams(&a, nullptr), APIERR_BADPARS);
}

// Leases of an unchanged array parameter lend one record: an open does not copy
// the parameter's record and data again. Written, the parameter is lent anew with
// its new value, and a lease held from before keeps the old one.
TEST_F(UserEditTest, LeasesOfAnUnchangedArrayShareItsRecord) {
  const API_Guid a = Object({0, 0});
  // Finds the first array record of a lease, or null if it has none; the part has a single array,
  // iMc.
  const auto arrayOf = [](const HostParamLease& lease) -> const HostAddParType* {
    for (Int32 i = 0; i < lease.count; ++i)
      if (lease.records[i]->typeMod == HostParType::ArrayKind) return lease.records[i];
    return nullptr;
  };
  HostParamLease first{}, second{};
  ASSERT_EQ(HostElementLeaseParams(&a, &first), NoError);
  ASSERT_EQ(HostElementLeaseParams(&a, &second), NoError);
  const HostAddParType* mc = arrayOf(first);
  ASSERT_NE(mc, nullptr);
  // The same address, not just equal contents: both leases point to one record.
  EXPECT_EQ(arrayOf(second), mc);
  // Only the second lease is given back. `mc` belongs to the first as well and is read again
  // below, so the first must stay open until the end.
  ASSERT_EQ(HostParamLeaseRelease(&second), NoError);

  // The dimensions stay 1 x 3 and only the numbers change, so a new record must come from the
  // write, not from a new size.
  ASSERT_EQ(Host().UserSetParams(a, {SpHost::NumberArrayParam(mc->name, HostParType::RealNum, 1, 3, {4.0, 5.0, 6.0})}),
            NoError);
  HostParamLease after{};
  ASSERT_EQ(HostElementLeaseParams(&a, &after), NoError);
  const HostAddParType* now = arrayOf(after);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, mc);
  ASSERT_EQ(BMGetHandleSize(now->value.array), GSSize(3 * sizeof(double)));
  // The handle is a pointer to a pointer, so it is followed once to reach the bytes, which are
  // then read as doubles.
  EXPECT_EQ(reinterpret_cast<const double*>(*now->value.array)[0], 4.0);
  EXPECT_EQ(reinterpret_cast<const double*>(*mc->value.array)[0], 0.0) << "the lease from before";
  ASSERT_EQ(HostParamLeaseRelease(&after), NoError);
  ASSERT_EQ(HostParamLeaseRelease(&first), NoError);
}

#ifndef NDEBUG
// A record written through a lease would be the host's own storage, shared with the
// undo steps: debug builds stop at the release that finds it, wherever the byte
// written lies (a field, the record's last byte, an array's data).
TEST_F(UserEditTest, WritingALeasedRecordStopsTheDebugHost) {
  const API_Guid a = Object({0, 0});
  HostParamLease lease{};
  ASSERT_EQ(HostElementLeaseParams(&a, &lease), NoError);
  ASSERT_GT(lease.count, 0);
  HostAddParType* plain = nullptr;
  HostAddParType* array = nullptr;
  for (Int32 i = 0; i < lease.count; ++i) {
    // Lent records are const, and the cast makes the forbidden write possible. The line below
    // keeps the last record of each kind.
    auto* r = const_cast<HostAddParType*>(lease.records[i]);
    (r->typeMod == HostParType::ArrayKind ? array : plain) = r;
  }
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(array, nullptr);
  ASSERT_GT(BMGetHandleSize(array->value.array), 0);
  // The bytes to damage: one inside a field, and the last one of the record and of the array's
  // data, so a check that stopped short of the end would be noticed.
  const struct {
    const char* what;
    unsigned char* byte;
  } writes[] = {
      {"a field", reinterpret_cast<unsigned char*>(&plain->flags)},
      {"the record's last byte", reinterpret_cast<unsigned char*>(plain) + sizeof(HostAddParType) - 1},
      {"an array's data",
       reinterpret_cast<unsigned char*>(*array->value.array) + BMGetHandleSize(array->value.array) - 1},
  };
  // A death test runs its statement in a child process, so neither the write nor the release there
  // touches this process's lease. Flipping a bit changes the byte whatever it held before.
  for (const auto& w : writes)
    EXPECT_DEATH(
        {
          *w.byte ^= 1u;
          HostParamLeaseRelease(&lease);
        },
        "wrote the leased record")
        << w.what;
  // Succeeds because the records in this process were left unwritten, and gives the lease back.
  ASSERT_EQ(HostParamLeaseRelease(&lease), NoError);
}
#endif

}  // namespace
