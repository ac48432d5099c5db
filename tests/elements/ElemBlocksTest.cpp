// The element layer's data blocks byte by byte: the settings record "FRES" with its
// upgrade of older records, the sources block "FRET" against hostile counts and
// sizes, and the option block "FREU" (and "FESE") with empty and broken XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Elements/ElemBlocks.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpText/MemStream.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the raw bytes of a value at an offset, first growing the buffer with zeros if it is too
// short. The width comes from the deduced type, so a plain 0.25 fills eight bytes, while four-byte
// fields need Put<Int32> or a UInt32 argument. Passing b.size() as the offset appends.
template <class T>
void Put(Bytes& b, std::size_t at, T value) {
  if (b.size() < at + sizeof value) b.resize(at + sizeof value);
  std::memcpy(b.data() + at, &value, sizeof value);
}
// Copies the characters without a terminating zero. In a settings record the text ends only
// because the bytes after it are already zero; in a sources block the length is stored in front of
// the text instead.
void PutText(Bytes& b, std::size_t at, const std::string& text) {
  if (b.size() < at + text.size()) b.resize(at + text.size());
  std::memcpy(b.data() + at, text.data(), text.size());
}
// Reads through memcpy because the offsets need not be aligned: the second item of a sources block
// can start at byte 183. There is no bounds check, so the caller must know that the buffer reaches
// at + sizeof(T).
template <class T>
T At(const Bytes& b, std::size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// Fills the whole GUID with one byte value, so its first byte is n. The callbacks of these tests
// look at that first byte alone to decide what a GUID names: G(2) exists, G(3) does not.
API_Guid G(unsigned char n) {
  API_Guid g{};
  std::memset(&g, n, sizeof g);
  return g;
}

// Copies a stored block out, so the result stays valid when the store is changed later. An absent
// tag gives an empty vector, and the header pointer is read only when data came back.
Bytes Chunk(const kl::CAcadChunkStore& store, const char* tag) {
  const kl::CAcadChunk* h = nullptr;
  const auto* data = static_cast<const unsigned char*>(store.GetChunk(tag, &h));
  return data != nullptr ? Bytes(data, data + h->length) : Bytes();
}

// --- FRES --------------------------------------------------------------------------------

// The golden record: every field set, each at its offset.
Bytes GoldenSettings() {
  // Starts from zeros, so the gaps between fields and the tails of the texts are part of the
  // comparison too.
  Bytes b(kElemSettingsSize, 0);
  PutText(b, 0, "EW-195");
  b[32] = 1;
  b[33] = 1;
  Put(b, 40, 0.25);
  Put(b, 48, 2.95);
  Put(b, 56, 0.1);
  Put<Int32>(b, 64, 2);
  Put<Int32>(b, 68, 3);
  Put(b, 72, -0.045);
  b[113] = 1;
  Put(b, 120, 1.2);
  Put<Int32>(b, 128, 4);
  b[132] = 1;
  b[133] = 1;
  b[134] = 1;
  b[135] = 1;
  PutText(b, 136, "Walls");
  Put(b, 264, -0.05);
  b[272] = 1;
  b[273] = 1;
  Put(b, 280, 0.01);
  Put(b, 288, 0.02);
  Put(b, 296, 0.03);
  Put<Int32>(b, 304, 2);
  PutText(b, 312, "Planks");
  PutText(b, 440, "W-COMP");
  PutText(b, 472, "core");
  b[504] = 1;
  b[505] = 1;
  // Third byte of the first cut plane, which starts at 504; the one at 522 plays the same part for
  // the plane at 520. The test that compares against this record leaves both at 0 in its struct,
  // so the 1 has to come from the save.
  b[506] = 1;
  Put<Int32>(b, 508, 5);
  Put(b, 512, 1.1);
  b[520] = 1;
  b[522] = 1;
  Put<Int32>(b, 524, 6);
  Put(b, 528, 0.9);
  b[664] = 1;
  b[700] = 0x5A;  // the weight settings travel as read
  b[792] = 1;
  b[793] = 1;
  Put(b, 800, 0.04);
  Put(b, 808, 0.05);
  Put(b, 816, 0.06);
  // The UTF-8 marker, likewise set by the save and not by the test. With it present, a load takes
  // the texts as UTF-8 and converts nothing.
  b[824] = 1;
  return b;
}

// Checks the layout in both directions. The fields set by name must come out of a save at the
// golden offsets, and the golden bytes must pass through a load untouched. Moving or resizing a
// field breaks the first half even if saving and loading still agree with each other.
TEST(ElemSettings, EveryFieldLiesAtItsOffset) {
  CFrameElemSettings s;
  CopyToField(s.typeId, sizeof s.typeId, "EW-195");
  s.bottomLevelSet = s.topLevelSet = 1;
  s.bottomLevel = 0.25;
  s.topLevel = 2.95;
  s.sourceOffset = 0.1;
  s.sourceAnchorWall = 2;
  s.sourceAnchorRoof = 3;
  s.sourceOffset2 = -0.045;
  s.useGrid = 1;
  s.defaultAngle = 1.2;
  s.levelRef = 4;
  s.manualPlankId = s.continuous = s.emptyIdOnly = s.manualBoardId = 1;
  CopyToField(s.objectLayer, sizeof s.objectLayer, "Walls");
  s.roofRaise = -0.05;
  s.forceDoorOversize = 1;
  s.elevationStory = 1;
  s.doorBottom = 0.01;
  s.doorTop = 0.02;
  s.doorSides = 0.03;
  s.elevationStoryIndex = 2;
  CopyToField(s.hostLayerName, sizeof s.hostLayerName, "Planks");
  CopyToField(s.compositeId, sizeof s.compositeId, "W-COMP");
  CopyToField(s.layerType, sizeof s.layerType, "core");
  s.cutPlane2D = {1, 1, 0, 0, 5, 1.1};
  s.cutPlaneTop = {1, 0, 0, 0, 6, 0.9};
  s.weight[0] = 1;
  // The weight area starts at byte 664 of the record, so index 36 is byte 700 of the golden
  // record.
  s.weight[36] = 0x5A;
  s.forceWindowOversize = 1;
  s.windowOversizeSet = 1;
  s.windowBottom = 0.04;
  s.windowTop = 0.05;
  s.windowSides = 0.06;

  CFrameElemData data;
  data.settings = s;
  kl::CAcadChunkStore store;
  data.Save(store);
  EXPECT_EQ(Chunk(store, "FRES"), GoldenSettings()) << "the save sets the stored bytes and the UTF-8 marker";

  const Bytes golden = GoldenSettings();
  // Nothing is upgraded here, since the golden record carries both the UTF-8 marker and the flag
  // that its window oversizes are set.
  CFrameElemSettings read;
  LoadElemSettings(read, golden.data(), UInt32(golden.size()));
  EXPECT_EQ(Bytes(read.Bytes(), read.Bytes() + kElemSettingsSize), golden) << "a current record loads unchanged";
}

// The constructor's own defaults: a right angle at offset 120 and zeros elsewhere. A block that is
// absent or refused leaves the settings in this state, so a new non-zero default would also change
// what such layers get.
TEST(ElemSettings, ClearedRecordIsZeroButTheDefaultAngle) {
  CFrameElemSettings s;
  Bytes expected(kElemSettingsSize, 0);
  Put(expected, 120, GS::Pi / 2);
  EXPECT_EQ(Bytes(s.Bytes(), s.Bytes() + kElemSettingsSize), expected);
}

TEST(ElemSettings, OlderRecordTakesWindowOversizesFromDoorsAndConvertsIdsOnce) {
  Bytes old(kElemSettingsOldSize, 0);
  PutText(old, 0, "V\xE4gg");     // "Vägg" in the 8-bit code
  PutText(old, 440, "Golv\xF6");  // "Golvö"
  // Only the door values are filled in. The load has to copy the flag and the three sizes to the
  // windows, including the -1.0, which is carried over as it stands and not treated as unset.
  old[272] = 1;
  Put(old, 280, 0.01);
  Put(old, 288, 0.02);
  Put(old, 296, -1.0);
  Put(old, 120, 1.0);
  CFrameElemSettings s;
  LoadElemSettings(s, old.data(), UInt32(old.size()));
  EXPECT_STREQ(s.typeId, "V\xC3\xA4gg");
  EXPECT_STREQ(s.compositeId, "Golv\xC3\xB6");
  EXPECT_EQ(s.forceWindowOversize, 1);
  EXPECT_EQ(s.windowOversizeSet, 1);
  EXPECT_DOUBLE_EQ(s.windowBottom, 0.01);
  EXPECT_DOUBLE_EQ(s.windowTop, 0.02);
  EXPECT_DOUBLE_EQ(s.windowSides, -1.0);
  EXPECT_DOUBLE_EQ(s.defaultAngle, 1.0);
  EXPECT_EQ(s.textsUtf8, 1);

  // Loaded again (as saved), nothing is converted a second time.
  CFrameElemSettings again;
  // The first load set textsUtf8 and windowOversizeSet in the record, and these stop a second
  // upgrade. Without the marker the two bytes of "ä" would each be taken for an 8-bit letter and
  // doubled again.
  LoadElemSettings(again, s.Bytes(), UInt32(kElemSettingsSize));
  EXPECT_STREQ(again.typeId, "V\xC3\xA4gg");
  EXPECT_EQ(std::memcmp(again.Bytes(), s.Bytes(), kElemSettingsSize), 0);
}

TEST(ElemSettings, StoredTextsEndWithinTheirFields) {
  // Every byte set: no text of the stored record ends.
  const Bytes full(kElemSettingsSize + 40, 'x');
  // LoadElemSettings itself is lenient: it ignores the 40 surplus bytes and ends each text one
  // byte before its field does, 31 of 32 or 127 of 128. CFrameElemData::Load is stricter and
  // refuses a record that is too long or has a text without its end.
  CFrameElemSettings s;
  LoadElemSettings(s, full.data(), UInt32(full.size()));
  EXPECT_EQ(std::strlen(s.typeId), 31u);
  EXPECT_EQ(std::strlen(s.objectLayer), 127u);
  EXPECT_EQ(std::strlen(s.hostLayerName), 127u);
  EXPECT_EQ(std::strlen(s.compositeId), 31u);
  EXPECT_EQ(std::strlen(s.layerType), 31u);
}

// Conversion can lengthen a text past its field. Of the 33 bytes, 29 letters and the two bytes of
// "ä" make exactly 31, the most that fits beside the terminator. The next character needs two more
// bytes and is dropped, and the loss is reported once.
TEST(ElemSettings, UpgradedTypeIdLongerThanItsFieldIsCutOnACharacterAndLogged) {
  Bytes old(kElemSettingsOldSize, 0);
  // 29 ASCII bytes and two 8-bit letters: 33 bytes in UTF-8.
  PutText(old, 0, std::string(29, 'A') + "\xE4\xF6");
  std::vector<std::string> log;
  CFrameElemSettings s;
  LoadElemSettings(s, old.data(), UInt32(old.size()), [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(std::string(s.typeId), std::string(29, 'A') + "\xC3\xA4") << "the cut character is left out whole";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("longer than 31 bytes"), std::string::npos) << log[0];
}

// --- FRET --------------------------------------------------------------------------------

struct SourcesBlock {
  Bytes b;
  SourcesBlock(UInt32 n, UInt32 m) {
    Put(b, 0, n);
    Put(b, 4, m);
    b.resize(16, 0);
  }
  SourcesBlock& Guid(const API_Guid& g) {
    Put(b, b.size(), g);
    return *this;
  }
  // The size covers its own four bytes and the values, but not the id: 160 is 4 + 156. The id
  // follows as a four-byte length and its text, so an item of size 160 takes 164 bytes plus the
  // id. The size is written as given, even when it contradicts the values.
  SourcesBlock& Item(UInt32 size, const std::string& values, const std::string& id) {
    Put(b, b.size(), size);
    PutText(b, b.size(), values);
    Put(b, b.size(), UInt32(id.size()));
    PutText(b, b.size(), id);
    return *this;
  }
};

// Gathers the return value, the out parameters and the log lines of one read, so a test can check
// what a failed read left behind.
struct ReadResult {
  bool ok = false;
  SFrameElemSourceHeader header;
  kl::GuidSet sources;
  FreeProjList items;
  std::vector<std::string> log;
};

// Elements whose GUID begins with an even byte exist.
ReadResult ReadSources(const Bytes& b) {
  ReadResult r;
  r.ok = ReadElemSources(
      b.data(), UInt32(b.size()),
      [](const API_Guid& g) { return (reinterpret_cast<const unsigned char*>(&g)[0] & 1) == 0; }, r.header, r.sources,
      r.items, [&](const std::string& line) { r.log.push_back(line); });
  return r;
}

// One full set of values, 156 equal bytes. The fill must not produce a NaN or an infinity when
// read as numbers, because such a record is left out of the list; the letters used here and zero
// give finite doubles.
std::string Values(char fill) { return std::string(CFrameFreeProjHandlerSettings::kValueSize, fill); }

// Equality with the input also depends on order: the set has to hand out G(2) before G(4), and the
// items must keep their sequence. The second item covers an empty id, stored as length 0 with no
// text.
TEST(ElemSources, ItemsAndExistingSourcesAreWrittenBackByteForByte) {
  const Bytes block =
      SourcesBlock(2, 2).Guid(G(2)).Guid(G(4)).Item(160, Values('v'), "front").Item(160, Values('w'), "").b;
  const ReadResult r = ReadSources(block);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.sources.size(), 2u);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0]->id, "front");
  EXPECT_EQ(WriteElemSources(r.sources, r.items), block);
}

