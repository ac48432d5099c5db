// CFrameMcList: the machinings of one plank, owned by the list, in stored order,
// and their storage in the plank's array parameters "iMc" (one row of sixteen
// numbers per machining, column k = par[k]) and "iMcStr" (one options text per
// row), each with one final empty row.
//
// Guarantees:
//   - every entry is non-null and owned; a removal deletes the machining, and
//     telling the operation container (CFrameOpContainer::ReleaseMachiningOp)
//     comes before the deletion;
//   - machinings added as new get the next machining id of the plank's operation
//     container in par[14]; a merge keeps the existing machining's id;
//   - Sort leaves every neighbouring pair in CompareOrder and keeps machinings that
//     compare equal in their order; the same list always sorts the same, and a
//     sorted list is left as it is (the order is not transitive: no library sort
//     may be handed it);
//   - a save rewrites only cells that changed, so an unchanged list saved again
//     writes nothing; the arrays' column count is the library part's;
//   - a plank without "iMc" or "iMcStr" reads as empty and writes nothing, logged
//     once per plank kind.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "KlgeoPoly/Poly.hpp"
#include "Plank/McBase.hpp"

class IFramePlankHandler;
class CFrameMcList;

// Shared by the fits of one save: the list the fits may add pieces to.
class CFrameMcFitContext {
 public:
  explicit CFrameMcFitContext(CFrameMcList& list) : list_(list) {}
  CFrameMcList& List() { return list_; }
  // Appends a piece split off a machining (state 2, a new id): it is written later
  // in the same save and never fitted, so never split, again.
  CFrameMcBase* AddPiece(std::unique_ptr<CFrameMcBase> piece);
  bool IsPiece(const CFrameMcBase* mc) const;
  // A machining whose fit failed: it goes once every fit has answered, and until
  // then counts for no outline the later fits build.
  void Drop(const CFrameMcBase* mc) { dropped_.push_back(mc); }
  // The outlines of the list's grooves on the face (none for no face), built for
  // all six faces on first use. A groove whose side names no face is on no face's
  // list; it is logged when the lists are built.
  const CklgeoPolyList& GetSideGrooves(const CFramePlankBody& body, std::optional<PlankFace> face);
  // Where nails may go on a long face (none for an end face or no face): the face
  // as the end cuts leave it with the grooves' footprints cut out, in pieces, built
  // for the four long faces on first use.
  const CklgeoPolyList& GetSideRegion(const CFramePlankBody& body, std::optional<PlankFace> face);

 private:
  CFrameMcList& list_;
  std::vector<const CFrameMcBase*> pieces_;
  std::vector<const CFrameMcBase*> dropped_;
  std::vector<CklgeoPolyList> sideGrooves_;  // six lists once built
  std::vector<CklgeoPolyList> sideRegions_;  // four lists once built
};

// A point of a plank's end profile: across the width, up the height, and the end
// cuts' depths at it from the begin and from the end.
struct CFrameMcProfilePoint {
  double x = 0, y = 0;
  double beginDepth = 0, endDepth = 0;
};

// What GetEndCutDepths measures beyond the six section points.
struct CFrameMcEndProfile {
  std::vector<CFrameMcProfilePoint> points;
  bool tenonClearance = false;  // measure with the inner planes and the tenons' clearances
  double beginClearance = 0;    // how far the begin's tenons stay inside the begin face
  double endClearance = 0;
};

// Depths of the end cuts at the six section points of each end, in this order
// (across × width, up × height): (0, ½), (½, 0), (−½, 0), (−½, 1), (½, 1), (0, 0).
constexpr int kMcEndDepthPoints = 6;

// What CFrameMcList::SaveToParams did.
enum class EFrameMcSave {
  kWritten,       // the rows written (or a refused table left as stored)
  kPlankDeleted,  // the plank is shorter than its minimum: marked for deletion, nothing written
  kFitRefused,    // the fit would drop what the plank stores: nothing dropped, written or saved
};

