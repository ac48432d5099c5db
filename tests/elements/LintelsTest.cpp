// Lintels on a small frame: a header 1.0 long between two studs, a cripple standing
// on it, a top plate and a balk top; the adjust and groove runs recorded. The choice
// of the settings entry, the settings' errors through the request, and what the
// lintel builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cmath>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/Lintels.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Operations/Install.hpp"
#include "Operations/JointAdjust.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "KlHost/GuidSet.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="CORE"><layers><layer thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

using PlankRec = CFrameElemPlanks::CPlank;

// The joint executors an installer of the add-on's start puts in place, for one
// test: the ones before are put back at its end.
struct InstalledExecutors {
  explicit InstalledExecutors(void (*install)()) { install(); }
  ~InstalledExecutors() { JoinExecutors() = before; }
  InstalledExecutors(const InstalledExecutors&) = delete;
  InstalledExecutors& operator=(const InstalledExecutors&) = delete;
  CFrameJoinExecutors before = JoinExecutors();
};

struct AdjustCall {
  Int32 type = 0, mode = 0;
  bool keepTarget = false;
  std::vector<IFramePlankHandler*> targets, operators;
};
struct GrooveCall {
  IFramePlankHandler* grooved = nullptr;
  std::size_t operators = 0;
  CFramePlankBodyOffsets offsets;
};

struct Frame {
  PlankRec* header = nullptr;
  PlankRec* left = nullptr;
  PlankRec* right = nullptr;
  PlankRec* cripple = nullptr;
  PlankRec* top = nullptr;
  PlankRec* balk = nullptr;
};

struct Lintels : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
    saved = LintelOps();
    LintelOps().adjust = [this](CFramePlankList& list, CFrameAdjustSettings& settings) {
      AdjustCall call;
      call.type = settings.joint.type;
      call.mode = settings.joint.removepart;
      call.keepTarget = settings.joint.dontcuttarget != 0;
      for (const auto& e : list.Entries())
        ((e.flags & kPlankRole1) != 0 ? call.targets : call.operators).push_back(e.plank);
      adjusts.push_back(call);
      return 0;
    };
    LintelOps().groove = [this](CFramePlankList& list, CFrameGrooveParams&, const CFramePlankBodyOffsets& offsets,
                                const CFramePlankBodyOffsets&) {
      GrooveCall call;
      for (const auto& e : list.Entries()) {
        if (e.flags == 2) call.grooved = e.plank;
        if (e.flags == 1) ++call.operators;
      }
      call.offsets = offsets;
      grooves.push_back(call);
    };
  }
  void TearDown() override {
    LintelOps() = saved;
    ElemFixture::TearDown();
  }
  static PlankRec* Make(CFrameLayerPlanks& maker, double x1, double y1, double x2, double y2, const char* group,
                        const char* material = "Flat") {
    SPlankRequest request;
    request.materialNode = XMLItem::Parse((std::string("<material id=\"") + material + "\"/>").c_str());
    request.forcing = 3;
    request.keep = true;
    return maker.CreatePlank(x1, y1, x2, y2, group, 0, request);
  }
  // The frame (element coordinates of the layer): studs 0.045 wide beside the header.
  static Frame Build(CFrameLayerPlanks& maker) {
    Frame f;
    f.header = Make(maker, 1.0, 2.0, 2.0, 2.0, "vertical_opening_top");
    f.left = Make(maker, 0.9775, 0.0, 0.9775, 2.655, "vertical_opening");
    f.right = Make(maker, 2.0225, 0.0, 2.0225, 2.655, "vertical_opening");
    f.cripple = Make(maker, 1.5, 2.0225, 1.5, 2.655, "vertical");
    f.top = Make(maker, 0.0, 2.6775, 4.0, 2.6775, "top_force");
    f.balk = Make(maker, 0.0, 2.6775, 1.1, 2.6775, "balktop_1");
    return f;
  }
  // Builds the frame in a one-layer wall and runs the work on it in one command.
  void OnFrame(const std::function<void(CFrameElem&, Frame&)>& work) {
    const std::vector<API_Guid> layers = MakeElement("CORE");
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameLayerPlanks maker(*element.layers[0]);
                Frame f = Build(maker);
                ASSERT_TRUE(f.header && f.left && f.right && f.cripple && f.top && f.balk);
                work(*element.layers[0], f);
              }),
              NoError);
  }
  static std::vector<PlankRec*> Group(CFrameElem& layer, const std::string& group) {
    std::vector<PlankRec*> found;
    for (PlankRec& p : layer.Planks()->Planks())
      if (p.group == group && p.handler->DeleteState() == kDeleteNone) found.push_back(&p);
    return found;
  }
  static CFrameLintel::SSettings Entry(double minWidth, const char* mat, int front, int back, bool del, int studs = 0) {
    CFrameLintel::SSettings s;
    s.minWidth = minWidth;
    s.material = mat;
    s.front = front, s.back = back, s.deleteHeader = del, s.studs = studs;
    return s;
  }
  const AdjustCall* Find(IFramePlankHandler* target, Int32 mode) const {
    for (const AdjustCall& c : adjusts)
      for (IFramePlankHandler* t : c.targets)
        if (t == target && c.mode == mode) return &c;
    return nullptr;
  }

  CFrameLintelOps saved;
  std::vector<AdjustCall> adjusts;
  std::vector<GrooveCall> grooves;
};

TEST(LintelChoice, TheLargestMinimumWidthThatFitsWinsWhateverTheTableOrder) {
  const auto table = [](std::vector<double> widths) {
    CFrameLintel l;
    for (double w : widths) {
      CFrameLintel::SSettings s;
      s.minWidth = w;
      s.front = static_cast<int>(l.settings.size());  // the entry's position
      l.settings.push_back(s);
    }
    return l;
  };
  struct Case {
    std::vector<double> widths;
    double length;
    int entry;  // -1: none
  } cases[] = {
      {{0, 1.2, 2.4}, 1.0, 0},  {{0, 1.2, 2.4}, 1.5, 1},     {{0, 1.2, 2.4}, 3.0, 2},
      {{2.4, 1.2, 0}, 3.0, 0},  {{2.4, 1.2, 0}, 1.0, 2},     {{1.2}, 1.0, -1},
      {{0.9, 0.9}, 1.0, 0},     {{1.2}, 1.2 - 0.0004, 0},    {{1.2}, 1.2 - 0.0006, -1},
  };
  for (const Case& c : cases) {
    const CFrameLintel l = table(c.widths);
    const CFrameLintel::SSettings* s = l.Choose(c.length);
    EXPECT_EQ(s != nullptr ? s->front : -1, c.entry) << c.length << " of " << c.widths.size();
  }
}