// The odd GUID is filtered while reading, and the writer takes its count from the set, so the
// header goes from 2 to 1. This holds for the two functions used directly; CFrameElemData keeps a
// source that names nothing and writes it back.
TEST(ElemSources, DeletedSourceIsDroppedAndMissingAfterTheNextSave) {
  const ReadResult r = ReadSources(SourcesBlock(2, 0).Guid(G(2)).Guid(G(3)).b);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.sources.size(), 1u);
  EXPECT_EQ(*r.sources.begin(), G(2));
  EXPECT_EQ(WriteElemSources(r.sources, r.items), SourcesBlock(1, 0).Guid(G(2)).b);
}

TEST(ElemSources, BlocksThatDoNotReadLeaveTheLayerWithoutSources) {
  struct Case {
    const char* name;
    Bytes block;
    std::size_t itemsKept;
  };
  // Several counts aim at 32-bit arithmetic: 0x10000001 times 16 wraps to 16, exactly the one GUID
  // present, so a check on the wrapped product would pass. An impossible projection count is
  // refused before the first item is read, hence 0 kept, while a bad second item leaves the first
  // in the list.
  const std::vector<Case> cases = {
      {"short GUID area", SourcesBlock(3, 0).Guid(G(2)).Guid(G(4)).b, 0},
      {"count that wraps 32 bits times 16", SourcesBlock(0x10000001u, 0).Guid(G(2)).b, 0},
      {"largest count", SourcesBlock(0xFFFFFFFFu, 0).Guid(G(2)).b, 0},
      {"projection count beyond the bytes", SourcesBlock(1, 0xFFFFFFFFu).Guid(G(2)).Item(160, Values('v'), "a").b, 0},
      {"item of size 0", SourcesBlock(1, 1).Guid(G(2)).Item(0, "", "").b, 0},
      {"item of size 3", SourcesBlock(1, 2).Guid(G(2)).Item(160, Values('v'), "a").Item(3, "", "").b, 1},
      {"item larger than the block", SourcesBlock(1, 1).Guid(G(2)).Item(0x7FFFFFFF, Values('v'), "").b, 0},
      {"id of 1024 bytes", SourcesBlock(1, 1).Guid(G(2)).Item(160, Values('v'), std::string(1024, 'p')).b, 0},
      {"id length beyond the block",
       [] {
         Bytes b = SourcesBlock(0, 1).Item(160, Values('v'), "").b;
         // Overwrites the length of the empty id, which is the last field of the block. 600 is
         // under the limit of 1023, so only the check against the remaining bytes can catch it.
         Put(b, b.size() - 4, UInt32(600));
         return b;
       }(),
       0},
      {"shorter than the header", Bytes(12, 0), 0},
  };
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    const ReadResult r = ReadSources(c.block);
    EXPECT_FALSE(r.ok) << c.name;
    // Sources are cleared even when their GUIDs were read well and the fault came later in an
    // item. Items read before the fault stay, so the two results differ after a failure.
    EXPECT_TRUE(r.sources.empty()) << c.name;
    EXPECT_EQ(r.header.sources, 0u) << c.name;
    EXPECT_EQ(r.items.size(), c.itemsKept) << c.name;
    EXPECT_EQ(r.log.size(), 1u) << c.name;
  }
}

