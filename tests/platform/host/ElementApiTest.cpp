// Element calls through the table: memos in and out, checks of incoming memo
// data, layer refusals, what makes a new element acceptable, numbers that are not
// finite, data blocks.
#include <cmath>
#include <cstring>
#include <vector>

#include "ElementKinds.hpp"
#include "GSRoot/Memory.hpp"
#include "MemoChecks.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Gives an add-on's memo its data: the caller owns the handle, and most tests hand it to a memo
// whose disposal frees it.
template <class T>
GSHandle Handle(const std::vector<T>& v) {
  GSHandle h = BMAllocateHandle(GSSize(v.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (!v.empty()) std::memcpy(*h, v.data(), v.size() * sizeof(T));
  return h;
}

// Returns whole records and leaves the handle alone, so results read this way stay valid after the
// memo is disposed.
template <class T>
std::vector<T> Vector(GSConstHandle h) {
  std::vector<T> v(size_t(BMGetHandleSize(h)) / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), *h, v.size() * sizeof(T));
  return v;
}

// A unit square slab memo with one arc edge, as an add-on builds it.
HostElementMemo SquareMemo() {
  // Entry 0 of the coordinates is not a point. The corners are 1 to 4, and 5 repeats 1 to close
  // the contour, so the contour ends are {0, 5}. The arc joins neighbours 2 and 3, the edge from
  // (1, 0) to (1, 1). No vertex identifiers are given, which leaves them to the host.
  HostElementMemo memo{};
  memo.coords = Handle<API_Coord>({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  memo.pends = Handle<Int32>({0, 5});
  memo.parcs = Handle<HostPolyArc>({{2, 3, 0.5}});
  return memo;
}

struct ElementApiTest : SpTest::HostFixture {
  // Disposes the memo on success and on refusal alike, so a test can pass a spoiled memo without
  // freeing it. The caller's memo is used up by the call and has to be filled anew for the next
  // one.
  GSErrCode CreateSlab(HostElementMemo& memo, API_Guid* guid = nullptr) {
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::Slab;
    rec.slab.thickness = 0.2;
    GSErrCode err = HostElementCreate(&rec, &memo);
    HostElementMemoDispose(&memo);
    if (guid != nullptr) *guid = rec.header.guid;
    return err;
  }
};

TEST_F(ElementApiTest, MemoPolygonRoundTripsWithGeneratedVertexIds) {
  HostElementMemo memo = SquareMemo();
  API_Guid slab{};
  ASSERT_EQ(CreateSlab(memo, &slab), NoError);
  EXPECT_FALSE(IsNullGuid(slab));

  HostElementMemo back{};
  // Just the polygon is asked for, which is what makes the null parameters below meaningful.
  ASSERT_EQ(HostElementGetMemo(&slab, &back, HostMemoMask::Polygon), NoError);
  auto coords = Vector<API_Coord>(back.coords);
  ASSERT_EQ(coords.size(), 6u);
  EXPECT_EQ(coords[3].x, 1.0);
  EXPECT_EQ(Vector<Int32>(back.pends), (std::vector<Int32>{0, 5}));
  ASSERT_EQ(Vector<HostPolyArc>(back.parcs).size(), 1u);
  // The corners get 1 to 4 and the closing point repeats the first corner's 1. Entry 0, which is
  // no point, holds the highest identifier in use, here 4.
  EXPECT_EQ(Vector<UInt32>(back.vertexIDs), (std::vector<UInt32>{4, 1, 2, 3, 4, 1}));
  EXPECT_EQ(back.params, nullptr) << "parts not asked for stay empty";
  // Counted while the memo still holds its handles, so the count must fall once they are freed.
  const Int32 live = BMLiveBlockCount();
  HostElementMemoDispose(&back);
  EXPECT_EQ(back.coords, nullptr);
  EXPECT_LT(BMLiveBlockCount(), live);
}

TEST_F(ElementApiTest, MemoryRunningOutWhileFillingAMemoLeavesNothingBehind) {
  HostElementMemo square = SquareMemo();
  API_Guid slab{};
  ASSERT_EQ(CreateSlab(square, &slab), NoError);
  // The level each failed call has to return to, taken after the slab exists and its input memo is
  // gone.
  const Int32 live = BMLiveBlockCount();
  for (Int32 n = 1; n <= 4; ++n) {  // each of the four polygon handles in turn
    // Makes the n-th allocation from here fail. With n = 3, two handles have already been filled
    // when memory runs out, and both must be given back.
    BMFailAfter(n);
    HostElementMemo memo{};
    EXPECT_EQ(HostElementGetMemo(&slab, &memo, HostMemoMask::Polygon), APIERR_MEMFULL) << n;
    // Switched off before the checks, so that neither they nor the next round meet a failure meant
    // for the call above.
    BMFailAfter(0);
    EXPECT_EQ(memo.coords, nullptr);
    // Two separate demands: the memo must not keep pointers to freed blocks, and the block count
    // shows that the partly filled handles were really freed.
    EXPECT_EQ(memo.vertexIDs, nullptr);
    EXPECT_EQ(BMLiveBlockCount(), live) << n;
  }
}

// Each case spoils one thing in an otherwise good square, so a refusal can be put down to that one
// fault.
TEST_F(ElementApiTest, InconsistentPolygonsAreRefusedAndNothingIsCreated) {
  struct Case {
    const char* name;
    std::function<void(HostElementMemo&)> spoil;
  };
  // The valid square has points 1 to 5 and an arc from 2 to 3. An end of 4 leaves point 5 outside
  // the contour, x = 9 parts the closing point from the first, an arc from 2 to 4 skips a corner,
  // and one from 5 to 6 starts where the contour has already ended.
  const Case cases[] = {
      {"no contour ends", [](HostElementMemo& m) { BMKillHandle(&m.pends); }},
      {"last end not the last point", [](HostElementMemo& m) { reinterpret_cast<Int32*>(*m.pends)[1] = 4; }},
      {"contour not closed", [](HostElementMemo& m) { reinterpret_cast<API_Coord*>(*m.coords)[5].x = 9; }},
      {"arc past the points", [](HostElementMemo& m) { reinterpret_cast<HostPolyArc*>(*m.parcs)[0].endIndex = 6; }},
      {"arc on no edge", [](HostElementMemo& m) { reinterpret_cast<HostPolyArc*>(*m.parcs)[0].endIndex = 4; }},
      {"arc from the closing point", [](HostElementMemo& m) { *reinterpret_cast<HostPolyArc*>(*m.parcs) = {5, 6, 0.5}; }},
      {"arc of many turns", [](HostElementMemo& m) { reinterpret_cast<HostPolyArc*>(*m.parcs)[0].arcAngle = 4e7; }},
      {"arc of 1e300", [](HostElementMemo& m) { reinterpret_cast<HostPolyArc*>(*m.parcs)[0].arcAngle = -1e300; }},
      {"arc of no number", [](HostElementMemo& m) { reinterpret_cast<HostPolyArc*>(*m.parcs)[0].arcAngle = NAN; }},
      {"coordinates not whole records", [](HostElementMemo& m) { BMReallocHandle(m.coords, 90, 0, 0); }},
      {"identifiers not one per point", [](HostElementMemo& m) { m.vertexIDs = Handle<UInt32>({1, 2}); }},
  };
  for (const Case& c : cases) {
    // A new memo for every case, since the one before was spoiled and then disposed by CreateSlab.
    HostElementMemo memo = SquareMemo();
    c.spoil(memo);
    EXPECT_EQ(CreateSlab(memo), APIERR_BADPOLY) << c.name;
  }
  EXPECT_TRUE(Host().Db().Elements().empty());
  // With no handles at all there is nothing inconsistent to find, so this is the separate rule
  // that a slab cannot do without a polygon.
  HostElementMemo none{};
  EXPECT_EQ(CreateSlab(none), APIERR_BADPOLY) << "a slab needs an outline";
}

// The program side's elements pass the same checks of their memo as the API's.
TEST_F(ElementApiTest, ProgramSideElementsWithBrokenMemosAreRefused) {
  // These elements are built directly in the host's own types, so no handle is converted on the
  // way and the checks have to run on the stored form.
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}}, 0, 0.2);
  slab.memo().poly.pends.back() = 99;
  EXPECT_EQ(Host().Create(slab), APIERR_BADPOLY);
  // Built again so that the bad contour end is gone and the arc's angle is the one fault left.
  slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}}, 0, 0.2);
  slab.memo().poly.parcs = {{1, 2, 1e300}};
  EXPECT_EQ(Host().Create(slab), APIERR_BADPOLY);
  const Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"P", GS::Guid::Generate(), 1, 1));
  SpHost::Element obj = SpHost::MakeObject(lib, {0, 0}, 0, 0, 0);
  obj.memo().params = {SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 2, {1, 2, 3, 4})};
  // Claims 1000 rows of 2 where four numbers are present. Trusting the dimensions would mean
  // reading 2000 cells, so the call is refused, with the error for parameters rather than the one
  // for polygons.
  obj.memo().params.Edit()[0].rec.dim1 = 1000;
  EXPECT_EQ(Host().Create(obj), APIERR_BADPARS);
  EXPECT_TRUE(Host().Db().Elements().empty());
}