TEST_F(Lintels, BadSettingsAreRefusedBeforeAnythingIsBuilt) {
  const std::string ok = "minwidth=0, mat='', delorg=1";
  struct Case {
    std::string args;
    std::string error;
  } cases[] = {
      {"", "CFrameLintel::ParseLuaSettings: bad/missing lintel table"},
      {"5", "CFrameLintel::ParseLuaSettings: bad/missing lintel table"},
      {"{5}", "CFrameLintel::ParseLuaSettings: bad/missing lintel table"},
      {"{{mat='', delorg=1}}", "Lua table field minwidth missing"},
      {"{{minwidth=0, delorg=1}}", "Lua table field mat missing"},
      {"{{" + ok + ", front=11}}", "CFrameLintel::ParseLuaSettings: bad front"},
      {"{{" + ok + ", back=-1}}", "CFrameLintel::ParseLuaSettings: bad back"},
      {"{{" + ok + ", studs=0/0}}", "CFrameLintel::ParseLuaSettings: bad studs"},
      {"{{" + ok + ", studs=1/0}}", "CFrameLintel::ParseLuaSettings: bad studs"},
      {"{{" + ok + ", thickness=-0.1}}", "CFrameLintel::ParseLuaSettings: bad thickness"},
      {"{{" + ok + ", height=0/0}}", "CFrameLintel::ParseLuaSettings: bad height"},
      {"{{" + ok + "}, {minwidth=0/0, mat='', delorg=1}}", "CFrameLintel::ParseLuaSettings: bad minwidth"},
      {"{{" + ok + ", front=10, back=2, studs=1}}", ""},
  };
  for (const Case& c : cases) {
    OnFrame([&](CFrameElem& layer, Frame&) {
      CFrameElemLua host(layer.Ctx(), &layer);
      const std::string script = "sp_request('elem_lintels'" + (c.args.empty() ? "" : ", " + c.args) + ")";
      char error[4096] = "";
      const bool ran = host.LoadString(false, "test", script.c_str(), error, sizeof error, true);
      if (c.error.empty()) {
        EXPECT_TRUE(ran) << script << ": " << error;
      } else {
        EXPECT_FALSE(ran) << script;
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << script << "\n  gave: " << error;
      }
      EXPECT_TRUE(Group(layer, "lintel").empty()) << "no header is selected or over an opening: " << script;
      EXPECT_TRUE(adjusts.empty());
    });
  }
}

TEST_F(Lintels, OnEdgePiecesFrontAndBackWithExtraStudsAndTheHeaderDeleted) {
  OnFrame([&](CFrameElem& layer, Frame& f) {
    CFrameLintel lintel;
    lintel.layer = &layer;
    lintel.settings = {Entry(0, "C24-45x145", 2, 1, true, 1)};
    lintel.headers = {f.header};
    CreateLintelPlanks(lintel);

    const std::vector<PlankRec*> pieces = Group(layer, "lintel");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NE(f.header->handler->DeleteState(), kDeleteNone) << "the header goes";
    // Extra studs one stud width outside each opening stud.
    const std::vector<PlankRec*> studs = Group(layer, "vertical_opening");
    ASSERT_EQ(studs.size(), 4u);
    EXPECT_NEAR(studs[2]->x1, 0.9775 - 0.045, 1e-6);
    EXPECT_NEAR(studs[3]->x1, 2.0225 + 0.045, 1e-6);
    // The pieces run over the extra studs at the header's bottom, standing on edge.
    for (PlankRec* p : pieces) {
      EXPECT_NEAR(std::min(p->x1, p->x2), 1.0 - 0.045, 1e-6);
      EXPECT_NEAR(std::max(p->x1, p->x2), 2.0 + 0.045, 1e-6);
      double w = 0, h = 0;
      p->handler->GetParams().GetNum("iWidth", w);
      p->handler->GetParams().GetNum("iHeight", h);
      EXPECT_NEAR(w, 0.045, 1e-9);
      EXPECT_NEAR(h, 0.145, 1e-9);
      KlgeoBox box;
      p->outline.GetVertexBounds(box);
      EXPECT_NEAR(box.yMin, 2.0 - 0.0225, 1e-6) << "on the header's bottom";
      EXPECT_NEAR(box.yMax - box.yMin, 0.145, 1e-6) << "on edge";
    }

    // The adjusts: cutting joint 1000; the pieces to the outer studs, the cripple to the
    // first piece (mode 2), the extra studs to it (mode 1), the left copy to the balk top.
    for (const AdjustCall& c : adjusts) EXPECT_EQ(c.type, 1000);
    const AdjustCall* piece = Find(pieces[0]->handler, 2);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->operators, (std::vector<IFramePlankHandler*>{studs[2]->handler, studs[3]->handler}));
    const AdjustCall* cripple = Find(f.cripple->handler, 2);
    ASSERT_NE(cripple, nullptr);
    EXPECT_EQ(cripple->operators, std::vector<IFramePlankHandler*>{pieces[0]->handler});
    EXPECT_FALSE(cripple->keepTarget) << "the adjusts cut";
    const AdjustCall* bearing = Find(f.left->handler, 1);
    ASSERT_NE(bearing, nullptr) << "the stud beside the opening is cut to the lintel it bears";
    EXPECT_EQ(bearing->operators, std::vector<IFramePlankHandler*>{pieces[0]->handler});
    const AdjustCall* extra = Find(studs[2]->handler, 1);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->operators, std::vector<IFramePlankHandler*>{pieces[0]->handler});
    const AdjustCall* balk = Find(studs[2]->handler, 2);
    ASSERT_NE(balk, nullptr) << "the extra stud reaches the balk top over its stud";
    EXPECT_EQ(balk->operators, std::vector<IFramePlankHandler*>{f.balk->handler});
    EXPECT_EQ(Find(studs[3]->handler, 2), nullptr) << "no balk top over the right stud";

    // Grooves: the front package of two (depth one piece), the back of one.
    ASSERT_EQ(grooves.size(), 2u);
    EXPECT_EQ(grooves[0].grooved, pieces[0]->handler);
    EXPECT_NEAR(grooves[0].offsets.bottom, 0.045, 1e-9);
    EXPECT_NEAR(grooves[0].offsets.top, 0.001, 1e-9);
    EXPECT_NEAR(grooves[0].offsets.right, 0.01, 1e-9);
    EXPECT_NEAR(grooves[1].offsets.top, 0.0, 1e-9);
    EXPECT_NEAR(grooves[1].offsets.bottom, 0.001, 1e-9);
    EXPECT_EQ(grooves[0].operators, 5u) << "the layer's unlocked vertical planks";
  });
}

