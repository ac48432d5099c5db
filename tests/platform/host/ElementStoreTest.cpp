// The model's element store: its indexes follow every change (in place, rolled
// back, undone, redone), nested commands roll back their own part only, and a
// command shares every element it did not touch with the undo history.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecordBytes.hpp"
#include "SpHost/GuidHash.hpp"
#include "SpHost/ProjectBytes.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using SpHost::Element;
using SpHost::Model;

struct ElementStoreTest : SpTest::HostFixture {
  API_Guid wallA{}, wallB{}, window{}, column{};
  API_Guid lower{}, upper{};  // the column's segments

  void SetUp() override {
    HostFixture::SetUp();
    const Int32 part = Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.0, 1.2));
    wallA = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    wallB = Test().Create(SpHost::MakeWall({0, 3}, {5, 3}, 0.3, 2.7));
    window = Test().Create(SpHost::MakeOpening(HostElemType::Window, wallA, part, 2.0, 1.0, 1.2, 0.9));
    Element c = SpHost::MakeColumn({8, 0}, 0.3, 0.3, 2.7);
    c.memo().columnSegments.push_back(c.memo().columnSegments[0]);
    c.rec.column().nSegments = 2;
    column = Test().Create(c);
    lower = Db().Find(column)->memo().columnSegments[0].seg.guid;
    upper = Db().Find(column)->memo().columnSegments[1].seg.guid;
  }
  const Model& Db() { return Host().Db(); }
  const Element* Owner(const API_Guid& segment) {
    size_t index = 0;
    return Db().Store().SegmentOwner(segment, index);
  }
  // Moves the window into wall B and gives the upper segment a new GUID, in place.
  static API_Guid Rearrange(Model& m, const API_Guid& window, const API_Guid& wallB, const API_Guid& column) {
    m.Edit(window)->rec.opening().owner = wallB;
    const API_Guid fresh = m.NewGuid();
    m.Edit(column)->memo().columnSegments[1].seg.guid = fresh;
    return fresh;
  }
};

TEST_F(ElementStoreTest, IndexesFollowChangesInPlaceAndTheirRollback) {
  Model& m = Host().MutableDb();
  API_Guid fresh{};
  const GSErrCode err = Host().Run("Rearrange", [&](Model& model) {
    fresh = Rearrange(model, window, wallB, column);
    EXPECT_TRUE(model.OpeningsOf(wallA).empty());
    EXPECT_EQ(model.OpeningsOf(wallB), std::vector<API_Guid>{window});
    size_t index = 9;
    EXPECT_EQ(model.Store().SegmentOwner(fresh, index), model.Find(column));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(model.Store().SegmentOwner(upper, index), nullptr) << "the old GUID is nobody's";
    return APIERR_CANCEL;
  });
  EXPECT_EQ(err, APIERR_CANCEL);
  EXPECT_EQ(m.OpeningsOf(wallA), std::vector<API_Guid>{window});
  EXPECT_TRUE(m.OpeningsOf(wallB).empty());
  EXPECT_EQ(Owner(upper), Db().Find(column));
  EXPECT_EQ(Owner(fresh), nullptr);
}

TEST_F(ElementStoreTest, UndoAndRedoBringEveryIndexAlong) {
  API_Guid fresh{}, added{};
  ASSERT_EQ(Host().Run("Rearrange",
                       [&](Model& m) {
                         fresh = Rearrange(m, window, wallB, column);
                         Element w = SpHost::MakeWall({0, 6}, {5, 6}, 0.3, 2.7);
                         added = m.Add(w);
                         m.MarkDeleted(wallA);
                         return NoError;
                       }),
            NoError);
  auto expectRearranged = [&](const char* when) {
    EXPECT_EQ(Db().OpeningsOf(wallB), std::vector<API_Guid>{window}) << when;
    EXPECT_EQ(Owner(fresh), Db().Find(column)) << when;
    EXPECT_EQ(Owner(upper), nullptr) << when;
    EXPECT_EQ(Db().ElementGuids(HostElemType::Wall), (std::vector<API_Guid>{wallB, added})) << when;
  };
  expectRearranged("after the command");
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Db().OpeningsOf(wallA), std::vector<API_Guid>{window});
  EXPECT_TRUE(Db().OpeningsOf(wallB).empty());
  EXPECT_EQ(Owner(upper), Db().Find(column));
  EXPECT_EQ(Owner(fresh), nullptr);
  EXPECT_EQ(Db().Find(added), nullptr) << "undo took the new wall out";
  EXPECT_EQ(Db().ElementGuids(HostElemType::Wall), (std::vector<API_Guid>{wallA, wallB}));
  ASSERT_EQ(Host().Redo(), NoError);
  expectRearranged("after redo");
}

