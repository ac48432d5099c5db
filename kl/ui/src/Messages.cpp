// Message boxes through the system stand-in, resource strings through the host.
#include "KlUi/Messages.hpp"

#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpText/TextFormat.hpp"

namespace kl {
// Also the size of the stack buffer in LoadResString, so a longer resource text depends on how the
// host call cuts it.
constexpr std::size_t kResStringSize = 1024;  // the longest resource string read
namespace {
// One caption shared by every box that MsgBox shows; it stays empty until SetMsgBoxCaption runs.
char gCaption[kMsgBoxCaptionSize] = "";
}  // namespace

void SetMsgBoxCaption(const char* caption) {
  StrPrintf(gCaption, sizeof gCaption, "%s", caption != nullptr ? caption : "");
}

const char* GetMsgBoxCaption() { return gCaption; }

// With args the format is expanded into a fixed buffer; without args it is shown literally, so a
// percent sign in it stays as it is.
Int32 MsgBox(Int32 type, const char* format, va_list* args) {
  std::string text;
  if (args != nullptr) {
    char buffer[kMsgBoxTextSize];
    va_list copy;
    // Formatting reads the copy, so the caller's list is left unread and its own va_end still
    // matches its va_start.
    va_copy(copy, *args);
    int n = StrVPrintf(buffer, sizeof buffer, format != nullptr ? format : "", copy);
    va_end(copy);
    // The returned count is used as the text length, so it has to lie within the buffer.
    text.assign(buffer, static_cast<std::size_t>(n));
  } else if (format != nullptr) {
    text = format;
  }
  return SpSystem::ShowMessageBox(gCaption, text, type);
}

Int32 ErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Int32 r = MsgBox(kMsgBoxIconError, format, &args);
  va_end(args);
  return r;
}

Int32 InfoBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Int32 r = MsgBox(kMsgBoxIconInfo, format, &args);
  va_end(args);
  return r;
}

}  // namespace kl

Int32 MsgBoxF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Int32 r = kl::MsgBox(0, format, &args);
  va_end(args);
  return r;
}

Int32 MsgBoxTypeF(Int32 type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Int32 r = kl::MsgBox(type, format, &args);
  va_end(args);
  return r;
}

// Returns buffer on success and null on failure. A failure still fills buffer, for example with
// "string #5/2 not found" for list 5, index 2, so callers must test the result and not the text.
char* LoadResString(char* buffer, std::size_t size, Int32 listId, Int32 index) {
  char temp[kl::kResStringSize];
  temp[0] = '\0';
  Int32 module = 0;
  GSErrCode err = HostResourceModule(&module);
  if (err == NoError) err = HostLoadIndexedString(module, listId, index, temp, static_cast<Int32>(sizeof temp));
  if (err == NoError) {
    // Going through "%s" keeps percent signs inside the resource from being read as conversions.
    StrPrintf(buffer, size, "%s", temp);
    return buffer;
  }
  StrPrintf(buffer, size, "string #%d/%d not found", listId, index);
  return nullptr;
}
