// Foundation dimension lines and targets: points ordered along a line, the line
// moved onto its points, "text" children of the settings; targets of detail markers
// by their type, of objects by their box or an object script, of walls; nested and
// equal boxes; script answers and failures.
#include <cmath>
#include <cstdio>

#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/DimLines.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamArray.hpp"
#include "PermitFixture.hpp"

namespace {

// Drives dimension lines and dimension targets through loaded settings and the test host. Settings
// comes first in most tests, as its items decide by type and A which elements count and how they
// are measured. Box and Marker then place elements, and Collect runs CollectTargets in one command
// and hands over the targets for checking. Lines go through Init, which also makes the settings'
// texts, then AddPoint and SetPosition, and at last PermitCreateDimLine writes them to the host.
// The last tests use the shipped settings files and a host that refuses an element.
constexpr double kPi = 3.14159265358979323846;

struct DimLinesTest : permittest::PermitFixture {
  // Zero until Box first needs the library part. Later boxes of the same test share it, and
  // GoogleTest builds a new fixture for each test, so it starts at zero again.
  Int32 boxPart = 0;

  // Settings with the dimension defaults given, dimensioned objects: parts of A 2
  // (their box) and A 3 (the script), columns: A 4 (the script's point).
  void Settings(const std::string& defaults = "", const std::string& objScript = "",
                const std::string& colScript = "") {
    // The three strings are pasted in unescaped and have to be well-formed XML. The script for
    // objects lands only in the item for A 3, so an object with A 2 is still measured by its own
    // box.
    LoadText(R"(<permit><settings><destination><floor/><layer/></destination><markingdef/></settings>
      <autodim><dimsettings>)" + defaults + R"(</dimsettings>
      <dimwalls><item><findgroup><findsingle><elemtype>1</elemtype></findsingle></findgroup></item></dimwalls>
      <dimobjs><item><findgroup><findsingle><elemtype>6</elemtype><objparam name="A">2</objparam></findsingle>
        </findgroup></item>
        <item><findgroup><findsingle><elemtype>6</elemtype><objparam name="A">3</objparam></findsingle></findgroup>
        )" + objScript + R"(</item></dimobjs>
      <dimcols><item><findgroup><findsingle><elemtype>6</elemtype><objparam name="A">4</objparam></findsingle>
        </findgroup>)" + colScript + R"(</item></dimcols></autodim></permit>)");
  }
  API_Guid Box(API_Coord at, double a, double b, double angle = 0) {
    if (boxPart == 0)
      boxPart = Test().AddLibPart(SpHost::MakeLibPart(
          HostLibType::Object, u"Box", GS::Guid::Generate(), 1, 1,
          {SpHost::NumberParam("A", HostParType::Length, 1), SpHost::NumberParam("B", HostParType::Length, 1)}));
    SpHost::Element e = SpHost::MakeObject(boxPart, at, angle, a, b);
    // The part's defaults are 1 by 1. The element needs its own A, because the settings choose the
    // item by that value: 2 for a plain box, 3 for the script, 4 for a column.
    e.memo().params = {SpHost::NumberParam("A", HostParType::Length, a),
                       SpHost::NumberParam("B", HostParType::Length, b)};
    return Test().Create(e);
  }
  // A detail marker of the type, a by b at the origin, turned; rows of "iPolyTbl".
  API_Guid Marker(int type, API_Coord at, double a, double b, double angle = 0,
                  const std::vector<std::pair<double, double>>& rows = {{0, 0}}, double dimX = 0) {
    MarkerSpec m;
    m.type = type;
    m.at = at;
    m.angle = angle;
    m.size = std::make_pair(a, b);
    m.rows = rows;
    m.dimX = dimX;
    // The qualified name is needed: this Marker hides the fixture's one, which takes a MarkerSpec.
    return PermitFixture::Marker(m);
  }
  // The targets collected from the elements.
  std::vector<std::unique_ptr<CPermitDimTarget>> Collect(const std::vector<API_Guid>& elements,
                                                         std::string* error = nullptr) {
    // The container dies with this function, so the targets are moved out at the end. They are
    // also returned after an error, which lets a test check that a failing script left none.
    CPermitDimContainer c(0);
    kl::CElemListHolder list;
    EXPECT_EQ(list.AddGuidVector(elements), NoError);
    const std::string e = ErrorOf([&](CFrameCmdContext& ctx) {
      c.CollectTargets(ctx, *settings, list, "autodim/dimwalls", "autodim/dimobjs", "autodim/dimcols");
    });
    // A caller that passes a string judges the error itself; for the others any error fails the
    // test.
    if (error != nullptr) *error = e;
    else EXPECT_EQ(e, "");
    // The move has to be written out, since a member of a local is not moved by itself and
    // unique_ptr cannot be copied.
    return std::move(c.targets);
  }
  static void ExpectBox(const CPermitDimTarget& t, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(t.box.minX, x0, 1e-9);
    EXPECT_NEAR(t.box.minY, y0, 1e-9);
    EXPECT_NEAR(t.box.maxX, x1, 1e-9);
    EXPECT_NEAR(t.box.maxY, y1, 1e-9);
  }
  CLine2D Line(double x1, double y1, double x2, double y2) {
    CLine2D l;
    l.Set(x1, y1, x2, y2);
    return l;
  }
};

TEST_F(DimLinesTest, PointsAreOrderedAlongTheLineAndTheLineSpansThem) {
  Settings();
  CPermitDimLine d;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { d.Init(ctx, *settings, Line(0, 0, 4, 0)); }), NoError);
  EXPECT_EQ(d.element.header.typeID, HostElemType::Dimension);
  // Neither the destination nor the dimension settings name a layer here, and the line ends up on
  // layer 1.
  EXPECT_EQ(d.element.header.layer, 1);
  d.SetPosition(5, 5);
  EXPECT_EQ(d.line.x1, 0.0) << "no points: unchanged";
  // AddPoint returns the index of the point in line order. Only the foot on the line counts for
  // the order: (2, 1) lies at position 2 and (3, -1) at 3, whatever their distance from the line.
  EXPECT_EQ(d.AddPoint(2, 1, false, "first", 0), 0);
  EXPECT_EQ(d.AddPoint(3, -1), 1);
  EXPECT_EQ(d.AddPoint(2 + 5e-6, 7, true, nullptr, 1), 0) << "within 1e-5: the point there";
  // The point already there keeps its kind and text; those passed with the near duplicate are
  // dropped.
  EXPECT_EQ(d.points[0].kind, 0);
  EXPECT_EQ(*d.points[0].text, "first");
  // Inserting in front shifts the others, so an index returned earlier may no longer name the same
  // point.
  EXPECT_EQ(d.AddPoint(-1, 0), 0) << "behind the start comes first";
  EXPECT_NEAR(d.points[0].pos, -1, 1e-12);
  ASSERT_EQ(d.Count(), 3u);
  EXPECT_EQ(d.AddPoint(1, 1, false, std::string(70, 'x').c_str()), 1);
  // A custom text of 70 characters is cut to 63.
  EXPECT_EQ(d.points[1].text->size(), 63u);

  // Moved to start at (0, -2), then spanning its points from the first foot to the last.
  d.SetPosition(0, -2);
  // The feet at x = -1, 1, 2 and 3 make the line run from -1 to 3. Positions are then counted from
  // the new start, so the first becomes 0 and the last 3 - (-1) = 4.
  EXPECT_NEAR(d.line.x1, -1, 1e-12);
  EXPECT_NEAR(d.line.y1, -2, 1e-12);
  EXPECT_NEAR(d.line.x2, 3, 1e-12);
  EXPECT_NEAR(d.points[0].pos, 0, 1e-12);
  EXPECT_NEAR(d.points.back().pos, 4, 1e-12);

  CPermitDimLine one;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { one.Init(ctx, *settings, Line(0, 0, 0, 3)); }), NoError);
  one.AddPoint(1, 2);
  one.SetPosition(0, 0);
  // On the upright line the point (1, 2) has its foot at (0, 2), so both ends fall there.
  EXPECT_NEAR(one.line.x1, 0, 1e-12);
  EXPECT_NEAR(one.line.y1, 2, 1e-12);
  EXPECT_NEAR(one.line.length, 0, 1e-12) << "one point: the line shrinks to its foot";
}

