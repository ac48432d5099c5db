// Foundation walls from wall lines: where a "wall" item puts the new wall (defaults,
// zoff, named settings, dist from each side, the plinth page's values), walls that
// are not made, corners, empty doors and labels, and the whole creation all or
// nothing under the fault sweep.
#include <cmath>

#include "FoundationDrawings/WallCreate.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "KlHost/ElemList.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The texts and type id a page gives labels.
struct FakeInfo : IPermitInfoText {
  Int32 id = 0;
  std::vector<std::string> texts{"Plinth", "C25"};
  Int32 GetInfoText(const HostElementRecord*, std::vector<std::string>& out) override {
    out = texts;
    return id;
  }
};

struct WallCreateTest : permittest::PermitFixture {
  std::unique_ptr<CPermitWallLines> lines;
  std::vector<API_Guid> sources;

  // Settings whose one item creates the given "wall" children for every wall.
  void Items(const std::string& create, const std::string& extra = std::string()) {
    LoadText(R"(<permit><settings><destination><floor/><layer/></destination><markingdef/></settings>
      <base>)" + extra + "<item><create>" + create + R"(</create></item>
      <settings><p><elemparam name="thickness">0.2</elemparam><elemparam name="height">0.6</elemparam></p>
                <thin><elemparam name="thickness">0.00005</elemparam></thin></settings></base></permit>)");
  }
  // Builds the lines of the walls and creates their items in one command; its answer.
  GSErrCode Create(const std::vector<API_Guid>& walls, IPermitInfoText* info = nullptr,
                   const CPermitSetValues* values = nullptr) {
    lines = std::make_unique<CPermitWallLines>(*settings);
    sources = walls;
    kl::CElemListHolder list;
    EXPECT_EQ(list.AddGuidVector(walls), NoError);
    const XMLItem base = settings->GetNode("base");
    return InCommand([&](CFrameCmdContext& ctx) {
      lines->Build(ctx, list, base, base, true, values, false, false);
      lines->CreateAll(ctx, info);
    });
  }
  std::string CreateError(const std::vector<API_Guid>& walls, const CPermitSetValues* values = nullptr) {
    lines = std::make_unique<CPermitWallLines>(*settings);
    kl::CElemListHolder list;
    EXPECT_EQ(list.AddGuidVector(walls), NoError);
    const XMLItem base = settings->GetNode("base");
    return ErrorOf([&](CFrameCmdContext& ctx) {
      lines->Build(ctx, list, base, base, true, values, false, false);
      lines->CreateAll(ctx, nullptr);
    });
  }
  // The walls made (not the sources), in creation order.
  std::vector<HostElementRecord> Made() {
    std::vector<HostElementRecord> out;
    for (const API_Guid& g : Live(HostElemType::Wall)) {
      bool source = false;
      for (const API_Guid& s : sources) source = source || GS::Guid(s) == GS::Guid(g);
      if (!source) out.push_back(Read(g));
    }
    return out;
  }
  std::vector<HostElementRecord> EmptyDoors() {
    std::vector<HostElementRecord> out;
    Int32 part = 0;
    kl::FindLibPart("{F6FAB810-3A56-4C74-8EB8-B58738A9EE9B}-{00000000-0000-0000-0000-000000000000}", part, nullptr,
                    0);
    for (const API_Guid& g : Live(HostElemType::Door)) {
      const HostElementRecord d = Read(g);
      if (d.opening.libInd == part) out.push_back(d);
    }
    return out;
  }
  // The middle of an opening along its wall, in the plan.
  static API_Coord Middle(const HostElementRecord& door) {
    const HostElementRecord wall = Read(door.opening.owner);
    const double dx = wall.wall.endC.x - wall.wall.begC.x, dy = wall.wall.endC.y - wall.wall.begC.y;
    const double len = std::hypot(dx, dy);
    return {wall.wall.begC.x + dx / len * door.opening.objLoc, wall.wall.begC.y + dy / len * door.opening.objLoc};
  }
};

