// The operations' data block "FROD": sizes, round trips, the counters and blocks
// that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "OpFixture.hpp"

namespace {

using optest::OpFixture;

// Little-endian block bytes built field by field.
struct Bytes {
  std::string b;
  // Copies the integer's four bytes as they lie in memory, so the text is little-endian on a
  // little-endian machine. Returning the object lets calls be chained in the order the fields
  // stand in the block.
  Bytes& I32(Int32 v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  Bytes& Raw(std::size_t n, char fill = 0) {
    b.append(n, fill);
    return *this;
  }
  // Sixteen bytes: a 0, the operation counter at offset 4, the operation count at 8 and the
  // machining counter at 12. The count is written as given, so a test can claim more operations
  // than it appends.
  Bytes& Header(Int32 opCounter, Int32 n, Int32 mcCounter) { return I32(0).I32(opCounter).I32(n).I32(mcCounter); }
  // Twenty-four bytes in front of an operation's record: type, id, target count `t`, record size
  // `d` and eight reserved bytes. In the block's first operation they start at offsets 16, 20, 24,
  // 28 and 32.
  Bytes& Head(Int32 type, Int32 id, Int32 t, Int32 d) { return I32(type).I32(id).I32(t).I32(d).Raw(8, 'r'); }
};

// Copies with memcpy because an offset into a string need not be aligned for an integer. The
// bounds are not checked: the caller must know that at + 4 lies within the text.
Int32 I32At(const std::string& s, std::size_t at) {
  Int32 v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

struct OpBlock_ : OpFixture {
  // The plank's container after loading the bytes as its block of the version.
  CFrameOpContainer& LoadBlock(optest::OpPlank& plank, const std::string& bytes, Int32 version = 0) {
    kl::CAcadChunkStore& store = plank.GetOwnData().store;
    // The bytes go into the plank's own store rather than a loose one, so a later save shows
    // whether the block was replaced or left in place.
    store.SetChunk("FROD", Int32(bytes.size()), version, bytes.data());
    plank.GetOps().Load(store);
    return plank.GetOps();
  }
};

TEST_F(OpBlock_, CutPairBlocksHaveTheirExactSizes) {
  optest::OpPlank& a = NewPlank();
  optest::OpPlank& b = NewPlank();
  CFrameOpBase& master = AddMaster(a, kOpCut);
  CFrameOpBase& partner = AddPartner(a, master, b);
  master.targets.front().remapped = 1;  // a copy redirected it: still stored as 0

  const std::string m = SavedBlock(a);
  ASSERT_EQ(m.size(), 176u) << "header 16, head 24, cut record 112, one target 24";
  EXPECT_EQ(I32At(m, 4), 1) << "operation id counter";
  EXPECT_EQ(I32At(m, 8), 1) << "one operation";
  EXPECT_EQ(I32At(m, 16), kOpCut);
  EXPECT_EQ(I32At(m, 28), 112);
  // The target follows the record: 16 + 24 + 112 = 152. It holds the partner plank's 16-byte GUID,
  // then the partner's id at 168 and the remapped field at 172.
  EXPECT_EQ(std::memcmp(m.data() + 152, &b.Guid(), 16), 0);
  EXPECT_EQ(I32At(m, 168), partner.id);
  EXPECT_EQ(I32At(m, 172), 0) << "a remapped target is stored with 0";
  EXPECT_EQ(SavedBlock(b).size(), 72u) << "header 16, head 24, end flag record 8, one target 24";
  EXPECT_EQ(master.savedDataSize, 112);
  EXPECT_EQ(partner.savedTargetCount, 1);
}

TEST_F(OpBlock_, CountersAloneGiveTheHeaderAndNothingRemovesTheBlock) {
  optest::OpPlank& plank = NewPlank();
  // Draws an id without making an operation, so the block has a counter to keep but no operation
  // to store.
  plank.GetOps().NewOpId();
  AddMc(plank, 0);  // keeps machining id 1
  const std::string header = SavedBlock(plank);
  EXPECT_EQ(header, Bytes().Header(1, 0, 1).b);

  // Nothing removes the block: a container with no operations and counters 0.
  plank.GetOps().Clear();
  // Clear has to reset both counters as well as drop the operations: a counter left at 1 would
  // still produce the 16-byte header.
  EXPECT_EQ(SavedBlock(plank), "");
  EXPECT_EQ(plank.GetOwnData().store.GetChunk("FROD"), nullptr);
}

TEST_F(OpBlock_, ABlockOfAnotherVersionIsKeptAsStoredAndLogged) {
  optest::OpPlank& plank = NewPlank();
  // The same 16 bytes would be a well-formed header in version 0, so the refusal rests on the
  // version number alone.
  const std::string block = Bytes().Header(7, 0, 3).b;
  CFrameOpContainer& ops = LoadBlock(plank, block, 1);
  EXPECT_TRUE(ops.Refused());
  EXPECT_EQ(ops.Count(), 0u);
  EXPECT_EQ(SavedBlock(plank), block) << "saving leaves the block as it was read";
  const kl::CAcadChunk* header = nullptr;
  // The second argument hands out the chunk's header. The version must survive with the bytes, or
  // the next load would take the block for a readable one.
  plank.GetOwnData().store.GetChunk("FROD", &header);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->version, 1u);
  EXPECT_NE(LogText().find("operations block FROD refused (a version this add-on does not read: 1): kept as stored"),
            std::string::npos)
      << LogText();
  EXPECT_THROW(AddMaster(plank, kOpCut), std::runtime_error) << "no operation joins a block kept as stored";
  ops.Clear();
  EXPECT_FALSE(ops.Refused()) << "a command that clears the operations replaces the block knowingly";
}

TEST_F(OpBlock_, EveryKindRoundTrips) {
  optest::OpPlank& a = NewPlank();
  optest::OpPlank& b = NewPlank();
  for (Int32 type : {kOpCut, kOpTenon, kOpLap, kOpSideCut, kOpGroove}) {
    CFrameOpBase& master = AddMaster(a, type);
    // Bytes 0 to 8 stay as the operation was built; the rest get a pattern that shifts with the
    // type, so a byte read from the wrong place or the wrong kind shows up.
    for (std::size_t i = 0; i < master.record.size(); ++i)
      if (i > 8) master.record[i] = static_cast<unsigned char>(i * 7 + type);
    master.reserved[3] = static_cast<unsigned char>(type);
    CFrameOpBase& partner = AddPartner(a, master, b);
    if (!partner.endRecord.empty()) partner.endRecord[0] = 1;
  }
  const std::string blockA = SavedBlock(a), blockB = SavedBlock(b);

  // Read back into fresh handlers of the same elements: the same operations and bytes.
  for (auto* plank : {&a, &b}) {
    const std::string& block = plank == &a ? blockA : blockB;
    // A new handler on the same element record has the same GUID but none of the operations in
    // memory, so what it holds afterwards came from the block.
    optest::OpPlank fresh;
    fresh.OpenElem(&plank->Elem());
    CFrameOpContainer& ops = LoadBlock(fresh, block);
    ASSERT_EQ(ops.Count(), 5u);
    for (std::size_t i = 0; i < ops.Count(); ++i) {
      const CFrameOpBase& mine = plank->GetOps().At(i);
      const CFrameOpBase& read = ops.At(i);
      SCOPED_TRACE(read.Kind().className);
      EXPECT_EQ(read.type, mine.type);
      EXPECT_EQ(read.id, mine.id);
      EXPECT_EQ(read.record, mine.record);
      EXPECT_EQ(read.endRecord, mine.endRecord);
      EXPECT_EQ(std::memcmp(read.reserved, mine.reserved, 8), 0);
      ASSERT_EQ(read.targets.size(), 1u);
      EXPECT_EQ(read.targets[0].id, mine.targets[0].id);
    }
    // Writing the read operations again also covers what the loop does not compare, such as the
    // counters in the header.
    EXPECT_EQ(SavedBlock(fresh), block);
  }
  // Index 1 is the tenon and index 2 the lap, in the order of the type list above. These are the
  // records of `a` itself, looked at after its save.
  EXPECT_EQ(a.GetOps().At(1).record[oprec::kTenonFormat], 1) << "tenon records are written in the current format";
  EXPECT_EQ(GetAt<Int32>(a.GetOps().At(1).record, oprec::kTenonSize), 280);
  EXPECT_EQ(GetAt<Int32>(a.GetOps().At(2).record, oprec::kLapSize), 56);
  EXPECT_EQ(a.GetOps().At(2).record[oprec::kLapFormat], 0);
}

TEST_F(OpBlock_, TheBlockTravelsWithTheElement) {
  optest::OpPlank& a = NewPlank();
  optest::OpPlank& b = NewPlank();
  CFrameOpBase& cut = AddMaster(a, kOpCut);
  AddPartner(a, cut, b);
  cut.record[oprec::kCutEndFlag] = 1;
  EXPECT_EQ(a.SaveElem(true, false), kSaveChanged);

  auto reopened = [&] {
    // Fetches the record from the host anew, so the fresh handler sees what the save wrote and
    // nothing that is still in the memory of `a`.
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, a.Guid(), rec);
    auto fresh = std::make_unique<optest::OpPlank>();
    fresh->OpenElem(&rec);
    return fresh;
  };
  std::unique_ptr<optest::OpPlank> fresh = reopened();
  ASSERT_EQ(fresh->GetOps().Count(), 1u);
  EXPECT_EQ(fresh->GetOps().At(0).record, cut.record);
  EXPECT_TRUE(fresh->GetOps().At(0).targets[0].plank == b.Guid());
  EXPECT_EQ(fresh->SaveElem(true, false), kSaveNothing) << "an unchanged plank writes nothing";