class CFrameMcList {
 public:
  explicit CFrameMcList(IFramePlankHandler* owner) : owner_(owner) {}
  ~CFrameMcList();
  CFrameMcList(const CFrameMcList&) = delete;
  CFrameMcList& operator=(const CFrameMcList&) = delete;

  // Deletes every machining without telling the operation container; a refused
  // table is refused no more, and rows kept unread go (the list replaces them
  // knowingly).
  void Clear();
  // The plank's stored table did not read (LoadFromParams): the list is empty and
  // SaveToParams leaves the stored rows as they are.
  bool Refused() const { return refused_; }
  // Rows of the stored table that name no machining (a type code that truncates to
  // 0 from another value): not read, kept as stored and written back after the
  // machinings at every save.
  std::size_t KeptRows() const { return keptRows_.size(); }
  IFramePlankHandler* Owner() const { return owner_; }
  std::size_t Count() const { return machinings_.size(); }
  CFrameMcBase& At(std::size_t i) const { return *machinings_[i]; }

  // --- adding ---------------------------------------------------------------------------
  // Takes the machining with the state; a new id unless the state is 0. A new
  // plain one (state neither 0 nor 2, no operation) that another absorbs is
  // removed again: the answer is then the absorbing machining.
  CFrameMcBase* Add(std::unique_ptr<CFrameMcBase> mc, EFrameMcState state);
  // Adds, or merges into an existing machining of the same code and operation as
  // the mode allows. The answer stands for the added machining.
  CFrameMcBase* AddOrMerge(std::unique_ptr<CFrameMcBase> mc, EFrameMcMerge mode);
  // When another machining (with onlyPlain, one read from the plank without
  // operation) absorbs the one at the index, that one is removed and the absorbing
  // one answered.
  CFrameMcBase* RemoveIfAbsorbed(std::size_t index, bool onlyPlain);

  // --- removing ---------------------------------------------------------------------------
  // An index outside the list does nothing.
  void RemoveAt(std::size_t index, bool tell);
  // The machinings of the operation (-1: all), without telling; the count.
  int RemoveByOp(int opId);
  // Marks the machinings of the operation for removal; the count.
  int MarkByOp(int opId);
  int RemoveMarked(bool tell);
  // Removes (telling) every mortise, dovetail mortise and joint to side on side
  // index + 1 whose outline, taken into the target face and cut to its outline,
  // leaves something that the area (target face coordinates) wholly contains.
  void RemoveJointsInside(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target, const CklgeoPoly& area);
  // Type codes lo..hi, both included; tells.
  int RemoveTypeRange(int lo, int hi);
  // The plank's own end shape reset, the machinings on that end face removed
  // (without telling) and the operations at that end removed.
  void RemoveEndMachinings(bool begin);
  // Hidden balk joints, old end joints, tenons and mortises, end joints and V-cuts
  // of one end; tells.
  void RemoveEndJoints(bool begin);

  // --- queries and transforms ---------------------------------------------------------------
  CFrameMcBase* FindByOp(int opId) const;
  // The largest par[14] of the machinings that use ids, ids no counter gives left
  // out (IsStoredMachiningId); 0 without one.
  int GetMaxId() const;
  void MoveAll(double along, double up);
  void Reverse(const CFramePlankBody& body);
  void MirrorAcross(const CFramePlankBody& body);
  void Sort();