// The source wall (0, 0)-(4, 0), 0.3 thick, lies on +y; its line runs back along y 0.
// A new wall's body lies right of its reference line (towards +y here).
TEST_F(WallCreateTest, WhereTheNewWallGoes) {
  struct Case {
    const char* item;
    double refY;       // the new reference line's y
    double bottom;     // its bottom offset
    double thickness;  // and thickness
    double height;
  };
  const Case cases[] = {
      {R"(<wall settings="p"/>)", 0, 0, 0.2, 0.6},
      {R"(<wall settings="p" zoff="-0.6"/>)", 0, -0.6, 0.2, 0.6},
      {R"(<wall settings="p" zoff="-0.3*2" dist="0.1"/>)", 0.1, -0.6, 0.2, 0.6},
      // "out": the right face 0.05 inside the source's far face (0.3).
      {R"(<wall settings="p" refside="out" dist="0.05"/>)", 0.05, 0, 0.2, 0.6},
      // "mid": from the source's middle.
      {R"(<wall settings="p" refside="mid" dist="0"/>)", -0.05, 0, 0.2, 0.6},
      // The item's own children after the named settings'.
      {R"(<wall settings="p" refside="out" dist="0"><elemparam name="thickness">0.1</elemparam></wall>)", 0.2, 0,
       0.1, 0.6},
      // "org": the source's height stays unless the item sets it.
      {R"(<wall defaults="org"><elemparam name="thickness">0.1</elemparam></wall>)", 0, 0, 0.1, 2.8},
  };
  const API_Guid source = Wall({0, 0}, {4, 0}, 0.3, 2.8);
  for (const Case& c : cases) {
    Items(c.item);
    ASSERT_EQ(Create({source}), NoError) << c.item << LogText();
    const std::vector<HostElementRecord> made = Made();
    ASSERT_EQ(made.size(), 1u) << c.item;
    const HostWallPart& w = made[0].wall;
    EXPECT_NEAR(w.begC.x, 4, 1e-9) << c.item;
    EXPECT_NEAR(w.endC.x, 0, 1e-9) << c.item;
    EXPECT_NEAR(w.begC.y, c.refY, 1e-9) << c.item;
    EXPECT_NEAR(w.endC.y, c.refY, 1e-9) << c.item;
    EXPECT_NEAR(w.bottomOffset, c.bottom, 1e-9) << c.item;
    EXPECT_NEAR(w.thickness, c.thickness, 1e-9) << c.item;
    EXPECT_NEAR(w.height, c.height, 1e-9) << c.item;
    EXPECT_EQ(w.flipped, 1) << c.item;
    EXPECT_EQ(w.logHeight, 0.0) << c.item;
    EXPECT_EQ(made[0].header.floorInd, 0);
    EXPECT_EQ(made[0].header.layer, 1);
    ASSERT_EQ(Host().UserDelete({made[0].header.guid}), NoError);
  }
}

// The plinth page's values: "ui" takes its anchor; the "ui_" symbols read them, and
// without values they are unknown names.
TEST_F(WallCreateTest, ThePlinthPagesValues) {
  const API_Guid source = Wall({0, 0}, {4, 0}, 0.3, 2.8);
  CPermitSetValues values;
  values.zoff = 0.1;
  values.plinthThickness = 0.2;
  values.plinthHeight = 0.5;
  values.plinthOff = 0.02;
  values.anchor = 2;  // from the exterior side
  Items("<wall/>", R"(<itemvaluesgiven><create><wall zoff="ui_zoff - ui_PlinthHeight" refside="ui" dist="ui_plinthoff">
             <elemparam name="thickness">ui_plinththickness</elemparam>
             <elemparam name="height">ui_plinthheight</elemparam></wall></create></itemvaluesgiven>)");
  ASSERT_EQ(Create({source}, nullptr, &values), NoError) << LogText();
  const HostWallPart w = Made()[0].wall;
  EXPECT_NEAR(w.bottomOffset, -0.4, 1e-9);
  EXPECT_NEAR(w.thickness, 0.2, 1e-9);
  EXPECT_NEAR(w.height, 0.5, 1e-9);
  EXPECT_NEAR(w.begC.y, 0.3 - 0.02 - 0.2, 1e-9);
  ASSERT_EQ(Host().UserDelete({Made()[0].header.guid}), NoError);

  // Values given: the item is "itemvaluesgiven/create", required.
  Items("<wall/>");
  const std::string error = CreateError({source}, &values);
  EXPECT_NE(error.find("Path itemvaluesgiven/create is missing."), std::string::npos) << error;
  // Without values the symbols are unknown; non-finite values and bad expressions
  // name their input.
  struct Case {
    const char* item;
    const char* message;
  };
  const Case cases[] = {{R"(<wall zoff="ui_zoff"/>)", "ui_zoff"},
                        {"<wall zoff=\"1/0\"/>", "1/0: "},
                        {"<wall zoff=\"1e308*10\"/>", "1e308*10: not a finite number"},
                        {"<wall dist=\"0*(1/0)\"/>", "0*(1/0)"},
                        {R"(<wall settings="p"><elemparam name="height">2+</elemparam></wall>)", "2+"}};
  for (const Case& c : cases) {
    Items(c.item);
    const std::string message = CreateError({source});
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.item << ": " << message;
  }
  EXPECT_TRUE(Made().empty());
}

