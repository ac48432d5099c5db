// The operations adapter of a layer (Elements/LayerOpsXml.hpp).
#include "Elements/LayerOpsXml.hpp"

#include <strings.h>

#include <cmath>
#include <stdexcept>

#include "Elements/ElemParent.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A line runs inside the zones when it runs inside one for more than this.
constexpr double kZoneMinRun = 0.001;

// Null zones put every plank in scope, while an empty list puts none in scope.
bool InZones(const std::vector<CklgeoPoly>* zones, const CFrameElemPlanks::CPlank& plank) {
  return zones == nullptr || LineInPolys(plank.x1, plank.y1, plank.x2, plank.y2, *zones, kZoneMinRun);
}

}  // namespace

CFrameElemOpXml::CFrameElemOpXml(CFrameLayerPlanks& maker, CFrameElemParent* element,
                                 const std::vector<CklgeoPoly>* zones)
    : maker_(maker), element_(element), zones_(zones) {}

void CFrameElemOpXml::RunNode(const XMLItem& node) {
  RunXmlOps(node);
  AddCreatedPlanks();
}

void CFrameElemOpXml::AddCreatedPlanks() {
  std::vector<IFramePlankHandler*> made;
  // Emptying newPlanks first means a later call can't offer the same plank twice, which
  // AddExistingPlank would log and skip.
  made.swap(newPlanks);
  // With keep false and generated true, a plank that is refused a place in the list is marked
  // deleted.
  for (IFramePlankHandler* plank : made)
    if (plank != nullptr) maker_.AddExistingPlank(*plank, false, true);
}

void CFrameElemOpXml::LoadPrefix(const std::string& prefix) {
  // The insert both tests and records the prefix, so asking for it again adds no second set of
  // copies.
  if (element_ == nullptr || prefix.empty() || !offeredTypes_.insert(prefix).second) return;
  for (const auto& layer : element_->layers) {
    if (strcasecmp(layer->Data().settings.layerType, prefix.c_str()) != 0 || layer->Planks() == nullptr) continue;
    for (const CFrameElemPlanks::CPlank& plank : layer->Planks()->Planks()) {
      if (plank.IsExternal() || plank.handler == nullptr) continue;
      // The group is changed on a copy, so the other layer's record keeps its own; both share one
      // handler.
      auto copy = std::make_unique<CFrameElemPlanks::CPlank>(plank);
      copy->group = prefix + "." + plank.group;
      extra_.push_back(std::move(copy));
    }
  }
}

void CFrameElemOpXml::Reset() {
  built_ = false;
  AddCreatedPlanks();
}

bool CFrameElemOpXml::Next() {
  // The first call after Reset builds the list and stands on item 0; later calls step. Two items
  // give true, true, then false from there on.
  if (!built_) {
    items_.clear();
    for (const CFrameElemPlanks::CPlank& plank : maker_.List().Planks())
      if (!plank.IsExternal() && plank.handler != nullptr) items_.push_back(&plank);
    for (const auto& plank : extra_) items_.push_back(plank.get());
    built_ = true;
    pos_ = 0;
  } else if (pos_ < items_.size()) {
    ++pos_;
  }
  return pos_ < items_.size();
}

void CFrameElemOpXml::GetCurrent(CFrameOpXmlItem& item) {
  // Throws before the first Next, after Reset and past the end.
  if (!built_ || pos_ >= items_.size()) throw std::out_of_range("CFrameElemOpXml::GetCurrent");
  const CFrameElemPlanks::CPlank& plank = *items_[pos_];
  item = CFrameOpXmlItem();
  item.plank = plank.handler;
  item.name = plank.group;
  item.extra = &plank;
  // Planks outside the zones are still delivered, only flagged.
  item.inScope = InZones(zones_, plank);
}

void RunLayerOperations(CFrameElem& layer, CFrameLayerPlanks& maker, CFrameElemParent* element, const XMLItem& node) {
  CFrameElemOpXml adapter(maker, element, maker.zones);
  adapter.RunNode(node);
  // The operations may have moved plank ends: lines and outlines follow the bodies.
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  // Records of deleted planks keep their old outline until Refresh removes them.
  for (CFrameElemPlanks::CPlank& plank : maker.List().Planks())
    if (plank.handler != nullptr && plank.handler->DeleteState() == kDeleteNone) plank.UpdateFromBody(geo);
}