TEST_F(ElementApiTest, ParametersRoundTripAndShortArrayDataIsRefused) {
  // One parameter of each shape: a number, a 2 by 3 array, a list of two texts and a single text,
  // at positions 0 to 3. The indexes below rely on this order.
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("1B2C3D4E-0000-4000-8000-000000000001"), 0.1, 0.2,
      {SpHost::NumberParam("A", HostParType::Length, 0.1),
       SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 3, {1, 2, 3, 4, 5, 6}),
       SpHost::TextArrayParam("names", 2, 0, {u"first", u"second"}), SpHost::TextParam("id", u"P-1")}));
  API_Guid obj = Test().Create(SpHost::MakeObject(lib, {1, 1}, 0, 0, 0));
  EXPECT_EQ(Host().Db().Find(obj)->rec.object().xRatio, 0.1) << "sizes default from the part";

  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&obj, &memo, HostMemoMask::AddPars), NoError);
  ASSERT_EQ(BMGetHandleSize(memo.params), GSSize(4 * sizeof(HostAddParType)));
  // Points into the memo's own block, so it holds until that handle is resized or disposed.
  // Resizing an array's handle further down does not move it, as each array has a handle of its
  // own.
  auto* pars = reinterpret_cast<HostAddParType*>(*memo.params);
  EXPECT_STREQ(pars[1].name, "mc");
  // The array arrives flat: 2 times 3 cells make six doubles, and index 5 is the last of them.
  ASSERT_EQ(BMGetHandleSize(pars[1].value.array), GSSize(6 * sizeof(double)));
  reinterpret_cast<double*>(*pars[1].value.array)[5] = 60.0;
  // The texts lie one after another, each ended by a zero character, so reading from the start of
  // the block gives the first.
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(*pars[2].value.array)), u"first");

  HostElementRecord rec{};
  rec.header.guid = obj;
  ASSERT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::AddPars, false), NoError);
  // Read from the store rather than the memo, to show that the edited cell was really taken over.
  EXPECT_EQ(Host().Db().Find(obj)->memo().params[1].numbers[5], 60.0);

  pars[2].dim1 = 3;  // three texts claimed, two present
  EXPECT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::AddPars, false), APIERR_BADPARS);
  // Put back to the true count, so the next refusal comes from the number array alone: five
  // doubles where 2 times 3 calls for six.
  pars[2].dim1 = 2;
  BMReallocHandle(pars[1].value.array, 5 * sizeof(double), 0, 0);
  EXPECT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::AddPars, false), APIERR_BADPARS);
  HostElementMemoDispose(&memo);
  // Both refused changes have to leave the stored list as it was, with its two texts.
  EXPECT_EQ(Host().Db().Find(obj)->memo().params[2].texts.size(), 2u);
}

