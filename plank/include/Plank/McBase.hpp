// CFrameMcBase: one machining of a plank (an end cut, a groove, a drilling, a
// marking, ...): a type code, sixteen numeric parameters and an options text.
//
// Guarantees:
//   - the class of a machining follows from its type code alone
//     (CreateByType); a code without a class of its own is kept whole by
//     CFrameMcUnknown, code 0 makes nothing;
//   - every kind has the same members; what tells kinds apart without geometry
//     (sort position, side, symmetry, the bit field a masked copy merges) is one
//     descriptor per kind in Plank/McKinds.def;
//   - CompareOrder is antisymmetric (its sign flips when the operands swap), the
//     one property the machining list's sort relies on; it is not transitive
//     (sort positions closer than kMcOrderTolerance count as equal).
//
// Parameters: par[0] is the type code, par[14] the machining id, par[15] the id of
// the plank operation that generated the machining (0 made by hand). Sides: 1 top,
// 2 front, 3 bottom, 4 back, 5 begin, 6 end.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/PlankFace.hpp"
#include "Plank/PlankFrame.hpp"

class CFrameMcFitContext;
class CFramePlankBody;
class CPlanePoly;
class CFramePlankHandlerPlank;
struct CFrameListInfo;
class IFramePlankHandler;
class CklgeoPoly;
class XMLItem;

namespace kl {
class CParamArrayRef;
}

constexpr int kMcParCount = 16;
constexpr int kMcIdPar = 14;  // the machining id
constexpr int kMcOpPar = 15;  // the generating operation's id
// Bytes of an options text the copy text holds at most.
constexpr std::size_t kMcClipOptionsMax = 1023;

// Sort positions closer than this order machinings by side, code and operation;
// parameters closer than this are equal when merging and when rewriting cells.
constexpr double kMcOrderTolerance = 0.0001;
// Sort positions of machinings at the begin and at the end of a plank; a balk
// shoe at both ends sorts after every end machining.
constexpr double kMcSortBegin = -1000;
constexpr double kMcSortEnd = 1000;
constexpr double kMcSortBothEnds = 1001;

// The list's states of a machining (stateCode).
enum EFrameMcState : int {
  kMcStateRead = 0,     // read from the plank (or added without an id)
  kMcStateNew = 1,      // added as a new machining
  kMcStatePiece = 2,    // a piece split off another machining
  kMcStateMerged = 3,   // an existing machining that took over an added one
  kMcStateKept = 4,     // an existing machining kept because an equal one was added
};

// What CFrameMcList::AddOrMerge merges an added machining into: an existing one of
// the same code and operation that it ...
enum EFrameMcMerge : int {
  kMcMergeOverlapping = 1,  // ... covers or overlaps
  kMcMergeCovered = 2,      // ... covers
  kMcMergeEither = 3,       // ... covers, or that covers it
  kMcMergeDuplicate = 4,    // ... duplicates exactly (a generated one), nothing else
};

enum EFrameMcSortRule { kMcSortEnds, kMcSortFixed, kMcSortPar, kMcSortMinPar, kMcSortBalkShoe };
enum EFrameMcSideRule { kMcSideEnds, kMcSideConst, kMcSidePar, kMcSideParZeroAs2, kMcSideBySortSign };

// What some kinds are, for the code that treats them alike (McKinds.def's last column).
enum EFrameMcTrait : unsigned {
  kMcTraitNone = 0,
  // Shaped by the plank's own end: an end cut its plank's ends are resolved
  // without (the old angled ends).
  kMcTraitOwnEndShape = 1,
  // A joint end fastened with drillings: a cut, side cut or groove operation
  // that made it stays when it is edited beside a drilling.
  kMcTraitDrilledJoint = 2,
};

// The tenon an end joint stands on its shoulder plane: origin (the middle of its
// bottom edge), width and height axes, and its width, height and length.
struct CFrameMcEndTenon {
  FrameVec origin, across, up;
  double width = 0, height = 0, length = 0;
};

