// The undoable step of a plank tool command: Begin, the work, Close, then the
// selection of what the command made, all inside one host command, so that a
// refused save, deletion or selection takes the whole step back. An exception is
// reported after the step (alerted, or logged when silent) and answered as its
// error code, through the services of the environment's command.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"

namespace tools {

// Makes the elements the host's selection; throws kl::CAcadException with the
// host's error when it refuses.
inline void SelectElems(const std::vector<API_Guid>& guids) {
  std::vector<API_Neig> neigs;
  for (const API_Guid& guid : guids) {
    HostElementRecord record{};
    kl::GetElemByGuidX(0, guid, record);
    API_Neig neig{};
    if (kl::ElemHeadToNeig(neig, record.header)) neigs.push_back(neig);
  }
  GSErrCode err = HostSelectionClear();
  if (err == NoError && !neigs.empty()) err = HostSelectionSelect(neigs.data(), Int32(neigs.size()), true);
  if (err != NoError) kl::ThrowAcadException(err, "Selecting the new elements failed");
}

// Runs work (which fills `select` with the elements to select) and closes the
// environment (with applyChanges as CFrameOpEnv::Close takes it).
inline GSErrCode RunToolCommand(CFrameOpEnv& env, bool applyChanges, bool silent,
                                const std::function<void(std::vector<API_Guid>& select)>& work) {
  const CFrameServices& services = env.Context().Services();
  const auto report = [silent, &services](const std::exception& e, const char* context) {
    if (silent)
      services.LogException(e, context);
    else
      services.AlertException(e, context);
  };
  const std::string undoName = services.Texts().UndoName();
  try {
    const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      std::vector<API_Guid> select;
      env.Begin(true);
      work(select);
      if (!env.Close(nullptr, applyChanges)) return APIERR_CANCEL;
      if (select.empty()) return NoError;
      SelectElems(select);
      return NoError;
    });
    if (err != NoError)
      if (const std::exception* failure = env.CloseFailure()) report(*failure, "CFrameOpEnv::Close");
    return err;
  } catch (const kl::CAcadException& e) {
    report(e, nullptr);
    return kl::ErrorCodeOr(e, kFrameError);
  } catch (const std::exception& e) {
    report(e, nullptr);
    return kFrameError;
  }
}

}  // namespace tools