TEST_F(ElementStoreTest, NestedCommandRollsBackItsOwnPartAndJoinsTheOuterOne) {
  const Element a0 = *Db().Find(wallA), b0 = *Db().Find(wallB);
  const UInt64 stamps = Db().StampCounter();
  API_Guid inner{};
  const GSErrCode err = Host().Run("Outer", [&](Model& m) {
    Element a = *m.Find(wallA);
    a.rec.wall().height = 4.0;
    m.Replace(a);
    // A failing inner command: its change of B and its new element go, A's stays.
    EXPECT_EQ(Host().Run("Inner", [&](Model& n) {
                Element b = *n.Find(wallB);
                b.rec.wall().height = 5.0;
                n.Replace(b);
                Element w = SpHost::MakeWall({0, 6}, {5, 6}, 0.3, 2.7);
                inner = n.Add(w);
                n.Edit(wallA)->rec.wall().thickness = 0.5;
                return APIERR_CANCEL;
              }),
              APIERR_CANCEL);
    EXPECT_EQ(m.Find(inner), nullptr);
    EXPECT_DOUBLE_EQ(m.Find(wallB)->rec.wall().height, b0.rec.wall().height);
    EXPECT_DOUBLE_EQ(m.Find(wallA)->rec.wall().height, 4.0);
    EXPECT_DOUBLE_EQ(m.Find(wallA)->rec.wall().thickness, a0.rec.wall().thickness);
    // A succeeding inner command joins: the outer failure takes it back too.
    EXPECT_EQ(Host().Run("Inner",
                         [&](Model& n) {
                           n.Edit(wallB)->rec.wall().height = 6.0;
                           return NoError;
                         }),
              NoError);
    return APIERR_CANCEL;
  });
  EXPECT_EQ(err, APIERR_CANCEL);
  EXPECT_TRUE(Db().Find(wallA)->rec == a0.rec);
  EXPECT_TRUE(Db().Find(wallB)->rec == b0.rec);
  EXPECT_EQ(Db().StampCounter(), stamps);
}

// A parameter list's copies share its records until one is written: writing one
// record of a copy gives that copy this record alone, and every write leaves the
// other copies as they were.
TEST_F(ElementStoreTest, ParameterListsShareTheirRecordsUntilWritten) {
  const SpHost::ParamList original = {SpHost::NumberParam("A", HostParType::Length, 1.0),
                                      SpHost::NumberArrayParam("mc", HostParType::RealNum, 1, 2, {1, 2}),
                                      SpHost::TextParam("id", u"P-1")};
  SpHost::ParamList copy = original;
  EXPECT_TRUE(copy.SharesWith(original));
  copy.EditAt(1).numbers[0] = 10;
  EXPECT_FALSE(copy.SharesWith(original));
  EXPECT_TRUE(copy.SharesRecord(0, original, 0));
  EXPECT_FALSE(copy.SharesRecord(1, original, 1));
  EXPECT_TRUE(copy.SharesRecord(2, original, 2));
  EXPECT_EQ(original[1].numbers[0], 1.0);
  EXPECT_EQ(copy[1].numbers[0], 10.0);

  SpHost::ParamList whole = copy;
  for (SpHost::Param& p : whole.Edit()) p.rec.index = 7;
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_FALSE(whole.SharesRecord(i, copy, i)) << i;
    EXPECT_EQ(copy[i].rec.index, 0) << i;
  }
  whole.push_back(SpHost::NumberParam("B", HostParType::Length, 2.0));
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(whole.back().Name(), "B");
  const std::vector<SpHost::Param> plain = whole;
  EXPECT_EQ(plain.size(), 4u);
  EXPECT_EQ(
      std::find_if(whole.begin(), whole.end(), [](const SpHost::Param& p) { return p.Name() == "id"; }) - whole.begin(),
      2);
}

