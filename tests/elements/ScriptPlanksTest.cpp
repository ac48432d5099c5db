// Planks an element script asks for: gtblCreate's entries and their fields, the
// outline clip and end fitting, settings planks by reference, the XML fields,
// postlua scripts and their nesting, gxmlOperations, and a regeneration with script
// planks under the host-call sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemScriptPlanks.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/RegenerateElements.hpp"
#include "GSRoot/Guid.hpp"
#include "Operations/Install.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

// A quarter turn in radians, written to iRotY in Run before the layer's geometry is first asked
// for.
constexpr double kHalfPi = 1.5707963267948966;

// A one-layer wall type; a framed one whose script rule lays a nogging between
// neighbouring studs (a copy of the left stud, cut by the outline) with a postlua
// script marking each; the script the nesting test calls again and again.
constexpr const char* kTypes = R"(<sparvik><elem>
<settings><scripts>
<script id="again"><![CDATA[
gtblCreate = {{group = "n", x1 = 0.1 + 0.2 * gnPlanks, y1 = 0.2, x2 = 0.1 + 0.2 * gnPlanks, y2 = 2.5,
               postlua = '<script ref="again"/>'}}
sp_request("elem_createplanks")
]]></script>
</scripts></settings>
<elemtypes>
<elemtype id="S-WALL"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="S-FRAME"><layers><layer thickness="0.145">
  <planks group="stud" axis="y" skipaxis="1" spacing="0.6"><material id="C24-45x145"/></planks>
  <script><![CDATA[
local studs = {}
for n = 1, gnPlanks do
  ac_objectopen("#" .. n)
  local d = ac_objectget("#sp_elemdata")
  ac_objectclose()
  studs[#studs + 1] = d
end
table.sort(studs, function(a, b) return a.x1 < b.x1 end)
gtblCreate = {}
for i = 1, #studs - 1 do
  gtblCreate[#gtblCreate + 1] = {group = "nogging", x1 = studs[i].bx2, y1 = 1.2, x2 = studs[i + 1].bx1, y2 = 1.2,
                                 guidsettings = studs[i].ptr,
                                 postlua = '<script>ac_objectopen("#" .. gnPlanks) ac_objectset("iElemModule", "P") ac_objectclose()</script>'}
end
]]></script>
</layer></layers></elemtype>
</elemtypes></elem></sparvik>)";

