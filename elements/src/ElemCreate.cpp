// New element layers: the layers of an element type made in memory and stacked
// along the element normal, a layer placed along a line, and the master and slave
// settings of a multi-layer element (ElemParent.hpp, ElemGeo.hpp).
//
// Guarantees:
//   - nothing here writes the model: the layers are saved by the caller;
//   - a placement that cannot give a sound plane (a line too short to have a
//     direction, a tilt within a degree of flat, a new layer without both levels)
//     is refused with its error before the geometry changes, so no NaN axis or
//     empty outline is ever stored;
//   - a layer's type text ends within its 32-byte field, cut on a character
//     boundary, whatever the catalogue says.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Elements/ElemCollect.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlgeoOps/PolyLineOps.hpp"

namespace {

// A line shorter than this has no direction to place a layer along.
constexpr double kMinLineLength = 1e-5;
// An outline whose box starts (ends) within this of the line's start (end) is cut
// there; one further in is fitted out to it.
constexpr double kFitSlack = 1e-4;
// How far the fitting lines and the cutting rectangles reach past the outline's box.
constexpr double kReach = 1.0;

double Attr(const CFrameElemTypeLayer& def, const char* name) {
  const char* text = def.GetAttr(name, false);
  return text != nullptr ? std::atof(text) : 0.0;
}

bool IsEnd(const CklgeoVertex& v) { return (v.status & PGEdgeSentinel) != 0; }

// x -> a + b x on every vertex and arc centre, y kept (b < 0 mirrors the arcs).
void MapX(CklgeoPoly& poly, double a, double b) {
  for (CklgeoVertex& v : poly.vertices) {
    if (IsEnd(v)) break;
    v.x = a + b * v.x;
    if ((v.status & PGEdgeArc) != 0) {
      v.cx = a + b * v.cx;
      if (b < 0) {
        v.fi1 = std::atan2(std::sin(v.fi1), -std::cos(v.fi1));
        v.fi2 = std::atan2(std::sin(v.fi2), -std::cos(v.fi2));
        v.status ^= PGEdgeClockwise;
      }
    }
  }
}

void FinishX(CklgeoPoly& poly) {
  if (!poly.Finish()) kl::ThrowAcadException(kFrameError, "polygon err code=%d/%d", int(poly.err), int(poly.hostErr));
}

// The polygons outside the rectangle removed from every polygon of the outline.
void CutAway(CklgeoPolyList& outline, double x1, double y1, double x2, double y2) {
  CklgeoPoly rect;
  rect.SetRect(x1, y1, x2, y2);
  CklgeoPolyList kept;
  for (const CklgeoPoly& p : outline) {
    CklgeoPolyResultList pieces;
    Int16 error = 0;
    if (!CklgeoPoly::Difference(p, rect, pieces, error, nullptr, true)) {
      kept.push_back(p);
      continue;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) kept.push_back(pieces[i]);
  }
  outline = kept;
}

// The layer's node option[@id] under the root "elemoptions", made when missing.
XMLItem OptionNode(XMLItem& root, const char* id) {
  for (Int32 i = 0; i < root.GetChildCount(); ++i) {
    XMLItem c = root.GetChild(i);
    const char* name = c.GetName();
    const char* cid = c.GetAttr("id");
    if (name != nullptr && std::strcmp(name, "option") == 0 && cid != nullptr && std::strcmp(cid, id) == 0) return c;
  }
  XMLItem made = root.AddChild("option");
  made.AddAttr("id", id);
  return made;
}

// The text of a node: its first text, else its first CDATA section; null without.
const char* NodeText(const XMLItem& node) {
  if (node.GetTextCount() > 0) return node.GetText(0);
  if (node.GetClearCount() > 0) return node.GetClearValue(0);
  return nullptr;
}

void SetAttrValue(XMLItem& node, const char* name, const char* value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value, name, name);
  else
    node.AddAttr(name, value);
}

// Applies the children of a settings node to the layer's record and parameters.
void ApplySettingsNode(CFrameElem& layer, const XMLItem& node) {
  if (node.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&layer.Elem(), &layer.Params());
  converter.ParseChildren(node, false);
  converter.Finish();
}

}  // namespace

// --- placing along a line -------------------------------------------------------------

