// The timber plank: identity, properties and texts, sizes, material, defaults of a
// new plank, comparisons and weight.
#include "Plank/PlankTimber.hpp"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Program.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankProfile.hpp"

namespace {

constexpr double kWriteTolerance = 0.00001;
// Planks whose sizes and numbers differ by less than this are the same piece.
constexpr double kPieceTolerance = 0.0005;
constexpr double kDefaultDensity = 0.46;
constexpr double kLbPerFootToKgPerMetre = 1.48816394;
constexpr double kPerCubicMetre = 1000.0;
// No density is derived from a section smaller than this (m²).
constexpr double kMinArea = 1e-12;
// A profile table of at most this many values holds no profile.
constexpr Int32 kNoProfileValues = 3;
// Machining columns a comparison ignores: the machining id and the operation id.
constexpr UInt32 kMcIdColumns = 0xC000;
constexpr std::size_t kTextBuffer = 1024;

const char* const kCopyIgnored[] = {"iForceUpdateProj",
                                    "iShow2dStrList",
                                    "A",
                                    "B",
                                    "iTiltAngleUI",
                                    "uihelp_*",
                                    "iBeg?m*",
                                    "iBeg?lb*",
                                    "iBeg?rb*",
                                    "iBeg?rt*",
                                    "iBeg?lt*",
                                    "iBeg?r*",
                                    "iEnd?m*",
                                    "iEnd?lb*",
                                    "iEnd?rb*",
                                    "iEnd?rt*",
                                    "iEnd?lt*",
                                    "iEnd?r*",
                                    "iDragHs",
                                    "ui_*",
                                    "iShowID",
                                    "iIDPlace",
                                    "iXoffID",
                                    "iYoffID",
                                    "iXoffID3D",
                                    "iYoffID3D",
                                    "iIDContent",
                                    "iUseCutPlane2D",
                                    "iUseCutPlaneProj",
                                    "iCutPlaneGlobZ",
                                    "iProjLevelOff",
                                    "iShowIDSep",
                                    "iShowIDStyle",
                                    "iFillPenIDFrame",
                                    "iLineID2D",
                                    "iFill",
                                    "iFillFrom3D",
                                    "iFillPen",
                                    "iFlagsNoCopy",
                                    "iColLines",
                                    "iSectX",
                                    "iProfBlock",
                                    nullptr};

const char* const kIdSettings[] = {
    "iShowID",         "iIDPlace",  "iShowID3D",  "iPenMatID3D", "iShowLen",        "iFill",         "iFillPen",
    "iFillFrom3D",     "iPenID",    "iPenErr",    "iPenNoCnc",   "iFontName",       "iFontSizeBase", "iPenMc",
    "iPenLocked",      "iXoffID",   "iYoffID",    "iIncludeDim", "iIncludeCutlist", "iShowIDSep",    "iShowIDStyle",
    "iFillPenIDFrame", "iLineID2D", "iIDContent", "iFlagsNoCopy"};

// Parameters a material change compares the two scratch planks without.
const char* const kMaterialSkip[] = {"iMatId", "iMatIdBase", "iWidth", "iHeight", "iEndX", "ZZYZX", nullptr};

const char* const kPieceTexts[] = {"iUsageId",    "iQuality",     "iMatId",      "iMatIdBase",
                                   "iElemModule", "cnc_matindex", "cnc_matname", "iCncPackage"};
const char* const kPieceNumbers[] = {"iMaxLen", "iMatFixLen", "iCnc", "iCncFraming"};
const char* const kPieceArrays[] = {"iMcStr", "iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd"};
// Whether each of kPieceArrays holds texts (the machinings' table, iMc, holds numbers).
constexpr bool kPieceArrayTexts[] = {true, false, false, false};
static_assert(std::size(kPieceArrayTexts) == std::size(kPieceArrays));
const char* const kProfileArrays[] = {"iMatProfileTbl", "iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd"};

struct PropParam {
  const char* name;
  double missing;
};
// GetProp kinds 0 .. 7 (kind 0 must exist).
const PropParam kPropParams[] = {{"iPriority", 0}, {"iIsProjOnly", 0}, {"iForceUpdateProj", 0}, {"iProjDelRelated", 0},
                                 {"iCnc", 1},      {"iIncludeDim", 1}, {"iIncludeWeight", 1},   {"iIncludeCutlist", 1}};
constexpr int kSettableProps = 5;

bool g_mcDifference = false;

double NumOr(kl::CParamHandler& p, const char* name, double missing) {
  double value = missing;
  return p.GetNum(name, value) ? value : missing;
}

std::string Text(kl::CParamHandler& p, const char* name) {
  char buffer[kTextBuffer] = "";
  p.GetStr(name, buffer, sizeof buffer);
  return buffer;
}

std::string TextX(kl::CParamHandler& p, const char* name) {
  char buffer[kTextBuffer] = "";
  p.GetStrX(name, buffer, sizeof buffer);
  return buffer;
}

Int32 ValueCount(kl::CParamHandler& p, const char* name) {
  kl::CParamArrayRef ref;
  if (!p.GetArrayParam(name, ref)) return -1;
  return ref.Rows() * ref.Columns();
}

int Sign(double d) { return d < 0 ? -1 : 1; }

int CompareNumbers(double a, double b) { return std::fabs(a - b) >= kPieceTolerance ? Sign(a - b) : 0; }

constexpr double kMcDataTolerance = 0.0001;
constexpr int kMcDataParams = 15;
constexpr int kMcClassTurnable = 0;
constexpr int kMcClassSingle = 1;
constexpr int kMcClassFixed = 2;
constexpr int kModeTurnedAny = 2;

// The data of two machinings: the parameters from par0 (the id in par14 only when
// the machining carries none) within 0.0001, then the option texts.
bool SameMcData(const CFrameMcBase& a, const CFrameMcBase& b) {
  const int count = a.usesId == 0 ? kMcDataParams : kMcDataParams - 1;
  for (int i = 0; i < count; ++i)
    if (std::fabs(a.par[i] - b.par[i]) > kMcDataTolerance) return false;
  return a.options == b.options;
}

// Whether every machining of the list still reads the same on a mirrored and
// reversed piece, as far as the comparison mode lets its symmetry class count.
bool MachiningsAllowTurning(const CFrameMcList& list, const CFramePlankBody& body, int mode) {
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    const int cls = mc.GetSymmetryClass();
    const bool classAllows =
        cls == kMcClassTurnable || (cls == kMcClassSingle ? list.Count() == 1 && mode == kModeTurnedAny
                                                          : cls != kMcClassFixed && mode == kModeTurnedAny);
    if (!classAllows) return false;
    const std::optional<PlankFace> on = mc.GetFace();
    if (on && IsEndFace(*on)) continue;
    const bool face = on == PlankFace::Top || on == PlankFace::Bottom;
    std::unique_ptr<CFrameMcBase> copy = mc.Clone();
    copy->MirrorAcross(body);
    if (copy->GetSide() != mc.GetSide() || (face && !SameMcData(*copy, mc))) return false;
    copy->Reverse(body);
    if (face && !SameMcData(*copy, mc)) return false;
  }
  return true;
}

}  // namespace