// A memo handed to an add-on and back shares its storage with the element's earlier
// versions (the undo history) record by record: the records the add-on changed are
// new, the others the very records the earlier version holds, which stays as it was;
// a memo given back unchanged keeps the whole list. A user's edit of one parameter
// does the same.
TEST_F(ElementApiTest, AMemoGivenBackSharesTheRecordsItDidNotChange) {
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("1B2C3D4E-0000-4000-8000-000000000002"), 0.1, 0.2,
      {SpHost::NumberParam("A", HostParType::Length, 0.1),
       SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 3, {1, 2, 3, 4, 5, 6}),
       SpHost::TextArrayParam("names", 2, 0, {u"first", u"second"}), SpHost::TextParam("id", u"P-1")}));
  API_Guid obj = Test().Create(SpHost::MakeObject(lib, {1, 1}, 0, 0, 0));
  // A copy that shares storage with the stored element, standing in for an earlier version in the
  // undo history. The sharing checks compare against it.
  const SpHost::Element before = *Host().Db().Find(obj);
  HostElementRecord rec{};
  rec.header.guid = obj;

  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&obj, &memo, HostMemoMask::AddPars), NoError);
  ASSERT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::AddPars, false), NoError);
  // The memo went through handles and came back as separate memory, so sharing can come about only
  // if the host compares contents and keeps its own list when they are equal.
  EXPECT_TRUE(Host().Db().Find(obj)->memo().params.SharesWith(before.memo().params)) << "given back unchanged";

  auto* pars = reinterpret_cast<HostAddParType*>(*memo.params);
  // One change inside an array's block and one inside a record itself, since both have to count as
  // a difference. Index 2 of "P-1" is the digit, so the text becomes "P-2".
  reinterpret_cast<double*>(*pars[1].value.array)[5] = 60.0;
  pars[3].value.uStr[2] = u'2';
  ASSERT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::AddPars, false), NoError);
  HostElementMemoDispose(&memo);
  // Fetched after the change, because the element's list is a new one now.
  const SpHost::ParamList& after = Host().Db().Find(obj)->memo().params;
  ASSERT_EQ(after.size(), 4u);
  // Positions 0 and 2 were not touched and must be the same records as before. Positions 1 and 3
  // were, and must be separate ones, or the earlier version would change with them.
  for (size_t i : {0u, 2u}) EXPECT_TRUE(after.SharesRecord(i, before.memo().params, i)) << i;
  for (size_t i : {1u, 3u}) EXPECT_FALSE(after.SharesRecord(i, before.memo().params, i)) << i;
  EXPECT_EQ(after[1].numbers[5], 60.0);
  EXPECT_EQ(std::u16string(after[3].rec.value.uStr), u"P-2");
  EXPECT_EQ(before.memo().params[1].numbers[5], 6.0) << "the earlier version keeps its values";
  EXPECT_EQ(std::u16string(before.memo().params[3].rec.value.uStr), u"P-1");

  // A second snapshot, taken after the add-on's change, as the base for judging the user's edit.
  const SpHost::Element edited = *Host().Db().Find(obj);
  // The edit names one parameter, "id", which is at position 3. The other three records should be
  // carried over, not copied.
  ASSERT_EQ(Host().UserSetParams(obj, {SpHost::TextParam("id", u"P-3")}), NoError);
  const SpHost::ParamList& third = Host().Db().Find(obj)->memo().params;
  for (size_t i : {0u, 1u, 2u}) EXPECT_TRUE(third.SharesRecord(i, edited.memo().params, i)) << i;
  EXPECT_EQ(std::u16string(third[3].rec.value.uStr), u"P-3");
  EXPECT_EQ(std::u16string(edited.memo().params[3].rec.value.uStr), u"P-2");
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(std::u16string(Host().Db().Find(obj)->memo().params[3].rec.value.uStr), u"P-2");
}