void CFrameElemGeo::SetFromLine(const CFrameServices& services, const CFrameElemSettings& settings,
                                const API_Coord& begin, const API_Coord& end, double tilt) {
  const double dx = end.x - begin.x, dy = end.y - begin.y;
  const double length = std::hypot(dx, dy);
  if (!(length >= kMinLineLength)) {
    services.LogF(nullptr, "SetFromLine: the line from (%g, %g) to (%g, %g) is shorter than %g - nothing placed",
                  begin.x, begin.y, end.x, end.y, kMinLineLength);
    kl::ThrowAcadException(APIERR_BADPARS, "SetFromLine: the line is too short (%g)", length);
  }
  const bool isNew = outline.empty();
  if (isNew) {
    if (settings.bottomLevelSet == 0 || settings.topLevelSet == 0)
      kl::ThrowAcadException(APIERR_GENERAL,
                             "Levels must be defined when adding element with line without any walls on line. "
                             "(Could not find any wall from pointed line, please select walls first.)");
    if (std::fabs(std::sin(tilt)) < kSinOneDegree)
      kl::ThrowAcadException(APIERR_GENERAL, "Tilt angle must be more than +-1 degrees");
  }
  const Vec3D x{dx / length, dy / length, 0};
  // The plan normal of x turned about x by the tilt: vertical at pi/2.
  const Vec3D up = Vec3D{-x.y, x.x, 0} * std::cos(tilt) + Vec3D{0, 0, 1} * std::sin(tilt);
  Vec3D n;
  CrossProduct3D(up, x, &n, true);
  const double offset = settings.sourceOffset + settings.sourceOffset2;
  Vec3D at{begin.x - n.x * offset, begin.y - n.y * offset, 0};

  if (isNew) {
    at.z = settings.bottomLevel;
    const double height = std::fabs(settings.topLevel - settings.bottomLevel) / std::sin(tilt);
    SetRect(at, x, n, length, std::fabs(height));
    return;
  }
  // Each vertex's x from its model position along the old x axis, projected onto
  // the new line.
  const double a = (origin.x - begin.x) * x.x + (origin.y - begin.y) * x.y;
  const double b = xAxis.x * x.x + xAxis.y * x.y;
  for (CklgeoPoly& p : outline) {
    MapX(p, a, b);
    FinishX(p);
  }
  at.z = origin.z;
  origin = at;
  xAxis = x;
  normal = n;
  CrossProduct3D(xAxis, normal, &yAxis, true);
  SetPlane();
  // Fitted to the line's extent 0..length.
  KlgeoBox box = Bounds();
  if (box.xMin > kFitSlack) {
    for (CklgeoPoly& p : outline) {
      KlgeoBox pb;
      p.GetVertexBounds(pb);
      if (std::fabs(pb.xMin - box.xMin) > kFitSlack) continue;
      CLine2D line;
      line.Set(0, box.yMax + kReach, 0, box.yMin - kReach);
      klgeo::TrimOrExtendToLine(p, line, nullptr);
    }
  } else if (box.xMin < 0) {
    CutAway(outline, box.xMin - kReach, box.yMin - kReach, 0, box.yMax + kReach);
  }
  box = Bounds();
  if (box.xMax < length - kFitSlack) {
    for (CklgeoPoly& p : outline) {
      KlgeoBox pb;
      p.GetVertexBounds(pb);
      if (std::fabs(pb.xMax - box.xMax) > kFitSlack) continue;
      CLine2D line;
      line.Set(length, box.yMin - kReach, length, box.yMax + kReach);
      klgeo::TrimOrExtendToLine(p, line, nullptr);
    }
  } else if (box.xMax > length) {
    CutAway(outline, length, box.yMin - kReach, box.xMax + kReach, box.yMax + kReach);
  }
  // Normalising keeps the outline where it lies; the origin stays the line's start
  // where the outline starts there.
  Normalize();
}

// --- the layers of a type ---------------------------------------------------------------