// What a kind is without its geometry (see McKinds.def for the rules).
struct SFrameMcKind {
  const char* className;
  int symmetry;
  EFrameMcSortRule sort;
  int sortPar;
  int sortPar2;
  bool endFaces;
  EFrameMcSideRule side;
  int sidePar;
  int bitFieldPar;  // the parameter a masked copy merges bit by bit, or -1
  unsigned traits;  // kMcTrait... bits
};

// Seventeen entries: 0..15 select par[0..15], 16 the options text. An entry that
// is not exactly 0 (a NaN included) selects its field; for a kind's bit field the
// entry is itself the mask of the bits to copy.
struct CFrameMcMask {
  static constexpr int kOptions = 16;
  double entry[17] = {};
  bool Selects(int i) const { return !(entry[i] == 0.0); }
};

// Option keys a masked copy copies one by one.
using CFrameMcKeySet = std::set<std::string>;
// Adds the housing depth of tenons and mortises to the keys.
void AddHousingKey(CFrameMcKeySet& keys);

// The type codes by name (one per SP_MC_CODE line of McKinds.def), with the
// numbers the stored rows use: par[0] holds int(code).
enum class McCode : int {
#define SP_MC_CODE(code, Name, Class, entry) Name = code,
#include "Plank/McKinds.def"
#undef SP_MC_CODE
};
// A begin machining's code (100..199), or its kind's end code (+100) when not at the begin.
constexpr McCode McAtEnd(McCode beginCode, bool atBegin) {
  return atBegin ? beginCode : McCode(int(beginCode) + 100);
}

// A parameter read as an integer: truncated toward zero, NaN as 0, out-of-range
// values clamped, so that no stored number makes the conversion undefined.
int McInt(double value);
// The type code is a begin machining (100..199).
inline bool McIsBeginCode(int code) { return code >= 100 && code <= 199; }

class CFrameMcBase {
 public:
  CFrameMcBase() = default;
  // Constructs, then CopyFrom: usesId 1, no removal mark.
  CFrameMcBase(const CFrameMcBase& other);
  CFrameMcBase& operator=(const CFrameMcBase&) = delete;
  virtual ~CFrameMcBase() = default;