// Values missing from a short item become zero and surplus ones are skipped, so the id is still
// found after them. Writing brings both to size 160; the second size field then lies at 16 + 164 +
// 3, past the header, the first item and the id "old".
TEST(ElemSources, OlderAndLargerItemsReadTheirValuesAndWriteTheCurrentSize) {
  // An item of 100 bytes holds 96 values; one of 200 has 40 bytes beyond the values.
  const Bytes block =
      SourcesBlock(0, 2).Item(100, std::string(96, 'a'), "old").Item(200, Values('b') + std::string(40, 'x'), "new").b;
  const ReadResult r = ReadSources(block);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0]->values[95], 'a');
  EXPECT_EQ(r.items[0]->values[96], 0);
  EXPECT_EQ(r.items[1]->id, "new");
  const Bytes written = WriteElemSources(r.sources, r.items);
  EXPECT_EQ(At<UInt32>(written, 16), 160u);
  EXPECT_EQ(At<UInt32>(written, 16 + 164 + 3), 160u);
}

// The accepted side of the id limit; 1024 bytes are refused in the cases above.
TEST(ElemSources, IdOfTheMostBytesReadsAndWritesBack) {
  const Bytes block = SourcesBlock(0, 1).Item(160, Values('v'), std::string(1023, 'p')).b;
  const ReadResult r = ReadSources(block);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(WriteElemSources(r.sources, r.items), block);
}

