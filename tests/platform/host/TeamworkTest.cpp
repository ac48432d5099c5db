// Teamwork: an element another member reserved refuses every change (record,
// list change, deletion, add-on data, bringing to the front) with APIERR_NOTMINE
// and nothing changes; add-on data blocks in the add-on's chunk-image form come
// back byte for byte through user data and the project file.
#include <cstring>
#include <fstream>
#include <iterator>

#include "GSRoot/Memory.hpp"
#include "ACAPI/Teamwork.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Marks elements as held by another member, then checks what the add-on's calls answer and what is
// left in the model. Snapshot saves the project and returns the file through ReadAll, so comparing
// two snapshots covers everything that is saved without naming a field. SetData and GetData move
// plain byte vectors in and out of the host's handles, and ChunkImage builds the bytes for the
// storage test. A holding counts only while the model's teamwork flag is set, which the last test
// switches off and on.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A chunk image as the add-on writes it: a 32-byte image header, then per chunk a
// 24-byte header (tag, length, version, sign, 0, padded length, 0) and its data
// padded to 8 bytes. The host never reads inside; the bytes only have to survive.
std::vector<char> ChunkImage(const std::vector<std::pair<std::string, std::vector<char>>>& chunks) {
  std::vector<char> out(32, 0);
  std::memcpy(out.data(), "SPCI", 4);
  for (const auto& [tag, data] : chunks) {
    // Rounds up to the next multiple of 8: 53 bytes become (53 + 7) & ~7 = 56, while 80 stay 80.
    const UInt32 length = UInt32(data.size()), padded = (length + 7u) & ~7u;
    const UInt32 head[6] = {0, length, 1, 0x5757, 0, padded};
    // Taken before the resize, this is where the new chunk starts. The resize also zeroes the
    // padding, so equal data gives equal images.
    const size_t at = out.size();
    out.resize(at + 24 + padded, 0);
    std::memcpy(out.data() + at, head, sizeof head);
    // Has to follow the copy of the header, whose first word is a zero that would otherwise
    // overwrite the tag. Four bytes are read, so a tag needs four characters.
    std::memcpy(out.data() + at, tag.data(), 4);
    std::memcpy(out.data() + at + 24, data.data(), data.size());
  }
  return out;
}

struct TeamworkTest : SpTest::HostFixture {
  // Returns the host's answer so that a test can expect a refusal. The handle stays the caller's
  // and is freed whether or not the data was accepted; what GetData reads later is the host's own
  // copy.
  GSErrCode SetData(const API_Guid& g, const std::vector<char>& bytes) {
    HostElementUserData ud{};
    ud.dataVersion = 3;
    ud.platformSign = kPlatformSignHere;
    ud.dataHdl = BMAllocateHandle(GSSize(bytes.size()), ALLOCATE_CLEAR, 0);
    if (!bytes.empty()) std::memcpy(*ud.dataHdl, bytes.data(), bytes.size());
    const GSErrCode err = HostElementSetUserData(&g, &ud);
    BMKillHandle(&ud.dataHdl);
    return err;
  }
  // The handle the host hands out belongs to the caller and is freed here. A failed call also
  // gives an empty vector, so an empty result does not tell missing data from an error.
  std::vector<char> GetData(const API_Guid& g) {
    HostElementUserData ud{};
    if (HostElementGetUserData(&g, &ud) != NoError) return {};
    std::vector<char> bytes(size_t(BMGetHandleSize(ud.dataHdl)));
    if (!bytes.empty()) std::memcpy(bytes.data(), *ud.dataHdl, bytes.size());
    BMKillHandle(&ud.dataHdl);
    return bytes;
  }
  std::string Snapshot(const char* name) {
    const std::string path = Test().Root() + name;
    EXPECT_EQ(Host().SaveProject(path), NoError);
    return ReadAll(path);
  }
};