TEST_F(Lintels, NoPiecesKeepTheHeaderAndExtendHeaderIsIgnoredWithToTop) {
  struct Case {
    const char* what;
    CFrameLintel::SSettings entry;
    bool headerKept;
    bool headerAdjusted;
  } cases[] = {
      {"front and back 0", Entry(0, "C24-45x145", 0, 0, true), true, false},
      {"narrower than all", Entry(1.5, "C24-45x145", 1, 0, true), true, false},
      {"extend header", Entry(0, "C24-45x145", 1, 0, false, 1), true, true},
      {"extend header and to top", Entry(0, "C24-45x145", 1, 0, false, 1), true, false},
  };
  cases[2].entry.extendHeader = true;
  cases[3].entry.extendHeader = cases[3].entry.toTop = true;
  for (const Case& c : cases) {
    adjusts.clear();
    OnFrame([&](CFrameElem& layer, Frame& f) {
      CFrameLintel lintel;
      lintel.layer = &layer;
      lintel.settings = {c.entry};
      lintel.headers = {f.header};
      CreateLintelPlanks(lintel);
      EXPECT_EQ(f.header->handler->DeleteState() == kDeleteNone, c.headerKept) << c.what;
      EXPECT_EQ(Find(f.header->handler, 2) != nullptr, c.headerAdjusted) << c.what;
    });
  }
}

TEST_F(Lintels, ToTopRaisesTheLintelUnderTheTopPlateAndTheExtraStudsGoToThePlate) {
  OnFrame([&](CFrameElem& layer, Frame& f) {
    CFrameLintel lintel;
    lintel.layer = &layer;
    lintel.settings = {Entry(0, "C24-45x145", 1, 0, true, 1)};
    lintel.settings[0].toTop = true;
    lintel.headers = {f.header};
    CreateLintelPlanks(lintel);
    const std::vector<PlankRec*> pieces = Group(layer, "lintel");
    ASSERT_EQ(pieces.size(), 1u);
    KlgeoBox box;
    pieces[0]->outline.GetVertexBounds(box);
    EXPECT_NEAR(box.yMax, 2.655, 1e-6) << "touching the top plate";
    const std::vector<PlankRec*> studs = Group(layer, "vertical_opening");
    ASSERT_EQ(studs.size(), 4u);
    const AdjustCall* extra = Find(studs[3]->handler, 1);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->operators, std::vector<IFramePlankHandler*>{f.top->handler});
    ASSERT_EQ(grooves.size(), 1u);
    EXPECT_NEAR(grooves[0].offsets.left, 0.01, 1e-9) << "with to top the first extent";
  });
}

// A lintel raised to the top plate with its header kept is a balk under the plate:
// it is joined to the plate it meets, and the cripple standing on the header, which
// ran up to the plate, ends under the balk instead of running through it (the real
// runs).
TEST_F(Lintels, ALintelMeetingTheTopPlateIsABalkTheCrippleEndsUnder) {
  LintelOps() = saved;
  const InstalledExecutors installed(InstallJoinExecutors);
  // The balk-top calls hand their lists to the lintels' adjust run: recorded on the
  // way to the real one.
  std::vector<AdjustCall> balkCalls;
  LintelOps().adjust = [&](CFramePlankList& list, CFrameAdjustSettings& settings) {
    if (!list.Entries().empty() && list.Entries().front().flags == 5) {  // role 1, chosen
      AdjustCall call;
      call.type = settings.joint.type;
      call.mode = settings.joint.removepart;
      for (const auto& e : list.Entries())
        ((e.flags & kPlankRole1) != 0 ? call.targets : call.operators).push_back(e.plank);
      balkCalls.push_back(call);
    }
    return AdjustPlanksToOperators(list, settings);
  };
  for (const bool toTop : {false, true}) {
    SCOPED_TRACE(toTop ? "to top" : "at the header");
    balkCalls.clear();
    OnFrame([&](CFrameElem& layer, Frame& f) {
      CFrameLintel lintel;
      lintel.layer = &layer;
      lintel.settings = {Entry(0, "C24-45x145", 1, 0, false, 1)};
      lintel.settings[0].toTop = toTop;
      lintel.headers = {f.header};
      CreateLintelPlanks(lintel);
      const std::vector<PlankRec*> pieces = Group(layer, "lintel");
      ASSERT_EQ(pieces.size(), 1u);
      KlgeoBox piece, cripple;
      pieces[0]->outline.GetVertexBounds(piece);
      f.cripple->UpdateFromBody(layer.GetElemCoordGeo());
      f.cripple->outline.GetVertexBounds(cripple);
      EXPECT_EQ(f.header->handler->DeleteState(), kDeleteNone) << "the header stays";
      if (!toTop) {
        EXPECT_TRUE(balkCalls.empty()) << "no balk without the plate";
        return;
      }
      EXPECT_NEAR(piece.yMax, 2.655, 1e-6) << "meeting the top plate";
      EXPECT_NEAR(piece.xMin, 1.0 - 0.045, 1e-6) << "joined to the plate, its length as laid";
      EXPECT_NEAR(piece.xMax, 2.0 + 0.045, 1e-6);
      EXPECT_NEAR(cripple.yMax, piece.yMin, 1e-6) << "the cripple ends under the balk";
      EXPECT_NEAR(cripple.yMin, 2.0225, 1e-6) << "standing on the header as before";
      ASSERT_EQ(balkCalls.size(), 2u);
      EXPECT_EQ(balkCalls[0].targets, std::vector<IFramePlankHandler*>{pieces[0]->handler});
      EXPECT_EQ(balkCalls[0].operators, std::vector<IFramePlankHandler*>{f.top->handler}) << "the plate it meets";
      EXPECT_EQ(balkCalls[1].targets, std::vector<IFramePlankHandler*>{f.cripple->handler});
      EXPECT_EQ(balkCalls[1].operators, std::vector<IFramePlankHandler*>{pieces[0]->handler}) << "the balk";
      for (const AdjustCall& c : balkCalls) EXPECT_EQ(c.type, 1000);
    });
  }
}

