// Truss drawings: the dimension lines of each entry on the five kinds of outline, the
// title's place, the drawings of a list of trusses (groups, counts, relations, layout),
// the edited marker, a redraw that removes only what the old drawing owns, the checks
// before anything changes, and the drawing command all or nothing under the fault sweep.
#include <cmath>
#include <map>
#include <string>

#include "Core/SettingsBlock.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/Relations.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TrussFixture.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/OutlineAnalysis.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/TrussCommands.hpp"
#include "Trusses/TrussDrawing.hpp"
#include "Trusses/TrussDrawingDims.hpp"

namespace {

using namespace trusstest;

// Written out because M_PI is not part of standard C++. It turns the roof angles, which are in
// degrees, into radians for std::tan.
constexpr double kPi = 3.14159265358979323846;

// Every entry, in the shipped order, with the margins the shipped file gives them.
constexpr const char* kAllEntries = R"(<createdims>
<dimheightsupportleft margin="0.4"/><dimheightleft margin="0.8"/>
<dimheightsupportright margin="0.4"/><dimheightright margin="0.8"/>
<dimridgetop margin="0.4"/><dimtoptilted margin="0.4"/><dimbottom margin="0.4"/>
<dimrafterheighend/><dimrafterheighmid/><dimtiltedattic margin="0.4"/><dimttopdattic margin="0.4"/>
<dimtbottomdattic margin="0.4"/><dimbeamcutwidth/><dimbeamcutheight/><dimtrussheight/>
</createdims>)";

// The smallest settings file a drawing needs: a layer, the frame's margins, the title and the
// dimension entries. The margins 1.2, 1.1, 0.8 and 0.7 appear again as plain numbers in
// TwoFramesInARow, and the title's offset of 0.15 in the first drawing test, so a change here has
// to be made there too.
std::string SettingsXml(const std::string& text = R"(<text content="Truss #id#, #count# pcs#editstatus#" anchorframe="1" x="0.15" y="0.15"/>)",
                        const std::string& dims = kAllEntries) {
  return std::string(R"(<sparvik><truss><settings><newtruss><layer>Trusses</layer></newtruss></settings>
<dimdrawing><printframe marginleft="1.2" marginright="1.1" margintop="0.8" marginbottom="0.7"/>)") +
         text + dims + "</dimdrawing></truss></sparvik>";
}

// A symmetric gable with eaves of 0.4 that end plumb. The support height is a parameter because
// the notched kind cuts into it and starts from 0.5.
CFrameTrussShape Gable(double support = 0.3) {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = support;
  s.roofanglea = s.roofangleb = 45;
  s.eaver1 = s.eaver2 = 0.2;
  s.eaveleft = s.eaveright = 0.4;
  s.hasrafterendingleft = s.hasrafterendingright = 1;
  s.left.type = s.right.type = kEndingPlumb;
  return s;
}

// The five kinds of outline a truss maker meets.
struct SKind {
  // Also the key into the table of expected lines, and the ID of the truss in
  // EveryEntryBecomesAHostDimension.
  const char* name;
  CFrameTrussShape shape;
  double span;
  bool finish;  // a notch is analysed from the contour as computed
};

// The tests pick kinds by position: 0 is the gable, 1 the mono and 4 the attic. New kinds belong
// at the end, and they need an entry in the expected table as well, whose size is compared.
std::vector<SKind> Kinds() {
  CFrameTrussShape mono;
  mono.type = kTrussMono;
  mono.roofanglea = 14;
  mono.supportleft = 0.3;
  // The right support is higher by the roof's rise over the span: 4 * tan(14 degrees) is about
  // 0.997, so 1.297 in all. The 4 must agree with the span given to the mono kind in the list
  // below.
  mono.supportright = 0.3 + 4 * std::tan(14 * kPi / 180);
  mono.eaver1 = mono.eaver2 = 0.2;
  mono.eaveleft = mono.eaveright = 0.3;
  CFrameTrussShape clerestory = Gable();
  clerestory.type = kTrussClerestory;
  clerestory.roofanglea = 30;
  clerestory.roofangleb = 22;
  clerestory.widthx1 = 4;
  CFrameTrussShape notched = Gable(0.5);
  notched.hasbeamcuts = 1;
  notched.beamcutleftheight = notched.beamcutrightheight = 0.1;
  notched.beamcutleftwidth = notched.beamcutrightwidth = 0.2;
  CFrameTrussShape attic = Gable();
  attic.type = kTrussRoomInAttic;
  attic.sidepostleft = attic.sidepostright = 2;
  attic.lowerchordthick = 0.2;
  attic.rafterthicky = 0.2;
  return {{"gable", Gable(), 6, true},
          {"mono", mono, 4, true},
          {"clerestory", clerestory, 6, true},
          {"notched", notched, 6, false},
          {"attic", attic, 8, true}};
}

// From shape to outline, as the drawing tests store it in a truss and the dimension tests analyse
// it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
CklgeoPoly Polygon(const SKind& kind) {
  CklgeoPoly poly;
  ComputeTrussShape(kind.shape, 0, 0, kind.span, &poly, nullptr);
  if (kind.finish) {
    EXPECT_TRUE(poly.Finish());
  }
  return poly;
}