// A list held packed reads as the records it was built from; it makes them only
// when they are read through operator[] or iteration, once for all its copies,
// and a write to one copy after that leaves the others as they were.
TEST_F(ElementStoreTest, PackedParameterListsReadAsTheirRecordsAndUnpackOnceForAllCopies) {
  SpHost::Param described = SpHost::NumberParam("described", HostParType::Length, 0.0);
  std::strcpy(described.rec.description, "a description between the name and a value of zero");
  described.rec.flags = 5;
  const std::vector<SpHost::Param> params = {
      SpHost::NumberParam("A", HostParType::Length, 1.5), described,
      SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 2, {1, 2, 3, 4}),
      SpHost::TextParam("id", u"P-\u00e5"), SpHost::TextArrayParam("t", 2, 0, {u"", u"zwei"})};
  SpHost::ParamList::Packer packer;
  for (const SpHost::Param& p : params) packer.Add(p);
  const SpHost::ParamList packed = packer.Finish();
  SpHost::ParamList copy = packed;
  EXPECT_TRUE(packed.Packed());
  EXPECT_EQ(packed.size(), params.size());
  EXPECT_NE(packed.Stamp(), 0u);
  EXPECT_EQ(copy.Stamp(), packed.Stamp());
  EXPECT_TRUE(copy.SharesWith(packed));
  const UInt64 stamp = packed.Stamp();

  auto same = [](const SpHost::Param& a, const SpHost::Param& b) {
    return std::memcmp(&a.rec, &b.rec, sizeof a.rec) == 0 && a.numbers == b.numbers && a.texts == b.texts;
  };
  size_t i = 0;
  packed.ForEach([&](const SpHost::Param& p) { EXPECT_TRUE(same(p, params[i++])) << i; });
  EXPECT_EQ(i, params.size());
  const std::vector<SpHost::Param> plain = packed;
  EXPECT_TRUE(packed.Packed()) << "ForEach and Copy read without making the records";

  for (size_t k = 0; k < params.size(); ++k) EXPECT_TRUE(same(packed[k], params[k])) << k;
  for (size_t k = 0; k < params.size(); ++k) EXPECT_TRUE(same(plain[k], params[k])) << k;
  EXPECT_FALSE(packed.Packed());
  EXPECT_EQ(packed.Stamp(), stamp);
  EXPECT_TRUE(copy.SharesWith(packed));
  for (size_t k = 0; k < params.size(); ++k) EXPECT_TRUE(copy.SharesRecord(k, packed, k)) << "made once for both";

  copy.EditAt(2).numbers[0] = 10;
  EXPECT_NE(copy.Stamp(), stamp);
  EXPECT_EQ(packed[2].numbers[0], 1.0);
  EXPECT_TRUE(copy.SharesRecord(0, packed, 0));
  EXPECT_FALSE(copy.SharesRecord(2, packed, 2));
  EXPECT_EQ(SpHost::ParamList::Packer().Finish().Stamp(), 0u) << "an empty list";
}

