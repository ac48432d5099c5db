// Foundation dimension lines and the elements they measure: a dimension line under
// construction (its reference line, its points ordered along it, the settings that
// shape it), the dimension targets (column points, boxes of objects, walls, slab
// corners) and their collection from a list of host elements.
//
// Guarantees:
//   - a line's points stay in ascending order of their position along it, no two
//     within 1e-5; a point added at an existing position is that point (its kind and
//     text kept);
//   - texts of dimension settings are data, never formats; a segment's custom text
//     keeps at most 63 bytes, cut on a character boundary;
//   - the collected box targets hold no box inside another (equal boxes: the later
//     kept); a slab marker without outline rows gives no target;
//   - a script's answers must be finite numbers, else the object gets no target and
//     the notices name it; scripts run with the libraries the settings file's trust
//     allows;
//   - everything is made inside the command handed in: all or nothing with it.
#pragma once
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;

// Positions closer than this are one point of a dimension line.
constexpr double kPermitDimPointTolerance = 1e-5;
// Bytes of a segment's custom text.
constexpr std::size_t kPermitDimTextBytes = 63;
// The default settings of every dimension line.
constexpr const char* kPermitDimSettings = "autodim/dimsettings";
// The foundation text shown by a "text" settings child without "content".
constexpr Int32 kPermitMissingContentText = 28;

struct CPermitDimPoint {
  double x = 0, y = 0;
  double pos = 0;                  // along the line from its start
  int kind = 0;                    // 0 ordinary, 1 edge of a door opening
  bool emptyText = false;          // the segment to the next point shows an empty text
  std::optional<std::string> text; // the segment's custom text
};

class CPermitDimLine {
 public:
  // A fresh dimension on the line: the settings node (kPermitDimSettings without a
  // path; "Path %s is missing." when absent), the current story, layer 1, the host's
  // dimension defaults, then the settings applied.
  void Init(CFrameCmdContext& ctx, const CPermitSettings& settings, const CLine2D& on, const char* path = nullptr);
  // The index of the point at the position of (x, y): an existing one within 1e-5 or
  // a new one inserted in order.
  int AddPoint(double x, double y, bool emptyText = false, const char* text = nullptr, int kind = 0);
  // Moves the line to start at (x, y), then spans it from its first to its last
  // point's foot; nothing without points.
  void SetPosition(double x, double y);
  // Each child of the node: "text" children become texts beside the line, the
  // others change the dimension record.
  void ApplySettings(CFrameCmdContext& ctx, const CPermitSettings& settings, const XMLItem& node);
  // The text point and content of a "text" child (content empty: no text); missing:
  // the content of a child without one.
  void TextOf(const XMLItem& child, const std::string& missing, double& x, double& y, double& angle,
              std::string& content) const;

  std::size_t Count() const { return points.size(); }
  // The line moved so that its start lies d to its right (negative: left).
  static CLine2D Moved(const CLine2D& line, double d);

  HostElementRecord element{};
  CLine2D line;
  std::vector<CPermitDimPoint> points;
  XMLItem settings;
  int kind = 0;
  double nearDist = 0, farDist = 0;

 private:
  void CreateText(CFrameCmdContext& ctx, const CPermitSettings& settings, const std::string& content, double x,
                  double y, double angle, const XMLItem& node);
};

// --- targets ---------------------------------------------------------------------------

struct CPermitBox {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// The axis-aligned box of the a-by-b rectangle centred at (cx, cy) turned by angle.
CPermitBox RotatedBox(double cx, double cy, double a, double b, double angle);

class CPermitDimTarget {
 public:
  enum Kind : int { kColumn = 1, kBox = 2, kWall = 3, kSlab = 4 };
  // Flag bits.
  static constexpr UInt32 kOwnWall = 1;       // a plinth wall without outside dimensions
  static constexpr UInt32 kOuterStart = 2;    // a wall marked by its outer face's start

  explicit CPermitDimTarget(int k = kBox) : kind(k) {}
  virtual ~CPermitDimTarget() = default;
  virtual void SetFrame(const CLine2D& f0, const CLine2D& f1, const CLine2D& f2, const CLine2D& f3) {}
  virtual void GetCenter(double& x, double& y) const;
  virtual void GetSides(CLine2D& s0, CLine2D& s1, CLine2D& s2, CLine2D& s3) const;

  int kind;
  API_Guid guid{};
  CPermitBox box;
  UInt32 flags = 0;
  bool doneAlongX = false;
  bool doneAlongY = false;
};

class CPermitDimTargetCol : public CPermitDimTarget {
 public:
  CPermitDimTargetCol() : CPermitDimTarget(kColumn) {}
  void GetCenter(double& x, double& y) const override;
  double x = 0, y = 0;
};

class CPermitDimTargetWall : public CPermitDimTarget {
 public:
  CPermitDimTargetWall() : CPermitDimTarget(kWall) {}
  void GetSides(CLine2D& s0, CLine2D& s1, CLine2D& s2, CLine2D& s3) const override;
  CLine2D line;  // the wall body on its right
  double thickness = 0;
};

class CPermitDimTargetSlab : public CPermitDimTarget {
 public:
  struct Vertex {
    double x = 0, y = 0;
    bool usedAlongX = false, usedAlongY = false;
  };
  CPermitDimTargetSlab() : CPermitDimTarget(kSlab) {}
  void SetFrame(const CLine2D& f0, const CLine2D& f1, const CLine2D& f2, const CLine2D& f3) override;
  std::vector<Vertex> vertices;
  double cx = 0, cy = 0;  // the centroid
  int sideV = -1, sideH = -1;
};

// The state of one dimensioning run: the targets, the frame lines, each frame side's
// lines and the lists of lines measured along x and along y; its selector collects
// the elements left without dimensions.
class CPermitDimContainer : public kl::CAcadElemSelect {
 public:
  explicit CPermitDimContainer(Int32 messageList);

  // Targets from the list's elements: detail markers by their "iTypeID", objects
  // matching an item of the objects path (their box) or of the columns path (their
  // point), walls matching an item of the walls path; nested boxes pruned.
  void CollectTargets(CFrameCmdContext& ctx, CPermitSettings& settings, const kl::CElemListHolder& list,
                      const char* wallsPath, const char* objsPath, const char* colsPath);
  std::unique_ptr<CPermitDimTarget> AddMarkerObj(CFrameCmdContext& ctx, const HostElementRecord& element);
  std::unique_ptr<CPermitDimTarget> AddObj(CFrameCmdContext& ctx, const CPermitSettings& settings,
                                           const HostElementRecord& element, const XMLItem& item);
  std::unique_ptr<CPermitDimTarget> AddColObj(CFrameCmdContext& ctx, const CPermitSettings& settings,
                                              const HostElementRecord& element, const XMLItem& item);
  static void InitWallTarget(CFrameCmdContext& ctx, CPermitDimTargetWall& target, const HostElementRecord& wall);

  std::vector<std::unique_ptr<CPermitDimTarget>> targets;
  std::array<CLine2D, 4> frame;
  std::array<std::array<CPermitDimLine, 4>, 4> sides;  // per side: A, B, C, D
  // Deques: a line holds its host record (nearly 5 kB), and a row of rooms makes
  // hundreds; a growing vector moved them all at each doubling.
  std::deque<CPermitDimLine> alongX, alongY;

 private:
  // Appends the target, pruning nested boxes.
  void Append(std::unique_ptr<CPermitDimTarget> target);
};
