// The weight of elements: the weight settings of an element type or layer
// (CFrameElemWeightSettings, 128 bytes stored as they lie in memory), the
// accumulator of one calculation with its centre of gravity, quantities and text
// report (CFrameElemWeight), and the board panels as the weight sees them.
//
// Guarantees:
//   - the settings' XML is written and read in the C locale whatever the process
//     locale is: "450.000", never "450,000";
//   - the bytes of the record this code does not interpret (64..95, 104..127) go
//     with every copy and merge unchanged;
//   - within one accumulator every plank, board and opening is weighed once, even
//     when several layers list it;
//   - the report grows as needed; texts from the model (IDs, type ids, unit texts)
//     are arguments of the report's formats, never formats themselves;
//   - nothing here writes the model.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameServices;
class CFrameElem;
class CFrameElemParent;
class CFramePlankBody;
class IFrameBoardQuery;
class CPlanePoly;
class CklgeoPoly;
struct SOpeningEdgeItem;

// One kilogram in pounds is 1 / this.
constexpr double kKgPerPound = 0.45359237;

struct CFrameElemWeightSettings {
  UInt8 valid;          // 0: the record holds settings of its own
  UInt8 calc;           // 1: "calc"
  UInt8 useOverride;    // 2: "override"
  UInt8 door;           // 3: "door"
  UInt8 window;         // 4: "win"
  UInt8 forceFraming;   // 5: "forceframing"
  UInt8 forceBoarding;  // 6: "forceboarding"
  UInt8 zero7;
  double framingKg;     // 8: kg/m3
  double boardingKg;    // 16: kg/m3
  double insulationKg;  // 24: kg/m3
  double doorM2Kg;      // 32: kg per m2 of door opening
  double doorFrameKg;   // 40: kg per m of door frame
  double winM2Kg;       // 48: kg per m2 of window opening
  double winFrameKg;    // 56: kg per m of window frame
  UInt8 reserved64[32];
  double overrideWeight;  // 96: what the settings lookup answers for an overridden layer
  UInt8 reserved104[24];

  // The defaults: everything zero but calc 1 and the seven weights.
  CFrameElemWeightSettings() { SetDefaults(); }
  void SetDefaults();
  // Zero, the defaults, then every attribute present on the node's "bools" child
  // (leading digits as an integer) and "floats" child (a decimal number, C locale).
  void ParseXml(const XMLItem& node);
  // The "elemweight" text, four lines.
  void ToXml(std::string& out) const;
  // The defaults, then the "elemweight" child of the element type's node (templates
  // expanded); false, defaults kept, when the type or the child is missing.
  bool LoadForElemType(const char* typeId);
  // A mask with every field marked: the seven bytes 1, the seven weights 1.0.
  void MarkAll();
  // The fields the mask marks (bytes non-zero, weights non-zero) copied from the
  // values; true when one changed (weights by more than 1e-5). A record that is not
  // valid takes the whole values record, becomes valid and answers true.
  bool MergeMasked(const CFrameElemWeightSettings& values, const CFrameElemWeightSettings& mask);

  static CFrameElemWeightSettings FromBytes(const void* bytes);
  void ToBytes(void* bytes) const;
};
static_assert(sizeof(CFrameElemWeightSettings) == 128, "stored byte for byte");

// What one calculation adds up (kg, m3).
struct SFrameElemQuantities {
  double elemWeight = 0;
  double elemVolume = 0;         // thickness times area
  double elemVolumeReduced = 0;  // less the framing and board volumes
  double elemWeightReduced = 0;  // the insulation's weight
  double plankVolume = 0;
  double plankWeight = 0;
  double boardVolume = 0;
  double boardWeight = 0;
  double openingWeight = 0;
  void Add(const SFrameElemQuantities& other);
};

class CFrameElemWeight {
 public:
  // Zero centre, total and counters, no counted elements, empty texts; the
  // quantities link, the report choice and the body hook stay.
  void Clear();
  // Adds weight w at p: nothing when the total would stay below 1e-8.
  void AddPoint(const Vec3D& p, double w);
  // Appends the report: warnings, the total with its centre, the lines, the details.
  void FormatReport(const CFrameServices& services, std::string& out) const;
  // Whether the element was weighed in this run already; marks it.
  bool Count(const API_Guid& guid);