// Fixture for script planks. Run lays a fresh S-WALL, executes one script against it and hands the
// result to a check callback; Live and Param read that result, and Shape replaces the wall's
// outline from a setup callback. Callbacks run inside the open command, so whatever a test needs
// later must be copied out into its own variables.
struct ScriptPlanks : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallOperations();
    // The types and the shared "again" script have to be in the catalogue before a test calls
    // MakeElement with S-WALL or S-FRAME.
    WriteCatalogue(kTypes);
  }
  using Setup = std::function<void(CFrameElem&)>;
  using Check = std::function<void(CFrameElem&, CFrameLayerPlanks&)>;

  // Runs the script in a host on a new 4 x 2.7 wall (element x along it, y up; setup
  // may reshape it), then its creation table, in one command; check sees the layer
  // afterwards, also when the run failed. What the run threw, empty when nothing.
  std::string Run(const std::string& script, const Setup& setup = nullptr, const Check& check = nullptr,
                  ScriptLibraries libraries = ScriptLibraries::Standard) {
    // Every call makes its own element, so planks of an earlier Run in the same test are not in
    // this layer's list.
    const std::vector<API_Guid> layers = MakeElement("S-WALL");
    std::string thrown;
    // An ASSERT inside this lambda leaves only the lambda, not the test. Run then still returns,
    // with an empty text if nothing was thrown.
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameElem& layer = *element.layers[0];
                // The rotation is set first, so that the geometry opened on the next line, and a
                // setup that reshapes it, already belong to the turned layer.
                layer.Params().SetNum("iRotY", kHalfPi);
                layer.ModelGeoForEdit();
                if (setup) setup(layer);
                // Constructed after setup, so the maker starts from the reshaped layer, and
                // outside the try, so that its list is still there for check when the script
                // throws.
                CFrameLayerPlanks maker(layer);
                // Exceptions are caught inside the command. A failing script therefore doesn't
                // unwind through Command, which is expected to return NoError either way, and the
                // planks made before the failure can still be counted.
                try {
                  CFrameElemLua host(layer.Ctx(), &layer, libraries);
                  host.RunFromXml(XMLItem::Parse(("<script><![CDATA[" + script + "]]></script>").c_str()));
                  // Handles the table the script leaves behind at its end. Planks the script
                  // requested itself through elem_createplanks were already made during
                  // RunFromXml, which is why such scripts replace gtblCreate or set it to nil
                  // afterwards.
                  host.CreatePlanksFromScript(maker, 0);
                } catch (const std::exception& e) {
                  thrown = e.what();
                }
                // The host is gone by now, since it lives in the try block; only the layer and the
                // maker are left to look at.
                if (check) check(layer, maker);
              }),
              NoError);
    return thrown;
  }
  // Planks not marked for deletion, in list order, optionally of one group. The pointers lead into
  // the maker's own list, so they are good only inside check and only until the list changes.
  static std::vector<const PlankRec*> Live(CFrameLayerPlanks& maker, const char* group = nullptr) {
    std::vector<const PlankRec*> out;
    for (const PlankRec& r : maker.List().Planks())
      if (r.handler->DeleteState() == kDeleteNone && (group == nullptr || r.group == group)) out.push_back(&r);
    return out;
  }
  // Starts from 0, so a parameter that GetNum leaves unset reads as 0 and can't be told from a
  // stored 0.
  static double Param(const PlankRec& r, const char* name) {
    double v = 0;
    r.handler->GetParams().GetNum(name, v);
    return v;
  }
  // Builds one polygon from several contours, the outer one first and holes after it. CloseContour
  // ends each contour, so the first point is not repeated at the end.
  static void Shape(CFrameElem& layer, const std::vector<std::vector<std::pair<double, double>>>& contours) {
    CklgeoPoly p;
    for (const auto& contour : contours) {
      for (const auto& [x, y] : contour) p.AddPoint(x, y);
      p.CloseContour();
    }
    // Checked before the layer is touched: if the polygon can't be finished, the old outline stays
    // in place.
    ASSERT_TRUE(p.Finish());
    CFrameElemGeo& geo = layer.ModelGeoForEdit();
    // The new polygon must be the only one, as the tests read the wall's shape from outline[0].
    geo.outline.clear();
    geo.outline.push_back(p);
  }
};

// --- entries and their fields -------------------------------------------------------------

TEST_F(ScriptPlanks, EntriesMakePlanksAndFailNamingTheEntry) {
  // One row per script. The planks column is checked for failing scripts too, which pins down that
  // entries before the bad one keep their planks while the bad one makes none.
  struct Case {
    const char* name;
    const char* script;
    const char* error;    // part of the text thrown; empty: none
    std::size_t planks;   // live planks afterwards
  };
  const Case cases[] = {
      {"no table at all", "gtblCreate = nil", "", 0},
      {"two entries", "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5}, {x1 = 2, y1 = 0.2, x2 = 2, y2 = 2.5}}",
       "", 2},
      {"a value not a table keeps what came before",
       "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5}, 7, {x1 = 2, y1 = 0.2, x2 = 2, y2 = 2.5}}",
       "gtblCreate[i] is not a table", 1},
      {"no coordinate yet", "gtblCreate = {{x1 = 0.5, x2 = 0.5, y2 = 2.5}}", "gtblCreate[1]: y1 is missing", 0},
      {"a NaN", "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 0/0}}", "gtblCreate[1]: y2 is not a finite number",
       0},
      {"an infinite offset in the second entry",
       "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5}, {x1 = 2, zoff = 1/0}}",
       "gtblCreate[2]: zoff is not a finite number", 1},
      {"an infinite thickness", "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, thickness = -1/0}}",
       "gtblCreate[1]: thickness is not a finite number", 0},
      {"a named entry", "gtblCreate = {stud = {x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 1e300}}",
       "gtblCreate[stud]: y2 is out of range", 0},
      {"a short line makes nothing", "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 0.21}}", "", 0},
  };
  for (const Case& c : cases) {
    std::size_t live = 0;
    const std::string error = Run(c.script, nullptr, [&](CFrameElem&, CFrameLayerPlanks& maker) {
      live = Live(maker).size();
    });
    // An empty expectation demands that nothing at all was thrown; any other text need only occur
    // somewhere in the message.
    if (c.error[0] == '\0')
      EXPECT_EQ(error, "") << c.name;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << "\n  gave: " << error;
    EXPECT_EQ(live, c.planks) << c.name;
  }
}