TEST_F(DimLinesTest, TextChildrenOfTheSettings) {
  Settings(R"(<text content="  &#9;"/><text/><text content="Plinth wall"/><Text content="not a text child"/>)");
  // Counted before the command that fails, so the later "before + 2" also shows that the failed
  // Init left no text behind.
  const std::size_t before = Live(HostElemType::Text).size();
  CPermitDimLine d;
  const std::string error =
      ErrorOf([&](CFrameCmdContext& ctx) { d.Init(ctx, *settings, Line(10, 0, 10, 5)); });
  // The tag name is case-sensitive: "Text" with a capital is taken for an element tag and refused.
  EXPECT_NE(error.find("Text"), std::string::npos) << "other children are element tags: " << error;
  Settings(R"(<text content="  &#9;"/><text/><text content="Plinth wall"/>)");
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { d.Init(ctx, *settings, Line(10, 0, 10, 5)); }), NoError);
  const std::vector<API_Guid> texts = Live(HostElemType::Text);
  ASSERT_EQ(texts.size(), before + 2) << "a blank content makes no text";
  HostElementMemo memo{};
  // Texts follow the order of the children: the one without a content attribute comes first, then
  // "Plinth wall". The blank one in front of them has made nothing.
  const HostElementRecord missing = Read(texts[before]);
  ASSERT_EQ(HostElementGetMemo(&missing.header.guid, &memo, HostMemoMask::TextContent), NoError);
  EXPECT_STREQ(*memo.textContent, "Attribute content=xxx is missing") << "the language's own text";
  kl::DisposeElemMemo(memo);
  // Five characters or more: 1.5 before the start, along the line.
  const HostElementRecord named = Read(texts[before + 1]);
  // The line goes straight up from (10, 0), so 1.5 before its start is (10, -1.5), and the text is
  // turned with it.
  EXPECT_NEAR(named.text.loc.x, 10, 1e-12);
  EXPECT_NEAR(named.text.loc.y, -1.5, 1e-12);
  EXPECT_NEAR(named.text.angle, kPi / 2, 1e-12);
  double x = 0, y = 0, angle = 0;
  std::string content;
  XMLItem shortText = XMLItem::CreateRoot("text");
  shortText.AddAttr("content", "%s%n");
  d.TextOf(shortText, "", x, y, angle, content);
  EXPECT_EQ(content, "%s%n") << "texts are data";
  // Below five characters the distance is 0.2 for each plus 0.5. The four of "%s%n" give 1.3; five
  // would give 1.5, the fixed distance of longer texts, so there is no jump between the two.
  EXPECT_NEAR(y, -(0.2 * 4 + 0.5), 1e-12);
  // A missing settings path.
  EXPECT_NE(ErrorOf([&](CFrameCmdContext& ctx) { d.Init(ctx, *settings, Line(0, 0, 1, 0), "autodim/none"); })
                .find("Path autodim/none is missing."),
            std::string::npos);
}

