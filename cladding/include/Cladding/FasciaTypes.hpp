// Fascia types: beams modelled once next to a roof, learned with their place relative
// to the roof edge they run along, and laid again along every edge of that kind.
//
// CFrameFasciaList holds every type as its "fascia" XML element (attributes and
// children the system does not use survive editing), from the user's types file
// "SparvikFascias.xml" (user settings folder) and the project's "FAPL" block (the
// types whose "local" is "1").
//
// Guarantees:
//   - ids compare byte for byte on their first 255 characters; the list sorts without
//     letter case, equal ids then by bytes (a strict weak order);
//   - a project type shadows a file type of the same id (the NOTE logged once); the
//     file keeps its own type when the list is saved;
//   - the types file and "FAPL" are UTF-8 throughout, never passed through a code page;
//   - a types file that exists but does not parse is never written over (Save says so);
//     the file is written beside and renamed over, so a failed write loses nothing;
//   - LoadFromText with the clear flag and ImportFile change the list only after the
//     text parsed;
//   - a counted "FAPL" block whose count or sizes do not fit its length is refused
//     before anything is allocated.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Cladding/FasciaRoofs.hpp"
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;
class CFrameCmdContext;

constexpr const char* kFasciaTypesFileName = "SparvikFascias.xml";

// One fascia type: its "fascia" element, shared by the list and the dialog.
class CFascia {
 public:
  XMLItem node;
  std::string Id() const;  // the "id" attribute, first 255 characters
  bool IsLocal() const;    // "local" is exactly "1"
};
using CFasciaPtr = std::shared_ptr<CFascia>;

struct SFasciaCounts {
  Int32 added = 0, replaced = 0, skipped = 0;
};

// One beam of a type, read fresh from its "beam" element each time it is applied.
struct SFasciaBeam {
  std::string name = "default";  // profile attribute name
  std::string layerName;
  double begX = 0, begY = 0, begZ = 0, endX = 0, endY = 0, endZ = 0;
  double slantAngle = 0, profileAngle = 0, width = 0, height = 0;
  UInt8 closerToTop = 0, closerTo90 = 0, isFlipped = 0, begAnchoredToEdgeBeg = 0, endAnchoredToEdgeBeg = 0;
  UInt8 holeContourOn = 0, autoOnStoryVisibility = 0;
  double holeHeight = 0, holeLevel = 0, holeWidth = 0;
  Int32 viewDepthLimitation = 0, profileAttr = 0, profileType = 0;
  Int32 botMat = 0, leftMat = 0, rightMat = 0, topMat = 0, sideMat = 0;
  UInt8 botMatOverridden = 0, leftMatOverridden = 0, rightMatOverridden = 0, topMatOverridden = 0,
        sideMatOverridden = 0;
  Int32 holeType = 0, displayOption = 0;
  UInt8 showAllAbove = 0, showAllBelow = 0, showOnHome = 0;
  Int16 showRelAbove = 0, showRelHome = 0, homeStoryDifference = 0;
  Int32 newCreationMode = 0, modelElemStructure = 0;
  Int16 cutFillBgPen = 0, cutFillPen = 0;
  UInt8 overrideCutFillBgPen = 0, overrideCutFillPen = 0;
  Int32 buildingMaterial = 0;
  Int16 pen = 0, refPen = 0;
  Int32 ltypeInd = 0, sectLtype = 0;
  Int16 sectPen = 0;
  Int32 roofClass = -1;
  UInt64 roofEdgeCount = 0;
  double roofEdgeTop = 0;
  double roofAngle = 0;
  SFasciaPoint vecTo90;
  Int32 roofSideType = -1;
  double cosAngle = 0;
  // The edge it was learned from (its points and type, "roof_edge_type", are written).
  SRoofEdge edge;
};

// The number of child elements of a "beam" element.
constexpr int kFasciaBeamFields = 71;

// Appends one "beam" element below node's "beamprof" child; error -7003 "Beam profile
// node empty" when there is none.
void WriteFasciaBeam(XMLItem& node, const SFasciaBeam& beam);
// Reads one "beam" element (every child required: "Path %s is missing.").
SFasciaBeam ReadFasciaBeam(const XMLItem& beam);
// The beams of the type's first "eaves"/"beamprof"; true when at least one was read.
bool ReadFasciaBeams(const XMLItem& fascia, std::vector<SFasciaBeam>& beams);

class CFrameFasciaList {
 public:
  static constexpr std::size_t kIdCompareMax = 255;
  static constexpr std::size_t kIdEditMax = 31;  // the dialog's id field and check

  explicit CFrameFasciaList(const CFrameServices& services) : services_(services) {}

  // The types file and the project's local types, sorted. Never throws: a failure
  // is logged with "Loading fascias failed: %s".
  void Load();
  // Writes the types file and "FAPL". False with why in *error when either was not
  // written (an unparsed types file is left alone and named).
  bool Save(std::string* error = nullptr);
  // Merges the "fascia" children of node (replacing listed ids in place).
  void AddFromXml(const XMLItem& node, SFasciaCounts* counts = nullptr);
  // Parses a UTF-8 text and merges it; false (list unchanged) when it does not parse.
  bool LoadFromText(const std::string& utf8, bool clear, SFasciaCounts* counts = nullptr,
                    std::string* error = nullptr);
  // Merges a file; message: the counts (string 173) or why not (string 65).
  bool ImportFile(const std::string& path, std::string& message);
  // Writes "<fascias>\n", the chosen types and "</fascias>\n" (UTF-8).
  std::string Text(bool fileTypes, bool localTypes) const;
  CFasciaPtr FindById(const std::string& id, bool required, const CFascia* skip = nullptr,
                      std::size_t* index = nullptr) const;
  // A new type ("Untitled" or a copy "<id> - Copy") under the first free id.
  CFasciaPtr AddType(const CFascia* tmpl = nullptr);
  // Removes the type; false when it is not listed.
  bool Remove(const CFascia* type, std::size_t* index = nullptr);
  void Sort();
  std::string Path() const;
  bool FileUnparsed() const { return fileUnparsed_; }

  std::vector<CFasciaPtr> types;

 private:
  const CFrameServices& services_;
  bool fileUnparsed_ = false;
  bool projectUnparsed_ = false;
  std::vector<CFasciaPtr> shadowed_;  // file types a project type replaced on loading
};

// The add-on's list, made at the first call (the services are those of the start).
CFrameFasciaList& FasciaList(const CFrameServices& services);
void ResetFasciaList();

// "FAPL" as counted string buffer bytes and back (false: malformed).
std::vector<unsigned char> FasciaProjectBlock(const std::string& text);
bool ReadFasciaProjectBlock(const unsigned char* data, std::size_t length, std::string& text);

// Learning: the selected roof (exactly one) and beams (at least one) turned into a
// new "eaves" definition inserted before the type's existing ones. False without
// change when the selection does not fit (the information box shown) or no plane.
bool LearnFasciaFromSelection(const CFrameCmdContext& ctx, XMLItem& fascia);
// The same as one undoable host command "Learn from sel".
bool RunLearnFromSelection(const CFrameServices& services, CFrameFasciaList& list, CFascia& fascia);
// Learns one beam record against a roof's planes: false when no edge runs with it.
bool LearnFasciaBeam(const CFramePolyRoofConverter& planes, const API_Guid& roof, const HostElementRecord& beam,
                     const HostElementMemo& memo, SFasciaBeam& out);