TEST_F(TeamworkTest, AReservedElementRefusesEveryChangeAndNothingChanges) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid free = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  ASSERT_EQ(SetData(line, {'a', 'b'}), NoError);
  Test().ReserveByOther(line);
  EXPECT_TRUE(Host().ReservedByOther(line));
  // Taken after the reservation, so that the reservation itself cannot show up as a difference.
  const std::string before = Snapshot("before.spproj");
  const size_t undoBefore = Host().UndoDepth();

  HostElementRecord rec{};
  rec.header.guid = line;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError) << "reading is allowed";
  HostElementMask mask{};
  rec.line.endC = {2, 0};
  mask.line.endC.x = 1;
  EXPECT_EQ(HostElementChange(&rec, &mask, nullptr, 0, true), APIERR_NOTMINE);
  // The free element comes first: a host that changed elements one by one would already have
  // altered it on reaching the reserved one, and the snapshot would show it.
  const API_Guid both[] = {free, line};
  HostElementRecord defaults{};
  defaults.line.pen = 3;
  // Cleared so that the end point marked above does not take part; only the pen is to change in
  // the list.
  mask = HostElementMask{};
  mask.line.pen = 1;
  EXPECT_EQ(HostElementChangeList(both, 2, &defaults, nullptr, 0, &mask), APIERR_NOTMINE) << "a list is all or nothing";
  EXPECT_EQ(HostElementDelete(both, 2), APIERR_NOTMINE);
  EXPECT_EQ(SetData(line, {'x'}), APIERR_NOTMINE);
  EXPECT_EQ(HostElementClearUserData(&line), APIERR_NOTMINE);
  EXPECT_EQ(HostElementTool(&line, 1, HostSel("OFR0"), nullptr), APIERR_NOTMINE);

  EXPECT_EQ(Snapshot("after.spproj"), before) << "whole records, data blocks and the rest of the model unchanged";
  EXPECT_EQ(Host().UndoDepth(), undoBefore);

  Test().ReserveByOther(line, false);
  // The mask still marks just the pen, so this call writes back the pen that was read, not the
  // moved end point.
  EXPECT_EQ(HostElementChange(&rec, &mask, nullptr, 0, true), NoError) << "freed again, it may be changed";
}

TEST_F(TeamworkTest, ARefusalInsideACommandRollsTheWholeCommandBack) {
  const API_Guid first = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid second = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  Test().ReserveByOther(second);
  const std::string before = Snapshot("before.spproj");
  const GSErrCode err = ACAPI_CallUndoableCommand("Two changes", [&]() -> GSErrCode {
    HostElementRecord rec{};
    HostElementMask mask{};
    mask.line.pen = 1;
    // The order matters: the free element is changed successfully before the reserved one is
    // refused, which leaves something to roll back.
    for (const API_Guid& g : {first, second}) {
      rec.header.guid = g;
      if (GSErrCode e = ACAPI_Element_Get(&rec, 0); e != NoError) return e;
      rec.line.pen = 4;
      if (GSErrCode e = HostElementChange(&rec, &mask, nullptr, 0, true); e != NoError) return e;
    }
    return NoError;
  });
  EXPECT_EQ(err, APIERR_NOTMINE);
  EXPECT_EQ(Snapshot("after.spproj"), before) << "the first change went with the refused second";
}

TEST_F(TeamworkTest, RelationAndOperationBlocksTravelUnchangedThroughDataAndProjectFiles) {
  // 80 bytes: 8 at the front for the count and the version byte, then two entries of 36.
  std::vector<char> relations(8 + 2 * 36);
  const UInt32 count = 2;
  std::memcpy(relations.data(), &count, 4);
  relations[4] = 1;  // version byte
  for (size_t i = 8; i < relations.size(); ++i) relations[i] = char(i * 7);
  // 53 is not a multiple of 8, so this block gets three bytes of padding, and the one above none.
  // The values run from 255 down to 203, all with the top bit set.
  std::vector<char> operations(53);
  for (size_t i = 0; i < operations.size(); ++i) operations[i] = char(255 - i);
  const std::vector<char> image = ChunkImage({{"FRRE", relations}, {"FROD", operations}});

  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  ASSERT_EQ(SetData(line, image), NoError);
  EXPECT_EQ(GetData(line), image);

  const std::string path = Test().Root() + "blocks.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  // Found under the same GUID, so loading keeps the element's identity as well as its data.
  EXPECT_EQ(GetData(line), image);
  // Read directly because GetData drops the version and the sign that SetData stored beside the
  // bytes.
  HostElementUserData ud{};
  ASSERT_EQ(HostElementGetUserData(&line, &ud), NoError);
  EXPECT_EQ(ud.dataVersion, 3);
  EXPECT_EQ(ud.platformSign, kPlatformSignHere);
  BMKillHandle(&ud.dataHdl);
  const std::string again = Test().Root() + "again.spproj";
  ASSERT_EQ(Host().SaveProject(again), NoError);
  EXPECT_EQ(ReadAll(again), ReadAll(path)) << "save, load, save gives the same bytes";
}

