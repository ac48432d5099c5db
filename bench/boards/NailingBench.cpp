// Nailing a wall's sheathing: 1.2 m sheets over studs every 0.6 m between a bottom
// and a top plate, at 1x (10 m, W1's sheathing), 2x and 4x the length. The planks
// and boards are open before the clock starts (the host's reading is not counted);
// each iteration is one DoNailing over every sheet. Per sheet the cost should stay
// flat: the contacts come from the planks' boxes near each sheet.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Boards/Nailing.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"

namespace {

constexpr double kSheet = 1.2;
constexpr double kHeight = 2.4;
constexpr double kStudSpacing = 0.6;

// The layer factory receives only a command context, so these two globals carry the scene to it:
// Scene sets gLayer, and the bench fills gMembers with the opened handlers before the first
// DoNailing.
std::vector<IFramePlankHandler*> gMembers;
API_Guid gLayer{};

class CBenchLayers : public IFrameNailingLayers {
 public:
  // The layer is filled on the first call for gLayer and the same object is returned afterwards,
  // so a later change to gMembers does not reach an instance already opened. Any other owner gets
  // null and leaves the layer unopened.
  const SFrameNailingLayer* Find(const API_Guid& owner, bool& reopened) override {
    reopened = !open_;
    if (!(owner == gLayer)) return nullptr;
    if (!open_) {
      layer_.normal = {0, 1, 0};
      layer_.plane.SetFrame(PlaneEq{0, -1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
      layer_.members = gMembers;
      open_ = true;
    }
    return &layer_;
  }

 private:
  SFrameNailingLayer layer_;
  bool open_ = false;
};
std::unique_ptr<IFrameNailingLayers> BenchLayers(const CFrameCmdContext&) { return std::make_unique<CBenchLayers>(); }

struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> sheets, planks;
  explicit Scene(int scale) {
    benchhost::StartWithTimberPart(test, 0.095, "<sparvik/>");
    test.LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    gLayer = test.Create(SpHost::MakeWall({500, 500}, {501, 500}, 0.2, 2.4));
    SetNailingLayersFactory(&BenchLayers);
    const int count = 8 * scale;  // 9.6 m of sheets per unit
    const double length = count * kSheet;
    CFrameOpEnv env(false);
    RunEnvCommand(env, false, [&] {
      auto plank = [&](FrameVec a, FrameVec b, FrameVec up, double w, double h) {
        auto* p = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
        p->InitNewPlank(0, 1, nullptr);
        p->Placement().SetWidth(w);
        p->Placement().SetHeight(h);
        p->SetBegEnd(a, b, up, false);
        p->GetRelations().Add(kRelMemberOf, gLayer);
        p->SaveElem(true, false);
        planks.push_back(p->Guid());
      };
      // The plates' y is the 0.012 sheet thickness plus half their 0.095 width, 0.0595, which puts
      // them in the same depth as the studs, 0.012 to 0.107.
      plank({0, 0.0595, 0}, {length, 0.0595, 0}, {0, 0, 1}, 0.095, 0.045);
      plank({0, 0.0595, kHeight - 0.045}, {length, 0.0595, kHeight - 0.045}, {0, 0, 1}, 0.095, 0.045);
      // Adding 0.6 repeatedly gathers rounding error; the 1e-9 keeps the stud at the far end. At
      // scale 1 the length is 9.6, giving 17 studs.
      for (double x = 0; x <= length + 1e-9; x += kStudSpacing)
        plank({x, 0.012, 0.045}, {x, 0.012, kHeight - 0.045}, {0, 1, 0}, 0.045, 0.095);
      for (int i = 0; i < count; ++i) {
        CklgeoPoly outline;
        outline.SetRect(i * kSheet, 0, (i + 1) * kSheet, kHeight);
        CFrameBoardPanel b;
        b.InitNewBoard(0, 1, 0.012, false);
        // The tilt is pi/2 radians and is set before UpdatePlane, so that the plane is worked out
        // from it before the outline is laid in.
        b.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
        b.UpdatePlane(false);
        b.SetOutline(outline);
        b.GetRelations().Add(kRelMemberOf, gLayer);
        b.SaveElem(true, false);
        // The panel is a local of this loop pass, so only its guid is kept; the bench opens the
        // saved board again through GetPlankX.
        sheets.push_back(b.Guid());
      }
    }, true);
  }
};

void BM_NailSheathing(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  CFrameOpEnv env(false);
  env.Open();
  gMembers.clear();
  std::vector<IFramePlankHandler*> sheets, planks;
  for (const API_Guid& g : scene.sheets) sheets.push_back(GetPlankX(g, true));
  for (const API_Guid& g : scene.planks) planks.push_back(GetPlankX(g, true));
  gMembers = planks;
  gMembers.insert(gMembers.end(), sheets.begin(), sheets.end());
  for (auto _ : state) {
    // Building the job and adding its targets is timed along with DoNailing.
    CFrameNailing job(GetOpEnvX().Context());
    job.settings.doboards = 1;
    job.settings.deleteold = 0;
    for (IFramePlankHandler* s : sheets) job.AddTarget(*s);
    for (IFramePlankHandler* p : planks) job.AddTarget(*p);
    job.DoNailing();
  }
  state.counters["sheets"] = double(sheets.size());
  // An inverted rate is time divided by the count, so the value is in seconds per sheet: 4 ms per
  // iteration over 8 sheets gives 0.0005.
  state.counters["per_sheet_us"] = benchmark::Counter(double(state.iterations()) * double(sheets.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  env.End();
  // Scene's constructor installs the factory and Scene has no destructor to remove it, so it is
  // taken out here.
  SetNailingLayersFactory(nullptr);
}
BENCHMARK(BM_NailSheathing)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
