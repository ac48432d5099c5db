// The saw-cut collector (Boards/SawCutCollector.hpp).
#include "Boards/SawCutCollector.hpp"

void CFrameSawGroup::GetEdges(std::vector<CFrameSawEdge>& out) const { out.clear(); }
bool CFrameSawGroup::AddOutline(const CklgeoPoly&) { return false; }

void CFrameSawCutCollector::GetSawLines(const API_Guid&, const CPlanePoly&, std::vector<CFrameSawLine>& out, bool,
                                        double) {
  out.clear();
}
void CFrameSawCutCollector::Collect(double) { collected_ = true; }
CFrameSawGroup* CFrameSawCutCollector::GetGroup(const API_Guid&, CFrameBoardPanel&, int, std::size_t) {
  return nullptr;
}
void CFrameSawCutCollector::RemoveDuplicates() {}
void CFrameSawCutCollector::AssignSawCuts() {}
CFrameSawGroup& CFrameSawCutCollector::AddGroup(const API_Guid& layer, int key) {
  groups_.push_back(std::make_unique<CFrameSawGroup>());
  groups_.back()->key = key;
  layerMap_.emplace(layer, groups_.back().get());
  return *groups_.back();
}

CFrameSawCutHooks& SawCutHooks() {
  static CFrameSawCutHooks hooks;
  return hooks;
}

CFrameSawCutCollector& CommandSawCutCollector() {
  static CFrameSawCutCollector stub;
  return stub;
}
