// The command "dedg" (DemoEdgeCommand.hpp).
#include "Demo/DemoEdgeCommand.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/FileText.hpp"

namespace {

// The element layer part "FrameElement".
constexpr const char* kElementLayerPart = "{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}";

// Magnitudes below 0.00005 are set to zero first, because four decimals would otherwise show a
// small negative with a sign: -0.00003 gives 0.0000, not -0.0000.
std::string Fixed(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(4) << (std::fabs(v) < 5e-5 ? 0.0 : v);
  return s.str();
}

std::string Point(double x, double y) { return "(" + Fixed(x) + ", " + Fixed(y) + ")"; }

// Writes one line per edge, numbered from 1, joining the used count in edges with the kind and
// overlap in kinds. An edge without a match is written with kind 0 and overlap 0.
void WriteEdges(std::ostringstream& out, const char* what, const SEdgeList& edges,
                const std::vector<SEdgeOpening>& kinds) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const SEdge& e = edges[i];
    // The kinds list every edge of the contour, arcs too: the edge's own by its ends.
    const SEdgeOpening* kind = nullptr;
    // Begin must match begin and end must match end, each within 1e-9 summed over x and y, so an
    // edge running the other way does not match. If several match, the last one counts.
    for (const SEdgeOpening& k : kinds)
      if (std::fabs(k.x1 - e.x1) + std::fabs(k.y1 - e.y1) < 1e-9 && std::fabs(k.x2 - e.x2) + std::fabs(k.y2 - e.y2) < 1e-9)
        kind = &k;
    out << "      " << what << " edge " << i + 1 << ": " << Point(e.x1, e.y1) << "-" << Point(e.x2, e.y2) << ", kind "
        << (kind != nullptr ? kind->kind : 0) << ", overlap " << Fixed(kind != nullptr ? kind->overlap : 0)
        << ", used " << e.used << "\n";
  }
}

// Writes a layer's type, then each outline polygon with its outer edges and holes, then the
// openings of its source. The planks are opened once and serve all polygons.
void WriteLayer(std::ostringstream& out, CFrameElem& layer) {
  const char* type = layer.Data().settings.layerType;
  // strnlen stops at the array's size, so a layerType that fills its array without a terminating
  // zero is not read past its end.
  out << "  layer " << layer.GetElemTypeId() << " (" << std::string(type, strnlen(type, sizeof layer.Data().settings.layerType))
      << ")\n";
  const CFrameElemGeo& geo = layer.ModelGeo();
  CFrameElemPlanks& planks = layer.OpenPlanks(false, true);
  // The planks are updated from their bodies before CollectEdges is given them below.
  for (CFrameElemPlanks::CPlank& plank : planks.Planks()) plank.UpdateFromBody(geo);
  std::vector<SEdgeOpeningRecord> openings;
  CollectEdgeOpeningRecords(geo, layer, openings);
  for (std::size_t p = 0; p < geo.outline.size(); ++p) {
    const CklgeoPoly& polygon = geo.outline[p];
    out << "    polygon " << p + 1 << "\n";
    SEdgeList outer;
    SEdgeHoleLists holes;
    CollectEdges(&planks, polygon, outer, holes, EdgeCollectMode::kLongestRun);
    std::vector<SEdgeOpening> kinds;
    // Contour 0 with -1 asks for the outer outline; holes pass their index plus one with 1, so the
    // second hole (h = 1) is contour 2.
    GetEdgeOpenings(geo, openings, polygon, 0, -1, kinds);
    WriteEdges(out, "outer", outer, kinds);
    for (std::size_t h = 0; h < holes.size(); ++h) {
      // The vector is shared by all contours of the polygon; emptying it keeps entries of the
      // previous contour from being matched to this hole's edges.
      kinds.clear();
      GetEdgeOpenings(geo, openings, polygon, int(h) + 1, 1, kinds);
      WriteEdges(out, ("hole " + std::to_string(h + 1)).c_str(), holes[h], kinds);
    }
  }
  CSingleOpeningList singles;
  CollectSourceOpenings(layer, singles);
  for (const auto& single : singles) {
    HostElementRecord opening{};
    std::string id;
    // An opening that cannot be fetched does not fail the dump: its id stays empty and it is
    // listed as "(no ID)". Every kind other than a door is written as a window.
    if (kl::GetElemByGuid(0, single->opening, opening) == NoError) kl::GetElemInfoString(opening.header, id);
    KlgeoBox box;
    single->outline.GetVertexBounds(box);
    out << "    opening " << (id.empty() ? std::string("(no ID)") : "\"" + id + "\"") << ": " << (single->kind == kHostTypeDoor ? "door" : "window") << ", box "
        << Point(box.xMin, box.yMin) << "-" << Point(box.xMax, box.yMax) << "\n";
  }
}