  // --- what every kind answers ------------------------------------------------------
  // Copies the fields the mask selects; the key set, when given, copies those
  // option keys instead of the whole text. True when a parameter was copied.
  virtual bool CopyMasked(const CFrameMcBase& other, const CFrameMcMask& mask, const CFrameMcKeySet* keys);
  // A new machining of the same class with this one's contents.
  virtual std::unique_ptr<CFrameMcBase> Clone() const = 0;
  // The position that orders machinings along the plank.
  virtual double GetSortPos() const;
  // 1..6, 0 when the kind has no side.
  virtual int GetSide() const;
  // The face of GetSide; none when the kind has no side or its side names no face.
  std::optional<PlankFace> GetFace() const { return FaceIfSide(GetSide()); }
  // Against a machining of the same code: 0 unrelated, 1 overlapping, 2 covers it.
  virtual int Compare(const CFrameMcBase& other) const { return 0; }
  // Trims the machining to the plank; false when it no longer lies on it.
  virtual bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) { return true; }
  // True when this machining now stands for the other one too.
  virtual bool Absorbs(CFrameMcBase& other) { return false; }
  // Along the plank, across its side; exact: no rounding to the plank.
  virtual void Move(double along, double across, bool exact) = 0;
  // Moves an end cut along the plank; a machining that is no end cut, or whose cut
  // passes through the plank's own end point, stays.
  virtual void ShiftCut(double distance) {}
  // The plank turned end for end / mirrored across.
  virtual void Reverse(const CFramePlankBody& body) = 0;
  virtual void MirrorAcross(const CFramePlankBody& body) = 0;
  // 0, 1 or 2: how the plank comparison may turn this machining (McKinds.def).
  virtual int GetSymmetryClass() const { return Kind().symmetry; }
  // The end-cut plane and its end (-1 begin, +1 end, ±2 with a part beyond, 0 none).
  virtual int GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool inner) { return 0; }
  // The plane bounding a machining on an end face and its end (-1, +1, 0 none).
  virtual int GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) { return 0; }
  // The kind's descriptor.
  virtual const SFrameMcKind& Kind() const = 0;
  bool Has(EFrameMcTrait trait) const { return (Kind().traits & trait) != 0; }
  // An end cut that is the plank's own end: square to the plank at its end point.
  virtual bool IsPlankEnd() const { return false; }
  // The tenon the machining stands on the shoulder plane; false for a kind or a
  // joint without one, or when it cannot be placed.
  virtual bool GetEndTenon(const CFramePlankBody& body, const PlaneEq& shoulder, CFrameMcEndTenon& tenon) const {
    return false;
  }
  // The outline a joint's tenon or mortise leaves on the body's face (index 0..5),
  // in the target face's coordinates, closed; false for a kind that leaves none
  // there.
  virtual bool GetJointOutline(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                               CklgeoPoly& outline) {
    return false;
  }
  // The listing row: sort position, side and the kind's detail text (grooves by
  // their groove type, beam tenons and mortises by their floor joint).
  virtual void GetListInfo(CFrameListInfo& row) const;
  // The kind's detail text of the listing row (empty for most kinds).
  virtual std::string ListDetail() const { return {}; }
  // Appends the segments that show the machining on the faces of the body (a
  // kind that shows nothing appends none).
  virtual void DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& segments) {}
  // Shapes a plank made from the parent (a reinforcing plank) as this machining
  // shapes the parent: 1 applied, -1 failed, 0 nothing to apply. Planks split
  // off the target while applying are listed in `pieces` when given.
  virtual int ApplyToPlank(const CFramePlankBody& parent, CFramePlankBody& target,
                           std::vector<IFramePlankHandler*>* pieces = nullptr) {
    return 0;
  }

  // --- the record ------------------------------------------------------------------------
  // A new machining of the code's class with par[0] = code (a joint to side also
  // par[12] = 1); null for code 0; CFrameMcUnknown for a code without a class.
  static std::unique_ptr<CFrameMcBase> CreateByType(int code);
  static std::unique_ptr<CFrameMcBase> CreateByType(McCode code) { return CreateByType(int(code)); }
  // The entry of the type-name list for a code (entry 30 "0 Unknown (%d)" for
  // codes without one), in the current language.
  static std::string TypeText(int code);
  // State, not-stored flag, table row, options and par[0..15]; usesId and removeMark stay.
  void CopyFrom(const CFrameMcBase& other);
  // -1, 0 or +1: by sort position when they differ by more than
  // kMcOrderTolerance, else by side, type code and generating operation.
  int CompareOrder(const CFrameMcBase& other) const;
  // As after construction.
  void Reset();
  int TypeCode() const { return McInt(par[0]); }
  bool Is(McCode code) const { return TypeCode() == int(code); }
  int OpId() const { return McInt(par[kMcOpPar]); }

  // --- storage rows (iMc numbers, iMcStr texts) -------------------------------------------
  // The machining of one row; null for type code 0.
  static std::unique_ptr<CFrameMcBase> CreateFromParamRow(kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts,
                                                          Int32 row);
  // Writes one row, changing only cells that differ by kMcOrderTolerance or more.
  // An unchanged row keeps its stored id: the machining takes par[14] from it.
  // Rows beyond the arrays are added. True when a cell or the text changed.
  bool WriteParamRow(kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts, Int32 row);

  // --- options text: lines key=value --------------------------------------------------------
  // The value of the first line "key=..." (key at the start of a line), as text of
  // the host's default code.
  bool GetOption(const char* key, std::string& value) const;
  // Sets the key (its line first, every other line of it removed) or, with a null
  // value, removes it; true when the text changed.
  bool SetOption(const char* key, const char* value);
  // The option "housing" as a number, 0 when absent.
  double GetHousing() const;
  // Writes "housing" with ten decimals; true when the text changed.
  bool SetHousing(double depth);

  // --- copy text: <mc par0=".." .. par15="..">options</mc> ------------------------------------
  // Appends the machining's element and a line feed. Numbers are written with
  // seventeen significant digits in the C locale's form, so every double reads back
  // exactly; the options text as UTF-8, cut to kMcClipOptionsMax bytes on a
  // character boundary.
  static void WriteClipXml(const CFrameMcBase& mc, std::string& text);
  // The machining of an element: par0..par15 from its attributes (a value that is
  // not a number reads as 0), par15 and (with usesId) par14 cleared, the options
  // from its first text or CDATA block. None for type code 0 and for a par0 that is
  // not a finite number in int range. Throws XMLException "XML-Attribute %s
  // missing." for a missing parameter.
  static std::unique_ptr<CFrameMcBase> CreateFromClipXml(const XMLItem& node);

  int stateCode = kMcStateRead;
  // Kept in the list but not written to the common storage iMc/iMcStr (on a log:
  // the table flag of a row of its own machining table), and that table's row.
  int notStored = 0;
  int tableRow = 0;
  int usesId = 1;
  std::u16string options;
  double par[kMcParCount] = {};
  bool removeMark = false;
};