  Vec3D centre{};
  double total = 0;
  SFrameElemQuantities* quantities = nullptr;  // not owned; summed into when set
  // False: the report's lines and details are not written, for a caller that reads
  // only the figures (the warnings still are); the figures are the same.
  bool report = true;
  // When set, handed each plank with the body the framing weighed it by, so a
  // caller that needs the bodies too does not build them again.
  std::function<void(IFramePlankHandler& plank, const CFramePlankBody& body)> onPlankBody;
  // The boards are read through this when set (not owned), else through BoardQuery().
  IFrameBoardQuery* boards = nullptr;
  Int32 doors = 0, windows = 0;
  kl::GuidSet counted;
  std::string warnings, lines, details;
};

// --- board panels, as the weight and the quantities see them ------------------------------

// Board kinds: profiled panel, plain board, insulation board (the board handler's
// kBoardKindPlain, kBoardKindProfiled, kBoardKindInsulation).
constexpr int kBoardKindPanel = kBoardKindProfiled;

struct SFrameBoardInfo {
  API_Guid guid{};
  std::string id;
  int kind = kBoardKindPlain;
  CFrameWeightInfo weight;  // density kg/l, whether it is the board's own
  Vec3D centre{};
  double volume = 0;       // m3
  double hostVolume = -1;  // the host's own volume of the element; negative when it gives none
  bool includeWeight = true;
  Int32 lockMask = 0;
  double thickness = 0, width = 0, height = 0;
  double panelProfDX = 0;
  Vec3D boxMin{}, boxMax{};  // model box
  std::string material;                  // "iMatId"
  double sheetWidth = 0, sheetHeight = 0;  // the sheet it is cut from ("iWidth" x "iHeight")
  double area = 0;                       // of its outline, holes taken away (m2)
};

// The kind of a board from its parameters: 100 for a profiled panel (iPanelProfDX
// above 1e-4) or a type code 100..199, 1 below 100, 200 above 199.
int GetBoardKind(double panelProfDX, double typeCode);

// Reads a board panel for weighing. A board opens as the board handler: its volume
// and centre are those of its body, the outline in its plane extruded by its
// thickness, and its size and model box those of that outline. Another object is
// taken by its placement's A x B; false when it is no object.
class IFrameBoardQuery {
 public:
  virtual ~IFrameBoardQuery() = default;
  virtual bool GetBoard(const API_Guid& guid, double layerDensity, SFrameBoardInfo& out) = 0;
};
IFrameBoardQuery& BoardQuery();
// Replaces the query (null: the object reader again); the caller keeps ownership.
void SetBoardQuery(IFrameBoardQuery* query);

// One board as its layer weighs it: an insulation slab by the host's net volume when
// the host gives one; at its own density, or without one (or with Force) the
// settings' boarding, an insulation slab's the settings' insulation. Appends its
// detail line; returns its weight, its volume (m3) in `volume`.
double WeighBoard(const CFrameServices& services, const SFrameBoardInfo& board,
                  const CFrameElemWeightSettings& settings, CFrameElemWeight& weight, double& volume);

// The boards of a layer: the elements its relations 4004 name, in the set's order.
std::vector<API_Guid> LayerBoardGuids(CFrameElem& layer);

// The layer node's "density" (kg/l), 0.05 without one: what a board of the layer
// weighs without its own density.
double GetDensityAttr(CFrameElem& layer);

// Adds an opening's weight (kind 5 door, 4 window) at its outline on the plane;
// opening null: no parameters read; edges null: the outline's edges, none of them
// door frame.
void AddObjectWeights(const CFrameServices& services, const CFrameElemWeightSettings& settings,
                      CFrameElemWeight& weight, Int32 kind, const CPlanePoly& plane, const CklgeoPoly& outline,
                      const HostElementRecord* opening, const std::vector<SOpeningEdgeItem>* edges);

// The flag the element add-and-edit command raises while it runs: a layer without
// sources is then noted once per element that its holes count as windows.
void SetElemAddEditRunning(bool running);
bool IsElemAddEditRunning();
