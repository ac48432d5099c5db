// CFramePlankPlacement: where a timber plank lies, as its object record (position,
// angle, level, mirror flag, A and B) and its placement parameters (iBegX … iEndZ,
// iTiltAngle, iTiltAngleConverted, iRotAngle, zzyzx, iWidth, iHeight) store it, and
// the edits that move, turn, reverse or mirror it.
//
// Storage: begin and end points of the bottom line are relative to the object
// (origin at its position and level above its home storey, x along its angle, x
// negated for a mirrored object). A plank whose library part carries
// iTiltAngleConverted = 1 keeps its rise in iEndZ − iBegZ; older planks keep only a
// plan direction and take the rise from iTiltAngle.
//
// Guarantees:
//   - every write goes through the plank's parameter handler (a number is written
//     only when it differs by 0.00001 or more) and every object field it changes is
//     marked in the plank's change mask;
//   - Reverse, Unmirror and TurnSection leave the plank's solid where it was;
//     SetBegEnd then CalcPlankFrame gives back the begin, the end and the up vector
//     (a vertical plank pointing down may come back reversed when swapping is
//     allowed), and NormalisePlacement changes the stored form, never the frame.
//
// Machinings do not move with the plank here yet: moving, reversing and mirroring
// them is left to the machining list.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"
#include "Plank/PlankFrame.hpp"

namespace kl {
class CAcadStoryInfo;
class CParamHandler;
}  // namespace kl
class CFrameElemBase;
class CFramePlankBody;
class CPlanePoly;

// 1 when the tilt (reduced into [0, 2π)) lies within π/180 of π/2, −1 within π/180
// of 3π/2, else 0.
int IsVerticalAngle(double tilt);

// The farthest a plank's stored position, level, size or length may reach, in
// metres: ten times round the earth, so no real site's coordinates come near it.
// Beyond it a placement is damage: its squares and products, which every fit and
// cut takes, grow past what a double holds (a plank a 1e160 long has a length
// whose square is infinite), and the plank would be cut and its partners released
// against a geometry that is none.
constexpr double kPlankMaxExtent = 4e8;

class CFramePlankPlacement {
 public:
  // The plank's record and parameters; the storey table gives the home floor's
  // level.
  CFramePlankPlacement(CFrameElemBase& plank, kl::CAcadStoryInfo& stories) : plank_(plank), stories_(stories) {}

  // The frame of a record and its parameters. Throws the parameters' missing-
  // parameter error when iTiltAngle, iRotAngle, iBegX, iBegY, iEndX or iEndY is
  // missing.
  static void CalcPlankFrame(CFramePlankFrame& frame, const HostElementRecord& elem, kl::CParamHandler& params,
                             kl::CAcadStoryInfo& stories);
  void CalcPlankFrame(CFramePlankFrame& frame);
  // What makes a stored placement unusable, named with its value: a field of the
  // object's placement or a placement parameter that is no finite number, a
  // position, level, size or length beyond kPlankMaxExtent, a negative iWidth,
  // iHeight or iLen, a width or height that is not positive (iWidth/iHeight, else
  // the object's A/B) or a frame whose ends or length lie beyond kPlankMaxExtent.
  // Empty when the placement can be used; missing parameters are no fault here.
  static std::string GeometryFault(const HostElementRecord& elem, kl::CParamHandler& params,
                                   kl::CAcadStoryInfo& stories);

  // Writes a placement from the begin and end points of the bottom line and the up
  // vector of the section; with maySwap a plank pointing straight down is stored
  // pointing up from its end.
  void SetBegEnd(const FrameVec& begin, const FrameVec& end, const FrameVec& up, bool maySwap);
  // The normal form every save writes: the begin point at the object's position
  // and level, the rise in iEndZ, a plan direction along the object's angle, iLen,
  // iWidth/iHeight set, A and B the plank's plan size.
  void NormalisePlacement();
  // Lengthens the plank by `distance` at its begin (shortens when negative), along
  // the axis of `body` (null: the plank's own frame). Moving the machinings with it
  // waits for the machining list: the flag is accepted and does nothing yet.
  void MoveBegin(CFramePlankBody* body, double distance, bool moveMachinings);
  // Lengthens the plank by `distance` at its end.
  void MoveEnd(CFramePlankBody* body, double distance);
  // The end moves along the axis so that the plank is `length` long.
  void SetLength(double length);
  // iMatFixLen (below 0.0001 in size: 0); a non-zero fixed length sets the length.
  void SetFixLen(double length);
  // zzyzx = the distance between the stored begin and end points.
  void UpdateLengthParam();
  // Tilts the plank by `angle` (radians) above the horizontal, keeping its length;
  // within 0.9° of ±90° it stands vertical.
  void SetTilt(double angle);
  // Swaps width and height and turns the section by 90°, keeping the solid.
  void TurnSection();
  // Swaps begin and end, keeping the plank where it is.
  void Reverse();
  // Clears the mirror flag, keeping the plank where it is; on a plank without the
  // flag, mirrors the section across the vertical plane through its bottom line.
  void Unmirror();
  // Mirrors the plank in the plane of `plane` (its unit normal and offset).
  void TransformToPlane(const CPlanePoly& plane);

  // Width and height: iWidth / iHeight when present and non-zero, else the
  // object's A / B size.
  double GetWidth();
  double GetHeight();
  // Below 0.0001 the value becomes 0.0001 and the answer is false. Written to
  // iWidth / iHeight, or without them to the A / B size and parameter "A" / "B".
  bool SetWidth(double width);
  bool SetHeight(double height);

 private:
  bool SetSize(const char* param, double value, bool isA);
  void SetAngle(double angle);
  void SetPosition(double x, double y);
  void SetLevel(double level);
  void SetSizeField(bool isA, double value);
  double HomeLevel();
  FrameVec ToObjectAxes(const FrameVec& world);
  void CalcFrame(CFramePlankBody* body, CFramePlankFrame& frame);
  void PlaceAtBodyBegin(const CFramePlankFrame& frame, bool atEnd);

  CFrameElemBase& plank_;
  kl::CAcadStoryInfo& stories_;
};
