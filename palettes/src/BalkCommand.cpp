// The balk joint tool: the settings block "TBBA", the item states, the groove
// parameters it hands on and the page's command.
#include "Palettes/BalkCommand.hpp"

#include <cstring>
#include <memory>

#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "ToolCommand.hpp"

namespace {

// Turns the values of the balk page into a fixed-offset settings record and back, and into the
// groove parameters that drive the joint command. BalkToolBytes and ShowRecord are the two
// directions of one layout, so an offset changed in one must change in the other. BalkToolDo fills
// the parameters, stores the page, then derives the oversizes and grooves the planks, all inside
// one tool command.
constexpr Int32 kBalkSettingsVersion = 0;
constexpr Int32 kStrJoints = 38;  // "Male joints %d, female joints %d"
constexpr UInt32 kCountSavesMessage = 1;

void PutDouble(unsigned char* at, double v) { std::memcpy(at, &v, sizeof v); }
double GetDouble(const unsigned char* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The page's values of a record laid out as the block.
void ShowRecord(CFrameBalkToolPage& page, const unsigned char* b) {
  // The record is a plain byte buffer, so values are copied out with memcpy instead of read
  // through a cast pointer, which could be misaligned.
  Int32 kind;
  std::memcpy(&kind, b, sizeof kind);
  page.typeEntry = kind == 1 || kind == 2 ? kind : 1;
  page.cutTop = GetDouble(b + 16);
  page.cutBottom = GetDouble(b + 24);
  page.cutSides = GetDouble(b + 32);
  page.oversizeTop = GetDouble(b + 40);
  page.oversizeBottom = GetDouble(b + 48);
  page.oversizeSides = GetDouble(b + 56);
  page.oversizeLength = GetDouble(b + 72);
  page.depth = GetDouble(b + 88);
  page.materialDefaults = b[81] != 0;
  page.search = b[82] != 0;
}

}  // namespace

std::array<unsigned char, kBalkSettingsSize> BalkToolBytes(const CFrameBalkToolPage& page) {
  // Zero-filled so that the bytes no field covers, such as 4 to 15 and 64 to 71, are stored as
  // zero.
  std::array<unsigned char, kBalkSettingsSize> b{};
  const Int32 kind = page.typeEntry == 2 ? 2 : 1;
  std::memcpy(b.data(), &kind, sizeof kind);
  PutDouble(&b[16], page.cutTop);
  PutDouble(&b[24], page.cutBottom);
  PutDouble(&b[32], page.cutSides);
  PutDouble(&b[40], page.oversizeTop);
  PutDouble(&b[48], page.oversizeBottom);
  PutDouble(&b[56], page.oversizeSides);
  PutDouble(&b[72], page.oversizeLength);
  b[81] = page.materialDefaults ? 1 : 0;
  b[82] = page.search ? 1 : 0;
  PutDouble(&b[88], page.depth);
  // The side oversize is stored twice, at 56 and here at 104; ShowRecord reads back the one at 56.
  PutDouble(&b[104], page.oversizeSides);
  return b;
}

CFrameBalkToolPage RefreshBalkPage(const CFrameConfigStore& config) {
  CFrameBalkToolPage page;
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kBalkSettingsTag, &header, 1);
  // A missing or shorter record leaves the page at its defaults; a longer one is accepted and its
  // tail ignored.
  if (data != nullptr && header != nullptr && header->length >= kBalkSettingsSize)
    ShowRecord(page, static_cast<const unsigned char*>(data));
  return page;
}

void WriteBalkToolSettings(CFrameConfigStore& config, const CFrameBalkToolPage& page) {
  const auto bytes = BalkToolBytes(page);
  config.SetBlock(kBalkSettingsTag, static_cast<Int32>(bytes.size()), kBalkSettingsVersion, bytes.data(), 1);
}

CFrameBalkItemStates BalkItemStates(const CFrameBalkToolPage& page) {
  CFrameBalkItemStates states;
  // Material defaults take precedence over the joint type: they switch off both groups, while type
  // 2 alone switches off just the cut fields.
  if (page.materialDefaults) {
    states.cutFields = states.oversizeFields = false;
  } else if (page.typeEntry == 2) {
    states.cutFields = false;
  }
  return states;
}

void BalkParamsFromPage(const CFrameBalkToolPage& page, CFrameGrooveParams& params) {
  // Starting from fresh parameters clears what an earlier call left behind in the caller's object.
  params = CFrameGrooveParams();
  params.kind = page.typeEntry == 2 ? 2 : 1;
  params.bordertop = page.cutTop;
  params.borderbot = page.cutBottom;
  params.borderside = page.cutSides;
  params.overtop = page.oversizeTop;
  params.overbot = page.oversizeBottom;
  params.overleft = page.oversizeSides;
  params.overright = page.oversizeSides;
  params.overlen = 0;
  params.overlen2 = page.oversizeLength;
  params.search = page.search ? 1 : 0;
  params.forcedDepth = page.depth;
}

bool ApplyBalkMaterialDefaults(CFrameBalkToolPage& page, const char* materialId) {
  const XMLItem node = Blocks().GetSetting(page.typeEntry == 2 ? "balkcut" : "balkborder", false, materialId, nullptr);
  // Returning before any assignment keeps the page as it was when the material has no such
  // setting.
  if (node.IsEmpty()) return false;
  CFrameGrooveParams params;
  params.ReadXml(node);
  const Int32 entry = page.typeEntry == 2 ? 2 : 1;
  page.cutTop = params.bordertop;
  page.cutBottom = params.borderbot;
  page.cutSides = params.borderside;
  page.oversizeTop = params.overtop;
  page.oversizeBottom = params.overbot;
  // The page holds one value for both sides, taken from overleft; BalkParamsFromPage later gives
  // it to overleft and overright alike.
  page.oversizeSides = params.overleft;
  page.oversizeLength = params.overlen2;
  page.search = params.search != 0;
  page.depth = params.forcedDepth;
  page.materialDefaults = true;
  page.typeEntry = entry;
  return true;
}

GSErrCode BalkToolDo(const CFrameServices& services, const CFrameBalkToolPage& page, CFramePlankList& planks,
                     std::string* status, bool silent) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  // Declared outside the work because the status text reads its joint and piece counts once the
  // command has ended.
  CFrameGrooveParams params;
  const GSErrCode err = tools::RunToolCommand(env, false, silent, [&](std::vector<API_Guid>&) {
    BalkParamsFromPage(page, params);
    WriteBalkToolSettings(ctx.Config(), page);
    CFramePlankBodyOffsets grooveOffsets, searchOffsets;
    params.GetOversizes(grooveOffsets, true);
    params.GetOversizes(searchOffsets, page.search);
    GroovePlanksByOperators(planks, params, grooveOffsets, searchOffsets);
    planks.CountSaves(kCountSavesMessage);
  });
  if (err == NoError && status != nullptr) *status = ctx.Format(kStrJoints, params.balkJoints, params.pieces);
  return err;
}