// --- factory ----------------------------------------------------------------------------

const API_Guid& TimberPlankGuid() {
  static const API_Guid guid = GS::Guid::Parse(kTimberPlankGuid);
  return guid;
}

// --- opening and saving ------------------------------------------------------------------

CFramePlankHandlerPlank::CFramePlankHandlerPlank() { kindMask = kElemKindPlank; }
CFramePlankHandlerPlank::~CFramePlankHandlerPlank() = default;

// The stories of the open environment, else the host's stories read once for this
// handler.
kl::CAcadStoryInfo& CFramePlankHandlerPlank::Stories() {
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) return env->GetOutermost().Stories();
  if (stories_ == nullptr) {
    stories_ = std::make_unique<kl::CAcadStoryInfo>();
    stories_->Load();
  }
  return *stories_;
}

void CFramePlankHandlerPlank::PostOpen() {
  if (IsNullGuid(Guid())) return IFramePlankHandler::PostOpen();
  if (!IsObject() ||
      !kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), Elem().object.libInd, GS::Guid(TimberPlankGuid())))
    kl::ThrowAcadExceptionGuid(APIERR_BADID, Guid(), "CFramePlankHandlerPlank::CFramePlankHandlerPlank, not a plank");
  // The geometry as stored, before unmirroring changes it.
  IFramePlankHandler::PostOpen();
  if (Elem().object.reflected == 0) return;
  // A projection copy the host is mirroring keeps its flag: the update mirrors its
  // master instead and then clears it.
  double projOnly = 0;
  HostEditTransformation edit{};
  if (GetParams().GetNum("iIsProjOnly", projOnly) && projOnly == 1 && HostNotifyGetBatchRecord(&edit) == NoError &&
      edit.typeID == HostEditCode::Mirror) {
    flags |= kElemFlagProjMirrored;
    return;
  }
  Unmirror();
}

// A handler not yet initialised as a plank (no parameters) has no placement to
// normalise: it saves nothing but may still be deleted.
bool CFramePlankHandlerPlank::PrepareSave(bool doSave, bool checkDelete) {
  if (HasParams() && !IsNullGuid(Guid())) {
    // A plank whose stored geometry was refused is changed by no command.
    if (GeometryRefused()) return false;
    // One whose geometry a command made unusable is not saved either, and neither
    // is anything the command did to its partners on the way: the command fails
    // whole.
    if (DeleteState() == kDeleteNone) {
      const std::string fault = GeometryFault();
      if (!fault.empty())
        kl::ThrowAcadExceptionGuid(kFrameError, Guid(), "Plank \"%s\": the change leaves its geometry unusable (%s)",
                                   GetId().c_str(), fault.c_str());
    }
  }
  if (HasParams()) Placement().NormalisePlacement();
  return IFramePlankHandler::PrepareSave(doSave, checkDelete);
}

