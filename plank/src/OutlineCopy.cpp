#include "Plank/OutlineCopy.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"

namespace {

constexpr Int32 kWallBasic = 0, kWallComposite = 1, kWallProfiled = 2;

// The memo read for the copy, freed whatever happens.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

}  // namespace

void FRMISC_PrepareForOutLine(const HostElementRecord& element, CFrameOpEnv& env, const kl::SectionVec& point,
                              const kl::SectionVec& normal, const kl::SectionVec& xDir, IFrameOutlineReceiver& receiver,
                              CklgeoPolyList* section, bool createOnly) {
  const API_Guid source = element.header.guid;
  MemoScope read;
  GSErrCode err = HostElementGetMemo(&source, &read.memo, HostMemoMask::All);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, source, "FRMISC_PrepareForOutLine failed");
  HostElementRecord copy = element;
  env.CheckLayer(copy.header.layer, false, false);
  copy.header.layer = env.GetTempLayer();
  if (copy.header.typeID == HostElemType::Wall && copy.wall.structureKind == kWallProfiled) {
    // A profiled wall's body comes from its profile; the copy takes the plain
    // structure of the wall's composite, or a basic one, and keeps no reference
    // to either profile.
    copy.wall.structureKind = copy.wall.composite != 0 ? kWallComposite : kWallBasic;
    copy.wall.profile = 0;
    copy.wall.profile2 = 0;
  }
  // A log wall's copy is a plain wall: its outline is the wall's box, not its courses.
  if (copy.header.typeID == HostElemType::Wall) copy.wall.logHeight = 0.0;
  if (createOnly) {
    std::memset(&copy.header.guid, 0, sizeof copy.header.guid);
    err = HostElementCreate(&copy, nullptr);
  } else {
    err = kl::DuplicateElem(copy, &read.memo);
  }
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, source, "FRMISC_PrepareForOutLine failed");
  receiver.OnCopyCreated(copy);
  kl::ForgetElemBodies(copy.header.guid);
  if (section != nullptr) {
    const int cut =
        kl::SectionElemByPlane(copy, point, normal, xDir, *section, nullptr, kl::SectionMode::WithPlaneFaces);
    kl::ForgetElemBodies(copy.header.guid);
    if (cut != 0) kl::ThrowAcadExceptionGuid(GSErrCode(cut), source, "FRMISC_PrepareForOutLine/project");
  }
  if (!createOnly) {
    kl::CopySolidOpsAndLinks(copy.header.guid, source, true);
    kl::CElemListHolder connected;
    kl::CopyConnectedElems(copy.header.guid, source, connected);
  }
}
