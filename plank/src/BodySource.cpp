// The default body source and the scope that replaces it.
#include "Plank/BodySource.hpp"

#include <algorithm>

#include "Core/Program.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

struct SBoardOutlineEntry {
  CFrameBoardOutlineFn fn;
};

CFrameBoardOutlineFn& BoardOutlineFn() { return Program().Get<SBoardOutlineEntry>().fn; }

// The end cuts are the outer end-cut planes of the plank's machinings, the groove
// volumes their grooves' own solids. No board or projection kind is built: those
// answers are none.
class CFrameListBodySource final : public IFrameBodySource {
 public:
  void GetEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts) override {
    if (body.plank == nullptr) return;
    const CFrameMcList& list = body.plank->ReadMcList();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      CFrameEndCut cut;
      cut.end = list.At(i).GetEndCutPlane(body, cut.plane, false);
      if (cut.end != 0) cuts.push_back(cut);
    }
  }
  void GetGrooveVolumes(const CFramePlankBody& body, std::vector<CFramePlankFrame>& volumes) override {
    if (body.plank == nullptr) return;
    const CFrameMcList& list = body.plank->ReadMcList();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      if (!list.At(i).Is(McCode::Groove)) continue;
      const CFrameMcGroove::SParams groove = CFrameMcGroove::SParams::Of(list.At(i));
      if (!groove.side) continue;  // a groove on no side cuts nothing
      CFramePlankBody solid;
      if (groove.BuildSolid(body, solid, 0, 0, 0)) volumes.push_back(solid.frame);
    }
  }
  bool GetBoardOutline(IFramePlankHandler& plank, CklgeoPoly& outline) override {
    return BoardOutlineFn() && BoardOutlineFn()(plank, outline);
  }
  bool GetProjectionSystem(IFramePlankHandler&, CFrameAxisSystem&) override { return false; }
};

CFrameListBodySource gListSource;
IFrameBodySource* gSource = &gListSource;

}  // namespace

IFrameBodySource& GetBodySource() { return *gSource; }

void SetBoardOutlineSource(CFrameBoardOutlineFn fn) { BoardOutlineFn() = std::move(fn); }

CFrameBodySourceScope::CFrameBodySourceScope(IFrameBodySource& source) : previous_(gSource) { gSource = &source; }

CFrameBodySourceScope::~CFrameBodySourceScope() { gSource = previous_; }

void GetPlainEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts) {
  cuts.clear();
  GetBodySource().GetEndCuts(body, cuts);
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [](const CFrameEndCut& c) { return c.end != -1 && c.end != 1; }),
             cuts.end());
}