// The values of a record as a writer lays them out: projection id 7, view 2, offsets
// (1.5, -2), the x axis (0, 0, 1) last.
std::string LaidOutValues() {
  CFrameFreeProjHandlerSettings s;
  s.SetProjectionId(7);
  s.SetViewNumber(2);
  s.SetOffset(1.5, -2);
  // The z component is the last eight of the 156 bytes and is not zero, so a record cut to 148
  // value bytes shows the loss as 0 instead of 1.
  const double x[3] = {0, 0, 1};
  s.SetVector(CFrameFreeProjHandlerSettings::kXAxis, x);
  return std::string(s.values.begin(), s.values.end());
}

TEST(FreeProjSettings, RecordsOfEverySizeReadTheirFieldsAndRefuseLongIds) {
  const std::string values = LaidOutValues();
  struct Case {
    const char* name;
    Bytes item;
    const char* error;  // null: reads
    double xAxisZ;
    std::string id;
  };
  // Builds a whole block and strips its 16-byte header, because Read expects to start at the
  // item's size field.
  const auto item = [](UInt32 size, const std::string& v, const std::string& id) {
    const Bytes block = SourcesBlock(0, 0).Item(size, v, id).b;
    return Bytes(block.begin() + 16, block.end());
  };
  Bytes cutShort = item(160, values, "abc");
  // Leaves the 160 bytes, the id length of 3 and only two of the id's three characters, so the
  // reader runs out inside the text.
  cutShort.resize(166);
  const std::vector<Case> cases = {
      {"160 bytes", item(160, values, "Framing section"), nullptr, 1, "Framing section"},
      {"152 bytes: the x axis's z is cut off", item(152, values.substr(0, 148), "a"), nullptr, 0, "a"},
      {"200 bytes: 40 skipped", item(200, values + std::string(40, 'x'), "b"), nullptr, 1, "b"},
      {"an id of UTF-8 text", item(160, values, "V\xC3\xA4gg"), nullptr, 1, "V\xC3\xA4gg"},
      {"an id of 8-bit text, as older writers stored it", item(160, values, "V\xE4gg"), nullptr, 1, "V\xC3\xA4gg"},
      {"an id of 1024 bytes", item(160, values, std::string(1024, 'p')),
       "CFrameFreeProjHandlerSettings, bad settings", 0, ""},
      {"a block size of 3", item(3, "", ""), "projection item of size below 4", 0, ""},
      {"an id beyond the bytes", cutShort, "CMemReader eof", 0, ""},
  };
  for (const Case& c : cases) {
    CMemReader reader(c.item.data(), UInt32(c.item.size()));
    CFrameFreeProjHandlerSettings s;
    try {
      s.Read(reader);
    } catch (const std::runtime_error& e) {
      // A throw in a case that should read fails here too, as its message is compared with
      // "(reads)". The opposite slip, a case that should throw but reads, is caught by the
      // assertion after the block.
      EXPECT_STREQ(e.what(), c.error != nullptr ? c.error : "(reads)") << c.name;
      continue;
    }
    ASSERT_EQ(c.error, nullptr) << c.name;
    // Nothing may be left over: the size field has to carry the reader past the 40 unknown bytes
    // to the id, and then past the id. In a list, a leftover would shift the next item.
    EXPECT_EQ(reader.GetRemaining(), 0u) << c.name;
    EXPECT_EQ(s.ProjectionId(), 7) << c.name;
    EXPECT_EQ(s.ViewNumber(), 2) << c.name;
    EXPECT_EQ(s.OffsetY(), -2) << c.name;
    double x[3];
    s.GetVector(CFrameFreeProjHandlerSettings::kXAxis, x);
    EXPECT_EQ(x[2], c.xAxisZ) << c.name;
    EXPECT_EQ(s.id, c.id) << c.name;
  }
}

