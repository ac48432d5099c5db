// The foundation settings object (PermitSettings.hpp).
#include "FoundationDrawings/PermitSettings.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/LogSink.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/FileText.hpp"
#include "SpText/TextFormat.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr std::size_t kTextMax = 256;     // a text of the list, terminator included
constexpr std::size_t kFormatMax = 1024;  // a box's text, terminator included
constexpr std::size_t kPathTextMax = 4096;  // room for a path in a notice
constexpr Int32 kProjectQuit = 64;        // the host's quit event
// The layer messages of the add-on's language: its main list plus 2.
constexpr Int32 kLayerMessagesOffset = 2;

// True for a text that is well-formed UTF-8 without a zero byte.
bool IsCleanUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // The lead byte tells how many continuation bytes follow and gives the top bits of the code;
  // each continuation byte adds six more. Plain ASCII takes the short way out.
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c == 0) return false;
    std::size_t extra = 0;
    UInt32 code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      // The bound is tested before the byte is read, so a character cut off at the end of the text
      // is rejected without reading past it.
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    static constexpr UInt32 kLeast[] = {0, 0x80, 0x800, 0x10000};
    // The table is indexed by the number of continuation bytes and holds the least code that needs
    // them. C0 80 decodes to 0, below 0x80, and fails; ED A0 80 decodes to 0xD800 and fails as a
    // surrogate.
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Both paths are resolved first, so relative parts and symbolic links do not make the same file
// look different. If either cannot be resolved, the answer is false.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::u8path(a), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::u8path(b), eb);
  return !ea && !eb && pa == pb;
}

// Both kinds of slash separate folders; a path that ends in one gives an empty name.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- texts and boxes -----------------------------------------------------------------

std::string CPermitSettings::GetStr(Int32 index) const {
  char text[kTextMax];
  return GetStrBuf(text, sizeof text, index);
}

// The text passes through a local buffer, so it is limited by kTextMax as well as by the caller's
// size. A null or zero-sized buffer is returned untouched.
char* CPermitSettings::GetStrBuf(char* buffer, std::size_t size, Int32 index) const {
  if (buffer == nullptr || size == 0) return buffer;
  char text[kTextMax];
  ::LoadResString(text, sizeof text, PermitLangRecord().strBase, index);
  StrPrintf(buffer, size, "%s", text);
  return buffer;
}

// The format comes from the string resources, so the compiler cannot check the arguments: they
// must match the placeholders of that text in each language. Text beyond the buffer is cut.
Int32 CPermitSettings::AlertResF(Int32 index, ...) const {
  char format[kFormatMax];
  ::LoadResString(format, sizeof format, PermitLangRecord().strBase, index);
  char text[kFormatMax];
  va_list args;
  va_start(args, index);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return kl::MsgBox(0, text, nullptr);
}

// --- configuration blocks ------------------------------------------------------------

const void* CPermitSettings::GetCfgBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const {
  return services_.Config().GetBlock(tag, header, flags);
}

void CPermitSettings::SetCfgBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags) const {
  services_.Config().SetBlock(tag, length, version, data, flags);
}

// --- the settings document -------------------------------------------------------------

std::string PermitPathBlock(const std::string& path) {
  const std::vector<std::string> list{path};
  // The first call has no buffer and only yields the size needed; the second one fills it.
  std::string data(kl::StringArrayToBuffer(list, nullptr, 0), '\0');
  kl::StringArrayToBuffer(list, data.data(), UInt32(data.size()));
  return data;
}