// A settings text hangs from its top left corner at its point, in a box a metre wide
// in the model whatever the plan's scale (as written when the host gives no scale);
// the text child's own tags come after and may change it.
TEST_F(DimLinesTest, ASettingsTextHangsFromItsTopLeftInABoxAMetreWide) {
  Settings(R"(<text content="Plinth"><elemparam name="fontsize">3.5</elemparam></text>)");
  struct Case {
    double scale;  // 0: the host cannot give it
    double boxWidth;
  };
  // A metre is 1000 mm, and the box is measured on paper: 1000 / 100 = 10 and 1000 / 50 = 20.
  // Without a scale the 1000 stays undivided.
  for (const Case c : {Case{100, 10}, Case{50, 20}, Case{0, 1000}}) {
    if (c.scale > 0) {
      ASSERT_EQ(Host().UserSetDrawingScale(c.scale), NoError);
    }
    CPermitDimLine d;
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                // The fault is set inside the command and cleared straight after Init, so it hits
                // only the calls Init makes and not the start or end of the command.
                if (c.scale == 0) Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_GENERAL);
                d.Init(ctx, *settings, Line(0, 0, 4, 0));
                Host().ClearFaults();
              }),
              NoError)
        << c.scale;
    // Texts of earlier cases are still in the host, so the newest one is taken.
    const HostElementRecord text = Read(Live(HostElemType::Text).back());
    EXPECT_EQ(text.text.anchor, 6) << c.scale;
    EXPECT_NEAR(text.text.boxWidth, c.boxWidth, 1e-12) << c.scale;
    EXPECT_EQ(text.text.boxHeight, 0.0) << c.scale;
    // "Plinth" has six characters, so it stands the fixed 1.5 before the start at x = 0.
    EXPECT_NEAR(text.text.loc.x, -1.5, 1e-12);
    EXPECT_EQ(text.text.size, 3.5) << "the child's own tags applied after";
  }
}