// Find answers what a scan of the records for the first exact name would, on a list
// held packed (stepping over records of every kind: arrays, texts, a name filling
// its whole field) as on its records, and leaves a packed list packed.
TEST_F(ElementStoreTest, FindingAParameterByNameReadsAPackedListWithoutUnpackingIt) {
  const std::string full(sizeof(HostAddParType::name), 'n');  // no terminator in the field
  SpHost::Param fullName = SpHost::NumberParam("x", HostParType::Length, 7.0);
  std::memcpy(fullName.rec.name, full.data(), full.size());
  SpHost::Param described = SpHost::NumberParam("described", HostParType::Length, 0.0);
  std::strcpy(described.rec.description, "words between the name and the value");
  const std::vector<SpHost::Param> params = {
      SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 2, {1, 2, 3, 4}),
      SpHost::TextArrayParam("t", 2, 0, {u"", u"zwei"}),
      SpHost::TextParam("id", u"P-\u00e5"),
      fullName,
      described,
      SpHost::NumberParam("A", HostParType::Length, 1.5),
      SpHost::NumberParam("A", HostParType::Length, 2.5),  // a second of one name: the first is found
      SpHost::NumberParam("last", HostParType::Angle, 0.25)};
  SpHost::ParamList::Packer packer;
  for (const SpHost::Param& p : params) packer.Add(p);
  const SpHost::ParamList packed = packer.Finish();
  const SpHost::ParamList plain(params);

  auto same = [](const SpHost::Param& a, const SpHost::Param& b) {
    return std::memcmp(&a.rec, &b.rec, sizeof a.rec) == 0 && a.numbers == b.numbers && a.texts == b.texts;
  };
  const std::vector<std::string> names = {"mc", "t", "id", full, "described", "A", "last",
                                          "a", "MC", "", "missing", full + "n", full.substr(1)};
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const auto linear =
        std::find_if(params.begin(), params.end(), [&](const SpHost::Param& p) { return p.Name() == name; });
    for (const SpHost::ParamList* list : {&packed, &plain}) {
      SpHost::Param found = SpHost::NumberParam("untouched", HostParType::Length, -1.0);
      const bool hit = list->Find(name.c_str(), found);
      EXPECT_EQ(hit, linear != params.end()) << name << (list == &packed ? " packed" : " plain");
      EXPECT_TRUE(same(found, hit ? *linear : SpHost::NumberParam("untouched", HostParType::Length, -1.0))) << name;
    }
  }
  EXPECT_TRUE(packed.Packed()) << "Find reads without making the records";
  SpHost::Param none;
  EXPECT_FALSE(SpHost::ParamList().Find("A", none)) << "an empty list";
}

// The array record leases share is the parameter's value only until it is written:
// a record handed out for writing in place drops it, a copy starts without it.
TEST_F(ElementStoreTest, AParameterWrittenInPlaceDropsTheRecordItsLeasesShared) {
  auto kept = std::make_shared<const HostAddParType>();
  SpHost::ParamList list = {SpHost::NumberArrayParam("mc", HostParType::RealNum, 1, 2, {1, 2}),
                            SpHost::NumberArrayParam("xz", HostParType::RealNum, 1, 1, {3})};
  list[0].leased.record = kept;
  list[1].leased.record = kept;
  const SpHost::Param copied = list[0];
  EXPECT_EQ(copied.leased.record, nullptr) << "a copy";
  SpHost::ParamList shared = list;
  shared.EditAt(0).numbers[0] = 5;
  EXPECT_EQ(list[0].leased.record, kept) << "the other list's record was not written";
  EXPECT_EQ(shared[0].leased.record, nullptr);
  EXPECT_EQ(shared[1].leased.record, kept) << "still shared, unwritten";
  shared = SpHost::ParamList();
  list.EditAt(0).numbers[0] = 7;
  EXPECT_EQ(list[0].leased.record, nullptr) << "written in place";
  EXPECT_EQ(list[1].leased.record, kept);
  for (SpHost::Param& p : list.Edit()) (void)p;
  EXPECT_EQ(list[1].leased.record, nullptr);
}

