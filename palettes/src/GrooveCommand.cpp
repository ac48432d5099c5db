// The groove tool: the settings block "TBGR", the groove parameters it hands on,
// the I-beam split levels and the page's command.
#include "Palettes/GrooveCommand.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBox.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankProfile.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/AcadException.hpp"
#include "ToolCommand.hpp"

namespace {

constexpr Int32 kGrooveSettingsVersion = 0;
constexpr Int32 kStrJoints = 38;  // "Male joints %d, female joints %d"
constexpr UInt32 kCountSavesMessage = 1;
// Profile levels closer than this are one.
constexpr double kLevelTolerance = 0.0005;
// The plank list role of the tool's targets.
constexpr UInt32 kToolTargetRole = 0x1;

// The values are copied bytewise because an offset in the record need not be aligned for a double.
void PutDouble(unsigned char* at, double v) { std::memcpy(at, &v, sizeof v); }
double GetDouble(const unsigned char* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

// Builds the stored form of the settings, which FromBytes reads back with the same offsets. Bytes
// without a value stay zero through the initialisation of b. An offset changed here must change
// there too, or blocks already stored are misread.
std::array<unsigned char, CFrameGroToolSettings::kSize> CFrameGroToolSettings::ToBytes() const {
  std::array<unsigned char, kSize> b{};
  b[grorec::kByOversize] = byOversize ? 1 : 0;
  b[grorec::kSearch] = search ? 1 : 0;
  b[grorec::kForce90] = perpendicular ? 1 : 0;
  b[grorec::kAsymmetric] = separateRight ? 1 : 0;
  b[grorec::kTargetSide] = targetSurface;
  b[grorec::kGrooveType] = grooveType;
  PutDouble(&b[grorec::kTop], top);
  PutDouble(&b[grorec::kBottom], bottom);
  PutDouble(&b[grorec::kLeft], left);
  PutDouble(&b[grorec::kWidth], width);
  PutDouble(&b[grorec::kHeight], height);
  PutDouble(&b[grorec::kMoveZ], moveZ);
  PutDouble(&b[grorec::kMoveY], moveY);
  PutDouble(&b[grorec::kForcedDepth], depth);
  PutDouble(&b[grorec::kEndOversize], ends);
  // The result of Right() is written instead of the raw member, for the page as for the three
  // parts below.
  PutDouble(&b[grorec::kRight], Right());
  for (int i = 0; i < 3; ++i) {
    // One part holds four doubles at bytes 0, 8, 16 and 24 and its flag at byte 32, so
    // kIBeamPartSize must be at least 33.
    unsigned char* p = &b[kIBeamOffset + i * kIBeamPartSize];
    PutDouble(p, parts[i].top);
    PutDouble(p + 8, parts[i].bottom);
    PutDouble(p + 16, parts[i].left);
    PutDouble(p + 24, parts[i].Right());
    p[32] = parts[i].separateRight ? 1 : 0;
  }
  return b;
}

// Replaces each value with what the block holds. Null data gives zeros and cleared flags, a block
// shorter than kSize gives zeros for its lacking tail, and bytes beyond kSize are ignored.
void CFrameGroToolSettings::FromBytes(const void* data, std::size_t size) {
  std::array<unsigned char, kSize> b{};
  if (data != nullptr) std::memcpy(b.data(), data, std::min(size, kSize));
  byOversize = b[grorec::kByOversize] != 0;
  search = b[grorec::kSearch] != 0;
  perpendicular = b[grorec::kForce90] != 0;
  separateRight = b[grorec::kAsymmetric] != 0;
  targetSurface = b[grorec::kTargetSide];
  grooveType = b[grorec::kGrooveType];
  top = GetDouble(&b[grorec::kTop]);
  bottom = GetDouble(&b[grorec::kBottom]);
  left = GetDouble(&b[grorec::kLeft]);
  width = GetDouble(&b[grorec::kWidth]);
  height = GetDouble(&b[grorec::kHeight]);
  moveZ = GetDouble(&b[grorec::kMoveZ]);
  moveY = GetDouble(&b[grorec::kMoveY]);
  depth = GetDouble(&b[grorec::kForcedDepth]);
  ends = GetDouble(&b[grorec::kEndOversize]);
  right = GetDouble(&b[grorec::kRight]);
  for (int i = 0; i < 3; ++i) {
    const unsigned char* p = &b[kIBeamOffset + i * kIBeamPartSize];
    parts[i].top = GetDouble(p);
    parts[i].bottom = GetDouble(p + 8);
    parts[i].left = GetDouble(p + 16);
    parts[i].right = GetDouble(p + 24);
    parts[i].separateRight = p[32] != 0;
  }
}

// Without a stored block FromBytes gets null, so the result is all zeros and not the initial
// values of the struct.
CFrameGroToolSettings ReadGrooveToolSettings(const CFrameConfigStore& config) {
  CFrameGroToolSettings settings;
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kGrooveSettingsTag, &header, 1);
  settings.FromBytes(header != nullptr ? data : nullptr, header != nullptr ? header->length : 0);
  return settings;
}

void WriteGrooveToolSettings(CFrameConfigStore& config, const CFrameGroToolSettings& settings) {
  const auto bytes = settings.ToBytes();
  config.SetBlock(kGrooveSettingsTag, static_cast<Int32>(bytes.size()), kGrooveSettingsVersion, bytes.data(), 1);
}

// The page opens with surface and groove type at 0 on each refresh, whatever was stored; the other
// values come back as they were. Commands that need the stored choice must use
// ReadGrooveToolSettings.
CFrameGroToolSettings RefreshGroovePage(const CFrameConfigStore& config) {
  CFrameGroToolSettings settings = ReadGrooveToolSettings(config);
  settings.targetSurface = 0;
  settings.grooveType = 0;
  return settings;
}

// Turns the page's settings into the three inputs of GroovePlanksByOperators. The outputs params
// and searchOffsets are reset first, so nothing from an earlier use remains. The settings pass
// through their byte form, as SetFromTool reads the record and not the struct.
void GrooveParamsFromTool(const CFrameGroToolSettings& s, CFrameGrooveParams& params,
                          CFramePlankBodyOffsets& grooveOffsets, CFramePlankBodyOffsets& searchOffsets) {
  params = CFrameGrooveParams();
  const auto bytes = s.ToBytes();
  params.SetFromTool(bytes.data(), bytes.size(), grooveOffsets);
  // With forced dimensions the page's oversizes are not in force: the female
  // parts are searched without them.
  if (!s.byOversize) params.overtop = params.overbot = params.overleft = params.overright = 0;
  // Taken after the four oversizes may have been zeroed, so the order matters: earlier, forced
  // dimensions would still search with the page's oversizes.
  searchOffsets = CFramePlankBodyOffsets();
  params.GetOversizes(searchOffsets, s.search);
}

// Finds the four heights that bound bottom flange, web and top flange, or returns an empty list
// when the profile cannot be split that way. The input may be unsorted and hold duplicates: 0.2,
// 0, 0.01, 0.19, 0.01 gives 0, 0.01, 0.19, 0.2.
std::vector<double> IBeamSplitLevels(const std::vector<double>& profileYs) {
  std::vector<double> ys = profileYs;
  std::sort(ys.begin(), ys.end());
  std::vector<double> levels;
  // Each value is compared with the last level kept, not with its neighbour: of 0, 0.0004 and
  // 0.0008 the second is dropped and the third kept.
  for (double y : ys)
    if (levels.empty() || y - levels.back() >= kLevelTolerance) levels.push_back(y);
  // More than four levels come, for instance, from rounded corners between web and flange. The
  // inner levels nearest the middle then bound the web: 0, 0.01, 0.02, 0.18, 0.19, 0.2 has its
  // middle at 0.1 and becomes 0, 0.02, 0.18, 0.2.
  if (levels.size() > 4) {
    const double middle = levels.front() + (levels.back() - levels.front()) / 2;
    double below = levels.front(), above = levels.back();
    for (std::size_t i = 1; i + 1 < levels.size(); ++i) {
      if (levels[i] < middle) below = levels[i];
    }
    // Runs downwards from the last inner level, so the lowest one at or above the middle is the
    // last assigned. Without such a level above stays at the top, and the upper band has no
    // height.
    for (std::size_t i = levels.size() - 1; i-- > 1;) {
      if (levels[i] >= middle) above = levels[i];
    }
    levels = {levels.front(), below, above, levels.back()};
  }
  // A rectangle, with two levels, ends here with an empty list, which SplitIBeamTargets takes as
  // "leave the plank whole".
  if (levels.size() != 4) levels.clear();
  return levels;
}

// Runs the grooving as one tool command on planks the caller has collected. The settings are
// stored as part of it.
GSErrCode GrooveToolDo(const CFrameServices& services, const CFrameGroToolSettings& settings, CFramePlankList& planks,
                       std::string* status, bool silent) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  // Declared outside the lambda, because the joint counts gathered during the run are needed for
  // the status text afterwards.
  CFrameGrooveParams params;
  const GSErrCode err = tools::RunToolCommand(env, false, silent, [&](std::vector<API_Guid>&) {
    WriteGrooveToolSettings(ctx.Config(), settings);
    CFramePlankBodyOffsets grooveOffsets, searchOffsets;
    GrooveParamsFromTool(settings, params, grooveOffsets, searchOffsets);
    GroovePlanksByOperators(planks, params, grooveOffsets, searchOffsets);
    planks.CountSaves(kCountSavesMessage);
  });
  if (err == NoError && status != nullptr) *status = ctx.Format(kStrJoints, params.balkJoints, params.pieces);
  return err;
}

