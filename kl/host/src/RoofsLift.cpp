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

// The roofs that cut the elements as solid operators or are linked to them; the
// first failed query, or 0.
GSErrCode RelatedElements(const std::vector<API_Guid>& elements, std::set<GS::Guid>& related) {
  for (const API_Guid& g : elements) {
    GSHandle ops = nullptr;
    GSErrCode err = HostSolidGetOperators(&g, &ops);
    if (err == NoError) AddGuids(ops, related);
    BMKillHandle(&ops);
    if (err != NoError) return err;
    GSHandle linked = nullptr;
    err = HostElementLinkGetLinked(&g, &linked);
    if (err == NoError) AddGuids(linked, related);
    BMKillHandle(&linked);
    if (err != NoError) return err;
  }
  return NoError;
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
  if (elements != nullptr) {
    const GSErrCode err = RelatedElements(*elements, related);
    if (err != NoError) return err;
  }

  // A roof that cannot be listed or read would stay where it is unnoticed: the
  // lift fails instead (naming the roof when it is known).
  CAcadFilterElemList roofList;
  roofList.Fill(HostElemType::Roof, kRoofListFlags, 0);
  if (roofList.Error() != NoError) return roofList.Error();
  char text[kReportSize];
  for (Int32 i = 0; i < roofList.GetCount(); ++i) {
    HostElementRecord roof{};
    const GSErrCode read = roofList.GetElem(i, roof);
    if (read != NoError) {
      failedGuid = roofList.Guids()[std::size_t(i)];
      return read;
    }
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

GSErrCode CAcadLiftRoofHandler::RestoreLevels() {
  // A lift of 0 after a real one must not leave the first lift in place: what
  // decides is whether roofs were changed since the last restore.
  if (std::fabs(lift) < kLengthTol && !restorePending_) return NoError;
  lift = 0.0;
  restorePending_ = false;

  GSErrCode first = NoError;
  auto fail = [&first](GSErrCode err) {
    if (first == NoError) first = err;
  };
  char text[kReportSize];
  for (auto& [guid, entry] : liftedRoofs) {
    HostElementRecord current{};
    GSErrCode err = GetElemByGuid(HostElemType::Roof, guid, current);
    if (err == APIERR_DELETED) continue;  // the operation removed the roof: nothing to put back
    if (err != NoError) {
      std::snprintf(text, sizeof text, "Restoring roof level failed. Please restore manually (for example using undo).");
      Report(int(err), text);
      fail(err);
      continue;
    }
    HostElementRecord restored = entry.saved;
    restored.header = current.header;
    err = HostElementChange(&restored, &entry.mask, nullptr, 0, false);
    if (err != NoError) {
      std::snprintf(text, sizeof text, "Restoring roof level failed. Please restore manually (for example using undo).");
      Report(int(err), text);
      fail(err);
      continue;
    }
    HostElementRecord check{};
    err = GetElemByGuid(HostElemType::Roof, guid, check);
    if (err != NoError) {
      std::snprintf(text, sizeof text, "Checking roof level. Please restore manually.");
      Report(int(err), text);
      fail(err);
      continue;
    }
    if (check.roof.roofClass == kSinglePlane && std::fabs(check.roof.level - entry.saved.roof.level) > kLengthTol) {
      std::snprintf(text, sizeof text, "Restored roof level is not correct. Please restore manually.");
      Report(int(APIERR_GENERAL), text);
      fail(APIERR_GENERAL);
    }
  }
  return first;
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