TEST_F(Lintels, SizesFromAnUnknownMaterialOrAFreeOneLyingFlat) {
  // An unknown material takes the header's own size; a material without a size the
  // entry's: 0.2 wide and 0.045 high lies flat, raised by half its width.
  OnFrame([&](CFrameElem& layer, Frame& f) {
    CFrameLintel lintel;
    lintel.layer = &layer;
    lintel.settings = {Entry(0, "No-such", 1, 0, false)};
    lintel.headers = {f.header};
    CreateLintelPlanks(lintel);
    const std::vector<PlankRec*> pieces = Group(layer, "lintel");
    ASSERT_EQ(pieces.size(), 1u);
    KlgeoBox box;
    pieces[0]->outline.GetVertexBounds(box);
    EXPECT_NEAR(box.yMax - box.yMin, 0.095, 1e-6) << "the header's height, on edge";
    EXPECT_NEAR(box.yMin, 2.0225, 1e-6) << "on the kept header's top";
  });
  OnFrame([&](CFrameElem& layer, Frame& f) {
    CFrameLintel lintel;
    lintel.layer = &layer;
    lintel.settings = {Entry(0, "Free", 1, 0, false)};
    lintel.settings[0].thickness = 0.2;
    lintel.settings[0].height = 0.045;
    lintel.headers = {f.header};
    CreateLintelPlanks(lintel);
    const std::vector<PlankRec*> pieces = Group(layer, "lintel");
    ASSERT_EQ(pieces.size(), 1u);
    KlgeoBox box;
    pieces[0]->outline.GetVertexBounds(box);
    EXPECT_NEAR(box.yMax - box.yMin, 0.2, 1e-6) << "flat: its width in the layer plane";
    EXPECT_NEAR(box.yMin, 2.0225, 1e-6);
  });
}

// The catalogue's "lintels" option asks for the lintels of the issue's table, with
// the settings text's extra studs, in a table the request accepts.
TEST_F(Lintels, TheCataloguesLintelsOptionAsksForItsTable) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const XMLItem root = XMLItem::Parse(text.str().c_str(), "sparvik");
  ASSERT_FALSE(root.IsEmpty());
  XMLItem option;
  const XMLItem options = root.GetChildByPath("elem/options");
  for (Int32 i = 0; i < options.GetChildCount(); ++i)
    if (std::string(options.GetChild(i).GetAttrStr("id")) == "lintels") option = options.GetChild(i);
  ASSERT_FALSE(option.IsEmpty());
  EXPECT_STREQ(option.GetAttrStr("reapplyupdate"), "1");
  const std::string script = option.GetTextByPathOrEmpty("script");
  OnFrame([&](CFrameElem& layer, Frame&) {
    CFrameElemLua host(layer.Ctx(), &layer);
    char error[4096] = "";
    ASSERT_TRUE(host.LoadString(false, "lintels", script.c_str(), error, sizeof error, true)) << error;
    const char* check = R"(
      local real = sp_request
      sp_request = function(selector, t) gSelector = selector; gTable = t end
      Set("studs=1")
      assert(gSelector == "elem_lintels" and #gTable == 3)
      assert(gTable[1].minwidth == 0 and gTable[1].mat == "C24-45x145" and gTable[1].front == 1 and gTable[1].back == 1)
      assert(gTable[2].minwidth == 0.95 and gTable[2].mat == "C24-45x195" and gTable[2].studs == 1)
      assert(gTable[3].minwidth == 1.4 and gTable[3].mat == "GL30c-90x270" and gTable[3].totop == 1)
      -- the timber pairs take the header's place on the head; the raised glulam keeps it there
      assert(gTable[1].studs == 1 and gTable[1].delorg == 1 and gTable[2].delorg == 1)
      assert(gTable[3].delorg == 0 and gTable[3].studs == 1)
      Set("")
      assert(gTable[1].studs == 0 and gTable[2].studs == 0)
      real("elem_lintels", gTable)
    )";
    EXPECT_TRUE(host.LoadString(false, "check", check, error, sizeof error, true)) << error;
  });
}

// All or nothing: a frame and its lintels made and saved in one command leave the
// model as it was whenever a host call of that command fails.
TEST_F(Lintels, LintelsAreAllOrNothingUnderEveryFault) {
  LintelOps() = saved;  // the real adjust and groove runs, with the joint executors the add-on installs
  const InstalledExecutors installed(InstallJoinExecutors);
  const std::vector<API_Guid> layers = MakeElement("CORE");
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] {
    return Command([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layers[0])) throw std::runtime_error("not opened");
      CFrameLayerPlanks maker(*element.layers[0]);
      Frame f = Build(maker);
      CFrameLintel lintel;
      lintel.layer = element.layers[0].get();
      lintel.settings = {Entry(0, "C24-45x145", 2, 1, true, 1)};
      lintel.headers = {f.header};
      CreateLintelPlanks(lintel);
      element.Save();
    });
  }, options);
  EXPECT_GT(r.failures, 0u);
}

