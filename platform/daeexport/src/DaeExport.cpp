// The stand-in DAE export add-on: its command handler reads the 3D model through
// the function table as any add-on does and writes it as COLLADA 1.4.1. Each body
// becomes one geometry in model coordinates (the body's transformation applied),
// with one normal per face and one <triangles> list bound to the material of its
// element's kind (a timber's by its name, a body that shows its own colour by that
// colour); the scene holds one node per body. Faces marked invisible close
// a body without being drawn and are left out, as the host's 3D window does, and
// so are the bodies of elements on a hidden layer: the file holds what the user
// sees. A material is named by what it is (timber name or kind); its colour is
// in its effect, never in its name.
#include "SpDae/DaeExport.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "SpHost/ModelKind.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSvg/NumberFormat.hpp"
#include "Triangulate.hpp"

namespace SpDae {

namespace {

struct ExporterState {
  const HostAPI::FunctionTable* table = nullptr;
  HostToken token = nullptr;
  ExportStats last;
};
ExporterState& State() {
  static ExporterState state;
  return state;
}

template <HostAPI::Slot S, class... A>
GSErrCode Call(A... args) {
  const ExporterState& s = State();
  if (s.table == nullptr) return APIERR_GENERAL;
  auto fn = reinterpret_cast<HostAPI::SlotFn<S>>(s.table->slot[static_cast<int>(S)]);
  if (fn == nullptr) return APIERR_MISSINGCODE;
  return fn(s.token, args...);
}

// A timber element (a library part with the text parameter "iMatId") is coloured
// as wood, one material per timber material name, so that a viewer lists the
// timbers apart from the kinds.
constexpr const char* kTimberParam = "iMatId";
constexpr const char* kTimberColour = "0.86 0.7 0.46 1";

// The kind's name ("Wall", or "Element" for kinds without one) and colour, as the
// host's element kinds give them.
const char* KindName(Int32 type) { return SpHost::ModelKindOf(type).name; }

std::string KindColour(Int32 type) {
  const SpHost::ModelKind kind = SpHost::ModelKindOf(type);
  return svg::FormatNumber(kind.rgba[0]) + " " + svg::FormatNumber(kind.rgba[1]) + " " +
         svg::FormatNumber(kind.rgba[2]) + " " + svg::FormatNumber(kind.rgba[3]);
}

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 Apply(const double m[3][4], const V3& p, bool translate) {
  const double t = translate ? 1.0 : 0.0;
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t * m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t * m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t * m[2][3]};
}
V3 CrossV(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Unit(const V3& v) {
  const double l = std::sqrt(Dot(v, v));
  return l > 0 ? V3{v.x / l, v.y / l, v.z / l} : V3{0, 0, 1};
}

std::string N(double v) { return svg::FormatNumber(v); }

// One body as read from the host, in model coordinates.
struct BodyMesh {
  Int32 kind = 0;
  Int32 layer = 0;     // the element's layer attribute, 0 when unknown
  std::string id;      // the element's ID text, or empty
  std::string timber;  // the timber material's name, or empty
  std::string colour;  // its own colour ("r g b 1", iUseRgb3D set), or empty
  std::vector<V3> positions;
  std::vector<V3> normals;               // one per drawn face
  std::vector<std::array<int, 4>> tris;  // three positions and the normal
};

std::string Utf8(const std::u16string& text) { return GS::UniString(text).ToUtf8(); }

// The element's ID text, for a timber element its material name, and the colour it
// shows itself (a number parameter "iUseRgb3D" not 0: "iRed", "iGreen", "iBlue",
// 0..1), through the element's memo; all empty when the memo cannot be read.
void ReadNames(const API_Guid& guid, BodyMesh& mesh) {
  HostElementMemo memo{};
  if (Call<HostAPI::Slot::HostElementGetMemo>(&guid, &memo, HostMemoMask::AddPars | HostMemoMask::ElemInfoString) !=
      NoError)
    return;
  if (memo.elemInfoString != nullptr) mesh.id = memo.elemInfoString->ToUtf8();
  if (memo.params != nullptr && *memo.params != nullptr) {
    const std::size_t count = std::size_t(BMGetHandleSize(memo.params)) / sizeof(HostAddParType);
    const auto* params = reinterpret_cast<const HostAddParType*>(*memo.params);
    double use = 0, rgb[3] = {0, 0, 0};
    const char* const names[] = {"iUseRgb3D", "iRed", "iGreen", "iBlue"};
    for (std::size_t i = 0; i < count; ++i) {
      const HostAddParType& p = params[i];
      if (p.typeID == HostParType::RealNum && p.typeMod != HostParType::ArrayKind)
        for (int k = 0; k < 4; ++k)
          if (strnlen(p.name, sizeof p.name) == std::strlen(names[k]) &&
              std::strncmp(p.name, names[k], sizeof p.name) == 0)
            (k == 0 ? use : rgb[k - 1]) = p.value.real;
      if (p.typeID != HostParType::CString || p.typeMod == HostParType::ArrayKind ||
          strnlen(p.name, sizeof p.name) != std::strlen(kTimberParam) ||
          std::strncmp(p.name, kTimberParam, sizeof p.name) != 0)
        continue;
      const std::u16string text(p.value.uStr, std::char_traits<char16_t>::length(p.value.uStr) < 256
                                                  ? std::char_traits<char16_t>::length(p.value.uStr)
                                                  : 0);
      mesh.timber = Utf8(text);
    }
    if (use != 0.0) {
      for (double& c : rgb) c = std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0;
      mesh.colour = N(rgb[0]) + " " + N(rgb[1]) + " " + N(rgb[2]) + " 1";
    }
  }
  Call<HostAPI::Slot::HostElementMemoDispose>(&memo);
}

// Text safe inside an XML attribute: the five special characters escaped.
std::string Attr(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A body of its own colour: what it is (timber name or kind) and the colour.
using ColourKey = std::pair<std::string, std::string>;
ColourKey ColourOf(const BodyMesh& b) {
  return {b.timber.empty() ? std::string(KindName(b.kind)) : b.timber, b.colour};
}

// The material id of a body: "colour-<n>" by what it is and its own colour,
// "timber-<n>" by timber name, else "kind-<Kind>".
std::string MaterialId(const BodyMesh& b, const std::map<std::string, int>& timbers,
                       const std::map<ColourKey, int>& colours) {
  if (!b.colour.empty()) return "colour-" + std::to_string(colours.at(ColourOf(b)));
  if (!b.timber.empty()) return "timber-" + std::to_string(timbers.at(b.timber));
  return std::string("kind-") + KindName(b.kind);
}

// A node's name: the element's ID and what it is ("P-007 C24-45x145", "Wall").
std::string NodeName(const BodyMesh& b) {
  const std::string what = b.timber.empty() ? std::string(KindName(b.kind)) : b.timber;
  return b.id.empty() ? what : b.id + " " + what;
}

// Whether the layer is hidden, asked once per layer; a layer that cannot be read
// counts as shown, so that nothing the user sees goes missing.
bool LayerHidden(Int32 layer, std::map<Int32, bool>& known) {
  if (layer <= 0) return false;
  const auto found = known.find(layer);
  if (found != known.end()) return found->second;
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Layer;
  attr.header.index = layer;
  const bool hidden = Call<HostAPI::Slot::HostAttributeGet>(&attr) == NoError &&
                      (attr.header.flags & HostLayerFlag::Hidden) != 0;
  known[layer] = hidden;
  return hidden;
}

GSErrCode ReadComponent(Int32 type, Int32 body, Int32 index, Host3DComponent& c) {
  std::memset(&c, 0, sizeof c);
  c.header.typeID = type;
  c.header.index = index;
  c.header.bodyIndex = body;
  return Call<HostAPI::Slot::Host3DGetComponent>(&c);
}

// The element of a body: its kind and layer (0, 0 when it cannot be read).
void ReadElement(const Host3DBody& head, BodyMesh& mesh) {
  HostElementRecord element{};
  element.header.guid = head.elemGuid;
  if (Call<HostAPI::Slot::ACAPI_Element_Get>(&element, UInt32(0)) != NoError) return;
  mesh.kind = element.header.typeID;
  mesh.layer = element.header.layer;
}

GSErrCode ReadBody(Int32 index, const Host3DBody& head, BodyMesh& mesh) {
  if (mesh.kind != 0) ReadNames(head.elemGuid, mesh);
  Host3DComponent c;
  for (Int32 v = 1; v <= head.nVert; ++v) {
    if (GSErrCode err = ReadComponent(Host3DKind::Vertex, index, v, c); err != NoError) return err;
    mesh.positions.push_back(Apply(head.tranmat, {c.vert.x, c.vert.y, c.vert.z}, true));
  }
  std::vector<V3> vectors;
  for (Int32 v = 1; v <= head.nVect; ++v) {
    if (GSErrCode err = ReadComponent(Host3DKind::Vector, index, v, c); err != NoError) return err;
    vectors.push_back(Unit(Apply(head.tranmat, {c.vect.x, c.vect.y, c.vect.z}, false)));
  }
  std::vector<std::array<Int32, 2>> edges;
  for (Int32 e = 1; e <= head.nEdge; ++e) {
    if (GSErrCode err = ReadComponent(Host3DKind::Edge, index, e, c); err != NoError) return err;
    edges.push_back({c.edge.vert1, c.edge.vert2});
  }
  std::vector<Int32> pedgs;
  for (Int32 e = 1; e <= head.nPedg; ++e) {
    if (GSErrCode err = ReadComponent(Host3DKind::PolyEdge, index, e, c); err != NoError) return err;
    pedgs.push_back(c.pedg.pedg);
  }
  const auto vertexOk = [&](Int32 v) { return v >= 1 && v <= Int32(mesh.positions.size()); };
  for (Int32 f = 1; f <= head.nPgon; ++f) {
    if (GSErrCode err = ReadComponent(Host3DKind::Polygon, index, f, c); err != NoError) return err;
    if ((c.pgon.status & Host3DStatus::Invisible) != 0) continue;
    const Int32 iv = c.pgon.ivect;
    if (iv == 0 || std::abs(iv) > Int32(vectors.size())) return APIERR_BADINDEX;
    V3 n = vectors[std::abs(iv) - 1];
    if (iv < 0) n = {-n.x, -n.y, -n.z};
    std::vector<std::vector<int>> contours(1);
    for (Int32 k = c.pgon.fpedg; k <= c.pgon.lpedg; ++k) {
      if (k < 1 || k > Int32(pedgs.size())) return APIERR_BADINDEX;
      const Int32 e = pedgs[k - 1];
      if (e == 0) {
        if (!contours.back().empty()) contours.emplace_back();
        continue;
      }
      if (std::abs(e) > Int32(edges.size())) return APIERR_BADINDEX;
      const auto& edge = edges[std::abs(e) - 1];
      const Int32 start = e > 0 ? edge[0] : edge[1];
      if (!vertexOk(start)) return APIERR_BADINDEX;
      contours.back().push_back(start - 1);
    }
    if (contours.back().empty()) contours.pop_back();
    if (contours.empty() || contours[0].size() < 3) continue;
    // The face's plane with axes u, v such that u × v = n: counter-clockwise in
    // (u, v) is counter-clockwise seen from the normal's side.
    const V3 helper = std::fabs(n.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 u = Unit(CrossV(helper, n));
    const V3 v = CrossV(n, u);
    std::vector<Pt2> flat(mesh.positions.size());
    for (const std::vector<int>& contour : contours)
      for (int p : contour) flat[p] = {Dot(mesh.positions[p], u), Dot(mesh.positions[p], v)};
    const int normal = int(mesh.normals.size());
    mesh.normals.push_back(n);
    for (const std::array<int, 3>& t : Triangulate(flat, contours)) mesh.tris.push_back({t[0], t[1], t[2], normal});
  }
  return NoError;
}

std::string Document(const std::vector<BodyMesh>& bodies, ExportStats& stats) {
  std::map<Int32, bool> kinds;
  std::map<std::string, int> timbers;  // timber name -> its number, in name order
  std::map<ColourKey, int> colours;    // what and colour -> its number, in that order
  for (const BodyMesh& b : bodies) {
    if (!b.colour.empty()) {
      colours[ColourOf(b)] = 0;
    } else if (b.timber.empty()) {
      kinds[b.kind] = true;
    } else {
      timbers[b.timber] = 0;
    }
  }
  int number = 0;
  for (auto& [name, n] : timbers) n = ++number;
  number = 0;
  for (auto& [key, n] : colours) n = ++number;
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  x += "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n";
  // A fixed date: the same model always gives the same file.
  x += "  <asset>\n    <contributor><authoring_tool>Stand-in DAE export</authoring_tool></contributor>\n"
       "    <created>2000-01-01T00:00:00Z</created>\n    <modified>2000-01-01T00:00:00Z</modified>\n"
       "    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n";
  // One material per kind, one per timber name and one per own colour: id, name and colour.
  std::vector<std::array<std::string, 3>> materials;
  for (const auto& [kind, used] : kinds) {
    (void)used;
    materials.push_back({std::string("kind-") + KindName(kind), KindName(kind), KindColour(kind)});
  }
  for (const auto& [name, n] : timbers) materials.push_back({"timber-" + std::to_string(n), name, kTimberColour});
  // A material shown in several colours (boards shaded apart from their neighbours)
  // is named once per colour: "OSB3-12", "OSB3-12 shade 2", ...
  std::map<std::string, int> shades;
  for (const auto& [key, n] : colours) {
    const int shade = ++shades[key.first];
    materials.push_back({"colour-" + std::to_string(n),
                         shade == 1 ? key.first : key.first + " shade " + std::to_string(shade), key.second});
  }
  x += "  <library_effects>\n";
  for (const auto& [id, name, colour] : materials)
    x += "    <effect id=\"" + id + "-effect\"><profile_COMMON><technique sid=\"common\"><lambert><diffuse><color>" +
         colour + "</color></diffuse></lambert></technique></profile_COMMON></effect>\n";
  x += "  </library_effects>\n  <library_materials>\n";
  for (const auto& [id, name, colour] : materials)
    x += "    <material id=\"" + id + "\" name=\"" + Attr(name) + "\"><instance_effect url=\"#" + id +
         "-effect\"/></material>\n";
  x += "  </library_materials>\n  <library_geometries>\n";
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const BodyMesh& b = bodies[i];
    const std::string g = "body-" + std::to_string(i + 1);
    const std::string material = MaterialId(b, timbers, colours);
    x += "    <geometry id=\"" + g + "\" name=\"" + Attr(NodeName(b)) + "\"><mesh>\n";
    x += "      <source id=\"" + g + "-positions\"><float_array id=\"" + g + "-positions-array\" count=\"" +
         std::to_string(b.positions.size() * 3) + "\">";
    for (std::size_t k = 0; k < b.positions.size(); ++k)
      x += (k ? " " : "") + N(b.positions[k].x) + " " + N(b.positions[k].y) + " " + N(b.positions[k].z);
    x += "</float_array><technique_common><accessor source=\"#" + g + "-positions-array\" count=\"" +
         std::to_string(b.positions.size()) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n";
    x += "      <source id=\"" + g + "-normals\"><float_array id=\"" + g + "-normals-array\" count=\"" +
         std::to_string(b.normals.size() * 3) + "\">";
    for (std::size_t k = 0; k < b.normals.size(); ++k)
      x += (k ? " " : "") + N(b.normals[k].x) + " " + N(b.normals[k].y) + " " + N(b.normals[k].z);
    x += "</float_array><technique_common><accessor source=\"#" + g + "-normals-array\" count=\"" +
         std::to_string(b.normals.size()) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n";
    x += "      <vertices id=\"" + g + "-vertices\"><input semantic=\"POSITION\" source=\"#" + g +
         "-positions\"/></vertices>\n";
    x += "      <triangles material=\"" + material + "\" count=\"" + std::to_string(b.tris.size()) +
         "\"><input semantic=\"VERTEX\" source=\"#" + g +
         "-vertices\" offset=\"0\"/><input semantic=\"NORMAL\" "
         "source=\"#" +
         g + "-normals\" offset=\"1\"/><p>";
    for (std::size_t k = 0; k < b.tris.size(); ++k) {
      const auto& t = b.tris[k];
      x += (k ? " " : "") + std::to_string(t[0]) + " " + std::to_string(t[3]) + " " + std::to_string(t[1]) + " " +
           std::to_string(t[3]) + " " + std::to_string(t[2]) + " " + std::to_string(t[3]);
    }
    x += "</p></triangles>\n    </mesh></geometry>\n";
    stats.triangles += int(b.tris.size());
  }
  x += "  </library_geometries>\n  <library_visual_scenes>\n    <visual_scene id=\"scene\" name=\"scene\">\n";
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string g = "body-" + std::to_string(i + 1);
    const std::string material = MaterialId(bodies[i], timbers, colours);
    x += "      <node id=\"node-" + std::to_string(i + 1) + "\" name=\"" + Attr(NodeName(bodies[i])) +
         "\"><instance_geometry url=\"#" + g + "\"><bind_material><technique_common><instance_material symbol=\"" +
         material + "\" target=\"#" + material + "\"/></technique_common></bind_material></instance_geometry></node>\n";
  }
  x += "    </visual_scene>\n  </library_visual_scenes>\n  <scene><instance_visual_scene url=\"#scene\"/></scene>\n";
  x += "</COLLADA>\n";
  stats.bodies = int(bodies.size());
  stats.materials = int(materials.size());
  return x;
}

// The text parameter of that name; false when the list has none.
bool TextParam(GSHandle params, const char* name, std::string& text) {
  if (params == nullptr || *params == nullptr) return false;
  const GSSize size = BMGetHandleSize(params);
  const std::size_t count = size > 0 ? std::size_t(size) / sizeof(HostAddOnCommandParam) : 0;
  const auto* list = reinterpret_cast<const HostAddOnCommandParam*>(*params);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strncmp(list[i].name, name, sizeof list[i].name) != 0 || list[i].type != HostCmdParType::Text) continue;
    text.assign(list[i].text, strnlen(list[i].text, sizeof list[i].text));
    return true;
  }
  return false;
}

