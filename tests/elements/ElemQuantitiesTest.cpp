// The request elem_quantities as a script meets it: its argument forms and errors,
// the layer tables with and without planks and boards, "quant" below 100, the
// drawing's cut lists, and references that do not outlive their command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/Relations.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemFixture;

struct ElemQuantities : ElemFixture {
  // Runs the script in a host on the element of `layer`; its error, empty when it ran.
  static std::string Run(const API_Guid& layer, const std::string& script) {
    std::string error;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks));
                CFrameElemParentLua host(GetOpEnvX().Context(), &element);
                char text[4096] = "";
                if (!host.LoadString(false, "test", script.c_str(), text, sizeof text, true)) error = text;
              }),
              NoError);
    return error;
  }
  static std::string Text(const API_Guid& g) { return "'" + GS::Guid(g).ToString() + "'"; }
};

TEST_F(ElemQuantities, ArgumentFormsChooseTheMeasuredLayers) {
  const auto a = MakeElement("W3");
  const auto b = MakeElement("W3", {0, 5, 0});
  const std::string A1 = Text(a[1]), B0 = Text(b[0]);
  struct Case {
    std::string script;
    std::string error;  // part of the error; empty: the script runs
  };
  const std::vector<Case> cases = {
      {"local q = sp_request('elem_quantities')\n"
       "assert(#q.tblelems == 3 and q.comptype == 'W3' and q.xmlutf8:find('<elemtype id=\"W3\"'))\n"
       "assert(q.tblelems[1].elemtypeid == 'L-OUT' and q.tblelems[2].elemtype == 'core')\n"
       "assert(q.geo.x1 == nil and q.corners.left == nil and q.guidstamp == nil and q.tblguidcutlist == nil)\n"
       "assert(q.tblelems[1].tblplanks == nil and q.tblelems[1].tblboards == nil)\n"
       "assert(math.abs(q.quant.areanet - 10.8) < 1e-9 and math.abs(q.quant.areagross - 10.8) < 1e-9)\n"
       "local v = 0 for _, t in ipairs(q.tblelems) do v = v + t.elemvolume end\n"
       "assert(math.abs(v - 10.8 * 0.17) < 1e-9 and math.abs(q.quant.elemvolume - v) < 1e-12)\n"
       "assert(math.abs(q.quant.elemweight - 10.8 * 0.17 * 30) < 1e-9)",
       ""},
      {"assert(#sp_request('elem_quantities', nil, 0).tblelems == 3)", ""},
      {"assert(#sp_request('elem_quantities', " + A1 + ", 1).tblelems == 3)", ""},
      {"local q = sp_request('elem_quantities', " + A1 + ", 0)\n"
       "assert(#q.tblelems == 1 and q.tblelems[1].guid == " + A1 + ")\n"
       "assert(math.abs(q.geo.orig.y - 0.012) < 1e-9)",
       ""},
      // Another element: opened for the call, its layers measured.
      {"local q = sp_request('elem_quantities', " + B0 + ", 1)\n"
       "assert(#q.tblelems == 3 and q.tblelems[1].guid == " + B0 + ")",
       ""},
      {"local q = sp_request('elem_quantities', nil, 1, {quant = 99})\n"
       "assert(q.quant.elemweight == 0 and q.quant.elemvolume == 0 and q.tblelems[2].elemvolume == 0)\n"
       "assert(math.abs(q.tblelems[2].areanet - 10.8) < 1e-9)",
       ""},
      {"sp_request('elem_quantities', nil)", "elem_quantities: missing parameters"},
      {"sp_request('elem_quantities', 'nonsense', 1)", "Quantities: bad guid"},
      {"sp_request('elem_quantities', 5, 1)", "Quantities: bad guid"},
  };
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    const std::string error = Run(a[0], c.script);
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.script;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.script << "\n" << error;
  }
}

TEST_F(ElemQuantities, PlanksCutListsAndReferencesOfOneCommand) {
  const auto a = MakeElement("W3");
  const API_Guid plank = Place(0, {1, 0.1});
  const API_Guid frame = Place(chair, {20, 20});
  const API_Guid list3 = Place(chair, {21, 20}), list7 = Place(chair, {22, 20}), stamp = Place(chair, {23, 20});
  ASSERT_EQ(Command([&] {
              CFrameElemRelations drawing;
              drawing.OpenGuid(frame, true);
              drawing.relations.Add(3008, list7, 7);
              drawing.relations.Add(3008, list3, 3);
              drawing.relations.Add(3009, stamp);
              ASSERT_EQ(drawing.Save(true), NoError);
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.GetMasterElem()->Relations().Add(4001, frame);
              element.layers[1]->Relations().Add(kRelLayerPlank, plank);
              element.Save();
            }),
            NoError);
  std::string ptr;
  const std::string script =
      "q = sp_request('elem_quantities')\n"
      "local p = q.tblelems[2].tblplanks\n"
      "assert(#p == 1 and p[1].guid == " + Text(plank) + " and p[1].external == false)\n"
      "assert(q.guidstamp == " + Text(stamp) + ")\n"
      "assert(#q.tblguidcutlist == 2 and q.tblguidcutlist[1] == " + Text(list3) +
      " and q.tblguidcutlist[2] == " + Text(list7) + ")\n"
      "assert(q.geo.x2 > q.geo.x1 and q.geo.z2 > q.geo.z1)\n"
      // The fixture's planks are left out of the weight ("iIncludeWeight" 0).
      "assert(q.tblelems[2].plankvolume == 0 and q.tblelems[1].tblplanks == nil)\n"
      "gPtr = p[1].ptr\n"
      "assert(sp_request('elem_quantities', nil, 1, {quant = 99}).tblelems[2].tblplanks[1].ptr == gPtr)";
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0], true, nullptr, kElemOpenPlanks));
              CFrameElemParentLua host(GetOpEnvX().Context(), &element);
              char text[4096] = "";
              ASSERT_TRUE(host.LoadString(false, "test", script.c_str(), text, sizeof text, true)) << text;
              lua_getglobal(host.State(), "gPtr");
              ptr = lua_tostring(host.State(), -1);
              lua_pop(host.State(), 1);
              EXPECT_NE(FindPlankByRef(ptr), nullptr);
            }),
            NoError);
  ASSERT_EQ(ptr.front(), '@');
  // A reference kept past its command names nothing in the next one.
  ASSERT_EQ(Command([&] { EXPECT_EQ(FindPlankByRef(ptr), nullptr); }), NoError);
}