namespace {

// The profile's vertex y values, up to the polygon's end.
std::vector<double> ProfileYs(const CklgeoPoly& profile) {
  std::vector<double> ys;
  for (const CklgeoVertex& v : profile.vertices) {
    // The sentinel marks the end of the first outline; vertices from there on, such as those of
    // holes, give no level.
    if ((v.status & PGEdgeSentinel) != 0) break;
    ys.push_back(v.y);
  }
  return ys;
}

// The bounds of the profile between two levels; false when nothing of it lies there.
bool BandBounds(const CklgeoPoly& profile, const KlgeoBox& bounds, double lower, double upper, KlgeoBox& band) {
  CklgeoPoly rect;
  // The cutting rectangle is one unit wider than the profile on both sides, so only the two levels
  // cut it and its sides never touch the outline.
  if (!rect.SetRect(bounds.xMin - 1, lower, bounds.xMax + 1, upper)) return false;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  if (!CklgeoPoly::Intersection(profile, rect, pieces, error, nullptr, true) || pieces.empty()) return false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    KlgeoBox b;
    pieces[i].GetVertexBounds(b);
    // The first piece sets the box outright, so what the caller's box held before does not matter;
    // later pieces widen it.
    if (i == 0) {
      band = b;
    } else {
      band.xMin = std::min(band.xMin, b.xMin);
      band.yMin = std::min(band.yMin, b.yMin);
      band.xMax = std::max(band.xMax, b.xMax);
      band.yMax = std::max(band.yMax, b.yMax);
    }
  }
  // Pieces that meet the band only along a line or in a point have no area and count as nothing.
  return band.xMax - band.xMin > 0 && band.yMax - band.yMin > 0;
}

