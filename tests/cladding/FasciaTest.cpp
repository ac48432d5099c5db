// Fascias: the types list and its beam records, roof planes and their edge types,
// beams laid along the edges, the links between roofs and beams and the update that
// follows a changed roof.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "FasciaFixture.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpXml/XMLException.hpp"

namespace fasciatest {
namespace {

// The node's text; the writer's buffer given back.
std::string Text(const XMLItem& node) {
  std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(node, false), std::free);
  return text != nullptr ? std::string(text.get()) : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A beam with every field set to something of its own.
SFasciaBeam SampleBeam() {
  SFasciaBeam b;
  b.name = "Fascia 22";
  b.layerName = "Roof";
  b.begX = 0.5, b.begY = -0.011, b.begZ = 0.346, b.endX = 0.5, b.endY = -0.011, b.endZ = 0.346;
  b.width = 0.022, b.height = 0.195, b.profileAngle = 0.1;
  b.closerToTop = 1, b.begAnchoredToEdgeBeg = 1;
  b.overrideCutFillBgPen = 0, b.overrideCutFillPen = 1;
  b.cutFillBgPen = 7, b.cutFillPen = 8, b.pen = 3, b.sectPen = 4;
  b.roofClass = 1, b.roofEdgeCount = 4, b.edge.type = kEdgeEaves, b.roofAngle = kSlope, b.cosAngle = 1;
  b.edge.beg = {-0.5, -0.5, 2.8}, b.edge.end = {10.5, -0.5, 2.8};
  return b;
}

XMLItem ParseOne(const std::string& text) {
  XMLItem top = XMLItem::Parse(text.c_str());
  if (top.GetName() == nullptr) return top.GetChild(0);
  return top;
}

// --- types ------------------------------------------------------------------------

using FasciaTypes = FasciaFixture;

// A beam record written and read gives the same record; it has the 71 children in
// their order, the cut fill pen's override under its own name, and an older file's
// second element of the background pen's name reads as the cut fill pen's override.
TEST_F(FasciaTypes, BeamRecordsRoundTripAndTheLegacyRowReads) {
  XMLItem eaves = ParseOne("<eaves><beamprof></beamprof></eaves>");
  WriteFasciaBeam(eaves, SampleBeam());
  const XMLItem beam = eaves.GetChildByName("beamprof").GetChild(0);
  ASSERT_EQ(beam.GetChildCount(), kFasciaBeamFields);
  EXPECT_STREQ(beam.GetChild(48).GetName(), "beam_override_cut_fill_pen");
  const SFasciaBeam back = ReadFasciaBeam(beam);
  EXPECT_EQ(back.name, "Fascia 22");
  EXPECT_EQ(back.layerName, "Roof");
  EXPECT_NEAR(back.begY, -0.011, 1e-9);
  EXPECT_EQ(back.overrideCutFillPen, 1);
  EXPECT_EQ(back.overrideCutFillBgPen, 0);
  EXPECT_EQ(back.cutFillPen, 8);
  EXPECT_EQ(back.roofEdgeCount, 4u);
  EXPECT_EQ(back.edge.type, kEdgeEaves);
  EXPECT_NEAR(back.edge.end.x, 10.5, 1e-9);

  // The older form: row 49 under row 48's name.
  std::string text = Text(beam);
  const std::string now = "<beam_override_cut_fill_pen>1</beam_override_cut_fill_pen>";
  ASSERT_NE(text.find(now), std::string::npos);
  text.replace(text.find(now), now.size(),
               "<beam_override_cut_fill_background_pen>1</beam_override_cut_fill_background_pen>");
  const SFasciaBeam legacy = ReadFasciaBeam(ParseOne(text));
  EXPECT_EQ(legacy.overrideCutFillBgPen, 0);
  EXPECT_EQ(legacy.overrideCutFillPen, 1);

  // A missing child names itself.
  std::string noWidth = Text(beam);
  const std::size_t at = noWidth.find("<beam_width>");
  noWidth.erase(at, noWidth.find("</beam_width>") + 13 - at);
  try {
    ReadFasciaBeam(ParseOne(noWidth));
    FAIL() << "a beam without beam_width read";
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Path beam_width is missing."), std::string::npos) << e.what();
  }
}

// New ids: "Untitled", then numbered; copies get " - Copy", then " - Copy 1"; a
// trailing number goes on from itself, only a separating blank dropped; a run of
// digits too long to convert counts as none.
TEST_F(FasciaTypes, NewIdsCountOnFromTheirNumber) {
  CFrameFasciaList& list = List();
  list.types.clear();
  EXPECT_EQ(list.AddType()->Id(), "Untitled");
  EXPECT_EQ(list.AddType()->Id(), "Untitled 1");
  CFasciaPtr beam = list.AddType();
  beam->node.SetAttr("Beam", "id", "id");
  EXPECT_EQ(list.AddType(beam.get())->Id(), "Beam - Copy");
  EXPECT_EQ(list.AddType(beam.get())->Id(), "Beam - Copy 1");
  EXPECT_EQ(list.AddType(beam.get())->Id(), "Beam - Copy 2");
  CFasciaPtr copy2 = list.AddType();
  copy2->node.SetAttr("Beam - Copy2", "id", "id");
  EXPECT_EQ(list.AddType(copy2.get())->Id(), "Beam - Copy 3");
  CFasciaPtr huge = list.AddType();
  huge->node.SetAttr("B 99999999999999999999999", "id", "id");
  EXPECT_EQ(list.AddType(huge.get())->Id(), "B 99999999999999999999999 - Copy");
}

// The user's file and the project's types: a project type shadows the file's of its
// id (the NOTE once), saving writes each back where it belongs, UTF-8 byte for byte,
// and a file that does not parse is left as it is.
TEST_F(FasciaTypes, FileAndProjectTypesSaveWhereTheyBelong) {
  const std::string eavesText = "<eaves><beamprof></beamprof></eaves>";
  std::ofstream(TypesPath(), std::ios::binary)
      << "<fascias>\n<fascia id=\"Barge\">" << eavesText << "</fascia>\n<fascia id=\"Räystäs\"></fascia>\n</fascias>\n";
  CFrameFasciaList& list = List();
  list.Load();
  ASSERT_EQ(list.types.size(), 2u);
  EXPECT_EQ(list.types[0]->Id(), "Barge");
  EXPECT_EQ(list.types[1]->Id(), "Räystäs");

  // Barge made local: it moves from the file into the project.
  list.types[0]->node.AddAttr("local", "1");
  list.types[0]->node.AddAttr("note", "project");
  ASSERT_TRUE(list.Save()) << LogText();
  const std::string file = ReadAll(TypesPath());
  EXPECT_EQ(file, "<fascias>\n<fascia id=\"Räystäs\"/>\n</fascias>\n");

  kl::CAcadChunkStore store;
  ASSERT_EQ(store.ReadFromProject(), NoError);
  const kl::CAcadChunk* header = nullptr;
  const auto* data = static_cast<const unsigned char*>(store.GetChunk("FAPL", &header));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(header->version, 0u);
  EXPECT_EQ(header->length % 8, 0u);
  std::string fapl;
  ASSERT_TRUE(ReadFasciaProjectBlock(data, header->length, fapl));
  EXPECT_EQ(fapl, "<fascias>\n<fascia id=\"Barge\" local=\"1\" note=\"project\">\n\t<eaves>\n\t\t<beamprof/>\n"
                  "\t</eaves>\n</fascia>\n</fascias>\n");

  // The user's file has a Barge again (another project's): the project's shadows it,
  // noted once, and saving leaves the file's as it was.
  std::ofstream(TypesPath(), std::ios::binary) << "<fascias>\n<fascia id=\"Barge\"/>\n</fascias>\n";
  ResetFasciaList();
  kl::CAcadLogWnd::CloseLog();
  CFrameFasciaList& again = List();
  ASSERT_EQ(again.types.size(), 1u);
  EXPECT_TRUE(again.types[0]->IsLocal());
  const std::string log = LogText();
  const std::size_t note = log.find("NOTE: Replaced fascia \"Barge\" with newer one");
  EXPECT_NE(note, std::string::npos) << log;
  EXPECT_EQ(log.find("NOTE: Replaced fascia", note + 1), std::string::npos) << log;
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(ReadAll(TypesPath()), "<fascias>\n<fascia id=\"Barge\"/>\n</fascias>\n");

  // A file that does not parse is never written over.
  std::ofstream(TypesPath(), std::ios::binary) << "<fascias><fascia id=\"x\"></fascias";
  again.Load();
  std::string why;
  EXPECT_FALSE(again.Save(&why));
  EXPECT_NE(why.find("does not parse"), std::string::npos) << why;
  EXPECT_EQ(ReadAll(TypesPath()), "<fascias><fascia id=\"x\"></fascias");
}

// "FAPL" whose counts or sizes do not fit the block is refused before anything is kept.
TEST_F(FasciaTypes, AMalformedProjectBlockIsRefused) {
  std::vector<unsigned char> good = FasciaProjectBlock("<fascias>\n</fascias>\n");
  std::string text;
  ASSERT_TRUE(ReadFasciaProjectBlock(good.data(), good.size(), text));
  EXPECT_EQ(text, "<fascias>\n</fascias>\n");
  struct Case {
    std::size_t at;
    UInt32 value;
  };
  for (const Case c : {Case{0, 0xFFFFFFFFu}, Case{4, 0xFFFFFFF8u}, Case{16, 0x7FFFFFFFu}}) {
    std::vector<unsigned char> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_FALSE(ReadFasciaProjectBlock(bad.data(), bad.size(), text)) << c.at;
  }
  EXPECT_FALSE(ReadFasciaProjectBlock(good.data(), 12, text));
}

// --- planes and edges -----------------------------------------------------------------

using FasciaRoofs = FasciaFixture;

std::map<Int32, int> EdgeTypes(const CFramePolyRoofConverter& c, const API_Guid* roof = nullptr) {
  std::map<Int32, int> n;
  for (const SRoofPart& p : c.Parts()) {
    if (roof != nullptr && std::memcmp(&p.element.header.guid, roof, sizeof *roof) != 0) continue;
    for (const SRoofEdge& e : p.edges) ++n[e.type];
  }
  return n;
}

// A hip roof: four eaves, the hips on both of their planes, the ridge on both; every
// plane kept under the roof's GUID, rising inwards, keys from 1.
TEST_F(FasciaRoofs, AHipRoofsEdgesAreEavesHipsAndRidge) {
  const API_Guid roof = HipRoof(0, 0, 10, 8);
  CFramePolyRoofConverter c;
  ASSERT_TRUE(c.Collect());
  ASSERT_EQ(c.Parts().size(), 4u);
  const std::map<Int32, int> n = EdgeTypes(c);
  EXPECT_EQ(n.at(kEdgeEaves), 4);
  EXPECT_EQ(n.at(kEdgeHip), 8);
  EXPECT_EQ(n.at(kEdgeRidge), 2);
  EXPECT_EQ(n.count(kEdgeGable), 0u);
  for (const SRoofPart& p : c.Parts()) {
    EXPECT_EQ(std::memcmp(&p.element.header.guid, &roof, sizeof roof), 0);
    // Up the slope leads inside: towards the middle of the outline.
    EXPECT_GT(p.yAxis.x * (5 - p.origin.x) + p.yAxis.y * (4 - p.origin.y), 0.0);
    for (const SRoofEdge& e : p.edges) {
      EXPECT_GE(e.key.tag, 1u);
      ASSERT_EQ(e.refs.size(), 1u);
      if (e.type == kEdgeEaves) {
        EXPECT_EQ(e.key.tag, 1u);  // the pivot edge comes first
      }
    }
  }
}

// A gable of two single-plane roofs sharing the ridge: the ridge is shared across the
// roofs (type 1 on both), the verges are gables; the eaves as usual.
TEST_F(FasciaRoofs, AGableOfTwoRoofsSharesItsRidge) {
  // South plane rises from y 0 to the ridge at y 4; north plane from y 8 down to it.
  Test().Create(SpHost::MakeRoof({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {0, 0}, {10, 0}, 2.8, kSlope, 0.3));
  Test().Create(SpHost::MakeRoof({{0, 4}, {10, 4}, {10, 8}, {0, 8}}, {10, 8}, {0, 8}, 2.8, kSlope, 0.3));
  CFramePolyRoofConverter c;
  ASSERT_TRUE(c.Collect());
  const std::map<Int32, int> n = EdgeTypes(c);
  EXPECT_EQ(n.at(kEdgeEaves), 2);
  EXPECT_EQ(n.at(kEdgeRidge), 2);
  EXPECT_EQ(n.at(kEdgeGable), 4);
}

// Overlaps split an edge into pieces numbered from 1; the piece an edge shares with a
// neighbouring roof counts as shared.
TEST_F(FasciaRoofs, APartlySharedEdgeIsSplitIntoPieces) {
  // A low shed against the middle of a longer one's upper edge.
  Test().Create(SpHost::MakeRoof({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {0, 0}, {10, 0}, 2.8, kSlope, 0.3));
  const double ridge = 2.8 + 4 * std::tan(kSlope);
  Test().Create(SpHost::MakeRoof({{3, 4}, {7, 4}, {7, 6}, {3, 6}}, {7, 6}, {3, 6}, ridge - 2 * std::tan(kSlope), kSlope,
                                 0.3));
  CFramePolyRoofConverter c;
  ASSERT_TRUE(c.Collect());
  const SRoofPart& big = c.Parts()[0];
  std::vector<std::pair<UInt64, Int32>> upper;
  for (const SRoofEdge& e : big.edges)
    if (std::fabs(e.beg.y - 4) < 1e-9 && std::fabs(e.end.y - 4) < 1e-9) upper.emplace_back(e.key.piece, e.type);
  ASSERT_EQ(upper.size(), 3u);
  EXPECT_EQ(upper[0], std::make_pair(UInt64(1), Int32(kEdgeUpper)));  // from x 10 to 7
  EXPECT_EQ(upper[1], std::make_pair(UInt64(2), Int32(kEdgeRidge)));
  EXPECT_EQ(upper[2], std::make_pair(UInt64(3), Int32(kEdgeUpper)));
}

// --- generation, links and the update -----------------------------------------------

struct FasciaLaying : FasciaFixture {
  API_Guid roof{};
  CFasciaPtr type;
  double eave = 0;  // the eaves' bottom height
  double top = 0;   // the top surface's height over the eaves line

  void SetUp() override {
    FasciaFixture::SetUp();
    roof = HipRoof(0, 0, 10, 8);
    eave = 2.8;
    top = eave + 0.3 / std::cos(kSlope);
    // A 22x195 board outside the south eave, its top at the roof's top surface.
    const API_Guid board = Beam({-0.011, -0.011}, {10.011, -0.011}, 0.022, 0.195, top);
    type = Learn("Eaves", roof, {board});
    ASSERT_EQ(Host().UserDelete({board}), NoError);
  }
  std::vector<API_Guid> RoofBeams() { return ReadRoofBeamList(Get(roof)); }
};

// Learning records one beam on the eaves, anchored at the edge's start, against the
// top surface; laying puts a board on each of the four eaves and none on the hips,
// each from corner to corner where the boards meet.
TEST_F(FasciaLaying, AnEavesTypeLiesOnAllFourEavesJoinedAtTheCorners) {
  std::vector<SFasciaBeam> defs;
  ASSERT_TRUE(ReadFasciaBeams(type->node, defs));
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].edge.type, kEdgeEaves);
  EXPECT_EQ(defs[0].closerToTop, 1);
  EXPECT_NEAR(defs[0].begY, -0.011, 1e-9);

  ASSERT_EQ(Apply(*type, {roof}), NoError) << LogText();
  const std::vector<HostElementRecord> beams = Beams();
  ASSERT_EQ(beams.size(), 4u);
  for (const HostElementRecord& b : beams) {
    EXPECT_NEAR(b.beam.level, top, 1e-6);
    EXPECT_EQ(b.beam.isSlanted, 0);
    // Each ends at the corner where its neighbour meets it, 0.011 outside the outline.
    for (const API_Coord& p : {b.beam.begC, b.beam.endC}) {
      EXPECT_NEAR(std::fabs(p.x - 5), 5.011, 1e-6) << p.x << "," << p.y;
      EXPECT_NEAR(std::fabs(p.y - 4), 4.011, 1e-6) << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(RoofBeams().size(), 4u);
  EXPECT_EQ(ReadRoofFasciaIds(Get(roof)), std::vector<std::string>{"Eaves"});
  for (const HostElementRecord& b : beams) EXPECT_EQ(ReadBeamEdgeRefs(b).size(), 1u);

  // Twice: every board finds the first one on its line.
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  EXPECT_EQ(Beams().size(), 4u);
}

// A board already on the eaves line blocks a new one there when it lies within 0.2 of
// the new board's axis end to end; one running on 0.5 past the corner does not.
TEST_F(FasciaLaying, ABoardOnTheLineBlocksOnlyWithinItsReach) {
  struct Case {
    double overshoot;
    std::size_t laid;
  } cases[] = {{0.15, 3}, {0.5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overshoot);
    const API_Guid there = Beam({5, -0.011}, {10.011 + c.overshoot, -0.011}, 0.022, 0.195, top);
    ASSERT_EQ(Apply(*type, {roof}), NoError) << LogText();
    EXPECT_EQ(RoofBeams().size(), c.laid);
    ASSERT_EQ(Run([&](CFrameOpEnv& env) { DeleteRoofFascias(env.Context(), {roof}); }), NoError);
    ASSERT_EQ(Host().UserDelete({there}), NoError);
    EXPECT_TRUE(Beams().empty());
  }
}

// On a steeper roof the eaves boards turn with the plane (learned upright on 30
// degrees, 15 degrees back on 45), level with its top surface; a type learned on a hip
// keeps its profile angle. Eaves 0.1 long or shorter get no board.
TEST_F(FasciaLaying, ASteeperRoofTurnsTheEavesBoardsAndShortEdgesGetNone) {
  const double steep = 45.0 * kPi / 180.0;
  const API_Guid other = HipRoof(20, 0, 30, 8, 2.8, steep);
  // Along the south-west hip from its foot, against the top surface, tilted 0.25.
  SpHost::Element board = SpHost::MakeBeam({0, 0}, {4, 4}, 0.022, 0.195, 2.8 + 0.3 / std::cos(kSlope));
  board.rec.beam().isSlanted = 1;
  board.rec.beam().slantAngle = std::atan(std::tan(kSlope) / std::sqrt(2.0));
  board.rec.beam().profileAngle = 0.25;
  const API_Guid hipBoard = Test().Create(board);
  const CFasciaPtr hip = Learn("Hip", roof, {hipBoard});
  ASSERT_EQ(Host().UserDelete({hipBoard}), NoError);

  ASSERT_EQ(Apply(*type, {other}), NoError) << LogText();
  ASSERT_EQ(Apply(*hip, {other}), NoError) << LogText();
  const std::vector<API_Guid> laid = ReadRoofBeamList(Get(other));
  ASSERT_EQ(laid.size(), 8u);
  int eaves = 0, hips = 0;
  for (const API_Guid& g : laid) {
    const HostElementRecord b = Get(g);
    if (b.beam.isSlanted == 0) {
      ++eaves;
      EXPECT_NEAR(b.beam.profileAngle, kSlope - steep, 1e-6);  // learned to six decimals
      EXPECT_NEAR(b.beam.level, 2.8 + 0.3 / std::cos(steep), 1e-6);
    } else {
      ++hips;
      EXPECT_NEAR(b.beam.profileAngle, 0.25, 1e-9);
    }
  }
  EXPECT_EQ(eaves, 4);
  EXPECT_EQ(hips, 4);

  // A corner cut off 0.07 long: its plane's eaves get nothing, the four others theirs.
  const API_Guid cut = Test().Create(
      SpHost::MakeMultiPlaneRoof({{40, 0}, {50, 0}, {50, 8}, {40.05, 8}, {40, 7.95}}, 2.8, kSlope, 0.3));
  ASSERT_EQ(Apply(*type, {cut}), NoError) << LogText();
  EXPECT_EQ(ReadRoofBeamList(Get(cut)).size(), 4u);
}

// Two types on one roof: "REDF" holds both ids, "REDB" the beams of both; "Delete
// Fascias" takes the roof's beams and "REDB" and leaves another roof's boards.
TEST_F(FasciaLaying, TwoTypesAndDeletingTheRoofsFascias) {
  const API_Guid other = HipRoof(20, 0, 30, 8);
  CFasciaPtr soffit;
  {
    const API_Guid s = Beam({0.0725, 0.0725}, {9.9275, 0.0725}, 0.145, 0.022, eave);
    soffit = Learn("Soffit", roof, {s});
    ASSERT_EQ(Host().UserDelete({s}), NoError);
  }
  ASSERT_EQ(Apply(*type, {roof, other}), NoError);
  ASSERT_EQ(Apply(*soffit, {roof}), NoError);
  EXPECT_EQ(ReadRoofFasciaIds(Get(roof)), (std::vector<std::string>{"Eaves", "Soffit"}));
  EXPECT_EQ(RoofBeams().size(), 8u);
  EXPECT_EQ(ReadRoofBeamList(Get(other)).size(), 4u);
  ASSERT_EQ(Run([&](CFrameOpEnv& env) { DeleteRoofFascias(env.Context(), {roof}); }), NoError);
  EXPECT_EQ(Beams().size(), 4u);
  EXPECT_TRUE(RoofBeams().empty());
  EXPECT_EQ(ReadRoofFasciaIds(Get(roof)).size(), 2u);  // "REDF" stays
}

// With automatic update on, a larger overhang moves the boards out and down and keeps
// their GUIDs; a move drags them along; off, a change only unlinks them.
TEST_F(FasciaLaying, TheBoardsFollowTheRoofWhenTheUpdateIsOn) {
  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), true); }), NoError);
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  std::vector<API_Guid> before;
  for (const HostElementRecord& b : Beams()) before.push_back(b.header.guid);

  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = {roof};
  edit.roof.overhang = 0.2;
  ASSERT_EQ(Host().UserEdit("Roof Settings", {edit}), NoError);
  const std::vector<HostElementRecord> after = Beams();
  ASSERT_EQ(after.size(), 4u) << LogText();
  for (const HostElementRecord& b : after) {
    EXPECT_NE(std::find_if(before.begin(), before.end(),
                           [&b](const API_Guid& g) { return std::memcmp(&g, &b.header.guid, 16) == 0; }),
              before.end());
    EXPECT_NEAR(b.beam.level, top - 0.2 * std::tan(kSlope), 1e-6);
    for (const API_Coord& p : {b.beam.begC, b.beam.endC}) EXPECT_NEAR(std::fabs(p.y - 4), 4.211, 1e-6);
  }

  ASSERT_EQ(Host().UserMove({roof}, {1, 0, 0}), NoError);
  for (const HostElementRecord& b : Beams()) EXPECT_NEAR(std::fabs((b.beam.begC.x + b.beam.endC.x) / 2 - 6), 0, 5.3);
  double minX = 1e9;
  for (const HostElementRecord& b : Beams()) minX = std::min({minX, b.beam.begC.x, b.beam.endC.x});
  EXPECT_NEAR(minX, 1 - 0.211, 1e-6);

  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), false); }), NoError);
  ASSERT_EQ(Host().UserMove({roof}, {1, 0, 0}), NoError);
  EXPECT_TRUE(RoofBeams().empty());
  EXPECT_EQ(Beams().size(), 4u);
}