// The box is measured on the bodies the weight built for the planks it weighed and
// on the corners alone for the others: both give the same numbers, so the box with
// weights (quant 100) is the box without them (quant 99) to the last bit.
TEST_F(ElemQuantities, TheBoxIsTheSameWhetherTheWeightBuiltTheBodies) {
  std::vector<SpHost::Param> params = coretest::TimberParams({"iIncludeWeight"});
  params.push_back(SpHost::NumberParam("iIncludeWeight", HostParType::Integer, 1));
  const Int32 weighed = AddPart(std::move(params));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const auto a = MakeElement("W3", {0, 5, 0});
  const API_Guid plank = Test().Create(SpHost::MakeObject(weighed, {2.5, 5.1}, 0.7, 0.045, 0.145));
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.layers[1]->Relations().Add(kRelLayerPlank, plank);
              element.Save();
            }),
            NoError);
  const std::string script =
      "local q, r = sp_request('elem_quantities'), sp_request('elem_quantities', nil, 1, {quant = 99})\n"
      "assert(#q.tblelems[2].tblplanks == 1 and q.tblelems[2].plankvolume > 0 and r.tblelems[2].plankvolume == 0)\n"
      "for _, k in ipairs({'x1', 'x2', 'y1', 'y2', 'z1', 'z2'}) do\n"
      "  assert(q.geo[k] == r.geo[k], k .. ' ' .. q.geo[k] .. ' ~= ' .. r.geo[k])\n"
      "end\n"
      "assert(q.geo.x2 > q.geo.x1 and q.geo.z2 > q.geo.z1)";
  ASSERT_EQ(Run(a[0], script), "");
}

// A plank thinner than a body (under 0.1 mm) has no place: the box is the one the
// element has without it, not one stretched to the reference origin, and a notice
// names it.
TEST_F(ElemQuantities, APlankThatMakesNoBodyIsLeftOutOfTheBoxWithANotice) {
  const auto a = MakeElement("W3", {0, 5, 0});
  const std::string measure =
      "local q = sp_request('elem_quantities', nil, 1, {quant = 99})\n"
      "gBox = string.format('%.9f %.9f %.9f %.9f %.9f %.9f', q.geo.x1, q.geo.x2, q.geo.y1, q.geo.y2, q.geo.z1, "
      "q.geo.z2)";
  const auto box = [&] {
    std::string text;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0], true, nullptr, kElemOpenPlanks));
                CFrameElemParentLua host(GetOpEnvX().Context(), &element);
                char error[4096] = "";
                ASSERT_TRUE(host.LoadString(false, "test", measure.c_str(), error, sizeof error, true)) << error;
                lua_getglobal(host.State(), "gBox");
                text = lua_tostring(host.State(), -1);
                lua_pop(host.State(), 1);
              }),
              NoError);
    return text;
  };
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.layers[1]->Relations().Add(kRelLayerPlank, Place(0, {2.5, 5.1}));
              element.Save();
            }),
            NoError);
  const std::string before = box();
  std::vector<SpHost::Param> params = coretest::TimberParams({"iWidth"});
  params.push_back(SpHost::NumberParam("iWidth", HostParType::Length, 0.00005));
  const Int32 thinPart = AddPart(std::move(params));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const API_Guid thin = Place(thinPart, {2.5, 5.1});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.layers[1]->Relations().Add(kRelLayerPlank, thin);
              element.Save();
            }),
            NoError);
  EXPECT_EQ(box(), before);
  EXPECT_NE(LogText().find("makes no body: left out of the element's box"), std::string::npos) << LogText();
}

// The other element the request opens for the call is closed on every path: under
// each host fault and each failed allocation the request either answers or fails
// the script, and no memory block of the opened element is left behind.
TEST_F(ElemQuantities, TheElementOpenedForTheCallIsClosedAfterAFailure) {
  const auto a = MakeElement("W3");
  const auto b = MakeElement("W3", {0, 5, 0});
  const std::string script = "local q = sp_request('elem_quantities', " + Text(b[0]) +
                             ", 1)\nassert(#q.tblelems == 3)";
  ASSERT_EQ(Run(a[0], script), "");
  AllowFaults();
  Sweep([&] {
    bool ran = false;
    const GSErrCode err = Command([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), a[0], true, nullptr, kElemOpenPlanks)) return;
      CFrameElemParentLua host(GetOpEnvX().Context(), &element);
      char text[4096] = "";
      ran = host.LoadString(false, "test", script.c_str(), text, sizeof text, true);
    });
    return err == NoError && ran;
  });
}

}  // namespace
