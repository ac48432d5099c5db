#include <gtest/gtest.h>
#include <cstdio>
#include "BoardFixture.hpp"
#include "Boards/Nailing.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankTimber.hpp"

namespace {
using namespace boardtest;
struct Nailing : BoardFixture {};
TEST_F(Nailing, Explore) {
  const API_Guid sheet = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.4}, {0, 2.4}}));
  API_Guid stud{};
  ASSERT_EQ(Command([&] {
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
    plank->InitNewPlank(0, 1, nullptr);
    plank->Placement().SetWidth(0.045);
    plank->Placement().SetHeight(0.095);
    plank->SetBegEnd({0.6, 0, 0}, {0.6, 0, 2.4}, {0, 1, 0}, false);
    plank->SaveElem(true, false);
    stud = plank->Guid();
  }), NoError) << LogText();
  Command([&] {
    for (API_Guid g : {sheet, stud}) {
      CFramePlankBody b(GetPlankX(g, true));
      API_Box3D box = b.GetBoundBox();
      std::printf("box %g %g %g - %g %g %g  S %g %g %g X %g %g %g Y %g %g %g Z %g %g %g W %g H %g\n", box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax,
        b.frame.S.x, b.frame.S.y, b.frame.S.z, b.frame.X.x, b.frame.X.y, b.frame.X.z, b.frame.Y.x, b.frame.Y.y, b.frame.Y.z, b.frame.Z.x, b.frame.Z.y, b.frame.Z.z, b.frame.W, b.frame.H);
      for (int f = 0; f < 4; ++f) { Vec3D n = b.faces[f].Normal(); std::printf(" face %d n %g %g %g w %g h %g\n", f, n.x, n.y, n.z, b.faces[f].width, b.faces[f].height); }
    }
  });
}
}  // namespace