// A plank along the target's axis over one band of its profile, grown by the
// part's oversizes; registered unsaved. Null (nothing left registered) when its
// width or height cannot be set.
IFramePlankHandler* MakeIBeamPart(CFramePlankHandlerPlank& target, const KlgeoBox& band, const CFrameIBeamOversizes& o,
                                  CFrameContainerBase& container) {
  CFramePlankFrame f;
  target.GetBottomLine3D(f);
  std::unique_ptr<CFramePlankHandlerPlank> made = target.Duplicate(0);
  // Set before the handler is registered, so it is never in the container without the mark that
  // keeps it from being saved.
  made->flags |= kElemFlagNeverSave;
  auto& part = static_cast<CFramePlankHandlerPlank&>(container.Add(std::move(made)));
  // With a band of x -0.05 to 0.05 and y 0.19 to 0.2 and oversizes top 0.002, bottom 0, left 0.003
  // and right 0.001, height is 0.012, width 0.104, across 0.001 and up 0.19. The part then covers
  // -0.051 to 0.053 across the axis, so left grows towards positive Y of the frame.
  const double height = band.yMax - band.yMin + o.bottom + o.top;
  const double width = band.xMax - band.xMin + o.left + o.Right();
  const double across = (band.xMin + band.xMax) / 2 + (o.left - o.Right()) / 2;
  const double up = band.yMin - o.bottom;
  const FrameVec shift = f.Y * across + f.Z * up;
  part.SetBegEnd(f.S + shift, f.E + shift, f.Z, false);
  // The result is kept and tested after SetHeight, so both sizes are tried even when the width is
  // refused.
  const bool sized = part.SetWidth(width);
  if (!part.SetHeight(height) || !sized) {
    // The container owns the part since Add, so giving it up means deleting it there.
    container.Delete(&part);
    return nullptr;
  }
  return &part;
}

}  // namespace

