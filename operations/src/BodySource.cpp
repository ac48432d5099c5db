// The default body source and the scope that replaces it.
#include "Operations/BodySource.hpp"

#include <algorithm>

namespace {

// The plank's machining kinds give no end-cut planes or groove volumes yet, and no
// board or projection kind is built: the default answers none.
class CFrameListBodySource final : public IFrameBodySource {
 public:
  void GetEndCuts(const CFramePlankBody&, std::vector<CFrameEndCut>&) override {}
  void GetGrooveVolumes(const CFramePlankBody&, std::vector<CFramePlankFrame>&) override {}
  bool GetBoardOutline(IFramePlankHandler&, CklgeoPoly&) override { return false; }
  bool GetProjectionSystem(IFramePlankHandler&, CFrameAxisSystem&) override { return false; }
};

CFrameListBodySource gListSource;
IFrameBodySource* gSource = &gListSource;

}  // namespace

IFrameBodySource& GetBodySource() { return *gSource; }

CFrameBodySourceScope::CFrameBodySourceScope(IFrameBodySource& source) : previous_(gSource) { gSource = &source; }

CFrameBodySourceScope::~CFrameBodySourceScope() { gSource = previous_; }

void GetPlainEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts) {
  cuts.clear();
  GetBodySource().GetEndCuts(body, cuts);
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [](const CFrameEndCut& c) { return c.end != -1 && c.end != 1; }),
             cuts.end());
}