// A board the user moves by hand starts nothing: the roof keeps its list, the other
// boards stay where they are and the moved one where the user put it.
TEST_F(FasciaLaying, AHandMovedBoardStartsNothing) {
  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), true); }), NoError);
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  const std::vector<API_Guid> before = RoofBeams();
  ASSERT_EQ(before.size(), 4u);
  std::vector<HostElementRecord> was;
  for (const API_Guid& g : before) was.push_back(Get(g));
  ASSERT_EQ(Host().UserMove({before[0]}, {0, -0.5, 0}), NoError);
  EXPECT_EQ(RoofBeams(), before);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const HostElementRecord now = Get(before[i]);
    const double dy = i == 0 ? -0.5 : 0.0;
    EXPECT_NEAR(now.beam.begC.x, was[i].beam.begC.x, 1e-9);
    EXPECT_NEAR(now.beam.begC.y, was[i].beam.begC.y + dy, 1e-9);
    EXPECT_NEAR(now.beam.endC.y, was[i].beam.endC.y + dy, 1e-9);
  }
  EXPECT_EQ(Beams().size(), 4u);
}

// A dragged copy of a roof with automatic update on gets copies of its source's
// boards on its own eaves, the source keeping its own; deleting a roof with automatic
// update on deletes its boards.
TEST_F(FasciaLaying, ACopyGetsItsOwnBoardsAndADeletedRoofTakesItsAlong) {
  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), true); }), NoError);
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  std::vector<API_Guid> copies;
  ASSERT_EQ(Host().UserDragCopy({roof}, {20, 0, 0}, &copies), NoError);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(Beams().size(), 8u) << LogText();
  const std::vector<API_Guid> own = ReadRoofBeamList(Get(copies[0]));
  ASSERT_EQ(own.size(), 4u);
  for (const API_Guid& g : own) {
    const HostElementRecord b = Get(g);
    EXPECT_GE(std::min(b.beam.begC.x, b.beam.endC.x), 20 - 0.011 - 1e-6);
    for (const SEdgeRef& r : ReadBeamEdgeRefs(b)) EXPECT_EQ(std::memcmp(&r.roof, &copies[0], 16), 0);
  }
  EXPECT_EQ(RoofBeams().size(), 4u);
  ASSERT_EQ(Host().UserDelete({copies[0]}), NoError);
  EXPECT_EQ(Beams().size(), 4u) << LogText();
  for (const HostElementRecord& b : Beams()) EXPECT_LT(std::max(b.beam.begC.x, b.beam.endC.x), 10.1);
}

