#include "Cladding/Install.hpp"

#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Cladding/CoverUpdate.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Script/LuaHandler.hpp"

void InstallCoverModel(const CFrameServices& services) {
  services.Notifications().Changes().SetStep(
      CFrameChangeStep::Covers, [](CFrameChangeHandler& changes, kl::GuidSet& deleteList, CFrameOpEnv& env) {
        ApplyCoverChanges(env.Context(), changes.Changes(), deleteList);
      });
  LuaHooks().coverData = [](IFramePlankHandler& plank, CFrameCoverData& out) {
    CoverHolderRecord record;
    if (IsNullGuid(plank.Guid()) || !GetCoverDataOfElem(record, plank.Guid())) return false;
    out.guid = record.holder;
    out.a = record.plane.a, out.b = record.plane.b, out.c = record.plane.c, out.d = record.plane.d;
    for (int k = 0; k < 3; ++k) out.dir[k] = record.plane.y[k];
    return true;
  };
}

void UninstallCoverModel(const CFrameServices& services) {
  services.Notifications().Changes().SetStep(CFrameChangeStep::Covers, nullptr);
  LuaHooks().coverData = nullptr;
  ResetCoverXml();
}