// Missing means that there is no block or that its version is unknown; None means that the block
// is there but holds no usable path. The callers need the difference, since only Missing lets the
// environment's default path take over. The path is empty unless the result is Path.
CPermitSettings::Remembered CPermitSettings::ReadPath(std::string& path) const {
  path.clear();
  const kl::CAcadChunk* header = nullptr;
  const void* data = GetCfgBlock(kPermitPathTag, &header, 3);
  if (data == nullptr || header == nullptr) return Remembered::Missing;
  // The block is outside data: only the bytes it holds are read, and only a version
  // this reader knows.
  if (header->version != 0) return Remembered::Missing;
  std::vector<std::string> texts;
  kl::StringArrayFromBuffer(texts, data, header->length);
  // Only the first text counts, and it must be well-formed before it is used as a file name.
  if (texts.empty() || texts[0].empty() || !IsCleanUtf8(texts[0])) return Remembered::None;
  path = texts[0];
  return Remembered::Path;
}

bool CPermitSettings::GetSettingsPath(std::string& path) const {
  switch (ReadPath(path)) {
    case Remembered::Path:
      return true;
    case Remembered::Missing:
      // The environment exists only between its Begin and End; outside them a missing block gives
      // no path.
      if (CPermitEnv* env = CPermitEnv::Get()) return env->GetDefaultSettingsPath(path);
      return false;
    case Remembered::None:
      break;
  }
  return false;
}

// The sources are tried in order: the remembered path, the environment's default if nothing was
// remembered, then the default file of the data folders. A block without a usable path goes
// straight to the last one. If that file is not found either, the settings stay as they are.
void CPermitSettings::LoadSettings() {
  std::string path;
  Remembered remembered = ReadPath(path);
  if (remembered == Remembered::Missing) {
    CPermitEnv* env = CPermitEnv::Get();
    if (env != nullptr && env->GetDefaultSettingsPath(path)) remembered = Remembered::Path;
  }
  if (remembered != Remembered::Path) {
    // The default file of the data folders; the host's own language decides which.
    const char* name = std::strcmp(GetHostLanguage(), "fin") == 0 ? kPermitFileNameFin : kPermitFileName;
    if (!services_.Config().FindDataFile(name, path, false)) return;
  }
  // Loading here is silent: a file that cannot be read or parsed shows no box.
  LoadSettingsFile(path, false);
}

// The file is parsed into a local item, and the members change only after that has succeeded. A
// failed load therefore keeps the previous document, its path and its script rights, and the
// remembered path too.
bool CPermitSettings::LoadSettingsFile(const std::string& path, bool report) {
  char* text = ReadTextFile(true, path.c_str(), true);
  if (text == nullptr) {
    if (report) AlertResF(PermitText::kReadFailed, path.c_str());
    return false;
  }
  XMLParseStatus status;
  XMLItem parsed = XMLItem::ParseBuffer(text, std::strlen(text), kPermitRootTag, &status);
  // The buffer is released before the result is judged, so success and failure both free it.
  std::free(text);
  if (status.error != kXmlOk || parsed.IsEmpty()) {
    if (report) AlertResF(PermitText::kXmlFailed, path.c_str(), int(status.line), int(status.column));
    return false;
  }
  root_ = parsed;
  loadedPath_ = path;
  std::string dataFile;
  // The flag is set only when looking up the bare file name in the data folders leads to this very
  // file; a file of the same name elsewhere does not qualify. ScriptOptions derives the libraries
  // open to scripts from it.
  trusted_ = services_.Config().FindDataFile(FileNameOf(path).c_str(), dataFile, false) && SamePath(dataFile, path);
  if (trusted_) {
    services_.LogF(nullptr, "Foundation settings file %s", path.c_str());
  } else {
    char format[kFormatMax];
    ::LoadResString(format, sizeof format, PermitLangRecord().strBase, PermitText::kUntrusted);
    // There is room for the longest format plus a path of kPathTextMax bytes; anything longer is
    // cut.
    char text[kFormatMax + kPathTextMax];
    std::snprintf(text, sizeof text, format, path.c_str());
    services_.Log(nullptr, text);
  }
  // The path is remembered only after a successful load. The version written must stay the one
  // that ReadPath accepts, or the path would count as missing next time.
  const std::string block = PermitPathBlock(path);
  SetCfgBlock(kPermitPathTag, Int32(block.size()), 0, block.data(), 1);
  return true;
}

