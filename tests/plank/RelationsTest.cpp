/*
 * Checks how relations between elements are held in a set, written to an element's data block,
 * read back, and followed when copies are collected or deleted. The fixture creates five objects,
 * and the tests build small graphs among them by index. Relations go in through an element holder
 * or through a handler in an environment, and the raw block is then read to see what was stored.
 * The layout tests build their bytes by hand with the two Put helpers, so the expectation does not
 * come from the serializer. The ordering tests at the end use generated guids and no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "CoreFixture.hpp"
#include "EnvTestSupport.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "SpHost/Model.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The least a handler needs to be registered in an environment. UpdateBeforeSave answers
// kSaveNothing, so a block that changes in these tests changes because of the relations and not
// because of work done in this class.
class TestHandler : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// Writes the low byte first whatever the machine's byte order: 0x071C71C8 becomes C8 71 1C 07.
void PutU32(Bytes& b, UInt32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Copies the guid's memory image without reordering its fields, which makes up 16 bytes of a
// stored record.
void PutGuid(Bytes& b, const API_Guid& g) {
  const auto* p = reinterpret_cast<const unsigned char*>(&g);
  b.insert(b.end(), p, p + sizeof g);
}

// Elements are named by their index in elems throughout, so a graph can be read straight from the
// Relate calls.
struct Relations_ : coretest::CoreFixture {
  std::vector<API_Guid> elems;

  // The base fixture comes first because Test() is used right after it, and the library part comes
  // before the objects because each of them refers to its index.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    const Int32 part =
        Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", GS::Guid::Generate(), 1.0, 0.1,
                                              {SpHost::NumberParam("iWidth", HostParType::Length, 0.045)}));
    for (int i = 0; i < 5; ++i) elems.push_back(Test().Create(SpHost::MakeObject(part, {double(i), 0}, 0, 1, 0.1)));
  }

  // EXPECT is used because a function that returns a value cannot hold an ASSERT. A failed read
  // therefore marks the test as failed but still returns the record.
  static HostElementRecord Read(const API_Guid& guid) {
    HostElementRecord rec{};
    EXPECT_EQ(kl::GetElemByGuid(0, guid, rec), NoError);
    return rec;
  }
  // The element's "FRRE" block as stored (data, version), empty when there is none.
  static Bytes StoredBlock(const API_Guid& guid, UInt32* version = nullptr) {
    kl::CAcadChunkStore store;
    EXPECT_EQ(store.ReadFromElem(Read(guid).header, false), NoError);
    const kl::CAcadChunk* header = nullptr;
    const auto* data = static_cast<const unsigned char*>(store.GetChunk(kRelationsTag, &header));
    // The version is left untouched on this path, so a caller can preset a value that no block has
    // and notice when nothing was stored.
    if (data == nullptr) return {};
    if (version != nullptr) *version = header->version;
    // The bytes are copied out because the pointer leads into the store, which ends with this
    // function.
    return Bytes(data, data + header->length);
  }
  // Puts any bytes on an element, including ones that Serialize would not produce. The element's
  // store is read first and only the one chunk is set, so its other chunks are written back with
  // it. A failing ASSERT leaves this helper only, not the calling test.
  static void StoreBlock(const API_Guid& guid, const Bytes& data, UInt32 version) {
    kl::CAcadChunkStore store;
    ASSERT_EQ(store.ReadFromElem(Read(guid).header, false), NoError);
    store.SetChunk(kRelationsTag, Int32(data.size()), Int32(version), data.data());
    ASSERT_EQ(store.WriteToElem(Read(guid).header, false), NoError);
  }
  // Stores relations of the element (type, index of the related element).
  void Relate(int from, const std::vector<std::pair<Int32, int>>& to) {
    // Only the element at from gets a block. A link in both directions or a cycle needs a Relate
    // call for each element that takes part.
    CFrameElemRelations h;
    h.OpenGuid(elems[from], true);
    for (const auto& t : to) h.relations.Add(t.first, elems[t.second]);
    ASSERT_EQ(h.Save(false), NoError);
  }
  // Returns a set, so comparisons with a collected result depend neither on the order of the walk
  // nor on an element being reached twice.
  kl::GuidSet Elems(std::vector<int> indices) const {
    kl::GuidSet out;
    for (int i : indices) out.insert(elems[i]);
    return out;
  }
  // A handler of the element registered in the outermost environment.
  static TestHandler& OpenIn(CFrameOpEnv& env, const API_Guid& guid) {
    // The container takes ownership, and the returned reference is good for as long as the
    // container holds the handler. The downcast relies on Add returning the same handler it was
    // given.
    auto h = std::make_unique<TestHandler>();
    const HostElementRecord rec = Read(guid);
    h->OpenElem(&rec);
    return static_cast<TestHandler&>(env.GetContainer().Add(std::move(h)));
  }
};

TEST_F(Relations_, OneElementOnceExceptTheWeatherboardRelations) {
  CFrameRelationSet set;
  // The second Add for this element replaces the first, since neither type is one of the
  // weatherboard types: flags 1, 1, 0 become 2, 0, 0. Types 5100 and 5101 then stand beside it,
  // and the other element brings the size to 4.
  set.Add(kRelMaster, elems[0], 1, 1, 0);
  const CFrameRelation& replaced = set.Add(kRelMemberOf, elems[0], 2);
  EXPECT_EQ(replaced.type, kRelMemberOf);
  EXPECT_EQ(replaced.flag2, 0) << "flags are overwritten too";
  set.Add(5101, elems[0]);
  set.Add(5100, elems[0]);
  // The packed value holds two flags: the low byte 0x02 goes to flag1 and the next byte 0x03 to
  // flag3, while flag2 ends up 0.
  set.AddPacked(kRelLayerPlank, elems[1], 0x0302);
  ASSERT_EQ(set.Size(), 4u);
  std::vector<Int32> typesOfFirst;
  for (const auto& e : set.Relations())
    if (GS::Guid(e.second.guid) == GS::Guid(elems[0])) typesOfFirst.push_back(e.second.type);
  // 5101 was added before 5100 but comes after it here: the relations of one element are ordered
  // by type, not by insertion.
  EXPECT_EQ(typesOfFirst, (std::vector<Int32>{kRelMemberOf, 5100, 5101}));
  CFrameRelation probe;
  probe.guid = elems[1];
  probe.type = 4001;
  ASSERT_NE(set.Find(probe), nullptr);
  EXPECT_EQ(set.Find(probe)->flag1, 2);
  EXPECT_EQ(set.Find(probe)->flag2, 0);
  EXPECT_EQ(set.Find(probe)->flag3, 3);

  // RemoveType takes one relation, 4 to 3. RemoveGuid then takes both that are left for the first
  // element, whatever their types, which leaves 1.
  set.RemoveType(5100);
  EXPECT_EQ(set.Size(), 3u);
  set.RemoveGuid(elems[0]);
  EXPECT_EQ(set.Size(), 1u);
  CFrameRelationSet other;
  // The types differ, kRelMaster here and kRelLayerPlank in the set, and the relation is erased
  // all the same. Outside the weatherboard types the element alone decides what matches.
  other.Add(kRelMaster, elems[1]);
  set.EraseAll(other);
  EXPECT_TRUE(set.Empty());
}

TEST_F(Relations_, VersionOneBytesAndRoundTrip) {
  CFrameRelationSet set;
  set.Add(kRelMemberOf, elems[2], 7, 8, 9);
  // The whole block is 60 bytes: a header of 8, one record of 36 and an empty text list of 16.
  Bytes expected;
  PutU32(expected, 1);
  expected.insert(expected.end(), {1, 0, 0, 0});
  PutU32(expected, kRelMemberOf);
  expected.insert(expected.end(), {7, 8, 9, 0});
  PutGuid(expected, elems[2]);
  // Fills the record up to its 36 bytes: type 4, flags with padding 4, guid 16, and these 12.
  expected.insert(expected.end(), 12, 0);
  PutU32(expected, 0);  // the empty text list: count, total size, 8 zero bytes
  // The total size counts the list's own header: 4 for the count, 4 for the size and 8 zero bytes.
  PutU32(expected, 16);
  expected.insert(expected.end(), 8, 0);
  EXPECT_EQ(set.Serialize(), expected);

  set.Add(5102, elems[2]);
  set.Add(kRelProjCopy, elems[1]);
  // The empty text in the middle has to survive, so a reader may not take an empty string for the
  // end of the list.
  set.Texts() = {"first", "", "third text"};
  const Bytes block = set.Serialize();
  CFrameRelationSet back;
  ASSERT_TRUE(back.Parse(block.data(), UInt32(block.size()), 1));
  EXPECT_EQ(back.Texts(), set.Texts());
  // Comparing the bytes covers types, flags, order and texts at once, without a check for each
  // field.
  EXPECT_EQ(back.Serialize(), block);
}

TEST_F(Relations_, VersionZeroIsReadAndWrittenAsVersionOne) {
  // A version 0 record is 24 bytes, with nothing after the guid. The reader has to supply the
  // reserved fields as zeros, which is checked below.
  Bytes v0;
  PutU32(v0, 2);
  v0.insert(v0.end(), 4, 0);
  for (int i = 0; i < 2; ++i) {
    PutU32(v0, UInt32(kRelLayerPlank + i));
    v0.insert(v0.end(), {5, 6, 7, 0});
    PutGuid(v0, elems[i]);
  }
  const std::vector<std::string> texts = {"wall A", "layer 2"};
  // The first call has no buffer and only tells the size, which becomes the vector's length. The
  // second call fills it.
  Bytes list(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, list.data(), UInt32(list.size()));
  v0.insert(v0.end(), list.begin(), list.end());
  StoreBlock(elems[3], v0, 0);

  CFrameElemRelations holder;
  ASSERT_TRUE(holder.OpenGuid(elems[3], false));
  ASSERT_EQ(holder.relations.Size(), 2u);
  for (const auto& e : holder.relations.Relations()) {
    EXPECT_EQ(e.second.flag1, 5);
    EXPECT_EQ(e.second.flag3, 7);
    EXPECT_EQ(e.second.reserved1, 0u);
    EXPECT_EQ(e.second.reserved2, 0u);
  }
  EXPECT_EQ(holder.relations.Texts(), texts);
  // Adding marks the set as changed without comparing values. That is what makes Save write the
  // block again, and so convert it to version 1.
  holder.relations.Add(kRelLayerPlank, elems[0], 5, 6, 7);  // the same relation: a change all the same
  ASSERT_EQ(holder.Save(false), NoError);
  // No block carries 99, so the check below fails if nothing was stored.
  UInt32 version = 99;
  const Bytes v1 = StoredBlock(elems[3], &version);
  EXPECT_EQ(version, 1u);
  // The records grow from 24 to 36 bytes: with two of them, 56 bytes before the texts become 80,
  // and the text list keeps its size.
  EXPECT_EQ(v1.size(), 8 + 2 * 36 + list.size());
  EXPECT_EQ(v1, holder.relations.Serialize());
}

TEST_F(Relations_, AnEmptySetRemovesTheBlockAndVanishedElementsArePruned) {
  // A fresh guid that is given to no element, so the host cannot find it.
  const API_Guid gone = GS::Guid::Generate();
  CFrameElemRelations holder;
  holder.OpenGuid(elems[0], false);
  holder.relations.Add(kRelMemberOf, elems[1]);
  holder.relations.Add(kRelMemberOf, gone);
  holder.relations.Texts() = {"note"};
  ASSERT_EQ(holder.Save(false), NoError);
  CFrameElemRelations reread;
  ASSERT_TRUE(reread.OpenGuid(elems[0], false));
  EXPECT_EQ(reread.relations.Size(), 1u) << "the relation to an element the host does not have is dropped";

  reread.relations.keep = true;
  reread.relations.Add(kRelMemberOf, gone);
  ASSERT_EQ(reread.Save(false), NoError);
  CFrameElemRelations kept;
  // The flag is set on the reader before the chunks are read, as it was on the writer before
  // saving. With it on both sides, the relation to the missing element comes through the whole
  // round trip.
  kept.relations.keep = true;
  kept.store.ReadFromElem(Read(elems[0]).header, false);
  ASSERT_TRUE(kept.relations.ReadChunks(kept.store));
  EXPECT_EQ(kept.relations.Size(), 2u) << "the keep flag keeps it";

  reread.relations.RemoveGuid(elems[1]);
  reread.relations.RemoveGuid(gone);
  ASSERT_EQ(reread.Save(false), NoError);
  EXPECT_TRUE(StoredBlock(elems[0]).empty()) << "no block for an empty set, texts and all";
}

// One block that Parse has to turn down. The count is what the block claims and the length is what
// it really has, so the two can contradict each other.
struct Refused {
  const char* what;
  UInt32 version;
  UInt32 count;
  UInt32 length;  // of the whole block; bytes after the count are zero
};

TEST_F(Relations_, BlocksTooShortForTheirCountAreRefusedBeforeAnythingIsRead) {
  // The wrapping counts are chosen to fool a size check done in 32 bits. 0x071C71C8 x 36 is 2^32 +
  // 32, so with the header such a check would want exactly the 40 bytes given. For version 0,
  // 0x0AAAAAAB x 24 is 2^32 + 8, which again matches the 16 given. The last case has a full header
  // and no records, so only its version can be the reason to refuse it.
  const Refused cases[] = {
      {"no count", 1, 0, 0},
      {"half a count", 1, 0, 3},
      {"no header end", 1, 0, 7},
      {"one record short by a byte", 1, 1, 8 + 36 - 1},
      {"count wraps 36 x count to 32", 1, 0x071C71C8, 40},
      {"count wraps to zero", 1, 0xE38E38E4, 8},
      {"largest count", 1, 0xFFFFFFFF, 8 + 36},
      {"version 0 short by a byte", 0, 2, 8 + 48 - 1},
      {"version 0 count wraps 24 x count to 8", 0, 0x0AAAAAAB, 16},
      {"unknown version", 2, 0, 8},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly the length, on the heap: a read past it is a fault the sanitizer sees.
    std::unique_ptr<unsigned char[]> data(new unsigned char[c.length + 1]());
    Bytes head;
    PutU32(head, c.count);
    // For blocks shorter than 4 bytes only part of the count is copied, 3 bytes for half a count
    // and none for an empty block.
    std::memcpy(data.get(), head.data(), std::min<std::size_t>(4, c.length));
    CFrameRelationSet set;
    // The set starts with a relation, so finding it empty afterwards shows that a refused block
    // also clears what was there before.
    set.Add(kRelMemberOf, elems[0]);
    EXPECT_FALSE(set.Parse(data.get(), c.length, c.version));
    EXPECT_TRUE(set.Empty());
  }
  // Exactly long enough is read.
  Bytes ok;
  // 8 + 24 = 32 bytes in version 0, with no text list behind the record: the list may be missing
  // altogether.
  PutU32(ok, 1);
  ok.insert(ok.end(), 4, 0);
  PutU32(ok, kRelMemberOf);
  ok.insert(ok.end(), 4, 0);
  PutGuid(ok, elems[1]);
  CFrameRelationSet set;
  EXPECT_TRUE(set.Parse(ok.data(), UInt32(ok.size()), 0));
  EXPECT_EQ(set.Size(), 1u);
}

TEST_F(Relations_, ARefusedBlockIsLoggedAndKeptUntilTheRelationsChange) {
  // The count asks for over 4 GB of records while the block has 36 bytes in all. The 0xAB filler
  // makes any change to the stored bytes show.
  Bytes hostile;
  PutU32(hostile, 0x071C71C8);
  hostile.insert(hostile.end(), 32, 0xAB);
  StoreBlock(elems[0], hostile, 1);
  StoreBlock(elems[1], hostile, 1);

  {  // A command that changes the element but not its relations.
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, true,
                            [&] {
                              TestHandler& h = OpenIn(env, elems[0]);
                              EXPECT_TRUE(h.GetRelations().Empty());
                              EXPECT_TRUE(h.GetRelations().KeepsRefusedBlock());
                              // Gives the command a change to an element whose relations stay as
                              // they were, which is the case where the unreadable block must
                              // survive.
                              EXPECT_TRUE(h.GetParams().SetNum("iWidth", 0.06));
                            }),
              NoError);
  }
  EXPECT_NE(LogText().find("Relations block FRRE refused"), std::string::npos);
  EXPECT_EQ(StoredBlock(elems[0]), hostile);
  CFrameElemRelations holder;
  // OpenGuid reports the refusal as false, yet Save afterwards succeeds and leaves the stored
  // bytes alone.
  EXPECT_FALSE(holder.OpenGuid(elems[1], false));
  ASSERT_EQ(holder.Save(false), NoError);
  EXPECT_EQ(StoredBlock(elems[1]), hostile) << "the holder keeps it as well";

  {  // A command that changes its relations replaces it.
    CFrameOpEnv env;
    // The first element still has the unreadable block here. Adding a relation is a change, so the
    // block is replaced by one that holds just this relation.
    ASSERT_EQ(RunEnvCommand(env, true, [&] { OpenIn(env, elems[0]).GetRelations().Add(kRelMemberOf, elems[2]); }),
              NoError);
  }
  UInt32 version = 0;
  const Bytes written = StoredBlock(elems[0], &version);
  EXPECT_EQ(version, 1u);
  CFrameRelationSet back;
  ASSERT_TRUE(back.Parse(written.data(), UInt32(written.size()), version));
  ASSERT_EQ(back.Size(), 1u);
  EXPECT_EQ(GS::Guid(back.Relations().begin()->second.guid), GS::Guid(elems[2]));
}

TEST_F(Relations_, TheRelationTreeEndsOnCycles) {
  // 0 → 1 (copy), 1 → 2 (drawing copy), 2 → 0 (drawing link), 1 → 0 (copy): two cycles.
  Relate(0, {{kRelProjCopy, 1}, {kRelMemberOf, 3}});
  Relate(1, {{kRelDrawingCopy, 2}, {kRelProjCopy, 0}});
  Relate(2, {{kRelDrawingCopyLink, 0}});

  CFrameElemRelations root;
  ASSERT_TRUE(root.OpenGuid(elems[0], false));
  CFrameRelation self;
  self.type = kRelProjCopy;
  self.guid = elems[0];
  CFrameRelationSet out;
  // The root's relations are passed in, and those of the other elements have to be found during
  // the walk. Without a check for elements already reached, it would go 0, 1, 2, 0 and on without
  // end.
  CollectRelationTree(root.relations, self, true, out, nullptr, {});
  kl::GuidSet got;
  for (const auto& e : out.Relations()) got.insert(e.second.guid);
  EXPECT_EQ(got, Elems({0, 1, 2})) << "1003 is not followed";

  CFrameRelationSet stopped;
  // From 0 the walk reaches 1 as a copy. From 1, the drawing copy 2 is stopped and the copy link
  // leads back to 0, so the result is 1 and 0.
  CollectRelationTree(root.relations, self, false, stopped, nullptr, {kRelDrawingCopy});
  ASSERT_EQ(stopped.Size(), 2u) << "the stop type is not followed; self is not added, but reached again through 1";
}

TEST_F(Relations_, ADrawingCopyOfAnotherDrawingIsSkippedUnderAFilter) {
  const API_Guid drawing = elems[3];
  CFrameElemRelations master;
  master.OpenGuid(elems[0], true);
  master.relations.Add(kRelDrawingCopy, elems[1]);
  master.relations.Add(kRelDrawingCopy, elems[2]);
  ASSERT_EQ(master.Save(false), NoError);
  CFrameElemRelations copy1;
  copy1.OpenGuid(elems[1], true);
  copy1.relations.Add(kRelInDrawing, drawing);
  ASSERT_EQ(copy1.Save(false), NoError);
  CFrameElemRelations copy2;
  copy2.OpenGuid(elems[2], true);
  // The first element merely serves as a drawing other than the one filtered for. Both copies have
  // the same relation type, so only the drawing they are in tells them apart.
  copy2.relations.Add(kRelInDrawing, elems[0]);
  ASSERT_EQ(copy2.Save(false), NoError);

  CFrameElemRelations root;
  ASSERT_TRUE(root.OpenGuid(elems[0], false));
  CFrameRelation self;
  self.guid = elems[0];
  CFrameRelationSet out;
  CollectRelationTree(root.relations, self, false, out, &drawing, {});
  ASSERT_EQ(out.Size(), 1u);
  EXPECT_EQ(GS::Guid(out.Relations().begin()->second.guid), GS::Guid(elems[1]));
}

TEST_F(Relations_, RecursiveCollectionFollowsMembershipLinksOnceAndPrefersHandlers) {
  // From 0 the membership leads to 1, and from there on to 2. Element 4 hangs on 2 by type 5102
  // and on 3, which was itself reached by a copy link, so neither way brings it in.
  Relate(0, {{kRelMemberOf, 1}, {kRelProjCopy, 3}});
  Relate(1, {{kRelLayerPlank, 0}, {kRelLayerPlank, 2}});
  Relate(2, {{kRelCoverLast, 4}});
  Relate(3, {{kRelMemberOf, 4}});
  kl::GuidSet out;
  CollectRelatedRecursive(elems[0], out);
  EXPECT_EQ(out, Elems({0, 1, 2, 3})) << "5102 adds nothing, 1000 adds but is not followed";

  CFrameOpEnv env;
  // This relation exists only in the open handler, not in the stored block of element 1, so
  // element 4 can only be found if the walk asks the handler first.
  OpenIn(env, elems[1]).GetRelations().Add(4001, elems[4]);
  kl::GuidSet withHandler;
  CollectRelatedRecursive(elems[0], withHandler);
  EXPECT_EQ(withHandler, Elems({0, 1, 2, 3, 4})) << "the open handler's relations count";
  env.End();
}

TEST_F(Relations_, ACopyIsDeletedWithItsMastersCopiesAndMaster) {
  Relate(2, {{kRelProjCopy, 3}, {kRelDrawingCopy, 4}, {kRelMemberOf, 1}});
  // From 0, the drawing copy gives 1 and the master gives 2. The master's own copies add 3 and 4,
  // so the whole fixture is collected from one element.
  Relate(0, {{kRelDrawingCopy, 1}, {kRelMaster, 2}, {kRelMemberOf, 4}});
  kl::GuidSet none;
  CollectRelatedOfGuid(elems[0], none);
  EXPECT_TRUE(none.empty()) << "no environment, no handler";

  CFrameOpEnv env;
  OpenIn(env, elems[0]);
  kl::GuidSet set = Elems({0});
  CollectRelatedOfSet(set);
  EXPECT_EQ(set, Elems({0, 1, 2, 3, 4}));
  env.End();
}

TEST_F(Relations_, AListIsDeletedWithItsRelatedElementsInOneCall) {
  Relate(0, {{kRelDrawingCopy, 1}});
  Relate(2, {{kRelDrawingCopy, 3}});
  // Asks the host directly instead of through Read, which would count a missing element as a test
  // failure.
  const auto exists = [&](int i) {
    HostElementRecord rec{};
    return kl::GetElemByGuid(0, elems[i], rec) == NoError;
  };
  ASSERT_EQ(ACAPI_CallUndoableCommand("delete",
                                      [&] {
                                        kl::CElemListHolder list;
                                        list.AddElemByGuid(0, elems[0]);
                                        return CollectElemRelationsForList(list, true);
                                      }),
            NoError);
  EXPECT_FALSE(exists(0));
  EXPECT_FALSE(exists(1)) << "the drawing copy went with it, outside an environment too";
  CFrameOpEnv env;
  // The handler is opened before the deletion, so that its state can be checked after the element
  // has gone.
  TestHandler& h = OpenIn(env, elems[2]);
  ASSERT_EQ(ACAPI_CallUndoableCommand("delete",
                                      [&] {
                                        kl::CElemListHolder list;
                                        list.AddElemByGuid(0, elems[2]);
                                        return CollectElemRelationsForList(list, false);
                                      }),
            NoError);
  EXPECT_EQ(h.DeleteState(), kDeleteQueued) << "its handler will not save it again";
  EXPECT_FALSE(exists(2));
  EXPECT_TRUE(exists(3)) << "related elements only when asked";
  EXPECT_TRUE(exists(4));
  env.End();
}

TEST_F(Relations_, DeletingWithRelatedElementsIsAllOrNothing) {
  Relate(0, {{kRelDrawingCopy, 1}, {kRelMaster, 2}});
  Relate(2, {{kRelProjCopy, 3}});
  Sweep([&] {
    kl::CElemListHolder list;
    const GSErrCode err = list.AddElemByGuid(0, elems[0]);
    // An error from building the list ends the command before anything is deleted, and either
    // error is returned so that Sweep sees it.
    return err != NoError ? err : CollectElemRelationsForList(list, true);
  });
}

}  // namespace

// Relating two elements both ways writes a block on each: under any failed host call
// the command leaves both as they were, or both related.
TEST_F(Relations_, RelatingTwoElementsIsOneStepUnderEveryFault) {
  AllowUnansweredPrompts();
  const SpTest::SweepReport r = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    // Opens as a command does: an element it cannot read ends the command.
    const auto open = [&](const API_Guid& guid) -> TestHandler& {
      // The fixture's Read is not used here, because its EXPECT would fail the test on a fault
      // that the command is meant to report by throwing.
      HostElementRecord rec{};
      const GSErrCode err = kl::GetElemByGuid(0, guid, rec);
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "open");
      auto h = std::make_unique<TestHandler>();
      h->OpenElem(&rec);
      return static_cast<TestHandler&>(env.GetContainer().Add(std::move(h)));
    };
    open(elems[0]).GetRelations().Add(kRelMemberOf, elems[1]);
    open(elems[1]).GetRelations().Add(kRelMemberOf, elems[0]);
  });
  // Guards against a sweep that passes because no fault had any effect.
  EXPECT_GT(r.failures, 0u) << "faults that the command reports as failures";
}

// The set's order is GS::Guid's: a comparison of its own would change the order in
// which blocks are written. Pairs that differ in one field each, with the high bit
// set on one side, where a signed or byte-swapped comparison would turn the order.
TEST(RelationSetOrder, ElementsSortAsGuidsDoInEveryField) {
  const API_Guid base = GS::Guid::Generate();
  std::vector<API_Guid> guids;
  for (int field = 0; field < 6; ++field)
    for (UInt32 value : {0x01u, 0x80u, 0xFFu}) {
      API_Guid g = base;
      switch (field) {
        case 0: g.time_low = value << 24; break;
        case 1: g.time_mid = static_cast<UInt16>(value << 8); break;
        case 2: g.time_hi_and_version = static_cast<UInt16>(value); break;
        case 3: g.clock_seq_hi_and_reserved = static_cast<UInt8>(value); break;
        case 4: g.clock_seq_low = static_cast<UInt8>(value); break;
        // The first and last node bytes move in opposite directions: 0x01 goes with 0xFE, 0x80
        // with 0x7F and 0xFF with 0x00. A comparison that starts at the wrong end would turn the
        // order.
        default: g.node[5] = static_cast<UInt8>(value); g.node[0] = static_cast<UInt8>(0xFF - value); break;
      }
      guids.push_back(g);
    }
  CFrameRelationSet set;
  for (const API_Guid& g : guids) set.Add(kRelMemberOf, g);
  std::vector<GS::Guid> expected(guids.begin(), guids.end());
  std::sort(expected.begin(), expected.end());
  // Two variants are equal if the random base already had both values in place. The set keeps one
  // relation for them, so the expectation has to drop the duplicate too.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::vector<GS::Guid> order;
  for (const auto& entry : set.Relations()) order.push_back(GS::Guid(entry.second.guid));
  EXPECT_EQ(order, expected);
}

// A block read back in any record order: the set sorts it, and a relation stored
// twice keeps its later record.
TEST(RelationSetOrder, ABlockOutOfOrderReadsSortedAndTheLaterOfTwoRecordsWins) {
  CFrameRelationSet written;
  // The guids belong to no host element, and keep stops their relations from being pruned as
  // vanished.
  written.keep = true;
  std::vector<API_Guid> guids;
  for (int i = 0; i < 6; ++i) guids.push_back(GS::Guid::Generate());
  for (const API_Guid& g : guids) written.Add(kRelMemberOf, g, 1);
  written.Add(5101, guids[0], 1);
  const Bytes sorted = written.Serialize();

  // The records reversed, then the first element's member relation once more with other flags.
  Bytes block(sorted.begin(), sorted.begin() + kRelationsHeaderSize);
  const std::size_t count = written.Size();
  // The test and the decrement are one step because the index is unsigned: a loop that ran down to
  // i >= 0 would not end.
  for (std::size_t i = count; i-- > 0;) {
    const auto at = sorted.begin() + kRelationsHeaderSize + i * kRelationRecordSize;
    block.insert(block.end(), at, at + kRelationRecordSize);
  }
  CFrameRelationSet again;
  again.Add(kRelMemberOf, guids[0], 9, 0, 4);
  const Bytes extra = again.Serialize();
  // Takes the one record out of its block, leaving that block's header and text list behind.
  block.insert(block.end(), extra.begin() + kRelationsHeaderSize,
               extra.begin() + kRelationsHeaderSize + kRelationRecordSize);
  const UInt32 records = static_cast<UInt32>(count + 1);
  // The header was copied from the sorted block and still says 7 records. It is overwritten with
  // 8, or Parse would take the last record for the start of the text list.
  for (int i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(records >> (8 * i));
  block.insert(block.end(), sorted.begin() + kRelationsHeaderSize + count * kRelationRecordSize, sorted.end());

  CFrameRelationSet read;
  read.keep = true;
  ASSERT_TRUE(read.Parse(block.data(), UInt32(block.size()), 1));
  // The same Add on the original gives the expected outcome: the repeated record overwrites the
  // flags and leaves 7 relations.
  written.Add(kRelMemberOf, guids[0], 9, 0, 4);
  EXPECT_EQ(read.Serialize(), written.Serialize());
}

// Sets dropped and read again reuse their map nodes: more than the free list
// holds, freed in one order and built again in another, keep every relation whole.
TEST(RelationSetOrder, SetsBuiltFromFreedNodesHoldTheirRelations) {
  // Two sets of this size together hold about 200 nodes more than the free list keeps, so freeing
  // them covers both nodes that are kept and nodes that are not.
  const std::size_t perSet = relationsdetail::kMaxFreeNodes / 2 + 100;
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < perSet; ++i) guids.push_back(GS::Guid::Generate());
  for (int round = 0; round < 3; ++round) {
    auto first = std::make_unique<CFrameRelationSet>();
    auto second = std::make_unique<CFrameRelationSet>();
    auto third = std::make_unique<CFrameRelationSet>();
    for (std::size_t i = 0; i < perSet; ++i) {
      first->Add(kRelMemberOf, guids[i], UInt8(i), UInt8(round));
      // Filled in the opposite order and with shifted flags, so a reused node that kept anything
      // of its old content would show up in the checks below.
      second->Add(kRelProjCopy, guids[perSet - 1 - i], UInt8(i + 1));
      third->Add(5100, guids[i], UInt8(i + 2));
    }
    second.reset();
    // The copy is made just after another set was freed and outlives its source, so it must own
    // its nodes.
    CFrameRelationSet copy = *first;
    first.reset();
    third->RemoveType(5100);
    EXPECT_TRUE(third->Empty());
    ASSERT_EQ(copy.Size(), perSet);
    for (std::size_t i = 0; i < perSet; ++i) {
      CFrameRelation probe;
      // Only the guid is set. The flag comparison below uses the same cast to a byte as the
      // filling did, so index 300 is expected as 44.
      probe.guid = guids[i];
      const CFrameRelation* found = copy.Find(probe);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->type, kRelMemberOf);
      EXPECT_EQ(found->flag1, UInt8(i));
      EXPECT_EQ(found->flag2, UInt8(round));
    }
  }
}
