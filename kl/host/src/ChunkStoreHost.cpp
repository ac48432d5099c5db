// The chunk store in an element's user data and in the project's add-on data.
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

namespace kl {
namespace {
// The header byte that, set in a change mask, makes the host rewrite the element.
constexpr std::size_t kRewriteMaskByte = 81;
constexpr Int32 kElemUserDataVersion = 0;
constexpr Int32 kProjectDataVersion = 1;
}  // namespace

Int32 CAcadChunkStore::ReadFromElem(const HostElementHeader& element, bool checkGuid, API_Guid* outGuid) {
  Clear();
  if (outGuid != nullptr) *outGuid = API_Guid{};
  HostElementUserData data{};
  GSErrCode err = HostElementGetUserData(&element.guid, &data);
  if (err != NoError || data.dataHdl == nullptr) {
    if (data.dataHdl != nullptr) BMKillHandle(&data.dataHdl);
    // No data block is an empty store; a failed read is not: writing that store
    // back would replace the element's chunks by the caller's alone.
    return err == APIERR_NOUSERDATA ? NoError : err;
  }
  // A block whose image is refused is not an empty store either.
  if (ReadFromHandle(data.dataHdl, data.platformSign, checkGuid ? &element : nullptr, outGuid) < 0)
    return APIERR_BADDATABASE;
  return NoError;
}

GSErrCode CAcadChunkStore::WriteToElem(const HostElementHeader& element, bool touch) {
  if (touch) {
    HostElementRecord record{};
    record.header.guid = element.guid;
    GSErrCode err = ACAPI_Element_Get(&record, 0);
    if (err != NoError) return err;
    HostElementMask mask{};
    reinterpret_cast<unsigned char*>(&mask)[kRewriteMaskByte] = 0xFF;
    err = HostElementChange(&record, &mask, nullptr, 0, true);
    if (err != NoError) return err;
  }
  GSHandle image = BuildImage(&element);
  if (image == nullptr) {
    if (!chunks_.empty()) return APIERR_MEMFULL;
    return HostElementClearUserData(&element.guid);
  }
  HostElementUserData data{};
  data.dataVersion = kElemUserDataVersion;
  data.platformSign = GS::Act_Platform_Sign;
  data.dataHdl = image;
  GSErrCode err = HostElementSetUserData(&element.guid, &data);
  modified_ = false;
  BMKillHandle(&image);
  return err;
}

GSErrCode CAcadChunkStore::ReadFromProject() {
  Clear();
  HostElementUserData data{};
  GSErrCode err = HostProjectDataGet(&data);
  if (err != NoError) {
    if (data.dataHdl != nullptr) BMKillHandle(&data.dataHdl);
    return err;
  }
  ReadFromHandle(data.dataHdl, data.platformSign);
  return NoError;
}

GSErrCode CAcadChunkStore::WriteToProject() const {
  GSHandle image = BuildImage(nullptr);
  if (image == nullptr && !chunks_.empty()) return APIERR_MEMFULL;
  HostElementUserData data{};
  data.dataVersion = kProjectDataVersion;
  data.platformSign = GS::Act_Platform_Sign;
  data.dataHdl = image;
  GSErrCode err = HostProjectDataSet(&data);
  if (image != nullptr) BMKillHandle(&image);
  return err;
}

}  // namespace kl