// What every kind declares: its class's copy and descriptor, and how it moves,
// reverses and mirrors with the plank.
#define SP_MC_KIND_OPERATIONS                                                   \
  std::unique_ptr<CFrameMcBase> Clone() const override;                         \
  const SFrameMcKind& Kind() const override;                                    \
  void Move(double along, double across, bool exact) override;                  \
  void Reverse(const CFramePlankBody& body) override;                           \
  void MirrorAcross(const CFramePlankBody& body) override;
// An end machining that cuts the plank: its outer plane (where the material ends)
// and, with inner, the shoulder behind a part that reaches beyond it.
#define SP_MC_END_CUT \
  int GetEndCutPlane(const CFramePlankBody& body, PlaneEq& plane, bool inner) override;
// A machining on an end face: the plane that bounds what it removes.
#define SP_MC_END_DEPTH \
  int GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) override;
// A kind that shows on the plank's faces.
#define SP_MC_DRAWN \
  void DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& segments) override;
// A kind that relates to machinings of its own code: how it covers one and when
// it takes one into itself.
#define SP_MC_KIND_RELATIONS                       \
  int Compare(const CFrameMcBase& other) const override; \
  bool Absorbs(CFrameMcBase& other) override;

// One row of a machining listing: what a machining fills in (the name stays empty
// for the listing to show the type's name).
struct CFrameListInfo {
  std::string name;    // at most 63 bytes
  std::string detail;  // at most 63 bytes
  double position = 0;
  Int32 side = 0;
};

