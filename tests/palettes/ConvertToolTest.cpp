// The convert command: the settings block "TBCO" byte by byte, host elements
// turned into timber planks in one undo step, and the conversion info "FRCO" that
// lets a second conversion replace the first plank, but never another element's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/Relations.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "Palettes/ConvertCommand.hpp"
#include "SpSystem/MessageBox.hpp"
#include "TimberFixture.hpp"

namespace {

// Checks the conversion of host elements into timber planks and the two blocks behind it: 304
// bytes of settings in the configuration, and 32 bytes on a converted element that name its plank
// and the element that wrote the block. The Convert fixture holds one settings object which Run
// passes on, so a test changes the settings first and then runs. Several cases convert the same
// element twice, because the second run uses the block of the first to decide whether the old
// plank may go.
bool Same(const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool IsNull(const API_Guid& g) { return Same(g, API_Guid{}); }

Int32 IntAt(const unsigned char* b, std::size_t offset) {
  Int32 v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// The layout adds up as 32 bytes of plank type, four Int32 values at 32 to 44, and 128 bytes of
// layer name from 48 to 175. The remaining 128 bytes up to 304 must be zero.
TEST(ConvertSettings, TheBlockByteByByte) {
  CFrameConvertSettings s;
  s.plankType = "C24-45x145";
  s.adjustHeight = 2;
  s.deleteSources = true;
  s.toLayer = false;
  s.greaterToWidth = true;
  s.layerName = "Timber";
  const auto bytes = s.ToBytes();
  ASSERT_EQ(bytes.size(), 304u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[0]), "C24-45x145");
  EXPECT_EQ(IntAt(bytes.data(), 32), 2);
  EXPECT_EQ(IntAt(bytes.data(), 36), 1);
  EXPECT_EQ(IntAt(bytes.data(), 40), 0);
  EXPECT_EQ(IntAt(bytes.data(), 44), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[48]), "Timber");
  for (std::size_t i = 176; i < 304; ++i) ASSERT_EQ(bytes[i], 0) << i;

  CFrameConvertSettings back;
  ASSERT_TRUE(back.FromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(back.plankType, s.plankType);
  EXPECT_EQ(back.adjustHeight, 2);
  EXPECT_TRUE(back.deleteSources);
  EXPECT_FALSE(back.toLayer);
  EXPECT_TRUE(back.greaterToWidth);
  EXPECT_EQ(back.layerName, "Timber");

  // Too long texts are cut inside their field.
  s.plankType = std::string(40, 'P');
  s.layerName = std::string(200, 'L');
  // Forty characters are cut to 31 plus a terminator at offset 31, and two hundred to 127 plus a
  // terminator at 48 + 127 = 175.
  const auto cut = s.ToBytes();
  EXPECT_EQ(cut[31], 0);
  EXPECT_EQ(cut[32], 2) << "the next field is untouched";
  EXPECT_EQ(cut[175], 0);
}

TEST(ConvertSettings, ShortBlocksAreIgnoredAndTextsEndInTheirField) {
  std::vector<unsigned char> bytes(304, 0);
  std::memset(bytes.data(), 'A', 32);        // no terminator in the plank type
  std::memset(bytes.data() + 48, 'B', 128);  // none in the layer name either
  bytes[32] = 3;
  CFrameConvertSettings s;
  s.plankType = "kept";
  // A refused block must leave the object as it was, so the plank type set beforehand is checked
  // after the call.
  EXPECT_FALSE(s.FromBytes(bytes.data(), 303)) << "under 304 bytes";
  EXPECT_EQ(s.plankType, "kept");
  ASSERT_TRUE(s.FromBytes(bytes.data(), 304));
  EXPECT_EQ(s.plankType, std::string(31, 'A'));
  EXPECT_EQ(s.layerName, std::string(127, 'B'));
  EXPECT_EQ(s.adjustHeight, 3);
}

struct Convert : coretest::TimberFixture {
  CFrameConvertSettings settings;
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    settings.plankType = "C24-45x145";
    settings.adjustHeight = 3;
    settings.toLayer = false;
  }
  API_Guid Wall(API_Coord from = {0, 0}, API_Coord to = {4, 0}) {
    return Test().Create(SpHost::MakeWall(from, to, 0.2, 2.5));
  }
  std::vector<API_Guid> Objects() {
    kl::CElemListHolder list;
    list.Fill(HostElemType::Object, 0, true);
    std::vector<API_Guid> out;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      HostElementRecord r{};
      list.GetElemX(i, r);
      out.push_back(r.header.guid);
    }
    return out;
  }
  std::size_t Count(Int32 type) {
    kl::CElemListHolder list;
    list.Fill(type, 0, true);
    return list.Count();
  }
  // The element's "FRCO" block; false when it has none.
  bool Info(const API_Guid& element, CFrameConvertInfo& info) {
    kl::CAcadChunkStore store;
    // An element that cannot be read gives false just like one without a block, so a false result
    // alone does not tell the two apart.
    if (store.ReadFromElem(Record(element).header, false) != NoError) return false;
    const kl::CAcadChunk* header = nullptr;
    const void* data = store.GetChunk("FRCO", &header);
    if (data == nullptr) return false;
    EXPECT_EQ(header->length, 32u);
    EXPECT_EQ(header->version, 0u);
    // The 32 bytes are two guids of 16 each, first the plank, then the writer. They are copied out
    // because the store that holds them ends with this method.
    std::memcpy(&info.plank, data, 16);
    std::memcpy(&info.writer, static_cast<const unsigned char*>(data) + 16, 16);
    return true;
  }
  // Expects NoError but does not stop the test: on a failure the log is printed and the result is
  // still returned. Callers therefore assert the number of planks before they index into it.
  CFrameConvertResult Run(const std::vector<API_Guid>& elements) {
    CFrameConvertResult result;
    EXPECT_EQ(ConvertElements(Settings().Services(), elements, settings, 0, &result, true), NoError) << LogText();
    return result;
  }
};

