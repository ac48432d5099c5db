// Reading single elements, their names, neighbours, hotspots and database IDs.
#include "KlHost/ElemAccess.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlUi/UiHelpers.hpp"

namespace kl {
namespace {

// Reads single elements through the host and turns what it returns into records, text and vectors.
// The functions share no mutable state; two constant tables give the type names and the mapping
// from an element head to a neighbour. Lists arrive as host handles, whose entry count is derived
// from the handle's size, and are released before returning. Failures mostly come back as the
// host's error code, while the variants ending in X throw, and some text and list readers give an
// empty or shorter result instead.
struct TypeName {
  Int32 type;
  const char* name;
};
// ElemTypeName searches this table by number, so the order of rows has no effect on the result.
const TypeName kElemTypeNames[] = {
    {1, "Wall"},        {2, "Column"},         {3, "Beam"},
    {4, "Window"},      {5, "Door"},           {6, "Object"},
    {7, "Lamp"},        {8, "Slab"},           {9, "Roof"},
    {10, "Mesh"},       {11, "Dimension"},     {12, "Radial dimension"},
    {13, "Level dimension"}, {14, "Angle dimension"}, {15, "Text"},
    {16, "Label"},      {17, "Zone"},          {18, "Hatch"},
    {19, "Line"},       {20, "Polyline"},      {21, "Arc"},
    {22, "Circle"},     {23, "Spline"},        {24, "Hotspot"},
    {25, "Section"},    {26, "Camera"},        {27, "Camera set"},
    {28, "Group"},      {29, "Section element"}, {30, "Drawing"},
    {31, "Picture"},    {32, "Detail"},        {33, "Elevation"},
    {34, "Interior elevation"}, {35, "Worksheet"}, {36, "Hotlink"},
    {37, "Curtain wall"}, {38, "Curtain wall segment"}, {39, "Curtain wall frame"},
    {40, "Curtain wall panel"}, {41, "Curtain wall junction"}, {42, "Curtain wall accessory"},
    {43, "Shell"},      {44, "Skylight"},      {45, "Morph"},
};
// Catches a row dropped or added by accident; the numbers themselves are not checked.
static_assert(sizeof kElemTypeNames / sizeof kElemTypeNames[0] == 45, "45 type names");

// Element type -> neighbour type and the value of the neighbour's field at byte 24.
struct NeigRow {
  Int32 type, neigID, field;
};
// A type without a row, such as 27 or 33, cannot be turned into a neighbour. Type 47 has a row
// here but no name above, so ElemTypeName prints it as "47".
const NeigRow kNeigRows[] = {
    {1, 1, 1},   {2, 5, 0},   {3, 6, 1},   {4, 10, 0},  {5, 12, 0},  {6, 13, 1},  {7, 14, 1},  {8, 15, 1},
    {9, 17, 1},  {10, 21, 1}, {11, 27, 1}, {12, 28, 1}, {13, 29, 1}, {14, 31, 1}, {15, 32, 1}, {16, 33, 1},
    {17, 34, 1}, {18, 38, 1}, {19, 40, 1}, {20, 42, 1}, {21, 44, 1}, {22, 46, 1}, {23, 48, 1}, {24, 50, 1},
    {25, 51, 1}, {26, 53, 1}, {31, 57, 1}, {32, 58, 1}, {47, 137, 1},
};

}  // namespace

// Type 0 accepts an element of whatever type. The record is wiped before the guid is copied in, so
// guid must not refer to a field of that same record.
GSErrCode GetElemByGuid(Int32 type, const API_Guid& guid, HostElementRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.header.typeID = type;
  record.header.guid = guid;
  GSErrCode err = ACAPI_Element_Get(&record, 0);
  // The host can find the guid and still deliver another type than was asked for. Reporting this
  // keeps the caller from reading the wrong part of the record, which at this point is filled with
  // the element found.
  if (err == NoError && type != 0 && record.header.typeID != type) return APIERR_BADINDEX;
  return err;
}

void GetElemByGuidX(Int32 type, const API_Guid& guid, HostElementRecord& record) {
  GSErrCode err = GetElemByGuid(type, guid, record);
  if (err != NoError) ThrowAcadExceptionGuid(err, guid);
}

// The returned pointer belongs to text and holds only until text changes. An ID that cannot be
// read gives an empty string, the same as an empty ID.
const char* GetElemInfoString(const HostElementHeader& head, std::string& text) {
  text.clear();
  GS::UniString id;
  if (HostDatabase_GetElementIdText(&head.guid, &id) == NoError)
    text = GS::FromUtf16(id.ToUtf16(), CC_Default);
  return text.c_str();
}

// An ID carried by the memo wins over the one stored in the database, so a memo with a changed ID
// shows the change.
const char* GetElemIdText(const HostElementHeader& head, const HostElementMemo& memo, std::string& text) {
  if (memo.elemInfoString != nullptr) {
    text = GS::FromUtf16(memo.elemInfoString->ToUtf16(), CC_Default);
    return text.c_str();
  }
  return GetElemInfoString(head, text);
}

// Takes the ID from the same two places as GetElemIdText but throws when the database read fails,
// so an empty text here means an empty ID. When it throws, text still has its former content.
void GetElemIdTextX(const HostElementHeader& head, const HostElementMemo& memo, std::string& text) {
  if (memo.elemInfoString != nullptr) {
    text = GS::FromUtf16(memo.elemInfoString->ToUtf16(), CC_Default);
    return;
  }
  GS::UniString id;
  if (const GSErrCode err = HostDatabase_GetElementIdText(&head.guid, &id); err != NoError)
    ThrowAcadExceptionGuid(err, head.guid, "The element's ID cannot be read");
  text = GS::FromUtf16(id.ToUtf16(), CC_Default);
}

// A type not in the table is written as its number, and a null type counts as 0, giving "0". Names
// are cut to fit: with size 4, "Wall" becomes "Wal" and the terminator.
char* ElemTypeName(const Int32* type, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  const Int32 t = type != nullptr ? *type : 0;
  for (const TypeName& row : kElemTypeNames)
    if (row.type == t) {
      std::snprintf(buffer, size, "%s", row.name);
      return buffer;
    }
  std::snprintf(buffer, size, "%d", int(t));
  return buffer;
}

// On failure the type is 0 but the guid is still filled in, so the head can be used where the guid
// alone is enough.
GSErrCode NeigToElemHead(const API_Neig& neig, HostElementHeader& head) {
  std::memset(&head, 0, sizeof head);
  Int32 type = 0;
  GSErrCode err = HostUtility_NeigToElemType(&neig.neigID, &type);
  head.typeID = err == NoError ? type : 0;
  head.guid = neig.guid;
  return err;
}

// Looks the type up in kNeigRows: a slab (8) gets neigID 15 and inIndex 1, a column (2) gets 5 and
// 0. For an unlisted type the result is false, with only the guid set.
bool ElemHeadToNeig(API_Neig& neig, const HostElementHeader& head) {
  std::memset(&neig, 0, sizeof neig);
  neig.guid = head.guid;
  for (const NeigRow& row : kNeigRows)
    if (row.type == head.typeID) {
      neig.neigID = row.neigID;
      neig.inIndex = row.field;
      return true;
    }
  return false;
}

// Objects take their hotspots from the library part, other types from the element itself. A return
// of 0 stands for a failed host call as well as for no hotspots.
Int32 GetElemHotspots(const HostElementRecord& record, std::vector<ElemHotspot>& hotspots) {
  hotspots.clear();
  GSHandle list = nullptr;
  if (record.header.typeID == HostElemType::Object) {
    Int32 count = 0;
    if (HostLibPartGetHotspots(record.object.libInd, &record.header.guid, &count, &list) != NoError) {
      BMKillHandle(&list);
      return 0;
    }
    // The handle's size decides how many entries are read, not the count the host reports beside
    // it.
    const std::size_t n = list != nullptr ? std::size_t(BMGetHandleSize(list)) / sizeof(HostLibPartHotspot) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const HostLibPartHotspot& h = reinterpret_cast<const HostLibPartHotspot*>(*list)[i];
      ElemHotspot e{};
      std::memcpy(e.libPartData, &h, sizeof e.libPartData);
      // One copy fills two doubles, so y must directly follow x in ElemHotspot.
      std::memcpy(&e.x, reinterpret_cast<const UInt8*>(&h) + 24, 2 * sizeof(double));
      e.neig = h.neig;
      // A hotspot whose neighbour has no coordinate is left out, so the result can be shorter than
      // the host's list.
      if (HostUtility_NeigToCoord(&h.neig, &e.coord) != NoError) continue;
      hotspots.push_back(e);
    }
  } else {
    if (HostElementGetHotspots(&record.header.guid, &list) != NoError) {
      BMKillHandle(&list);
      return 0;
    }
    const std::size_t n = list != nullptr ? std::size_t(BMGetHandleSize(list)) / sizeof(HostElemHotspot) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const HostElemHotspot& h = reinterpret_cast<const HostElemHotspot*>(*list)[i];
      // libPartData stays zero in this branch, as these hotspots come without library part data.
      ElemHotspot e{};
      e.neig = h.neig;
      e.coord = h.coord;
      e.x = h.coord.x;
      e.y = h.coord.y;
      hotspots.push_back(e);
    }
  }
  BMKillHandle(&list);
  return Int32(hotspots.size());
}

