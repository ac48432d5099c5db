// The element script host: the current layer's globals and edges, the layer and a
// stamp element opened by GUID, planks by number and by reference, a plank's
// element data both ways, cut pieces listed, scripts built from XML with shared
// pieces, sp_hasedgex, and the parent requests that open and close an element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "SpHost/Host.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using elemtest::ElemFixture;

// The fixture's composites with stamps on a layer definition and a type, and the
// shared scripts of elem/settings/scripts.
constexpr const char* kCatalogue = R"(<sparvik><elem>
<settings><scripts>
  <script id="lib">function lib() return 'lib' end
</script>
  <script id="a'b]">quoted = 1
</script>
  <script id="other">other = 2
</script>
</scripts></settings>
<elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3" idstamp="W"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012" idstamp="OS"/>
  <layer ref="L-CORE" type="core" thickness="0.145" id="core-id"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
<elemtype id="P1" local="1"><script>projectscript = 1</script></elemtype>
</elemtypes></elem></sparvik>)";

struct ElemLua : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // Comes after the base set-up, so that this catalogue is the one from which the tests make
    // their elements.
    WriteCatalogue(kCatalogue);
  }
  // The script's error text; empty when it ran.
  static std::string Run(CLuaHandler& host, const std::string& script) {
    char error[2048] = "";
    // LoadString also runs the script, so the tests can read its globals as soon as Run returns.
    return host.LoadString(true, "test", script.c_str(), error, sizeof error, true) ? std::string() : error;
  }
  static std::string Global(CLuaHandler& host, const char* name) {
    // An absent global reads as "<nil>", which differs both from an empty string and from the
    // "nil" that a script's own tostring gives.
    std::string out;
    return host.GetGlobalString(name, out) ? out : "<nil>";
  }
  static double Number(CLuaHandler& host, const char* name) {
    // Starts at -1 so that a global that was not set does not pass for a count of 0.
    double out = -1;
    host.GetGlobalNumber(name, out);
    return out;
  }
  static std::string GuidText(const API_Guid& g) { return GS::Guid(g).ToString(); }
};

// The element's layers opened with their planks; in the core layer (the master,
// element coordinates x 0..2.7 up the wall, y 0..4 along it): plank 1 along the
// edge x = 0, plank 2 a stud across the layer at y = 2, and an external plank
// along the edge x = 2.7 that neither counts nor covers.
struct HostElement {
  // Opens the element through its first layer but works on the master layer. Up to three planks
  // are laid on the fixed lines below, in the order given; an empty list leaves the layer without
  // planks. It needs the operation environment, so it is made inside a command.
  explicit HostElement(const std::vector<API_Guid>& layers, const std::vector<API_Guid>& planks) {
    // A constructor cannot hold a fatal assertion, so a failed opening is only recorded here.
    EXPECT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true, nullptr, kElemOpenPlanks));
    core = element.GetMasterElem();
    const CFrameElemGeo& geo = core->GetElemCoordGeo();
    // Each row is x1, y1, x2, y2 in element coordinates. The outer lines lie 0.0225, half of a
    // 0.045 wide plank, inside the edges: 0 + 0.0225 and 2.7 - 0.0225 = 2.6775. The plank's side
    // then falls on the edge.
    const double lines[3][4] = {{0.0225, 0, 0.0225, 4}, {0, 2, 2.7, 2}, {2.6775, 0, 2.6775, 4}};
    for (std::size_t i = 0; i < planks.size() && i < 3; ++i) {
      IFramePlankHandler* handler = GetPlankX(planks[i], true);
      coretest::TimberFixture::Timber(handler).SetBegEnd(geo.ToModel(lines[i][0], lines[i][1]),
                                                         geo.ToModel(lines[i][2], lines[i][3]), geo.normal, false);
      // The record ties the plank to its layer: handler, owning layer, relation type and GUID.
      // Without it the plank would stand in the model but not in the layer's list, which is what
      // the scripts' numbers count.
      CFrameElemPlanks::CPlank record;
      record.handler = handler;
      record.owner = core;
      record.relation.type = kRelLayerPlank;
      record.relation.guid = planks[i];
      if (i == 2) record.relation.flag2 = 1;  // another layer's
      core->Planks()->Planks().push_back(record);
      // Kept in the order given, so handlers[i] is the plank a script calls "#" followed by i + 1,
      // as far as it is the layer's own.
      handlers.push_back(handler);
    }
  }
  CFrameElemParent element;
  // Points at one of the layers held by element, so it is valid only as long as that element stays
  // open. The same goes for a script host made on either of them.
  CFrameElem* core = nullptr;
  std::vector<IFramePlankHandler*> handlers;
};