// An add-on's new object takes its part's parameters and changes a few: the records
// it takes over unchanged stay the part's own, the changed ones are its own. One
// made without a list holds the part's defaults.
TEST_F(ElementApiTest, ANewObjectSharesTheRecordsItTakesFromItsPart) {
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("1B2C3D4E-0000-4000-8000-000000000003"), 0.1, 0.2,
      {SpHost::NumberParam("A", HostParType::Length, 0.1),
       SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 3, {1, 2, 3, 4, 5, 6}),
       SpHost::TextParam("id", u"P-1")}));
  // The part's own list, held by reference. The new object's records are compared with it by
  // identity, not just by value.
  const SpHost::ParamList& defaults = Host().Db().FindLibPart(lib)->params;
  GSHandle params = nullptr;
  ASSERT_EQ(HostLibPartGetParams(lib, nullptr, nullptr, nullptr, &params), NoError);
  // The handle holds a copy of the defaults, so writing to it does not reach the part. The text
  // turns from "P-1" into "P-7".
  reinterpret_cast<HostAddParType*>(*params)[2].value.uStr[2] = u'7';
  HostElementRecord rec = SpHost::MakeObject(lib, {1, 1}, 0, 0, 0).rec;
  HostElementMemo memo{};
  // The memo takes the handle over from here, and disposing the memo frees it, so params must not
  // be freed separately.
  memo.params = params;
  ASSERT_EQ(HostElementCreate(&rec, &memo), NoError);
  HostElementMemoDispose(&memo);
  // The creation wrote the new GUID into the record, which is how the object is found again.
  const SpHost::ParamList& made = Host().Db().Find(rec.header.guid)->memo().params;
  ASSERT_EQ(made.size(), 3u);
  for (size_t i : {0u, 1u}) EXPECT_TRUE(made.SharesRecord(i, defaults, i)) << i;
  EXPECT_FALSE(made.SharesRecord(2, defaults, 2));
  EXPECT_EQ(std::u16string(made[2].rec.value.uStr), u"P-7");
  EXPECT_EQ(std::u16string(defaults[2].rec.value.uStr), u"P-1") << "the part keeps its default";
  // Sharing must not cost content: the shared array still reads as the part's six numbers.
  EXPECT_EQ(made[1].numbers, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  HostElementRecord bare = SpHost::MakeObject(lib, {2, 1}, 0, 0, 0).rec;
  // A memo without any parameters, unlike a list that is given and matches: the host has to fill
  // in the part's defaults by itself.
  HostElementMemo none{};
  ASSERT_EQ(HostElementCreate(&bare, &none), NoError);
  const SpHost::ParamList& bareParams = Host().Db().Find(bare.header.guid)->memo().params;
  ASSERT_EQ(bareParams.size(), 3u);
  EXPECT_EQ(std::u16string(bareParams[2].rec.value.uStr), u"P-1");
}

// Objects of one part made one after another share what they hold alike beyond the
// part's defaults: a new object's record that the part's object last made or changed
// holds at its position is that very record, the others its own or the part's.
TEST_F(ElementApiTest, ANewObjectSharesTheRecordsTheLastObjectOfItsPartHolds) {
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("1B2C3D4E-0000-4000-8000-000000000004"), 0.1, 0.2,
      {SpHost::NumberParam("A", HostParType::Length, 0.1),
       SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 3, {1, 2, 3, 4, 5, 6}),
       SpHost::TextParam("id", u"P-1")}));
  const SpHost::ParamList& defaults = Host().Db().FindLibPart(lib)->params;
  // Makes an object as an add-on would: fetch the part's parameters, alter one value in each of
  // the three records, create. Passing the default value for a record leaves it equal to the
  // part's, so the arguments decide which records differ.
  const auto make = [&](double a, double cell, char16_t digit) {
    GSHandle params = nullptr;
    EXPECT_EQ(HostLibPartGetParams(lib, nullptr, nullptr, nullptr, &params), NoError);
    auto* pars = reinterpret_cast<HostAddParType*>(*params);
    pars[0].value.real = a;
    reinterpret_cast<double*>(*pars[1].value.array)[5] = cell;
    pars[2].value.uStr[2] = digit;
    HostElementRecord rec = SpHost::MakeObject(lib, {1, 1}, 0, 0, 0).rec;
    HostElementMemo memo{};
    memo.params = params;
    EXPECT_EQ(HostElementCreate(&rec, &memo), NoError);
    HostElementMemoDispose(&memo);
    return rec.header.guid;
  };
  // The two objects differ in the first number alone. The array cell and the digit are the same in
  // both and differ from the part's, so their sharing cannot come from the defaults.
  const API_Guid first = make(0.3, 60, u'7');
  const API_Guid second = make(0.5, 60, u'7');
  // Copies of the lists (sharing their storage): the store moves as elements are added.
  const SpHost::ParamList a = Host().Db().Find(first)->memo().params;
  const SpHost::ParamList b = Host().Db().Find(second)->memo().params;
  ASSERT_EQ(b.size(), 3u);
  // The value 0.5 is held neither by the first object (0.3) nor by the part (0.1), so this record
  // has to be new.
  EXPECT_FALSE(b.SharesRecord(0, a, 0)) << "a value of its own";
  EXPECT_FALSE(b.SharesRecord(0, defaults, 0));
  for (size_t i : {1u, 2u}) EXPECT_TRUE(b.SharesRecord(i, a, i)) << i;
  EXPECT_EQ(b[0].rec.value.real, 0.5);
  EXPECT_EQ(a[0].rec.value.real, 0.3);
  EXPECT_EQ(b[1].numbers, (std::vector<double>{1, 2, 3, 4, 5, 60}));
  EXPECT_EQ(std::u16string(b[2].rec.value.uStr), u"P-7");
  EXPECT_EQ(defaults[1].numbers[5], 6.0) << "the part keeps its defaults";

  // The second is now the one a third is read against: the first's records that
  // differ from it are not taken.
  const API_Guid third = make(0.3, 6, u'8');
  // Each record of the third is settled on its own. The cell 6 equals the default, so the array is
  // the part's. The value 0.3 is what the first object holds, but the second, made last, holds
  // 0.5, so the record is new. The digit 8 matches nobody.
  const SpHost::ParamList c = Host().Db().Find(third)->memo().params;
  EXPECT_TRUE(c.SharesRecord(1, defaults, 1));
  EXPECT_FALSE(c.SharesRecord(0, a, 0)) << "only the last object's records are shared";
  EXPECT_EQ(c[0].rec.value.real, 0.3);
  EXPECT_EQ(std::u16string(c[2].rec.value.uStr), u"P-8");
}

