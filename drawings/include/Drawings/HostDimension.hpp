// The host element of a drawing's dimension line: one host dimension point per
// measured point, attached to the nearest qualifying hotspot of the element it
// measures so that the host keeps the dimension associative, custom value texts when
// the drawing is not at scale 1, texts turned and moved when the line's definition
// asks, and the dimension of an earlier build reused when its points are the same.
//
// Guarantees:
//   - a failure of the host is never thrown: the result says nothing was made and
//     carries the host's error, so the drawing goes on without that dimension;
//   - a reused dimension is changed only when its line is moved or its texts change;
//   - custom texts are at most 63 bytes, cut on a character boundary;
//   - "textrot", "textrotoffx" and "textrotoffy" that are not finite numbers are an
//     XMLException naming the attribute.
#pragma once
#include <string>
#include <vector>

#include "Drawings/DimPoints.hpp"
#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

// What the creation is given besides the record and the points.
struct SFrameHostDimArgs {
  double zoom = 1.0;
  // The element every point measures (used at zoom 1 only); null: each point's own.
  const HostElementRecord* reference = nullptr;
  // The dimension an earlier build of the drawing made under the same relation; null
  // GUID when there was none.
  API_Guid previous{};
  // A reused dimension whose reference point lies more than 0.001 off the new line
  // moves onto it.
  bool moveLine = false;
  // A stored dimension of another kind (an angle dimension) gets its two arms as
  // lines, made with the "line" child of `defaults`.
  bool armLines = false;
  XMLItem definition;  // "textrot", "textrotoffx", "textrotoffy"
  XMLItem defaults;    // the default dimension settings node
  XMLItem projBase;    // "settings/misc/projections/projbase" of the materials data, or empty
  double textOffsetFactor = 1.0;
};

struct SFrameHostDimResult {
  bool created = false;  // a new element was made
  bool reused = false;   // the earlier build's element stays (its relation is kept)
  API_Guid guid{};
  GSErrCode error = NoError;   // the host's refusal, when nothing was made
  Int32 unattached = 0;        // points of measured elements left free
  std::vector<API_Guid> arms;  // arm lines made (relation 3007, index 0)
};

// The host points of a linear dimension as they will be made (attachment, texts),
// filling `unattached`. Exposed for the tests and the reuse comparison.
std::vector<HostDimPoint> FrameHostDimPoints(const HostElementRecord& record, const CFrameDimPoints& line,
                                             const SFrameHostDimArgs& args, Int32& unattached);

// Creates (or reuses) the host dimension of `record` (a linear dimension: its
// record gets the reference point, direction, direction code and point count from
// the line) with the points of `line`. Returns the result; true in `created` only
// for a new element.
SFrameHostDimResult CreateHostDimension(HostElementRecord& record, const CFrameDimPoints& line,
                                        const SFrameHostDimArgs& args);

// One host line from `start` to `end` on the story and layer of `source`: pen 1,
// line type 1, the projbase settings and then `settings` applied. Throws
// kl::CAcadException with the host's error and "CreateLine".
API_Guid CreateDrawingLine(const HostElementRecord& source, const API_Coord& start, const API_Coord& end,
                           const XMLItem& settings, const XMLItem& projBase);

// The record of an angle dimension of a detail drawing, not yet made: the host's
// defaults for angle dimensions on the settings' story and layer (when above 0),
// radius r, then the projbase settings and `node` applied (the angle's value is
// what its arms enclose). With u the unit of `dir` (zero when shorter
// than 0.00001) the first arm point is centre + r u, the second centre + r u turned
// by t, the text point centre + r u turned by t / 2. Throws kl::CAcadException when
// the defaults cannot be read.
HostElementRecord AngleDimensionRecord(Int16 story, Int32 layer, const API_Coord& centre, const API_Coord& dir,
                                       double t, double r, const XMLItem& node, const XMLItem& projBase);

// Applies a settings node's children to an element record by the record's field
// names (an empty node changes nothing).
void ApplyElemSettings(HostElementRecord& record, const XMLItem& node);

// The value text of a length as the host's dimension units show it, at most 63
// bytes (cut on a character boundary).
std::string DimValueText(double length);
// Text cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t bytes);
