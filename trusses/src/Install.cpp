// The trusses' entries into the base services (Trusses/Install.hpp).
#include "Trusses/Install.hpp"

#include <memory>
#include <vector>

#include "Core/RenumElems.hpp"
#include "Trusses/Truss.hpp"

// Fills two renumbering hooks: one opens a truss from a host object's guid, the other passes the
// trusses among the items to shape classing in a single call.
void InstallTrusses(const CFrameServices&) {
  RenumHooks().objectOf = [](const HostElementRecord& object) -> std::unique_ptr<IFrameRenumElem> {
    if (!CFrameTruss::IsTruss(object)) return nullptr;
    auto truss = std::make_unique<CFrameTruss>();
    truss->Open(object.header.guid);
    return truss;
  };
  RenumHooks().beforeOrder = [](const std::vector<IFrameRenumElem*>& items) {
    std::vector<CFrameTruss*> trusses;
    // Items of other kinds fail the cast and are skipped; the list only borrows the pointers.
    for (IFrameRenumElem* item : items)
      if (auto* truss = dynamic_cast<CFrameTruss*>(item)) trusses.push_back(truss);
    AssignTrussShapeClasses(trusses);
  };
}