TEST_F(ElemLua, TheCurrentLayerPublishesItsGlobalsPlanksAndEdges) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const std::vector<API_Guid> planks = {Place(0, {0, 5}), Place(0, {1, 5}), Place(0, {2, 5})};
  EXPECT_EQ(Command([&] {
              HostElement e(layers, planks);
              // The planks are listed before the host is made, so the edges it publishes can
              // already name the planks that cover them.
              CFrameElemParentLua host(GetOpEnvX().Context(), &e.element);
              ASSERT_EQ(host.Layer(), e.core);
              EXPECT_EQ(Global(host, "gGuidElem"), GuidText(e.core->GetGuid()));
              EXPECT_EQ(Number(host, "gnPlanks"), 2) << "the external plank is not the layer's own";
              // Plank numbers start at 1, as Lua's do; 0 is left to mean "not one of the layer's
              // planks", which is the answer for the external one below.
              EXPECT_EQ(host.ScriptPlank(1), e.handlers[0]);
              EXPECT_EQ(host.ScriptPlankIndex(e.handlers[2]), 0);
              ASSERT_EQ(host.EdgeCount(), 4u);
              // Writes one group per edge: index, hole index, used, first plank number, and
              // whether a plank reference is there. Hole index 0 is the outer contour. The covered
              // edge's end heights go into g for a separate check.
              EXPECT_EQ(Run(host, R"(
                s = ''
                for i, e in ipairs(gtblEdges) do
                  s = s .. string.format('%d:%d:%d:%s:%s|', e.index, e.holeindex, e.used,
                                         tostring(e.tblPlankNums and e.tblPlankNums[1]), tostring(e.ptr ~= nil))
                end
                first = gtblEdges[1].ptr
                g = string.format('%.4f %.4f', gtblEdges[1].gz1, gtblEdges[1].gz2))"),
                        "");
              // Edge 1 runs along x = 0 and is plank 1's; the external plank covers none.
              EXPECT_EQ(Global(host, "s"), "1:0:1:1:true|2:0:0:nil:false|3:0:0:nil:false|4:0:0:nil:false|");
              EXPECT_EQ(Global(host, "first"), MakePlankRef(*e.handlers[0]));
              // The heights of a covered edge are compared with the ends of the plank's frame, not
              // with the edge's corners. Both sides are formatted to four decimals so that the
              // texts can be compared.
              const CFramePlankFrame frame = CFramePlankBody(e.handlers[0]).frame;
              char g[64];
              std::snprintf(g, sizeof g, "%.4f %.4f", frame.S.z, frame.E.z);
              EXPECT_EQ(Global(host, "g"), g) << "the plank's ends in the model";

              // The stamps of the layers: a definition's idstamp, else its id, else "?".
              const char* stamps[3] = {"OS", "core-id", "?"};
              // The layers stand in catalogue order: the first has an idstamp, the second only an
              // id, the third neither. Going through them with one host also shows that the stamp
              // of the layer before does not linger.
              for (std::size_t i = 0; i < 3; ++i) {
                host.SetElem(e.element.layers[i].get());
                EXPECT_EQ(Global(host, "gElemIdStamp"), stamps[i]) << i;
              }
              // Taking the layer away has to clear its globals as well; otherwise a script would
              // go on reading the GUID of a layer that is no longer current.
              host.SetElem(nullptr);
              EXPECT_EQ(Global(host, "gGuidElem"), "<nil>");
              EXPECT_EQ(Global(host, "gElemIdStamp"), "<nil>");
              EXPECT_EQ(host.EdgeCount(), 0u);
            }),
            NoError);
}