void CFramePlankHandlerPlank::DuplicateInto(CFramePlankHandlerPlank& target, UInt32 copyFlags) {
  HostElementRecord record = Elem();
  record.header.guid = API_Guid{};
  target.OpenElemCopy(record, GetParams());
  if ((copyFlags & kDuplicateKeepMirror) == 0 && target.Elem().object.reflected != 0) target.Unmirror();
  target.flags = (target.flags & ~kElemFlagCarriedToCopies) | (flags & kElemFlagCarriedToCopies);
}

std::unique_ptr<CFramePlankHandlerPlank> CFramePlankHandlerPlank::Duplicate(UInt32 copyFlags) {
  auto copy = std::make_unique<CFramePlankHandlerPlank>();
  DuplicateInto(*copy, copyFlags);
  return copy;
}

std::unique_ptr<CFramePlankHandlerPlank> CFramePlankHandlerPlank::ScratchCopy() {
  std::unique_ptr<CFramePlankHandlerPlank> copy = Duplicate(kDuplicateKeepMirror);
  copy->flags |= kElemFlagNeverSave;
  return copy;
}

std::string CFramePlankHandlerPlank::GeometryFault() {
  return HasParams() ? CFramePlankPlacement::GeometryFault(Elem(), GetParams(), Stories()) : std::string();
}

// --- frame, properties, texts ---------------------------------------------------------------

void CFramePlankHandlerPlank::GetBottomLine3D(CFramePlankFrame& frame) {
  CFramePlankPlacement::CalcPlankFrame(frame, Elem(), GetParams(), Stories());
}

bool CFramePlankHandlerPlank::GetProp(int kind, double& value) {
  kl::CParamHandler& p = GetParams();
  value = 0;
  if (kind == kPropPriority) {
    value = p.GetNumX(kPropParams[kind].name);
  } else if (kind > kPropPriority && kind <= kPropInCutList) {
    value = NumOr(p, kPropParams[kind].name, kPropParams[kind].missing);
  } else if (kind == kPropHasBaseMaterial) {
    value = Text(p, "iMatIdBase").empty() ? 0 : 1;
  } else if (kind == kPropFlagBit0 || kind == kPropNotFlagBit1) {
    const auto bits = static_cast<long>(NumOr(p, "iFlags", 0));
    value = kind == kPropFlagBit0 ? (bits & 1) : ((bits & 2) == 0 ? 1 : 0);
  }
  return true;
}

bool CFramePlankHandlerPlank::SetProp(int kind, double value) {
  if (kind < 0 || kind >= kSettableProps) return false;
  return GetParams().SetNumIfChanged(kPropParams[kind].name, value);
}

void CFramePlankHandlerPlank::GetTextProp(int kind, std::string& out) {
  kl::CParamHandler& p = GetParams();
  switch (kind) {
    case kTextPropQuality:
      out = TextX(p, "iQuality");
      return;
    case kTextPropMaterialId:
      out = TextX(p, "iMatId");
      return;
    case kTextPropUsage:
      out = TextX(p, "iUsageId");
      return;
    case kTextPropSizeOrMaterial: {
      out = Text(p, "iMatId");
      CFrameMaterialRef m = Blocks().FindMaterial(out.c_str());
      if (m && m->thickness == 0 && m->height == 0)
        out = FormatLengthText(GetHeight()) + " x " + FormatLengthText(GetWidth());
      return;
    }
    default:
      out.clear();
  }
}

// The density factor that turns a section area into kilograms per metre; a
// material's weight per length is turned into one only over a real section.
void CFramePlankHandlerPlank::GetWeightInfo(CFrameWeightInfo& info) {
  const double width = GetWidth(), height = GetHeight();
  info = CFrameWeightInfo{kDefaultDensity, false, width * height};
  std::string id;
  GetMatIdBase(id);
  CFrameMaterialRef m = Blocks().FindMaterial(id.c_str());
  if (!m) return;
  auto attr = [&](const char* name, double& value) {
    const char* text = m->node.GetAttr(name);
    if (text == nullptr) return false;
    value = std::strtod(text, nullptr);
    return true;
  };
  double value = 0;
  if (attr("kgpermeter", value)) {
    if (info.area < kMinArea) return;
    info.density = value / (info.area * kPerCubicMetre);
    info.known = true;
    return;
  }
  if (attr("lbperfoot", value)) {
    if (info.area < kMinArea) return;
    info.density = value * kLbPerFootToKgPerMetre / (info.area * kPerCubicMetre);
  } else if (attr("density", value)) {
    info.density = value;
  } else {
    return;
  }
  info.known = true;
  const double nominal = m->thickness * m->height;
  const bool offNominal =
      std::fabs(width - m->thickness) > kWriteTolerance || std::fabs(height - m->height) > kWriteTolerance;
  if (offNominal && nominal >= kMinArea) info.density *= info.area / nominal;
}

// --- placement -------------------------------------------------------------------------------

bool CFramePlankHandlerPlank::Reverse() {
  Placement().Reverse();
  return true;
}

void CFramePlankHandlerPlank::MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) {
  if (beginMove != 0) Placement().MoveBegin(body, beginMove, false);
  if (endMove != 0) Placement().MoveEnd(body, endMove);
}