TEST_F(Convert, AWallTwiceLeavesOnePlankNamedInItsBlock) {
  const API_Guid wall = Wall();
  const std::size_t steps = Host().UndoDepth();
  const CFrameConvertResult first = Run({wall});
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one undo step";
  ASSERT_EQ(first.planks.size(), 1u);
  EXPECT_EQ(first.text, "Created 1 planks");
  CFrameConvertInfo info;
  ASSERT_TRUE(Info(wall, info));
  EXPECT_TRUE(Same(info.plank, first.planks[0]));
  EXPECT_TRUE(Same(info.writer, wall)) << "the block records who wrote it";

  // The wall's block now names the first plank and the wall itself as writer. The second run may
  // therefore delete that plank, make a new one and point the block at it, which leaves one object
  // and not two.
  const CFrameConvertResult second = Run({wall});
  ASSERT_EQ(second.planks.size(), 1u);
  const std::vector<API_Guid> objects = Objects();
  ASSERT_EQ(objects.size(), 1u) << "the first plank went";
  EXPECT_TRUE(Same(objects[0], second.planks[0]));
  ASSERT_TRUE(Info(wall, info));
  EXPECT_TRUE(Same(info.plank, second.planks[0]));
}

TEST_F(Convert, APlankDeletedByHandIsNoError) {
  const API_Guid wall = Wall();
  const CFrameConvertResult first = Run({wall});
  ASSERT_EQ(Host().UserDelete(first.planks), NoError);
  // The wall's block still names the plank that the user deleted. The second run must accept that
  // it is gone and convert as usual.
  const CFrameConvertResult second = Run({wall});
  EXPECT_EQ(second.created, 1);
  EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(Convert, DeletingTheOriginalsWritesNoBlock) {
  const API_Guid wall = Wall();
  settings.deleteSources = true;
  const CFrameConvertResult result = Run({wall});
  // The wall that would carry the block is deleted itself, so only the new plank is left to check.
  EXPECT_EQ(result.created, 1);
  EXPECT_EQ(Count(HostElemType::Wall), 0u);
  EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(Convert, ElementsThatDoNotConvertAreNotCounted) {
  const API_Guid wall = Wall();
  const API_Guid text = Test().Create(SpHost::MakeText({1, 1}, "Hall", 1));
  const CFrameConvertResult result = Run({wall, text});
  EXPECT_EQ(result.text, "Created 1 planks");
  EXPECT_EQ(Count(HostElemType::Text), 1u);

  // A plank type the materials file does not hold changes nothing.
  settings.plankType = "No such plank";
  const std::size_t steps = Host().UndoDepth();
  CFrameConvertResult none;
  EXPECT_EQ(ConvertElements(Settings().Services(), {wall}, settings, 0, &none, true), NoError);
  EXPECT_EQ(none.created, 0);
  // The wall's block still names the plank of the first run. It must survive, because a conversion
  // that creates nothing may not remove the earlier result.
  EXPECT_EQ(Objects().size(), 1u);
  // One further undo step is accepted, but not required, for a run that changed nothing.
  EXPECT_LE(Host().UndoDepth(), steps + 1);
}

TEST_F(Convert, TheMeasuresGoToWidthAsChosen) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.1, 2.5));
  settings.plankType = "Free";
  for (bool greater : {false, true}) {
    settings.greaterToWidth = greater;
    // The same wall is converted in both passes, so the second one replaces the plank of the
    // first. The wall is 0.1 thick and 2.5 high: by default 0.1 becomes the width, and with
    // greaterToWidth the 2.5 does.
    const CFrameConvertResult result = Run({wall});
    ASSERT_EQ(result.planks.size(), 1u);
    HostElementRecord rec = Record(result.planks[0]);
    CFramePlankHandlerPlank opened;
    opened.OpenElem(&rec);
    EXPECT_NEAR(opened.GetWidth(), greater ? 2.5 : 0.1, 1e-6) << greater;
    EXPECT_NEAR(opened.GetHeight(), greater ? 0.1 : 2.5, 1e-6) << greater;
  }
}