TEST_F(ElemLua, TheLayerAndTheStampOpenByGuidAndTheLayersParametersAreSavedWithIt) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid stamp = Place(0, {0, 5});
  API_Guid core{};
  EXPECT_EQ(Command([&] {
              HostElement e(layers, {});
              // Kept outside the command, because the second command must find the same layer
              // again after this element is gone.
              core = e.core->GetGuid();
              CFrameElemParentLua host(GetOpEnvX().Context(), &e.element);
              IFramePlankHandler* plank = GetPlankX(stamp, true);
              host.SetStampGuid(&plank->Elem(), &plank->Mask(), &plank->GetParams());
              EXPECT_EQ(Global(host, "gGuidElemStamp"), GuidText(stamp));
              // The lowered GUID shows that letter case does not matter when opening. The first
              // object is closed before the second is opened, since the host holds one open object
              // at a time.
              EXPECT_EQ(Run(host, R"(
                ac_objectopen(string.lower(gGuidElem))
                ac_objectset("iZoffFront3D", 0.25)
                ac_objectclose()
                ac_objectopen(gGuidElemStamp)
                width = ac_objectget("iWidth")
                ac_objectclose())"),
                        "");
              double width = 0;
              plank->GetParams().GetNum("iWidth", width);
              EXPECT_EQ(Number(host, "width"), width);
              EXPECT_EQ(host.GetOpenState(), CFrameElemLua::OpenState::None);
              // The second opening fails while the first is still open, and the script ends there
              // without closing it. The host has to drop the open object itself, or the next
              // script could not open anything.
              EXPECT_NE(Run(host, "ac_objectopen(gGuidElem) ac_objectopen(gGuidElem)"), "") << "no nesting";
              EXPECT_EQ(host.GetOpenState(), CFrameElemLua::OpenState::None) << "dropped after the run";
              e.element.Save();
            }),
            NoError);
  // A second command opens the layer afresh, so the value comes from the model and not from the
  // parameters changed in memory. 0.25 has an exact binary form, so it can be compared without a
  // tolerance.
  EXPECT_EQ(Command([&] {
              CFrameElem layer;
              layer.Open(GetOpEnvX().Context(), core);
              double value = 0;
              EXPECT_TRUE(layer.Params().GetNum("iZoffFront3D", value));
              EXPECT_EQ(value, 0.25) << "saved with the layer";
            }),
            NoError);
}

// A script holds planks only as "#n" or as the references the host hands out.
TEST_F(ElemLua, PlanksAreFoundByNumberOrByTheirHandOutReferenceOnly) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const std::vector<API_Guid> planks = {Place(0, {0, 5}), Place(0, {1, 5})};
  // A real plank that is not handed to HostElement, so it can be opened by GUID but is missing
  // from the layer's list.
  const API_Guid outside = Place(0, {2, 5});
  std::string stale;
  // Made in a command of its own for a plank that is also in the layer. It differs from the
  // accepted reference only in the environment it came from, so its refusal cannot be put down to
  // the plank.
  EXPECT_EQ(Command([&] { stale = MakePlankRef(*GetPlankX(planks[1], true)); }), NoError);
  EXPECT_EQ(Command([&] {
              HostElement e(layers, planks);
              CFrameElemParentLua host(GetOpEnvX().Context(), &e.element);
              const std::string refs[2] = {MakePlankRef(*e.handlers[0]), MakePlankRef(*e.handlers[1])};
              // Opening and finding are separate results: a GUID may open a plank of the model
              // that the layer does not list, and then found is null although the script succeeds.
              struct Case {
                std::string name;
                IFramePlankHandler* found;  // the layer's plank found, else null
                bool opens;                 // ac_objectopen succeeds at all
              } cases[] = {
                  {"#1", e.handlers[0], true},
                  {"#2", e.handlers[1], true},
                  {"#0", nullptr, false},
                  {"#3", nullptr, false},  // beyond the plank count
                  {"#1x", nullptr, false},
                  {"#99999999999999999999999", nullptr, false},
                  {refs[1], e.handlers[1], true},
                  {GuidText(planks[0]), e.handlers[0], true},
                  {stale, nullptr, false},  // another environment's reference
                  {"@1234567890", nullptr, false},
                  {"@0x" + std::to_string(reinterpret_cast<std::uintptr_t>(e.handlers[0])), nullptr, false},
                  {GuidText(outside), nullptr, true},  // a plank, but not the layer's
              };
              for (const Case& c : cases) {
                // When the opening fails the script stops there, so the closing call does not add
                // an error of its own.
                const std::string error = Run(host, "ac_objectopen('" + c.name + "') ac_objectclose()");
                EXPECT_EQ(error.empty(), c.opens) << c.name << ": " << error;
                // The plank found must be reset by each attempt. "#0" comes right after "#2", so a
                // result left over from the case before would show here.
                EXPECT_EQ(host.FoundPlank() != nullptr ? host.FoundPlank()->handler : nullptr, c.found) << c.name;
              }
            }),
            NoError);
}

