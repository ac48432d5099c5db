// The selection automations of the materials file and their run as one undo step.
#include "Palettes/SelAutomation.hpp"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "Core/BlocksXml.hpp"
#include "Core/LangRecord.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

constexpr const char* kAutomationsPath = "selautomations";
constexpr const char* kChunkName = "DoAutomation";
constexpr std::size_t kScriptErrorSize = 2048;

}  // namespace

std::vector<XMLItem> SelAutomationNodes() {
  std::vector<XMLItem> nodes;
  const XMLItem automations = Blocks().GetSetting(kAutomationsPath, false, nullptr, nullptr);
  if (automations.IsEmpty()) return nodes;
  for (Int32 i = 0; i < automations.GetChildCount(); ++i) {
    XMLItem child = automations.GetChild(i);
    if (child.GetName() != nullptr && child.GetAttr("name") != nullptr) nodes.push_back(child);
  }
  return nodes;
}

std::string SelAutomationName(const XMLItem& node) {
  const std::string local = std::string("name_") + EnvOwn().LangRecord().code;
  if (const char* name = node.GetAttr(local.c_str())) return name;
  const char* name = node.GetAttr("name");
  return name != nullptr ? name : "";
}

bool RunSelAutomation(const CFrameServices& services, const XMLItem& node) {
  // The script host goes before the environment whose planks it may hold.
  CFrameOpEnv env(services, true);
  CFrameLuaHandler lua(env.Context(), false, true);
  kl::CAcadWaitCursor cursor;
  const char* openUndo = node.GetAttr("openundo");
  const bool begin = openUndo != nullptr && std::strcmp(openUndo, "1") == 0;
  bool ran = false;
  // The host reports the command's changes once its step is closed: they are the
  // automation's, not the user's.
  std::optional<CFrameChangeHandler::Suspension> ownBatch;
  const std::string undoName = services.Texts().UndoName();
  const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
    if (begin) env.Begin(false);
    const char* script = node.GetTextByPath(nullptr);
    if (script == nullptr || *script == '\0') return NoError;
    ran = true;
    char error[kScriptErrorSize] = "";
    if (!lua.LoadString(false, kChunkName, script, error, sizeof error, true))
      throw std::runtime_error(std::string("pScript failed:\n") + error);
    const bool saved = env.Close();
    ownBatch.emplace(services.Notifications().Changes());
    return saved ? NoError : APIERR_CANCEL;
  });
  // A failed step (logged with the host's error) is taken back whole.
  return ran && err == NoError;
}