// Without a selection the headers are the horizontal planks lying on the top edges of
// the layer's openings: a wall with a window as the layer's source, a header over the
// window and a plank across the wall elsewhere.
TEST_F(Lintels, WithoutASelectionTheHeadersAreThoseOnTheOpeningsTopEdges) {
  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                           1.2, SpHost::OpeningOversizeParams()));
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7, 0));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, part, 1.5, 1.2, 1.2, 0.9));
  API_Guid made{};
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              auto layer = std::make_unique<CFrameElem>(&element);
              CFrameElemSettings settings;
              CopyToField(settings.typeId, sizeof settings.typeId, "CORE");
              layer->New(GetOpEnvX().Context(), "CORE", settings);
              layer->Params().SetNum("iRotY", 1.5707963267948966);
              element.layers.push_back(std::move(layer));
              element.RebuildFromSources({wall});
              element.Save();
              made = element.layers.front()->GetGuid();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), made));
              CFrameElem& layer = *element.layers[0];
              // The window's hole in the element coordinates of the plank records.
              const CklgeoPoly& outline = layer.GetElemCoordGeo().GetFirstPolyX();
              KlgeoBox hole{};
              bool found = false;
              const auto& v = outline.vertices;
              for (std::size_t i = 0, start = 0; i < v.size() && (v[i].status & PGEdgeSentinel) == 0; ++i) {
                if (start > 0) {
                  hole.xMin = found ? std::min(hole.xMin, v[i].x) : v[i].x;
                  hole.xMax = found ? std::max(hole.xMax, v[i].x) : v[i].x;
                  hole.yMin = found ? std::min(hole.yMin, v[i].y) : v[i].y;
                  hole.yMax = found ? std::max(hole.yMax, v[i].y) : v[i].y;
                  found = true;
                }
                if ((v[i].status & PGEdgeContourEnd) != 0) start = i + 1;
              }
              ASSERT_TRUE(found) << "the window is a hole of the layer";
              EXPECT_NEAR(hole.xMax - hole.xMin, 1.2, 1e-6) << "the element x runs along the wall";
              CFrameLayerPlanks maker(layer);
              PlankRec* header = Make(maker, hole.xMin, hole.yMax + 0.0225, hole.xMax, hole.yMax + 0.0225, "top");
              Make(maker, 3.0, 0.5, 4.5, 0.5, "nogging");
              Make(maker, hole.xMin - 0.0225, 0, hole.xMin - 0.0225, 2.6, "vertical");
              std::vector<PlankRec*> headers;
              FindLintelHeaders(layer, headers);
              EXPECT_EQ(headers, std::vector<PlankRec*>{header});
            }),
            NoError)
      << LogText();
}

// The studs tenoned into the plates, as the catalogue's wall frames do.
constexpr const char* kTenonedStuds = R"(<operations><jointo target="vertical_spacing" operator="bottom_force|top_force">
<preset type="mortise" len="0.03" bordertop="0.02" borderbot="0.02" borderside="0.02" roundingr="0.0225"
 tenonusewidth="1" bottomwidth="0.045" conntype="hasx"/></jointo></operations>)";

struct LintelsOption : Lintels {
  // A framed wall layer over a 4 m source wall with a 1.2 window at 2.0, its option
  // "lintels" (the catalogue's script) given `state` with one extra stud; `more`
  // goes into the layer type after its studs, the window's middle and width may be
  // changed.
  void MakeFramedWall(const char* state, API_Guid& made, const std::string& more = "", double windowAt = 2.0,
                      double secondWindowAt = 0, double windowWidth = 1.2, double wallHeight = 2.7,
                      double sill = 0.9) {
    std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const XMLItem root = XMLItem::Parse(text.str().c_str(), "sparvik");
    XMLItem lintels;
    const XMLItem options = root.GetChildByPath("elem/options");
    for (Int32 i = 0; i < options.GetChildCount(); ++i)
      if (std::string(options.GetChild(i).GetAttrStr("id")) == "lintels") lintels = options.GetChild(i);
    std::unique_ptr<char, void (*)(void*)> option(XMLItem::ToText(lintels, false), std::free);
    std::unique_ptr<char, void (*)(void*)> catalogueSettings(
        XMLItem::ToText(root.GetChildByPath("elem/settings"), false), std::free);
    ASSERT_NE(option, nullptr);
    ASSERT_NE(catalogueSettings, nullptr);
    WriteCatalogue(std::string("<sparvik><elem>") + catalogueSettings.get() + R"(<elemtypes>
<elemtype id="FRAME"><layers><layer type="core" thickness="0.145">
  <planks group="bottom" axis="x" skipaxis="1"><material id="C24-45x145"/>
    <force><parallel x2off="0" handleto1="-thickness"/></force></planks>
  <planks group="top" axis="x" skipaxis="1"><material id="C24-45x145"/>
    <force><parallel x1off="0" handleto1="thickness"/></force></planks>
  <planks group="vertical" axis="y" spacing="0.6" framingrule="1" opening_parallel="1" opening_normal="1">
    <material id="C24-45x145"/>
    <opening_side><material id="C24-45x145"/></opening_side>
    <opening_top><material id="C24-45x145"/></opening_top>
    <opening_bot><material id="C24-45x145"/></opening_bot>
  </planks>)" + more + R"(
</layer></layers></elemtype>
</elemtypes><options>)" +
                   option.get() + "</options></elem></sparvik>");
    const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                             1.2, SpHost::OpeningOversizeParams()));
    const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.2, wallHeight, 0));
    Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, part, windowAt, windowWidth, 1.2, sill));
    if (secondWindowAt > 0)
      Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, part, secondWindowAt, 1.2, 1.2, 0.9));
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                auto layer = std::make_unique<CFrameElem>(&element);
                CFrameElemSettings settings;
                CopyToField(settings.typeId, sizeof settings.typeId, "FRAME");
                layer->New(GetOpEnvX().Context(), "FRAME", settings);
                layer->Params().SetNum("iRotY", 1.5707963267948966);
                layer->Data().xml.SetOptions(XMLItem::Parse((std::string("<elemoptions><option id='lintels' state='") +
                                                             state + "'>studs=1</option></elemoptions>")
                                                                .c_str()));
                element.layers.push_back(std::move(layer));
                element.RebuildFromSources({wall});
                element.Save();
                made = element.layers.front()->GetGuid();
              }),
              NoError)
        << LogText();
  }
  // The boxes of the layer's planks in element coordinates.
  std::vector<KlgeoBox> Boxes(const API_Guid& layerGuid) {
    std::vector<KlgeoBox> found;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), layerGuid);
                CFrameElem& layer = *element.layers[0];
                layer.OpenPlanks(false, false);
                for (PlankRec& p : layer.Planks()->Planks()) {
                  if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone) continue;
                  p.UpdateFromBody(layer.GetElemCoordGeo());
                  KlgeoBox b;
                  p.outline.GetVertexBounds(b);
                  found.push_back(b);
                }
              }),
              NoError);
    return found;
  }
};

