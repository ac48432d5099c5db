// What the children of an element's drawing share inside the library: the handler
// of a drawing's own object and the test for an element that is gone.
#pragma once
#include <string>

#include "HostAPI/ErrorCodes.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankTimber.hpp"

namespace drawobj {

// The object of a drawing: saved by whoever made it, never registered in an
// environment's container.
class CFrameDrawingObject : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// An object the drawing brings up to date (a cut list, a projected object, a marker)
// moves when it stands further than this from its place along x or y (model metres);
// closer, the user's or the last build's place stays.
constexpr double kObjectMoveTolerance = 0.001;

// Whether a read failed because the element is no longer there (not for a host
// error: the drawing would be made twice over what it could not read).
inline bool Gone(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// A plank's ID as it stands; a failed read of the stored ID fails the drawing
// rather than listing the plank without its ID.
std::string PlankIdStrict(CFramePlankHandlerPlank& plank);

}  // namespace drawobj