TEST_F(ElementApiTest, LayerStatesRefuseChangesAndDeletion) {
  struct Case {
    Int16 flags;
    GSErrCode expected;
  };
  // Each state has its own error code, so an add-on can tell the user why the element cannot be
  // touched.
  const Case cases[] = {{HostLayerFlag::Hidden, APIERR_HIDDENLAY},
                        {HostLayerFlag::Locked, APIERR_LOCKEDLAY},
                        {HostLayerFlag::NotMine, APIERR_NOTMINE}};
  for (const Case& c : cases) {
    // The line is made on layer 2 while that layer is still open, and the state is set on the
    // layer afterwards, straight in the store.
    SpHost::Element line = SpHost::MakeLine({0, 0}, {1, 0});
    line.rec.header().layer = 2;
    API_Guid g = Test().Create(line);
    Host().MutableDb().FindAttribute(HostAttrType::Layer, 2)->rec.header.flags = c.flags;
    HostElementRecord rec{};
    rec.header.guid = g;
    HostElementMask mask{};
    // The change asks to move the line to layer 1, which is open. It must be refused all the same,
    // since the layer the line is on now decides.
    mask.header.layer = 1;
    rec.header.layer = 1;
    EXPECT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), c.expected) << c.flags;
    EXPECT_EQ(HostElementDelete(&g, 1), c.expected) << c.flags;
    // The visibility filter looks at hiding alone: lines on a locked layer, or on one that is not
    // the user's, still pass.
    EXPECT_EQ(HostElementFilter(&g, HostFilter::OnVisLayer, 0, nullptr), c.flags == HostLayerFlag::Hidden ? 0 : 1);
    // With the state cleared, the same deletion succeeds, which shows that the layer was the
    // reason and that the refused call had not deleted the line.
    Host().MutableDb().FindAttribute(HostAttrType::Layer, 2)->rec.header.flags = 0;
    EXPECT_EQ(HostElementDelete(&g, 1), NoError);
  }
}

TEST_F(ElementApiTest, ListChangeWithOneRefusedElementChangesNone) {
  API_Guid a = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  API_Guid b = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  HostElementRecord rec{};
  rec.line.pen = 5;
  HostElementMask mask{};
  mask.line.pen = 1;
  // A GUID that belongs to no element. It stands between two good ones so that a call working
  // through the list in order would already have dealt with the first when it meets the bad one.
  API_Guid missing{};
  missing.time_low = 7;
  API_Guid list[] = {a, missing, b};
  EXPECT_EQ(HostElementChangeList(list, 3, &rec, nullptr, 0, &mask), APIERR_BADID);
  // Still the old pen: the list has to be checked as a whole before anything is written. The
  // deletion below follows the same rule.
  EXPECT_EQ(Host().Db().Find(a)->rec.line().pen, 1);
  EXPECT_EQ(HostElementDelete(list, 3), APIERR_BADID);
  EXPECT_FALSE(Host().Db().Find(a)->deleted);
  // The list is now a, a, b. Naming an element twice is accepted by the change.
  list[1] = a;
  ASSERT_EQ(HostElementChangeList(list, 3, &rec, nullptr, 0, &mask), NoError);
  EXPECT_EQ(Host().Db().Find(b)->rec.line().pen, 5);
  // One record is applied to the whole list and its own GUID is null, so copying the header whole
  // would wipe out each element's identity.
  EXPECT_EQ(Host().Db().Find(b)->rec.header().guid, b) << "the default record's GUID is not copied";
}

TEST_F(ElementApiTest, NewElementsNeedTheirOwnerPartLayerAndStory) {
  // The part, the wall and the line are real, so each failing case lacks exactly the thing its
  // name tells.
  Int32 window = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  struct Case {
    const char* name;
    SpHost::Element e;
    GSErrCode expected;
  };
  SpHost::Element onStory9 = SpHost::MakeLine({0, 0}, {1, 1});
  onStory9.rec.header().floorInd = 9;
  SpHost::Element onLayer99 = SpHost::MakeLine({0, 0}, {1, 1});
  onLayer99.rec.header().layer = 99;
  // A bare element with a type number outside the known kinds. The type is judged before anything
  // that depends on it.
  SpHost::Element badType;
  badType.rec.header().typeID = 99;
  const Case cases[] = {
      {"window in a wall", SpHost::MakeOpening(HostElemType::Window, wall, window, 1, 1, 1, 1), NoError},
      {"window in a line", SpHost::MakeOpening(HostElemType::Window, line, window, 1, 1, 1, 1), APIERR_BADPARS},
      {"door of no part", SpHost::MakeOpening(HostElemType::Door, wall, 42, 1, 1, 1, 1), APIERR_BADINDEX},
      {"object of no part", SpHost::MakeObject(42, {0, 0}, 0, 1, 1), APIERR_BADINDEX},
      {"zero-length wall", SpHost::MakeWall({1, 1}, {1, 1}, 0.3, 2.7), APIERR_BADPARS},
      {"missing story", onStory9, APIERR_INVALFLOOR},
      {"missing layer", onLayer99, APIERR_BADINDEX},
      {"unknown type", badType, APIERR_BADID},
  };
  for (const Case& c : cases) {
    // The creation writes into the record it is given, so it works on a copy and the table of
    // cases stays constant.
    HostElementRecord rec = c.e.rec;
    EXPECT_EQ(HostElementCreate(&rec, nullptr), c.expected) << c.name;
  }
  // The window hangs on the wall; deleting the wall takes it along.
  GSHandle connected = nullptr;
  ASSERT_EQ(HostElementGetConnected(&wall, HostElemType::Window, &connected, 0, 0, nullptr), NoError);
  // One GUID's worth of bytes: of the two windows tried, the one in the line was refused, and the
  // one in the wall is listed.
  EXPECT_EQ(BMGetHandleSize(connected), GSSize(sizeof(API_Guid)));
  BMKillHandle(&connected);
  ASSERT_EQ(Host().Db().OpeningsOf(wall).size(), 1u);
  API_Guid win = Host().Db().OpeningsOf(wall)[0];
  ASSERT_EQ(HostElementDelete(&wall, 1), NoError);
  // A deleted element can still be found. It carries a flag instead of vanishing from the store,
  // so the flag is what to test.
  EXPECT_TRUE(Host().Db().Find(win)->deleted);
}