// An entry that drew nothing has no key at all, so comparing whole maps also catches lines that
// were not expected.
std::map<std::string, int> LinesPerEntry(const std::vector<STrussDimLine>& lines) {
  std::map<std::string, int> out;
  for (const STrussDimLine& l : lines) ++out[l.entry];
  return out;
}

// The extent of a line's points along it.
double Span(const STrussDimLine& l) {
  // The limits start reversed so that the first point sets both. Each point is projected on the
  // direction: with the start (0, 0), the direction (0, 1) and points at y = 1 and y = 3.5, the
  // span is 2.5. This is a length only as long as the direction has length 1, which the caller
  // checks first.
  double lo = 1e300, hi = -1e300;
  for (const API_Coord& p : l.points) {
    const double t = (p.x - l.start.x) * l.direction.x + (p.y - l.start.y) * l.direction.y;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  return hi - lo;
}

// --- the dimension lines (no host) -------------------------------------------------------

TEST(TrussDrawingDims, EveryEntryOnEachKindOfOutline) {
  const XMLItem dims = XMLItem::Parse(kAllEntries);
  ASSERT_FALSE(dims.IsEmpty());
  // Lines per entry: the heights and the ridge always; the chords twice but on a mono;
  // the attic's and the notches' only where the outline has them; the rafter heights
  // at the eaves only where the analysis finds both undersides sloping (the
  // clerestory's and the notched truss's have a plumb one).
  const std::map<std::string, std::map<std::string, int>> expected = {
      {"gable",
       {{"dimheightsupportleft", 1}, {"dimheightleft", 1}, {"dimheightsupportright", 1}, {"dimheightright", 1},
        {"dimridgetop", 1}, {"dimtoptilted", 2}, {"dimbottom", 1}, {"dimrafterheighend", 2}, {"dimtrussheight", 1}}},
      {"mono",
       {{"dimheightsupportleft", 1}, {"dimheightleft", 1}, {"dimheightsupportright", 1}, {"dimheightright", 1},
        {"dimridgetop", 1}, {"dimtoptilted", 1}, {"dimbottom", 1}, {"dimrafterheighend", 2}}},
      {"clerestory",
       {{"dimheightsupportleft", 1}, {"dimheightleft", 1}, {"dimheightsupportright", 1}, {"dimheightright", 1},
        {"dimridgetop", 1}, {"dimtoptilted", 2}, {"dimbottom", 1}, {"dimtrussheight", 1}}},
      {"notched",
       {{"dimheightsupportleft", 1}, {"dimheightleft", 1}, {"dimheightsupportright", 1}, {"dimheightright", 1},
        {"dimridgetop", 1}, {"dimtoptilted", 2}, {"dimbottom", 1}, {"dimbeamcutwidth", 2},
        {"dimbeamcutheight", 2}, {"dimtrussheight", 1}}},
      {"attic",
       {{"dimheightsupportleft", 1}, {"dimheightleft", 1}, {"dimheightsupportright", 1}, {"dimheightright", 1},
        {"dimridgetop", 1}, {"dimtoptilted", 2}, {"dimbottom", 1}, {"dimrafterheighend", 2}, {"dimrafterheighmid", 2},
        {"dimtiltedattic", 2}, {"dimtbottomdattic", 1}, {"dimtrussheight", 1}}},
  };
  // The sizes are compared first so that a kind without a row in the table, or a row without a
  // kind, stops the test before the lookups.
  const std::vector<SKind> kinds = Kinds();
  ASSERT_EQ(kinds.size(), expected.size());
  for (const SKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const CklgeoPoly poly = Polygon(kind);
    CFrameTrussOutline o;
    // The same steps as in a real drawing: the outline is analysed, its box is taken, and both go
    // into TrussDimLines with the settings' entries.
    AnalyseTrussOutline(poly, o);
    KlgeoBox box;
    poly.GetVertexBounds(box);
    // An origin away from zero and different in x and y, so that a line which forgets to add it,
    // or swaps the two, misses the places checked below.
    const API_Coord origin{10, 20};
    const std::vector<STrussDimLine> lines = TrussDimLines(o, box, dims, origin);
    EXPECT_EQ(LinesPerEntry(lines), expected.at(kind.name));
    for (const STrussDimLine& l : lines) {
      SCOPED_TRACE(l.entry);
      EXPECT_NEAR(std::hypot(l.direction.x, l.direction.y), 1, 1e-9);
      EXPECT_GE(l.points.size(), 2u);
      // A dimension between two points at the same place would measure nothing, so a line has to
      // extend over more than a millimetre.
      EXPECT_GT(Span(l), 0.001);
      if (l.entry == "dimheightleft" || l.entry == "dimheightright") {
        // The overall heights measure the whole box, from its lowest to its highest point, on both
        // sides.
        EXPECT_NEAR(Span(l), box.yMax - box.yMin, 1e-9);
      }
      if (l.entry == "dimheightleft") {
        // The margin pushes the line outwards from the box: to the left of xMin by 0.8 here, to
        // the right of xMax by 0.4 for the right support, below yMin for the bottom and above yMax
        // for the ridge.
        EXPECT_NEAR(l.start.x, origin.x + box.xMin - 0.8, 1e-9);
      }
      if (l.entry == "dimheightsupportright") {
        EXPECT_NEAR(l.start.x, origin.x + box.xMax + 0.4, 1e-9);
      }
      if (l.entry == "dimbottom") {
        EXPECT_NEAR(l.start.y, origin.y + box.yMin - 0.4, 1e-9);
        EXPECT_NEAR(Span(l), box.xMax - box.xMin, 1e-9);
      }
      if (l.entry == "dimridgetop") {
        EXPECT_NEAR(l.start.y, origin.y + box.yMax + 0.4, 1e-9);
        // A mono truss has no ridge between its ends.
        EXPECT_EQ(l.points.size(), std::string(kind.name) == "mono" ? 2u : 3u);
      }
      if (l.entry == "dimtrussheight") {
        EXPECT_NEAR(l.direction.y, -1, 1e-9);  // from the ridge down
      }
    }
  }
}

TEST(TrussDrawingDims, CreateDecidesAndUnknownNamesDrawNothing) {
  const SKind gable = Kinds().front();
  const CklgeoPoly poly = Polygon(gable);
  CFrameTrussOutline o;
  AnalyseTrussOutline(poly, o);
  KlgeoBox box;
  poly.GetVertexBounds(box);
  // An entry without create is drawn, and so is one with a positive value such as 3, while 0 and
  // -2 switch it off. "dimsupport" and "whatever" are not known entries and give no line, even
  // with create set to 1.
  const XMLItem dims = XMLItem::Parse(R"(<createdims><DimHeightLeft create="0"/><dimheightright create="-2"/>
<dimbottom/><dimridgetop create="3"/><dimsupport/><whatever create="1"/></createdims>)");
  const std::map<std::string, int> want = {{"dimbottom", 1}, {"dimridgetop", 1}};
  EXPECT_EQ(LinesPerEntry(TrussDimLines(o, box, dims, {0, 0})), want);
}

TEST(TrussDrawingTitle, TheCornerOfTheFrameOrTheOrigin) {
  // Left, bottom, right and top. Corner 1 with the offsets 0.15 and 0.25 gives x = -1 + 0.15 =
  // -0.85 and y = 3 - 0.25 = 2.75: an offset always points into the frame.
  const STrussFrameRect frame{-1, -2, 7, 3};
  struct Case {
    const char* attrs;
    int anchor;
    API_Coord at;
  } cases[] = {
      {R"(anchorframe="1" x="0.15" y="0.25")", 0, {-0.85, 2.75}},
      {R"(anchorframe="3" x="0.15" y="0.25")", 2, {6.85, 2.75}},
      {R"(anchorframe="7" x="0.15" y="0.25")", 6, {-0.85, -1.75}},
      {R"(AnchorFrame="9" X="0.15" Y="0.25")", 8, {6.85, -1.75}},
      {R"(anchorframe="5" x="0.15" y="0.25")", 4, {10, 20}},
      {R"(x="0.15")", 0, {-0.85, 3}},
  };
  // The settings number the nine anchors from 1 and the result counts from 0. Number 5, the
  // middle, ignores the offsets and gives the origin (10, 20). A missing anchorframe counts as 1
  // and a missing y as 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const XMLItem text = XMLItem::Parse((std::string("<text ") + c.attrs + "/>").c_str());
    // Starts at a value that is no anchor, so a call that leaves it unset fails the comparison.
    int anchor = -1;
    const API_Coord at = TrussTitlePosition(text, frame, 10, 20, anchor);
    EXPECT_EQ(anchor, c.anchor);
    EXPECT_NEAR(at.x, c.at.x, 1e-12);
    EXPECT_NEAR(at.y, c.at.y, 1e-12);
  }
  // A placeholder is replaced wherever it occurs, here #id# twice, and the edit status of a fresh
  // title is empty text.
  EXPECT_EQ(TrussTitleText("Truss #id#, #count# pcs#editstatus# (#id#)", "T1", 9), "Truss T1, 9 pcs (T1)");
}

