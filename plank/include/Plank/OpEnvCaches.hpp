// CFrameOpEnvCaches: what one command reads from the host or the data files once and
// keeps for its length: the CNC limits, the floors' cut-plane heights, elements' ID
// texts, the list of every library-part object, the temporary layer's index, the
// element operations' data and the one warning given per command.
//
// Guarantees:
//   - each value is read on its first use and answered unchanged after, until the
//     cache is dropped (the command scope drops the object list and the element
//     operations' data when the command ends, the rest with the scope);
//   - a read that fails is cached as its default (a cut plane of 0, an empty ID
//     text, the built-in CNC limits), never retried within the command;
//   - a negative or non-finite nail distance in the materials file is refused, the
//     default kept, and logged once, when the limits are read.
// The caches change nothing of the model; only TempLayer creates or shows the
// temporary layer (once per command).
#pragma once
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/Roofs.hpp"
#include "Plank/ElemPlankSettings.hpp"

// Limits of the CNC machines, read once per environment from the materials file.
struct CFrameCncLimits {
  bool loaded = false;
  int elemGeo = 0;  // how plank kinds compare geometry: 0, 1 or 2
  double grooveMaxDepth = 0.16;
  double nailMinDistPlank = 0.024;
  double nailMinDistBoard = 0.01;
};

// One host pen's colour: components 0..255 (the host's 0..1 × 255, truncated) and its index.
struct CFramePenColor {
  int red = 0, green = 0, blue = 0;
  Int32 pen = 0;
};

class CFrameElemGeo;
class CFrameLibObjIndex;
class CFrameElemRelationMap;

// What element operations keep for the length of a command: a text, the roofs they
// lifted out of the way (put back when the environment ends), the catalogue's plank
// settings and each layer's first-opened geometry.
struct CFrameElemOpEnvData {
  std::string text;
  kl::CAcadLiftRoofHandler roofs;  // reports only the first problem of its life
  CFrameElemPlankMiscSettings plankMisc;  // the catalogue's plank settings, read once per command
  // Each layer's element geometry as it was when the command first opened it.
  std::map<API_Guid, std::shared_ptr<const CFrameElemGeo>, kl::GuidLess> firstGeometry;
  // The command's clip polygon in plan (model x, y): layer outlines computed from
  // their sources are cut to it. No vertices: none.
  CklgeoPoly clipPolygon;
  // The element relation map of the command, made on first use (Elements/ElemRelationMap.hpp).
  std::shared_ptr<CFrameElemRelationMap> relationMap;
  // Set when a spacing rule of the command laid its row on the host grid.
  bool studsOnGrid = false;
  // The elements whose layers' holes the weight of this command took as windows
  // (their note is logged once per command).
  kl::GuidSet holesAsWindowsNoted;
  // The saw-cut collector of the command (Boards/SawCutCollector.hpp), made by the
  // first "mc_sawcuts" request; held here untyped, as the boards lie above.
  std::shared_ptr<void> sawCutCollector;
  // The print frames of the drawing stories as the command's element drawings left
  // them (Drawings/ProjDrawing.hpp), made by the first drawing; untyped likewise.
  std::shared_ptr<void> drawingRows;
  // The refusals of damaged element data this command noted ("element/block/what"):
  // each is logged once per command however often the element is opened.
  std::set<std::string> refusalsNoted;
};

class CFrameOpEnvCaches {
 public:
  CFrameOpEnvCaches();
  ~CFrameOpEnvCaches();
  CFrameOpEnvCaches(const CFrameOpEnvCaches&) = delete;
  CFrameOpEnvCaches& operator=(const CFrameOpEnvCaches&) = delete;

  // "settings/cnclimits" of the materials file.
  const CFrameCncLimits& CncLimits();
  // The floor plan's cut-plane height (the host's preference; 0 when unreadable).
  double FloorCutPlaneHeight(Int16 floor);
  // The host's pens 1 .. n in pen order; throws kl::CAcadException when the host
  // does not answer for one.
  const std::vector<CFramePenColor>& PenTable();
  // The element's ID text (empty when the element or its memo cannot be read).
  std::string ElemId(const API_Guid& guid);
  // The columns a library part declares for one of its array parameters (0 when the
  // part or the parameter cannot be read): every plank of a part reads it at each
  // load of its machinings, and a part's default list is as large as a plank's.
  Int32 PartArrayColumns(Int32 libInd, const char* name);
  // Every library-part object of the project, read on the floor plan.
  const kl::CElemListHolder& AllObjects();
  void DropAllObjects() { allObjects_.reset(); }
  // The placed objects of one library part by their footprints (Plank/LibObjIndex.hpp),
  // built on first use with a wait cursor.
  const CFrameLibObjIndex& LibObjIndex(Int32 libInd);
  void DropLibObjIndexes();
  // Index of the temporary layer, created when missing and made visible with its
  // setting after the header back at 0 (its plain state); throws
  // kl::CAcadException "Creating temp layer %s failed" / "Editing temp layer %s failed".
  Int32 TempLayer();
  // True the first time only: the one warning of the command is to be given.
  bool SetWarned() { return warned_ ? false : (warned_ = true); }
  // The element operations' data, made on first use; dropping it puts lifted roofs back.
  CFrameElemOpEnvData& ElemOpData();
  void DropElemOpData() { elemOpData_.reset(); }
  // The element operations' data when it was made, else null.
  CFrameElemOpEnvData* ElemOpDataIfMade() { return elemOpData_.get(); }

 private:
  Int32 tempLayer_ = 0;
  CFrameCncLimits cnc_;
  std::map<Int16, double> cutPlanes_;
  bool warned_ = false;
  std::map<API_Guid, std::string, kl::GuidLess> idCache_;
  std::map<std::pair<Int32, std::string>, Int32> partColumns_;
  std::unique_ptr<kl::CElemListHolderNoDup> allObjects_;
  std::map<Int32, std::unique_ptr<CFrameLibObjIndex>> libObjIndexes_;
  std::unique_ptr<CFrameElemOpEnvData> elemOpData_;
  std::unique_ptr<std::vector<CFramePenColor>> penTable_;
};