TEST_F(Convert, ACopyOfAConvertedWallKeepsTheOriginalsPlank) {
  const API_Guid wall = Wall();
  const CFrameConvertResult original = Run({wall});
  std::vector<API_Guid> copies;
  ASSERT_EQ(Host().UserDragCopy({wall}, {0, 3, 0}, &copies), NoError);
  ASSERT_EQ(copies.size(), 1u);
  CFrameConvertInfo carried;
  ASSERT_TRUE(Info(copies[0], carried)) << "the copy carries the original's block";
  EXPECT_TRUE(Same(carried.writer, wall));

  // The copy's block names the original's plank, but its writer is the original wall and not the
  // copy. The mismatch shows that the plank is not the copy's to replace, so a second plank is
  // made and the copy gets a block of its own. Without the writer, converting the copy would
  // delete the original's plank.
  const CFrameConvertResult fromCopy = Run({copies[0]});
  ASSERT_EQ(fromCopy.planks.size(), 1u);
  EXPECT_EQ(Objects().size(), 2u) << "the original's plank stays";
  CFrameConvertInfo rewritten;
  ASSERT_TRUE(Info(copies[0], rewritten));
  EXPECT_TRUE(Same(rewritten.plank, fromCopy.planks[0]));
  EXPECT_TRUE(Same(rewritten.writer, copies[0]));
  CFrameConvertInfo kept;
  ASSERT_TRUE(Info(wall, kept));
  EXPECT_TRUE(Same(kept.plank, original.planks[0]));
}