TEST(FreeProjSettings, IdIsWrittenInUtf8AndCutOnACharacter) {
  CFrameFreeProjHandlerSettings s;
  s.id = std::string(1022, 'a') + "\xC3\xA4";  // 1024 bytes, the last character split by 1023
  std::vector<unsigned char> out;
  s.Write(out);
  // The limit of 1023 would keep the first byte of "ä" alone, so both bytes go and 1022 remain.
  // The stored length must match the shortened text, or a reader would run past it.
  ASSERT_EQ(out.size(), 160u + 4 + 1022);
  EXPECT_EQ(At<UInt32>(out, 160), 1022u);
  s.id = "V\xC3\xA4gg";
  out.clear();
  s.Write(out);
  EXPECT_EQ(std::string(out.begin() + 164, out.end()), "V\xC3\xA4gg");
}

// Here DB 8E is a valid two-byte sequence, while FF cannot occur in UTF-8. The id is therefore not
// converted as "V\xE4gg" is, and its six bytes must come back unchanged.
TEST(FreeProjSettings, AnIdWithStrayEightBitBytesIsSavedAsItWasRead) {
  // The text holds a well-formed sequence, so it reads as UTF-8 with stray bytes after
  // it; trimming them as a cut-short character lost one byte of the id at every save.
  const Bytes block = SourcesBlock(0, 1).Item(160, Values('\0'), "[q\xDB\x8E\xFF\xFF").b;
  const ReadResult r = ReadSources(block);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0]->id, "[q\xDB\x8E\xFF\xFF");
  EXPECT_EQ(WriteElemSources(r.sources, r.items), block);
}

// A NaN in one component costs only that record: the read still succeeds and goes on with the next
// item. The log names the record by its projection id, 201. A wrong size or length, by contrast,
// fails the whole block.
TEST(FreeProjSettings, RecordWithANumberThatIsNotFiniteIsLeftOutAndLogged) {
  CFrameFreeProjHandlerSettings bad;
  bad.SetProjectionId(201);
  const double nan[3] = {0, std::nan(""), 0};
  bad.SetVector(CFrameFreeProjHandlerSettings::kDirection, nan);
  const std::string values = LaidOutValues();
  const ReadResult r = ReadSources(SourcesBlock(0, 2)
                                       .Item(160, std::string(bad.values.begin(), bad.values.end()), "x")
                                       .Item(160, values, "kept")
                                       .b);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0]->id, "kept");
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_NE(r.log[0].find("(201)"), std::string::npos) << r.log[0];
}