// Fetches the guids, looks up a name for each and returns the guids in name order. If the list
// request fails, ids is left empty.
GSErrCode GetSortedDatabaseIds(std::vector<API_Guid>& ids, UInt32 listRequest) {
  ids.clear();
  GSHandle list = nullptr;
  GSErrCode err = HostDatabase(listRequest, &list, nullptr, nullptr);
  if (err == NoError && list != nullptr) {
    const std::size_t n = std::size_t(BMGetHandleSize(list)) / sizeof(API_Guid);
    std::vector<std::pair<std::u16string, API_Guid>> named;
    for (std::size_t i = 0; i < n; ++i) {
      HostDatabaseInfo info{};
      info.databaseUnId = reinterpret_cast<const API_Guid*>(*list)[i];
      // Stays empty when the database's info cannot be read; the guid is listed all the same.
      std::u16string name;
      if (HostDatabase_GetInfo(&info) == NoError) {
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is not read past its end.
        std::size_t len = 0;
        while (len < sizeof info.name / sizeof(char16_t) && info.name[len] != 0) ++len;
        name.assign(info.name, len);
      }
      named.emplace_back(name, reinterpret_cast<const API_Guid*>(*list)[i]);
    }
    // Being stable, the sort leaves databases with equal names in the order the host gave them.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
      return GS::UniString(a.first).Compare(GS::UniString(b.first)) < 0;
    });
    for (const auto& p : named) ids.push_back(p.second);
  }
  BMKillHandle(&list);
  return err;
}

