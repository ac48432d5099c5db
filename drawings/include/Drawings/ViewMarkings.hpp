// What one view of an element drawing carries besides its projection copies: the
// markings its "elemmarkings" node asks for (weight markers, opening texts and the
// switch for the lines around the openings), the frame lines around the layer's
// openings and along its contour, and the element markers the user placed inside
// the view.
//
// Guarantees:
//   - a "ref" is found by comparing the "id" of every elemmarking of the catalogue's
//     "elem/settings/elemmarkings" with it, never through a path built from it; a
//     chain of more than 10 references throws XMLException
//     "CFrameProjGroup::DoMarkings recursion", so a cycle ends;
//   - every item is related to the frame by its relation type and a 16-bit index
//     (flag 1 its low byte, flag 3 its high byte) the next run finds it by: weight
//     markers 3010 (the projection id, second byte 0, or 1 for the marker without
//     windows and doors), opening texts 3006 (n × 50 + m + 1 for view n, m the
//     text's place in the view), opening frame lines 3013 (n × 400 + k × 20 + 1
//     + s for opening k), contour lines 3014 (n × 400 + s); a list's lines from the
//     21st on, every index above 32766, every line of an opening from the 21st on
//     and an opening line that would reach n × 400 + 400 get index 0 and are made
//     anew each run, so no index reaches the next view's range;
//   - an unchanged view reuses every item and writes nothing; a line moved by no
//     more than 0.0001 is left as it is;
//   - a weight marker that cannot be made is logged ("Warning: Creating weight
//     marker failed") and the markings go on; a failing opening script is logged
//     ("Warning: Running opening info text script failed, info skipped");
//   - element markers with "iManual" set are never written.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Elements/ElemOpenings.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;

// The element marker library part (one of the two accessory parts).
constexpr const char* kElementMarkerPart = "{22CFB950-C5CA-49DC-9C8F-16EBB3012153}";

// Lines of one list that keep an index of their own; the rest get 0.
constexpr int kFrameLinesIndexed = 20;
// The largest index a frame line keeps (16 bits, signed).
constexpr int kFrameLineIndexMax = 32766;
// Index ranges of one view: frame lines n × 400 .., texts n × 50 + 1 ..
constexpr int kViewLineRange = 400;
constexpr int kViewTextRange = 50;

// The index of segment `segment` (0-based) of a list whose first index is `first`:
// 0 for the 21st segment on, for an index above `last` (32766 unless given) and
// when `first` is 0.
int FrameLineIndex(int first, int segment, int last = kFrameLineIndexMax);
// The first index of the frame lines of opening k (0-based) of view n: 0 from the
// 21st opening on (those lines would take the next view's indexes).
int OpeningLinesFirstIndex(int n, int k);
// The last index the opening frame lines of view n may take (the next view's
// contour starts above it).
int OpeningLinesLastIndex(int n);
// The index of text m (0-based) of view n among `count` texts: 0 for all of them
// when the view has 50 or more.
int ViewTextIndex(int n, int m, std::size_t count);

// The elemmarking of the catalogue whose "id" equals `id`; empty when none does.
XMLItem FindElemMarking(const XMLItem& catalogueRoot, const char* id);

// The weight text of the node: its "text" with "(weight)" replaced by the weight
// rounded to whole units, in kilograms, or in pounds with "units" "lb". False, text
// unchanged, when the node has no "text".
bool WeightMarkerText(const XMLItem& node, double kg, std::string& text);

// The text of an opening: `text` with its backslash escapes resolved, "[width]" and
// "#width#" replaced by `width`, "[height]" and "#height#" by `height`, "[id]" and
// "#id#" by `ids`.
std::string OpeningText(const char* text, const std::string& width, const std::string& height,
                        const std::string& ids);

// How far the second weight marker goes up: when the two boxes overlap by more than
// 0.001 in x and in y, the overlap in y and 0.05 more; else 0.
double WeightMarkerLift(const KlgeoBox& first, const KlgeoBox& second);

// The IDs of the windows and doors an opening shows, blank-separated, ordered by
// their reference point's x, then y (quantised to 0.00001), then the ID text: the
// same whatever order they come in.
struct SOpeningId {
  double x = 0, y = 0;
  std::string text;
};
std::string OpeningIdText(std::vector<SOpeningId> ids);

// One straight segment of frame lines, in view coordinates.
struct SFrameSegment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Makes (or reuses) the lines of the segments, moved by (ox, oy), on the story and
// host layer, the settings node applied: segment s is related to the frame by
// `type` and FrameLineIndex(first, s) through the run's items; a stored line of the
// same type and index is moved where it moved by more than 0.0001 and kept, the
// others are made (indexes above `last` count as 0). Each line relates back to the layer (2002). True when a line was
// made or moved. Failures throw kl::CAcadException with "CreateFrameLines".
bool CreateFrameLines(CFrameProjEnv& env, const std::vector<SFrameSegment>& segments, Int32 type, int first,
                      double ox, double oy, const XMLItem& settingsNode, Int16 story, Int32 hostLayer,
                      CFrameElem* layer, int last = kFrameLineIndexMax);

// The markings, frame lines and element markers of one view.
class CFrameViewMarkings {
 public:
  CFrameViewMarkings(CFrameElemDrawing& run, CFrameProjGroup& view, CFrameElem& layer);
  ~CFrameViewMarkings();
  CFrameViewMarkings(const CFrameViewMarkings&) = delete;
  CFrameViewMarkings& operator=(const CFrameViewMarkings&) = delete;

  // The markings of a marking node: "ref" children followed into the catalogue,
  // "weight" the weight marker, "opening" the opening texts; others ignored.
  void DoMarkings(const XMLItem& node, int depth = 0);
  // Makes or reuses the markings' objects and texts, the opening frame lines (when a
  // marking asked for them) and the contour lines (the view's "contourlines" unless
  // its "create" is "0"), then fills the element markers inside the view. Their
  // items join the run's items, kept. True when anything changed.
  bool CreateElems(const CFrameProjSettings& settings);

  // The view's opening polygons (view-independent, the layer's element plane):
  // the layer's windows and doors, those that overlap or touch merged.
  struct SOpening {
    KlgeoBox box{};
    std::vector<std::size_t> members;  // indexes into Records()
  };
  const std::vector<SOpening>& Openings();
  const std::vector<SFrameElemOpening>& Records();

  // Maps a point of the layer's element plane into the floor plan where the view
  // stands.
  API_Coord ToPlan(double x, double y) const;

  std::vector<std::unique_ptr<CFrameProjObj>> objects;
  std::vector<std::unique_ptr<CFrameTextElem>> texts;
  std::vector<KlgeoBox> obstacles;  // the boxes later labels keep clear of
  XMLItem frameLines;               // the "framelines" node a marking asked for

 private:
  void WeightMarker(const XMLItem& node);
  void OpeningTexts(const XMLItem& node);
  bool OpeningFrameLines(const CFrameProjSettings& settings);
  bool ContourLines(const CFrameProjSettings& settings);
  bool ElementMarkers();
  CFrameProjObj& NewWeightMarker(const XMLItem& node, double kg, const Vec3D& centre, int second, Int32 windows,
                                 Int32 doors);
  std::string OpeningScriptText(const XMLItem& script, const SFrameElemOpening& opening);

  CFrameElemDrawing& run_;
  CFrameProjGroup& view_;
  CFrameElem& layer_;
  bool openingsRead_ = false;
  std::vector<SFrameElemOpening> records_;
  std::vector<SOpening> openings_;
  std::unique_ptr<CFrameElemLua> script_;
};