// Fills out with the planks to groove: a splittable target is replaced by up to three parts,
// anything else is passed on with its own flags. The handlers made on the way stay registered in
// the container, and the caller has to drop them; made, when given, lists them.
void SplitIBeamTargets(const CFramePlankList& in, CFramePlankList& out, const CFrameIBeamOversizes parts[3],
                       std::vector<IFramePlankHandler*>* made) {
  CFrameContainerBase& container = in.Container();
  const auto note = [made](IFramePlankHandler* h) {
    if (made != nullptr) made->push_back(h);
  };
  for (const CFramePlankList::Entry& entry : in.Entries()) {
    IFramePlankHandler* plank = entry.plank;
    if (plank->kindMask == kElemKindHost) {
      // A column-like host element: a temporary plank of its geometry, if it has a profile.
      std::unique_ptr<CFramePlankHandlerPlank> temp = ConvertHostElemToPlank(plank->Elem(), 0, nullptr, 0, false);
      CklgeoPoly profile;
      // When the conversion fails or there is no profile, plank still points to the host element,
      // which then goes on unsplit.
      if (temp != nullptr && GetMatProfile(*temp, profile)) {
        temp->flags |= kElemFlagNeverSave;
        plank = &container.Add(std::move(temp)).ToPlankX();
        note(plank);
      }
    }
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
    CklgeoPoly profile;
    std::vector<double> levels;
    // Only entries with the target role are split; a plank present purely as operator keeps its
    // full body.
    if ((entry.flags & kToolTargetRole) != 0 && timber != nullptr && (plank->kindMask & kElemKindPlank) != 0 &&
        GetMatProfile(*timber, profile))
      levels = IBeamSplitLevels(ProfileYs(profile));
    if (levels.empty()) {
      out.Add(*plank, entry.flags);
      continue;
    }
    KlgeoBox bounds;
    profile.GetVertexBounds(bounds);
    // From the lowest band: bottom flange, web, top flange.
    const int partOf[3] = {CFrameGroToolSettings::kBottomPart, CFrameGroToolSettings::kMiddlePart,
                           CFrameGroToolSettings::kTopPart};
    bool any = false;
    for (int b = 0; b < 3; ++b) {
      KlgeoBox band;
      // A band without area is skipped, and the others still become parts.
      if (!BandBounds(profile, bounds, levels[std::size_t(b)], levels[std::size_t(b) + 1], band)) continue;
      IFramePlankHandler* part = MakeIBeamPart(*timber, band, parts[partOf[b]], container);
      if (part == nullptr) continue;
      note(part);
      out.Add(*part, entry.flags);
      any = true;
    }
    // If no band gave a part, the whole plank is used, so the target is not lost from the run.
    if (!any) out.Add(*plank, entry.flags);
  }
}

// Works like GrooveToolDo, but grooves temporary parts that stand for the flanges and web of each
// target, each with its own oversizes from settings.parts.
GSErrCode GrooveToolDoIBeam(const CFrameServices& services, const CFrameGroToolSettings& settings,
                            CFramePlankList& planks, std::string* status, bool silent) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  CFrameContainerBase& container = ctx.Container();
  CFrameGrooveParams params;
  const GSErrCode err = tools::RunToolCommand(env, false, silent, [&](std::vector<API_Guid>&) {
    // The parts, the temporary planks and what the grooving split off them are
    // unsaved handlers registered from here on: dropped before the environment
    // closes, whichever way the work ends.
    const std::size_t mark = container.Count();
    // The destructor does the dropping, so it also happens when the work below throws.
    struct DropParts {
      CFrameContainerBase& container;
      std::size_t mark;
      ~DropParts() {
        // The handlers are gathered first and deleted afterwards, so the index loop does not run
        // over a container that is shrinking.
        std::vector<CFrameElemBase*> drop;
        for (std::size_t i = mark; i < container.Count(); ++i) {
          CFrameElemBase* h = container.At(i);
          // Both tests are needed: a handler registered after the mark may belong to a real
          // element, and that one has a guid and must stay.
          if ((h->flags & kElemFlagNeverSave) != 0 && IsNullGuid(h->Guid())) drop.push_back(h);
        }
        for (CFrameElemBase* h : drop) container.Delete(h);
      }
    } dropParts{container, mark};
    WriteGrooveToolSettings(ctx.Config(), settings);
    // Declared after dropParts and therefore destroyed before it, so the list is gone by the time
    // its handlers are deleted.
    CFramePlankList split(container);
    SplitIBeamTargets(planks, split, settings.parts);
    CFramePlankBodyOffsets grooveOffsets, searchOffsets;
    GrooveParamsFromTool(settings, params, grooveOffsets, searchOffsets);
    GroovePlanksByOperators(split, params, grooveOffsets, searchOffsets);
    split.CountSaves(kCountSavesMessage);
  });
  if (err == NoError && status != nullptr) *status = ctx.Format(kStrJoints, params.balkJoints, params.pieces);
  return err;
}