// A framed wall over a source wall with a 1.2 window, its layer's option "lintels"
// switched on (the catalogue's script): regenerating it makes the lintel pieces over
// the window in place of its header.
TEST_F(LintelsOption, RegeneratingWithTheLintelsOptionMakesTheLintels) {
  API_Guid made{};
  MakeFramedWall("1", made);
  // The planks the layer lists (this host's plank part keeps no group to count by).
  const auto listed = [&] {
    std::size_t n = 0;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), made);
                CFrameElem& layer = *element.layers[0];
                layer.OpenPlanks(false, false);
                n = layer.Planks()->Planks().size();
              }),
              NoError);
    return n;
  };
  const auto lintelsOn = [&](const char* state) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), made);
                element.layers[0]->Data().xml.SetOptions(XMLItem::Parse(
                    (std::string("<elemoptions><option id='lintels' state='") + state + "'>studs=1</option></elemoptions>")
                        .c_str()));
                element.Save();
              }),
              NoError);
  };
  lintelsOn("0");
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::size_t without = listed();
  lintelsOn("1");
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  EXPECT_EQ(listed(), without + 3) << "a pair over the 1.2 window and an extra stud each side, the header gone";
}

}  // namespace

namespace {

// A plank's box across and up the wall.
double wide(const KlgeoBox& b) { return b.xMax - b.xMin; }
double high(const KlgeoBox& b) { return b.yMax - b.yMin; }

// Regenerated with lintels, the wall's 1.2 window gets a pair of lintels that bear on
// the studs beside it: they run over those studs (1.2 + 2 x 0.045), the studs stop
// under them, the extra studs run up beside their ends, and no stud runs through them.
TEST_F(LintelsOption, TheLintelsBearOnTheStudsBesideTheOpeningCutToTheirUnderside) {
  API_Guid made{};
  MakeFramedWall("1", made);
  // The real adjust runs with the joint executors the add-on installs at start.
  LintelOps() = saved;
  const InstalledExecutors installed(InstallJoinExecutors);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<KlgeoBox> boxes = Boxes(made);
  std::vector<KlgeoBox> lintels, studs;
  for (const KlgeoBox& b : boxes) {
    if (std::fabs(high(b) - 0.145) < 1e-6 && wide(b) > 1.0 && wide(b) < 2.0) lintels.push_back(b);
    if (std::fabs(wide(b) - 0.045) < 1e-6 && high(b) > 0.1) studs.push_back(b);
  }
  ASSERT_EQ(lintels.size(), 2u) << "a pair over the window";
  const KlgeoBox& lintel = lintels[0];
  EXPECT_NEAR(wide(lintel), 1.29, 1e-6);
  int bearing = 0, beside = 0;
  for (const KlgeoBox& s : studs) {
    const bool under = s.xMin > lintel.xMin - 1e-6 && s.xMax < lintel.xMax + 1e-6;
    EXPECT_FALSE(under && s.yMin < lintel.yMax - 1e-6 && s.yMax > lintel.yMin + 1e-6)
        << "a stud at " << s.xMin << " runs through the lintel";
    if (under && (std::fabs(s.xMin - lintel.xMin) < 1e-6 || std::fabs(s.xMax - lintel.xMax) < 1e-6)) {
      ++bearing;
      EXPECT_NEAR(s.yMax, lintel.yMin, 1e-6) << "a bearing stud stops under the lintel";
    }
    if (std::fabs(s.xMax - lintel.xMin) < 1e-6 || std::fabs(s.xMin - lintel.xMax) < 1e-6) {
      ++beside;
      EXPECT_GT(s.yMax, lintel.yMax) << "an extra stud runs up beside the lintel's end";
    }
  }
  EXPECT_EQ(bearing, 2);
  EXPECT_EQ(beside, 2);
}

// A 1.5 window's glulam beam (0.27) is raised to the top plate, 0.285 above the
// window's head (2.1): the header stays on the head, so the window has a member to
// be fixed to, the cripples standing on it end under the beam, and the beam bears on
// the studs beside the window, the extra studs running up to the plate.
TEST_F(LintelsOption, ARaisedBeamLeavesTheHeaderOnTheHeadWithCripplesUpToIt) {
  API_Guid made{};
  std::string blocks = coretest::kTimberBlocks;
  blocks.insert(blocks.find("</materials>"), "<material id=\"GL30c-90x270\" shape=\"rect\" thickness=\"0.09\" height=\"0.27\"/>\n");
  LoadBlocks(blocks);
  MakeFramedWall("1", made, kTenonedStuds, 2.0, 0, 1.5);
  LintelOps() = saved;
  const InstalledExecutors installed(InstallOperations);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<KlgeoBox> boxes = Boxes(made);
  constexpr double kHead = 2.1, kPlateUnder = 2.655, kLeft = 1.25, kRight = 2.75;
  std::vector<KlgeoBox> beams, headers, cripples, studs;
  for (const KlgeoBox& b : boxes) {
    if (std::fabs(high(b) - 0.27) < 1e-6) beams.push_back(b);
    if (std::fabs(high(b) - 0.045) < 1e-6 && std::fabs(b.yMin - kHead) < 1e-6) headers.push_back(b);
    if (std::fabs(wide(b) - 0.045) < 1e-6 && b.xMin > kLeft - 1e-6 && b.xMax < kRight + 1e-6 && b.yMin > kHead)
      cripples.push_back(b);
    if (std::fabs(wide(b) - 0.045) < 1e-6 && b.yMin < 0.1 && b.yMax > kHead) studs.push_back(b);
  }
  ASSERT_EQ(beams.size(), 1u);
  const KlgeoBox& beam = beams[0];
  EXPECT_NEAR(beam.yMax, kPlateUnder, 1e-6) << "under the top plate";
  EXPECT_NEAR(beam.xMin, kLeft - 0.045, 1e-6) << "over the stud beside the window";
  EXPECT_NEAR(beam.xMax, kRight + 0.045, 1e-6);
  ASSERT_EQ(headers.size(), 1u) << "the header kept on the window's head";
  EXPECT_NEAR(headers[0].xMin, kLeft, 1e-6);
  EXPECT_NEAR(headers[0].xMax, kRight, 1e-6);
  ASSERT_FALSE(cripples.empty());
  for (const KlgeoBox& c : cripples) {
    EXPECT_NEAR(c.yMin, headers[0].yMax, 1e-6) << "a cripple at " << c.xMin << " stands on the header";
    EXPECT_NEAR(c.yMax, beam.yMin, 1e-6) << "a cripple at " << c.xMin << " ends under the beam";
  }
  int bearing = 0, toPlate = 0;
  for (const KlgeoBox& s : studs) {
    if (std::fabs(s.xMin - beam.xMin) < 1e-6 || std::fabs(s.xMax - beam.xMax) < 1e-6) {
      ++bearing;
      EXPECT_NEAR(s.yMax, beam.yMin, 1e-6) << "a stud bearing the beam stops under it";
    }
    if (std::fabs(s.xMax - beam.xMin) < 1e-6 || std::fabs(s.xMin - beam.xMax) < 1e-6) {
      ++toPlate;
      EXPECT_NEAR(s.yMax, kPlateUnder, 1e-6) << "an extra stud runs up to the plate";
    }
  }
  EXPECT_EQ(bearing, 2);
  EXPECT_EQ(toPlate, 2);
}

// The house's own materials file over a wall as high as the demo's ground floor: the
// beam leaves 0.167 between the header and its underside, and the cripples there are
// kept when the planks are saved (the data's shortest plank is shorter than they are).
TEST_F(LintelsOption, TheHouseDataKeepsTheShortCripplesUnderARaisedBeam) {
  API_Guid made{};
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikBlocks.xml", std::ios::binary);
  std::stringstream blocks;
  blocks << in.rdbuf();
  LoadBlocks(blocks.str());
  MakeFramedWall("1", made, kTenonedStuds, 2.0, 0, 1.5, 2.672, 0.945);
  LintelOps() = saved;
  const InstalledExecutors installed(InstallOperations);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  constexpr double kHeaderTop = 2.19, kBeamUnder = 2.627 - 0.27;
  int cripples = 0;
  for (const KlgeoBox& b : Boxes(made)) {
    if (std::fabs(wide(b) - 0.045) > 1e-6 || b.yMin < kHeaderTop - 1e-6 || b.yMin > kBeamUnder) continue;
    ++cripples;
    EXPECT_NEAR(b.yMin, kHeaderTop, 1e-6) << "a cripple at " << b.xMin << " stands on the header";
    EXPECT_NEAR(b.yMax, kBeamUnder, 1e-6) << "a cripple at " << b.xMin << " ends under the beam";
  }
  EXPECT_EQ(cripples, 2) << "the studs at 1.8 and 2.4 over the window";
}

}  // namespace