// A record read from the store copies only the bytes its element may use; the rest
// comes back zero whatever the caller's buffer held. A byte set anywhere, stored
// whole or written in place, is read back, and so is the record a rollback restores.
TEST_F(ElementStoreTest, ARecordReadsBackWholeFromItsUsedBytes) {
  const auto read = [](const API_Guid& guid) {
    HostElementRecord rec;
    std::memset(rec.bytes, 0xA5, sizeof rec.bytes);
    rec.header.typeID = 0;
    rec.header.guid = guid;
    EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    return rec;
  };
  const auto same = [](const HostElementRecord& a, const Element& b) {
    return std::memcmp(a.bytes, b.rec.Full().bytes, sizeof a.bytes) == 0;
  };
  // A byte of the whole record, past the model's head of it as well.
  const auto setByte = [](SpHost::ElementRecord& rec, size_t at, UInt8 value) {
    rec.Change([&](HostElementRecord& whole) { whole.bytes[at] = value; });
  };
  constexpr size_t kLast = sizeof(HostElementRecord) - 1;
  EXPECT_LT(Db().Store().RecordBytesUsed(*Db().Find(wallA)), size_t(1024)) << "a wall uses the record's start";
  EXPECT_TRUE(same(read(wallA), *Db().Find(wallA)));

  // A byte set further in: the used bytes end with the word holding it.
  double y = 9;
  for (size_t at : {kLast, kLast - 64, kLast - 65, size_t(2048), size_t(1000)}) {
    SCOPED_TRACE(at);
    Element far = SpHost::MakeWall({0, y}, {5, y}, 0.3, 2.7);
    y += 1;
    setByte(far.rec, at, 7);
    EXPECT_EQ(far.rec.HasTail(), at >= SpHost::kElementRecordHead);
    const API_Guid farWall = Test().Create(far);
    EXPECT_EQ(Db().Store().RecordBytesUsed(*Db().Find(farWall)), (at / 8 + 1) * 8);
    EXPECT_EQ(Db().Find(farWall)->rec.At(at), 7);
    EXPECT_TRUE(same(read(farWall), *Db().Find(farWall)));
  }

  Model& m = Host().MutableDb();
  EXPECT_EQ(Host().Run("Write in place",
                       [&](Model& model) {
                         setByte(model.Edit(wallB)->rec, kLast - 100, 9);
                         EXPECT_EQ(read(wallB).bytes[kLast - 100], 9) << "while handed out";
                         return APIERR_CANCEL;
                       }),
            APIERR_CANCEL);
  EXPECT_EQ(read(wallB).bytes[kLast - 100], 0) << "rolled back";
  EXPECT_TRUE(same(read(wallB), *m.Find(wallB)));
  ASSERT_EQ(Host().Run("Write in place",
                       [&](Model& model) {
                         setByte(model.Edit(wallB)->rec, kLast - 100, 9);
                         return NoError;
                       }),
            NoError);
  EXPECT_EQ(read(wallB).bytes[kLast - 100], 9);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_TRUE(same(read(wallB), *m.Find(wallB)));
  EXPECT_LT(m.Store().RecordBytesUsed(*m.Find(wallB)), size_t(1024)) << "measured again when restored";
}

// The model's record gives back the whole record it took, byte for byte, with a
// byte set at either side of its head's end; it keeps the bytes past the head only
// while one of them is set, and records compare by their bytes alone.
TEST(ElementRecord, GivesBackTheWholeRecordAndKeepsATailOnlyWhileItIsUsed) {
  constexpr size_t kHead = SpHost::kElementRecordHead, kLast = sizeof(HostElementRecord) - 1;
  for (size_t at : {size_t(0), kHead - 1, kHead, size_t(2048), kLast}) {
    SCOPED_TRACE(at);
    HostElementRecord whole{};
    whole.bytes[at] = 0x5A;
    whole.bytes[3] = 1;  // a byte of the head as well
    const SpHost::ElementRecord rec(whole);
    EXPECT_EQ(rec.HasTail(), at >= kHead);
    EXPECT_EQ(rec.Used(), std::max(at, size_t(3)) + 1);
    EXPECT_EQ(rec.At(at), 0x5A);
    EXPECT_EQ(std::memcmp(rec.Full().bytes, whole.bytes, sizeof whole.bytes), 0);
    // The first bytes only, the rest of the caller's buffer untouched.
    for (size_t n : {size_t(8), kHead, at + 1}) {
      std::vector<UInt8> out(sizeof whole.bytes, 0xEE);
      rec.CopyTo(out.data(), n);
      EXPECT_EQ(std::memcmp(out.data(), whole.bytes, n), 0) << n;
      if (n < out.size()) {
        EXPECT_EQ(out[n], 0xEE) << n;
      }
    }
    SpHost::ElementRecord copy = rec;
    EXPECT_TRUE(copy == rec);
    copy.Change([&](HostElementRecord& r) { r.bytes[at] = 0x5B; });
    EXPECT_TRUE(copy != rec);
    copy = rec;
    EXPECT_TRUE(copy == rec) << "assigned over a tail of its own";
    copy.Change([&](HostElementRecord& r) { r.bytes[at] = 0; });
    EXPECT_FALSE(copy.HasTail()) << "the tail goes with its last byte";
    SpHost::ElementRecord moved = std::move(copy);
    whole.bytes[at] = 0;
    EXPECT_TRUE(moved == SpHost::ElementRecord(whole));
  }
}