// The machining rows live in iMc and iMcStr, unshifted.
void CFramePlankHandlerPlank::GetMcTbl(CFrameMcList& list) { list.LoadFromParams(this, 0); }
void CFramePlankHandlerPlank::PutMcTbl(CFrameMcList& list) { list.SaveToParams(this, 0); }

// --- sizes and material ------------------------------------------------------------------------

double CFramePlankHandlerPlank::GetWidth() { return Placement().GetWidth(); }
double CFramePlankHandlerPlank::GetHeight() { return Placement().GetHeight(); }
bool CFramePlankHandlerPlank::SetWidth(double width) { return Placement().SetWidth(width); }
// A new height fits the lengthwise profiles to it.
bool CFramePlankHandlerPlank::SetHeight(double height) {
  const double before = GetHeight();
  const bool kept = Placement().SetHeight(height);
  if (std::fabs(GetHeight() - before) >= kWriteTolerance) RefitLengthwiseProfiles(*this);
  return kept;
}

std::string CFramePlankHandlerPlank::GetMatId() { return Text(GetParams(), "iMatId"); }

bool CFramePlankHandlerPlank::GetMatIdBase(std::string& id) {
  id = Text(GetParams(), "iMatIdBase");
  if (!id.empty()) return true;
  id = GetMatId();
  return false;
}

void CFramePlankHandlerPlank::SetMatId(const char* base, const char* variant) {
  kl::CParamHandler& p = GetParams();
  const bool hasVariant = variant != nullptr && *variant != '\0';
  p.SetStrIfChanged("iMatIdBase", hasVariant ? base : "");
  p.SetStrIfChanged("iMatId", hasVariant ? variant : base);
}

void CFramePlankHandlerPlank::SetProfBlock(double block, double y1, double y2) {
  kl::CParamHandler& p = GetParams();
  p.SetNumIfChanged("iProfBlock", block);
  p.SetNumIfChanged("iProfY1", y1);
  p.SetNumIfChanged("iProfY2", y2);
}

bool CFramePlankHandlerPlank::IsShownOnFloor(Int16 floor) {
  kl::CParamHandler& p = GetParams();
  double shown = 1;
  if (p.GetNum("iShowIn2D", shown) && shown == 0) return false;
  const HostObjectPart& o = Elem().object;
  const int home = Elem().header.floorInd;
  if (floor == home) return true;
  if (floor > home && o.showAllAbove == 0 && floor - home > o.showFloorsAbove) return false;
  if (floor < home && o.showAllBelow == 0 && home - floor > o.showFloorsBelow) return false;
  if (p.FindParam("iShow2dStrList") == nullptr) return true;
  const std::string list = Text(p, "iShow2dStrList");
  if (list == "*") return true;
  const char* s = list.c_str();
  while (*s != '\0') {
    char* end = nullptr;
    const long value = std::strtol(s, &end, 10);
    if (end != s && value == floor) return true;
    const char* comma = std::strchr(s, ',');
    if (comma == nullptr) break;
    s = comma + 1;
  }
  return false;
}

void CFramePlankHandlerPlank::CopyIdSettingsFrom(CFramePlankHandlerPlank& other) {
  kl::CParamHandler& p = GetParams();
  for (const char* name : kIdSettings) p.Copy(name, other.GetParams(), true);
  TakeElemField(*this, Elem().header.floorInd, other.Elem().header.floorInd);
  TakeElemField(*this, Elem().header.groupGuid, other.Elem().header.groupGuid);
  TakeElemField(*this, Elem().object.pen, other.Elem().object.pen);
  TakeElemField(*this, Elem().object.ltypeInd, other.Elem().object.ltypeInd);
  kl::CParamArrayRef mine, theirs;
  if (p.GetArrayParam("iProjTbl", mine) && other.GetParams().GetArrayParam("iProjTbl", theirs)) {
    // Columns 7 and 8 of the row; column 9 the projection scale, 1 for timber planks.
    mine.SetNumIfChanged(0, 6, theirs.GetNum(0, 6));
    mine.SetNumIfChanged(0, 7, theirs.GetNum(0, 7));
    mine.SetNumIfChanged(0, 8, 1.0);
  }
}

