// Saw-cut objects (Boards/SawCut.hpp).
#include "Boards/SawCut.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A stored end or size closer than this to the wanted one is left as it is.
constexpr double kSawSizeTolerance = 0.00001;
// The smallest A and B of an object: the host draws no zero-sized box.
constexpr double kSawMinSize = 0.001;
// The over-cut values written for "runs past" and "stops at" an end.
constexpr double kSawOverCutYes = 0.1, kSawOverCutNo = -0.1;
// A cut this much shorter than the router limit goes to the router.
constexpr double kSawRouterMargin = 0.00001;

template <class T>
void MarkField(HostElementMask& mask, const T& field, const HostElementRecord& element) {
  // The mask mirrors the record's layout, so a field's offset in the record finds its place in the
  // mask. The field must therefore lie inside the very element passed, not in a copy.
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - reinterpret_cast<const unsigned char*>(&element);
  std::memset(reinterpret_cast<unsigned char*>(&mask) + offset, 0xFF, sizeof(T));
}

// Gives the fallback when the parameter cannot be read, so absent ends count as 0.
double Num(kl::CParamHandler& params, const char* name, double fallback = 0) {
  double v = fallback;
  return params.GetNum(name, v) ? v : fallback;
}

bool SawCutEndsFinite(kl::CParamHandler& params) {
  for (const char* name : {"iX1", "iY1", "iX2", "iY2"})
    if (!std::isfinite(Num(params, name))) return false;
  return true;
}

}  // namespace

double CFrameSawLine::Length() const { return std::hypot(x2 - x1, y2 - y1); }

// The line keeps its place and runs the other way, so the over-cut bits change places with the
// ends: 1 (begin) becomes 2 (end), while 0 and 3 stay.
void CFrameSawLine::Reverse() {
  std::swap(x1, x2);
  std::swap(y1, y2);
  overCut = ((overCut & 1) << 1) | ((overCut & 2) >> 1);
}

void CFrameSawLine::ReadFromObject(const API_Guid& object) {
  HostElementRecord element{};
  const GSErrCode err = kl::GetElemByGuid(0, object, element);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, object, "CFrameSawLine::ReadFromObject");
  kl::CParamHandler params(true);
  if (!params.OpenElem(element, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), object, "CFrameSawLine::ReadFromObject: %s", params.GetErrContext());
  HostElementMask mask{};
  // Brings the start to the object's origin, so pos is the line's start and iX2, iY2 are its full
  // run.
  NormaliseSawCutObject(element, mask, params);  // in memory only: nothing is written back
  const HostObjectPart& o = element.object;
  const bool mirrored = o.reflected != 0;
  double dx = Num(params, "iX2"), dy = Num(params, "iY2");
  // Mirroring comes before the rotation, in the object's own axes. For pos (10, 5), a quarter
  // turn, iX2 = 2 and iY2 = 0 the end is (10, 7); mirrored it is (10, 3).
  if (mirrored) dx = -dx;
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  x1 = o.pos.x;
  y1 = o.pos.y;
  x2 = x1 + dx * c - dy * s;
  y2 = y1 + dx * s + dy * c;
  angle = mirrored ? -Num(params, "iAngle") : Num(params, "iAngle");
  depth = Num(params, "iDepth");
  // Bit 1 is the begin and bit 2 the end, the same bits Reverse exchanges and CreateSawLine takes
  // as flags.
  overCut = (Num(params, "iOverCutBeg") > kSawOverCutOn ? 1 : 0) | (Num(params, "iOverCutEnd") > kSawOverCutOn ? 2 : 0);
  bladeSide = mirrored ? -1 : 1;
  story = element.header.floorInd;
  guid = object;
  isHole = 0;
  lineIndex = 0;
}

bool IsSawCutObject(const CFrameKindRegistry& kinds, const HostElementRecord& element) {
  // The type is tested first because libInd has a meaning only in an object's record.
  return element.header.typeID == HostElemType::Object &&
         kinds.IsLibPartOf(element.object.libInd, FramePart::BoardsObject);
}

bool SetSawCutObjectSize(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params) {
  bool changed = false;
  const auto size = [&](const char* name, const char* from, const char* to, double& field) {
    // An end left of or below the start gives the minimum: iX1 = 0 with iX2 = 2.4 makes A 2.4,
    // with iX2 = -1.5 it makes 0.001.
    const double wanted = std::max(kSawMinSize, Num(params, to) - Num(params, from));
    double stored = field;
    params.GetNum(name, stored);
    // The size is held twice, as parameter and as ratio in the record. Both must agree with the
    // wanted one, or both are written again.
    if (std::fabs(wanted - stored) <= kSawSizeTolerance && std::fabs(wanted - field) <= kSawSizeTolerance) return;
    params.SetNum(name, wanted);
    field = wanted;
    // A field that is not marked in the mask is not taken over when the element is changed. The
    // mask is null for an element still to be created.
    if (mask != nullptr) MarkField(*mask, field, element);
    changed = true;
  };
  size("A", "iX1", "iX2", element.object.xRatio);
  size("B", "iY1", "iY2", element.object.yRatio);
  return changed;
}