// The second entry gives only x1 and x2, so it takes y1 = 0.2 and y2 = 2.5 from the first. The
// material id and fixlen are left out as well, but those must fall back to their defaults instead
// of being inherited.
TEST_F(ScriptPlanks, ACoordinateAnEntryLacksIsTheOneBeforeAndNothingElseCarriesOver) {
  Run("gtblCreate = {{group = 'a', x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, id = 'C24-45x145', fixlen = 3},"
      "              {group = 'b', x1 = 2, x2 = 2}}",
      nullptr, [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto a = Live(maker, "a");
        const auto b = Live(maker, "b");
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(b[0]->y1, 0.2, 1e-6);
        EXPECT_NEAR(b[0]->y2, 2.5, 1e-6);
        EXPECT_NEAR(b[0]->x1, 2, 1e-6);
        EXPECT_NEAR(Param(*a[0], "iHeight"), 0.145, 1e-9) << "the material of the first";
        // The default height itself is not fixed here, only that it differs from the 0.145 of the
        // first entry's material.
        EXPECT_GT(std::fabs(Param(*b[0], "iHeight") - 0.145), 1e-6) << "not carried to the second";
        EXPECT_NEAR(Param(*a[0], "iMatFixLen"), 3, 1e-9);
        EXPECT_EQ(Param(*b[0], "iMatFixLen"), 0);
      });
}

// The three lines run from x = 3 to x = 1 at different heights and all ask for mayturn. Only the
// one with a known id may come out with x1 below x2.
TEST_F(ScriptPlanks, MayturnNeedsAMaterialAndThicknessSetsTheWidthWithoutOne) {
  // An entry running from right to left: turned only when its material is found.
  Run("gtblCreate = {{group = 'plain', x1 = 3, y1 = 0.5, x2 = 1, y2 = 0.5, mayturn = 1, thickness = 0.07},"
      "              {group = 'mat', x1 = 3, y1 = 1.5, x2 = 1, y2 = 1.5, mayturn = 1, id = 'C24-45x95'},"
      "              {group = 'unknown', x1 = 3, y1 = 2.2, x2 = 1, y2 = 2.2, mayturn = 1, id = 'nothing'}}",
      nullptr, [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto plain = Live(maker, "plain");
        const auto mat = Live(maker, "mat");
        const auto unknown = Live(maker, "unknown");
        ASSERT_EQ(plain.size(), 1u);
        ASSERT_EQ(mat.size(), 1u);
        ASSERT_EQ(unknown.size(), 1u);
        EXPECT_GT(plain[0]->x1, plain[0]->x2) << "kept as given";
        EXPECT_LT(mat[0]->x1, mat[0]->x2) << "turned";
        EXPECT_GT(unknown[0]->x1, unknown[0]->x2) << "an id the file lacks is no material";
        // Without a material the entry's thickness ends up in iWidth, while the 45x95 material
        // brings its own 0.045.
        EXPECT_NEAR(Param(*plain[0], "iWidth"), 0.07, 1e-9);
        EXPECT_NEAR(Param(*mat[0], "iWidth"), 0.045, 1e-9);
      });
}

// --- the outline --------------------------------------------------------------------------