TEST_F(DimLinesTest, MarkerTargetsByTheirType) {
  Settings();
  // The last argument moves only the centre: the target's box stays around the marker's place,
  // from -1 to 1, while GetCenter answers x = 0.5.
  const API_Guid col = Marker(4, {0, 0}, 2, 1, 0, {{0, 0}}, 0.5);
  const API_Guid box = Marker(5, {10, 0}, 2, 1);
  const API_Guid line = Marker(6, {20, 0}, 2, 1);
  const API_Guid slab = Marker(7, {30, 0}, 1, 1, kPi / 2, {{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  const API_Guid empty = Marker(7, {40, 0}, 1, 1, 0, {});
  const auto t = Collect({col, box, line, slab, empty});
  ASSERT_EQ(t.size(), 3u) << "type 6 and a slab marker without rows give none";
  EXPECT_EQ(t[0]->kind, CPermitDimTarget::kColumn);
  ExpectBox(*t[0], -1, -0.5, 1, 0.5);
  double x = 0, y = 0;
  t[0]->GetCenter(x, y);
  EXPECT_NEAR(x, 0.5, 1e-12);
  EXPECT_EQ(t[1]->kind, CPermitDimTarget::kBox);
  // A type 5 marker has its place at a corner of the box, unlike type 4, whose box lies around its
  // place.
  ExpectBox(*t[1], 10, 0, 12, 1);
  ASSERT_EQ(t[2]->kind, CPermitDimTarget::kSlab);
  const auto& s = static_cast<const CPermitDimTargetSlab&>(*t[2]);
  ASSERT_EQ(s.vertices.size(), 4u);
  // Turned by a quarter, the row (4, 2) becomes (-2, 4), and from the place (30, 0) that is (28,
  // 4). The box and the centre (29, 2) follow from the turned corners, not from the marker's own 1
  // by 1 size.
  EXPECT_NEAR(s.vertices[2].x, 28, 1e-9) << "turned about the origin";
  EXPECT_NEAR(s.vertices[2].y, 4, 1e-9);
  ExpectBox(s, 28, 0, 30, 4);
  EXPECT_NEAR(s.cx, 29, 1e-9);
  EXPECT_NEAR(s.cy, 2, 1e-9);
}

TEST_F(DimLinesTest, NestedAndEqualBoxes) {
  Settings();
  // An object's box lies around its place, so the big one spans -1 to 1 by -0.5 to 0.5. The inner
  // one spans -1 to 1 by -0.15 to 0.35: it shares two edges with the big one and still counts as
  // inside.
  const API_Guid big = Box({0, 0}, 2, 1), inside = Box({0, 0.1}, 2, 0.5), equal = Box({0, 0}, 2, 1),
                 apart = Box({5, 5}, 2, 1), turned = Box({10, 0}, 2, 1, kPi / 2);
  auto t = Collect({big, inside, equal, apart, turned});
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(GS::Guid(t[0]->guid), GS::Guid(equal)) << "of equal boxes the later stays";
  EXPECT_EQ(GS::Guid(t[1]->guid), GS::Guid(apart));
  ExpectBox(*t[2], 9.5, -1, 10.5, 1);
  // The inner box first: dropped when the outer comes.
  t = Collect({inside, big});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(GS::Guid(t[0]->guid), GS::Guid(big));
}

TEST_F(DimLinesTest, ObjectScriptsAnswerOrFail) {
  // The script answers through the globals gx1, gy1, gx2 and gy2. This start sets three of them,
  // and the cases add the fourth, leave it out or spoil it.
  const std::string box = R"(<script>function OnGetObjBox(g) gx1 = 1 gx2 = 3 gy1 = 2 )";
  struct Case {
    std::string script;
    bool target;
    std::string error;
  };
  const Case cases[] = {
      {box + "gy2 = 5 end</script>", true, ""},
      {box + "end</script>", false, ""},                       // gy2 missing: no target, no error
      {box + "gy2 = 0/0 end</script>", false, ""},             // not a finite number: no target
      {"<script>function OnGetObjBox( end</script>", false, "Settings script loading failed:"},
      {"<script>function OnGetObjBox(g) error('no box') end</script>", false, "Running settings script failed:"},
      {"<script/>", false, ""},
  };
  for (const Case& c : cases) {
    Settings("", c.script);
    // A is 3, the value whose item carries the script. The expected box (1, 2) to (3, 5) differs
    // from the object's own, so it can only come from the script.
    const API_Guid o = Box({0, 0}, 3, 1);
    std::string error;
    const auto t = Collect({o}, &error);
    EXPECT_EQ(t.size(), c.target ? 1u : 0u) << c.script;
    if (c.error.empty()) EXPECT_EQ(error, "") << c.script;
    else EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    if (c.target && !t.empty()) ExpectBox(*t[0], 1, 2, 3, 5);
  }
  // A column object: its script's point, or its origin without a script.
  Settings("", "", "<script>function OnGetColPt(g) gx1 = 7 gy1 = 8 end</script>");
  // The script moves just the centre to (7, 8). The box is still the object's own 4 by 2 around
  // (1, 1), which gives -1 to 3 and 0 to 2.
  auto t = Collect({Box({1, 1}, 4, 2)});
  ASSERT_EQ(t.size(), 1u);
  double x = 0, y = 0;
  t[0]->GetCenter(x, y);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, 8.0);
  ExpectBox(*t[0], -1, 0, 3, 2);
}

TEST_F(DimLinesTest, AWallTarget) {
  Settings();
  const auto t = Collect({Wall({0, 0}, {4, 0}, 0.3)});
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0]->kind, CPermitDimTarget::kWall);
  const auto& w = static_cast<const CPermitDimTargetWall&>(*t[0]);
  EXPECT_NEAR(w.thickness, 0.3, 1e-12);
  CLine2D s0, s1, s2, s3;
  w.GetSides(s0, s1, s2, s3);
  // The absolute value is taken because the sign of the distance only tells on which side of the
  // line the point lies.
  EXPECT_NEAR(std::fabs(s0.Project(s1.x1, s1.y1, false)), 0.3, 1e-9) << "the outer face 0.3 from the inner";
  ExpectBox(w, 0, 0, 4, 0.3);
}

