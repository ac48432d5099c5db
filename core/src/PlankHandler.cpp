/*
 * Common behaviour of plank handlers, built largely on the frame that GetBottomLine3D fills:
 * length, bounds, start point and size order come from it. The machining list is read on first
 * use, kept in mcList_ and written back by SaveMcList, which PrepareSave runs.
 */
#include "Core/PlankHandler.hpp"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "KlHost/AcadException.hpp"
#include "Machinings/McList.hpp"

IFramePlankHandler::IFramePlankHandler() { kindMask = kElemKindPlank; }
IFramePlankHandler::~IFramePlankHandler() = default;

bool IFrameRenumElem::SetElemId(CFrameRenumInfo&, const char*) { return false; }

int IFramePlankHandler::Compare(IFrameRenumElem& other) {
  // A partner that is no plank reaches CompareSameKind as a null pointer, so its implementations
  // have to accept null.
  IFramePlankHandler* plank = other.GetElemBase() != nullptr ? other.GetElemBase()->ToPlank() : nullptr;
  return CompareSameKind(plank, 0);
}

void IFramePlankHandler::GetRenumInfo(CFrameRenumInfo& info) {
  info.header = Elem().header;
  GetBounds3D(info.box);
  info.length = GetLength();
}

bool IFramePlankHandler::SetElemId(CFrameRenumInfo&, const char* id) {
  // The result tells whether an ID was written: giving P7 to a plank that already is P7 returns
  // false without a SetId call.
  if (GetId() == id) return false;
  SetId(id);
  return true;
}

void IFramePlankHandler::MoveBegEnd(CFramePlankBody*, double, double) { ThrowReadOnly("MoveBegEnd"); }

double IFramePlankHandler::GetLength() {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  return frame.L;
}

CFrameMcList& IFramePlankHandler::GetMcList() {
  // The list is filled before it is stored: when GetMcTbl throws, mcList_ stays null and the next
  // call reads again.
  if (mcList_ == nullptr) {
    auto list = std::make_unique<CFrameMcList>(this);
    GetMcTbl(*list);
    mcList_ = std::move(list);
  }
  // The caller can change the list through the returned reference, so handing it out counts as a
  // modification. The reference is valid until FreeMcList.
  mcListModified_ = true;
  return *mcList_;
}

void IFramePlankHandler::SaveMcList() {
  if (mcList_ == nullptr || !mcListModified_) return;
  PutMcTbl(*mcList_);
  // Cleared after the write, so a PutMcTbl that throws leaves the list still due for saving.
  mcListModified_ = false;
}

void IFramePlankHandler::SaveAndFreeMcList() {
  SaveMcList();
  FreeMcList();
}

// Drops changes that were not saved; SaveAndFreeMcList is the call that keeps them.
void IFramePlankHandler::FreeMcList() {
  mcList_.reset();
  mcListModified_ = false;
}

int IFramePlankHandler::CompareTyped(IFramePlankHandler& other, int mode) {
  const int byName = std::strcmp(TypeName(), other.TypeName());
  if (byName != 0) return byName;
  return CompareSameKind(&other, mode);
}

void IFramePlankHandler::GetBounds3D(API_Box3D& box) {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  // The box starts inside out so that the first corner sets both limits: x = 2 gives min(1e100, 2)
  // = 2 and max(-1e100, 2) = 2. The other corners of both ends then widen it.
  box = API_Box3D{1e100, 1e100, 1e100, -1e100, -1e100, -1e100};
  for (const FrameVec* end : {&frame.S, &frame.E}) {
    for (int corner = 0; corner < 4; ++corner) {
      FrameVec p;
      frame.CornerPoint(*end, corner, p);
      box.xMin = std::min(box.xMin, p.x);
      box.yMin = std::min(box.yMin, p.y);
      box.zMin = std::min(box.zMin, p.z);
      box.xMax = std::max(box.xMax, p.x);
      box.yMax = std::max(box.yMax, p.y);
      box.zMax = std::max(box.zMax, p.z);
    }
  }
}

bool IFramePlankHandler::GetBodyStart(FrameVec& point) {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  point = frame.S;
  return true;
}

void IFramePlankHandler::GetBounds2D(const CPlanePoly&, const CPlanePoly&, API_Box&, API_Box&) {}

void IFramePlankHandler::ThrowReadOnly(const char* operation) {
  kl::ThrowAcadException(kErrReadOnlyKind,
                         "IFramePlankHandler::%s - operation not supported for this elem type (is read-only). "
                         "Limit operation elements.",
                         operation);
}

bool IFramePlankHandler::PrepareSave(bool, bool) {
  SaveMcList();
  return true;
}

int IFramePlankHandler::UpdateBeforeSave() { return DeleteState() != kDeleteNone ? kSaveDeleted : kSaveChanged; }

Int32 CheckLibPartLoadedX(const API_Guid&) { return 0; }

int ComparePlanksForGrouping(IFramePlankHandler& first, IFramePlankHandler& second, const std::vector<std::string>&,
                             const HostElementMask*) {
  return std::strcmp(first.TypeName(), second.TypeName());
}

namespace {
int SignBeyond(double a, double b, double tolerance) {
  const double d = a - b;
  // A difference of exactly the tolerance counts: with 0.5, the values 3.0 and 2.5 give 1, while
  // 3.0 and 2.75 give 0.
  if (std::fabs(d) < tolerance) return 0;
  return d < 0 ? -1 : 1;
}
}  // namespace

int ComparePlankSizes(IFramePlankHandler& first, IFramePlankHandler& second, double tolerance) {
  CFramePlankFrame a, b;
  first.GetBottomLine3D(a);
  second.GetBottomLine3D(b);
  // Length is measured between the end points, not taken from L. Width decides only when the
  // lengths tie, and height only when the widths tie too.
  const double la = (a.E - a.S).Length(), lb = (b.E - b.S).Length();
  if (int c = SignBeyond(la, lb, tolerance)) return c;
  if (int c = SignBeyond(a.W, b.W, tolerance)) return c;
  return SignBeyond(a.H, b.H, tolerance);
}

int ComparePointsYXZ(const FrameVec& first, const FrameVec& second) {
  constexpr double kTol = 0.0005;
  // The first axis that differs by more than kTol decides: y values 1.0 and 1.0003 tie and pass
  // the choice on to x.
  for (double FrameVec::*c : {&FrameVec::y, &FrameVec::x, &FrameVec::z}) {
    const double d = first.*c - second.*c;
    if (std::fabs(d) > kTol) return d < 0 ? -1 : 1;
  }
  return 0;
}