TEST_F(ScriptPlanks, ExtendToElemCutsTheLineByTheOutline) {
  // The hole lies at 2..3 in element x (element x runs the other way round).
  const auto window = [](CFrameElem& layer) {
    // The contour puts the hole at x = 1..2. With x reversed on a wall 4 long, that becomes 4 - 2
    // = 2 to 4 - 1 = 3. The hole's points run clockwise, against the outer contour.
    Shape(layer, {{{0, 0}, {4, 0}, {4, 2.7}, {0, 2.7}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}});
  };
  struct Case {
    const char* name;
    const char* entry;
    std::vector<std::pair<double, double>> spans;  // x ranges of the planks made, in order
  };
  // At y = 1.5 the given 1.5..3 first grows to 0..4 and then loses the hole's 2..3, leaving 0..2
  // and 3..4. At y = 0.5 the line passes below the hole, which starts at y = 1, so it stays whole.
  // At y = 3 it lies above the 2.7 high wall, and nothing is made, without an error.
  const Case cases[] = {
      {"as given", "x1 = 1.5, y1 = 1.5, x2 = 3, y2 = 1.5", {{1.5, 3}}},
      {"across the hole, extended to the outline", "x1 = 1.5, y1 = 1.5, x2 = 3, y2 = 1.5, extendtoelem = 1",
       {{0, 2}, {3, 4}}},
      {"beside the hole", "x1 = 2.5, y1 = 0.5, x2 = 3, y2 = 0.5, extendtoelem = 1", {{0, 4}}},
      {"wholly outside", "x1 = 1, y1 = 3, x2 = 3, y2 = 3, extendtoelem = 1", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<double, double>> spans;
    const std::string error = Run(std::string("gtblCreate = {{") + c.entry + "}}", window,
                                  [&](CFrameElem&, CFrameLayerPlanks& maker) {
                                    // Only the range covered matters, not the direction a plank
                                    // runs in, so each span is stored with its lower end first.
                                    // The order of the spans does count.
                                    for (const PlankRec* r : Live(maker))
                                      spans.emplace_back(std::min(r->x1, r->x2), std::max(r->x1, r->x2));
                                  });
    EXPECT_EQ(error, "") << c.name;
    // Stops here on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(spans.size(), c.spans.size()) << c.name;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_NEAR(spans[i].first, c.spans[i].first, 1e-6) << c.name;
      EXPECT_NEAR(spans[i].second, c.spans[i].second, 1e-6) << c.name;
    }
  }
}

// Runs the same short stud with both modes and measures how far its top corners lie from the
// sloping edge. The edge rises 0.3 over 4, or 0.075 per unit. A square end 0.045 wide therefore
// spans 0.0034 of height and at least one corner misses by 0.0017 or more, well above the 1e-3
// asked for.
TEST_F(ScriptPlanks, ExtendToElemTwoFitsThePlankEndsToTheOutlineEdges) {
  // A sloping top edge. A stud across the wall at x = 2 is cut to it with 2 and ends
  // square with 1.
  const auto sloped = [](CFrameElem& layer) { Shape(layer, {{{0, 0}, {4, 0}, {4, 3}, {0, 2.7}}}); };
  for (const int mode : {1, 2}) {
    double worst = 0;
    Run("gtblCreate = {{x1 = 2, y1 = 0.5, x2 = 2, y2 = 1, extendtoelem = " + std::to_string(mode) + "}}", sloped,
        [&](CFrameElem& layer, CFrameLayerPlanks& maker) {
          const auto planks = Live(maker);
          ASSERT_EQ(planks.size(), 1u);
          // The footprint's corners on the layer plane: each on the bottom edge or on the slope.
          std::vector<Seg2D> edges;
          planks[0]->outline.GetEdgeSegments(edges, true, true, nullptr, nullptr, false);
          ASSERT_FALSE(edges.empty());
          std::vector<Seg2D> outline;
          // Taken in element coordinates, the same as the plank's footprint. The points passed to
          // Shape would slope the wrong way, since element x is reversed.
          layer.GetElemCoordGeo().outline[0].GetEdgeSegments(outline, true, true, nullptr, nullptr, false);
          const Seg2D* slope = nullptr;
          // Only the top edge has both ends above 2; the upright sides each have an end at y = 0.
          for (const Seg2D& e : outline)
            if (e.y1 > 2 && e.y2 > 2) slope = &e;
          ASSERT_NE(slope, nullptr);
          // The division is sound because the chosen edge spans the wall's full length and is
          // never upright.
          const double rise = (slope->y2 - slope->y1) / (slope->x2 - slope->x1);
          // The stud was given from y = 0.5 to 1 and is extended both ways, so corners above 1
          // belong to its top end. Looking at the start point of each edge visits every corner of
          // the closed footprint.
          for (const Seg2D& e : edges)
            if (e.y1 > 1) worst = std::max(worst, std::fabs(e.y1 - (slope->y1 + rise * (e.x1 - slope->x1))));
        });
    if (mode == 2)
      EXPECT_LT(worst, 1e-4) << "the top end follows the slope";
    else
      EXPECT_GT(worst, 1e-3) << "a square end";
  }
}