// A roof whose type was deleted from the list: one error box, its beams and "REDB"
// stay as they were.
TEST_F(FasciaLaying, AMissingTypeShowsOneBoxAndChangesNothing) {
  ASSERT_EQ(Run([&](CFrameOpEnv&) { WriteAutoUpdateFlag(Get(roof), true); }), NoError);
  ASSERT_EQ(Apply(*type, {roof}), NoError);
  List().Remove(type.get());
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ASSERT_EQ(Host().UserMove({roof}, {1, 0, 0}), NoError);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Fascia \"Eaves\" not found");
  SpSystem::ClearMessageBoxes();
  EXPECT_EQ(RoofBeams().size(), 4u);
  double minX = 1e9;
  for (const HostElementRecord& b : Beams()) minX = std::min({minX, b.beam.begC.x, b.beam.endC.x});
  EXPECT_NEAR(minX, -0.011, 1e-6);
}

// The blocks' counts are checked against their lengths.
TEST(FasciaBlocks, CountsBeyondTheBlockThrow) {
  std::vector<unsigned char> b = BuildGuidListBlock({API_Guid{}, API_Guid{}});
  EXPECT_EQ(ParseGuidListBlock(b.data(), b.size()).size(), 2u);
  const UInt64 huge = 0x1000000000000000ULL;
  std::memcpy(b.data(), &huge, 8);
  EXPECT_THROW(ParseGuidListBlock(b.data(), b.size()), std::runtime_error);
  std::vector<unsigned char> e = BuildEdgeRefsBlock({SEdgeRef{}});
  EXPECT_EQ(e.size(), 56u);
  EXPECT_THROW(ParseEdgeRefsBlock(e.data(), 40), std::runtime_error);
  const std::vector<unsigned char> ids = BuildFasciaIdsBlock({"A", "B b"});
  EXPECT_EQ(std::string(ids.begin(), ids.end()), std::string("A\nB b\n", 7));
  EXPECT_EQ(ParseFasciaIdsBlock(ids.data(), 3), (std::vector<std::string>{"A", "B"}));  // to the end without a zero
}

}  // namespace
}  // namespace fasciatest