void CFramePlankHandlerPlank::InitNewPlank(Int16 floor, Int32 layer, const CFrameMaterial* material) {
  const Int32 libInd = CheckLibPartLoadedX(TimberPlankGuid());
  // A plank made from anything but the object tool's defaults would differ from
  // the user's settings in ways no later step repairs: a refusal ends the command.
  GSErrCode err = NoError;
  HostElementRecord record = kl::NewObjectFromDefaults(libInd, &err);
  if (err != NoError) kl::ThrowAcadException(err, "CFramePlankHandlerPlank::InitNewPlank: object defaults");
  record.header.floorInd = floor;
  record.header.layer = layer;
  record.object.useOwnPen = 1;
  record.object.useOwnLtype = 1;
  record.object.useOwnMat = 1;
  record.object.fixedSize = 1;
  record.object.sizeFlag = 1;

  kl::CParamHandler source;
  if (HasParams()) {
    if (!source.OpenCopyOf(GetParams(), libInd))
      kl::ThrowAcadException(source.GetErrCode(), "Libpart not found");
  } else if (!source.OpenLibPart(libInd)) {
    kl::ThrowAcadException(source.GetErrCode(), "Libpart not found");
  }
  if (source.OpenedKind() == kl::CParamHandler::OnLibPart) {
    record.object.xRatio = source.SizeA();
    record.object.yRatio = source.SizeB();
  }
  OpenElem(&record, &source.Memo());

  kl::CParamHandler& p = GetParams();
  for (const char* name : {"iBegX", "iBegY", "iBegZ", "iEndX", "iEndY", "iEndZ", "iTiltAngle", "iRotAngle",
                           "iProjDelRelated", "iIsProjOnly", "iElemLocked"})
    p.SetNum(name, 0);
  p.SetNum("iShowIn2D", 1);
  kl::CParamArrayRef table;
  if (p.GetArrayParam("iMc", table) && table.Resize(1)) table.ClearNums();
  if (p.GetArrayParam("iMcStr", table) && table.Resize(1)) table.SetStrAnsi(0, 0, "");
  p.SetStr("iMatIdBase", "");
  if (material != nullptr) material->ApplyToPlank(*this);

  kl::CAcadXmlToElem defaults;
  defaults.Init(&Elem(), &p);
  int source1 = 0, source2 = 0;
  const XMLItem common = Blocks().GetSetting("plankdefaults", false, nullptr, &source1);
  if (!common.IsEmpty()) defaults.ParseChildren(common, false);
  const std::string id = GetMatId();
  const XMLItem own = Blocks().GetSetting("plankdefaults", false, id.c_str(), &source2);
  if (source2 == 2 && !own.IsEmpty()) defaults.ParseChildren(own, false);
  defaults.Finish();
}

namespace {

// What a change from one material to another implies: the parameters in which new
// planks of the two materials differ and the attribute fields of both new planks.
// The comparison needs a scratch plank of each material, so each step is kept while
// both materials (and with them the materials file they came from) and the library
// part stay the same. Only names and fields are kept: the scratch planks' parameters
// live in the host's memory, which a command gives back before it ends.
struct CMaterialStep {
  std::weak_ptr<const CFrameMaterial> from, to;
  bool fromNone = false;
  Int32 libInd = 0;
  std::vector<std::string> differing;
  HostObjectPart fromObject{};
  HostObjectPart toObject{};

  bool Matches(const CFrameMaterialRef& present, const CFrameMaterialRef& next, Int32 part) const {
    if (libInd != part || to.expired() || to.lock() != next) return false;
    if (!present) return fromNone;
    return !fromNone && !from.expired() && from.lock() == present;
  }
};

constexpr std::size_t kMaterialSteps = 16;

// The steps met so far, kept while the program runs: the library part they were
// found with is the host's.
struct SMaterialStepsEntry {
  std::vector<std::unique_ptr<CMaterialStep>> steps;
};

// The step from the present material to the next one; `after` becomes a new plank
// of the next material, whose parameters the step's differing ones are taken from.
const CMaterialStep& MaterialStep(const CFrameMaterialRef& present, const CFrameMaterialRef& next,
                                  CFramePlankHandlerPlank& after) {
  std::vector<std::unique_ptr<CMaterialStep>>& steps = Program().Get<SMaterialStepsEntry>().steps;
  const Int32 part = CheckLibPartLoadedX(TimberPlankGuid());
  after.InitNewPlank(0, 1, next.get());
  for (const std::unique_ptr<CMaterialStep>& s : steps)
    if (s->Matches(present, next, part)) return *s;
  auto step = std::make_unique<CMaterialStep>();
  CFramePlankHandlerPlank before;
  before.InitNewPlank(0, 1, present.get());
  before.GetParams().CompareParams(after.GetParams(), kMaterialSkip, &step->differing);
  step->from = present;
  step->fromNone = !present;
  step->to = next;
  step->libInd = part;
  step->fromObject = before.Elem().object;
  step->toObject = after.Elem().object;
  if (steps.size() >= kMaterialSteps) steps.erase(steps.begin());
  steps.push_back(std::move(step));
  return *steps.back();
}

}  // namespace

