// Overlap searches, pairwise intersection of sets, merged insertion and the
// same-area test, all on top of the boolean operations.
#include "KlgeoPoly/Poly.hpp"

// Polygons with an error or without edges never overlap anything. The box test only saves the
// costly intersection, and gives way by the tolerance so that touching boxes still reach it.
bool CklgeoPoly::Overlaps(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (a.err != 0 || b.err != 0 || a.desc.nEdges == 0 || b.desc.nEdges == 0) return false;
  const double eps = gKlgeoTolerance;
  if (a.desc.xMin > b.desc.xMax + eps || b.desc.xMin - eps > a.desc.xMax || a.desc.yMin > b.desc.yMax + eps ||
      b.desc.yMin - eps > a.desc.yMax)
    return false;
  CklgeoPolyResultList pieces;
  PGRESPOLYEXT rec = pieces.ResultRecord();
  Int32 rel = 0;
  const Int16 e = PGPolyIntersectionExt(&a.desc, &b.desc, &rec, &rel);
  // Pieces settle the matter before the error code is looked at; without either, the relation code
  // decides.
  if (!pieces.empty()) return true;
  if (e != 0) return false;
  return rel == 1 || rel == 2 || rel == 3 || rel == 7 || rel == 8;
}

// Returns the first hit as a pointer into this list, valid only while the list is unchanged.
// Failed pairs do not stop the search.
CklgeoPoly* CklgeoPolyList::FindOverlapping(const CklgeoPolyList& other, Int16& error) {
  error = 0;
  for (const CklgeoPoly& q : other) {
    Int16 remembered = 0;
    for (CklgeoPoly& p : *this) {
      CklgeoPolyResultList tmp;
      Int16 e = 0;
      if (CklgeoPoly::Intersection(q, p, tmp, e, nullptr, true)) return &p;
      if (e != 0) remembered = e;
    }
    if (remembered != 0) error = remembered;
  }
  return nullptr;
}

// Sets error only when a pair fails, so the caller has to clear it beforehand.
CklgeoPoly* CklgeoPolyList::FindOverlappingPoly(const CklgeoPoly& x, Int16& error) {
  for (CklgeoPoly& p : *this) {
    CklgeoPolyResultList tmp;
    Int16 e = 0;
    if (CklgeoPoly::Intersection(x, p, tmp, e, nullptr, true)) return &p;
    if (e != 0) error = e;
  }
  return nullptr;
}

Int16 CklgeoPolyList::IntersectList(const CklgeoPolyList& other) {
  CklgeoPolyResultList pieces;
  for (const CklgeoPoly& p : *this)
    for (const CklgeoPoly& q : other) {
      Int16 e = 0;
      // A false result with no error just means the two do not meet. On a real error the list is
      // still untouched, because it is cleared only after every pair has been worked out.
      if (!CklgeoPoly::Intersection(p, q, pieces, e, nullptr, false) && e != 0) return e;
    }
  clear();
  for (size_t i = 0; i < pieces.size(); ++i) AddMerged(pieces[i]);
  return 0;
}

int CklgeoPolyList::AddMerged(const CklgeoPoly& poly) {
  CklgeoPoly u(poly);
  for (size_t i = 0; i < size();) {
    // On success u has grown by this entry, which is then erased; i stays put because the next
    // entry moves into its place.
    if (u.ApplyOp((*this)[i], &CklgeoPoly::Union))
      erase(begin() + long(i));
    else
      ++i;
  }
  push_back(std::move(u));
  return 0;
}

// The other list must not be this one, since AddMerged erases and appends while the loop runs.
int CklgeoPolyList::AddMergedList(const CklgeoPolyList& other) {
  for (const CklgeoPoly& q : other) AddMerged(q);
  return 0;
}

bool CklgeoPoly::IsSameArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  auto nothingLeft = [](const CklgeoPoly& x, const CklgeoPoly& y) {
    CklgeoPolyResultList pieces;
    Int16 e = 0;
    Difference(x, y, pieces, e, nullptr, true);
    // Empty pieces alone are not enough: a difference that failed for another reason leaves none
    // either.
    return pieces.empty() && e == KLGEO_ERR_NOTHINGLEFT;
  };
  return nothingLeft(a, b) && nothingLeft(b, a);
}
