// Boolean operations: the common body around the host's union, intersection and
// difference, the in-place form and the operations over a list.
#include "KlgeoPoly/Poly.hpp"

namespace {

// Runs the host's boolean operations on finished polygons and turns their answers into lists of
// finished pieces. The three public operations differ in the host function, the kind and the box
// test they hand to BoolOp, which checks the operands, calls the host and interprets the relation
// it reports. The host may report a containment instead of producing a piece, so BoolOp either
// passes that on or copies an operand. The in-place forms collect into a local list first and
// change a polygon only after success.
enum Kind { kUnion = 0, kIntersection = 1, kDifference = 2 };

// Boxes apart by more than eps on either axis.
bool BoxesApart(const PGPOLYEXT& a, const PGPOLYEXT& b) {
  const double eps = gKlgeoTolerance;
  return a.xMin > b.xMax + eps || b.xMin - eps > a.xMax || a.yMin > b.yMax + eps || b.yMin - eps > a.yMax;
}

// Translates a relation found for (b, a) back to (a, b): the containment codes trade places and
// the rest stay as they are.
Int32 SwapRelation(Int32 rel) {
  switch (rel) {
    case 1: return 2;
    case 2: return 1;
    case 7: return 8;
    case 8: return 7;
    default: return rel;
  }
}

}  // namespace

// Gives the difference the four-argument form that BoolOp calls through, passing null for the
// host's fifth argument.
Int16 PGPolyDifferenceNoAbort(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation) {
  return PGPolyDifferenceExt(a, b, result, relation, nullptr);
}

// False with error 0 means that the operands gave no result, not that the host failed. With clear
// off, earlier list entries stay and are finished again with the new ones.
bool CklgeoPoly::BoolOp(KlgeoHostBoolFn op, bool preTest, const CklgeoPoly& a, const CklgeoPoly& b,
                        CklgeoPolyResultList& list, Int16& error, Int32* containment, int kind, bool clear) {
  if (clear) list.Clear();
  error = 0;
  if (containment != nullptr) *containment = 0;
  if (a.err != 0) {
    error = a.err;
    return false;
  }
  if (b.err != 0) {
    error = b.err;
    return false;
  }
  if (a.desc.nEdges == 0 || b.desc.nEdges == 0) {
    error = KLGEO_ERR_NOTFINISHED;
    return false;
  }
  if (preTest && BoxesApart(a.desc, b.desc)) return false;
  const size_t before = list.size();
  PGRESPOLYEXT rec = list.ResultRecord();
  Int32 rel = 0;
  Int16 e = op(&a.desc, &b.desc, &rec, &rel);
  if (e != 0) {
    error = e;
    return false;
  }
  // Tries the union once more with the operands exchanged, and the relation must then be exchanged
  // back before it is read below.
  if (kind == kUnion && rel == 4 && list.size() == before) {
    e = op(&b.desc, &a.desc, &rec, &rel);
    rel = SwapRelation(rel);
    if (e != 0) {
      error = e;
      return false;
    }
  }
  const bool grew = list.size() > before;
  if (kind == kUnion && rel == 6) return grew ? list.FinishAll(error) : false;
  if (rel == 4 || rel == 5 || rel == 6) return false;
  const bool secondInFirst = rel == 1 || rel == 3 || rel == 8;
  const bool firstInSecond = rel == 2 || rel == 7;
  if (secondInFirst || firstInSecond) {
    // Equal operands (relation 3) leave nothing of a difference, but a caller that
    // asked for the containment learns it instead: containment 1 and no piece.
    if (kind == kDifference && (firstInSecond || (rel == 3 && containment == nullptr))) {
      error = KLGEO_ERR_NOTHINGLEFT;
      return false;
    }
    if (containment != nullptr) {
      *containment = secondInFirst ? 1 : 2;
      // Success can leave the list without a new piece here, so a caller that passes containment
      // must look at it before the list.
      return grew ? list.FinishAll(error) : true;
    }
    if (grew) return list.FinishAll(error);
    // The larger operand for a union, the smaller one otherwise.
    const bool copyA = (kind == kUnion) == secondInFirst;
    // With b inside a, a union compares true with true and copies a; an intersection compares
    // false with true and copies b.
    return list.AppendCopy(copyA ? a : b);
  }
  return list.FinishAll(error);
}

bool CklgeoPoly::Union(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list, Int16& error,
                       Int32* containment, bool clear) {
  return BoolOp(&PGPolyUnionExt, false, a, b, list, error, containment, kUnion, clear);
}

bool CklgeoPoly::Intersection(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list,
                              Int16& error, Int32* containment, bool clear) {
  return BoolOp(&PGPolyIntersectionExt, true, a, b, list, error, containment, kIntersection, clear);
}

bool CklgeoPoly::Difference(const CklgeoPoly& a, const CklgeoPoly& b, CklgeoPolyResultList& list,
                            Int16& error, Int32* containment, bool clear) {
  return BoolOp(&PGPolyDifferenceNoAbort, true, a, b, list, error, containment, kDifference, clear);
}

// Containment 1 means the other polygon lies within this one: a union leaves this as it is and an
// intersection takes the other. Containment 2 is the reverse. A difference, or a case without
// containment, needs exactly one piece; otherwise this polygon stays unchanged and the result is
// false.
bool CklgeoPoly::ApplyOp(const CklgeoPoly& other, BoolEntry entry) {
  CklgeoPolyResultList local;
  Int16 error = 0;
  Int32 containment = 0;
  if (!entry(*this, other, local, error, &containment, true)) return false;
  if (entry != &CklgeoPoly::Difference) {
    const bool isUnion = entry == &CklgeoPoly::Union;
    if (containment == 1) {
      if (!isUnion) Assign(other);
      return true;
    }
    if (containment == 2) {
      if (isUnion) Assign(other);
      return true;
    }
  }
  if (local.size() != 1) return false;
  Assign(local[0]);
  return true;
}

bool CklgeoPolyList::ApplyOp(const CklgeoPoly& other, bool keep, CklgeoPoly::BoolEntry entry) {
  const size_t initial = size();
  size_t i = 0;
  // Counts only the polygons present at the start. Pieces appended at the end are not processed
  // again, and i stands still after an erase because the next polygon moves into its place.
  for (size_t visited = 0; visited < initial; ++visited) {
    CklgeoPolyResultList local;
    Int16 error = 0;
    const bool ok = entry((*this)[i], other, local, error, nullptr, true);
    if (ok && !local.empty()) {
      (*this)[i].Assign(local[0]);
      for (size_t k = 1; k < local.size(); ++k) push_back(local[k]);
      ++i;
    } else if (keep && error != KLGEO_ERR_NOTHINGLEFT) {
      ++i;
    } else {
      erase(begin() + long(i));
    }
  }
  return true;
}

void CklgeoPolyList::SubtractList(const CklgeoPolyList& other) {
  // Keeping failures lets polygons that miss q survive, since their difference returns false with
  // error 0. Those wholly covered report KLGEO_ERR_NOTHINGLEFT and are removed.
  for (const CklgeoPoly& q : other) ApplyOp(q, true, &CklgeoPoly::Difference);
}

void CklgeoPolyList::AppendCopies(const CklgeoPolyResultList& list) {
  for (size_t i = 0; i < list.size(); ++i) push_back(list[i]);
}