  fresh->GetOps().Clear();
  EXPECT_EQ(fresh->SaveElem(true, false), kSaveChanged);
  EXPECT_EQ(reopened()->GetOwnData().store.GetChunk("FROD"), nullptr) << "an empty container removes the block";
}

TEST_F(OpBlock_, SavingTwiceWritesTheSameBytesAfterAnIdWasDrawnAndDropped) {
  optest::OpPlank& plank = NewPlank();
  AddMaster(plank, kOpSideCut);
  AddMc(plank, 0);
  const std::string first = SavedBlock(plank);
  optest::OpPlank fresh;
  fresh.OpenElem(&plank.Elem());
  LoadBlock(fresh, first);

  CFrameMcList& list = fresh.GetMcList();
  list.Add(mctest::Drill(0.7), kMcStateNew);
  // The first plank's machining took id 1, so the drilling added here draws 2. Removing it must
  // bring the stored counter back to 1 for the bytes to match.
  EXPECT_EQ(fresh.GetOps().MachiningCounter(), 2);
  list.RemoveAt(0, true);
  EXPECT_EQ(SavedBlock(fresh), first) << "the id drawn and dropped is given back";
  EXPECT_EQ(SavedBlock(fresh), first);

  list.Add(mctest::Drill(0.9), kMcStateNew);
  EXPECT_NE(SavedBlock(fresh), first) << "a machining that stays keeps its id counted";
}

// One record of the kind: `d` bytes, byte i = i & 0x7F, with a joint type at 0 when
// the record is an older tenon's.
std::string Block(Int32 type, Int32 d, Int32 jointType = 0, Int32 targets = 1) {
  Bytes b;
  // The single operation has id 3, equal to the operation counter, and the machining counter is 9.
  b.Header(3, 1, 9).Head(type, 3, targets, d);
  std::string record(std::size_t(d), '\0');
  // Masking keeps each byte within 0 to 127, so it compares equal whether char is signed or not:
  // byte 199 holds 71.
  for (Int32 i = 0; i < d; ++i) record[std::size_t(i)] = char(i & 0x7F);
  if (jointType != 0) {
    std::memcpy(&record[0], &jointType, 4);
    // These offsets need a record longer than 182 bytes; the caller that names a joint type passes
    // 184.
    const double borderside = 0.03;
    std::memcpy(&record[72], &borderside, 8);
    record[176] = 1;                   // end flag
    // Both bytes are set to 0 over the pattern, so a 1 read back later was put there by the
    // conversion.
    record[180] = 0, record[182] = 0;  // tenonuseheight, tenonusewidth
  }
  b.b += record;
  for (Int32 t = 0; t < targets; ++t) b.Raw(16, 'g').I32(5).I32(0);
  return b.b;
}

// A block claiming two groove partners whose second head is cut short.
std::string TwoWithShortSecond() {
  std::string b = Block(kOpGroove, 0);
  // Sets the low byte of the operation count to 2. After the header come 24 + 24 + 10 = 58 bytes,
  // enough for two bare heads of 24, so the count itself passes and reading the second head runs
  // out of bytes.
  b[8] = 2;
  return b + std::string(10, '\0');
}

TEST_F(OpBlock_, BlocksThatCannotBeReadAreRefusedWholeAndKeptAsStored) {
  // 16 + 24 + 112 + 24 = 176 bytes. Cut by one, it leaves 23 bytes at offset 152 where a target
  // needs 24.
  const std::string cutMaster = Block(kOpCut, 112);
  // The two cases above the limit supply the full 24 * 10001 bytes, so the limit refuses them and
  // not a lack of bytes. Offsets in the messages count from the block's start: 8 is the operation
  // count, 24 the first operation's target count.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;  // the logged exception's text; null when the block loads
  } cases[] = {
      {"cut of size 0", Block(kOpCut, 0), "CFrameOpCut::LoadOpData"},
      {"cut of size 40", Block(kOpCut, 40), "CFrameOpCut::LoadOpData"},
      {"groove of size 0: a partner", Block(kOpGroove, 0), nullptr},
      {"groove of size 100", Block(kOpGroove, 100), "CFrameOpGro::LoadOpData"},
      {"lap of size 20", Block(kOpLap, 20), "CFrameOpLap::LoadOpData"},
      {"side cut of size 8", Block(kOpSideCut, 8), "CFrameOpSideCut::LoadOpData"},
      {"tenon of size 1", Block(kOpTenon, 1), "CFrameOpTenon::LoadOpData"},
      {"tenon of size 183", Block(kOpTenon, 183), "CFrameOpTenon::LoadOpData"},
      {"truncated target", cutMaster.substr(0, cutMaster.size() - 1), "target count 1 at offset 152"},
      {"truncated head", TwoWithShortSecond(), "CMemReader eof"},
      {"short header", Bytes().I32(0).I32(1).b, "CMemReader eof"},
      {"bad type", Block(2, 0), "CFrameOpBase::CreateInstance - bad type"},
      {"huge n", Bytes().Header(1, 0x7FFFFFFF, 0).Raw(24).b,
       "FROD block: operation count 2147483647 at offset 8 does not fit the 24 bytes left"},
      {"negative n", Bytes().Header(1, -1, 0).b, "operation count -1"},
      {"huge t", Bytes().Header(1, 1, 0).Head(kOpGroove, 1, 0x7FFFFFFF, 0).b, "target count 2147483647"},
      {"negative t", Bytes().Header(1, 1, 0).Head(kOpGroove, 1, -2, 0).b, "target count -2"},
      {"d beyond the block", Bytes().Header(1, 1, 0).Head(kOpCut, 1, 0, 112).Raw(100).b, "record size 112"},
      {"negative d", Bytes().Header(1, 1, 0).Head(kOpCut, 1, 0, -8).Raw(8).b, "record size -8"},
      {"more operations than a block may hold",
       Bytes().Header(1, kOpBlockMaxOps + 1, 0).Raw(24 * std::size_t(kOpBlockMaxOps + 1)).b,
       "operation count 10001 at offset 8 is above the most a block may hold, 10000"},
      {"more targets than an operation may name",
       Bytes().Header(1, 1, 0).Head(kOpGroove, 1, kOpMaxTargets + 1, 0).Raw(24 * std::size_t(kOpMaxTargets + 1)).b,
       "target count 10001 at offset 24 is above the most a block may hold, 10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OpPlank& plank = NewPlank();
    // Starts the log afresh, so the text checked below belongs to this case and not to a refusal
    // before it.
    kl::CAcadLogWnd::CloseLog();
    CFrameOpContainer& ops = LoadBlock(plank, c.bytes);
    if (c.error == nullptr) {
      EXPECT_EQ(ops.Count(), 1u);
      EXPECT_EQ(LogText(), "");
      continue;
    }
    EXPECT_EQ(ops.Count(), 0u);
    EXPECT_TRUE(ops.Refused());
    EXPECT_EQ(ops.OpCounter(), 0) << "the counters go with the operations";
    EXPECT_NE(LogText().find(c.error), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("operations block FROD refused ("), std::string::npos) << LogText();
    EXPECT_EQ(SavedBlock(plank), c.bytes) << "the block stays as stored";
  }
}

TEST_F(OpBlock_, TenonRecordsOfOtherSizesAreConverted) {
  // The cast is unchecked, so this may be given tenon operations only.
  auto params = [](const CFrameOpBase& op) { return static_cast<const CFrameOpTenon&>(op).GetParams(); };
  optest::OpPlank& plank = NewPlank();

  // An older record: the joint parameters' first 176 bytes and the end flag.
  for (Int32 joint : {kJointMortise, kJointDovetail, kJointHiddenShoe, kJointBalkWedge}) {
    SCOPED_TRACE(joint);
    CFrameOpContainer& ops = LoadBlock(plank, Block(kOpTenon, 184, joint));
    ASSERT_EQ(ops.Count(), 1u);
    const CFrameOpBase& op = ops.At(0);
    const CFrameJointParams p = params(op);
    // For these two joints the conversion switches the width on and takes the double stored at
    // offset 72 as the bottom width; for the others both stay 0.
    const bool wedged = joint == kJointDovetail || joint == kJointBalkWedge;
    EXPECT_EQ(p.type, joint);
    EXPECT_EQ(op.record[oprec::kTenonEndFlag], 1);
    EXPECT_EQ(op.record[oprec::kTenonFormat], 0);
    EXPECT_EQ(p.tenonusewidth, wedged ? 1 : 0);
    EXPECT_EQ(p.bottomwidth, wedged ? 0.03 : 0.0);
    EXPECT_EQ(p.shoeid[0], char(128 & 0x7F)) << "the parameters' bytes in place";
  }

  // 200 bytes: read as they are, the rest zero; format 0 takes usewidth from useheight.
  std::string t200 = Block(kOpTenon, 200);
  // Steps over the 16-byte header and the 24-byte head to reach the record. The pattern's byte is
  // replaced so that the record counts as format 0.
  t200[16 + 24 + oprec::kTenonFormat] = 0;
  CFrameOpContainer& ops = LoadBlock(plank, t200);
  ASSERT_EQ(ops.Count(), 1u);
  EXPECT_EQ(ops.At(0).record[199], 199 & 0x7F);
  EXPECT_EQ(ops.At(0).record[200], 0);
  EXPECT_EQ(params(ops.At(0)).tenonusewidth, params(ops.At(0)).tenonuseheight);

  // 300 bytes: 288 read, the other 12 stepped over, the next operation read whole.
  std::string two = Block(kOpTenon, 300);
  std::memcpy(&two[8], "\x02\0\0\0", 4);
  std::string groove = Block(kOpGroove, 0);
  std::memcpy(&groove[16 + 4], "\x02\0\0\0", 4);  // its own id: a block names each operation once
  // Drops the second block's header, so its head follows directly on the first operation's target.
  two += groove.substr(16);
  CFrameOpContainer& both = LoadBlock(plank, two);
  ASSERT_EQ(both.Count(), 2u);
  EXPECT_EQ(both.At(0).record.size(), 288u);
  EXPECT_EQ(both.At(0).record[287], 287 & 0x7F);
  // Had the reader stopped after 288 bytes of the record, the 12 left over would be taken for the
  // first target, and this type would come out wrong.
  EXPECT_EQ(both.At(1).type, kOpGroove);
  EXPECT_EQ(both.At(1).targets.size(), 1u);
}

}  // namespace