// A wall's connected windows and doors are its own, of the type asked, live, in the
// order they were made, whatever other walls hold.
TEST_F(ElementApiTest, AWallsConnectedOpeningsAreItsOwnOfTheTypeInTheOrderMade) {
  const Int32 window =
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  const Int32 door = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 1, 1));
  const API_Guid a = Test().Create(SpHost::MakeWall({0, 0}, {9, 0}, 0.3, 2.7));
  const API_Guid b = Test().Create(SpHost::MakeWall({0, 5}, {9, 5}, 0.3, 2.7));
  // Takes the position along the wall as its last argument. The other sizes do not matter to these
  // tests and stay at 1.
  const auto open = [&](Int32 type, const API_Guid& wall, Int32 part, double at) {
    return Test().Create(SpHost::MakeOpening(type, wall, part, at, 1, 1, 1));
  };
  const API_Guid a1 = open(HostElemType::Window, a, window, 1);
  // Made between the first wall's openings, as is the door below, so an answer that took
  // neighbours in the store without looking at owner and type would come out wrong.
  open(HostElemType::Window, b, window, 1);
  const API_Guid aDoor = open(HostElemType::Door, a, door, 3);
  const API_Guid a2 = open(HostElemType::Window, a, window, 5);
  const API_Guid a3 = open(HostElemType::Window, a, window, 7);
  // Returns the GUIDs in the order of the handle, so the comparisons below check order as well as
  // content. An answer with nothing in it is no error and gives an empty vector.
  const auto connected = [&](const API_Guid& wall, Int32 type) {
    GSHandle h = nullptr;
    EXPECT_EQ(HostElementGetConnected(&wall, type, &h, 0, 0, nullptr), NoError);
    std::vector<API_Guid> out(std::size_t(BMGetHandleSize(h)) / sizeof(API_Guid));
    if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(API_Guid));
    BMKillHandle(&h);
    return out;
  };
  EXPECT_EQ(connected(a, HostElemType::Window), (std::vector<API_Guid>{a1, a2, a3}));
  EXPECT_EQ(connected(a, HostElemType::Door), (std::vector<API_Guid>{aDoor}));
  // The second wall does hold a window, so the empty answer has to come from the type asked for.
  EXPECT_EQ(connected(b, HostElemType::Door), (std::vector<API_Guid>{}));
  // Removes the one in the middle: the deleted window must drop out, and the two around it keep
  // their order.
  ASSERT_EQ(HostElementDelete(&a2, 1), NoError);
  EXPECT_EQ(connected(a, HostElemType::Window), (std::vector<API_Guid>{a1, a3}));
}