TEST_F(ElemLua, ElementDataOfAPlankReadsAndWritesItsPlacementInTheLayer) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const std::vector<API_Guid> planks = {Place(0, {0, 5}), Place(0, {1, 5})};
  EXPECT_EQ(
      Command([&] {
        HostElement e(layers, planks);
        CFrameElemParentLua host(GetOpEnvX().Context(), &e.element);
        // Asked on the opened layer before any plank was found, the name is looked up as an
        // ordinary parameter, gives nil and raises no error.
        EXPECT_EQ(Run(host, "ac_objectopen(gGuidElem) d = type(ac_objectget('#sp_elemdata')) ac_objectclose()"), "");
        EXPECT_EQ(Global(host, "d"), "nil") << "before any plank was found: the layer's parameter of that name";
        // Reads the stud, moves and turns it with full x, y, z triples, then sends x1 and y1
        // without z1, which must leave the first move standing. The reference from the first
        // reading opens the plank again after the edit.
        EXPECT_EQ(Run(host, R"(
                ac_objectopen('#2')
                d = ac_objectget('#sp_elemdata')
                ac_objectclose()
                before = string.format('%.4f %.4f %.4f %.4f %s %d %s', d.x1, d.y1, d.x2, d.y2,
                                       tostring(math.abs(d.z1) + math.abs(d.z2) < 1e-9),
                                       d.index, tostring(d.rotangle))
                ptr = d.ptr
                -- Moved in the layer and turned on its side; a partial triple changes nothing.
                sp_request('editplank', {guid = ptr, elemdata = {x1 = 0.5, y1 = 1, z1 = 0.01, x2 = 2.5, y2 = 1, z2 = 0.01,
                                                                 rotangle = 90}})
                sp_request('editplank', {guid = ptr, elemdata = {x1 = 9, y1 = 9}})
                ac_objectopen(ptr)
                d = ac_objectget('#sp_elemdata')
                ac_objectclose()
                after = string.format('%.4f %.4f %.4f %.4f %.4f %.4f %.1f %s', d.x1, d.y1, d.x2, d.y2, d.z1, d.z2,
                                      math.abs(d.rotangle), d.typetag))"),
                  "");
        // Plank 2 was laid from (0, 2) to (2.7, 2), which gives the four coordinates. Then come
        // "true" for both z values near 0, the plank number 2 and the rotation 0.
        EXPECT_EQ(Global(host, "before"), "0.0000 2.0000 2.7000 2.0000 true 2 0") << "in the plane, its axis too";
        EXPECT_EQ(Global(host, "ptr"), MakePlankRef(*e.handlers[1]));
        // On its side the plank's line lies off its middle by half its height.
        CFrameElemPlanks::CPlank& record = e.core->Planks()->Planks()[1];
        EXPECT_NEAR(record.x1, 0.5, 1e-9);
        EXPECT_NEAR(record.x2, 2.5, 1e-9);
        EXPECT_EQ(Global(host, "after").substr(0, 7), "0.5000 ");
        // Looks for the tail of the text only: both z values at 0.01, the turn as an absolute
        // angle, and the type "core" that the catalogue gives the master layer.
        EXPECT_NE(Global(host, "after").find("0.0100 0.0100 90.0 core"), std::string::npos) << Global(host, "after");
        // The first triple is complete here, so the call is not passed over as a partial one. The
        // NaN itself has to raise the error.
        EXPECT_NE(Run(host, "sp_request('editplank', {guid = ptr, elemdata = {x1 = 0/0, y1 = 1, z1 = 0}})"), "")
            << "a NaN coordinate is refused";
      }),
      NoError);
}

