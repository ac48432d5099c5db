// The registry of library-part looks; see LibPartLooks.hpp.
#include "LibPartLooks.hpp"

#include <map>
#include <mutex>

#include "ElementLayerLook.hpp"
#include "GSRoot/CharConv.hpp"
#include "PlankLook.hpp"

namespace SpHost {

namespace {

// The host's own looks are registered when the registry is first used.
struct LookRegistry {
  std::mutex lock;
  std::map<GS::Guid, LibPartLook> byGuid{{GS::Guid::Parse(kTimberPlankGuid), TimberPlankLook()},
                                         {GS::Guid::Parse(kElementLayerGuid), ElementLayerLook()}};
  std::map<std::string, LibPartLook> byName;
};

LookRegistry& Registry() {
  static LookRegistry r;
  return r;
}

}  // namespace

void RegisterLibPartLook(const GS::Guid& mainGuid, const LibPartLook& look) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  Registry().byGuid[mainGuid] = look;
}

void RegisterLibPartLook(const std::string& name, const LibPartLook& look) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  Registry().byName[name] = look;
}

bool UnregisterLibPartLook(const GS::Guid& mainGuid) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  return Registry().byGuid.erase(mainGuid) != 0;
}

bool UnregisterLibPartLook(const std::string& name) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  return Registry().byName.erase(name) != 0;
}

LibPartLook FindLibPartLook(const LibPart& part) {
  LookRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.byGuid.empty() && r.byName.empty()) return {};
  auto g = r.byGuid.find(part.Guid());
  if (g != r.byGuid.end()) return g->second;
  size_t n = 0;
  const size_t max = sizeof part.rec.docu_UName / sizeof part.rec.docu_UName[0];
  while (n < max && part.rec.docu_UName[n] != 0) ++n;
  auto byName = r.byName.find(GS::FromUtf16(std::u16string_view(part.rec.docu_UName, n), CC_UTF8));
  return byName != r.byName.end() ? byName->second : LibPartLook{};
}

}  // namespace SpHost
