// The truss settings file (Trusses/TrussesXml.hpp).
#include "Trusses/TrussesXml.hpp"

#include <memory>

#include "Core/ConfigStore.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"

namespace {

// The module's file object, kept with the program's state from its first use to the
// module's unload.
struct STrussesXmlEntry {
  std::unique_ptr<CFrameTrussesXml> file;
};

// The registry of data files is made first, so it is destroyed after the file.
std::unique_ptr<CFrameTrussesXml>& Holder() {
  CFrameXmlBase::PrepareRegistry();
  return Program().Get<STrussesXmlEntry>().file;
}

}  // namespace

CFrameTrussesXml& CFrameTrussesXml::Get(const CFrameServices& services) {
  std::unique_ptr<CFrameTrussesXml>& holder = Holder();
  if (holder == nullptr) {
    holder = std::make_unique<CFrameTrussesXml>(services);
    holder->Load(services, true);
  }
  return *holder;
}

void CFrameTrussesXml::ResetForTest() { Holder().reset(); }

bool CFrameTrussesXml::Load(const CFrameServices& services, bool force) {
  if (loaded_ && !errorPending_ && !force && !file_.IsChangedOnDisk()) return false;
  std::string path;
  services.Config().FindDataFile(kTrussesFileName, path, true);
  std::string error;
  const int result = file_.Load(path, error);
  loaded_ = true;
  if (result == CFrameXmlBase::kMalformed) {
    errorPending_ = true;
    if (!errorLogged_) services.Log(nullptr, error);
    errorLogged_ = true;
  } else {
    errorPending_ = false;
    errorLogged_ = false;
  }
  return true;
}

XMLItem CFrameTrussesXml::Node(const char* path) const { return file_.Root().GetChildByPath(path); }
