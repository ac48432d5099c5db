// The convert tool's command: the settings block "TBCO", the conversion of host
// elements into timber planks and the conversion info "FRCO" kept on the sources.
#include "Palettes/ConvertCommand.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBox.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "ToolCommand.hpp"

namespace {

constexpr Int32 kStrCreatedPlanks = 39;  // "Created %d planks"
constexpr Int32 kConvertSettingsVersion = 0;
// The layer questions' string list: the language's base plus this offset.
constexpr Int32 kLayerMessages = 2;
// Relation of a plank to the element layer that owns it.
constexpr Int32 kRelPlankToOwnerLayer = 1003;

void PutInt(unsigned char* at, Int32 value) { std::memcpy(at, &value, sizeof value); }
Int32 GetInt(const unsigned char* at) {
  Int32 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
void PutText(unsigned char* at, std::size_t width, const std::string& text) {
  const std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(at, text.data(), n);
  at[n] = 0;
}
// The text of a field, ending at its first zero or at the field's end.
std::string GetText(const unsigned char* at, std::size_t width) {
  const void* zero = std::memchr(at, 0, width);
  const std::size_t n =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - at) : width - 1;
  return std::string(reinterpret_cast<const char*>(at), n);
}

bool SameGuid(const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool IsNull(const API_Guid& g) { return SameGuid(g, API_Guid{}); }

// The block "FRCO" of a store; false when there is none of version 0 and full size.
bool ReadInfo(const kl::CAcadChunkStore& store, CFrameConvertInfo& info) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = store.GetChunk(kConvertInfoTag, &header);
  if (data == nullptr || header == nullptr) return false;
  if (header->version != static_cast<UInt32>(CFrameConvertInfo::kVersion) || header->length < CFrameConvertInfo::kSize)
    return false;
  std::memcpy(&info.plank, data, sizeof info.plank);
  std::memcpy(&info.writer, static_cast<const unsigned char*>(data) + sizeof info.plank, sizeof info.writer);
  return true;
}

// The element no longer exists: deleted, or never known to this project. Any
// other failed read is a host failure and fails the command, so that no element
// is left out of a run that reports success.
bool IsGone(GSErrCode read) { return read == APIERR_DELETED || read == APIERR_BADID; }

// Whether the element still exists as a timber plank of the add-on that no
// element layer owns: only such a plank may go when its source is converted again.
bool IsFreeTimberPlank(const API_Guid& guid) {
  HostElementRecord record{};
  const GSErrCode read = kl::GetElemByGuid(0, guid, record);
  if (IsGone(read)) return false;
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, guid, "Reading the earlier plank failed");
  if (record.header.typeID != HostElemType::Object) return false;
  std::unique_ptr<IFramePlankHandler> handler = CreatePlankHandler(record, true);
  if (dynamic_cast<CFramePlankHandlerPlank*>(handler.get()) == nullptr) return false;
  for (const auto& entry : handler->GetRelations().Relations())
    if (entry.second.type == kRelPlankToOwnerLayer) return false;
  return true;
}

// The command's shared state.
struct ConvertRun {
  const CFrameConvertSettings& settings;
  Int32 layer;
  const CFrameMaterial* material;
  API_Guid groupKey;
  CFrameConvertResult result;
};

// One source element; the plank made from it (or nothing when it does not convert).
void ConvertElement(CFrameOpEnv& env, ConvertRun& run, const HostElementRecord& source) {
  std::unique_ptr<CFramePlankHandlerPlank> made =
      ConvertHostElemToPlank(source, run.layer, run.material, run.settings.adjustHeight, run.settings.greaterToWidth);
  if (made == nullptr) return;
  CFrameElemBase& plank = env.GetContainer().Add(std::move(made));
  plank.SaveElem(true, false);
  const API_Guid plankGuid = plank.Guid();
  kl::AddToNewGroup(env.Groups(), run.groupKey, plankGuid);

  kl::CAcadChunkStore store;
  const GSErrCode read = store.ReadFromElem(source.header, false);
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, source.header.guid, "Reading info of org elem failed");
  CFrameConvertInfo info;
  if (ReadInfo(store, info)) {
    // A block another element wrote came with a copy of that element: its plank
    // is the other element's and stays.
    const bool own = IsNull(info.writer) || SameGuid(info.writer, source.header.guid);
    if (own && !IsNull(info.plank) && IsFreeTimberPlank(info.plank)) env.DeleteElem(info.plank);
  }
  if (run.settings.deleteSources) {
    env.DeleteElem(source.header.guid);
  } else {
    unsigned char block[CFrameConvertInfo::kSize];
    std::memcpy(block, &plankGuid, sizeof plankGuid);
    std::memcpy(block + sizeof plankGuid, &source.header.guid, sizeof source.header.guid);
    store.SetChunk(kConvertInfoTag, CFrameConvertInfo::kSize, CFrameConvertInfo::kVersion, block);
    const GSErrCode err = store.WriteToElem(source.header, false);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, source.header.guid, "Saving info to org elem failed");
  }
  ++run.result.created;
  run.result.planks.push_back(plankGuid);
}