// A section of a groove's wall or bottom on a plank face, in the face's
// coordinates; len 0 when shorter than 0.0005.
struct CFrameMcGroLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, len = 0;
};
// The groove's reference wall, bottom and left wall on one neighbouring face.
struct CFrameMcGroProj {
  Int32 side = 0;
  CFrameMcGroLine lineref, linebot, lineother;
};
// What a groove is on its plank beyond its parameters (CFrameMcGroove::GetGroInfo):
// where material closes it, its bird's mouth, its V-cut at a plank end.
struct CFrameMcGroInfo {
  unsigned char isBird = 0;       // the groove forms a bird's mouth
  unsigned char isBirdBeg90 = 0;  // its first cut line is square to the plank
  unsigned char isBirdEnd90 = 0;  // its second cut line is square to the plank
  Int32 birdBegCutFace = 0;       // 1 reference wall, 2 bottom, 3 left wall
  Int32 birdEndCutFace = 0;
  double birdAltGro[12] = {};  // the replacing groove's par0..par11 (par8 0: none)
  Int32 vBeg = 0, vEnd = 0;    // long side where the V-cut's edge comes out
  unsigned char vHun = 0;      // both V planes lean back from the end
  // Angle and bevel of the first and the second V plane (radians).
  double vAngleR = 0, vBevelR = 0, vAngleL = 0, vBevelL = 0;
  double vFaceX = 0, vFaceY = 0;  // the edge's point on side vBeg / vEnd
  // Plank material lies beyond the begin, the reference wall, the left wall, the end.
  unsigned char begIn = 0, refIn = 0, leftIn = 0, endIn = 0;
  CFrameMcGroProj projside1, projside2;
  unsigned char vCutToCurrent = 0;  // input: angles against side vBeg / vEnd itself
};