// --- drawings on the host ------------------------------------------------------------------

struct TrussDrawing : TrussFixture {
  RecordingPage page;
  // The print frame's library part index, looked up in SetUp. Count uses it to tell frames from
  // other objects.
  Int32 framePart = 0;

  // The order matters: the part map is built after the frame's library is loaded, or the lookup
  // would not find it. The assertion stops the test at an index of 0 before a drawing is tried
  // without its frame part.
  void SetUp() override {
    TrussFixture::SetUp();
    Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/views/PrintFrame.xml");
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    framePart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPrintFramePart));
    ASSERT_GT(framePart, 0);
    UseSettings(SettingsXml());
  }
  // Writing the file is not enough: the settings already read are dropped too, so that the next
  // Get sees the new text.
  static void UseSettings(const std::string& xml) {
    WriteSettingsFile(xml);
    CFrameTrussesXml::ResetForTest();
  }
  static GSErrCode Run(const std::function<void(const CFrameCmdContext&)>& body) {
    return InCommand([&](CFrameCmdContext& ctx) { body(ctx); });
  }
  // A truss of the kind at pos with the ID.
  API_Guid Truss(const SKind& kind, API_Coord pos, const std::string& id) {
    // The trusses are turned by 0.3 on purpose, so that a drawing's copy at angle 0 shows it was
    // turned back and not just copied.
    const API_Guid guid = TrussFixture::Truss(pos, 0.3, 0.045, PolygonToValues(Polygon(kind)));
    SetId(guid, id);
    return guid;
  }
  // Runs as a command of its own. The inner assertion on Close matters because an ID that was not
  // written would make Load refuse the truss later, far from the cause.
  static void SetId(const API_Guid& guid, const std::string& id) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(HostElemType::Object, guid, true, false));
                params.SetIdText(id.c_str());
                ASSERT_TRUE(params.Close());
              }),
              NoError);
  }
  // Loads the job and makes the drawings at the point as the page does; the command's answer.
  GSErrCode Draw(const std::vector<API_Guid>& trusses, API_Coord at, CFrameTrussDrawing& job) {
    // Loading and making are two commands, so that a refusal is known before the changing one
    // starts. A failed load returns its code and nothing is made. The job is the caller's, which
    // can read the guids of the new elements from its groups afterwards.
    std::string why;
    GSErrCode loaded = Run([&](const CFrameCmdContext& ctx) {
      ASSERT_TRUE(job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), trusses, why)) << why;
    });
    if (loaded != NoError) return loaded;
    return Run([&](const CFrameCmdContext& ctx) { CreateTrussDrawing(ctx, job, trusses, at); });
  }
  const SpHost::Element& Elem(const API_Guid& guid) {
    const SpHost::Element* e = Host().Db().Find(guid);
    EXPECT_NE(e, nullptr);
    // Gives the reference something to point at when the element is missing, so the test reports
    // the failure and goes on instead of crashing.
    static const SpHost::Element none{};
    return e != nullptr ? *e : none;
  }
  bool Alive(const API_Guid& guid) {
    const SpHost::Element* e = Host().Db().Find(guid);
    // A deleted element may still be found in the database, so the flag has to be asked as well.
    return e != nullptr && !e->deleted;
  }
  // The guids an element is tied to by one type of relation. A plain comparison with a vector then
  // checks both the target and that there is no second one.
  static std::vector<API_Guid> Related(const API_Guid& guid, Int32 type) {
    CFrameElemRelations relations;
    relations.OpenGuid(guid, false);
    std::vector<API_Guid> out;
    for (const auto& [key, r] : relations.relations.Relations())
      if (r.type == type) out.push_back(r.guid);
    return out;
  }
  // A libInd of 0 counts elements of the type whatever their library part. Otherwise the record is
  // read as an object, so a part index only makes sense with the object type.
  int Count(Int32 type, Int32 libInd = 0) {
    int n = 0;
    for (const API_Guid& g : Host().Db().ElementGuids(type)) {
      const SpHost::Element* e = Host().Db().Find(g);
      n += e != nullptr && !e->deleted && (libInd == 0 || e->rec.object().libInd == libInd);
    }
    return n;
  }
};