TEST_F(WallCreateTest, WallsThatAreNotMade) {
  const API_Guid source = Wall({0, 0}, {4, 0}, 0.3, 2.8);
  Door(source, 2);
  // Thinner than 1e-4: no wall, no label, no doors.
  Items(R"(<wall settings="thin" doortype="always"><textlabel/></wall>)");
  ASSERT_EQ(Create({source}), NoError) << LogText();
  EXPECT_TRUE(Made().empty());
  EXPECT_TRUE(Live(HostElemType::Object).empty());
  EXPECT_TRUE(EmptyDoors().empty());
  // Another child than "wall": the run fails whole.
  Items(R"(<wall settings="p"/><column/>)");
  EXPECT_NE(CreateError({source}).find("Unknown type to create: column"), std::string::npos);
  Items(R"(<Wall settings="p"/>)");
  EXPECT_NE(CreateError({source}).find("Unknown type to create: Wall"), std::string::npos);
  Items(R"(<wall settings="none"/>)");
  EXPECT_NE(CreateError({source}).find("Path settings/none is missing."), std::string::npos);
  EXPECT_TRUE(Made().empty());
}

// An L: the new walls moved by the same distance meet at the corner of the moved lines.
TEST_F(WallCreateTest, NewWallsMeetAtTheCornersOfTheMovedLines) {
  Items(R"(<wall settings="p" dist="0.1"/>)");
  const API_Guid south = Wall({0, 0}, {4, 0}, 0.3), east = Wall({4, 0}, {4, 3}, 0.2);
  ASSERT_EQ(Create({south, east}), NoError) << LogText();
  const std::vector<HostElementRecord> made = Made();
  ASSERT_EQ(made.size(), 2u);
  for (const HostElementRecord& w : made) {
    const bool isSouth = std::fabs(w.wall.begC.y - w.wall.endC.y) < 1e-9;
    const API_Coord corner = isSouth ? w.wall.begC : w.wall.endC;
    EXPECT_NEAR(corner.x, 3.9, 1e-9);
    EXPECT_NEAR(corner.y, 0.1, 1e-9);
  }
}

