// Placement lines on the host: the shape record's chunk, the element lists, the frame
// of a line object, the selected line; the truss settings file and the truss page's
// settings record.
#include <cmath>
#include <cstring>
#include <fstream>

#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "SpSystem/Clock.hpp"
#include "TrussFixture.hpp"
#include "Trusses/TrussSettings.hpp"

namespace {

using namespace trusstest;

struct PlacementLines : TrussFixture {
  // Replaces a chunk of the element's data (in a command).
  void SetChunk(const API_Guid& guid, const char* tag, const std::vector<unsigned char>& data) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                HostElementRecord e{};
                ASSERT_EQ(kl::GetElemByGuid(0, guid, e), NoError);
                kl::CAcadChunkStore store;
                ASSERT_EQ(store.ReadFromElem(e.header, false), NoError);
                static const unsigned char none = 0;
                store.SetChunk(tag, Int32(data.size()), 1, data.empty() ? &none : data.data());
                ASSERT_EQ(store.WriteToElem(e.header, false), NoError);
              }),
              NoError);
  }
  std::string Failure(const std::function<void()>& work) {
    std::string text = "no failure";
    InCommand([&](CFrameCmdContext&) {
      try {
        work();
      } catch (const std::exception& e) {
        text = e.what();
        text = text.substr(0, text.find('\n'));
      }
    });
    return text;
  }
};

// An "FTPL" of 495 bytes is no shape record; of 600 bytes its first 496 are.
TEST_F(PlacementLines, TheShapeRecordNeedsAllItsBytes) {
  const API_Guid line = Line({0, 0}, 0, 5, 6, 2.8);
  HostElementRecord e{};
  ASSERT_EQ(kl::GetElemByGuid(0, line, e), NoError);
  for (std::size_t size : {495u, 600u}) {
    std::vector<unsigned char> bytes(size, 0);
    CFrameTrussShape stored;
    stored.roofanglea = 30;
    std::memcpy(bytes.data(), &stored, std::min<std::size_t>(size, CFrameTrussShape::kSize));
    SetChunk(line, "FTPL", bytes);
    CFrameTrussShape read;
    read.roofanglea = 7;
    EXPECT_EQ(ReadTrussShape(read, e), size >= 496 ? 0 : -1) << size;
    EXPECT_EQ(read.roofanglea, size >= 496 ? 30 : 7) << size;
  }
}

TEST_F(PlacementLines, ListsAreLoadedAndSaved) {
  const API_Guid line = Line({0, 0}, 0, 5, 6, 2.8);
  const API_Guid other = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.8));
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              CFramePlacementLine l;
              l.Open(line);
              l.LoadLists();
              for (const auto& list : l.lists) EXPECT_TRUE(list.empty()) << "a new line's lists";
              CFrameTrussLists lists;
              lists[kListSupport] = {other};
              l.SaveLists(lists);
            }),
            NoError);
  InCommand([&](CFrameCmdContext&) {
    CFramePlacementLine l;
    l.Open(line);
    l.LoadLists();
    ASSERT_EQ(l.lists[kListSupport].size(), 1u);
    EXPECT_EQ(l.lists[kListSupport][0], other);
  });
  // Counts (1, 0, 0, 2) with 32 bytes of GUIDs: the data is short.
  std::vector<unsigned char> counts(16, 0);
  counts[0] = 1;
  counts[12] = 2;
  SetChunk(line, "FTR1", counts);
  SetChunk(line, "FTR2", std::vector<unsigned char>(32, 1));
  EXPECT_EQ(Failure([&] {
              CFramePlacementLine l;
              l.Open(line);
              l.LoadLists();
            }),
            "CMemReader eof");
  // A line without list data.
  const API_Guid bare = Test().Create(SpHost::MakeObject(linePart, {9, 9}, 0, 1, 1));
  EXPECT_EQ(Failure([&] {
              CFramePlacementLine l;
              l.Open(bare);
              l.SaveLists(CFrameTrussLists{});
            }),
            "Failed to load element data header");
  EXPECT_EQ(Failure([&] { CFramePlacementLine().Open(other); }), "CFramePlacementLine::Open, bad object type");
  EXPECT_EQ(Failure([&] {
              CFramePlacementLine l;
              OpenSelectedPlacementLine(l);
            }),
            "No placement lines selected");
}

// A line object at (10, 20) turned a quarter, 0.4 above a story at 3: its frame.
TEST_F(PlacementLines, TheFrameOfALineObject) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  SpHost::Element e = SpHost::MakeObject(linePart, {10, 20}, GS::HalfPi, 1.0, 1.0);
  e.rec.header().floorInd = 1;
  e.rec.object().level = 0.4;
  const API_Guid line = Test().Create(e);
  SetParams(line, {{"x2", 5}, {"y2", 0}, {"x3", 0}, {"y3", 6}, {"x4", 5}, {"y4", 6}, {"z1", 2.4}, {"z2", 2.4},
                   {"z3", 2.4}, {"z4", 2.4}, {"diry1", 6}});
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, line, rec), NoError);
  const CFramePlacementLineFrame f = GetPlacementLineFrame(rec);
  EXPECT_NEAR(f.origin.x, 10, 1e-12);
  EXPECT_NEAR(f.origin.y, 20, 1e-12);
  EXPECT_NEAR(f.origin.z, 5.8, 1e-12) << "point 1's level above the elevation above the story";
  EXPECT_NEAR(f.along.y, 1, 1e-12);
  EXPECT_NEAR(f.across.x, -1, 1e-12);
  EXPECT_NEAR(f.lengthAlong, 5, 1e-12);
  EXPECT_NEAR(f.lengthAcross, 6, 1e-12);
}