TEST_F(TrussDrawing, OneDrawingPerIdWithItsCountAndRelations) {
  const SKind gable = Kinds().front();
  // Three trusses with two IDs: a1 and a2 share "A", so two drawings are expected and not three.
  const API_Guid a1 = Truss(gable, {0, 0}, "A"), b = Truss(Kinds()[1], {0, 1}, "B"), a2 = Truss(gable, {0, 2}, "A");
  CFrameTrussDrawing job;
  // A truss listed twice (selected and in its line's list) is one truss.
  ASSERT_EQ(Draw({a1, b, a2, a1}, {50, 10}, job), NoError) << LogText();
  ASSERT_EQ(job.Groups().size(), 2u);
  // The groups follow the first appearance of their IDs in the list, so "A" comes before "B", and
  // the first truss with the ID is the source of the drawing.
  const CFrameTrussDrawing::SGroup& A = job.Groups()[0];
  const CFrameTrussDrawing::SGroup& B = job.Groups()[1];
  EXPECT_EQ(A.id, "A");
  EXPECT_EQ(A.count, 2);
  EXPECT_EQ(A.source, a1);
  EXPECT_EQ(B.count, 1);
  EXPECT_EQ(Count(HostElemType::Object, framePart), 2);

  // Both trusses of the ID point to the one frame, while the frame points back only to the source
  // a1. From the frame its copy, title and dimension lines can be reached, and a redraw uses these
  // ties to find what to remove.
  EXPECT_EQ(Related(a1, kRelProjLink), std::vector<API_Guid>{A.frame});
  EXPECT_EQ(Related(a2, kRelProjLink), std::vector<API_Guid>{A.frame});
  EXPECT_EQ(Related(b, kRelProjLink), std::vector<API_Guid>{B.frame});
  EXPECT_EQ(Related(A.frame, kRelFrameLayer), std::vector<API_Guid>{a1});
  EXPECT_EQ(Related(A.frame, kRelFrameProjItem), std::vector<API_Guid>{A.copy});
  EXPECT_EQ(Related(A.frame, kRelFrameTrussTitle), std::vector<API_Guid>{A.title});
  EXPECT_EQ(Related(A.frame, kRelFrameDimLine).size(), A.dims.size());
  EXPECT_FALSE(A.dims.empty());

  // The copy: the source drawn flat, unturned, at the picked point, with its ID.
  const SpHost::Element& copy = Elem(A.copy);
  EXPECT_EQ(copy.rec.object().libInd, trussPart);
  // The copy is switched to its flat view through this parameter. The source is checked too,
  // because changing it by mistake would alter the model.
  EXPECT_EQ(Param(A.copy, "projectionmode2D"), 1);
  EXPECT_EQ(Param(a1, "projectionmode2D"), 0);
  EXPECT_NEAR(copy.rec.object().pos.x, 50, 1e-9);
  EXPECT_NEAR(copy.rec.object().pos.y, 10, 1e-9);
  EXPECT_EQ(copy.rec.object().angle, 0);
  EXPECT_EQ(std::string(copy.memo().idText.begin(), copy.memo().idText.end()), "A");
  // The copy is an object of the truss part itself, so a link of its own would make it look like a
  // truss that has a drawing.
  EXPECT_TRUE(Related(A.copy, kRelProjLink).empty());

  // The title in the frame's top left corner, its count the trusses of the ID.
  const SpHost::Element& title = Elem(A.title);
  EXPECT_EQ(title.memo().drafting().textContent, "Truss A, 2 pcs");
  EXPECT_EQ(Elem(B.title).memo().drafting().textContent, "Truss B, 1 pcs");
  const SpHost::Element& frame = Elem(A.frame);
  // The frame's position is its lower left corner and yRatio its height, so the top left corner is
  // pos.y + yRatio, and the title lies 0.15 inside it both ways.
  EXPECT_NEAR(title.rec.text().loc.x, frame.rec.object().pos.x + 0.15, 1e-9);
  EXPECT_NEAR(title.rec.text().loc.y, frame.rec.object().pos.y + frame.rec.object().yRatio - 0.15, 1e-9);
  EXPECT_EQ(title.rec.header().layer, frame.rec.header().layer);
  EXPECT_EQ(std::string(frame.memo().idText.begin(), frame.memo().idText.end()), "A");

  // The dimension lines on the layer their settings name, created when missing.
  for (const API_Guid& dim : A.dims) EXPECT_EQ(Elem(dim).rec.header().typeID, HostElemType::Dimension);
}