// --- settings planks ------------------------------------------------------------------------

TEST_F(ScriptPlanks, ASettingsPlankIsOnlyALivePlankOfThisEnvironment) {
  // A first command lays a 45x145 stud and keeps its "@" reference and its GUID.
  std::string ref, guid;
  Run("gtblCreate = {{group = 'src', x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, id = 'C24-45x145'}}", nullptr,
      [&](CFrameElem& layer, CFrameLayerPlanks& maker) {
        const auto src = Live(maker, "src");
        ASSERT_EQ(src.size(), 1u);
        ref = MakePlankRef(*src[0]->handler);
        // The stud has to be stored before its GUID is read, as the later runs look it up from
        // other commands.
        SaveChangedPlanks(GetOpEnvX().Context(), layer);
        guid = GS::Guid(src[0]->handler->Guid()).ToString();
      });
  // Needed although the lambda has its own asserts, because those end only the lambda. With empty
  // texts the cases below would test something else.
  ASSERT_FALSE(ref.empty());
  ASSERT_FALSE(guid.empty());
  // settings is pasted into the script unquoted, so ptr stands for the Lua variable and literal
  // texts bring their own quotes.
  struct Case {
    const char* name;
    std::string settings;  // a Lua expression
    bool copied;
  };
  const std::vector<Case> cases = {
      {"this environment's handle", "ptr", true},
      {"its GUID text", "'" + guid + "'", true},
      {"an earlier environment's handle", "'" + ref + "'", false},
      {"a forged handle", "'@99999999999'", false},
      {"a handle that is no number", "'@12x'", false},
      {"no plank at all", "'nothing'", false},
  };
  // Both possible sources, the script's own plank and the stud of the first run, are 45x145. A
  // height of 0.145 thus means copied, whichever of them was named. The copy entry has no id, so
  // that height can't come from a material of its own.
  for (const Case& c : cases) {
    // The script lays its own 45x145 plank first and reads its reference back.
    const std::string script =
        "gtblCreate = {{group = 'own', x1 = 3.5, y1 = 0.2, x2 = 3.5, y2 = 2.5, id = 'C24-45x145'}}\n"
        "sp_request('elem_createplanks')\n"
        "sp_request('elem_getpoly')\n"
        "ac_objectopen('#' .. gnPlanks)\n"
        "ptr = ac_objectget('#sp_elemdata').ptr\n"
        "ac_objectclose()\n"
        "gtblCreate = {{group = 'copy', x1 = 2, y1 = 0.2, x2 = 2, y2 = 2.5, guidsettings = " +
        c.settings + "}}";
    double height = -1;
    EXPECT_EQ(Run(script, nullptr,
                  [&](CFrameElem&, CFrameLayerPlanks& maker) {
                    const auto copy = Live(maker, "copy");
                    ASSERT_EQ(copy.size(), 1u) << c.name;
                    height = Param(*copy[0], "iHeight");
                  }),
              "")
        << c.name;
    // The plank exists in either case; only its section tells whether the settings were taken
    // over.
    if (c.copied)
      EXPECT_NEAR(height, 0.145, 1e-9) << c.name;
    else
      EXPECT_GT(std::fabs(height - 0.145), 1e-6) << c.name << ": no settings plank";
  }
}

// --- XML fields and postlua -----------------------------------------------------------------