// The kinds, one class each (every one in Plank/McKinds.def). End machinings
// of one kind at the begin and at the end cover each other when their codes agree.
class CFrameMcAngledEndingOld : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_END_CUT
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcAngledEnding : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  bool IsPlankEnd() const override;
  int ApplyToPlank(const CFramePlankBody& parent, CFramePlankBody& target,
                   std::vector<IFramePlankHandler*>* pieces = nullptr) override;
  SP_MC_END_CUT
  void ShiftCut(double distance) override;
};
class CFrameMcAngledEndingTenonOld : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_END_CUT
  // The tenon of par8 = 1 on the shoulder: its offset par3 up, par4 in from each
  // side, par2 below the top, par1 long.
  bool GetEndTenon(const CFramePlankBody& body, const PlaneEq& shoulder, CFrameMcEndTenon& tenon) const override;
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcHiddenShoeEnding : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_DEPTH
  CFrameMcHiddenShoeEnding() = default;
  // A joint of the code (111 at the begin, 211 at the end) from the data file's
  // preset of the id (else its first preset), with the topmost drill at the custom
  // height when that is not 0, anchored on the side (1 when 0). Throws the data
  // file's errors when the presets or one of their sizes are missing.
  CFrameMcHiddenShoeEnding(int code, const char* presetId, double customY1, int anchorSide);
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcEndingTenonMort : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_CUT
  void ShiftCut(double distance) override;
  // Where the tenon stands on the shoulder plane: its origin and its width and
  // height axes; false when the anchor line runs parallel to the plane.
  bool GetTenonFrame(const CFramePlankBody& body, const PlaneEq& shoulder, FrameVec& origin, FrameVec& widthAxis,
                     FrameVec& heightAxis) const;
  // The tenon's (or mortise's) section on its end-cut plane (the shoulder of a
  // tenon) in the target face's coordinates, closed; false, empty, without a plane.
  bool GetSectionOutline(const CFramePlankBody& body, const CPlanePoly& target, CklgeoPoly& poly);
  // The four corners of the section on the plane; false without a tenon frame.
  bool GetSectionCorners(const CFramePlankBody& body, const PlaneEq& plane, FrameVec corners[4]) const;
  // The tenon of par7 = 1: its frame on the shoulder, par10 wide, par11 high, par9 long.
  bool GetEndTenon(const CFramePlankBody& body, const PlaneEq& shoulder, CFrameMcEndTenon& tenon) const override;
  // Joints of par7 3 and 4: the section outline on the target face.
  bool GetJointOutline(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                       CklgeoPoly& outline) override;
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcJointEnd : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_CUT
  void ShiftCut(double distance) override;
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcVCutEnd : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_CUT
  void ShiftCut(double distance) override;
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  int Compare(const CFrameMcBase& other) const override;
  // Brings the derived values par8..par12 in line with the V's angles.
  void CalcDerived(const CFramePlankBody& body);
};
// Any code without a class of its own: kept whole, related to nothing.
class CFrameMcUnknown : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
};
class CFrameMcGroove : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  std::string ListDetail() const override;
  int ApplyToPlank(const CFramePlankBody& parent, CFramePlankBody& target,
                   std::vector<IFramePlankHandler*>* pieces = nullptr) override;
  SP_MC_KIND_RELATIONS
  SP_MC_END_DEPTH
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  CFrameMcGroove() = default;
  // A groove on the face from (x1, y1) to (x2, y2), angles in radians (stored in
  // degrees, normalised).
  CFrameMcGroove(double x1, double y1, double x2, double y2, double depth, double width, double crossAngle,
                 double lenAngle, int face);
  // The groove's parameters as named values (angles in degrees), read from and
  // written back to a machining.
  struct SParams {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the reference line on the face
    double depth = 0;                       // par5, along the down axis
    double width = 0;                       // par6, to the left of the line
    double crossAngle = 0;                  // par7: the left axis turned about the line
    double lenAngle = 0;                    // par9: the along axis turned about the left axis

    static SParams Of(const CFrameMcBase& mc);
    void WriteTo(CFrameMcBase& mc) const;
    // The unit axes along, left and down in face coordinates and the bottom's
    // length; 0 with the axes untouched for a line shorter than 0.0001.
    double GetAxes(FrameVec& along, FrameVec& left, FrameVec& down) const;
    // The rectangle of the line widened to the left by the width (the cross angle
    // ignored), finished; false when it encloses no area.
    bool GetPolygon(CklgeoPoly& poly) const;
    // Start and end exchanged: the length angle changes sign and the depth is
    // taken at the other end.
    void SwapEnds();
    // Angles below -269.9 get 360 added, angles from 270 to 360.1 lose 360.
    void NormalizeAngles();
    // The groove turned end for end along its left wall's bottom edge, so that it
    // stays on the same side of its line; false, unchanged, when a corner cannot
    // reach the face plane against the down axis.
    bool TurnRound();
    // The groove trimmed along its line to the body as a normal groove's fit
    // trims it (turned end for end when it runs backwards); false, unchanged,
    // when the groove misses the body.
    bool ClipToBody(const CFramePlankBody& body);
    // The side's face index 0..5; throws std::out_of_range
    // "CFrameMcGroove::SParams::GetSideZeroBasedX" for a side outside 1..6.
    int GetSideZeroBasedX() const;
    // The axes turned from the face's coordinates into the body's axes (a side
    // outside 1..6 leaves them in face coordinates), in world coordinates also into
    // `world` (along, left, down) when given; the bottom's length.
    double GetBodyAxes(const CFramePlankBody& body, FrameVec& along, FrameVec& left, FrameVec& down,
                       FrameVec* world = nullptr) const;
    // The reference line moved to the left by x measured square to the walls (x
    // itself when the walls lie almost in the face); false, unmoved, for a line
    // shorter than 0.00001. Line: x1, y1, x2, y2.
    bool GetOffsetLine(double x, double line[4]) const;
    // The groove's own six-face solid in world coordinates: from the middle of its
    // bottom's start edge along the along axis, as wide as the groove, as high as
    // its bottom's deepest corner lies below the face plus the extra height, its
    // ends pushed out by the extensions. False when a corner cannot reach the face
    // against the down axis; throws as GetSideZeroBasedX for a bad side.
    bool BuildSolid(const CFramePlankBody& body, CFramePlankBody& solid, double extraHeight, double beginExtension,
                    double endExtension) const;
    std::optional<PlankFace> side;  // par8; none for a number that names no face
  };
  // Fills the information of the groove on the plank (the record zeroed by the
  // caller but for vCutToCurrent). Throws std::out_of_range
  // "CFrameMcGroove::GetGroInfo" for a side outside 1..6.
  void GetGroInfo(const CFramePlankBody& body, CFrameMcGroInfo& info) const;
};
class CFrameMcDrill : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_DEPTH
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
class CFrameMcMarking : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  // Takes the text position, size, direction and side a markings preset's node
  // gives (attributes "markxpos", "markypos", "marksize", "marktextdir",
  // "forceside"; an absent one changes nothing); the forced side or 0.
  int ReadMarkOptions(const XMLItem& preset);
  // Element markings: bit value 8 of par10 set on a front or back side, cleared
  // on side 1 or 3 (GetSide).
  void SetSideFlag();
};
class CFrameMcReinforce : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  // Where the reinforcing plank on the parent's face (index 0..5) lies: along the
  // face's x axis, its height up the face's y axis, its width along the face's
  // normal outside the parent (par8 0) or inside it. False for a face outside 0..5.
  bool GetPlankFrame(const CFramePlankBody& parent, int sideIndex, CFramePlankFrame& frame) const;
  // Makes the empty handler the reinforcing plank on the face (index 0..5): a new
  // plank on the parent's floor and layer, placed by GetPlankFrame, then shaped by
  // every machining of the parent in list order. It and every piece a groove
  // splits off it are flagged kElemFlagReinforcePlank and kElemFlagNeverSave, so
  // none reaches the host unless a caller clears the flag; the pieces are listed
  // in `pieces` when given. Throws "CFrameSettings::GetOpEnvX: No environment"
  // without an environment.
  void MakeReinforcePlank(const CFramePlankBody& parent, int sideIndex, CFramePlankHandlerPlank& plank,
                          std::vector<IFramePlankHandler*>* pieces = nullptr) const;
};
class CFrameMcSaw : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  // The two planes of the cut through the point par4 inside the side and par5 off
  // its middle, the side's normal turned by par6 and by -par7 about the side's x
  // axis; both zero for a side outside 1..6.
  void GetCutPlanes(const CFramePlankBody& body, PlaneEq& first, PlaneEq& second) const;
};
class CFrameMcNailGroup : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  // The grid's rectangle widened by the margin on every side, finished; false
  // when it encloses no area.
  bool GetOutline(CklgeoPoly& poly, double margin) const;
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
class CFrameMcNailLine : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  // The line widened by h to both sides, finished; false when it encloses no area
  // (a line without length).
  bool GetLineRect(CklgeoPoly& poly, double h) const;
};
class CFrameMcTenonSide : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  // 0 when the two joints are the same within their tolerances, else the sign of
  // the first value that differs (type, side, then the sizes).
  int CompareParams(const CFrameMcBase& other) const;
  // The joint moved to the mirrored place of its top edge across a side of width w.
  void FlipAcross(double w);
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
  // The joint's rectangle on its side par9, turned by par6 when bit 1 of par12 is
  // set, taken into the body's face (index 0..5); false, empty, for a side outside
  // 1..6 or a face outside 0..5.
  bool GetOutline(const CFramePlankBody& body, int face, CklgeoPoly& poly) const;
  // GetOutline on the face, projected onto the target face.
  bool GetJointOutline(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                       CklgeoPoly& outline) override;
};
class CFrameMcBalkJoint : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
class CFrameMcBalkShoe : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_END_DEPTH
  int Compare(const CFrameMcBase& other) const override;
};
class CFrameMcLogRounding : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
class CFrameMcCutShape : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  SP_MC_KIND_RELATIONS
};
class CFrameMcBeamMale : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  std::string ListDetail() const override;
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
class CFrameMcBeamFemale : public CFrameMcBase {
 public:
  SP_MC_KIND_OPERATIONS
  SP_MC_DRAWN
  std::string ListDetail() const override;
  SP_MC_KIND_RELATIONS
  bool FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) override;
};
#undef SP_MC_KIND_OPERATIONS
#undef SP_MC_KIND_RELATIONS
#undef SP_MC_END_CUT
#undef SP_MC_END_DEPTH
