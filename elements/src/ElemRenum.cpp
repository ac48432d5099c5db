// Element renumbering (Elements/ElemRenum.hpp): a layer's planks and an element's
// boards numbered from the element's ID, whole elements numbered as one item.
#include "Elements/ElemRenum.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Boards/BoardPanel.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpText/XmlEscapes.hpp"
#include "lua.hpp"

namespace {

constexpr const char* kForceGroups[] = {"top_force", "2ndtop_force", "bottom_force", "2ndbottom_force"};
constexpr const char* kRenumScriptPath = "layers/layer/renumscript";
constexpr const char* kRenumScriptFunction = "GetPlankRenumData";

// A position on the grid of the tolerance: equal grid numbers are level, and
// comparing them is a strict weak order, as comparing with a tolerance is not.
Int64 OnGrid(double value) { return std::llround(value / kRenumPlankPosTolerance); }

// A field of the table on the stack top read as text; empty when it is none.
std::string TableText(lua_State* L, const char* field) {
  lua_getfield(L, -1, field);
  std::string text;
  if (lua_isstring(L, -1)) text = CutUtf8(lua_tostring(L, -1), kRenumScriptTextMax);
  lua_pop(L, 1);
  return text;
}

// The element ID of a layer: what its handler holds, and a failed read of the
// stored ID is an error, never an empty ID (it would number the planks "-001").
std::string ElementIdOf(CFrameElem& layer, const char* function) {
  std::string id = layer.Object().GetId();
  if (!id.empty() || layer.IsNew() || layer.Params().Memo().elemInfoString != nullptr) return id;
  GS::UniString stored;
  const GSErrCode err = HostDatabase_GetElementIdText(&layer.GetGuid(), &stored);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, layer.GetGuid(), "%s(): the element ID cannot be read", function);
  return GS::FromUtf16(stored.ToUtf16(), CC_Default);
}

void ThrowBadStart(const API_Guid& guid, const char* function, const std::string& error) {
  kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "%s(): %s", function, error.c_str());
}

}  // namespace

bool IsForcePlank(const std::string& group) { return ForcePlankRank(group) != 0; }

int ForcePlankRank(const std::string& group) {
  for (std::size_t i = 0; i < std::size(kForceGroups); ++i)
    if (group == kForceGroups[i]) return i < 2 ? kForceRankTop : kForceRankBottom;
  return 0;
}

std::string ComposeStartId(const char* format, const std::string& elemId) {
  std::string out;
  bool put = false;
  for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !put) {
      out += elemId;
      put = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// --- the run over one layer's planks ------------------------------------------------------

CFrameRenumElemPlanks::CFrameRenumElemPlanks(CFrameElem& layer) : layer_(layer) {
  const CFrameElemPlankMiscSettings& misc = ElemPlankMiscSettings(layer.Ctx());
  sortMode = misc.sortMode;
  topBottomUnid = misc.topBottomUnid != 0;
  if (CFrameElemPlanks* planks = layer.Planks()) {
    const CFrameElemPlanks::CList& list = planks->Planks();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].handler != nullptr) index_.emplace(static_cast<const IFrameRenumElem*>(list[i].handler), i);
  }
}

CFrameRenumElemPlanks::~CFrameRenumElemPlanks() = default;

std::size_t CFrameRenumElemPlanks::IndexOf(IFrameRenumElem& item) const {
  const auto it = index_.find(&item);
  return it != index_.end() ? it->second : std::size_t(-1);
}

const CFrameElemPlanks::CPlank* CFrameRenumElemPlanks::Record(IFrameRenumElem& item) const {
  const std::size_t i = IndexOf(item);
  if (i == std::size_t(-1) || layer_.Planks() == nullptr) return nullptr;
  return &layer_.Planks()->Planks()[i];
}

int CFrameRenumElemPlanks::Compare(IFrameRenumElem& a, IFrameRenumElem& b) {
  if (topBottomUnid) {
    const CFrameElemPlanks::CPlank* pa = Record(a);
    const CFrameElemPlanks::CPlank* pb = Record(b);
    if (pa != nullptr && pb != nullptr) {
      const int ra = ForcePlankRank(pa->group), rb = ForcePlankRank(pb->group);
      if (ra != rb) return ra < rb ? -1 : 1;
      if (ra != 0) {
        const std::size_t ia = IndexOf(a), ib = IndexOf(b);
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
      }
    }
  }
  return CFrameRenumElems::Compare(a, b);
}