TEST_F(ScriptPlanks, TheXmlFieldsAreAppliedAndTheirParseErrorsNameTheScript) {
  Run("gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, xmlsettings = '<s><objparam name=\"iElemModule\">M7</objparam></s>',"
      "              xmlsettingsproj = '<proj side=\"2\"/>'}}",
      nullptr, [](CFrameElem&, CFrameLayerPlanks& maker) {
        const auto planks = Live(maker);
        ASSERT_EQ(planks.size(), 1u);
        char module[32] = {};
        planks[0]->handler->GetParams().GetStr("iElemModule", module, sizeof module);
        EXPECT_STREQ(module, "M7");
        ASSERT_FALSE(planks[0]->projSettings.IsEmpty());
        EXPECT_STREQ(planks[0]->projSettings.GetAttr("side"), "2");
      });
  // The entry is otherwise valid, so the unclosed <a> is the only thing that can fail.
  for (const char* field : {"xmlsettings", "xmlsettingsproj", "postlua"}) {
    const std::string error =
        Run(std::string("gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, ") + field + " = '<a>'}}");
    EXPECT_NE(error.find("(Lua-script)"), std::string::npos) << field << "\n  gave: " << error;
  }
  // gxmlOperations is read with or without a creation table.
  for (const char* table : {"nil", "5", "{}"}) {
    // Nil, a plain number and an empty table all give no planks, yet the unclosed operations text
    // must still be parsed and reported.
    const std::string error = Run(std::string("gtblCreate = ") + table + "; gxmlOperations = '<operations>'");
    EXPECT_NE(error.find("(Lua-script)"), std::string::npos) << table << "\n  gave: " << error;
  }
}

// The plate is 0.045 thick around y = 0.0225 and so fills 0 to 0.045, exactly where the stud
// begins. The two touch, and the joint gives each of them one machining.
TEST_F(ScriptPlanks, GxmlOperationsJoinTheLayersPlanksWithOrWithoutACreationTable) {
  // A plate and a stud standing on it; the operations tenon the stud into the plate,
  // also when a second script run lists no planks of its own.
  const char* operations =
      "gxmlOperations = [[<operations><jointo target=\"stud\" operator=\"plate\">"
      "<preset type=\"mortise\" len=\"0.03\" bordertop=\"0.02\" borderbot=\"0.02\" borderside=\"0.02\" "
      "tenonusewidth=\"1\" bottomwidth=\"0.045\" conntype=\"hasx\"/></jointo></operations>]]\n";
  const std::string planks =
      "gtblCreate = {{group = 'plate', x1 = 0, y1 = 0.0225, x2 = 4, y2 = 0.0225, id = 'C24-45x145'},"
      "              {group = 'stud', x1 = 2, y1 = 0.045, x2 = 2, y2 = 2.5, id = 'C24-45x145'}}\n";
  // In the separate case the planks are made by the request, before gxmlOperations is set. Setting
  // gtblCreate to nil keeps the table from being laid again at the end, so the operations must
  // find planks that are already in the layer.
  for (const bool separate : {false, true}) {
    const std::string script = separate ? planks + "sp_request('elem_createplanks')\ngtblCreate = nil\n" + operations
                                        : planks + operations;
    std::size_t studMachinings = 0, plateMachinings = 0;
    EXPECT_EQ(Run(script, nullptr,
                  [&](CFrameElem&, CFrameLayerPlanks& maker) {
                    for (const PlankRec* r : Live(maker, "stud")) studMachinings += r->handler->GetMcList().Count();
                    for (const PlankRec* r : Live(maker, "plate")) plateMachinings += r->handler->GetMcList().Count();
                  }),
              "");
    // Exactly one, so a joint applied twice would fail as well as one that was left out.
    EXPECT_EQ(studMachinings, 1u) << "the tenon, separate " << separate;
    EXPECT_EQ(plateMachinings, 1u) << "the mortise, separate " << separate;
  }
}