// --- FREU and FESE ---------------------------------------------------------------------

Bytes TextList(const std::vector<std::string>& texts) {
  Bytes b(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, b.data(), UInt32(b.size()));
  return b;
}

// Write puts out two texts, options first and corners second, even when nothing was read. A stored
// list with one text is accepted and leaves the corners empty.
TEST(ElemOptionXml, EmptyAndMissingTextsGiveEmptyNodes) {
  CFrameElemOptionXml xml;
  EXPECT_FALSE(xml.Read(nullptr, 0)) << "absent block";
  EXPECT_TRUE(xml.Options().IsEmpty());
  EXPECT_EQ(xml.Write(), TextList({"", ""})) << "an empty option XML is written as an empty string";

  const Bytes one = TextList({"<elemoptions/>"});
  ASSERT_TRUE(xml.Read(one.data(), UInt32(one.size())));
  EXPECT_STREQ(xml.Options().GetName(), "elemoptions");
  EXPECT_TRUE(xml.Corners().IsEmpty()) << "missing index";
}

// The closing tag does not match, so the options have no node, yet Read returns true and the
// corners are usable. The raw text is held beside the empty node and written in its place until
// SetOptions supplies a new one.
TEST(ElemOptionXml, TextThatDoesNotParseIsLoggedAndWrittenBackUnchanged) {
  const std::string broken = "<elemoptions><option id=\"a\"></elemoption>";
  const std::string corners = "<corners><corner nr=\"1\" id=\"L\"/></corners>";
  const Bytes block = TextList({broken, corners});
  CFrameElemOptionXml xml;
  std::vector<std::string> log;
  ASSERT_TRUE(xml.Read(block.data(), UInt32(block.size()), [&](const std::string& l) { log.push_back(l); }));
  EXPECT_TRUE(xml.Options().IsEmpty());
  EXPECT_EQ(xml.KeptOptions(), broken);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(xml.Write(), block) << "a save never empties the layer's options";

  // Replaced by the user's options, the kept text goes.
  xml.SetOptions(XMLItem::Parse("<elemoptions/>"));
  EXPECT_EQ(xml.Write(), TextList({"<elemoptions/>", corners}));
}

TEST(ElemOptionXml, CharactersOutsideTheEightBitCodeSurviveASave) {
  // "Ω" (Greek) and "€": UTF-8 texts of the option settings.
  const std::string text = "<elemoptions><option id=\"\xCE\xA9\" settings=\"\xE2\x82\xAC\"/></elemoptions>";
  const Bytes block = TextList({text, ""});
  CFrameElemOptionXml xml;
  ASSERT_TRUE(xml.Read(block.data(), UInt32(block.size())));
  ASSERT_FALSE(xml.Options().IsEmpty());
  EXPECT_EQ(xml.Write(), block);
}

TEST(ElemOptionXml, TextIsWrittenAsStoredUntilItsNodeChanges) {
  // Spaces and quotes the writer would put otherwise.
  const std::string text = "<elemoptions >\n  <option id='a' state='1'/>\n</elemoptions>";
  const Bytes block = TextList({text, ""});
  CFrameElemOptionXml xml;
  ASSERT_TRUE(xml.Read(block.data(), UInt32(block.size())));
  EXPECT_EQ(xml.Write(), block);
  // An edit in place on the node is written.
  XMLItem option = xml.Options().GetChildByName("option");
  option.SetAttr("0", nullptr, "state");
  const Bytes edited = xml.Write();
  EXPECT_NE(edited, block);
  CFrameElemOptionXml again;
  ASSERT_TRUE(again.Read(edited.data(), UInt32(edited.size())));
  EXPECT_STREQ(again.Options().GetChildByName("option").GetAttr("state"), "0");
}

// Damage to the list itself is handled more coarsely than a text that does not parse: the whole
// block is kept, as KeepsList tells, and goes back byte for byte.
TEST(ElemOptionXml, MalformedListGivesNoOptionsAndIsWrittenBackAsStored) {
  // A text running past the list: read as an empty text it would be saved empty.
  Bytes runsPast = TextList({"<a/>", "<b/>"});
  Put(runsPast, 24, UInt32(1000));
  CFrameElemOptionXml past;
  past.Read(runsPast.data(), UInt32(runsPast.size()));
  EXPECT_TRUE(past.KeepsList());
  EXPECT_EQ(past.Write(), runsPast);

  Bytes block = TextList({"<a/>", "<b/>"});
  Put(block, 4, UInt32(block.size() + 100));  // total size beyond the bytes
  CFrameElemOptionXml xml;
  std::vector<std::string> log;
  xml.Read(block.data(), UInt32(block.size()), [&](const std::string& l) { log.push_back(l); });
  EXPECT_TRUE(xml.Options().IsEmpty());
  EXPECT_TRUE(xml.Corners().IsEmpty());
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(xml.KeepsList());
  EXPECT_EQ(xml.Write(), block) << "a save never empties the options it could not read";
  // Setting one part gives up the kept list as a whole. The options were not readable, so they are
  // now written as an empty text beside the new corners.
  xml.SetCorners(XMLItem::Parse("<corners/>"));
  EXPECT_EQ(xml.Write(), TextList({"", "<corners/>"})) << "replaced by the user, the kept list goes";
}

