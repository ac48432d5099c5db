// The six faces of a plank and the numberings stored for them.
//
// A plank's faces are one vocabulary, PlankFace; the numbers exist only where a
// face is stored or handed across: a machining's side parameter, the operation
// records and CFramePlankFrame::ToSide number the faces 1..6 (the side), a body's
// face array 0..5 (the face index). Convert at that boundary, through the functions
// here, never by adding or taking 1 on the spot.
#pragma once

#include <optional>

enum class PlankFace : int { Top, Front, Bottom, Back, Begin, End };

// The side 1..6 of a face (1 top, 2 front, 3 bottom, 4 back, 5 begin, 6 end).
constexpr int SideOf(PlankFace face) { return int(face) + 1; }
// The face of a side; valid for IsSide(side) only.
constexpr PlankFace FaceOfSide(int side) { return PlankFace(side - 1); }
constexpr bool IsSide(int side) { return side >= 1 && side <= 6; }
// The face of a stored side that may name none (0 for a side left open, or a
// number read from a record that is no side).
constexpr std::optional<PlankFace> FaceIfSide(int side) {
  return IsSide(side) ? std::optional<PlankFace>(FaceOfSide(side)) : std::nullopt;
}

// The index 0..5 of a face in a body's face array.
constexpr int IndexOf(PlankFace face) { return int(face); }
// The face at an index; valid for 0..5 only.
constexpr PlankFace FaceAtIndex(int index) { return PlankFace(index); }

// A side's face index and a face index's side.
constexpr int SideToIndex(int side) { return IndexOf(FaceOfSide(side)); }
constexpr int IndexToSide(int index) { return SideOf(FaceAtIndex(index)); }

// The face across the plank: top and bottom, front and back, begin and end.
constexpr PlankFace Opposite(PlankFace face) {
  return face == PlankFace::Begin ? PlankFace::End
         : face == PlankFace::End ? PlankFace::Begin
                                  : PlankFace((int(face) + 2) % 4);
}

// The four faces along the plank (top, front, bottom, back) and the two end faces.
constexpr bool IsLongFace(PlankFace face) { return face != PlankFace::Begin && face != PlankFace::End; }
constexpr bool IsEndFace(PlankFace face) { return face == PlankFace::Begin || face == PlankFace::End; }
// The long face a quarter turn on about the plank's axis (top, front, bottom, back
// and top again); for a long face only.
constexpr PlankFace NextLongFace(PlankFace face) { return PlankFace((int(face) + 1) % 4); }