TEST_F(TrussDrawing, TwoFramesInARow) {
  const std::vector<SKind> kinds = Kinds();
  const API_Guid a = Truss(kinds[0], {0, 0}, "A"), b = Truss(kinds[4], {0, 3}, "B");
  CFrameTrussDrawing job;
  const API_Coord p{40, 5};
  ASSERT_EQ(Draw({a, b}, p, job), NoError) << LogText();
  ASSERT_EQ(job.Groups().size(), 2u);
  const std::vector<STrussFrameRect> rects = job.GetFrameRects();
  ASSERT_EQ(rects.size(), 2u);
  // The origin of the current truss's copy, not the frame's edge: the first one lies at the picked
  // point, the next ones to the right.
  double x = p.x;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const CFrameTrussDrawing::SGroup& g = job.Groups()[i];
    KlgeoBox box;
    g.outline.GetVertexBounds(box);
    // The outline's reach on both sides of its origin plus the left and right margins. An outline
    // from -0.4 to 6.4 gives 0.4 + 6.4 + 1.2 + 1.1 = 9.1. The formula counts on the outline
    // reaching to its origin or past it.
    const double width = std::fabs(box.xMin) + box.xMax + 1.2 + 1.1;
    const double height = std::fabs(box.yMin) + box.yMax + 0.7 + 0.8;
    EXPECT_NEAR(rects[i].Width(), width, 1e-9);
    const SpHost::Element& frame = Elem(g.frame);
    EXPECT_NEAR(Elem(g.copy).rec.object().pos.x, x, 1e-9);
    EXPECT_NEAR(Elem(g.copy).rec.object().pos.y, p.y, 1e-9);
    // The frame starts left of the copy's origin by the outline's reach and the left margin, and
    // below it by the reach and the bottom margin.
    EXPECT_NEAR(frame.rec.object().pos.x, x - std::fabs(box.xMin) - 1.2, 1e-9);
    EXPECT_NEAR(frame.rec.object().pos.y, p.y - std::fabs(box.yMin) - 0.7, 1e-9);
    EXPECT_NEAR(frame.rec.object().xRatio, width, 1e-9);
    EXPECT_NEAR(frame.rec.object().yRatio, height, 1e-9);
    // The size is stored twice, as the object's ratios and as its parameters A and B, and the two
    // must agree.
    EXPECT_NEAR(Param(g.frame, "A"), width, 1e-9);
    EXPECT_NEAR(Param(g.frame, "B"), height, 1e-9);
    // The next origin is one frame width and the gap further on.
    x += width + kTrussDrawingGap;
  }
}