// The first plank's postlua marks it P1, then, as gnPlanks is 1, lays the inner plank. That one
// has no postlua and stays unmarked. The script also raises an error if it can see io, which shows
// that a postlua host gets the library set of the host that created the plank.
TEST_F(ScriptPlanks, PostluaRunsOnEachNewPlankWithTheCreatorsRestriction) {
  // The postlua host sees the new plank as its last; it may ask for planks itself.
  const char* post =
      "gtblCreate = {{x1 = 0.5, y1 = 0.2, x2 = 0.5, y2 = 2.5, postlua = [[<script>"
      "if io ~= nil then error('io is open') end "
      "ac_objectopen('#' .. gnPlanks) ac_objectset('iElemModule', 'P' .. gnPlanks) ac_objectclose() "
      "if gnPlanks == 1 then gtblCreate = {{group = 'inner', x1 = 3, y1 = 0.2, x2 = 3, y2 = 2.5}} "
      "sp_request('elem_createplanks') end</script>]]}}";
  std::vector<std::string> modules;
  EXPECT_EQ(Run(post, nullptr,
                [&](CFrameElem&, CFrameLayerPlanks& maker) {
                  for (const PlankRec* r : Live(maker)) {
                    char module[32] = {};
                    r->handler->GetParams().GetStr("iElemModule", module, sizeof module);
                    modules.push_back(r->group + ":" + module);
                  }
                },
                ScriptLibraries::Embedded),
            "");
  // The outer entry names no group, hence the empty text before the colon. The inner plank comes
  // second in the list and has no module.
  EXPECT_EQ(modules, (std::vector<std::string>{":P1", "inner:"}));
  // The same from a host with the standard libraries: the check in the script sees them.
  EXPECT_NE(Run(post).find("io is open"), std::string::npos);
}

// Each plank's postlua runs the catalogue script "again", which lays another plank with the same
// postlua, so only the limit ends the chain. The planks step by 0.2 with gnPlanks: 0.1, 0.3 and so
// on up to 0.1 + 0.2 * 7 = 1.5 for the eighth, all well within the wall of 4.
TEST_F(ScriptPlanks, PostluaScriptsAskingForPlanksNestAtMostEightDeep) {
  std::size_t made = 0;
  const std::string error = Run("gtblCreate = {{group = 'n', x1 = 0.1, y1 = 0.2, x2 = 0.1, y2 = 2.5,"
                                "              postlua = '<script ref=\"again\"/>'}}",
                                nullptr, [&](CFrameElem&, CFrameLayerPlanks& maker) { made = Live(maker).size(); });
  EXPECT_NE(error.find("nest more than 8 deep"), std::string::npos) << error;
  // The error travels up through all the nested runs, but the planks already made stay in the
  // list.
  EXPECT_EQ(made, std::size_t(kMaxScriptPlankNesting)) << "one plank per run before the refused one";
}

// --- the generation ---------------------------------------------------------------------------

TEST_F(ScriptPlanks, ARegenerationWithScriptPlanksIsAllOrNothing) {
  const std::vector<API_Guid> layers = MakeElement("S-FRAME");
  ASSERT_EQ(layers.size(), 1u);
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only, as the driver's own sweep
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true); }, options);
  // A sweep in which no call failed would have shown nothing, so at least one failure is required.
  EXPECT_GT(r.failures, 0u);
  // The clean run: the noggings are copies of their left studs, one per gap, each
  // marked by its postlua script.
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError);
  // The planks are read in a new command, from what the regeneration stored and not from objects
  // it left in memory.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameElem& layer = *element.layers[0];
              std::size_t studs = 0;
              std::vector<const PlankRec*> noggings;
              for (PlankRec& p : layer.OpenPlanks(false, true).Planks()) {
                // Brings the record's coordinates in line with the plank's body first, as the
                // sorting and the checks below depend on x1, x2 and y1.
                ASSERT_TRUE(p.UpdateFromBody(layer.GetElemCoordGeo()));
                // Studs stand upright and have equal x at both ends; anything else in this layer
                // is a nogging laid by the script.
                if (std::fabs(p.x2 - p.x1) < 1e-6)
                  ++studs;
                else
                  noggings.push_back(&p);
              }
              // Three studs mean at least two gaps, so the count below can tell one nogging per
              // gap from a single nogging.
              ASSERT_GE(studs, 3u);
              EXPECT_EQ(noggings.size(), studs - 1);
              for (const PlankRec* n : noggings) {
                EXPECT_NEAR(n->y1, 1.2, 1e-6);
                // The script gives the nogging no id, only guidsettings with the left stud's ptr,
                // so the 0.145 must come from that stud.
                EXPECT_NEAR(Param(*n, "iHeight"), 0.145, 1e-9) << "the stud's section";
                char module[32] = {};
                n->handler->GetParams().GetStr("iElemModule", module, sizeof module);
                EXPECT_STREQ(module, "P");
              }
            }),
            NoError);
}

}  // namespace