// The parameters a material implies are those in which a new plank of the old
// material and one of the new material differ; only those are taken over.
void CFramePlankHandlerPlank::SetMaterial(const char* id, const char* variant) {
  CFrameMaterialRef next = Blocks().FindMaterial(id);
  if (!next) return;
  std::string presentId;
  GetMatIdBase(presentId);
  CFramePlankHandlerPlank after;
  const CMaterialStep& step = MaterialStep(Blocks().FindMaterial(presentId.c_str()), next, after);

  next->ApplyToPlank(*this);
  const bool sameAsBase = variant != nullptr && strcasecmp(variant, id) == 0;
  SetMatId(next->id.c_str(), sameAsBase ? nullptr : variant);
  kl::CParamHandler& p = GetParams();
  for (const std::string& name : step.differing) {
    if (p.FindParam(name.c_str()) == nullptr || after.GetParams().FindParam(name.c_str()) == nullptr) continue;
    if (!p.Copy(name.c_str(), after.GetParams(), true))
      kl::ThrowAcadExceptionGuid(p.GetErrCode() != NoError ? p.GetErrCode() : APIERR_GENERAL, Guid(),
                                 "the material's parameter %s cannot be set", name.c_str());
  }
  HostObjectPart& mine = Elem().object;
  const HostObjectPart &from = step.fromObject, &to = step.toObject;
  if (from.pen != to.pen) TakeElemField(*this, mine.pen, to.pen);
  if (from.mat != to.mat) TakeElemField(*this, mine.mat, to.mat);
  if (from.ltypeInd != to.ltypeInd) TakeElemField(*this, mine.ltypeInd, to.ltypeInd);
  if (from.cutFill != to.cutFill) TakeElemField(*this, mine.cutFill, to.cutFill);
  if (from.cutFillPen != to.cutFillPen) TakeElemField(*this, mine.cutFillPen, to.cutFillPen);
  if (from.cutFillBgPen != to.cutFillBgPen) TakeElemField(*this, mine.cutFillBgPen, to.cutFillBgPen);
  if (from.cutLinePen != to.cutLinePen) TakeElemField(*this, mine.cutLinePen, to.cutLinePen);
  SetProfBlock(0, 0, 0);
}

void CFramePlankHandlerPlank::SetMaterialAll(const char* id, const char* variant) {
  SetMaterial(id, variant);
  for (const auto& entry : GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type != kRelProjCopy && r.type != kRelDrawingCopy) continue;
    if (auto* copy = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(r.guid, true))) {
      copy->SetMaterial(id, variant);
      continue;
    }
    // The copy keeps its old material: the user is told which one.
    Settings().LogF(&Guid(), "Material not set on the projection copy %s: it cannot be opened as a plank",
                    GS::Guid(r.guid).ToString().c_str());
  }
}

const char* const* CFramePlankHandlerPlank::GetCopyIgnoredParams(HostElementMask* mask) {
  if (mask != nullptr) mask->object.useOwnMat = 0xFF;
  return kCopyIgnored;
}

// --- comparisons ----------------------------------------------------------------------------------

bool CFramePlankHandlerPlank::LastDifferenceInMachinings() { return g_mcDifference; }

namespace {

// The last part of ComparePlankParams: the planks differ, if at all, in their
// machinings.
int CompareMachinings(kl::CParamHandler& a, kl::CParamHandler& b) {
  g_mcDifference = true;
  if (int c = kl::CompareArrayParam("iMc", a, b, false, kMcIdColumns)) return Sign(c);
  for (const char* name : kPieceArrays)
    if (int c = kl::CompareArrayParam(name, a, b, false, 0)) return Sign(c);
  return 0;
}

// An array parameter as kl::CompareArrayParam (rows in order) reads it: its kind,
// its dimensions and where its stored data lies in the key's buffer; absent when the
// plank has no such array. kl::CompareArrayData reads its cells from those bytes.
struct CArrayCells {
  Int32 typeID = 0, dim1 = 0, dim2 = 0;
  UInt32 at = 0;     // the first unit in the buffer
  UInt32 bytes = 0;  // the stored data's size
  bool present = false;
};

// A text read from a parameter: where its units lie in the key's buffer.
struct CTextRef {
  UInt32 at = 0;
  UInt16 units = 0;  // a text parameter holds at most 256
  bool present = false;
};

}  // namespace

// What ComparePlankParams compares of one plank, in two blocks: the key (under 300
// bytes) and one buffer holding its texts and its arrays' stored data, so holding
// the keys of a large layer over its grouping costs two allocations and a few cache
// lines per plank. A text or number the plank lacks is left out of the comparison,
// as when it is read.
struct CFramePlankHandlerPlank::CPieceKey {
  CFramePlankSizes sizes;
  double projOnly = 0;
  CTextRef texts[std::size(kPieceTexts)];
  double numbers[std::size(kPieceNumbers)] = {};
  bool hasNumber[std::size(kPieceNumbers)] = {};
  double width = 0, height = 0;
  CArrayCells machinings;  // iMc
  CArrayCells arrays[std::size(kPieceArrays)];
  std::vector<char16_t> buffer;

  std::u16string_view Text(const CTextRef& ref) const { return {buffer.data() + ref.at, ref.units}; }
  // kl::CompareArrayParam(name, a, b, false, mask) on arrays read before.
  static int CompareArrays(const CPieceKey& ka, const CArrayCells& a, const CPieceKey& kb, const CArrayCells& b,
                           UInt32 mask) {
    if (!a.present || !b.present) return 0;
    return kl::CompareArrayData(ka.Data(a), kb.Data(b), mask);
  }
  kl::ArrayData Data(const CArrayCells& a) const {
    return {a.typeID, a.dim1, a.dim2, buffer.data() + a.at, a.bytes};
  }
};

namespace {

std::size_t UnitsFor(std::size_t bytes) { return (bytes + sizeof(char16_t) - 1) / sizeof(char16_t); }

// The array's kind and dimensions; its data's size (none without data).
const HostAddParType* FindArray(kl::CParamHandler& p, const char* name, CArrayCells& cells) {
  const HostAddParType* r = p.FindParam(name);
  if (r == nullptr || r->typeMod != HostParType::ArrayKind) return nullptr;
  cells.present = true;
  cells.typeID = r->typeID;
  cells.dim1 = r->dim1;
  cells.dim2 = r->dim2;
  cells.bytes = r->value.array != nullptr ? UInt32(BMGetHandleSize(r->value.array)) : 0;
  return r;
}

}  // namespace

