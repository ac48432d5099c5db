// CFrameTruss: one truss object, the one reader and writer of a truss's outline in
// "iPolyOther" for every part of the add-on (the truss tools, the element tools,
// renumbering, the dimension tool). Its polygon lies in the truss's vertical plane:
// x along the truss from its position, y the height above the object's elevation;
// the truss occupies half its thickness (the object's B size) on each side.
//
// The polygon parameter format: a one-column numeric array read as (x, y, flag)
// triples. Each triple adds the vertex (x, y); a flag below 0 closes the contour, the
// next vertex starts a hole. A trailing incomplete triple is ignored and fewer than
// three vertices give an empty polygon. Writing gives every contour one (x, y, 0) per
// vertex and closes it with flag -1: on its last vertex when that repeats the first
// within kSameVertex, else on an extra triple repeating the first vertex.
//
// Guarantees:
//   - a truss's polygon has straight edges only: arcs are refused when it is set;
//   - Compare is a strict weak order on quantised values (the thickness, the shape
//     class, the supports), so trusses listed in any order fall into the same groups;
//   - a truss that cannot be opened, read or written throws kl::CAcadException with
//     its GUID.
#pragma once
#include <vector>

#include "Core/RenumElem.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoPoly/Poly.hpp"

class CFrameCmdContext;
class CFrameTrussesXml;

// The truss library part's main GUID.
constexpr const char* kTrussPartGuid = "{46A09C3B-7574-4983-A84A-4511C3E8E76F}";

// Support arrays of a truss: positions along it, heights, loads, widths and heights of
// the supports (1-based rows), their count in "supportcount".
constexpr double kSupportWidth = 0.02;
constexpr double kSupportHeight = 0.02;

// --- the polygon parameter format (pure) -----------------------------------------------
// A contour's last vertex repeats its first when no further off in x and y than this.
constexpr double kSameVertex = 0.0001;
// The polygon of the values: vertices added, contours closed, finished when it has
// three or more vertices. False when it has vertices but cannot be finished (its two
// error codes tell why); true otherwise, with an empty polygon for too few values.
bool PolygonFromValues(const std::vector<double>& values, CklgeoPoly& poly);
// The values of the polygon's vertices, contour by contour, in the format above.
std::vector<double> PolygonToValues(const CklgeoPoly& poly);
// The array parameter's polygon. A missing parameter throws the handler's "Library
// part [%s] does not have parameter [%s]"; one that cannot be finished throws
// APIERR_GENERAL "Polygon error (code: %d/%d)" with the element's GUID.
void ReadPolygonParam(kl::CParamHandler& params, const char* name, CklgeoPoly& poly);
// Writes the polygon into the array parameter, sized to its values (at least 1 row).
void WritePolygonParam(kl::CParamHandler& params, const char* name, const CklgeoPoly& poly);

class CFrameTruss : public IFrameRenumElem {
 public:
  CFrameTruss() = default;
  ~CFrameTruss() override = default;
  CFrameTruss(const CFrameTruss&) = delete;
  CFrameTruss& operator=(const CFrameTruss&) = delete;

  // Whether the element is an object of the truss part.
  static bool IsTruss(const HostElementRecord& element);

  // Reads the truss and its parameters for editing and its polygon; "iPolyBeam" is read
  // for the element tools, who rebuild an older truss's members from it, and never
  // written. Throws APIERR_GENERAL "CFrameTruss::Open, bad object type" for another
  // element.
  void Open(const API_Guid& guid);
  // A new truss, not yet created: the object tool's defaults on the command's story,
  // unturned and unmirrored, then the trusses file's "truss/settings/newtruss".
  // Throws main list #23 when the truss part is not loaded.
  void InitNew(const CFrameCmdContext& ctx, const CFrameTrussesXml& xml);
  // The polygon becomes the truss's (the second polygon is not used). With move, its
  // box is first brought to start at the origin, then it is moved by (-dx, -dy).
  // Throws APIERR_NOTSUPPORTED "Arcs not supported" for a polygon with arcs.
  void SetPolygons(const CklgeoPoly& polygon, const CklgeoPoly* ignored, bool move, double dx, double dy);
  // Writes "iPolyOther" and creates (a new truss) or changes the host object; the
  // object's fields changed through SetField go with it. Throws the host's error.
  void Save();

  // The outline box in world coordinates; with points, the six dimension points at
  // the box's bottom: the two ends of each face and of the middle plane, at the start
  // and then at the end of the truss. Throws APIERR_NOTINIT for an element that is
  // not an object.
  API_Box3D GetOutline(std::vector<API_Coord3D>* points = nullptr) const;

  // --- renumbering -----------------------------------------------------------------
  // By quantised thickness, then shape class, then the supports ("supportcount",
  // "supportx", "supporty"); 0 groups the two under one ID.
  int Compare(IFrameRenumElem& other) override;
  // The header and the outline box.
  void GetRenumInfo(CFrameRenumInfo& info) override;
  const HostElementRecord& GetElemRecord() override { return elem_; }
  CFrameElemBase* GetElemBase() override { return nullptr; }
  void HoldCompareData(bool hold) override;

  HostElementRecord& Elem() { return elem_; }
  const HostElementRecord& Elem() const { return elem_; }
  kl::CParamHandler& Params() { return params_; }
  const CklgeoPoly& Polygon() const { return polygon_; }
  // "iPolyBeam" as read when the truss was opened.
  const CklgeoPoly& BeamPolygon() const { return beam_; }
  // Sets a field of the element record and marks it for Save.
  template <class T>
  void SetField(T& field, const T& value) {
    field = value;
    const auto offset = reinterpret_cast<const unsigned char*>(&field) - elem_.bytes;
    for (std::size_t i = 0; i < sizeof(T); ++i) mask_.bytes[std::size_t(offset) + i] = 0xFF;
  }

  // The renumbering's class of equal outlines (0 until a run gives one).
  Int32 shapeClass = 0;

 private:
  // What Compare reads of the truss, quantised, read once while held.
  struct SCompareData {
    bool read = false;
    Int64 supportCount = 0;
    std::vector<Int64> xs, ys;
  };
  const SCompareData& CompareData();

  HostElementRecord elem_{};
  HostElementMask mask_{};
  kl::CParamHandler params_;
  CklgeoPoly polygon_;
  CklgeoPoly beam_;
  SCompareData compare_;
  bool holdCompare_ = false;
};

// Gives the trusses of a renumbering run their shape classes 1, 2, ... in list order:
// a truss without a class takes the next one, and every later truss without a class
// whose polygon covers and is covered by the first one's (or which is empty with it)
// takes the same.
void AssignTrussShapeClasses(const std::vector<CFrameTruss*>& trusses);