// The shipped settings files: a footing object is measured by the rectangle its A
// and B span from its origin corner, turned with it (the files' own box script); an
// upright log column at its origin; every dimension on "Foundation dimensions" with
// 2 mm letters.
TEST_F(DimLinesTest, TheShippedFilesFootingsColumnsAndDimensions) {
  for (const char* file : {"SparvikFoundation.xml", "SparvikFoundationFin.xml"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(settings->LoadSettingsFile(permittest::ProductData(file), false));
    // Finds the layer by name or makes it, so the second settings file reuses the layers of the
    // first. The index is filled in by whichever call succeeded.
    const auto layer = [](const char* name) {
      HostAttributeRecord l{};
      l.header.typeID = HostAttrType::Layer;
      std::snprintf(l.header.name, sizeof l.header.name, "%s", name);
      if (HostAttributeSearch(&l) != NoError) {
        EXPECT_EQ(HostAttributeCreate(&l, nullptr), NoError);
      }
      return Int16(l.header.index);
    };
    const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Footing", GS::Guid::Generate(), 1, 1,
        {SpHost::NumberParam("A", HostParType::Length, 1), SpHost::NumberParam("B", HostParType::Length, 1),
         SpHost::NumberParam("iTilt", HostParType::Angle, 0)}));
    const auto object = [&](API_Coord at, double angle, double a, double b, const char* on, double tilt) {
      SpHost::Element e = SpHost::MakeObject(part, at, angle, a, b);
      // Layer and tilt decide here: the footing is accepted on its own layer even with a tilt of
      // 0.2, while of the two equal posts on "Foundation" only the upright one counts as a column.
      e.rec.header().layer = layer(on);
      e.memo().params = {SpHost::NumberParam("A", HostParType::Length, a),
                         SpHost::NumberParam("B", HostParType::Length, b),
                         SpHost::NumberParam("iTilt", HostParType::Angle, tilt)};
      return Test().Create(e);
    };
    const auto t = Collect({object({3, 4}, kPi / 2, 2, 1, "Foundation - footings", 0.2),
                            object({7, 1}, 0, 0.3, 0.3, "Foundation", 0), object({9, 1}, 0, 0.3, 0.3, "Foundation", 0.2)});
    ASSERT_EQ(t.size(), 2u) << "a tilted column is no column";
    EXPECT_EQ(t[0]->kind, CPermitDimTarget::kBox);
    // Turned by a quarter about the corner (3, 4), A = 2 runs upwards to y = 6 and B = 1 to the
    // left to x = 2. A box around the place would be 2.5 to 3.5 by 3 to 5 instead.
    ExpectBox(*t[0], 2, 4, 3, 6);
    EXPECT_EQ(t[1]->kind, CPermitDimTarget::kColumn);
    double x = 0, y = 0;
    t[1]->GetCenter(x, y);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 1.0);
    CPermitDimLine d;
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) { d.Init(ctx, *settings, Line(0, 0, 4, 0)); }), NoError);
    EXPECT_EQ(d.element.header.layer, layer("Foundation dimensions"));
    EXPECT_EQ(d.element.dimension.textSize, 2.0);
  }
}