namespace {

// Regenerating a framed wall with "lintels" is all or nothing: whichever host call
// fails, the command reports the failure and the model stays as it was, or it
// succeeds with the clean run's model.
TEST_F(LintelsOption, RegeneratingWithLintelsIsAllOrNothing) {
  API_Guid made{};
  MakeFramedWall("1", made);
  LintelOps() = saved;
  const InstalledExecutors installed(InstallJoinExecutors);
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only: an allocation sweep of a regeneration is too long for the suite
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true); }, options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace

namespace {

// An extra stud beside a lintel stands in a bay the layer's rules framed before the
// lintels: the catalogue's noggings, made between the studs of the row, ran up to
// the stud beside the window and now stop at the extra stud's face. No two planks
// of the layer share wood.
// The catalogue's nogging script of its 195 wall frame.
std::string CatalogueNoggings() {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const XMLItem root = XMLItem::Parse(text.str().c_str(), "sparvik");
  XMLItem frame;
  const XMLItem types = root.GetChildByPath("elem/elemtypes");
  for (Int32 i = 0; i < types.GetChildCount(); ++i)
    if (std::string(types.GetChild(i).GetAttrStr("id")) == "L-FRAME-195") frame = types.GetChild(i);
  std::unique_ptr<char, void (*)(void*)> noggings(
      XMLItem::ToText(frame.GetChildByPath("layers/layer/script"), false), std::free);
  return noggings != nullptr ? noggings.get() : "";
}

TEST_F(LintelsOption, NoggingsStopAtTheExtraStudsBesideALintel) {
  const std::string noggings = CatalogueNoggings();
  ASSERT_FALSE(noggings.empty());
  API_Guid made{};
  MakeFramedWall("1", made, noggings, 2.5);
  LintelOps() = saved;
  const InstalledExecutors installed(InstallJoinExecutors);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<KlgeoBox> boxes = Boxes(made);
  int studs = 0, noggingsMade = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const KlgeoBox& a = boxes[i];
    if (std::fabs(a.xMax - a.xMin - 0.045) < 1e-6 && a.yMax - a.yMin > 1.0) ++studs;
    if (std::fabs(a.yMax - a.yMin - 0.045) < 1e-6 && std::fabs(a.yMin - 1.1775) < 1e-6) ++noggingsMade;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const KlgeoBox& b = boxes[j];
      if (std::fabs(a.xMin - b.xMin) < 1e-6 && std::fabs(a.xMax - b.xMax) < 1e-6 &&
          std::fabs(a.yMin - b.yMin) < 1e-6 && std::fabs(a.yMax - b.yMax) < 1e-6)
        continue;  // a lintel's front and back pieces, one behind the other
      const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
      const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
      EXPECT_FALSE(w > 1e-4 && h > 1e-4) << "planks at x " << a.xMin << " .. " << a.xMax << ", y " << a.yMin
                                         << " .. " << a.yMax << " and x " << b.xMin << " .. " << b.xMax << ", y "
                                         << b.yMin << " .. " << b.yMax << " share wood";
    }
  }
  EXPECT_GT(noggingsMade, 2) << "the bays beside the window keep their noggings";
  EXPECT_GT(studs, 6);
}

// Two windows 0.7 apart: the second window's extra stud takes the place of the
// common stud between them, which the nogging of the bay ran up to. The nogging
// runs on to the extra stud's face; every nogging ends on a stud at both ends.
TEST_F(LintelsOption, ANoggingRunsUpToTheExtraStudThatTookACommonStudsPlace) {
  const std::string noggings = CatalogueNoggings();
  ASSERT_FALSE(noggings.empty());
  API_Guid made{};
  MakeFramedWall("1", made, noggings, 0.8, 2.7);
  LintelOps() = saved;
  const InstalledExecutors installed(InstallJoinExecutors);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  const std::vector<KlgeoBox> boxes = Boxes(made);
  std::vector<KlgeoBox> studs, noggingsMade;
  for (const KlgeoBox& b : boxes) {
    if (std::fabs(wide(b) - 0.045) < 1e-6 && b.yMin < 1.1 && b.yMax > 1.3) studs.push_back(b);
    if (std::fabs(high(b) - 0.045) < 1e-6 && std::fabs(b.yMin - 1.1775) < 1e-6) noggingsMade.push_back(b);
  }
  const auto endsOnAStud = [&](double x, bool leftEnd) {
    for (const KlgeoBox& s : studs)
      if (std::fabs((leftEnd ? s.xMax : s.xMin) - x) < 1e-6) return true;
    return false;
  };
  bool between = false;
  for (const KlgeoBox& n : noggingsMade) {
    EXPECT_TRUE(endsOnAStud(n.xMin, true)) << "the nogging " << n.xMin << " .. " << n.xMax << " starts in the air";
    EXPECT_TRUE(endsOnAStud(n.xMax, false)) << "the nogging " << n.xMin << " .. " << n.xMax << " ends in the air";
    between = between || (n.xMin > 1.9 && n.xMax < 2.6);
  }
  EXPECT_TRUE(between) << "the bay between the windows keeps its nogging";
}

}  // namespace