// The reservation request: what another member holds comes back as the conflicts
// (APIERR_NOTMINE), the rest is reserved and counted; an element that is not there
// fails the whole request; bad parameters are refused.
TEST_F(TeamworkTest, ReservingAnswersTheElementsAnotherMemberHolds) {
  const API_Guid mine = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid theirs = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  Test().ReserveByOther(theirs);
  auto reserve = [](std::vector<API_Guid> guids, std::vector<API_Guid>& conflicts) {
    const Int32 count = Int32(guids.size());
    // Starts as null so that a call that hands out no handle can be told from one that does.
    GSHandle held = nullptr;
    const GSErrCode err = HostEnvironment_ReserveElements(&count, guids.data(), &held);
    conflicts.clear();
    if (held != nullptr) {
      const auto* first = reinterpret_cast<const API_Guid*>(*held);
      // The handle carries no count; its size divided by the size of one GUID gives the number of
      // conflicts.
      conflicts.assign(first, first + BMGetHandleSize(held) / sizeof(API_Guid));
      BMKillHandle(&held);
    }
    return err;
  };
  std::vector<API_Guid> conflicts;
  EXPECT_EQ(reserve({mine}, conflicts), NoError);
  EXPECT_TRUE(conflicts.empty());
  EXPECT_EQ(reserve({mine, theirs}, conflicts), APIERR_NOTMINE);
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_TRUE(conflicts[0] == theirs);
  // A GUID that no element of this project was created with.
  API_Guid gone{};
  gone.time_low = 0x12345;
  EXPECT_EQ(reserve({mine, gone}, conflicts), APIERR_BADID);
  // Each reservation that took hold left a record whose first value is the number reserved: 1 for
  // the first request, 1 for the second, where only the free element was taken, and no record for
  // the third.
  std::vector<double> counts;
  for (const SpHost::Recorded& r : Host().Recordings())
    if (r.what == "TWRS") counts.push_back(r.values.at(0));
  EXPECT_EQ(counts, (std::vector<double>{1, 1})) << "a failed request reserves nothing";

  GSHandle held = nullptr;
  // Each call below spoils one argument and keeps the others valid, so the refusal can be traced
  // to that argument.
  const Int32 negative = -1, one = 1;
  EXPECT_EQ(HostEnvironment_ReserveElements(nullptr, &mine, &held), APIERR_BADPARS);
  EXPECT_EQ(HostEnvironment_ReserveElements(&negative, &mine, &held), APIERR_BADPARS);
  EXPECT_EQ(HostEnvironment_ReserveElements(&one, nullptr, &held), APIERR_BADPARS);
  EXPECT_EQ(HostEnvironment_ReserveElements(&one, &mine, nullptr), APIERR_BADPARS);
}

// A project that is not shared: the reservation is refused whole (no conflicts, nothing reserved), and nobody else holds an
// element, so changes go through; shared again, the holding is back.
TEST_F(TeamworkTest, AProjectThatIsNotSharedRefusesReservingAndHoldsNothingBack) {
  const API_Guid theirs = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  Test().ReserveByOther(theirs);
  EXPECT_TRUE(Host().Db().teamwork) << "a fresh project is shared";

  // Only the flag changes. The mark set by ReserveByOther stays in place, which is why the holding
  // counts again below without being set anew.
  Host().MutableDb().teamwork = false;
  const Int32 one = 1;
  GSHandle held = nullptr;
  EXPECT_EQ(HostEnvironment_ReserveElements(&one, &theirs, &held), APIERR_REFUSEDCMD);
  EXPECT_EQ(held, nullptr);
  for (const SpHost::Recorded& r : Host().Recordings()) EXPECT_NE(r.what, "TWRS") << "nothing reserved";
  EXPECT_FALSE(Host().ReservedByOther(theirs));
  EXPECT_EQ(SetData(theirs, {'a'}), NoError) << "no other member to refuse the change";

  Host().MutableDb().teamwork = true;
  EXPECT_TRUE(Host().ReservedByOther(theirs));
  EXPECT_EQ(SetData(theirs, {'b'}), APIERR_NOTMINE);
  // The data written while the project was not shared is kept, and the refused write did not
  // replace it.
  EXPECT_EQ(GetData(theirs), std::vector<char>{'a'});
}

}  // namespace
