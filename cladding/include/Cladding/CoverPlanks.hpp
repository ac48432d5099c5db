// The weatherboard planks of one face while a set is generated: their records (the
// first is the set's holder plank), the face's plank list and the evaluator of the
// types file's expressions with the weatherboard symbols.
#pragma once
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Cladding/CoverLines.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFramePlankHandlerPlank;
class CFrameCoverXml;

// The evaluator of weatherboard expressions: "jamb_depth", "wall_distance",
// "cosangle" and "sinangle" (case-insensitive) from the values the caller sets; any
// other name is the evaluator's own.
class CFrameCoverPlankEval : public kl::CEval {
 public:
  double jambDepth = 0;
  double wallDistance = 0;
  double cosAngle = 0;
  double sinAngle = 0;
  // Sets "cosangle" and "sinangle" from the line's direction in face coordinates.
  void SetAngle(double dx, double dy);
  Int32 LookupSymbol(const char* name, double& value) override;
};

struct CFrameCoverPlank {
  std::string group;                    // written to iElemGroup too
  XMLItem script;                       // the plank-end script; empty when none
  std::optional<CFrameCoverLine> line;  // the face line it was laid on; none for scripted planks
  std::string lineKind;                 // the line's kind name when laid on a line
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // its segment in face coordinates
  UInt8 pass = 0;                       // 1: made by a jamb group's second pass
  UInt8 reversed = 0;                   // laid from the segment's end to its start
  UInt8 sideOutDone = 0;
  CFramePlankHandlerPlank* plank = nullptr;  // the environment's
  API_Guid source{};                    // the line's opening, else the face's opening
};

class CFrameCoverPlankList {
 public:
  CFrameCoverPlankList(const CFrameCmdContext& ctx, CFrameCoverXml& types, CFrameCoverLines& face)
      : ctx_(ctx), types_(types), face_(face) {}

  // One plank along the segment of the face plane, from the material node (nothing
  // when the segment is shorter than the types file's minimum length by more than
  // 0.0001, or the plank's section comes out below 0.002).
  CFrameCoverPlank* AddPlank(const CPlanePoly& plane, double x1, double y1, double x2, double y2,
                             const CFrameCoverLine* line, const XMLItem& typeNode, const XMLItem& material,
                             const std::string& group, Int16 storey, Int32 layer, CFrameCoverPlankEval& eval,
                             const HostElementRecord* source);
  // Takes the record out of the list; its plank is marked for deletion.
  void Discard(std::list<CFrameCoverPlank>::iterator record);

  std::list<CFrameCoverPlank> records;  // in creation order
  std::size_t passStart = 0;            // records present when the current pass began
  CFrameCoverLines& Face() { return face_; }
  const CFrameCmdContext& Ctx() const { return ctx_; }
  CFrameCoverXml& Types() { return types_; }

 private:
  const CFrameCmdContext& ctx_;
  CFrameCoverXml& types_;
  CFrameCoverLines& face_;
};

// The storey and layer of new weatherboard planks of a wall: the tool settings'
// storey when found, else the wall's; the types file's misc layer (created and made
// usable when needed; kl::CAcadException "Layer %s" when it cannot be), else the wall's.
void CoverPlankPlace(const CFrameCmdContext& ctx, CFrameCoverXml& types, const CFrameCoverToolSettings& settings,
                     const HostElementRecord& wall, Int16& storey, Int32& layer);