bool CFrameRenumElemPlanks::ReadCompareBytes(SItem& item, std::string& bytes, bool& pure) {
  if (!topBottomUnid) return CFrameRenumElems::ReadCompareBytes(item, bytes, pure);
  // Compare ranks only planks of the layer: another item is compared as it is.
  const CFrameElemPlanks::CPlank* record = Record(*item.object);
  if (record == nullptr) return false;
  const int rank = ForcePlankRank(record->group);
  bytes += static_cast<char>('0' + rank);
  if (rank == 0) return CFrameRenumElems::ReadCompareBytes(item, bytes, pure);
  const std::size_t index = IndexOf(*item.object);
  bytes.append(reinterpret_cast<const char*>(&index), sizeof index);
  pure = true;
  return true;
}

void CFrameRenumElemPlanks::PrepareIds(std::vector<SItem*>& heads) {
  struct Key {
    Int64 first = 0, second = 0;
    int force = 0;          // ForcePlankRank, 0 with the forced plates not kept apart
    std::size_t index = 0;  // the place in the plank list: the last tie
  };
  std::vector<Key> keys(heads.size());
  for (std::size_t h = 0; h < heads.size(); ++h) {
    bool any = false;
    double minX = 0, minY = 0;
    for (SItem* member = heads[h]; member != nullptr; member = member->next) {
      const CFrameElemPlanks::CPlank* record = Record(*member->object);
      if (record == nullptr) continue;
      const double x = std::min(record->x1, record->x2), y = std::min(record->y1, record->y2);
      minX = any ? std::min(minX, x) : x;
      minY = any ? std::min(minY, y) : y;
      any = true;
    }
    if (!any && sortMode != 0) throw std::runtime_error("Sort elements, internal error");
    const CFrameElemPlanks::CPlank* head = Record(*heads[h]->object);
    keys[h].force = topBottomUnid && head != nullptr ? ForcePlankRank(head->group) : 0;
    keys[h].index = IndexOf(*heads[h]->object);
    keys[h].first = OnGrid(sortMode == 1 ? minX : minY);
    keys[h].second = OnGrid(sortMode == 1 ? minY : minX);
  }
  std::vector<std::size_t> order(heads.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Key& ka = keys[a];
    const Key& kb = keys[b];
    if (ka.force != kb.force) return ka.force < kb.force;
    // The forced plates of one rank by their places in the layer, then in the list.
    if (sortMode == 0) return ka.force != 0 && ka.index < kb.index;  // else the run's own order
    if (ka.first != kb.first) return ka.first < kb.first;
    if (ka.second != kb.second) return ka.second < kb.second;
    return ka.force != 0 && ka.index < kb.index;
  });
  std::vector<SItem*> sorted;
  sorted.reserve(heads.size());
  for (std::size_t i : order) sorted.push_back(heads[i]);
  heads.swap(sorted);
}

bool CFrameRenumElemPlanks::RunScript() {
  if (layer_.typeNode.IsEmpty()) return false;
  const XMLItem node = layer_.typeNode.GetChildByPath(kRenumScriptPath);
  if (node.IsEmpty()) return false;
  try {
    // A type expanded from the project's own instances runs restricted.
    auto host = std::make_unique<CFrameElemLua>(layer_.Ctx(), &layer_, ScriptLibrariesForLayer(layer_.GetLayerDef()));
    host->RunFromXml(node);
    script_ = std::move(host);
  } catch (const std::exception& e) {
    layer_.Ctx().LogException(e, "renumscript skipped");
    script_.reset();
  }
  return script_ != nullptr;
}

