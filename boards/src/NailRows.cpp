// The nail rows: NailAlongLine with its single nails and nail lines (see Boards/NailRows.hpp).
#include "Boards/NailRows.hpp"

#include "Boards/BoardOwner.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankHandler.hpp"

SFrameNailTarget SFrameNailTarget::FromHandler(IFramePlankHandler& handler) {
  SFrameNailTarget t;
  t.body.SetPlank(&handler);
  t.handler = &handler;
  if (!FindOwnerRelation(handler.GetRelations(), t.owner)) t.owner = API_Guid{};
  return t;
}

const CFrameMcList* SFrameNailTarget::ReadMachinings() const {
  if (machinings != nullptr) return machinings;
  return handler != nullptr ? &handler->ReadMcList() : nullptr;
}

std::string SFrameNailTarget::IdText() const { return handler != nullptr ? handler->GetId() : std::string(); }

void NailAlongLine(const SFrameNailRowJob&, SFrameNailFace&, const SFrameNailTarget*, const CLine2D&, double, double,
                   double, int, double) {}
void PlaceSingleNail(const SFrameNailRowJob&, SFrameNailFace&, const SFrameNailTarget*, double, double, double, int,
                     const double*, const double*) {}
void CreateNailLine(const SFrameNailRowJob&, SFrameNailFace&, const SFrameNailTarget*, double, double, double, int,
                    int) {}
int GetFarSide(const CFramePlankBody&, const Vec3D&, const Vec3D&) { return 2; }