// A record keeps as many of its first bytes as its kind's view takes or its last
// byte that is not zero needs; a record being made has room for every view. Read
// through a larger view it grows, its bytes kept and the new ones zero, and records
// of one whole compare equal whatever their blocks.
TEST(ElementRecord, KeepsWhatItsKindReadsAndGrowsForALargerView) {
  struct Case {
    Int32 type;
    size_t view;
  };
  for (const Case& c :
       {Case{HostElemType::Wall, sizeof(HostWallPart)}, Case{HostElemType::Door, sizeof(HostOpeningPart)},
        Case{HostElemType::Drawing, sizeof(HostDrawingPart)}, Case{HostElemType::Group, SpHost::kElementRecordHead}}) {
    SCOPED_TRACE(c.type);
    HostElementRecord whole{};
    whole.header.typeID = c.type;
    whole.bytes[150] = 3;
    const SpHost::ElementRecord rec(whole);
    EXPECT_EQ(rec.Size(), c.view);
    whole.bytes[2000] = 4;
    SpHost::ElementRecord far(whole);
    EXPECT_EQ(far.Size(), size_t(2008)) << "to the word of its last byte";
    far.Fit();
    EXPECT_EQ(far.At(2000), 4);
  }

  SpHost::ElementRecord made;
  EXPECT_EQ(made.Size(), SpHost::kElementRecordHead);
  made.header().typeID = HostElemType::Wall;
  made.wall().height = 2.5;
  const SpHost::ElementRecord before = made;
  made.Fit();
  EXPECT_EQ(made.Size(), sizeof(HostWallPart));
  EXPECT_TRUE(made == before) << "a smaller block, the same record";

  const SpHost::ElementRecord& read = made;
  EXPECT_EQ(read.drawing().head.typeID, HostElemType::Wall);
  EXPECT_EQ(read.zone().roomName[0], 0) << "the new bytes are zero";
  EXPECT_EQ(made.Size(), sizeof(HostDrawingPart));
  EXPECT_EQ(made.wall().height, 2.5);
  EXPECT_TRUE(made == before);
  made.Bytes(3000)[2999] = 1;
  EXPECT_EQ(made.Used(), size_t(3000));
  EXPECT_TRUE(made != before);
}

// An element holds its memo (and the memo its drafting part), its add-on data,
// classifications and property values only while they hold something once it is
// stored; one without reads them empty, copies hold their own, and a loaded project
// holds no more than the one saved.
TEST_F(ElementStoreTest, AnElementHoldsApartOnlyWhatItHas) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, -2}, {4, -2}));
  Element drawn = *Db().Find(line);  // a line's memo is empty
  EXPECT_FALSE(drawn.HoldsMemo());
  EXPECT_FALSE(drawn.HoldsLinks());
  EXPECT_TRUE(static_cast<const Element&>(drawn).memo().params.empty());
  EXPECT_FALSE(drawn.HoldsMemo()) << "read, not made";
  drawn.memo().drafting().textContent = "x";
  drawn.userData()["addon"].bytes = {1};
  Element copy = drawn;
  copy.memo().drafting().textContent = "y";
  copy.userData().clear();
  copy.Fit();
  EXPECT_EQ(drawn.memo().drafting().textContent, "x") << "the copy holds its own";
  EXPECT_TRUE(copy.HoldsMemo() && copy.memo().HoldsDrafting());
  EXPECT_FALSE(copy.HoldsLinks());
  copy.memo().drafting().textContent.clear();
  copy.Fit();
  EXPECT_FALSE(copy.HoldsMemo());

  ASSERT_EQ(Host().Run("Touch",
                       [&](Model& m) {
                         (void)m.Edit(line)->memo();  // made by a write access, nothing written
                         m.Replace(*m.Find(line));
                         return NoError;
                       }),
            NoError);
  EXPECT_FALSE(Db().Find(line)->HoldsMemo()) << "fitted when stored";

  SpHost::Host loaded;
  ASSERT_EQ(SpHost::LoadProjectBytes(loaded, SpHost::ProjectBytes(Host()), "memory"), NoError);
  for (const Element& e : Host().Db().Elements()) {
    const Element* back = loaded.Db().Find(e.rec.header().guid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->HoldsMemo(), e.HoldsMemo());
    EXPECT_FALSE(back->HoldsLinks());
    EXPECT_EQ(back->rec.Size(), SpHost::ElementViewBytes(e.Type()));
  }
  EXPECT_FALSE(loaded.Db().Find(line)->HoldsMemo());
  EXPECT_TRUE(loaded.Db().Find(column)->HoldsMemo());
}