void CFrameElemParent::CreateLayers(const CFrameCmdContext& ctx, const char* elemTypeId,
                                    const CFrameElemSettings& settings, bool keepGroup) {
  Close();
  CFrameElemTypeDef def;
  const XMLItem node = ElemTypes().GetElemType(elemTypeId, &def, true);
  if (node.IsEmpty())
    kl::ThrowAcadException(APIERR_BADPARS, "CreateLayers: the element type %s is missing", elemTypeId);
  typeId = elemTypeId;
  typeDef = def;
  const bool several = def.layers.size() > 1;
  std::string seen;
  double s = 0;
  for (const CFrameElemTypeLayer& layerDef : def.layers) {
    auto layer = std::make_unique<CFrameElem>(this);
    const char* type = layerDef.GetAttr("type", false);
    s += Attr(layerDef, "spacepre");
    CFrameElemSettings own = settings;
    own.sourceOffset2 -= s;
    const char* ownId = layerDef.refId[0] != 0 ? layerDef.refId : elemTypeId;
    CopyToField(own.typeId, sizeof own.typeId, ownId);
    if (several) CopyToField(own.compositeId, sizeof own.compositeId, elemTypeId);
    layer->New(ctx, ownId, own);
    layer->layerDef = layerDef;
    // The type text ends within its field whatever the catalogue holds.
    CopyToField(layer->Data().settings.layerType, sizeof own.layerType, type != nullptr ? type : "");
    ApplySettingsNode(*layer, ElemTypes().Root().GetChildByPath("elem/settings/newelem"));
    ApplySettingsNode(*layer, layer->typeNode.GetChildByPath("settings/newelem"));
    ApplyTypeOptions(*layer, node);
    const std::string key = std::string("[") + (type != nullptr ? type : "") + "]";
    if (seen.find(key) != std::string::npos)
      ctx.LogF(nullptr,
               "ERROR: Multi layer element type %s: Element layers must have unique type=\"xxx\" attributes. "
               "Duplicate=%s\n",
               elemTypeId, type != nullptr ? type : "");
    seen += key;
    s += Attr(layerDef, "thickness");
    layers.push_back(std::move(layer));
  }
  if (several) SetMasterSlave(elemTypeId, keepGroup);
}

void CFrameElemParent::ApplyTypeOptions(CFrameElem& layer, const XMLItem& elemType) {
  const XMLItem options = elemType.GetChildByName("options");
  if (options.IsEmpty()) return;
  XMLItem root = layer.Data().xml.Options();
  if (root.IsEmpty()) root = XMLItem::CreateRoot("elemoptions");
  for (Int32 i = 0; i < options.GetChildCount(); ++i) {
    const XMLItem option = options.GetChild(i);
    const char* name = option.GetName();
    const char* id = option.GetAttr("id");
    if (name == nullptr || std::strcmp(name, "option") != 0 || id == nullptr) continue;
    XMLItem mine = OptionNode(root, id);
    if (const char* text = NodeText(option)) {
      while (mine.GetTextCount() > 0) mine.DeleteText(0);
      mine.AddText(text);
    }
    SetAttrValue(mine, "state", "1");
  }
  layer.Data().xml.SetOptions(root);
}

void CFrameElemParent::SetMasterSlave(const char* compositeTypeId, bool keepGroup) {
  int masterIndex = -1;
  CFrameElem* master = GetMasterElem(&masterIndex);
  if (master != nullptr) {
    CopyToField(master->Data().settings.compositeId, sizeof master->Data().settings.compositeId, compositeTypeId);
    double front = 0, back = 0;
    for (int i = 0; i < int(layers.size()); ++i) {
      const double t = Attr(layers[std::size_t(i)]->layerDef, "thickness");
      if (i < masterIndex) front += t;
      if (i > masterIndex) back += t;
    }
    master->Params().SetNum("iZoffFront3D", front);
    master->Params().SetNum("iZoffBack3D", back);
  }
  API_Guid groupGuid{};
  for (auto& layer : layers)
    if (!layer->IsNew() && !IsNullGuid(layer->Elem().header.groupGuid)) groupGuid = layer->Elem().header.groupGuid;
  const char* shownId = typeDef.node.IsEmpty() ? nullptr : typeDef.node.GetAttr("id");
  for (auto& layer : layers) {
    if (layer->IsNew() && !keepGroup && !IsNullGuid(groupGuid)) layer->Elem().header.groupGuid = groupGuid;
    const bool isMaster = layer.get() == master;
    if (!typeDef.node.IsEmpty())
      ApplySettingsNode(*layer, typeDef.node.GetChildByPath(isMaster ? "settings/masterelem" : "settings/slaveelem"));
    layer->Params().SetStr("iElemTypeIdShow", isMaster && shownId != nullptr ? shownId : "");
  }
}

std::vector<API_Guid> CFrameElemParent::SetGeoFromSegment(const API_Coord& begin, const API_Coord& end,
                                                          CFrameElemFromLinesCollect& collect) {
  // Collected once: the collector marks each wall it gives as used, so a search per
  // layer would leave every layer after the first without walls.
  std::vector<API_Guid> along;
  collect.CollectAlong(begin, end, nullptr, &along);
  SetGeoFromSegment(begin, end, along);
  return along;
}

void CFrameElemParent::SetGeoFromSegment(const API_Coord& begin, const API_Coord& end,
                                         const std::vector<API_Guid>& along) {
  if (!along.empty()) RebuildFromSources(along);
  for (auto& layer : layers) {
    const CFrameElemSettings& settings = layer->Data().settings;
    layer->ModelGeoForEdit().SetFromLine(layer->Ctx().Services(), settings, begin, end, settings.defaultAngle);
  }
}