// Numbers not finite in a record were taken: such a model was saved into a file
// that did not load again. Every named field of every kind's record, and a column's
// segment sizes, are checked wherever a record comes in: a new element, a change of
// one or of a list, the tool defaults. Nothing of a refused call stays.
TEST_F(ElementApiTest, NumbersNotFiniteAreRefusedInEveryRecordTaken) {
  // Compared at the end of the loop, so a creation that reported an error and still stored its
  // element would be noticed.
  const size_t elements = Host().Db().Elements().size();
  int cases = 0;
  for (Int32 type = 1; type <= HostElemType::Last; ++type) {
    const SpHost::ElementKind& kind = SpHost::KindOf(type);
    // Lists each floating-point number of the kind's record as a pair of field and position, taken
    // from the table that describes the kind. A field with two coordinates gives two entries, and
    // kinds added to the table are covered without a change here.
    std::vector<std::pair<int, int>> numbers;  // field, number within it
    for (int f = 0; f < kind.fieldCount; ++f)
      for (int k = 0; k < kind.fields[f].reals; ++k) numbers.emplace_back(f, k);
    if (numbers.empty()) continue;
    const struct {
      std::pair<int, int> at;
      // The first, last and middle number each get a different value that is not finite. With five
      // numbers those are positions 0, 4 and 2. With a single number the three land on the same
      // one.
      double value;
    } spoils[] = {{numbers.front(), NAN}, {numbers.back(), INFINITY}, {numbers[numbers.size() / 2], -INFINITY}};
    for (const auto& spoil : spoils) {
      const HostRecordField& field = kind.fields[spoil.at.first];
      SCOPED_TRACE(testing::Message() << "type " << type << " field " << field.name << " number " << spoil.at.second);
      HostElementRecord rec{};
      rec.header.typeID = type;
      ASSERT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
      // Written through the record's bytes, as the field is known just by its offset here. The
      // second number of a field lies sizeof(double) further on.
      std::memcpy(rec.bytes + field.offset + size_t(spoil.at.second) * sizeof(double), &spoil.value,
                  sizeof spoil.value);
      HostElementRecord created = rec;
      EXPECT_EQ(HostElementCreate(&created, nullptr), APIERR_BADPARS);
      // Without a mask the whole record counts as given, so the bad number is looked at wherever
      // it stands.
      EXPECT_EQ(HostElementChangeDefaults(&rec, nullptr, nullptr), APIERR_BADPARS);
      HostElementRecord defaults{};
      defaults.header.typeID = type;
      // Asked for again after the refusal. A bad number that slipped into the defaults would be
      // passed on to each element made from them later.
      ASSERT_EQ(HostElementGetDefaults(&defaults, nullptr), NoError);
      EXPECT_TRUE(SpHost::RecordNumberFault(SpHost::ElementRecord(defaults)).field.empty()) << "the defaults stay as they were";
      ++cases;
    }
  }
  // Guards the loop itself: kinds without numbers are skipped, so a damaged table could otherwise
  // leave nothing tested and the test would still pass. At least 15 kinds with three cases each
  // have to be met.
  EXPECT_GE(cases, 3 * 15) << "every kind with numbers in its record";
  EXPECT_EQ(Host().Db().Elements().size(), elements) << "nothing made";

  // Changes of elements that exist: one field by a mask, alone and in a list.
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  for (const API_Guid& guid : {line, wall}) {
    // A copy of the record as it was, both the base for each spoiled record and the standard for
    // the comparison below.
    const HostElementRecord was = Host().Db().Find(guid)->rec;
    const SpHost::ElementKind& kind = SpHost::KindOf(was.header.typeID);
    for (int f = 0; f < kind.fieldCount; ++f) {
      const HostRecordField& field = kind.fields[f];
      if (field.reals == 0) continue;
      SCOPED_TRACE(testing::Message() << "type " << was.header.typeID << " field " << field.name);
      HostElementRecord rec = was;
      const double bad = NAN;
      // Spoils the first number of the field, while the mask below covers the field in full. The
      // rest of the mask is zero, so this field is the one thing the change would write.
      std::memcpy(rec.bytes + field.offset, &bad, sizeof bad);
      HostElementMask mask{};
      std::memset(mask.bytes + field.offset, 0xFF, field.size);
      EXPECT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), APIERR_BADPARS);
      // The list call takes a record and a mask of its own and has to make the same check, even
      // for a list of one.
      EXPECT_EQ(HostElementChangeList(&guid, 1, &rec, nullptr, 0, &mask), APIERR_BADPARS);
      EXPECT_EQ(std::memcmp(Host().Db().Find(guid)->rec.Full().bytes, was.bytes, sizeof was.bytes), 0)
          << "the element as it was";
    }
  }
  // The same field given a finite number is taken.
  HostElementRecord moved = Host().Db().Find(line)->rec;
  moved.line.endC.y = 0.5;
  HostElementMask endOnly{};
  // Any value other than zero in a mask field selects it, so ones serve as well as the 0xFF bytes
  // above. Both coordinates are selected, though just y differs from the stored record.
  endOnly.line.endC = {1, 1};
  EXPECT_EQ(HostElementChange(&moved, &endOnly, nullptr, 0, false), NoError);

  // A column's segment with a size that is not finite.
  const API_Guid column = Test().Create(SpHost::MakeColumn({2, 2}, 0.2, 0.3, 2.5));
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&column, &memo, HostMemoMask::ColumnSegments), NoError);
  ASSERT_NE(memo.columnSegments, nullptr);
  // The record passed along is the column's own and is in order, so the refusal must come from
  // looking into the memo.
  memo.columnSegments[0].seg.width = INFINITY;
  HostElementRecord rec = Host().Db().Find(column)->rec;
  EXPECT_EQ(HostElementChange(&rec, nullptr, &memo, HostMemoMask::ColumnSegments, false), APIERR_BADPARS);
  HostElementMemoDispose(&memo);
  // Still the width the column was made with.
  EXPECT_DOUBLE_EQ(Host().Db().Find(column)->memo().columnSegments.at(0).seg.width, 0.2);
}

TEST_F(ElementApiTest, DataBlocksBelongToTheAddOnThatWroteThem) {
  API_Guid g = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  // The element's change stamp, kept to show that writing a data block does not count as editing
  // the element.
  const UInt64 stamp = Host().Db().Find(g)->rec.header().modiStamp;
  HostElementUserData in{};
  in.dataVersion = 3;
  in.platformSign = kPlatformSignHere;
  // The handle stays the test's: it is used for several calls and freed by hand at the end.
  in.dataHdl = Handle<char>({'F', 'R', 'R', 'E'});
  ASSERT_EQ(HostElementSetUserData(&g, &in), NoError);
  EXPECT_EQ(Host().Db().Find(g)->rec.header().modiStamp, stamp) << "data blocks do not change the element";
  HostElementUserData out{};
  ASSERT_EQ(HostElementGetUserData(&g, &out), NoError);
  EXPECT_EQ(out.dataVersion, 3);
  EXPECT_EQ(Vector<char>(out.dataHdl), (std::vector<char>{'F', 'R', 'R', 'E'}));
  // The block read back is a copy made for the caller, who has to free it.
  BMKillHandle(&out.dataHdl);

  HostToken other = Host().AttachAddOn("Other");
  // Switches which add-on the following calls are made for. From here the line's block belongs to
  // somebody else, and to this add-on the element has none.
  ACAPI::SetToken(other);
  EXPECT_EQ(HostElementGetUserData(&g, &out), APIERR_NOUSERDATA);
  EXPECT_EQ(HostProjectDataGet(&out), APIERR_NOMODULEDATA);
  // Project data is written under the second add-on and then looked for under the first. The
  // separation holds for data of the project as it does for data of elements.
  ASSERT_EQ(HostProjectDataSet(&in), NoError);
  ACAPI::SetToken(Test().Token());
  EXPECT_EQ(HostProjectDataGet(&out), APIERR_NOMODULEDATA);

  // A block marked for another platform is refused before it replaces the one already stored.
  in.platformSign = 0x1234;
  EXPECT_EQ(HostElementSetUserData(&g, &in), APIERR_BADPLATFORMSIGN);
  BMKillHandle(&in.dataHdl);
  ASSERT_EQ(HostElementClearUserData(&g), NoError);
  // After clearing, the answer is the same as for an element that never had a block.
  EXPECT_EQ(HostElementGetUserData(&g, &out), APIERR_NOUSERDATA);
}

