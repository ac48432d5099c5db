// Counts the host's polygon booleans (union, intersection, difference) and
// regularisations that the polygon library calls: the library's calls are wrapped
// at link time (see CMakeLists.txt, sparvik_count_poly_booleans). Include in one
// source of the benchmark that links the wraps.
#pragma once
#include "Geometry/PolyExt.hpp"

namespace polycount {
// Running total shared by the three boolean wrappers below. Nothing here clears it: a benchmark
// sets it to 0 after building its floor, just before the timed loop, and divides it by the work
// done.
inline long gBooleans = 0;
inline long gRegularisations = 0;
}  // namespace polycount

extern "C" {
// The linker binds "__real_" plus a symbol to the function itself and redirects calls to that
// symbol to "__wrap_" plus it. The symbol is the mangled C++ name, here "_Z14PGPolyUnionExt...",
// 14 being the name's length; extern "C" stops a second mangling.
Int16 __real__Z14PGPolyUnionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(const PGPOLYEXT*, const PGPOLYEXT*, PGRESPOLYEXT*,
                                                                Int32*);
Int16 __real__Z21PGPolyIntersectionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(const PGPOLYEXT*, const PGPOLYEXT*,
                                                                       PGRESPOLYEXT*, Int32*);
// The mangled name encodes the parameter types, so a changed signature needs new names here and at
// the link step.
Int16 __real__Z19PGPolyDifferenceExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPiPK10PGAbortExt(const PGPOLYEXT*, const PGPOLYEXT*,
                                                                                   PGRESPOLYEXT*, Int32*,
                                                                                   const PGAbortExt*);
Int16 __real__Z20PGPolyMakeRegularExtPK9PGPOLYEXTP12PGRESPOLYEXT(const PGPOLYEXT*, PGRESPOLYEXT*);

Int16 __wrap__Z14PGPolyUnionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* r,
                                                                Int32* rel) {
  // Counted before the call, so a union that returns an error counts too.
  ++polycount::gBooleans;
  return __real__Z14PGPolyUnionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(a, b, r, rel);
}
Int16 __wrap__Z21PGPolyIntersectionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(const PGPOLYEXT* a, const PGPOLYEXT* b,
                                                                       PGRESPOLYEXT* r, Int32* rel) {
  ++polycount::gBooleans;
  // Calling the plain name here would lead back into this wrapper without end.
  return __real__Z21PGPolyIntersectionExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPi(a, b, r, rel);
}
Int16 __wrap__Z19PGPolyDifferenceExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPiPK10PGAbortExt(const PGPOLYEXT* a,
                                                                                   const PGPOLYEXT* b, PGRESPOLYEXT* r,
                                                                                   Int32* rel,
                                                                                   const PGAbortExt* abort) {
  ++polycount::gBooleans;
  return __real__Z19PGPolyDifferenceExtPK9PGPOLYEXTS1_P12PGRESPOLYEXTPiPK10PGAbortExt(a, b, r, rel, abort);
}
Int16 __wrap__Z20PGPolyMakeRegularExtPK9PGPOLYEXTP12PGRESPOLYEXT(const PGPOLYEXT* p, PGRESPOLYEXT* r) {
  // Kept out of gBooleans, so the two rates can be printed separately.
  ++polycount::gRegularisations;
  return __real__Z20PGPolyMakeRegularExtPK9PGPOLYEXTP12PGRESPOLYEXT(p, r);
}
}