bool NormaliseSawCutObject(HostElementRecord& element, HostElementMask& mask, kl::CParamHandler& params) {
  const double x1 = Num(params, "iX1"), y1 = Num(params, "iY1");
  const double x2 = Num(params, "iX2"), y2 = Num(params, "iY2");
  // Ends that are no numbers cannot be moved anywhere sound: the object stays as
  // it is, for the user to mend.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  bool changed = false;
  // Once the start is at the origin a repeated call finds nothing to move, so normalising twice
  // shifts nothing twice.
  if (std::fabs(x1) > kSawSizeTolerance || std::fabs(y1) > kSawSizeTolerance) {
    params.SetNum("iX1", 0);
    params.SetNum("iY1", 0);
    // Uses the values read at the top, so the zeros just written do not disturb the differences.
    params.SetNum("iX2", x2 - x1);
    params.SetNum("iY2", y2 - y1);
    HostObjectPart& o = element.object;
    // The origin moves by the old start, mirrored and turned into plan axes, so the line stays
    // where it was. With angle 0, pos.x = 3, iX1 = 0.5 and iX2 = 2.5 the origin goes to 3.5 and
    // iX2 to 2; mirrored it goes to 2.5.
    const double mx = o.reflected != 0 ? -x1 : x1;
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    o.pos.x += mx * c - y1 * s;
    o.pos.y += mx * s + y1 * c;
    MarkField(mask, o.pos, element);
    changed = true;
  }
  // The size call stands first on purpose: after "changed ||" it would be skipped whenever the
  // start had moved.
  return SetSawCutObjectSize(element, &mask, params) || changed;
}

void UpdateSawCutObject(const CFrameServices& services, const HostElementRecord& element) {
  HostElementRecord record = element;
  kl::CParamHandler params(true);
  if (!params.OpenElem(record, true, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), record.header.guid, "UpdateSawCutObject: %s",
                               params.GetErrContext());
  // NormaliseSawCutObject answers false both for such ends and for an object already in order;
  // testing here lets the first case be logged.
  if (!SawCutEndsFinite(params)) {
    services.LogF(nullptr, "%s %s: the line's ends are not numbers, left as it is", kSawCutPartName,
                  GS::Guid(record.header.guid).ToString().c_str());
    return;
  }
  HostElementMask mask{};
  // An object already in order is not written, which spares the host a needless change.
  if (!NormaliseSawCutObject(record, mask, params)) return;
  if (!params.Close(&record, &mask))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), record.header.guid, "UpdateSawCutObject: %s",
                               params.GetErrContext());
}

void CreateSawLine(const CFrameCmdContext& ctx, const std::string& id, const HostElementRecord& source, double x1,
                   double y1, double x2, double y2, int flags, double routerMaxLen, const XMLItem& settings,
                   HostElementRecord& out) {
  // Checked before anything is built, so a missing library part stops the work with its own error.
  const Int32 part = CheckLibPartLoadedX(GS::Guid::Parse(kSawCutPartGuid));
  GSErrCode err = NoError;
  out = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "Creating saw line failed");
  out.header.floorInd = source.header.floorInd;
  out.header.layer = source.header.layer;
  out.object.pen = 1;
  // Without mirroring or rotation the parameters below are plain plan differences from pos,
  // already in the form NormaliseSawCutObject produces.
  out.object.reflected = 0;
  out.object.angle = 0;
  out.object.pos = API_Coord{x1, y1};
  kl::CParamHandler params(true);
  params.OpenLibPartX(part);
  params.SetNum("iX1", 0);
  params.SetNum("iY1", 0);
  params.SetNum("iX2", x2 - x1);
  params.SetNum("iY2", y2 - y1);
  params.SetNum("iOverCutBeg", (flags & 1) != 0 ? kSawOverCutYes : kSawOverCutNo);
  params.SetNum("iOverCutEnd", (flags & 2) != 0 ? kSawOverCutYes : kSawOverCutNo);
  // A cut the blade may run past at both ends is sawn whatever its length.
  if ((flags & 3) != 3 && std::hypot(x2 - x1, y2 - y1) < routerMaxLen - kSawRouterMargin)
    params.SetNum("iToolType", kSawToolRouter);
  SetSawCutObjectSize(out, nullptr, params);
  ctx.Scope().CheckLayer(out.header.layer, false, false);
  // Applied after the values above, so the settings can override them, and before the memo is
  // taken, so they reach the new element.
  if (!settings.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&out, &params);
    converter.ParseChildren(settings, false);
    converter.Finish();
  }
  HostElementMemo memo{};
  // The parameters enter the element through the memo; changes to params after this copy would be
  // lost.
  err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) {
    kl::SetMemoIdText(memo, id.c_str());
    err = HostElementCreate(&out, &memo);
  }
  // Released before the error is thrown, so success and both failures go through the same cleanup.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err, "Creating saw line failed");
}