void CFrameRenumElemPlanks::GetRenumData(SItem& item, Int32 flags) {
  CFrameRenumElems::GetRenumData(item, flags);
  if (script_ == nullptr) return;
  const CFrameElemPlanks::CPlank* record = Record(*item.object);
  if (record == nullptr || record->handler == nullptr) return;
  lua_State* L = script_->State();
  const int top = lua_gettop(L);
  try {
    script_->SetCurrentPlank(*record->handler);
    lua_getglobal(L, kRenumScriptFunction);
    if (LuaPCallTraceback(L, 0, 1) != 0) {
      const char* message = lua_tostring(L, -1);
      throw std::runtime_error(message != nullptr ? message : kRenumScriptFunction);
    }
    if (lua_istable(L, -1)) {
      item.data.before = TableText(L, "idpre");
      item.data.after = TableText(L, "idpost");
    }
    lua_settop(L, top);
  } catch (const std::exception& e) {
    lua_settop(L, top);
    layer_.Ctx().LogException(e, "OnRenumGetData: renumscript skipped");
    script_.reset();
  }
}

// --- the element's runs ---------------------------------------------------------------------

bool RenumberLayerPlanks(CFrameElem& layer, int keepRelated) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return false;
  double manual = 0;
  if (layer.Params().GetNum("iManualPlankId", manual) && manual != 0) return false;
  if (layer.owner != nullptr ? layer.owner->RefuseDamaged("renumbering") : layer.Damaged()) return false;
  CFrameRenumElemPlanks run(layer);
  run.RunScript();
  const std::string start =
      ComposeStartId(ElemPlankMiscSettings(layer.Ctx()).plankIdFormat,
                     ElementIdOf(layer, "CFrameElemPlanks::Save"));
  std::string error;
  if (!ParseIdFormat(layer.Ctx().Texts(), run, start.c_str(), error, -1, -1)) ThrowBadStart(layer.GetGuid(), "CFrameElemPlanks::Save", error);
  std::vector<IFrameRenumElem*> pieces;
  for (const CFrameElemPlanks::CPlank& plank : planks->Planks())
    if (plank.handler != nullptr && (plank.relation.flag2 & 1) == 0 && plank.handler->DeleteState() == kDeleteNone)
      pieces.push_back(plank.handler);
  if (pieces.empty()) return false;
  Int32 flags = 0;
  if (keepRelated == 0) flags |= kRenumKeepLocal;
  if (layer.Data().settings.emptyIdOnly != 0) flags |= kRenumContinue;
  return run.Renumber(nullptr, &pieces, flags);
}

namespace {

// A board of a layer in a run, read from its handler: its record and its box from
// its outline on its plane (no host read that could fail unseen); its new ID goes
// into its memo, a memo that does not read failing the run.
class CFrameRenumBoard : public CFrameRenumAny {
 public:
  explicit CFrameRenumBoard(CFrameBoardPanel& board) : CFrameRenumAny(board.Elem()), board_(board) {}
  void GetRenumInfo(CFrameRenumInfo& info) override {
    info.header = board_.Elem().header;
    info.length = 0;
    CPlanePoly& plane = board_.PlanePoly();
    double t = 0;
    board_.GetParams().GetNum("iThickness", t);
    bool first = true;
    for (const CklgeoVertex& v : plane.outline.vertices) {
      if (v.status & 0x10) break;
      for (double along : {0.0, t}) {
        const Vec3D p = plane.PlaneToWorld(v.x, v.y) + plane.Normal() * along;
        if (first) info.box = API_Box3D{p.x, p.y, p.z, p.x, p.y, p.z};
        first = false;
        info.box.xMin = std::min(info.box.xMin, p.x), info.box.xMax = std::max(info.box.xMax, p.x);
        info.box.yMin = std::min(info.box.yMin, p.y), info.box.yMax = std::max(info.box.yMax, p.y);
        info.box.zMin = std::min(info.box.zMin, p.z), info.box.zMax = std::max(info.box.zMax, p.z);
      }
    }
    if (first) info.box = API_Box3D{};
  }
  bool SetElemId(CFrameRenumInfo& info, const char* id) override {
    (void)info;
    HostElementRecord element = board_.Elem();
    HostElementMemo memo{};
    GSErrCode err = HostElementGetMemo(&element.header.guid, &memo, HostMemoMask::ElemInfoString);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, element.header.guid, "CFrameElemParent::RenumBoards");
    std::string current;
    kl::GetElemIdText(element.header, memo, current);
    if (current == id) {
      kl::DisposeElemMemo(memo);
      return false;
    }
    kl::SetMemoIdText(memo, id);
    HostElementMask mask{};
    err = HostElementChange(&element, &mask, &memo, HostMemoMask::ElemInfoString, true);
    kl::DisposeElemMemo(memo);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, element.header.guid, "CFrameElemParent::RenumBoards");
    // The open handler holds the ID the board has now.
    board_.ObjData().SetPendingId(id);
    board_.ObjData().StoreOriginal();
    return true;
  }

 private:
  CFrameBoardPanel& board_;
};

}  // namespace