TEST_F(Convert, OnlyAFreeTimberPlankIsDeleted) {
  // A block naming another kind of element (a chair) or a plank owned by an
  // element layer leaves that element alone.
  const API_Guid wall = Wall();
  // The new local is already in scope inside its own initializer and hides the fixture's member,
  // so this-> is needed to reach the member.
  const API_Guid chair = Place(this->chair, {5, 5});
  kl::CAcadChunkStore store;
  unsigned char block[32] = {};
  // The chair takes the plank's place in the block and the wall is named as writer. The writer
  // check therefore passes, and only the kind of the named element can save the chair.
  std::memcpy(block, &chair, 16);
  std::memcpy(block + 16, &wall, 16);
  store.SetChunk("FRCO", 32, 0, block);
  const HostElementRecord record = Record(wall);
  ASSERT_EQ(kl::CallUndoableCommand("block", [&] { return store.WriteToElem(record.header, false); }), NoError);
  Run({wall});
  HostElementRecord still{};
  EXPECT_EQ(kl::GetElemByGuid(0, chair, still), NoError) << "the chair stays";
}

TEST_F(Convert, TheSelectionIsConvertedAndTheNewPlanksSelected) {
  const API_Guid a = Wall();
  const API_Guid b = Wall({0, 3}, {4, 3});
  const API_Guid text = Test().Create(SpHost::MakeText({1, 1}, "Hall", 1));
  Host().UserSelect({a, b, text});
  CFrameConvertResult result;
  ASSERT_EQ(ConvertSelection(Settings().Services(), settings, 0, &result), NoError) << LogText();
  EXPECT_EQ(result.text, "Created 2 planks");
  CFrameConvertSettings stored;
  ASSERT_TRUE(ReadConvertSettings(Settings().Services(), stored)) << "the settings are stored before converting";
  EXPECT_EQ(stored.plankType, settings.plankType);
  kl::CElemListHolder selected;
  ASSERT_EQ(selected.FillFromSelection(0, false, false, false, true), NoError);
  ASSERT_EQ(selected.Count(), 2u);
  // A set is used because the selection need not list the planks in the order they were created.
  kl::GuidSet planks(result.planks.begin(), result.planks.end());
  for (std::size_t i = 0; i < selected.Count(); ++i) {
    HostElementRecord r{};
    selected.GetElemX(i, r);
    EXPECT_EQ(planks.count(r.header.guid), 1u) << "the new planks are the selection";
  }
  // Two planks or more are grouped.
  EXPECT_FALSE(IsNull(Record(result.planks[0]).header.groupGuid));
  EXPECT_TRUE(Same(Record(result.planks[0]).header.groupGuid, Record(result.planks[1]).header.groupGuid));
}

TEST_F(Convert, OntoAHiddenLayerShownForThePlanks) {
  SpHost::Attribute hidden;
  std::strcpy(hidden.rec.header.name, "Planks");
  hidden.rec.header.flags = HostLayerFlag::Hidden;
  const Int32 layer = Host().MutableDb().AddAttribute(HostAttrType::Layer, hidden);
  const API_Guid wall = Wall();
  Host().UserSelect({wall});
  settings.toLayer = true;
  // The user is asked first; Cancel converts nothing.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  CFrameConvertResult result;
  // Cancel comes back as an error, not as a quiet success, and the prompt appears before any plank
  // is made. The selection stays in place for the second try.
  EXPECT_NE(ConvertSelection(Settings().Services(), settings, layer, &result), NoError);
  EXPECT_TRUE(Objects().empty());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text,
            "Layer Planks is hidden.\n\nChange layer settings so that the layer will be visible and unlocked?");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ASSERT_EQ(ConvertSelection(Settings().Services(), settings, layer, &result), NoError) << LogText();
  ASSERT_EQ(result.planks.size(), 1u);
  EXPECT_EQ(Record(result.planks[0]).header.layer, layer);
  // The layer is fetched again by type and index, since the local hidden record was only the input
  // for the new attribute.
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Layer;
  attr.header.index = layer;
  ASSERT_EQ(HostAttributeGet(&attr), NoError);
  EXPECT_EQ(attr.header.flags & HostLayerFlag::Hidden, 0) << "shown for the new planks";
}

