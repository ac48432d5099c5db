/*
 * Plugs cladding into the add-on through callbacks: two steps of the change handler, a fascia
 * reload hook and a Lua query for cover data; the uninstall empties the same four slots. Covers
 * run before fascias because the handler follows its step enum, not the order of registration. The
 * fascia callbacks keep the address of the services given at install, so that object must live
 * until the uninstall.
 */
#include "Cladding/Install.hpp"

#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Cladding/CoverUpdate.hpp"
#include "Cladding/FasciaLinks.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Script/LuaHandler.hpp"

void InstallCoverModel(const CFrameServices& services) {
  services.Notifications().Changes().SetStep(
      CFrameChangeStep::Covers, [](CFrameChangeHandler& changes, kl::GuidSet& deleteList, CFrameOpEnv& env) {
        // Not caught here: an exception ends up in Apply, which logs it and skips the later steps,
        // fascias included.
        ApplyCoverChanges(env.Context(), changes.Changes(), deleteList);
      });
  // The fascia step follows changed roofs; it never lets an exception out of the
  // batch's end (logged with its context), so the other steps still run.
  const CFrameServices* held = &services;
  services.Notifications().Changes().SetStep(
      CFrameChangeStep::Fascias, [held](CFrameChangeHandler& changes, kl::GuidSet&, CFrameOpEnv& env) {
        try {
          // Code 0 stands for a batch without a transformation.
          const UInt32 code = env.transformation != nullptr ? env.transformation->typeID : 0;
          ApplyFasciaChanges(env.Context(), FasciaList(*held), changes.Changes(), code);
        } catch (const std::exception& e) {
          held->LogException(e, "FRAME_FasciaApplyChanges");
        } catch (...) {
          held->Log(nullptr, "FRAME_FasciaApplyChanges: an unknown failure");
        }
      });
  GetLifecycleHooks().reloadFascias = [held] { FasciaList(*held).Load(); };
  LuaHooks().coverData = [](IFramePlankHandler& plank, CFrameCoverData& out) {
    CoverHolderRecord record;
    // Returns before the first write, so on false the caller's record is unchanged.
    if (IsNullGuid(plank.Guid()) || !GetCoverDataOfElem(record, plank.Guid())) return false;
    out.guid = record.holder;
    out.a = record.plane.a, out.b = record.plane.b, out.c = record.plane.c, out.d = record.plane.d;
    for (int k = 0; k < 3; ++k) out.dir[k] = record.plane.y[k];
    return true;
  };
}

void UninstallCoverModel(const CFrameServices& services) {
  services.Notifications().Changes().SetStep(CFrameChangeStep::Covers, nullptr);
  services.Notifications().Changes().SetStep(CFrameChangeStep::Fascias, nullptr);
  GetLifecycleHooks().reloadFascias = nullptr;
  // Comes after the step and the reload hook are removed, as both reach the list through
  // FasciaList.
  ResetFasciaList();
  LuaHooks().coverData = nullptr;
  ResetCoverXml();
}