bool RenumberElementBoards(CFrameElemParent& element) {
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr) return false;
  if (element.RefuseDamaged("renumbering")) return false;
  CFrameRenumElems run;
  const std::string start =
      ComposeStartId(ElemPlankMiscSettings(master->Ctx()).boardIdFormat,
                     ElementIdOf(*master, "CFrameElemParent::RenumBoards"));
  std::string error;
  if (!ParseIdFormat(master->Ctx().Texts(), run, start.c_str(), error, -1, -1))
    ThrowBadStart(master->GetGuid(), "CFrameElemParent::RenumBoards", error);
  std::vector<std::unique_ptr<IFrameRenumElem>> boards;
  Int32 flags = 0;
  for (auto& layer : element.layers) {
    if (layer->Boards().empty() || layer->Data().settings.manualBoardId != 0) continue;
    if (layer->Data().settings.emptyIdOnly != 0) flags |= kRenumContinue;
    // The boards the layer owns (a layer's host copy names its source's boards
    // until relinked).
    for (CFrameBoardPanel* board : layer->Boarding().boards)
      if (board->DeleteState() == kDeleteNone && !IsNullGuid(board->Guid()))
        boards.push_back(std::make_unique<CFrameRenumBoard>(*board));
  }
  if (boards.empty()) return false;
  std::vector<IFrameRenumElem*> pieces;
  for (auto& board : boards) pieces.push_back(board.get());
  return run.Renumber(nullptr, &pieces, flags);
}

bool RenumberWholeElements(const CFrameCmdContext& ctx, std::vector<CFrameElemParent*>& elements, const char* startId,
                           Int32 flags, std::string& error) {
  CFrameRenumElems run;
  if (!ParseIdFormat(ctx.Texts(), run, startId, error, -1, -1)) return false;
  std::vector<IFrameRenumElem*> items;
  for (CFrameElemParent* element : elements)
    if (!element->RefuseDamaged(ctx, "renumbering")) items.push_back(element);
  run.unique = true;
  run.Renumber(nullptr, &items, flags);
  return true;
}

namespace {

// The environment of an element a renumbering run opens outside any command; empty
// inside one. A base before the element's, so it ends after the element's layers.
struct SElemOwnEnv {
  std::unique_ptr<CFrameOpEnv> env;
};

// An element of a renumbering run, opened in the running command's context, or in
// an environment of its own that lives as long as the element.
class CElemInOwnEnv : private SElemOwnEnv, public CFrameElemParent {
 public:
  using SElemOwnEnv::env;
};

}  // namespace

void InstallElemRenumbering(const CFrameServices& services) {
  RenumHooks().layerId = [](const API_Guid& layer, std::string& id) {
    HostElementRecord element{};
    // A plank's owner (its 1003 relation without flags) is an element layer.
    if (kl::GetElemByGuid(HostElemType::Object, layer, element) != NoError) return false;
    kl::GetElemInfoString(element.header, id);
    return true;
  };
  // A layer that cannot be opened fails the run (the command is rolled back), so no
  // element is ever reported numbered that was not.
  RenumHooks().elementOf = [&services](const HostElementRecord& object, kl::GuidSet& opened,
                                       bool& isElement) -> std::unique_ptr<IFrameRenumElem> {
    isElement = object.header.typeID == HostElemType::Object &&
                services.Kinds().IsLibPartOf(object.object.libInd, FramePart::Element);
    if (!isElement) return nullptr;
    auto element = std::make_unique<CElemInOwnEnv>();
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(element->env, services, true).Context();
    if (!element->Open(ctx, object.header.guid, true, &opened)) return nullptr;
    return element;
  };
}