GSErrCode SaveHandler(GSHandle params, GSPtr, bool) {
  std::string path, textureDir;
  if (!TextParam(params, "path", path) || !TextParam(params, "textureDir", textureDir) || path.empty())
    return APIERR_BADPARS;
  std::error_code ec;
  if (!textureDir.empty()) {
    std::filesystem::create_directories(std::filesystem::u8path(textureDir), ec);
    if (ec) return APIERR_GENERAL;
  }
  std::vector<BodyMesh> bodies;
  std::map<Int32, bool> hiddenLayers;
  for (Int32 index = 1;; ++index) {
    Host3DComponent c;
    const GSErrCode err = ReadComponent(Host3DKind::Body, index, index, c);
    if (err == APIERR_BADINDEX) break;
    if (err != NoError) return err;
    BodyMesh mesh;
    ReadElement(c.body, mesh);
    if (LayerHidden(mesh.layer, hiddenLayers)) continue;
    if (GSErrCode bodyErr = ReadBody(index, c.body, mesh); bodyErr != NoError) return bodyErr;
    bodies.push_back(std::move(mesh));
  }
  ExportStats stats;
  const std::string text = Document(bodies, stats);
  if (!svg::WriteTextFile(path, text).ok) return APIERR_GENERAL;
  State().last = stats;
  return NoError;
}

}  // namespace

GSErrCode Install(SpHost::Host& host) {
  ExporterState& s = State();
  s.table = &host.Table();
  s.token = host.AttachAddOn("DAE export");
  s.last = ExportStats();
  const HostModulID id{kDeveloperId, kLocalId};
  return Call<HostAPI::Slot::ACAPI_AddOnCommand_Register>(&id, kSaveCommand, kSaveVersion, &SaveHandler);
}

const ExportStats& LastExport() { return State().last; }

}  // namespace SpDae