// The used bytes of a record end with its last byte that is not zero, wherever
// that lies against the scan's blocks of eight words, for any record size.
TEST(RecordBytes, UsedBytesEndWithTheLastByteThatIsNotZero) {
  for (size_t size : {size_t(0), size_t(5), size_t(63), size_t(64), size_t(65), size_t(1600), size_t(4856)}) {
    std::vector<unsigned char> record(size, 0);
    EXPECT_EQ(SpHost::UsedBytes(record.data(), size), 0u) << size << ": all zero";
    for (size_t at : {size_t(0), size / 2, size >= 65 ? size - 65 : 0, size >= 64 ? size - 64 : 0, size - 1}) {
      if (at >= size) continue;
      std::fill(record.begin(), record.end(), 0);
      record[at] = 1;
      if (at > 0) record[0] = 3;  // an earlier byte set changes nothing
      EXPECT_EQ(SpHost::UsedBytes(record.data(), size), at + 1) << size << " at " << at;
    }
  }
}

// A command's undo step holds the elements it changed: every other element stays
// one object shared by the model and the history, through undo and redo as well.
TEST_F(ElementStoreTest, CommandsShareUntouchedElementsWithTheHistory) {
  std::vector<API_Guid> walls;
  for (int i = 0; i < 50; ++i) walls.push_back(Test().Create(SpHost::MakeWall({0, 10.0 + i}, {4, 10.0 + i}, 0.2, 2.5)));
  std::vector<const Element*> objects;
  for (const API_Guid& g : walls) objects.push_back(Db().Find(g));
  auto expectShared = [&](const char* when) {
    for (size_t i = 0; i < walls.size(); ++i) {
      if (i == 7) continue;
      EXPECT_EQ(Db().Find(walls[i]), objects[i]) << when << ": wall " << i << " was copied";
    }
  };
  ASSERT_EQ(Host().Run("Raise",
                       [&](Model& m) {
                         m.Edit(walls[7])->rec.wall().height = 3.0;
                         m.Edit(walls[7])->rec.header().modiStamp = m.NextStamp();
                         return NoError;
                       }),
            NoError);
  expectShared("after the command");
  EXPECT_DOUBLE_EQ(Db().Find(walls[7])->rec.wall().height, 3.0);
  ASSERT_EQ(Host().Undo(), NoError);
  expectShared("after undo");
  EXPECT_EQ(Db().Find(walls[7]), objects[7]) << "undo gives back the very element";
  ASSERT_EQ(Host().Redo(), NoError);
  expectShared("after redo");
  EXPECT_DOUBLE_EQ(Db().Find(walls[7])->rec.wall().height, 3.0);
}

}  // namespace

// The set a load checks the file's GUIDs with: each GUID is taken once, the null
// GUID (which marks a free slot inside) as well, and it grows past the count it was
// made for without losing one. GUIDs that are counters in their first bytes, as the
// host makes them, and ones that differ in their last byte only.
TEST(GuidSet, TakesEachGuidOnceAndGrowsPastItsCount) {
  SpHost::GuidSet set(4);
  std::vector<GS::Guid> guids;
  for (UInt32 i = 1; i <= 300; ++i) {
    GS::Guid counter;
    counter.time_low = 0x5B000000u + i;
    GS::Guid tail;
    tail.node[5] = UInt8(i);
    tail.node[4] = UInt8(i >> 8);
    guids.push_back(counter);
    guids.push_back(tail);
  }
  guids.push_back(GS::Guid());
  for (const GS::Guid& g : guids) {
    EXPECT_FALSE(set.contains(g));
    EXPECT_TRUE(set.insert(g));
  }
  EXPECT_EQ(set.size(), guids.size());
  for (const GS::Guid& g : guids) {
    EXPECT_TRUE(set.contains(g));
    EXPECT_FALSE(set.insert(g)) << "taken again";
  }
  EXPECT_EQ(set.size(), guids.size());
  GS::Guid other;
  other.time_low = 0x5B000000u + 301;
  EXPECT_FALSE(set.contains(other));
}