TEST_F(ElemLua, ACutPlanksPiecesAreListedInTheLayer) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const std::vector<API_Guid> planks = {Place(0, {0, 5}), Place(0, {1, 5})};
  EXPECT_EQ(Command([&] {
              HostElement e(layers, planks);
              CFrameElemParentLua host(GetOpEnvX().Context(), &e.element);
              const CFrameElemGeo& geo = e.core->GetElemCoordGeo();
              // The plane across the stud (plank 2, along x at y = 2) at x = 1.
              const Vec3D at = geo.ToModel(1, 2);
              char script[512];
              // The plane's normal is the layer's x axis in the model, and pd is minus its dot
              // product with the cut point, so that pa*x + pb*y + pc*z + pd is 0 there. Seventeen
              // significant digits carry the doubles into the script unchanged.
              std::snprintf(script, sizeof script,
                            "ac_objectopen('#2') piece = sp_request('cutplank', {pa = %.17g, pb = %.17g, pc = %.17g, "
                            "pd = %.17g}) ac_objectclose()",
                            geo.xAxis.x, geo.xAxis.y, geo.xAxis.z,
                            -(geo.xAxis.x * at.x + geo.xAxis.y * at.y + geo.xAxis.z * at.z));
              ASSERT_EQ(Run(host, script), "");
              const auto& records = e.core->Planks()->Planks();
              ASSERT_EQ(records.size(), 3u) << "the second piece is listed";
              const std::string piece = Global(host, "piece");
              // The new piece goes to the end of the list and the cut plank keeps its place, so
              // the numbers the script already uses still name the same planks.
              EXPECT_EQ(MakePlankRef(*records[2].handler), piece);
              KlgeoBox boxes[2];
              records[1].outline.GetVertexBounds(boxes[0]);
              records[2].outline.GetVertexBounds(boxes[1]);
              // The stud runs over x 0..2.7 and is cut at 1, which leaves 1 on the old plank and
              // 2.7 - 1 = 1.7 on the piece. An old record that was not refreshed would still show
              // 2.7.
              EXPECT_NEAR(boxes[0].xMax - boxes[0].xMin, 1, 1e-6) << "the cut plank's record follows it";
              EXPECT_NEAR(boxes[1].xMax - boxes[1].xMin, 1.7, 1e-6) << "the piece's record";
              EXPECT_TRUE(records[2].hasOutline);
            }),
            NoError);
}

TEST_F(ElemLua, ScriptsFromXmlTakeSharedPiecesById) {
  const XMLItem& root = ElemTypes().Root();
  // A case holds either a value or an error text in expect. "lib2", for one, is the result of
  // lib(), 'lib', joined with the number 2 that the second shared script puts into other.
  struct Case {
    const char* what;
    const char* node;
    const char* expect;  // the value of `order`, or the error's start
  } cases[] = {
      {"own text first, then the refs in order", R"(<s currpre="1" ref="lib" ref1="other">order = 'own'</s>)", "own"},
      {"refs first, own text last", R"(<s ref="lib" ref1="other">order = lib() .. other</s>)", "lib2"},
      {"ref1 without ref reads none", R"(<s ref1="lib">order = tostring(lib)</s>)", "nil"},
      {"an id is compared, not formatted into a query", R"(<s ref="a'b]">order = quoted</s>)", "1"},
      {"a value with / is a catalogue path", R"(<s ref="elem/settings/scripts/script">order = lib()</s>)", "lib"},
      {"a missing id", R"(<s ref="nope">order = 1</s>)", "Path elem/settings/scripts/script[@id='nope'] is missing."},
      {"a missing path", R"(<s ref="elem/none">order = 1</s>)", "Path elem/none is missing."},
      {"a failing script", R"(<s>error('bad')</s>)", "CFrameElemLua::RunFromXml failed:\n"},
  };
  for (const Case& c : cases) {
    // A new host for each case, because shared scripts define globals. With a common host, lib
    // would still be there from an earlier case and the one that expects nil would fail.
    CFrameElemLua host(Settings().Services());
    const XMLItem node = XMLItem::Parse(c.node);
    std::string result;
    // A missing piece and a script that fails both arrive as an XMLException, so its text takes
    // the place of the result and goes through the same comparison.
    try {
      host.RunFromXml(node);
      result = Global(host, "order");
    } catch (const XMLException& e) {
      result = e.what();
    }
    // Only the start is compared, since a script error goes on with Lua's own message after the
    // fixed first line.
    EXPECT_EQ(result.substr(0, std::strlen(c.expect)), c.expect) << c.what << ": " << result;
  }
  ASSERT_FALSE(root.IsEmpty());

  // The script of a project's own type runs only in a restricted host.
  const XMLItem script = ElemTypes().FindElemTypeXml("P1").GetChildByName("script");
  ASSERT_FALSE(script.IsEmpty());
  CFrameElemLua standard(Settings().Services());
  try {
    standard.RunFromXml(script);
    ADD_FAILURE() << "a project's type ran in a Standard host";
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("\"P1\""), std::string::npos) << e.what();
  }
  // The refusal has to come before the script runs, not after: its global must not exist.
  EXPECT_EQ(Global(standard, "projectscript"), "<nil>");
  // The same node runs once the host is limited to the Embedded libraries, so it was the kind of
  // host and not the script that caused the refusal.
  CFrameElemLua embedded(Settings().Services(), nullptr, ScriptLibraries::Embedded);
  embedded.RunFromXml(script);
  EXPECT_EQ(Number(embedded, "projectscript"), 1);
}

