// Registry of dialog resources by number.
#include "DG/DialogResource.hpp"

namespace DG {
namespace {

// Holds the dialog resources in one shared map, built on first use. Registering a number again
// replaces its resource.
std::map<Int32, DialogResource>& Registry() {
  static std::map<Int32, DialogResource> registry;
  return registry;
}

}  // namespace

void RegisterDialogResource(const DialogResource& resource) { Registry()[resource.id] = resource; }

// The pointer leads into the map, so ClearDialogResources invalidates it.
const DialogResource* FindDialogResource(Int32 id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : &it->second;
}

void ClearDialogResources() { Registry().clear(); }

}  // namespace DG