// Of the memo, only the part selected by AddPars is applied; the mask selects the record's fields.
GSErrCode ChangeElemParams(const HostElementRecord& record, const HostElementMemo& memo, const HostElementMask& mask) {
  return HostElementChangeList(&record.header.guid, 1, &record, &memo, HostMemoMask::AddPars, &mask);
}

GSErrCode ChangeElemParamsSwapped(const HostElementRecord& record, const HostElementMask& mask,
                                  const HostElementMemo& memo) {
  return ChangeElemParams(record, memo, mask);
}

// Shows the element's layer for the time of the deletion if it is hidden, then hides it again. A
// layer that cannot be read or shown ends the call before anything is deleted.
GSErrCode DeleteElemShowLayer(const HostElementHeader& head) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = head.layer;
  GSErrCode err = HostAttributeGet(&layer);
  if (err != NoError) return err;
  const bool hidden = (layer.header.flags & HostLayerFlag::Hidden) != 0;
  if (hidden) {
    // Only the Hidden bit is cleared, so the layer's other flags survive both modifications.
    layer.header.flags = Int16(layer.header.flags & ~HostLayerFlag::Hidden);
    err = HostAttributeModify(&layer, nullptr);
    if (err != NoError) return err;
  }
  err = HostElementDelete(&head.guid, 1);
  // Runs even when the deletion failed, or the layer would stay visible.
  if (hidden) {
    layer.header.flags = Int16(layer.header.flags | HostLayerFlag::Hidden);
    const GSErrCode again = HostAttributeModify(&layer, nullptr);
    // The deletion's error takes precedence over that of hiding the layer again.
    if (err == NoError) err = again;
  }
  return err;
}

// Objects that cannot be read are skipped without notice, so the result may hold fewer records
// than the filter found.
std::vector<HostElementRecord> ListObjects() {
  CAcadWaitCursor wait;
  std::vector<HostElementRecord> out;
  CAcadFilterElemList list(false);
  list.Fill(HostElemType::Object, 0, 0);
  for (Int32 i = 0; i < list.GetCount(); ++i) {
    HostElementRecord rec{};
    if (list.GetElem(i, rec) == NoError) out.push_back(rec);
  }
  return out;
}

GSErrCode AttachObserver(const API_Guid& guid) { return HostElementAttachObserver(&guid, 0); }

}  // namespace kl