TEST_F(TrussDrawing, TitleAtTheBottomRightOrAtTheOrigin) {
  // 9 is the bottom right corner, measured from the frame. 5 stands for the truss's origin, where
  // the offsets 0.2 and 0.1 play no part and the title lands on the picked point (30, 30).
  for (const char* corner : {"9", "5"}) {
    SCOPED_TRACE(corner);
    UseSettings(SettingsXml(std::string(R"(<text content="#id#" anchorframe=")") + corner + R"(" x="0.2" y="0.1"/>)"));
    const API_Guid t = Truss(Kinds()[0], {0, 0}, std::string("T") + corner);
    CFrameTrussDrawing job;
    ASSERT_EQ(Draw({t}, {30, 30}, job), NoError) << LogText();
    const CFrameTrussDrawing::SGroup& g = job.Groups().front();
    const SpHost::Element& frame = Elem(g.frame);
    const SpHost::Element& title = Elem(g.title);
    if (std::string(corner) == "9") {
      EXPECT_NEAR(title.rec.text().loc.x, frame.rec.object().pos.x + frame.rec.object().xRatio - 0.2, 1e-9);
      EXPECT_NEAR(title.rec.text().loc.y, frame.rec.object().pos.y + 0.1, 1e-9);
      EXPECT_EQ(title.rec.text().just, 2);
    } else {
      EXPECT_NEAR(title.rec.text().loc.x, 30, 1e-9);
      EXPECT_NEAR(title.rec.text().loc.y, 30, 1e-9);
    }
  }
}

TEST_F(TrussDrawing, EveryEntryBecomesAHostDimension) {
  const std::vector<SKind> kinds = Kinds();
  for (const SKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const API_Guid t = Truss(kind, {0, 0}, kind.name);
    CFrameTrussDrawing job;
    ASSERT_EQ(Draw({t}, {100, 0}, job), NoError) << LogText();
    const CFrameTrussDrawing::SGroup& g = job.Groups().front();
    CFrameTrussOutline o;
    AnalyseTrussOutline(g.outline, o);
    KlgeoBox box;
    g.outline.GetVertexBounds(box);
    // The number of lines does not depend on the origin, so they can be computed again at (0, 0).
    // Equal counts show that no line was lost on its way to the host.
    EXPECT_EQ(g.dims.size(), TrussDimLines(o, box, XMLItem::Parse(kAllEntries), {0, 0}).size());
  }
}

TEST_F(TrussDrawing, TheTitleIsMarkedOnceWhenTheOutlineChanges) {
  const API_Guid t = Truss(Kinds()[0], {0, 0}, "A");
  CFrameTrussDrawing job;
  ASSERT_EQ(Draw({t}, {50, 0}, job), NoError) << LogText();
  const API_Guid title = job.Groups().front().title;
  // Kept from before the marking, because changing a text's content must not change its size.
  const double size = Elem(title).rec.text().size;
  // Answers whether a marker was set. The command has to succeed in both cases, since having
  // nothing to mark is not an error.
  auto mark = [&](const API_Guid& guid, bool force) {
    bool marked = false;
    EXPECT_EQ(Run([&](const CFrameCmdContext& ctx) {
                HostElementRecord e{};
                kl::GetElemByGuidX(0, guid, e);
                marked = MarkTrussDrawingEdited(ctx, e, force);
              }),
              NoError);
    return marked;
  };
  // An unchanged outline: nothing.
  EXPECT_FALSE(mark(t, false));
  EXPECT_EQ(Elem(title).memo().drafting().textContent, "Truss A, 1 pcs");
  // Not a truss, a truss without a drawing: nothing.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.8));
  EXPECT_FALSE(mark(wall, true));
  // Even when forced there is nothing to mark, because this truss was never drawn and has no frame
  // to lead to a title.
  EXPECT_FALSE(mark(Truss(Kinds()[0], {0, 5}, "C"), true));
  // A changed outline: the marker once, the size as stored.
  SetParams(t, {}, {{"iPolyOther", PolygonToValues(Polygon(Kinds()[1]))}});
  EXPECT_TRUE(mark(t, false));
  EXPECT_FALSE(mark(t, false));
  // Neither a second call nor a forced one adds another marker: the text below carries it once, on
  // a line of its own above the title.
  EXPECT_FALSE(mark(t, true));
  EXPECT_EQ(Elem(title).memo().drafting().textContent, "EDITED, UPDATE\nTruss A, 1 pcs");
  EXPECT_EQ(Elem(title).rec.text().size, size);
}

// A redraw removes the old drawing with what it owns on its story; what else lies in
// its frame stays. A frame made before its dimension lines were related to it loses
// only the dimensions wholly inside its box.
TEST_F(TrussDrawing, ARedrawRemovesOnlyWhatTheOldDrawingOwns) {
  const API_Guid t = Truss(Kinds()[0], {0, 0}, "A");
  CFrameTrussDrawing first;
  ASSERT_EQ(Draw({t}, {50, 0}, first), NoError) << LogText();
  // The guids of the first drawing, held to check after the redraw that they are gone.
  const CFrameTrussDrawing::SGroup old = first.Groups().front();
  // The text and the line are placed across the old drawing without a relation to it. Lying there
  // does not make them part of it.
  const API_Guid note = Test().Create(SpHost::MakeText({50.5, 0.5}, "mine", 2.5));
  const API_Guid line = Test().Create(SpHost::MakeLine({49, 0}, {51, 1}));
  CFrameTrussDrawing second;
  ASSERT_EQ(Draw({t}, {80, 0}, second), NoError) << LogText();
  for (const API_Guid& g : {old.frame, old.copy, old.title}) EXPECT_FALSE(Alive(g));
  for (const API_Guid& g : old.dims) EXPECT_FALSE(Alive(g));
  EXPECT_TRUE(Alive(note));
  EXPECT_TRUE(Alive(line));
  // The link is replaced and not added to: a second entry would lead to a deleted frame.
  EXPECT_EQ(Related(t, kRelProjLink), std::vector<API_Guid>{second.Groups().front().frame});

  // An older frame: no dimension relations. Its dimension inside goes, one reaching
  // out of the box and the unrelated note stay.
  const CFrameTrussDrawing::SGroup now = second.Groups().front();
  // Takes the dimension relations off the frame, which turns a new drawing into one of the older
  // form. From here on its dimensions can only be found by their place.
  ASSERT_EQ(Run([&](const CFrameCmdContext&) {
              CFrameElemRelations relations;
              relations.OpenGuid(now.frame, false);
              relations.relations.RemoveType(kRelFrameDimLine);
              ASSERT_EQ(relations.Save(true), NoError);
            }),
            NoError);
  const SpHost::Element& frame = Elem(now.frame);
  const double fx = frame.rec.object().pos.x, fy = frame.rec.object().pos.y;
  // Starts inside the frame but ends 200 further on, well outside its box, so it may belong to
  // something else and has to stay.
  const API_Guid outside = Test().Create(SpHost::MakeDimension({{fx + 1, fy + 1}, {fx + 200, fy + 1}}));
  const API_Guid inside = Test().Create(SpHost::MakeDimension({{fx + 1, fy + 1}, {fx + 2, fy + 1}}));
  const API_Guid note2 = Test().Create(SpHost::MakeText({fx + 1, fy + 1}, "mine too", 2.5));
  // A value that is neither answer, so the check below shows the call really gave one: 0 when the
  // drawing was deleted.
  int result = -2;
  ASSERT_EQ(Run([&](const CFrameCmdContext&) { result = DeleteDrawingInFrame(now.frame); }), NoError);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Alive(now.frame));
  EXPECT_FALSE(Alive(inside));
  EXPECT_TRUE(Alive(outside));
  EXPECT_TRUE(Alive(note2));
  // The drawing's own dimension lines lie within its frame, so they are still removed although
  // their relations are gone.
  for (const API_Guid& g : now.dims) EXPECT_FALSE(Alive(g));
  // The frame no longer exists, and a second call answers -1 without an exception.
  EXPECT_EQ(DeleteDrawingInFrame(now.frame), -1);
}

// With update automation off a new run adds drawings and the old ones stay.
TEST_F(TrussDrawing, WithoutUpdateAutomationTheOldDrawingStays) {
  const API_Guid t = Truss(Kinds()[0], {0, 0}, "A");
  CFrameTrussDrawing first, second;
  ASSERT_EQ(Draw({t}, {50, 0}, first), NoError);
  // Switched off for the second drawing only, and back on before the checks.
  Settings().SetUpdateAutomationOff(true);
  ASSERT_EQ(Draw({t}, {80, 0}, second), NoError);
  Settings().SetUpdateAutomationOff(false);
  EXPECT_TRUE(Alive(first.Groups().front().frame));
  EXPECT_EQ(Count(HostElemType::Object, framePart), 2);
  // The old frame stays in the model, but the truss now points to the new one alone. A later
  // change marks or removes the drawing this link names.
  EXPECT_EQ(Related(t, kRelProjLink), std::vector<API_Guid>{second.Groups().front().frame});
}

// What refuses a drawing is found before anything changes.
TEST_F(TrussDrawing, RefusalsComeBeforeAnyChange) {
  const API_Guid a = Truss(Kinds()[0], {0, 0}, "A");
  // One truss without an ID is enough to refuse the whole list, though the other has one: without
  // an ID it cannot be put in a group.
  const API_Guid unnamed = Truss(Kinds()[0], {0, 2}, "");
  CFrameTrussDrawing job;
  std::string why;
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) {
              // A refusal is a false result with a text in why, not an error, so the command ends
              // with NoError and no groups are left in the job.
              EXPECT_FALSE(job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), {a, unnamed}, why));
            }),
            NoError);
  EXPECT_EQ(why, "Please use \"Give IDs\" before this operation.");
  EXPECT_TRUE(job.Groups().empty());

  UseSettings(R"(<sparvik><truss><settings/></truss></sparvik>)");
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) {
              EXPECT_FALSE(job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), {a}, why));
            }),
            NoError);
  // rfind from position 0 compares the beginning only, because the rest of the message depends on
  // the machine.
  EXPECT_EQ(why.rfind("Failed to load Truss Drawing configuration from ", 0), 0u) << why;

  // The selection: a wall among it stops with #3; lines give their trusses.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.8));
  std::vector<API_Guid> trusses;
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { EXPECT_FALSE(CollectDrawingTrusses(ctx, page, {a, wall}, trusses)); }),
            NoError);
  EXPECT_EQ(page.messages.back(), "Please select targets with ArchiCAD selection tool");
  // The truss that came before the wall is not handed on either: a refused selection gives an
  // empty list.
  EXPECT_TRUE(trusses.empty());
}