  // --- end cuts ---------------------------------------------------------------------------------
  // How deep the end cuts reach into the plank at the six section points of the
  // begin and of the end, never below 0; with a profile also at its points.
  void GetEndCutDepths(const CFramePlankBody& body, double beginDepths[kMcEndDepthPoints],
                       double endDepths[kMcEndDepthPoints], CFrameMcEndProfile* profile) const;
  // The plank shortened at that end to where its cuts begin (the cuts shifted so
  // that they stay where they are, at the begin every machining moved with the
  // plank), and the cuts that no longer show removed. Changes the plank: inside an
  // open operation environment only.
  void ResolveEndCuts(bool begin);
  // Removes the machinings on that end face that the new cut plane takes away
  // whole, telling their operations.
  void RemoveCutAwayEndMachinings(bool begin, const PlaneEq& plane);
  // Removes (telling) the end cuts of that end that a new cut at the plane hides:
  // those whose cut across the plank (where the plane meets the four long edge
  // lines) lies wholly beyond the plane, 1e-4 short of it still counting. Beyond
  // is away from the plank, whichever way the plane's normal points; a cut that
  // crosses the plane stays. With a limit, only cuts that also stay wholly short
  // of the limit (the same tolerance) count: a cut reaching beyond the limit
  // belongs to what lies further out and stays. A plane along the plank removes
  // nothing; a cut along the plank never counts as hidden. The count removed.
  int RemoveHiddenEndCuts(const CFramePlankBody& body, bool begin, const PlaneEq& plane,
                          const PlaneEq* limit = nullptr);
  // The largest value of the plane's equation over the end's cut outline; -1e100
  // when it has none.
  double GetEndReach(bool begin, const PlaneEq& plane) const;
  // How far that end of the plank, as its end machinings cut it, reaches beyond the
  // plane: the largest signed distance (unit normal, positive on its outer side) of
  // the corners of the end's cut outline, the plank's own end face taking part as
  // the last cut, so that an end without end machinings answers for its face's
  // corners. -1e100 when the end has no outline (no plank). The end reach read as
  // a distance: planes are kept with unit normals, so the two answer alike.
  double MaxEndDistToPlane(bool atBegin, const PlaneEq& plane) const;

  // --- storage ------------------------------------------------------------------------------
  // Replaces the list by the plank's rows; machinings on sides 1..4 move by the
  // offset along the plank. A table that does not read as a whole (a column count
  // other than its library part declares, more than kMcMaxRows rows, a type code or
  // id that is no number, an options text longer than kMcMaxOptionsLength) is
  // refused: the list stays empty and Refused(), and the refusal is logged with the
  // plank. A row whose type code truncates to 0 from another value names no
  // machining: it is skipped and kept as stored (KeptRows), the other rows read,
  // and the plank logs it once.
  void LoadFromParams(IFramePlankHandler* owner, double offset);
  // Sorts, drops absorbed plain machinings and those that no longer fit, and writes
  // the rest (moved back by the offset). kPlankDeleted when the plank is shorter
  // than its material's (or the data file's) "plankminlen" and was marked for
  // deletion. The kept rows follow the machinings' rows unchanged. A refused table
  // is neither fitted nor written (kWritten). A fit that
  // would drop every machining it fits, among them some the plank read from its
  // table, while the plank's size is the stored one (IFramePlankHandler::
  // KeepsStoredSize) is no fit but damage or a fault: nothing is dropped, told or
  // written, the refusal is logged once with the plank and the plank saves nothing
  // (IFramePlankHandler::RefuseSave): kFitRefused.
  EFrameMcSave SaveToParams(IFramePlankHandler* owner, double offset);

  // The kinds whose missing arrays were logged are forgotten (tests).
  static void ResetMissingArraysLog();

 private:
  void Tell(CFrameMcBase& mc);
  int NewId();
  bool InOrder() const;
  template <class Pred>
  int RemoveIf(Pred pred, bool tell);

  // A stored row that names no machining, as it was read.
  struct SKeptRow {
    std::vector<double> numbers;
    std::u16string text;
  };

  std::vector<std::unique_ptr<CFrameMcBase>> machinings_;
  std::vector<SKeptRow> keptRows_;
  IFramePlankHandler* owner_;
  int ownIds_ = 0;  // ids of a list without a plank
  bool refused_ = false;
};

// The bounds of a stored machining table, each far above real use (a plank carries
// tens of machinings, an options text a few short lines): a table beyond them is
// damage, and reading it would make every command on the plank (the end-cut
// resolution and the fits run per row) grow without end.
constexpr int kMcMaxRows = 10000;                  // machining rows of one plank
constexpr std::size_t kMcMaxOptionsLength = 4096;  // UTF-16 units of one options text