// Doors of the source walls become plain openings of the new wall: one per door, one
// over doors that overlap; "intersect" only where the door reaches into the new wall,
// with its height; "always" 1.0 high from the bottom.
TEST_F(WallCreateTest, EmptyDoors) {
  struct Case {
    const char* item;
    std::vector<double> doorsAt;
    std::vector<std::pair<double, double>> openings;  // middle x and width
    double height, sill;
  };
  const Case cases[] = {
      {R"(<wall settings="p" doortype="always"/>)", {2.0, 3.1}, {{3.1, 0.9}, {2.0, 0.9}}, 1.0, 0},
      {R"(<wall settings="p" doortype="always"/>)", {2.0, 2.5}, {{2.25, 1.4}}, 1.0, 0},
      {R"(<wall settings="p" doortype="intersect" zoff="-0.6"/>)", {2.0}, {}, 0, 0},
      {R"(<wall settings="p" doortype="intersect" zoff="-0.3"/>)", {2.0}, {{2.0, 0.9}}, 2.1, 0.3},
      {R"(<wall settings="p"/>)", {2.0}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    const API_Guid source = Wall({0, 0}, {6, 0}, 0.3, 2.8);
    for (double at : c.doorsAt) Door(source, at);
    Items(c.item);
    ASSERT_EQ(Create({source}), NoError) << c.item << LogText();
    const std::vector<HostElementRecord> doors = EmptyDoors();
    ASSERT_EQ(doors.size(), c.openings.size()) << c.item;
    for (std::size_t i = 0; i < doors.size(); ++i) {
      EXPECT_NEAR(Middle(doors[i]).x, c.openings[i].first, 1e-9) << c.item;
      EXPECT_NEAR(doors[i].opening.width, c.openings[i].second, 1e-9) << c.item;
      EXPECT_NEAR(doors[i].opening.height, c.height, 1e-9) << c.item;
      EXPECT_NEAR(doors[i].opening.lower, c.sill, 1e-9) << c.item;
      EXPECT_EQ(Num(doors[i].header.guid, "A", HostElemType::Door), doors[i].opening.width);
      EXPECT_EQ(Num(doors[i].header.guid, "B", HostElemType::Door), doors[i].opening.height);
    }
    ASSERT_EQ(Host().UserDelete({source}), NoError);
    for (const HostElementRecord& w : Made()) ASSERT_EQ(Host().UserDelete({w.header.guid}), NoError);
    sources.clear();
  }
}

TEST_F(WallCreateTest, Labels) {
  Items(R"(<wall settings="p"><textlabel adjustangle="1"><objparam name="iDimX">0.2</objparam></textlabel></wall>
           <wall settings="p" zoff="1"><textlabel/></wall>)");
  const API_Guid source = Wall({0, 0}, {4, 0}, 0.3);
  FakeInfo info;
  struct Case {
    Int32 id;
    std::size_t labels;
    double typeId;
    const char* first;
    const char* second;
  };
  const Case cases[] = {{0, 2, 0, "Plinth", "C25"}, {3, 2, 3, "Plinth", "C25"}, {4, 2, 4, "", "Plinth"}, {-1, 0, 0, "", ""}};
  for (const Case& c : cases) {
    info.id = c.id;
    ASSERT_EQ(Create({source}, &info), NoError) << LogText();
    const std::vector<API_Guid> labels = Live(HostElemType::Object);
    ASSERT_EQ(labels.size(), c.labels) << c.id;
    for (const API_Guid& g : labels) {
      const HostElementRecord label = Read(g);
      // The middle of the new wall's footprint: y 0 to 0.2.
      EXPECT_NEAR(label.object.pos.x, 2.0, 1e-9);
      EXPECT_NEAR(label.object.pos.y, 0.1, 1e-9);
      EXPECT_EQ(Str(g, "iText1"), c.first) << c.id;
      EXPECT_EQ(Str(g, "iText2"), c.second) << c.id;
      EXPECT_EQ(Num(g, "iTypeID"), c.typeId) << c.id;
    }
    if (c.labels == 2) {
      // The wall runs right to left (angle pi): turned to read from left to right
      // only with "adjustangle"; the level is the wall's top.
      const HostElementRecord first = Read(labels[0]), second = Read(labels[1]);
      EXPECT_NEAR(first.object.angle, 0, 1e-9);
      EXPECT_NEAR(second.object.angle, kPi, 1e-9);
      EXPECT_NEAR(first.object.level, 0.6, 1e-9);
      EXPECT_NEAR(second.object.level, 1.6, 1e-9);
      EXPECT_EQ(Num(labels[0], "iDimX"), 0.2) << "the node's children applied";
    }
    for (const API_Guid& g : labels) ASSERT_EQ(Host().UserDelete({g}), NoError);
    for (const HostElementRecord& w : Made()) ASSERT_EQ(Host().UserDelete({w.header.guid}), NoError);
  }
  // Without a page the label is made without texts; a source shorter than 0.2 gets none from a page.
  ASSERT_EQ(Create({source}), NoError);
  ASSERT_EQ(Live(HostElemType::Object).size(), 2u);
  EXPECT_EQ(Str(Live(HostElemType::Object)[0], "iText1"), "");
  const API_Guid shortWall = Wall({0, 5}, {0.15, 5}, 0.3);
  const std::size_t before = Live(HostElemType::Object).size();
  ASSERT_EQ(Create({shortWall}, &info), NoError);
  EXPECT_EQ(Live(HostElemType::Object).size(), before);
}

// The creation with its labels and empty doors is all or nothing under every single
// host failure, as the plinth page's command runs it.
TEST_F(WallCreateTest, CreatingIsAllOrNothing) {
  Items(R"(<wall settings="p" zoff="-0.6" refside="out" dist="0" doortype="always"><textlabel/></wall>)");
  const API_Guid a = Wall({0, 0}, {3, 0}, 0.3), b = Wall({3, 0}, {3, 2}, 0.3);
  Door(a, 1.5);
  FakeInfo info;
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport r = Sweep(
      [&] {
        lines = std::make_unique<CPermitWallLines>(*settings);
        kl::CElemListHolder list;
        if (const GSErrCode err = list.AddGuidVector({a, b}); err != NoError) return err;
        CFrameOpEnv env;
        const XMLItem base = settings->GetNode("base");
        return RunEnvCommand(
            env, false,
            [&] {
              lines->Build(env.Context(), list, base, base, true, nullptr, false, false);
              lines->CreateAll(env.Context(), &info);
            },
            true);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