// Making a row anew: with update automation on its trusses' drawing goes with them;
// with it off the drawing stays, its title marked as edited.
TEST_F(TrussDrawing, ARowMadeAnewRemovesOrMarksItsDrawing) {
  CFrameTrussShape shape = Gable();
  shape.roofanglea = shape.roofangleb = 30;
  shape.rafterthicky = 0.2;
  for (const bool automation : {true, false}) {
    SCOPED_TRACE(automation ? "automation on" : "automation off");
    const API_Guid line = Line({0, automation ? 0.0 : 20.0}, 0, 1.2, 6, 2.4, 0.6);
    std::vector<API_Guid> row;
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) {
                HostElementRecord e{};
                kl::GetElemByGuidX(0, line, e);
                // The shape is written and the row made in the same command, so the update already
                // has to see what was stored a line earlier.
                WriteTrussShapeX(shape, e);
                UpdateLineTrusses(ctx, page, line);
                CFramePlacementLine l;
                l.Open(line);
                l.LoadLists();
                l.Params().Discard();
                row = l.lists[kListTrusses];
              }),
              NoError)
        << LogText();
    ASSERT_FALSE(row.empty());
    // One ID for the whole row gives a single drawing with a count of 3, which is the number
    // expected in the marked title below.
    for (const API_Guid& t : row) SetId(t, automation ? "R1" : "R2");
    CFrameTrussDrawing job;
    ASSERT_EQ(Draw(row, {50, automation ? 0.0 : 20.0}, job), NoError) << LogText();
    const CFrameTrussDrawing::SGroup drawn = job.Groups().front();
    // The setting counts for this second update, which replaces the row and so takes away the
    // truss the drawing was made from.
    Settings().SetUpdateAutomationOff(!automation);
    ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, page, line); }), NoError) << LogText();
    Settings().SetUpdateAutomationOff(false);
    // One comparison for both passes: with automation on the frame, copy and title must be gone,
    // with it off all three must still be there.
    EXPECT_EQ(Alive(drawn.frame), !automation);
    EXPECT_EQ(Alive(drawn.copy), !automation);
    EXPECT_EQ(Alive(drawn.title), !automation);
    if (!automation) {
      EXPECT_EQ(Elem(drawn.title).memo().drafting().textContent, "EDITED, UPDATE\nTruss R2, 3 pcs");
    }
  }
}

