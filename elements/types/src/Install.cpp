// The catalogue in the lifecycle, and its refresh after new preferences.
#include "ElemTypes/Install.hpp"

#include <cstring>

#include "Core/ConfigStore.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/Services.hpp"
#include "Core/SettingsBlock.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlHost/HostFiles.hpp"
#include "SpText/FileText.hpp"

namespace {

constexpr const char* kOwnElemsFile = "SparvikOwnElems.xml";
constexpr const char* kFormerOwnElemsFile = "SparvikTemplates.xml";
// The user's own files, in the order they are carried into a new user settings folder.
constexpr const char* kUserFiles[] = {kOwnElemsFile, "SparvikOffsetsEdge.xml", "SparvikOffsetsOpening.xml",
                                      "SparvikCorners.xml", "SparvikNailings.xml"};

// The own-elements file under its former name takes the new name, unless a file of
// the new name is there already (a failing move is ignored).
void MoveFormerOwnElems(const CFrameSettingsBlock& block) {
  const std::string former = GetUserSettingsPath(block, kFormerOwnElemsFile);
  const std::string current = GetUserSettingsPath(block, kOwnElemsFile);
  if (kl::GetFileModTime(current.c_str()) != 0 || kl::GetFileModTime(former.c_str()) == 0) return;
  RenameFileUtf8(former.c_str(), current.c_str());
}

}  // namespace

void CFrameElemTypes::OnPrefsChanged(const CFrameSettingsBlock* previous) {
  const CFrameSettingsBlock& block = services_.Config().Record();
  if (previous != nullptr && std::strcmp(previous->Text(Frs1::kUserFolder), block.Text(Frs1::kUserFolder)) != 0) {
    MoveFormerOwnElems(*previous);
    MoveFormerOwnElems(block);
    for (const char* name : kUserFiles) CopyUserFileToNewFolder(block, previous, name);
  }
  Clear();
  Load(true);
  TemplateInstances().Load();
  if (reloadCorners) reloadCorners();
}

void InstallElemTypes() {
  LifecycleHooks& hooks = GetLifecycleHooks();
  // The user's own composites and layer types are asked before the catalogue.
  ElemTypes().SetTemplateInstances(&ElemTemplates());
  hooks.loadTemplates = [] { ElemTemplates().Load(); };
  ElemTypes().reloadCorners = [] { ElemCorners().Load(); };
  InstallCornerTypes();
  hooks.reloadElementTypes = [](const CFrameSettingsBlock* previous) { ElemTypes().OnPrefsChanged(previous); };
  hooks.elementTypesDocument = [] {
    ElemTypes().Load(true);
    return ElemTypes().Root();
  };
}
