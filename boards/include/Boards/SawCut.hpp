// Saw-cut objects: one straight cut of a board on the saw, kept as an object of the
// saw-cut library part ("SparvikSawCuts"), and CFrameSawLine, the cut as the
// collector and the machine scripts read it.
//
// An object's line runs from its position to the position plus (iX2, iY2) turned by
// its angle, towards negative x when it is mirrored; iX1 and iY1 are kept at 0.
//
// Guarantees:
//   - NormaliseSawCutObject moves a user's iX1/iY1 into the position, so the line
//     stays where it was in the plan, and keeps A and B at the line's extents (at
//     least 0.001 each); an object whose ends are not finite numbers is left as it
//     is and answers false (logged by UpdateSawCutObject);
//   - CreateSawLine makes one host object or throws kl::CAcadException with
//     "Creating saw line failed"; a cut with both over-cut flags never gets the
//     router's tool type 2, however short;
//   - reading an object never writes it back.
#pragma once
#include <string>

#include "Core/KindRegistry.hpp"
#include "Core/Services.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/CmdContext.hpp"
#include "SpXml/XMLItem.hpp"

// The saw-cut library part's main GUID and the name the log calls it by.
constexpr const char* kSawCutPartGuid = "058ADC72-7F13-4C1E-BB0A-BCDC1858D562";
constexpr const char* kSawCutPartName = "SparvikSawCuts";
// The element layer object's main GUID (the collector walks both kinds).
constexpr const char* kSawCutLayerPartGuid = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";
// An over-cut value above this means the blade runs past that end.
constexpr double kSawOverCutOn = 0.00001;
// The tool type written for cuts shorter than the router limit.
constexpr int kSawToolRouter = 2;

// One saw cut, fields as the machine scripts get them.
struct CFrameSawLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double angle = 0;  // blade angle, radians
  double depth = 0;
  int overCut = 0;   // bit 0 at the begin, bit 1 at the end
  int bladeSide = 1; // -1 for a mirrored object
  int story = 0;
  API_Guid guid{};   // the saw-cut object
  int isHole = 0;    // runs along a hole contour of its saw group
  int lineIndex = 0; // the saw-group edge it runs along, 0 when none

  double Length() const;
  // Reads the object (normalised in memory, nothing written back). Throws
  // kl::CAcadException naming the GUID when it or its parameters cannot be read.
  void ReadFromObject(const API_Guid& object);
  // The end points swapped with the over-cut bits.
  void Reverse();
};

// Whether the element is an object of the saw-cut library part.
bool IsSawCutObject(const CFrameKindRegistry& kinds, const HostElementRecord& element);

// Moves iX1/iY1 into the position and sets the sizes (see the head comment); the
// changed fields are marked in mask. True when anything changed.
bool NormaliseSawCutObject(HostElementRecord& element, HostElementMask& mask, kl::CParamHandler& params);
// A := max(0.001, iX2 - iX1), B likewise from the y values, each written only when
// it differs by more than 0.00001; marked in mask when one is given.
bool SetSawCutObjectSize(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params);
// The change step for a changed saw-cut object: normalises it and changes the host
// element when that changed anything. Throws kl::CAcadException naming the GUID when
// its parameters cannot be opened.
void UpdateSawCutObject(const CFrameServices& services, const HostElementRecord& element);

// Creates one saw-cut object from (x1, y1) to (x2, y2) on the source's story and
// host layer with the over-cut flags (bit 0 begin, bit 1 end), the children of
// settings ("elem/settings/sawcut") applied and id as its ID text; routerMaxLen is
// the router limit. out receives the created element.
void CreateSawLine(const CFrameCmdContext& ctx, const std::string& id, const HostElementRecord& source, double x1,
                   double y1, double x2, double y2, int flags, double routerMaxLen, const XMLItem& settings,
                   HostElementRecord& out);
