// Joint markings: where one plank lands on another, marking lines (type 303) on
// the receiving plank's face, with a text naming the meeting plank.
#pragma once
#include <string>

#include "Geometry3D/Records3D.hpp"

class CFramePlankBody;
class IFramePlankHandler;
struct CFrameAdjustSettings;

// Marks where the meeting body lands on the face of the marked plank that lies
// in the plane (within 0.001): its centre line, or its two side lines when the
// settings' "marklines" is 0. Nothing when no face lies in the plane or the
// meeting body's sides do not cross the face.
void AddJointMarking(const CFramePlankBody& meeting, CFrameAdjustSettings& settings, const PlaneEq& plane,
                     IFramePlankHandler& marked);

// The marking text: each "<l>" or "<L>" replaced by the length as the host shows
// dimensions, each "<id>" or "<ID>" by the element ID, left to right.
std::string JointMarkingText(const std::string& pattern, const std::string& id, double length);