// A settings file that does not parse is logged once and read again at every load until
// it parses; one that parses is read again only when it changed.
TEST_F(PlacementLines, TheSettingsFileReportsItsErrorOnce) {
  WriteSettingsFile("<sparvik><truss><settings></truss></sparvik>");
  const CFrameServices& services = Settings().Services();
  CFrameTrussesXml& xml = CFrameTrussesXml::Get(services);
  EXPECT_TRUE(xml.HasError());
  EXPECT_TRUE(xml.Node("truss/settings/newtruss").IsEmpty());
  EXPECT_TRUE(xml.Load(services, false)) << "read again while the error stands";
  const std::string log = LogText();
  EXPECT_NE(log.find("SparvikTrusses.xml"), std::string::npos) << log;
  EXPECT_EQ(log.find("SparvikTrusses.xml"), log.rfind("SparvikTrusses.xml")) << "once: " << log;
  WriteSettingsFile(kTrussesXml);
  EXPECT_TRUE(xml.Load(services, false));
  EXPECT_FALSE(xml.HasError());
  EXPECT_FALSE(xml.Node("truss/settings/newtruss").IsEmpty());
  EXPECT_FALSE(xml.Load(services, false)) << "unchanged";
}

// The page's settings start from the object tool's defaults; the stored block is read
// back whole, a shorter one over the start of the record, one of another version not.
TEST_F(PlacementLines, TheSettingsRecordFromTheObjectToolAndItsBlock) {
  HostElementRecord object{};
  object.header.typeID = HostElemType::Object;
  ASSERT_EQ(HostElementGetDefaults(&object, nullptr), NoError);
  object.object.level = 0.3;
  object.object.pen = 5;
  object.object.ltypeInd = 2;
  object.object.mat = 3;
  object.header.layer = 3;
  ASSERT_EQ(HostElementChangeDefaults(&object, nullptr, nullptr), NoError);
  CFrameTrussSettings s;
  s.penMid = 9;
  CFrameTrussSettings::SetDefaults(s);
  EXPECT_EQ(s.thickness, 0.042);
  EXPECT_EQ(s.wireOther, 1);
  EXPECT_EQ(s.wireBeam, 0);
  EXPECT_EQ(s.penMid, 0) << "the record starts from zero";
  EXPECT_EQ(s.level, 0.3);
  EXPECT_EQ(s.penContour, 5);
  EXPECT_EQ(s.lineContour, 2);
  EXPECT_EQ(s.material, 3);
  EXPECT_STREQ(s.layerName, "Timber");

  CFrameConfigStore& config = Settings().Services().Config();
  s.thickness = 0.045;
  s.StoreBlock(config);
  CFrameTrussSettings read;
  ASSERT_TRUE(read.ReadBlock(config));
  EXPECT_EQ(std::memcmp(&read, &s, CFrameTrussSettings::kSize), 0);
  config.SetBlock(kTrussSettingsTag, 16, 0, &s, 1);
  CFrameTrussSettings shorter;
  shorter.penContour = 7;
  ASSERT_TRUE(shorter.ReadBlock(config));
  EXPECT_EQ(shorter.thickness, 0.045);
  EXPECT_EQ(shorter.penContour, 7) << "beyond the stored bytes the record stays";
  config.SetBlock(kTrussSettingsTag, Int32(CFrameTrussSettings::kSize), 1, &s, 1);
  EXPECT_FALSE(CFrameTrussSettings().ReadBlock(config));

  // The block is outside input: a name without its end, numbers that are none, a
  // reference code beyond the level input's.
  CFrameTrussSettings broken = s;
  std::memset(broken.layerName, 'x', sizeof broken.layerName);
  broken.thickness = std::nan("");
  broken.level = HUGE_VAL;
  broken.levelRef = 99;
  config.SetBlock(kTrussSettingsTag, Int32(CFrameTrussSettings::kSize), 0, &broken, 1);
  CFrameTrussSettings checked;
  checked.thickness = 0.042;
  checked.level = 2;
  ASSERT_TRUE(checked.ReadBlock(config));
  EXPECT_EQ(std::strlen(checked.layerName), sizeof checked.layerName - 1);
  EXPECT_EQ(checked.thickness, 0.042);
  EXPECT_EQ(checked.level, 2);
  EXPECT_EQ(checked.levelRef, 1);
}

}  // namespace