// A layer with a hole: the outer contour (edges 1-4) and the hole's (5-8).
TEST_F(ElemLua, HasEdgeXSweepsAnEdgeToTheEdgesBox) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  EXPECT_EQ(Command([&] {
              HostElement e(layers, {});
              CFrameElemGeo& geo = e.core->ModelGeoForEdit();
              // The wall's plane: x 0..4 along it, y 0..2.7 up; a hole x 1..2, y 1..2.
              CklgeoPoly poly;
              for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 2.7}, {0.0, 2.7}}) poly.AddPoint(x, y);
              poly.CloseContour();
              // The hole's corners run the opposite way round to the outer contour's: (1, 1), (1,
              // 2), (2, 2) is clockwise, while (0, 0), (4, 0), (4, 2.7) is counter-clockwise.
              for (auto [x, y] : {std::pair{1.0, 1.0}, {1.0, 2.0}, {2.0, 2.0}, {2.0, 1.0}}) poly.AddPoint(x, y);
              poly.CloseContour();
              ASSERT_TRUE(poly.Finish());
              geo.outline.assign(1, poly);
              // Made after the outline is replaced, so that its edges are the four outer ones and
              // the four of the hole rather than those of the plain rectangle.
              CFrameElemLua host(GetOpEnvX().Context(), e.core);
              ASSERT_EQ(host.EdgeCount(), 8u);
              // Which edge runs where, and the answers for both directions across it.
              std::vector<std::string> rows;
              for (std::size_t n = 1; n <= 8; ++n) {
                const SEdge* edge = host.EdgeAt(n);
                // Turning the edge's vector (ex, ey) to the right gives (ey, -ex): an edge from
                // (0, 0) to (4, 0) gives (0, -4). The negated pair is the other side, so no
                // winding has to be assumed here.
                const double dx = edge->y2 - edge->y1, dy = -(edge->x2 - edge->x1);  // to its right
                char script[160];
                std::snprintf(script, sizeof script,
                              "r = tostring(sp_hasedgex(%zu, %g, %g)) .. tostring(sp_hasedgex(%zu, %g, %g))", n, dx, dy,
                              n, -dx, -dy);
                ASSERT_EQ(Run(host, script), "");
                rows.push_back(Global(host, "r"));
              }
              // Every outer edge sees the hole one way and nothing the other way (it is
              // the outermost); every hole edge sees the opposite outer edge both ways
              // only through the hole's far side or the outline.
              int outerHits = 0;
              for (std::size_t i = 0; i < 4; ++i) {
                // Either order is accepted, because which side is the inner one depends on the way
                // the contour runs. Two hits or none would be wrong: from the bottom edge, a sweep
                // up meets the hole and the top edge, a sweep down meets nothing.
                EXPECT_TRUE(rows[i] == "truefalse" || rows[i] == "falsetrue") << i << rows[i];
                outerHits += rows[i] == "truefalse" || rows[i] == "falsetrue";
              }
              EXPECT_EQ(outerHits, 4);
              // From the hole's lower edge at y = 1 a sweep up meets its upper edge at y = 2, and
              // a sweep down meets the outline at y = 0; the other three edges have a neighbour on
              // both sides in the same way.
              for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(rows[i], "truetrue") << i;

              // Indexes 1 to 8 exist, so 0 and 9 are the nearest outside. 0/0 and 1/0 are numbers
              // to Lua and pass a type check, so they must be refused before they are turned into
              // an integer index.
              struct Bad {
                const char* call;
                const char* error;
              } bad[] = {
                  {"sp_hasedgex(1, 0)", "sp_hasedgex params missing"},
                  {"sp_hasedgex(0, 0, 1)", "sp_hasedgex: bad edge index"},
                  {"sp_hasedgex(9, 0, 1)", "sp_hasedgex: bad edge index"},
                  {"sp_hasedgex(0/0, 0, 1)", "sp_hasedgex: bad edge index"},
                  {"sp_hasedgex(1/0, 0, 1)", "sp_hasedgex: bad edge index"},
                  {"sp_hasedgex(-1/0, 0, 1)", "sp_hasedgex: bad edge index"},
                  {"sp_hasedgex(1, 0/0, 1)", "sp_hasedgex: bad direction"},
                  {"sp_hasedgex('x', 0, 1)", "sp_hasedgex: parameter 1 is no number"},
              };
              for (const Bad& b : bad) {
                const std::string error = Run(host, b.call);
                EXPECT_NE(error.find(b.error), std::string::npos) << b.call << ": " << error;
              }
              // A zero direction is valid input with the answer false, unlike the NaN direction
              // above, which is an error.
              EXPECT_EQ(Run(host, "r = tostring(sp_hasedgex(1, 0, 0))"), "");
              EXPECT_EQ(Global(host, "r"), "false") << "no direction sweeps nothing";
            }),
            NoError);
}

