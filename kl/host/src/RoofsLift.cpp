// Roofs lifted for an operation and put back afterwards.
//
// Invariant: every roof the handler changed is in liftedRoofs with the record it
// had before and the mask of the change (the level only), so restoring writes back
// exactly the saved level and nothing else. A roof is changed at most once per
// handler: a roof in the map is never lifted again.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Roofs.hpp"

namespace kl {

namespace {

constexpr Int32 kSinglePlane = 0;
constexpr Int32 kMultiPlane = 1;
// A plane whose cosine of slope is below this is vertical: no lift height exists for it.
constexpr double kVerticalCos = 0.00001;
// Lengths (lift heights, levels) closer than this are equal.
constexpr double kLengthTol = 0.00001;
// Planes within one degree of the main slope count as having the main slope.
constexpr double kSlopeTol = GS::Pi / 180.0;
// Filter flags of the roof list: elements of the project that can be edited.
constexpr UInt32 kRoofListFlags = 2;
constexpr std::size_t kReportSize = 256;

void AddGuids(GSHandle& h, std::set<GS::Guid>& out) {
  if (h == nullptr) return;
  const std::size_t n = std::size_t(BMGetHandleSize(h)) / sizeof(API_Guid);
  for (std::size_t i = 0; i < n; ++i) out.insert(GS::Guid(reinterpret_cast<const API_Guid*>(*h)[i]));
  BMKillHandle(&h);
}

// The roofs that cut the elements as solid operators or are linked to them.
std::set<GS::Guid> RelatedElements(const std::vector<API_Guid>& elements) {
  std::set<GS::Guid> related;
  for (const API_Guid& g : elements) {
    GSHandle ops = nullptr;
    if (HostSolidGetOperators(&g, &ops) == NoError) AddGuids(ops, related);
    BMKillHandle(&ops);
    GSHandle linked = nullptr;
    if (HostElementLinkGetLinked(&g, &linked) == NoError) AddGuids(linked, related);
    BMKillHandle(&linked);
  }
  return related;
}

}  // namespace

CAcadLiftRoofHandler::~CAcadLiftRoofHandler() {
  RestoreLevels();
  liftedRoofs.clear();
  layerStates.Restore();
}

void CAcadLiftRoofHandler::Report(int errorCode, const char* text) {
  if (reported) return;
  reported = true;
  ShowAcadError(GSErrCode(errorCode), "%s", text);
}

bool CAcadLiftRoofHandler::AcceptRoof(const HostElementRecord& /*roof*/) { return true; }

GSErrCode CAcadLiftRoofHandler::LiftRoofs(double h, API_Guid& failedGuid, const std::vector<API_Guid>* elements) {
  failedGuid = API_Guid{};
  lift = h;
  std::set<GS::Guid> related;
  if (elements != nullptr) related = RelatedElements(*elements);

  CAcadFilterElemList roofList;
  roofList.Fill(HostElemType::Roof, kRoofListFlags, 0);
  char text[kReportSize];
  for (Int32 i = 0; i < roofList.GetCount(); ++i) {
    HostElementRecord roof{};
    if (roofList.GetElem(i, roof) != NoError) continue;
    const GS::Guid guid(roof.header.guid);
    if (elements != nullptr && related.count(guid) == 0) continue;
    if (!AcceptRoof(roof) || liftedRoofs.count(guid) != 0) continue;

    LiftedRoof entry;
    entry.saved = roof;
    std::memset(&entry.mask, 0, sizeof entry.mask);
    std::memset(&entry.mask.roof.level, 0xFF, sizeof entry.mask.roof.level);

    double angle = roof.roof.slopeAngle;
    if (roof.roof.roofClass == kMultiPlane) {
      std::string id;
      if (roof.roof.levelCount < 1) {
        std::snprintf(text, sizeof text,
                      "Roof id=%.100s, floor=%d: Cannot change level - please change it manually and redo the operation",
                      GetElemInfoString(roof.header, id), int(roof.header.floorInd));
        Report(0, text);
        continue;
      }
      CAcadLiftRoofHandlerDecomp check(roof.roof.mainSlope);
      HostElementDecompose(&roof.header.guid, &check);
      if (check.differs) {
        std::snprintf(text, sizeof text,
                      "Roof id=%.100s, floor=%d: Slope angle(s) differ from main angle - lifting with main angle anyway",
                      GetElemInfoString(roof.header, id), int(roof.header.floorInd));
        Report(0, text);
      }
      angle = check.mainAngle;
    }
    if (std::cos(angle) < kVerticalCos) continue;  // a vertical plane: nothing to lift

    roof.roof.level += h / std::cos(angle);
    GSErrCode err = HostElementChange(&roof, &entry.mask, nullptr, 0, false);
    if (err != NoError) {
      failedGuid = roof.header.guid;
      return err;
    }
    liftedRoofs.emplace(guid, entry);
    restorePending_ = true;
  }
  return NoError;
}

void CAcadLiftRoofHandler::RestoreLevels() {
  // A lift of 0 after a real one must not leave the first lift in place: what
  // decides is whether roofs were changed since the last restore.
  if (std::fabs(lift) < kLengthTol && !restorePending_) return;
  lift = 0.0;
  restorePending_ = false;

  char text[kReportSize];
  for (auto& [guid, entry] : liftedRoofs) {
    HostElementRecord current{};
    if (GetElemByGuid(HostElemType::Roof, guid, current) != NoError) continue;
    HostElementRecord restored = entry.saved;
    restored.header = current.header;
    GSErrCode err = HostElementChange(&restored, &entry.mask, nullptr, 0, false);
    if (err != NoError) {
      std::snprintf(text, sizeof text, "Restoring roof level failed. Please restore manually (for example using undo).");
      Report(int(err), text);
      continue;
    }
    HostElementRecord check{};
    err = GetElemByGuid(HostElemType::Roof, guid, check);
    if (err != NoError) {
      std::snprintf(text, sizeof text, "Checking roof level. Please restore manually.");
      Report(int(err), text);
      continue;
    }
    if (check.roof.roofClass == kSinglePlane && std::fabs(check.roof.level - entry.saved.roof.level) > kLengthTol) {
      std::snprintf(text, sizeof text, "Restored roof level is not correct. Please restore manually.");
      Report(int(APIERR_GENERAL), text);
    }
  }
}

GSErrCode CAcadLiftRoofHandlerDecomp::CheckRoofPart(const API_Guid& /*guid*/, const API_ElemPartId& /*partId*/,
                                                    const HostElementRecord& partElem,
                                                    const HostElementMemo& /*partMemo*/) {
  if (partElem.header.typeID == HostElemType::Roof && partElem.roof.roofClass == kSinglePlane &&
      std::fabs(partElem.roof.slopeAngle - mainAngle) > kSlopeTol)
    differs = true;
  return NoError;
}

}  // namespace kl