namespace {

// A lintel's extra stud that lands on a common stud of the row takes its place: the
// common stud goes, and with it the mortises its tenons made in the plates. Two
// windows 0.7 apart: the stud of the row between them stands where the first
// window's extra stud comes. The plates hold as many mortises as the studs standing
// on them have tenons, with the lintels as without them.
TEST_F(LintelsOption, AReplacedStudLeavesNoEmptyMortisesInThePlates) {
  const InstalledExecutors installed(InstallOperations);
  LintelOps() = saved;
  struct Counted {
    int mortises = 0, tenons = 0, studs = 0;
  };
  const auto count = [&](const char* lintels) {
    Counted c;
    API_Guid made{};
    MakeFramedWall(lintels, made, kTenonedStuds, 0.8, 2.7);
    EXPECT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), made);
                CFrameElem& layer = *element.layers[0];
                layer.OpenPlanks(false, false);
                for (PlankRec& p : layer.Planks()->Planks()) {
                  if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone) continue;
                  p.UpdateFromBody(layer.GetElemCoordGeo());
                  KlgeoBox b;
                  p.outline.GetVertexBounds(b);
                  const bool plate = b.xMax - b.xMin > 3.9;
                  if (!plate && b.xMax - b.xMin < 0.05 && b.yMax - b.yMin > 2.6) ++c.studs;
                  const CFrameMcList& list = p.handler->ReadMcList();
                  for (std::size_t m = 0; m < list.Count(); ++m) {
                    const int code = int(list.At(m).par[0]);
                    if (plate && code == int(McCode::TenonSide)) ++c.mortises;
                    if (!plate && (code == int(McCode::TenonMortBegin) || code == int(McCode::TenonMortEnd))) ++c.tenons;
                  }
                }
              }),
              NoError);
    return c;
  };
  const Counted without = count("0"), with = count("1");
  EXPECT_GT(without.tenons, 8);
  EXPECT_EQ(without.mortises, without.tenons);
  EXPECT_EQ(with.tenons, without.tenons - 2) << "the replaced stud's two tenons go with it";
  EXPECT_EQ(with.mortises, with.tenons) << "a mortise holds no tenon";
}

}  // namespace

namespace {

// Plates spliced (2.7 m stock) on the stud beside the window, the only full stud in
// reach: the lintel cuts that stud under it and copies it outwards, and the plates'
// butt goes with the copy, onto a stud that runs from plate to plate; the mortises
// of the piece whose begin moved stay on the studs' tenons.
TEST_F(LintelsOption, APlateSplicedOnTheStudBesideTheWindowIsButtedOnTheExtraStud) {
  const InstalledExecutors installed(InstallOperations);
  LintelOps() = saved;
  API_Guid made{};
  MakeFramedWall("1", made,
                 std::string(kTenonedStuds) +
                     R"(<splice target="bottom_force|top_force" over="vertical_spacing|vertical_y" maxlength="2.7"/>)");
  ASSERT_EQ(RegenerateElements(Settings().Services(), {made}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  struct Piece {
    KlgeoBox box;
    std::vector<double> mortises;  // element x of each mortise's centre
  };
  std::vector<Piece> plates;
  std::vector<KlgeoBox> studs;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), made);
              CFrameElem& layer = *element.layers[0];
              layer.OpenPlanks(false, false);
              const CFrameElemGeo& geo = layer.GetElemCoordGeo();
              for (PlankRec& p : layer.Planks()->Planks()) {
                if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone) continue;
                p.UpdateFromBody(geo);
                KlgeoBox b;
                p.outline.GetVertexBounds(b);
                if (wide(b) < 0.05 && high(b) > 0.1) studs.push_back(b);
                // The plates, along the wall's foot and head.
                if (std::fabs(high(b) - 0.045) > 1e-6 || (b.yMin > 1e-6 && b.yMax < 2.7 - 1e-6)) continue;
                Piece piece{b, {}};
                CFramePlankFrame f;
                p.handler->GetBottomLine3D(f);
                const CFrameMcList& list = p.handler->ReadMcList();
                for (std::size_t m = 0; m < list.Count(); ++m)
                  if (int(list.At(m).par[0]) == int(McCode::TenonSide)) {
                    const FrameVec at = f.S + f.X * list.At(m).par[1];
                    piece.mortises.push_back((at - geo.origin).Dot(geo.xAxis));
                  }
                plates.push_back(piece);
              }
            }),
            NoError);
  ASSERT_EQ(plates.size(), 4u) << "each plate in two pieces";
  const auto stud = [&](double x) -> const KlgeoBox* {
    for (const KlgeoBox& s : studs)
      if (std::fabs((s.xMin + s.xMax) / 2 - x) < 1e-6) return &s;
    return nullptr;
  };
  int butts = 0;
  for (const Piece& a : plates)
    for (const Piece& b : plates)
      if (&a != &b && std::fabs(a.box.yMin - b.box.yMin) < 1e-6 && std::fabs(a.box.xMax - b.box.xMin) < 1e-6) {
        ++butts;
        const KlgeoBox* under = stud(a.box.xMax);
        ASSERT_NE(under, nullptr) << "the butt at " << a.box.xMax << " is on a stud's centre";
        EXPECT_NEAR(under->yMin, 0.045, 1e-6) << "on a stud from plate to plate, at " << a.box.xMax;
        EXPECT_NEAR(under->yMax, 2.7 - 0.045, 1e-6) << "on a stud from plate to plate, at " << a.box.xMax;
      }
  EXPECT_EQ(butts, 2);
  int mortises = 0;
  for (const Piece& p : plates)
    for (const double x : p.mortises) {
      ++mortises;
      EXPECT_NE(stud(x), nullptr) << "a mortise at " << x << " under no stud";
    }
  EXPECT_GE(mortises, 4);
}

}  // namespace