// Before a document is loaded every path gives an empty item, so callers test for that and need no
// separate check.
XMLItem CPermitSettings::GetNode(const char* path) const {
  if (root_.IsEmpty()) return XMLItem();
  return root_.GetChildByPath(path);
}

// The options are built anew on each call and follow the language and the file loaded last.
// Keeping them across a reload would leave scripts with the libraries of the previous file.
CPermitScriptOptions CPermitSettings::ScriptOptions() const {
  CPermitScriptOptions options;
  options.lang = PermitLangRecord().code;
  options.libraries = trusted_ ? ScriptLibraries::Standard : ScriptLibraries::Embedded;
  return options;
}

void CPermitSettings::OnProjectEvent(Int32 code, Int32) {
  kl::CAcadDatabaseKeeper keep;
  // The callback is optional, so it is tested before the call; other events do nothing.
  if (code == kProjectQuit && closePalette) closePalette();
}

// Only the members are reset. The remembered path in the configuration stays, so LoadSettings can
// load the same file again.
void CPermitSettings::ResetForTest() {
  root_ = XMLItem();
  loadedPath_.clear();
  trusted_ = false;
  exteriorMode = 0;
  interiorArea.clear();
}

// --- destination ------------------------------------------------------------------------

Int16 GetDestinationStory(const XMLItem& root, CFrameCmdContext& ctx) {
  const XMLItem floor = root.GetChildByPathX("settings/destination").GetChildByPathX("floor");
  const char* name = floor.GetText(0);
  // Without a storey name the destination is storey 0, and nothing is created.
  if (name == nullptr || name[0] == '\0') return 0;
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  stories.Load();
  Int16 index = 0;
  // A storey of that name is reused, so repeated commands do not add another one.
  if (stories.FindStoryByName(name, index, false)) return index;
  // A new story below the lowest, named as the settings say.
  if (stories.Count() == 0) kl::ThrowAcadException(APIERR_GENERAL, "Creating storey %s failed.", name);
  // The lowest index is searched for, so the order of the list does not matter. With storeys -1, 0
  // and 1 the lowest is -1, and the new one is returned as -2.
  Int16 lowest = stories.at(0).index;
  for (int i = 1; i < stories.Count(); ++i) lowest = std::min(lowest, stories.at(i).index);
  HostStoryCmd cmd{};
  cmd.action = 3;
  cmd.index = lowest;
  const std::u16string wide = GS::ToUtf16(name, CC_Default);
  // At most the field's capacity less one is copied. The command was zeroed, so the name stays
  // terminated even when it is cut.
  std::memcpy(cmd.uName, wide.data(),
              std::min(wide.size(), sizeof cmd.uName / sizeof cmd.uName[0] - 1) * sizeof(char16_t));
  if (const GSErrCode err = HostEnvironment_StoryCommand(&cmd); err != NoError)
    kl::ThrowAcadException(err, "Creating storey %s failed.", name);
  // The storey list was read before the new storey existed, so it is refreshed before the index is
  // handed out.
  ctx.Scope().RefreshStoriesAll();
  return Int16(lowest - 1);
}

Int32 GetDestinationLayer(const XMLItem& root, CFrameCmdContext&) {
  const XMLItem layerNode = root.GetChildByPathX("settings/destination").GetChildByPathX("layer");
  const char* name = layerNode.GetText(0);
  // Without a layer name the destination is layer 1.
  if (name == nullptr || name[0] == '\0') return 1;
  Int32 layer = 0;
  GSErrCode err = NoError;
  // The flags let the call show a hidden layer and unlock a locked one. On failure the layer's
  // name is the message, with a general error code if the call gave none.
  if (!EnsureLayerUsable(layer, name, EnvOwn().LangRecord().strBase + kLayerMessagesOffset, false, &err,
                             kLayerMayShow | kLayerMayUnlock))
    kl::ThrowAcadException(err != NoError ? err : APIERR_GENERAL, "%s", name);
  return layer;
}
