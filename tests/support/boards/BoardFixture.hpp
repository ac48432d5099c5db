// A stand-in host with the timber plank and the board part of the data folder's
// library (or the tests' older board without iPanelProf, iIncludeWeight and
// iShowID2D), the board kind installed, and boards placed as commands make them.
#pragma once
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "TimberFixture.hpp"

namespace boardtest {

struct Pt {
  double x, y;
};

inline CklgeoPoly Poly(const std::vector<Pt>& pts) {
  CklgeoPoly p;
  for (const Pt& q : pts) p.AddPoint(q.x, q.y);
  p.CloseContour();
  p.Finish();
  return p;
}

// The library parts (the board's among them) loaded into the test host and the
// board kind installed, as the add-on's start does.
inline void LoadBoardParts(SpTest::TestHost& test, std::initializer_list<const char*> parts) {
  for (const char* part : parts) test.LoadLibrary(part);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  InstallBoards(Settings().Services());
}

// A new board on the story with the outline, made as one of the add-on's commands
// makes it: standing along x from the origin (tilt pi/2) or lying (tilt 0); `set`
// changes its parameters before the save.
inline API_Guid NewBoard(const CklgeoPoly& outline, double tilt = 1.5707963267948966,
                         const std::function<void(CFrameBoardPanel&)>& set = nullptr) {
  API_Guid made{};
  CFrameOpEnv env(false);
  EXPECT_EQ(RunEnvCommand(env, false,
                          [&] {
                            CFrameBoardPanel board;
                            board.InitNewBoard(0, 1, 0.012, false);
                            board.GetParams().SetNum("iTiltAngle", tilt);
                            board.UpdatePlane(false);
                            board.SetOutline(outline);
                            if (set) set(board);
                            ASSERT_EQ(board.SaveElem(true, false), kSaveCreated);
                            made = board.Guid();
                          },
                          true),
            NoError)
      << coretest::CoreFixture::LogText();
  return made;
}

struct BoardFixture : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    LoadBoardParts(Test(), {lean ? SP_BOARDS_TEST_DATA "/BoardPanelLean.xml" : SP_BOARDS_LIBRARY_PART});
  }

  // Runs the work as one of the add-on's commands; its answer.
  GSErrCode Command(const std::function<void()>& work) {
    CFrameOpEnv env(false);
    return RunEnvCommand(env, false, work, true);
  }
  static CFrameBoardPanel& Open(const API_Guid& guid) {
    IFramePlankHandler* plank = CFrameOpEnv::Newest()->GetContainer().FindOrOpenPlank(guid, true);
    EXPECT_NE(plank, nullptr);
    return dynamic_cast<CFrameBoardPanel&>(*plank);
  }
  static API_Guid MakeBoard(const CklgeoPoly& outline, double tilt = 1.5707963267948966,
                            const std::function<void(CFrameBoardPanel&)>& set = nullptr) {
    return NewBoard(outline, tilt, set);
  }
  // Writes iPolygon rows straight into the stored board (as a user's edit would).
  void WritePolygon(const API_Guid& guid, const CklgeoPoly& outline) {
    ASSERT_EQ(Command([&] {
                CFrameBoardPanel& b = Open(guid);
                kl::CParamArrayRef table;
                ASSERT_TRUE(b.GetParams().GetArrayParam("iPolygon", table));
                PolyToParamTable(outline, table, false);
                b.GetParams().SetChanged();
                b.skipPrepareSave = true;
                b.SaveElem(true, false);
              }),
              NoError);
  }
  double Num(const API_Guid& guid, const char* name) {
    double v = -1;
    Command([&] { Open(guid).GetParams().GetNum(name, v); });
    return v;
  }
  std::vector<double> Column(const API_Guid& guid, const char* name) {
    std::vector<double> out;
    Command([&] {
      kl::CParamArrayRef t;
      if (!Open(guid).GetParams().GetArrayParam(name, t)) return;
      for (Int32 r = 0; r < t.Rows(); ++r) out.push_back(t.GetNum(r, 0));
    });
    return out;
  }

  bool lean = false;
};

// The board's corners in the model (its outline's vertices on both faces), rounded
// to 0.1 mm: the space a board occupies, whichever way it is described.
inline std::set<std::tuple<long, long, long>> Corners(CFrameBoardPanel& b) {
  std::set<std::tuple<long, long, long>> out;
  CPlanePoly& pp = b.PlanePoly();
  double t = 0;
  b.GetParams().GetNum("iThickness", t);
  // The host shows a mirrored object's outline with x negated.
  const double sx = b.Elem().object.reflected != 0 ? -1 : 1;
  for (const CklgeoVertex& v : pp.outline.vertices) {
    if (v.status & 0x10) break;
    for (double along : {0.0, t}) {
      const Vec3D p = pp.PlaneToWorld(sx * v.x, v.y) + pp.Normal() * along;
      out.insert({std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)});
    }
  }
  return out;
}

}  // namespace boardtest
