// Layers by name, item texts and the wait cursor.
#include "KlUi/UiHelpers.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "DG/Item.hpp"
#include "GSRoot/UniString.hpp"
#include "SpSystem/WaitCursor.hpp"
#include "SpText/TextFormat.hpp"

namespace {
constexpr std::size_t kItemTextMax = 1024;  // GetItemTextStr keeps at most 1023 characters
}

// Searches by type and name, then reads the attribute through the same record. The first failing
// step decides the error; on success error, when given, receives NoError.
bool GetLayerByName(const char* name, HostAttributeRecord& record, GSErrCode* error) {
  // Zeroing has to come first, as it would wipe the type and name that the search reads.
  std::memset(&record, 0, sizeof record);
  record.header.typeID = HostAttrType::Layer;
  StrPrintf(record.header.name, sizeof record.header.name, "%s", name != nullptr ? name : "");
  GSErrCode err = HostAttributeSearch(&record);
  if (err != NoError) {
    if (error != nullptr) *error = err;
    return false;
  }
  err = HostAttributeGet(&record);
  if (error != nullptr) *error = err;
  return err == NoError;
}

// Converts from UTF-8 through UTF-16 to the default code page, writing at most size bytes.
char* GetItemTextA(const DG::Item& item, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  std::u16string wide = GS::ToUtf16(item.GetText(), CC_UTF8);
  CHUnicode2ANSI(wide.c_str(), -1, buffer, static_cast<Int32>(size), CC_Default);
  // Guarantees a terminator even when the converted text fills the buffer.
  buffer[size - 1] = '\0';
  return buffer;
}

// The reverse way: text in the default code page is stored as UTF-8, and null empties the item.
void SetItemTextA(DG::Item& item, const char* text) {
  item.SetText(GS::UniString(text != nullptr ? text : "", CC_Default).ToUtf8());
}

void GetItemTextStr(const DG::Item& item, std::string& text) {
  char buffer[kItemTextMax];
  text = GetItemTextA(item, buffer, sizeof buffer);
}

namespace kl {

// The earlier state is read before the body shows the cursor, so nested objects work: the inner
// one restores "shown", the outer one what was there before it.
CAcadWaitCursor::CAcadWaitCursor() : active_(1), cursorSet_(1), previousShown_(SpSystem::IsWaitCursorShown()) {
  SpSystem::SetWaitCursor(true);
}

CAcadWaitCursor::~CAcadWaitCursor() {
  if (active_ == 0) return;
  active_ = 0;
  if (cursorSet_ != 0) {
    SpSystem::SetWaitCursor(previousShown_);
    cursorSet_ = 0;
  }
}

}  // namespace kl