// A truss of a library part older than the flat copies cannot be drawn: #344, and
// nothing is made or removed.
TEST_F(TrussDrawing, AnOldTrussPartIsRefused) {
  const API_Guid a = Truss(Kinds()[0], {0, 0}, "A");
  CFrameTrussDrawing first;
  ASSERT_EQ(Draw({a}, {50, 0}, first), NoError) << LogText();
  // A truss placed with an older part: its parameters lack "projectionmode2D".
  SpHost::Element old = Elem(a);
  std::vector<SpHost::Param> kept;
  for (const SpHost::Param& p : old.memo().params.Copy())
    if (p.Name() != "projectionmode2D") kept.push_back(p);
  old.memo().params = kept;
  Host().MutableDb().Replace(old);
  CFrameTrussDrawing job;
  std::string why;
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) {
              // Loading still succeeds, so the refusal has to come from CreateTrussDrawing, before
              // it removes the first drawing.
              ASSERT_TRUE(job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), {a}, why));
            }),
            NoError);
  std::string refused;
  EXPECT_NE(Run([&](const CFrameCmdContext& ctx) {
              // The exception is caught to keep its text and thrown on, so that the command still
              // fails. Without the throw, Run would answer NoError.
              try {
                CreateTrussDrawing(ctx, job, {a}, {80, 0});
              } catch (const kl::CAcadException& e) {
                refused = e.what();
                throw;
              }
            }),
            NoError);
  EXPECT_NE(refused.find("Operation is not supported with the old SparvikTruss-object"), std::string::npos) << refused;
  EXPECT_TRUE(Alive(first.Groups().front().frame));
  // One frame, the old one: neither a removal nor a new drawing took place.
  EXPECT_EQ(Count(HostElemType::Object, framePart), 1);
}

// Old drawings removed and new ones made in one command: a failure anywhere leaves the
// old drawing and everything else as it was.
TEST_F(TrussDrawing, TheDrawingCommandIsAllOrNothing) {
  AllowUnansweredPrompts();
  // One truss has a drawing already and the other has none, so the swept command removes old
  // elements and makes new ones.
  const API_Guid a = Truss(Kinds()[0], {0, 0}, "A"), b = Truss(Kinds()[4], {0, 2}, "B");
  CFrameTrussDrawing first;
  ASSERT_EQ(Draw({a}, {50, 0}, first), NoError) << LogText();
  CFrameTrussDrawing job;
  std::string why;
  ASSERT_EQ(Run([&](const CFrameCmdContext& ctx) {
              ASSERT_TRUE(job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), {a, b}, why));
            }),
            NoError);
  AllowFaults();
  Sweep([&](std::string& result) {
    // Making a drawing writes the new elements' guids into the job's groups, so every run starts
    // from a fresh copy of the loaded job and not from the leftovers of a failed one.
    CFrameTrussDrawing run = job;
    const GSErrCode err = Run([&](const CFrameCmdContext& ctx) { CreateTrussDrawing(ctx, run, {a, b}, {80, 0}); });
    // One frame stands before the command and two after it, so an old drawing left beside the new
    // ones, or one missing, changes this number.
    result = std::to_string(Count(HostElemType::Object, framePart)) + " frames";
    return err;
  });
}

}  // namespace