std::unique_ptr<CFramePlankHandlerPlank::CPieceKey> CFramePlankHandlerPlank::ReadPieceKey() {
  auto key = std::make_unique<CPieceKey>();
  key->sizes = ReadPlankSizes(*this);
  kl::CParamHandler& p = GetParams();
  key->projOnly = NumOr(p, "iIsProjOnly", 0);
  // The texts are taken as they are read (reading one may copy the parameter list);
  // the arrays are found last and copied as found, so the buffer is allocated once.
  std::u16string texts;
  for (std::size_t i = 0; i < std::size(kPieceTexts); ++i)
    if (const GS::UniChar* text = p.StrValueW(kPieceTexts[i])) {
      CTextRef& ref = key->texts[i];
      ref.present = true;
      ref.at = UInt32(texts.size());
      texts += reinterpret_cast<const char16_t*>(text);
      ref.units = UInt16(texts.size() - ref.at);
    }
  for (std::size_t i = 0; i < std::size(kPieceNumbers); ++i) {
    double value = 0;
    if (!p.GetNum(kPieceNumbers[i], value)) continue;
    key->numbers[i] = value;
    key->hasNumber[i] = true;
  }
  key->width = GetWidth();
  key->height = GetHeight();
  CArrayCells* cells[1 + std::size(kPieceArrays)] = {&key->machinings};
  const char* names[1 + std::size(kPieceArrays)] = {"iMc"};
  for (std::size_t i = 0; i < std::size(kPieceArrays); ++i) {
    cells[1 + i] = &key->arrays[i];
    names[1 + i] = kPieceArrays[i];
  }
  const HostAddParType* arrays[std::size(cells)] = {};
  std::size_t units = texts.size();
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    arrays[i] = FindArray(p, names[i], *cells[i]);
    units += UnitsFor(cells[i]->bytes);
  }
  key->buffer.resize(units);
  std::copy(texts.begin(), texts.end(), key->buffer.begin());
  std::size_t at = texts.size();
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    CArrayCells& c = *cells[i];
    c.at = UInt32(at);
    if (c.bytes > 0) std::memcpy(key->buffer.data() + at, *arrays[i]->value.array, c.bytes);
    at += UnitsFor(c.bytes);
  }
  return key;
}

void CFramePlankHandlerPlank::HoldCompareData(bool hold) {
  if (!hold) {
    pieceKey_.reset();
    return;
  }
  // The machinings a comparison would save first are saved before the key is read.
  SaveMcList();
  pieceKey_ = ReadPieceKey();
}

bool CFramePlankHandlerPlank::ReadCompareBytes(std::string& bytes, bool& pure) {
  std::unique_ptr<CPieceKey> read;
  if (pieceKey_ == nullptr) SaveMcList();
  const CPieceKey& key = pieceKey_ != nullptr ? *pieceKey_ : *(read = ReadPieceKey());
  // A size that is not a number compares unequal to itself: no bytes can stand for it.
  for (double size : {key.sizes.length, key.sizes.width, key.sizes.height})
    if (!std::isfinite(size)) return false;
  const auto append = [&bytes](const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
  };
  append(&key.sizes, sizeof key.sizes);
  append(&key.projOnly, sizeof key.projOnly);
  for (const CTextRef& ref : key.texts) {
    bytes += ref.present ? 'T' : '-';
    if (!ref.present) continue;
    const std::u16string_view text = key.Text(ref);
    append(&ref.units, sizeof ref.units);
    append(text.data(), text.size() * sizeof(char16_t));
  }
  for (std::size_t i = 0; i < std::size(kPieceNumbers); ++i) {
    bytes += key.hasNumber[i] ? 'N' : '-';
    if (key.hasNumber[i]) append(&key.numbers[i], sizeof(double));
  }
  append(&key.width, sizeof key.width);
  append(&key.height, sizeof key.height);
  // The arrays' cells are compared as texts or numbers by the first plank's kind:
  // bytes alone tell the answer only while both planks' arrays have the same kinds.
  pure = CompareMode() == 0;
  const auto array = [&](const CArrayCells& cells, UInt32 mask, bool texts) {
    bytes += cells.present ? 'A' : '-';
    if (!cells.present) return;
    kl::AppendArrayCompareBytes(key.Data(cells), mask, bytes);
    pure = pure && (cells.typeID == HostParType::CString) == texts;
  };
  array(key.machinings, kMcIdColumns, false);
  for (std::size_t i = 0; i < std::size(kPieceArrays); ++i) array(key.arrays[i], 0, kPieceArrayTexts[i]);
  return true;
}