// --- the three together ------------------------------------------------------------------

TEST(ElemData, SavedDataLoadsTheSameAndMissingBlocksLeaveTheirPartsCleared) {
  CFrameElemData data;
  CopyToField(data.settings.typeId, 32, "IW-95");
  data.settings.windowOversizeSet = 1;  // else the load takes the doors' oversizes once
  data.sources.insert(G(2));
  data.projections.push_back(std::make_shared<CFrameFreeProjHandlerSettings>());
  data.projections.back()->id = "side";
  data.xml.SetCorners(XMLItem::Parse("<corners/>"));
  kl::CAcadChunkStore store;
  data.Save(store);

  CFrameElemData read;
  read.Load(store, [](const API_Guid&) { return ElemSourceKind::Source; });
  EXPECT_EQ(std::memcmp(read.settings.Bytes(), data.settings.Bytes(), kElemSettingsSize), 0);
  EXPECT_EQ(read.sources, data.sources);
  ASSERT_EQ(read.projections.size(), 1u);
  EXPECT_EQ(read.projections[0]->id, "side");
  EXPECT_STREQ(read.xml.Corners().GetName(), "corners");

  kl::CAcadChunkStore empty;
  // Loading into the object that still holds the first layer shows that Load clears each part
  // whose block is absent. The callback can be empty, as there is no source to ask about.
  read.Load(empty, {});
  EXPECT_EQ(std::memcmp(read.settings.Bytes(), CFrameElemSettings().Bytes(), kElemSettingsSize), 0);
  EXPECT_TRUE(read.sources.empty());
  EXPECT_TRUE(read.projections.empty());
  EXPECT_TRUE(read.xml.Corners().IsEmpty());
}


