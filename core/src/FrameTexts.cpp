// The add-on's texts: strings of the current language with the English fallback,
// the notices log with its element descriptions, the exception reporters and the help.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/PlankSteps.hpp"
#include "GSRoot/Guid.hpp"
#include "IO/PathSeparator.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ResStrings.hpp"
#include "ACAPI/HostCalls.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"
#include "SpSystem/Clock.hpp"
#include "SpSystem/Programs.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr std::size_t kStrSize = 256;      // GetStr reads through this much
constexpr std::size_t kFormatSize = 1024;  // a format text: at most 1023 bytes
constexpr std::size_t kResultSize = 4096;  // a formatted text: at most 4095 bytes
constexpr std::size_t kExceptionTextMax = 4080;
constexpr UInt64 kHelpIntervalMs = 3000;  // help opens at most once per 3 seconds

constexpr Int32 kStrProduct = 1;
constexpr Int32 kStrLogTitle = 27;
constexpr Int32 kStrManual = 57;
constexpr Int32 kStrHelpSuffix = 176;

// The on-line manual; the language and the anchor are appended.
constexpr const char* kManualWeb = "https://manual.sparvik.example/timber/";

// Text (base, index) with the English fallback and the not-found text.
void LookUp(char* buffer, std::size_t size, Int32 index) {
  const Int32 base = EnvOwn().LangRecord().strBase;
  if (kl::LoadResString(buffer, size, base, index) != nullptr) return;
  if (kl::LoadResString(buffer, size, kStrBaseEnglish, index) != nullptr) return;
  StrPrintf(buffer, size, "string #%d/%d not found", kStrBaseEnglish, index);
}

