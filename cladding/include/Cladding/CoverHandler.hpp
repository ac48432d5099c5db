// CFrameCoverHandler: one weatherboard run (a create command, a recreate, an
// automatic update): it turns openings into faces, joins the faces of close
// openings, runs each face's type to make its planks and either keeps the face's
// stored set or finishes the new one (IDs, material, host group, relations, set
// data); the sets it replaces are deleted through the command's scope.
//
// Relations it writes:
//   5100 holder -> every plank of its set not marked for deletion, itself included
//   5101 every plank of the set, every opening of the face and their walls, the
//        holder itself -> the holder
//   5102 holder -> every opening of the face and each one's owner wall
// A relation naming a holder the run deletes is removed where the run writes the
// new one, so an element's first 5101 relation always names a living holder.
//
// Guarantees:
//   - nothing is written to the host before the command's scope saves: the run only
//     changes handlers and relation sets the scope owns or saves itself;
//   - the run's group GUID follows from the GUIDs of the openings it covers, so one
//     model and one selection always give the same sets.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cladding/CoverLines.hpp"
#include "Cladding/CoverOpenings.hpp"
#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverSide.hpp"
#include "Core/ChangeHandler.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/Relations.hpp"

class CFrameCmdContext;
class CFrameCoverXml;
class CFrameCoverPlankList;

// Modes of CreatePlanks.
constexpr int kCoverCreate = 0;          // generate the faces' sets
constexpr int kCoverRecreate = 1;        // generate with the current settings
constexpr int kCoverSetMaterial1 = 2;    // the first side's material into side-1 sets
constexpr int kCoverSetMaterial2 = 3;    // the second side's material into side-2 sets
constexpr int kCoverSetUpdateOff = 4;    // the update-off flag into every set
constexpr int kCoverRewrite = 5;         // the stored data written again unchanged

class CFrameCoverHandler {
 public:
  CFrameCoverHandler(const CFrameCmdContext& ctx, CFrameCoverXml& types);
  ~CFrameCoverHandler();
  CFrameCoverHandler(const CFrameCoverHandler&) = delete;
  CFrameCoverHandler& operator=(const CFrameCoverHandler&) = delete;

  // The faces of a create command's elements (windows, doors, planks of sets; with
  // onlyExisting, the openings recorded with their holders too), joined.
  void CollectFaces(const std::vector<API_Guid>& elements, CFrameCoverToolSettings& settings, bool onlyExisting);
  // The faces of the covered openings from their stored sets; `deleteSet` moves into
  // the run's delete set.
  void UpdateFaces(const kl::GuidSet& openings, kl::GuidSet& deleteSet,
                   const CFrameChangeHandler::ChangeMap* changes);
  // Registers an element's relations; for an opening, schedules its stored sets'
  // planks for deletion and reads their records.
  void AddElem(const HostElementRecord& element);
  void MakeOpeningFaces(const HostElementRecord& wall, const HostElementRecord& opening, const CFrameCoverSide& left,
                        const CFrameCoverSide& right, std::vector<CFrameCoverFacePtr>& faces,
                        const API_Guid& group);
  void CombineFaces(std::vector<CFrameCoverFacePtr>& out, std::vector<CFrameCoverFacePtr> in);
  // Modes kCoverCreate .. kCoverRewrite (see above).
  void CreatePlanks(int mode, const CFrameCoverToolSettings& settings);
  // Whether a collected opening has a stored set.
  bool AnyStoredSet() const { return !records.empty(); }

  // Runs one face's type; then keeps its stored set or finishes the new one.
  void RunCreateNode(CFrameCoverLines& face, const XMLItem& type, const CFrameCoverToolSettings& settings);
  bool KeepStoredSet(CFrameCoverLines& face);

  const CFrameCmdContext& ctx;
  CFrameCoverXml& types;
  std::vector<CFrameCoverFacePtr> faces;
  CFrameCoverOpeningScript openingScript;
  kl::GuidSet deleteSet;
  std::map<API_Guid, std::shared_ptr<CFrameElemRelations>, kl::GuidLess> elements;
  std::map<API_Guid, std::vector<CoverHolderPtr>, kl::GuidLess> records;
  const CFrameChangeHandler::ChangeMap* changes = nullptr;
  int saveResult = 0;  // the largest answer of the run's saves
  // Holders the run keeps (their sets stay) and the holders it made.
  kl::GuidSet keptHolders;
  kl::GuidSet madeHolders;

 private:
  void RunOperations(CFrameCoverPlankList& list, const XMLItem& node);
  void FinishSet(CFrameCoverPlankList& list, CFrameCoverLines& face, const XMLItem& type);
  void ChangeStoredSets(int mode, const CFrameCoverToolSettings& settings);
  void Log(const char* text) const;
};

// The planes of the wall's left and right faces, the boards' distances off them;
// kl::CAcadException "Double slanted walls not supported." when the two faces lean
// differently by more than 0.1 degree.
void GetWallFacePlanes(const CFrameCmdContext& ctx, const HostElementRecord& wall, double leftDistance,
                       double rightDistance, CFrameCoverPlane& left, CFrameCoverPlane& right);

// Whether a stored set still fits the face: its lines match the face's one to one and
// its plane is the face's, moved at most along the normal; a moved set's planks
// follow the face (saved) and the record takes the face's plane. `moved` tells.
bool StoredGroupMatch(const CFrameCmdContext& ctx, CoverHolderRecord& record, const CFrameRelationSet& holderRelations,
                      const CFrameCoverLines& face, const HostElementRecord& wall, bool& moved);

// The line group, scripted planks and plank ends of a face (the type's create
// program's steps).
void RunCoverLineGroup(CFrameCoverPlankList& list, const XMLItem& group, const XMLItem& type,
                       const CFrameCoverToolSettings& settings);
void RunCoverScriptPlanks(CFrameCoverPlankList& list, const XMLItem& node, const XMLItem& type,
                          const CFrameCoverToolSettings& settings);
void RunCoverPlankEnds(CFrameCoverPlankList& list, double offsetReach);