// The tolerance the dump asks the relations with, as a script may: an element made
// from a wall takes less than the wall's thickness (the sample's outer walls are
// 0.3 thick, their elements 0.2195), so an inner wall's element stops short of the
// outer walls' by the rest.
constexpr double kDumpRelationTolerance = 0.1;

// The element's relations to the elements it meets, measured on its master layer:
// the other element's ID, the contact class and extent on this element, the class
// on the other, the angle.
void WriteRelations(std::ostringstream& out, CFrameElemParent& element) {
  CFrameElem* master = element.GetMasterElem();
  // An element without a master layer gets no relation lines, and the dump goes on.
  if (master == nullptr) return;
  std::vector<CFrameElemRelation> relations;
  CollectElemRelations(GetElemRelationMap(), element, *master, relations, true, kDumpRelationTolerance);
  for (const CFrameElemRelation& r : relations) {
    const std::string id = GetOpEnvX().Caches().ElemId(r.self.guid);
    // The factor is 180 divided by pi, turning radians into degrees: 1.5708 is written as about
    // 90.
    out << "  relation to " << (id.empty() ? std::string("(no ID)") : "\"" + id + "\"") << ": reltype "
        << r.self.relType << " over " << Fixed(r.self.x1) << " to " << Fixed(r.self.x2) << ", other's reltype "
        << r.other.relType << ", angle " << Fixed(r.self.angle * 57.29577951308232) << "\n";
  }
}

}  // namespace

// Gathers the ground floor's element layers into elements, orders these by ID and writes each
// one's layers and then its relations. Needs an open operation environment, since WriteRelations
// reads IDs through GetOpEnvX; the command handler opens one around the call.
std::string ElementEdgesText() {
  const Int32 layerPart = CheckLibPartLoadedX(GS::Guid::Parse(kElementLayerPart));
  CFrameElemParentList elements;
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dedg: the objects cannot be listed");
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    const kl::CElemListHolder::CElem* item = objects.GetItem(i);
    // The library part is compared on the list item first, so the full element record is fetched
    // for element layers only.
    if (item == nullptr || item->libInd != layerPart) continue;
    HostElementRecord layer{};
    objects.GetElemX(i, layer);
    if (layer.header.floorInd == 0) elements.AddElem(layer.header.guid);
  }
  // These pointers are borrowed from elements, which owns the objects and must outlive them;
  // sorted is filled only after the last AddElem.
  std::vector<CFrameElemParent*> sorted;
  for (auto& element : elements.elems) sorted.push_back(element.get());
  std::vector<std::string> ids;
  for (CFrameElemParent* element : sorted) ids.push_back(element->GetId());
  std::vector<std::size_t> order(sorted.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Positions are sorted instead of the pointers, so ids and sorted stay parallel. IDs compare as
  // text, which puts "W10" before "W2"; elements with equal IDs keep the order they were found in.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
  std::ostringstream out;
  out << "edges and openings of the ground floor's element layers (in each layer's plane, x along it, y up)\n";
  for (const std::size_t i : order) {
    out << "element " << ids[i] << "\n";
    for (auto& layer : sorted[i]->layers) WriteLayer(out, *layer);
    WriteRelations(out, *sorted[i]);
  }
  return out.str();
}

GSErrCode DemoEdgeCommandHandler(GSHandle, GSPtr, bool silentMode) {
  // The inner catch answers host errors with their own code; any other exception passes on to
  // GuardedDemoStep, which logs it and answers kFrameError.
  return GuardedDemoStep("DemoEdgeCommandHandler", [&] {
    try {
      // Declared inside the try, so the environment has already ended when the catch below logs or
      // shows the alert.
      CFrameDemoReadEnv read;
      const std::string text = ElementEdgesText();
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "dedg: the clipboard refused the text");
    } catch (const kl::CAcadException& e) {
      if (silentMode)
        Settings().LogException(e, "dedg");
      else
        Settings().AlertException(e, "dedg");
      return kl::ErrorCodeOr(e, kFrameError);
    }
    // A lambda without a stated return type needs the same type from every return, hence the cast.
    return GSErrCode(NoError);
  });
}

GSErrCode RegisterDemoEdgeCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoEdgeCommandCode, kDemoEdgeCommandVersion,
                                     &DemoEdgeCommandHandler);
}