// Anchors pass into a web address and a program's argument: only [A-Za-z0-9_-].
bool IsSafeAnchor(const char* anchor) {
  if (anchor == nullptr || anchor[0] == '\0') return false;
  for (const char* p = anchor; *p != '\0'; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
  return true;
}

// "Sparvik exception <type>: <text>", at most 4080 bytes.
std::string ExceptionHead(const std::exception& e) {
  char head[kExceptionTextMax + 1];
  StrPrintf(head, sizeof head, "Sparvik exception %s: %s", kl::ExceptionTypeName(e).c_str(), e.what());
  return head;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// --- strings ------------------------------------------------------------------------

char* CFrameSettings::GetStrBuf(char* buffer, std::size_t size, Int32 index) {
  if (buffer == nullptr || size == 0) return buffer;
  LookUp(buffer, size, index);
  return buffer;
}

std::string CFrameSettings::GetStr(Int32 index) {
  char buffer[kStrSize];
  return GetStrBuf(buffer, sizeof buffer, index);
}

std::string CFrameSettings::VFormatStr(Int32 index, va_list args) {
  char format[kFormatSize];
  LookUp(format, sizeof format, index);
  char result[kResultSize];
  StrVPrintf(result, sizeof result, format, args);
  return result;
}

std::string CFrameSettings::FormatStr(Int32 index, ...) {
  va_list args;
  va_start(args, index);
  std::string text = VFormatStr(index, args);
  va_end(args);
  return text;
}

char* CFrameSettings::FormatStrBuf(char* buffer, std::size_t size, Int32 index, ...) {
  if (buffer == nullptr || size == 0) return buffer;
  va_list args;
  va_start(args, index);
  const std::string text = VFormatStr(index, args);
  va_end(args);
  StrPrintf(buffer, size, "%s", text.c_str());
  return buffer;
}

Int32 CFrameSettings::AlertResF(Int32 index, ...) {
  va_list args;
  va_start(args, index);
  const std::string text = VFormatStr(index, args);
  va_end(args);
  return kl::MsgBox(0, text.c_str(), nullptr);
}

const std::string& CFrameSettings::GetUndoName(std::string& name) {
  name = GetStr(kStrProduct);
  return name;
}

char* CFrameSettings::GetHelpKeySuffix(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  std::string text = GetStr(kStrHelpSuffix);
  text = text.substr(0, text.find('\t'));
  const size_t last = text.find_last_not_of(" \t\r\n");
  text.erase(last == std::string::npos ? 0 : last + 1);
  StrPrintf(buffer, size, "%s", text.c_str());
  return buffer;
}

// --- log ----------------------------------------------------------------------------

std::string CFrameSettings::DescribeElement(const API_Guid& guid) const {
  HostElementRecord element{};
  element.header.guid = guid;
  if (ACAPI_Element_Get(&element, 0) != NoError) return std::string();
  char text[512];
  if (element.header.typeID == HostElemType::Object) {
    std::string part, id;
    kl::GetElemLibPartName(element, part);
    HostElementMemo memo{};
    if (HostElementGetMemo(&guid, &memo, HostMemoMask::ElemInfoString) == NoError) {
      kl::GetElemIdText(element.header, memo, id);
      HostElementMemoDispose(&memo);
    }
    int n = StrPrintf(text, sizeof text, "OBJ TYPE=%s FLOOR=%d GUID=%s", part.c_str(), element.header.floorInd,
                      GS::Guid(guid).ToString().c_str());
    n = std::max(0, std::min(n, static_cast<int>(sizeof text) - 1));
    // The plank's bottom line in the open environment, when it is a plank there.
    double line[4] = {};
    const auto& plankLine = PlankSteps().plankLine;
    if (plankLine && plankLine(guid, line))
      StrPrintf(text + n, sizeof text - n, " X1=%.3f Y1=%.3f X2=%.3f Y2=%.3f", line[0], line[1], line[2], line[3]);
    else
      StrPrintf(text + n, sizeof text - n, " ID=%s POSX=%.3f POSY=%.3f", id.c_str(), element.object.pos.x,
                element.object.pos.y);
  } else {
    StrPrintf(text, sizeof text, "ELEM TYPE=%d FLOOR=%d", static_cast<int>(element.header.typeID),
              element.header.floorInd);
  }
  return text;
}

void CFrameSettings::Log(const API_Guid* guid, const char* text) {
  ++logLines_;
  std::string line = text != nullptr ? text : "";
  if (guid != nullptr && !IsNullGuid(*guid)) {
    const std::string description = DescribeElement(*guid);
    if (!description.empty()) line += " (" + description + ")";
  }
  if (!line.empty() && line.back() != '\n') line += '\n';
  kl::CAcadLogWnd::Open(GetStr(kStrLogTitle).c_str());
  kl::CAcadLogWnd::AddText(line.c_str());
}

void CFrameSettings::LogF(const API_Guid* guid, const char* format, ...) {
  char text[kResultSize];
  va_list args;
  va_start(args, format);
  StrVPrintf(text, sizeof text, format, args);
  va_end(args);
  Log(guid, text);
}

void CFrameSettings::LogResF(const API_Guid* guid, Int32 index, ...) {
  va_list args;
  va_start(args, index);
  const std::string text = VFormatStr(index, args);
  va_end(args);
  Log(guid, text.c_str());
}

// The head, and with a context its formatted line after the separator.
std::string CFrameSettings::ReportText(const std::exception& e, const char* separator, const char* context,
                                      va_list args) {
  std::string text = ExceptionHead(e);
  if (context != nullptr) {
    char line[kResultSize];
    StrVPrintf(line, sizeof line, context, args);
    text += separator;
    text += line;
  }
  return text;
}

void CFrameSettings::LogException(const std::exception& e, const char* context, ...) noexcept {
  try {
    va_list args;
    va_start(args, context);
    const std::string text = ReportText(e, "\n", context, args);
    va_end(args);
    const auto* acad = dynamic_cast<const kl::CAcadException*>(&e);
    Log(acad != nullptr ? &acad->elemGuid : nullptr, text.c_str());
  } catch (...) {
    // A report must never throw out of a catch handler.
  }
}

void CFrameSettings::AlertException(const std::exception& e, const char* context, ...) noexcept {
  try {
    va_list args;
    va_start(args, context);
    const std::string text = ReportText(e, "\n\n", context, args);
    va_end(args);
    kl::MsgBox(0, text.c_str(), nullptr);
    const auto* acad = dynamic_cast<const kl::CAcadException*>(&e);
    if (acad != nullptr && !IsNullGuid(acad->elemGuid)) ShowElemByGuid(acad->elemGuid);
  } catch (...) {
  }
}

// --- help ---------------------------------------------------------------------------

void CFrameSettings::ShowHelp(const char* anchor) {
  // Every call restarts the interval, also a refused one, so a held key opens once.
  const UInt64 now = SpSystem::MonotonicMs();
  const bool refused = helpAsked_ && now - lastHelpMs_ < kHelpIntervalMs;
  helpAsked_ = true;
  lastHelpMs_ = now;
  if (refused) return;

  char folder[256];
  kl::GetAddOnFolder(folder, sizeof folder, false);
  const std::string manual = std::string(folder) + GetStr(kStrManual);
  if (IsSafeAnchor(anchor)) {
    const char* lang = strncasecmp(EnvOwn().LangRecord().code, "fin", 3) == 0 ? "fi" : "en";
    const std::string url = std::string(kManualWeb) + "?lang=" + lang + "#" + anchor;
    if (ShellOpen(url.c_str())) return;
    const std::string program = SpSystem::FindAssociatedProgram(manual);
    if (!program.empty()) {
      std::vector<std::string> argv = {program, "/A", std::string("nameddest=") + anchor};
      if (Lower(IO::NameOfPath(program)).find("acro") != std::string::npos) argv.push_back("/n");
      argv.push_back(manual);
      if (SpSystem::StartProgram(argv)) return;
    }
  }
  if (ShellOpen(manual.c_str())) return;
  kl::MsgBox(kl::kMsgBoxIconError, manual.c_str(), nullptr);
}
