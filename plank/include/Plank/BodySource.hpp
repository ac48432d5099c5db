// IFrameBodySource: what a plank body reads of its plank beyond the frame. The
// end-cut planes of the plank's machinings (in list order), the cutting volumes of
// its grooves, the outline of a board panel and the reference system of a
// projection copy.
//
// Every body reads these through one source, so the body's own geometry (clipping
// faces, cutting grooves out of side outlines, clipping boards) stays apart from
// the machining kinds that answer the questions. The default source answers the
// end cuts from the plank's machining list (each machining's outer end-cut plane)
// and the groove volumes from its grooves' solids; boards and projections it
// answers with none until their kinds give them (boards: SetBoardOutlineSource). Tests put a source of their own in place for the life of a
// CFrameBodySourceScope.
#pragma once
#include <functional>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "KlgeoPoly/Poly.hpp"

class CFramePlankBody;
class IFramePlankHandler;

// One end cut: the plane, its normal towards the removed side, and the end it
// cuts as the machining answers it (−1 the begin, +1 the end; ±2 a cut with a
// part beyond the plane, 0 none).
struct CFrameEndCut {
  PlaneEq plane;
  int end = 0;
};

// A reference system: origin and three unit axes.
struct CFrameAxisSystem {
  FrameVec origin;
  FrameVec x, y, z;
};

class IFrameBodySource {
 public:
  virtual ~IFrameBodySource() = default;
  // Appends the end cuts of the body's plank, in machining-list order.
  virtual void GetEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts) = 0;
  // Appends the frames of the cutting volumes of the plank's grooves, one box
  // each, in machining-list order.
  virtual void GetGrooveVolumes(const CFramePlankBody& body, std::vector<CFramePlankFrame>& volumes) = 0;
  // A board panel's outline in the coordinates of the body's faces 1 and 3 (x from
  // the begin end along the plank, y the height above the bottom); false when the
  // plank holds none.
  virtual bool GetBoardOutline(IFramePlankHandler& plank, CklgeoPoly& outline) = 0;
  // The reference system of a projection copy; false for a plank that is none.
  virtual bool GetProjectionSystem(IFramePlankHandler& plank, CFrameAxisSystem& system) = 0;
};

// The source every body reads.
IFrameBodySource& GetBodySource();
// The plain end cuts (−1 the begin, +1 the end) of the body's plank, in list order:
// the cuts that clip and trim the body's faces. A cut with a part beyond its plane
// (±2) is not among them.
void GetPlainEndCuts(const CFramePlankBody& body, std::vector<CFrameEndCut>& cuts);

// The default source's answer for board panels, given by the board kind when it is
// installed (null: no board outline).
using CFrameBoardOutlineFn = std::function<bool(IFramePlankHandler& plank, CklgeoPoly& outline)>;
void SetBoardOutlineSource(CFrameBoardOutlineFn fn);

// Puts a source in place while the scope lives, then the one before it again.
class CFrameBodySourceScope {
 public:
  explicit CFrameBodySourceScope(IFrameBodySource& source);
  ~CFrameBodySourceScope();
  CFrameBodySourceScope(const CFrameBodySourceScope&) = delete;
  CFrameBodySourceScope& operator=(const CFrameBodySourceScope&) = delete;

 private:
  IFrameBodySource* previous_;
};