int CFramePlankHandlerPlank::ComparePlankParams(IFramePlankHandler& otherHandler) {
  g_mcDifference = false;
  auto* other = dynamic_cast<CFramePlankHandlerPlank*>(&otherHandler);
  if (other == nullptr) return 0;
  kl::CParamHandler& a = GetParams();
  kl::CParamHandler& b = other->GetParams();
  if (pieceKey_ != nullptr || other->pieceKey_ != nullptr) {
    // The same comparison on the values read once (a plank not held, such as a
    // turned scratch copy, is read now).
    std::unique_ptr<CPieceKey> readA, readB;
    const CPieceKey& ka = pieceKey_ != nullptr ? *pieceKey_ : *(readA = ReadPieceKey());
    const CPieceKey& kb = other->pieceKey_ != nullptr ? *other->pieceKey_ : *(readB = other->ReadPieceKey());
    if (int c = ComparePlankSizes(ka.sizes, kb.sizes, kPieceTolerance)) return c;
    const bool sameKindOfCopy = ka.projOnly == kb.projOnly;
    for (std::size_t i = 0; i < std::size(kPieceTexts); ++i) {
      if (!sameKindOfCopy && std::strcmp(kPieceTexts[i], "iUsageId") == 0) continue;
      if (!ka.texts[i].present || !kb.texts[i].present) continue;
      if (int c = ka.Text(ka.texts[i]).compare(kb.Text(kb.texts[i]))) return c < 0 ? -1 : 1;
    }
    for (std::size_t i = 0; i < std::size(kPieceNumbers); ++i) {
      if (!ka.hasNumber[i] || !kb.hasNumber[i]) continue;
      if (int c = CompareNumbers(ka.numbers[i], kb.numbers[i])) return c;
    }
    if (int c = CompareNumbers(ka.width, kb.width)) return c;
    if (int c = CompareNumbers(ka.height, kb.height)) return c;
    g_mcDifference = true;
    if (int c = CPieceKey::CompareArrays(ka, ka.machinings, kb, kb.machinings, kMcIdColumns)) return Sign(c);
    for (std::size_t i = 0; i < std::size(kPieceArrays); ++i)
      if (int c = CPieceKey::CompareArrays(ka, ka.arrays[i], kb, kb.arrays[i], 0)) return Sign(c);
    return 0;
  }
  if (int c = ComparePlankSizes(*this, *other, kPieceTolerance)) return c;
  const bool sameKindOfCopy = NumOr(a, "iIsProjOnly", 0) == NumOr(b, "iIsProjOnly", 0);
  for (const char* name : kPieceTexts) {
    if (!sameKindOfCopy && std::strcmp(name, "iUsageId") == 0) continue;
    const GS::UniChar* x = a.StrValueW(name);
    const GS::UniChar* y = b.StrValueW(name);
    if (x == nullptr || y == nullptr) continue;
    const std::u16string sx(reinterpret_cast<const char16_t*>(x)), sy(reinterpret_cast<const char16_t*>(y));
    if (int c = sx.compare(sy)) return c < 0 ? -1 : 1;
  }
  for (const char* name : kPieceNumbers) {
    double x = 0, y = 0;
    if (!a.GetNum(name, x) || !b.GetNum(name, y)) continue;
    if (int c = CompareNumbers(x, y)) return c;
  }
  if (int c = CompareNumbers(GetWidth(), other->GetWidth())) return c;
  if (int c = CompareNumbers(GetHeight(), other->GetHeight())) return c;
  return CompareMachinings(a, b);
}

// A piece that differs only in its machinings may be this piece turned round or
// mirrored, when no profile tells the faces apart.
int CFramePlankHandlerPlank::CompareSameKind(IFramePlankHandler* otherHandler, int mode) {
  if (otherHandler == nullptr) return 0;
  SaveMcList();
  otherHandler->SaveMcList();
  const int result = ComparePlankParams(*otherHandler);
  if (result == 0 || mode == 0 || !g_mcDifference) return result;
  auto* other = dynamic_cast<CFramePlankHandlerPlank*>(otherHandler);
  if (other == nullptr || GetMatId() != other->GetMatId()) return result;
  for (const char* name : kProfileArrays) {
    const Int32 mine = ValueCount(GetParams(), name), theirs = ValueCount(other->GetParams(), name);
    if (mine < 0 || theirs < 0 || mine > kNoProfileValues || theirs > kNoProfileValues) return result;
  }
  CFrameMcList machinings(other);
  other->GetMcTbl(machinings);
  if (!MachiningsAllowTurning(machinings, CFramePlankBody(other), mode)) return result;
  // An open plank is never a mirrored object: unmirroring it mirrors its section.
  auto mirror = [](CFramePlankHandlerPlank& h) { h.Unmirror(); };
  std::unique_ptr<CFramePlankHandlerPlank> turned = other->ScratchCopy();
  mirror(*turned);
  if (ComparePlankParams(*turned) == 0) return 0;
  turned->Reverse();
  turned->SaveMcList();
  if (ComparePlankParams(*turned) == 0) return 0;
  turned = other->ScratchCopy();
  turned->Reverse();
  if (ComparePlankParams(*turned) == 0) return 0;
  mirror(*turned);
  if (ComparePlankParams(*turned) == 0) return 0;
  g_mcDifference = true;
  return result;
}