// The key of the command's pending group of new planks; never an existing group.
API_Guid NewGroupKey() {
  static UInt32 counter = 0;
  API_Guid key{};
  const UInt32 mark = 0x5350434f;  // "SPCO"
  ++counter;
  std::memcpy(&key, &mark, sizeof mark);
  std::memcpy(reinterpret_cast<unsigned char*>(&key) + sizeof mark, &counter, sizeof counter);
  return key;
}

}  // namespace

std::array<unsigned char, CFrameConvertSettings::kSize> CFrameConvertSettings::ToBytes() const {
  std::array<unsigned char, kSize> bytes{};
  PutText(&bytes[kPlankTypeOffset], kPlankTypeSize, plankType);
  PutInt(&bytes[kAdjustOffset], adjustHeight);
  PutInt(&bytes[kDeleteOffset], deleteSources ? 1 : 0);
  PutInt(&bytes[kToLayerOffset], toLayer ? 1 : 0);
  PutInt(&bytes[kGreaterOffset], greaterToWidth ? 1 : 0);
  PutText(&bytes[kLayerNameOffset], kLayerNameSize, layerName);
  return bytes;
}

bool CFrameConvertSettings::FromBytes(const void* data, std::size_t size) {
  if (data == nullptr || size < kSize) return false;
  const unsigned char* b = static_cast<const unsigned char*>(data);
  plankType = GetText(b + kPlankTypeOffset, kPlankTypeSize);
  adjustHeight = GetInt(b + kAdjustOffset);
  deleteSources = GetInt(b + kDeleteOffset) != 0;
  toLayer = GetInt(b + kToLayerOffset) != 0;
  greaterToWidth = GetInt(b + kGreaterOffset) != 0;
  layerName = GetText(b + kLayerNameOffset, kLayerNameSize);
  return true;
}

bool ReadConvertSettings(const CFrameServices& services, CFrameConvertSettings& settings) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kConvertSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr) return false;
  return settings.FromBytes(data, header->length);
}

void WriteConvertSettings(const CFrameServices& services, const CFrameConvertSettings& settings) {
  const std::array<unsigned char, CFrameConvertSettings::kSize> bytes = settings.ToBytes();
  services.Config().SetBlock(kConvertSettingsTag, static_cast<Int32>(bytes.size()), kConvertSettingsVersion,
                             bytes.data(), 1);
}

GSErrCode ConvertElements(const CFrameServices& services, const std::vector<API_Guid>& elements,
                          const CFrameConvertSettings& settings, Int32 layer, CFrameConvertResult* result,
                          bool silent) {
  if (result != nullptr) *result = CFrameConvertResult();
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  ConvertRun run{settings, layer, nullptr, NewGroupKey(), CFrameConvertResult()};
  bool noMaterial = false;
  const GSErrCode err = tools::RunToolCommand(env, false, silent, [&](std::vector<API_Guid>& select) {
    run.result = CFrameConvertResult();
    const CFrameMaterialRef material = Blocks().FindMaterial(settings.plankType.c_str());
    noMaterial = material == nullptr;
    if (noMaterial) return;
    run.material = material.get();
    for (const API_Guid& guid : elements) {
      HostElementRecord source{};
      const GSErrCode read = kl::GetElemByGuid(0, guid, source);
      if (IsGone(read)) continue;
      if (read != NoError) kl::ThrowAcadExceptionGuid(read, guid, "Reading the element to convert failed");
      ConvertElement(env, run, source);
    }
    run.result.text = env.Context().Format(kStrCreatedPlanks, run.result.created);
    select = run.result.planks;
  });
  if (err != NoError || noMaterial) return err;
  if (result != nullptr) *result = run.result;
  return NoError;
}

GSErrCode ConvertSelection(const CFrameServices& services, const CFrameConvertSettings& settings, Int32 layer,
                           CFrameConvertResult* result) {
  try {
    CheckLibPartLoadedX(TimberPlankGuid());
  } catch (const std::exception& e) {
    services.AlertException(e, nullptr);
    return kFrameError;
  }
  WriteConvertSettings(services, settings);
  // The chosen layer must take the planks: shown or unlocked when the user agrees.
  Int32 target = 0;
  if (settings.toLayer) {
    target = layer;
    GSErrCode err = NoError;
    if (!EnsureLayerUsable(target, nullptr, EnvOwn().LangRecord().strBase + kLayerMessages, true, &err,
                           kLayerMayShow | kLayerMayUnlock))
      return err != NoError ? err : APIERR_CANCEL;
  }
  kl::CElemListHolderNoDup selected;
  const GSErrCode listed = selected.FillFromSelection(0, false, true, false, true);
  if (listed != NoError && listed != APIERR_NOSEL) return listed;  // nothing selected: nothing made
  std::vector<API_Guid> elements;
  for (std::size_t i = 0; i < selected.Count(); ++i) {
    HostElementRecord record{};
    if (selected.GetElem(i, record) == NoError) elements.push_back(record.header.guid);
  }
  return ConvertElements(services, elements, settings, target, result);
}