TEST_F(ElemLua, TheParentHostOpensAndClosesAnElement) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid plank = Place(0, {0, 5});
  EXPECT_EQ(Command([&] {
              // Made without an element, the host has no current layer until a script opens one.
              CFrameElemParentLua host(GetOpEnvX().Context());
              EXPECT_EQ(host.Layer(), nullptr);
              // The last two are well-formed GUIDs, one of a plank that is no layer and one that
              // names nothing in the model. Both give the same error, which differs from that for
              // text that is no GUID.
              struct Bad {
                std::string args;
                const char* error;
              } bad[] = {
                  {"", "OpenParent: missing guid"},
                  {"'x'", "OpenParent: bad guid"},
                  {"'" + GuidText(plank) + "'", "OpenParent: opening parent failed"},
                  {"'" + GuidText(GS::Guid::Generate()) + "'", "OpenParent: opening parent failed"},
              };
              for (const Bad& b : bad) {
                const std::string error =
                    Run(host, "sp_request('elem_openparent'" + (b.args.empty() ? "" : ", " + b.args) + ")");
                EXPECT_NE(error.find(b.error), std::string::npos) << b.args << ": " << error;
              }
              // Opened through the inner layer, yet the table describes the whole element, with
              // the layers in order from the outer one.
              EXPECT_EQ(Run(host, "t = sp_request('elem_openparent', '" + GuidText(layers[2]) + R"(')
                s = string.format('%s %.4f %d', t.id, t.thickness, #t.tblelems)
                for i, l in ipairs(t.tblelems) do
                  s = s .. string.format(' %s:%s:%.3f:%.3f', l.id, l.type, l.zoff, l.thickness)
                end
                guid = t.guid)"),
                        "");
              // Each offset is the sum of the thicknesses before it: 0, then 0.012, then 0.012 +
              // 0.145 = 0.157. With the last 0.013 the total is 0.170.
              EXPECT_EQ(Global(host, "s"),
                        "W3 0.1700 3 L-OUT:outer:0.000:0.012 L-CORE:core:0.012:0.145 L-IN:inner:0.157:0.013");
              EXPECT_EQ(host.OwnParent().layers.size(), 3u);
              // The GUID handed out is the master layer's, not that of the layer the script opened
              // the element with.
              EXPECT_EQ(Global(host, "guid"), GuidText(host.OwnParent().GetMasterElem()->GetGuid()));
              EXPECT_EQ(Run(host, "sp_request('elem_closeparent')"), "");
              EXPECT_TRUE(host.OwnParent().layers.empty());
            }),
            NoError);
}

// A script that opens an element, saves it with elem_closeparent(1) and then fails
// fails its command: nothing of the save is left in the model.
TEST_F(ElemLua, ASaveInAFailingScriptFailsItsCommandWhole) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  // The second round runs the same script without the late error. It shows that the save does
  // change the stamp when the command succeeds, so an unchanged stamp in the first round means
  // something.
  for (bool fails : {true, false}) {
    const UInt64 changes = Host().CallCount(HostAPI::Slot::HostElementChange);
    const auto stamp = Record(layers[0]).header.modiStamp;
    const GSErrCode result = Command([&] {
      CFrameElemParentLua host(GetOpEnvX().Context());
      const std::string script = "sp_request('elem_openparent', '" + GuidText(layers[0]) +
                                 "') sp_request('elem_closeparent', 1)" + (fails ? " error('late')" : "");
      const std::string error = Run(host, script);
      // Run gives the script's error back as text and does not throw, so without this the command
      // would end normally and keep the save.
      if (!error.empty()) throw std::runtime_error(error);
    });
    EXPECT_EQ(result != NoError, fails);
    // Checked in both rounds: in the failing one it proves that the layers had been written before
    // the error came, so there was something to take back.
    EXPECT_GT(Host().CallCount(HostAPI::Slot::HostElementChange), changes) << "the layers were saved";
    EXPECT_EQ(Record(layers[0]).header.modiStamp == stamp, fails) << "a failed command leaves no change";
  }
}