// The host's record of a line: the text-way code by direction and custom texts; a
// record the settings turned into a line element gives two lines instead, and a
// refused line names the step.
TEST_F(DimLinesTest, TheHostsRecordOfALine) {
  Settings();
  struct Case {
    CLine2D on;
    const char* text;
    Int32 code;
  };
  // A slanted line is Free, and so is a horizontal one as soon as a point carries its own text.
  for (const Case& c : {Case{Line(0, 0, 4, 0), nullptr, HostDimDir::Horizontal},
                        Case{Line(0, 0, 0, 4), nullptr, HostDimDir::Vertical},
                        Case{Line(0, 0, 3, 4), nullptr, HostDimDir::Free},
                        Case{Line(0, 0, 4, 0), "Plinth", HostDimDir::Free}}) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CPermitDimLine d;
                // The order matters: AddPoint needs the line from Init to find positions, and
                // SetPosition needs the points to span the line before it is written.
                d.Init(ctx, *settings, c.on);
                d.AddPoint(c.on.x1, c.on.y1, false, c.text);
                d.AddPoint(c.on.x2, c.on.y2);
                d.SetPosition(c.on.x1, c.on.y1);
                PermitCreateDimLine(ctx, *settings, d, nullptr);
              }),
              NoError);
    EXPECT_EQ(Read(Live(HostElemType::Dimension).back()).dimension.dirCode, c.code)
        << c.on.dx << "," << c.on.dy << " " << (c.text != nullptr ? c.text : "");
  }

  // The elemtype tag among the defaults changes the type of the record that Init prepares, so
  // creating it no longer gives a dimension.
  Settings("<elemtype>19</elemtype>");
  const auto lines = [&] {
    return InCommand([&](CFrameCmdContext& ctx) {
      CPermitDimLine d;
      d.Init(ctx, *settings, Line(1, 2, 5, 2));
      d.AddPoint(1, 2);
      d.AddPoint(5, 2);
      PermitCreateDimLine(ctx, *settings, d, nullptr);
    });
  };
  const std::size_t dims = Live(HostElemType::Dimension).size();
  ASSERT_EQ(lines(), NoError);
  EXPECT_EQ(Live(HostElemType::Dimension).size(), dims);
  const std::vector<API_Guid> made = Live(HostElemType::Line);
  ASSERT_EQ(made.size(), 2u);
  // Both lines run between the same ends, from (1, 2) to (5, 2), the span of the two points.
  for (const API_Guid& g : made) {
    const HostElementRecord l = Read(g);
    EXPECT_EQ(l.line.begC.x, 1.0);
    EXPECT_EQ(l.line.begC.y, 2.0);
    EXPECT_EQ(l.line.endC.x, 5.0);
  }
  // Set before the command and cleared right after it, so the refusal hits the creation of the
  // line and later steps find a working host.
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_GENERAL);
  const std::string error = ErrorOf([&](CFrameCmdContext& ctx) {
    CPermitDimLine d;
    d.Init(ctx, *settings, Line(1, 2, 5, 2));
    d.AddPoint(1, 2);
    PermitCreateDimLine(ctx, *settings, d, nullptr);
  });
  Host().ClearFaults();
  EXPECT_NE(error.find("CreateLine"), std::string::npos) << error;
  // Still the two lines of the successful run: the refused one added nothing.
  EXPECT_EQ(Live(HostElemType::Line).size(), 2u);
}

}  // namespace
