// Projection copies made as a drawing makes them: a floor for drawings, the view of
// a copy and the copy itself, linked to its master.
#include "Plank/ProjectionCopy.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/StoryInfo.hpp"

// The answer is the highest index found once the floor command has succeeded, and never below 0:
// floors -1, 0 and 3 give 3.
Int16 MakeDrawingStory(double level) {
  HostStoryCmd command{};
  command.action = 1;
  command.level = level;
  if (const GSErrCode err = HostEnvironment_StoryCommand(&command); err != NoError)
    kl::ThrowAcadException(err, "Creating the drawing floor failed");
  kl::CAcadStoryInfo stories;
  stories.Load();
  // The floors cannot be read (a new one is there): no index to answer.
  if (stories.Count() == 0) kl::ThrowAcadException(APIERR_GENERAL, "Reading the floors failed");
  Int16 highest = 0;
  for (int i = 0; i < stories.Count(); ++i) highest = std::max(highest, stories.at(i).index);
  // The floor list has just changed, so an open environment has to refresh its stories.
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) env->RefreshStoriesAll();
  return highest;
}

// Only kProjFree gets a camera; for other kinds the record carries just the kind, and scale is
// ignored.
ProjViewRecord MakeProjView(int kind, double scale, IFramePlankHandler& master) {
  ProjViewRecord view;
  view.kind = kind;
  if (kind != kProjFree) return view;
  // Looking along +Y: the drawing's X is the world's X, its Y the world's up.
  view.camera = CFrameCamVectors{FrameVec{1, 0, 0}, FrameVec{0, 0, 1}, FrameVec{0, 1, 0}};
  if (scale != 1.0) {
    CFramePlankFrame frame;
    master.GetBottomLine3D(frame);
    view.section = true;
    view.scale = scale;
    // The plane y = S.y, through the start of the master's bottom line: S.y = 2.5 gives 0, 1, 0,
    // -2.5.
    view.plane = PlaneEq{0, 1, 0, -frame.S.y};
  }
  return view;
}

IFramePlankHandler& MakeProjectionCopy(IFramePlankHandler& masterHandler, const ProjViewRecord& view, Int16 story,
                                       bool inElementDrawing) {
  CFrameOpEnv& env = GetOpEnvX();
  auto* master = dynamic_cast<CFramePlankHandlerPlank*>(&masterHandler);
  // The relations below link by guid, so a master without one cannot be linked.
  if (master == nullptr || IsNullGuid(master->Guid()))
    kl::ThrowAcadException(APIERR_NOTSUPPORTED, "Projection: the master is not a created timber plank");
  std::unique_ptr<CFramePlankHandlerPlank> made = master->Duplicate(0);
  made->SetId(master->GetIdX().c_str());
  if (!made->ProjInit(view, *master, story))
    kl::ThrowAcadExceptionGuid(APIERR_NOTSUPPORTED, master->Guid(), "Projection: the plank cannot be projected");

  CFramePlankFrame frame;
  master->GetBottomLine3D(frame);
  FrameVec x{1, 0, 0}, y{0, 1, 0}, d;
  double scale = 1.0;
  // The axes and scale are read back from the copy, so ProjInit must have run.
  if (view.kind == kProjFree) {
    made->GetFreeViewAxes(x, y, d);
    scale = made->GetProjScale();
  }
  HostObjectPart& object = made->Elem().object;
  // With scale 0.5, x = (1,0,0) and y = (0,0,1), a start at (4,2,3) lands at (2, 1.5).
  object.pos = API_Coord{frame.S.Dot(x) * scale, frame.S.Dot(y) * scale};
  std::memset(&made->Mask().object.pos, 0xFF, sizeof made->Mask().object.pos);

  // The container takes ownership here; a throw before this point discards the copy.
  CFramePlankHandlerPlank& copy = dynamic_cast<CFramePlankHandlerPlank&>(*env.GetContainer().Add(std::move(made)).ToPlank());
  copy.SaveElem(true, false);
  // Linked both ways: CollectRelated goes from a copy through kRelMaster to the master, and from
  // there to its other copies.
  master->GetRelations().Add(inElementDrawing ? kRelDrawingCopy : kRelProjCopy, copy.Guid());
  copy.GetRelations().Add(kRelMaster, master->Guid());
  return copy;
}

IFramePlankHandler& MakeProjectionCopy(IFramePlankHandler& master, int kind, Int16 story, double scale) {
  return MakeProjectionCopy(master, MakeProjView(kind, scale, master), story);
}