// A deletion keeps the block along with the element, so reading it still gives the same bytes.
// Writing and clearing are refused with the error that tells of the deletion.
TEST_F(ElementApiTest, ADeletedElementsDataBlocksStayReadable) {
  API_Guid g = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  HostElementUserData in{};
  in.dataVersion = 1;
  in.platformSign = kPlatformSignHere;
  in.dataHdl = Handle<char>({'F', 'R', 'R', 'E'});
  ASSERT_EQ(HostElementSetUserData(&g, &in), NoError);
  ASSERT_EQ(HostElementDelete(&g, 1), NoError);
  HostElementUserData out{};
  ASSERT_EQ(HostElementGetUserData(&g, &out), NoError);
  EXPECT_EQ(Vector<char>(out.dataHdl), (std::vector<char>{'F', 'R', 'R', 'E'}));
  BMKillHandle(&out.dataHdl);
  // The block passed is a valid one, used with success further up, so the deletion is the one
  // thing that can stand in the way.
  EXPECT_EQ(HostElementSetUserData(&g, &in), APIERR_DELETED) << "but not writable";
  EXPECT_EQ(HostElementClearUserData(&g), APIERR_DELETED);
  BMKillHandle(&in.dataHdl);
}

// A tool's defaults as an add-on sets them: only the masked fields, read back until
// changed again, never undone, always on the current story; a missing layer refused.
TEST_F(ElementApiTest, ChangedToolDefaultsAreAnsweredUntilChangedAgainAndAreNoUndoStep) {
  HostElementRecord before{};
  before.header.typeID = HostElemType::Dimension;
  ASSERT_EQ(HostElementGetDefaults(&before, nullptr), NoError);

  HostElementRecord wanted = before;
  wanted.dimension.textSize = before.dimension.textSize + 1.5;
  // The pen is changed in the record but left out of the mask below, as a probe: it must not reach
  // the defaults.
  wanted.dimension.linePen = static_cast<Int16>(before.dimension.linePen + 2);
  wanted.header.layer = 3;
  HostElementMask mask{};
  std::memset(&mask.dimension.textSize, 0xFF, sizeof mask.dimension.textSize);
  std::memset(&mask.header.layer, 0xFF, sizeof mask.header.layer);
  // The call writes its result into the record it is given, so the wanted values are kept apart
  // for the comparisons.
  HostElementRecord changed = wanted;
  ASSERT_EQ(HostElementChangeDefaults(&changed, nullptr, &mask), NoError);
  EXPECT_EQ(changed.dimension.textSize, wanted.dimension.textSize) << "the caller sees the new defaults";

  HostElementRecord after{};
  after.header.typeID = HostElemType::Dimension;
  ASSERT_EQ(HostElementGetDefaults(&after, nullptr), NoError);
  EXPECT_EQ(after.dimension.textSize, wanted.dimension.textSize);
  EXPECT_EQ(after.header.layer, 3);
  EXPECT_EQ(after.dimension.linePen, before.dimension.linePen) << "not in the mask";
  // The story was not in the mask, so it is the same as before the change.
  EXPECT_EQ(after.header.floorInd, before.header.floorInd);
  // Each tool has its own defaults: the dimension tool moved to layer 3 while the line tool stays
  // on layer 1.
  HostElementRecord line{};
  line.header.typeID = HostElemType::Line;
  ASSERT_EQ(HostElementGetDefaults(&line, nullptr), NoError);
  EXPECT_EQ(line.header.layer, 1) << "other tools keep theirs";
  HostElementRecord text{};
  text.header.typeID = HostElemType::Text;
  ASSERT_EQ(HostElementGetDefaults(&text, nullptr), NoError);
  EXPECT_EQ(text.text.size, 2.5) << "a text made from the tool's defaults shows";
  EXPECT_EQ(text.text.paperSized, 1);

  // Not an undo step: an undo takes back the line made after, not the defaults.
  Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  // Takes back one step. Had the change of defaults been recorded, or been tied to the line's
  // step, the text size would have fallen back here.
  ASSERT_EQ(HostUndo(1), NoError);
  ASSERT_EQ(HostElementGetDefaults(&after, nullptr), NoError);
  EXPECT_EQ(after.dimension.textSize, wanted.dimension.textSize);

  // Without a mask every field; a layer the project lacks changes nothing.
  HostElementRecord bad = wanted;
  bad.header.layer = 999;
  // The bad record also carries the new pen, so the old pen read below shows that the refusal came
  // before any field was stored, not just the layer.
  EXPECT_EQ(HostElementChangeDefaults(&bad, nullptr, nullptr), APIERR_BADINDEX);
  ASSERT_EQ(HostElementGetDefaults(&after, nullptr), NoError);
  EXPECT_EQ(after.dimension.linePen, before.dimension.linePen);
  HostElementRecord whole = wanted;
  // The same values with a layer that exists: now the pen is taken as well, because no mask holds
  // it back.
  ASSERT_EQ(HostElementChangeDefaults(&whole, nullptr, nullptr), NoError);
  ASSERT_EQ(HostElementGetDefaults(&after, nullptr), NoError);
  EXPECT_EQ(after.dimension.linePen, wanted.dimension.linePen);

  HostElementRecord unknown{};
  unknown.header.typeID = 9999;
  // An unknown type and a null record give different errors, the first for a kind that does not
  // exist and the second for a missing argument.
  EXPECT_EQ(HostElementChangeDefaults(&unknown, nullptr, nullptr), APIERR_BADID);
  EXPECT_EQ(HostElementChangeDefaults(nullptr, nullptr, nullptr), APIERR_BADPARS);
}

}  // namespace