// elemlib of the data folder's catalogue over a layer with a window (a hole) and a
// door (a notch through the bottom): the free lower and upper edges, the hole's
// edges and box, and the sp_hasedgex wrapper.
TEST_F(ElemLua, TheCataloguesElemlibFindsFreeEdgesAndHoles) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  // Replaces the small catalogue from SetUp, so that elemlib and the type EW-195 come from the
  // shipped data.
  WriteCatalogue(text);
  const std::vector<API_Guid> layers = MakeElement("EW-195", {0, 0, 0}, {1, 0, 0}, 5, 2.7);
  EXPECT_EQ(
      Command([&] {
        HostElement e(layers, {});
        // The wall's plane (x along it, y up): a 5 x 2.7 layer with a door notch x 2..3
        // up to 2.1 and a window hole x 3.5..4.5 at 0.9..2.1; the element's y axis up
        // (its x runs back along the wall).
        e.core->Params().SetNum("iRotY", 1.5707963267948966);
        CklgeoPoly poly;
        // The pairs are written height first and swapped when added: {2.1, 2.0} is the corner of
        // the door's head 2.0 along the wall and 2.1 up.
        for (auto [x, y] :
             {std::pair{0.0, 0.0}, {0.0, 2.0}, {2.1, 2.0}, {2.1, 3.0}, {0.0, 3.0}, {0.0, 5.0}, {2.7, 5.0}, {2.7, 0.0}})
          poly.AddPoint(y, x);  // plane coordinates: x along the wall, y up
        poly.CloseContour();
        for (auto [x, y] : {std::pair{0.9, 3.5}, {2.1, 3.5}, {2.1, 4.5}, {0.9, 4.5}}) poly.AddPoint(y, x);
        poly.CloseContour();
        ASSERT_TRUE(poly.Finish());
        e.core->ModelGeoForEdit().outline.assign(1, poly);
        CFrameElemLua host(GetOpEnvX().Context(), e.core);
        // rows writes an edge from its smaller to its larger coordinates and sorts the list, so
        // neither the direction of an edge nor the order in which elemlib returns them affects the
        // texts.
        const XMLItem node = XMLItem::Parse(R"(<script ref="elemlib">
                local function rows(list)
                  local t = {}
                  for _, e in ipairs(list) do
                    t[#t + 1] = string.format('%.1f,%.1f-%.1f,%.1f', math.min(e.x1, e.x2), math.min(e.y1, e.y2),
                                              math.max(e.x1, e.x2), math.max(e.y1, e.y2))
                  end
                  table.sort(t)
                  return table.concat(t, ' ')
                end
                bottom = rows(elemlib.freebottomedges())
                top = rows(elemlib.freetopedges())
                holes = elemlib.holecount()
                box = string.format('%.1f %.1f %.1f %.1f', elemlib.holebox(1))
                hole = #elemlib.holeedges(1)
                none = tostring(elemlib.holebox(2))
                wrapped = tostring(elemlib.hasedgex(gtblEdges[1], 1, 0) == sp_hasedgex(1, 1, 0))
              </script>)");
        host.RunFromXml(node);
        // The window's edges are left out: its sill and head belong to the hole and not to the
        // outer contour. The door's head is in, because the notch makes it part of that contour.
        EXPECT_EQ(Global(host, "bottom"), "0.0,0.0-2.0,0.0 2.0,2.1-3.0,2.1 3.0,0.0-5.0,0.0")
            << "the bottom beside the door and the door's head";
        EXPECT_EQ(Global(host, "top"), "0.0,2.7-5.0,2.7");
        EXPECT_EQ(Global(host, "holes"), "1");
        EXPECT_EQ(Global(host, "hole"), "4");
        // The element's x runs back along the 5 m wall, so the window at 3.5..4.5 is found at 5 -
        // 4.5 = 0.5 to 5 - 3.5 = 1.5. The door at 2..3 lies in the middle and keeps its numbers.
        EXPECT_EQ(Global(host, "box"), "0.5 0.9 1.5 2.1");
        EXPECT_EQ(Global(host, "none"), "nil");
        // The wrapper takes the edge's table where sp_hasedgex takes its number; for edge 1 and
        // the same direction both have to give the same answer.
        EXPECT_EQ(Global(host, "wrapped"), "true");
      }),
      NoError);
}

}  // namespace
