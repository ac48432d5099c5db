// The element layers of nailing targets (Elements/ElemNailingLayers.hpp).
#include "Elements/ElemNailingLayers.hpp"

#include <memory>
#include <set>

#include "Boards/Nailing.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// Open flags of an element opened for its layers' planks and boards.
constexpr Int32 kNailingOpenFlags = 5;

class CElemNailingLayers : public IFrameNailingLayers {
 public:
  explicit CElemNailingLayers(const CFrameCmdContext& ctx) : ctx_(ctx) {}
  const SFrameNailingLayer* Find(const API_Guid& owner, bool& reopened) override {
    reopened = false;
    if (owner == API_Guid{}) return nullptr;
    auto known = layers_.find(owner);
    if (known != layers_.end()) return &known->second;
    // Not a layer of the open element: open the owner's.
    element_ = std::make_unique<CFrameElemParent>();
    layers_.clear();
    // An owner gone from the project or of another kind is no layer: the target is
    // skipped. A host that fails to answer fails the run, which is then all undone
    // rather than done in part.
    HostElementRecord record{};
    const GSErrCode err = kl::GetElemByGuid(0, owner, record);
    if (err == APIERR_BADID || err == APIERR_DELETED) return nullptr;
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, owner, "Nailing: the owner layer");
    if (record.header.typeID != HostElemType::Object || !ctx_.Services().Kinds().IsLibPartOf(record.object.libInd, FramePart::Element))
      return nullptr;
    if (!element_->Open(ctx_, owner, true, nullptr, kNailingOpenFlags)) return nullptr;
    if (element_->FindLayerByGuid(owner) == nullptr) return nullptr;
    std::vector<IFramePlankHandler*> members;
    kl::GuidSet listed;
    for (auto& layer : element_->layers) {
      CFrameElemPlanks& planks = layer->OpenPlanks(false, false);
      for (const auto& record : planks.Planks())
        if (record.handler != nullptr && listed.insert(record.handler->Guid()).second)
          members.push_back(record.handler);
    }
    for (auto& layer : element_->layers)
      for (const API_Guid& guid : layer->Boards()) {
        auto* board = dynamic_cast<IFramePlankHandler*>(ctx_.GetElem(guid, kElemKindBoard));
        if (board != nullptr && listed.insert(board->Guid()).second) members.push_back(board);
      }
    for (auto& layer : element_->layers) {
      const CFrameElemGeo& geo = layer->ModelGeo();
      SFrameNailingLayer& entry = layers_[layer->GetGuid()];
      entry.origin = geo.origin;
      entry.normal = geo.normal;
      entry.plane.SetFrame(geo.plane, geo.xAxis, geo.yAxis, geo.origin);
      entry.members = members;
    }
    reopened = true;
    auto found = layers_.find(owner);
    return found != layers_.end() ? &found->second : nullptr;
  }

 private:
  const CFrameCmdContext& ctx_;
  std::unique_ptr<CFrameElemParent> element_;
  std::map<API_Guid, SFrameNailingLayer, kl::GuidLess> layers_;
};

std::unique_ptr<IFrameNailingLayers> MakeElemNailingLayers(const CFrameCmdContext& ctx) {
  return std::make_unique<CElemNailingLayers>(ctx);
}

}  // namespace

void InstallElemNailingLayers() { SetNailingLayersFactory(&MakeElemNailingLayers); }