TEST_F(Convert, ALegacyBlockWithoutWriterStillReplacesItsPlank) {
  // Blocks written before writers were recorded have zeros there: taken as the
  // element's own, as they always were.
  const API_Guid wall = Wall();
  const CFrameConvertResult first = Run({wall});
  kl::CAcadChunkStore store;
  // The wall's own store is read first and only the FRCO chunk is replaced in it, so the block is
  // written back over the real one.
  ASSERT_EQ(store.ReadFromElem(Record(wall).header, false), NoError);
  // Only the first 16 bytes are filled, so the writer stays a null guid. That must not count as a
  // foreign writer, or the old plank would remain and leave two objects.
  unsigned char block[32] = {};
  std::memcpy(block, &first.planks[0], 16);
  store.SetChunk("FRCO", 32, 0, block);
  const HostElementRecord record = Record(wall);
  ASSERT_EQ(kl::CallUndoableCommand("legacy", [&] { return store.WriteToElem(record.header, false); }), NoError);
  Run({wall});
  EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(Convert, APlankAnElementLayerOwnsStays) {
  const API_Guid wall = Wall();
  const CFrameConvertResult first = Run({wall});
  ASSERT_EQ(first.planks.size(), 1u);
  // The plank has since been taken over by an element layer.
  const API_Guid layer = Wall({0, 5}, {4, 5});
  // The relation to the second wall is the only change. The first wall's block still names the
  // plank and still has the right writer, so this relation alone must hold back the deletion. The
  // new plank then makes two objects.
  ASSERT_EQ(kl::CallUndoableCommand("own",
                                    [&] {
                                      CFrameElemRelations owned;
                                      owned.OpenGuid(first.planks[0], false);
                                      owned.relations.Add(1003, layer);
                                      return owned.Save(false);
                                    }),
            NoError);
  const CFrameConvertResult second = Run({wall});
  EXPECT_EQ(second.created, 1);
  EXPECT_EQ(Objects().size(), 2u) << "the layer's plank stays";
}

TEST_F(Convert, TheStoredBlockIsReadBackAndAShortOneIgnored) {
  CFrameConvertSettings read;
  EXPECT_FALSE(ReadConvertSettings(Settings().Services(), read)) << "nothing stored";
  settings.greaterToWidth = true;
  settings.layerName = "Timber";
  WriteConvertSettings(Settings().Services(), settings);
  const kl::CAcadChunk* header = nullptr;
  ASSERT_NE(Settings().GetCfgBlock("TBCO", &header, 1), nullptr);
  EXPECT_EQ(header->length, 304u);
  EXPECT_EQ(header->version, 0u);
  ASSERT_TRUE(ReadConvertSettings(Settings().Services(), read));
  EXPECT_EQ(read.plankType, "C24-45x145");
  EXPECT_TRUE(read.greaterToWidth);
  EXPECT_EQ(read.layerName, "Timber");

  // The bytes carry greaterToWidth as on, so a false value afterwards shows that nothing of the
  // 303 bytes was used. The short block also takes the place of the good one stored above.
  const auto bytes = settings.ToBytes();
  Settings().SetCfgBlock("TBCO", 303, 0, bytes.data(), 1);
  CFrameConvertSettings fresh;
  EXPECT_FALSE(ReadConvertSettings(Settings().Services(), fresh));
  EXPECT_FALSE(fresh.greaterToWidth) << "the defaults stay";
}

TEST_F(Convert, IsOneStepUnderEveryFault) {
  const API_Guid wall = Wall();
  const API_Guid second = Wall({0, 3}, {4, 3});
  Run({wall});  // the second run replaces the first plank
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  // Captures by reference, so the change to deleteSources below applies to the second sweep. One
  // wall already has a plank and the other has none, which puts replacing and first creation into
  // the same run.
  const auto run = [&] { return ConvertElements(Settings().Services(), {wall, second}, settings, 0, nullptr, true); };
  EXPECT_GT(Sweep(run, options).failures, 0u);
  settings.deleteSources = true;
  EXPECT_GT(Sweep(run, options).failures, 0u);
}

}  // namespace