// Every kind of damage to one block of a sound layer, one row each: the block is
// refused (or read, where the damage is one the block survives), the layer's edits
// are saved, and a refused block is in the store as it was stored while the other
// blocks take the edits. Sources: an even first byte is a wall, 0x10 an element of
// another kind, an odd first byte names nothing.
TEST(ElemData, DamagedBlocksAreRefusedAndKeptAsStoredWhileTheOthersSave) {
  // One row: the block to damage, an edit that may change its bytes, its version or both, and
  // whether the load must refuse it. The version passed in starts at 0, the number the sound
  // blocks are saved with.
  struct Damage {
    const char* name;
    const char* tag;
    std::function<void(Bytes&, UInt32&)> edit;
    bool refused;
  };
  const double nan = std::nan(""), inf = HUGE_VAL;
  // Offset 504 + 8 is the height of the first cut plane, and offset 16 is the first GUID after the
  // sources header. Cutting two bytes off the sources block takes half of the id "side", which
  // ends it. The rows marked false are damage the load copes with: an upgradable size, a vanished
  // element and a text kept as raw.
  const std::vector<Damage> rows = {
      {"settings of a newer version", "FRES", [](Bytes&, UInt32& v) { v = 1; }, true},
      {"settings record cut short", "FRES", [](Bytes& b, UInt32&) { b.resize(700); }, true},
      {"settings record too long", "FRES", [](Bytes& b, UInt32&) { b.resize(900); }, true},
      {"tilt NaN", "FRES", [&](Bytes& b, UInt32&) { Put(b, 120, nan); }, true},
      {"bottom level infinite", "FRES", [&](Bytes& b, UInt32&) { Put(b, 40, -inf); }, true},
      {"source offset out of range", "FRES", [](Bytes& b, UInt32&) { Put(b, 56, 1e9); }, true},
      {"cut plane height NaN", "FRES", [&](Bytes& b, UInt32&) { Put(b, 504 + 8, nan); }, true},
      {"type id without its end", "FRES", [](Bytes& b, UInt32&) { PutText(b, 0, std::string(32, 'W')); }, true},
      {"host layer without its end", "FRES", [](Bytes& b, UInt32&) { PutText(b, 312, std::string(128, 'L')); }, true},
      {"older record of 800 bytes", "FRES", [](Bytes& b, UInt32&) { b.resize(800); }, false},
      {"sources of a newer version", "FRET", [](Bytes&, UInt32& v) { v = 3; }, true},
      {"source count beyond the block", "FRET", [](Bytes& b, UInt32&) { Put(b, 0, UInt32(0x10000001)); }, true},
      {"projection id beyond the block", "FRET", [](Bytes& b, UInt32&) { b.resize(b.size() - 2); }, true},
      {"a source of another kind", "FRET", [](Bytes& b, UInt32&) { Put(b, 16, G(0x10)); }, true},
      {"a source that names nothing", "FRET", [](Bytes& b, UInt32&) { Put(b, 16, G(3)); }, false},
      {"options of a newer version", "FREU", [](Bytes&, UInt32& v) { v = 7; }, true},
      {"option list that does not read", "FREU", [](Bytes& b, UInt32&) { Put(b, 0, UInt32(0xFFFFFF)); }, true},
      {"option text past the list", "FREU", [](Bytes& b, UInt32&) { Put(b, 16, UInt32(4000000)); }, true},
      {"option text that does not parse", "FREU",
       [](Bytes& b, UInt32&) { b = TextList({"<elemoptions>", "<corners/>"}); }, false},
  };
  ASSERT_FALSE(rows.empty());
  for (const Damage& row : rows) {
    // Each row starts from a fresh sound layer, so no damage carries over. The block is saved,
    // copied out, edited and put back under its own tag.
    CFrameElemData sound;
    CopyToField(sound.settings.typeId, 32, "EW-195");
    sound.settings.windowOversizeSet = 1;
    sound.sources.insert(G(2));
    sound.projections.push_back(std::make_shared<CFrameFreeProjHandlerSettings>());
    sound.projections.back()->id = "side";
    sound.xml.SetOptions(XMLItem::Parse("<elemoptions/>"));
    kl::CAcadChunkStore store;
    sound.Save(store);
    Bytes bytes = Chunk(store, row.tag);
    UInt32 version = 0;
    row.edit(bytes, version);
    store.SetChunk(row.tag, Int32(bytes.size()), Int32(version), bytes.data());

    CFrameElemData data;
    std::vector<std::string> log;
    data.Load(
        store,
        [](const API_Guid& g) {
          const unsigned char first = reinterpret_cast<const unsigned char*>(&g)[0];
          return first == 0x10 ? ElemSourceKind::Other
                               : (first & 1) != 0 ? ElemSourceKind::Missing : ElemSourceKind::Source;
        },
        [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(data.Refusal(row.tag) != nullptr, row.refused) << row.name;
    EXPECT_EQ(data.refused.size(), row.refused ? 1u : 0u) << row.name;
    if (row.refused) {
      // Looks for the tag in quotes, so the refusal must be reported exactly once and by the
      // block's name; other log lines do not count.
      EXPECT_EQ(std::count_if(log.begin(), log.end(),
                              [&](const std::string& l) { return l.find(std::string("\"") + row.tag + "\"") != std::string::npos; }),
                1)
          << row.name;
    }
    // A refused record must not leave its NaN or infinity in the fields; they hold the cleared
    // values instead.
    for (double v : {data.settings.defaultAngle, data.settings.bottomLevel, data.settings.cutPlane2D.height})
      EXPECT_TRUE(std::isfinite(v)) << row.name << ": nothing read is no number";

    // The user's edits of every part, then the save.
    data.settings.topLevel = 3.5;
    data.sources.insert(G(4));
    data.xml.SetCorners(XMLItem::Parse("<corners><corner nr=\"1\"/></corners>"));
    data.Save(store);
    const kl::CAcadChunk* header = nullptr;
    ASSERT_NE(store.GetChunk(row.tag, &header), nullptr) << row.name;
    if (row.refused) {
      EXPECT_EQ(Chunk(store, row.tag), bytes) << row.name << ": the refused block as stored";
      EXPECT_EQ(header->version, version) << row.name;
    } else {
      EXPECT_EQ(header->version, 0u) << row.name;
    }
    // Checks the blocks one at a time, each alone in a new store, so that a result cannot come
    // from another block. The refused one is skipped because it holds the damaged bytes and not
    // the edit.
    for (const char* other : {"FRES", "FRET", "FREU"}) {
      if (row.refused && std::strcmp(other, row.tag) == 0) continue;
      CFrameElemData again;
      kl::CAcadChunkStore one;
      const kl::CAcadChunk* h = nullptr;
      const void* d = store.GetChunk(other, &h);
      ASSERT_NE(d, nullptr) << row.name << " " << other;
      one.SetChunk(other, Int32(h->length), Int32(h->version), d);
      // Answers Source for whatever GUID is asked, so the set shows what was really written. That
      // is how G(3), reported as missing in the first load, can be seen to have survived the save.
      again.Load(one, [](const API_Guid&) { return ElemSourceKind::Source; });
      if (std::strcmp(other, "FRES") == 0) {
        EXPECT_EQ(again.settings.topLevel, 3.5) << row.name;
      } else if (std::strcmp(other, "FRET") == 0) {
        EXPECT_EQ(again.sources.count(G(4)), 1u) << row.name;
        if (std::string(row.name) == "a source that names nothing") {
          EXPECT_EQ(again.sources.count(G(3)), 1u) << "a source that names nothing now is written back";
        }
      } else {
        EXPECT_STREQ(again.xml.Corners().GetName(), "corners") << row.name;
      }
    }
  }
}

}  // namespace
