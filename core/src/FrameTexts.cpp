// CFrameSettings' faces of the text catalogue and the log sink, and the help.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "IO/PathSeparator.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "SpSystem/Clock.hpp"
#include "SpSystem/Programs.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr UInt64 kHelpIntervalMs = 3000;  // help opens at most once per 3 seconds

constexpr Int32 kStrManual = 57;

// The on-line manual; the language and the anchor are appended.
constexpr const char* kManualWeb = "https://manual.sparvik.example/timber/";

// Anchors pass into a web address and a program's argument: only [A-Za-z0-9_-].
bool IsSafeAnchor(const char* anchor) {
  // A null or empty anchor counts as unusable too, so ShowHelp then goes straight to the manual
  // file.
  if (anchor == nullptr || anchor[0] == '\0') return false;
  for (const char* p = anchor; *p != '\0'; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
  return true;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// --- strings ------------------------------------------------------------------------

char* CFrameSettings::GetStrBuf(char* buffer, std::size_t size, Int32 index) {
  return texts_.GetBuf(buffer, size, index);
}

std::string CFrameSettings::GetStr(Int32 index) { return texts_.Get(index); }

std::string CFrameSettings::FormatStr(Int32 index, ...) {
  va_list args;
  va_start(args, index);
  std::string text = texts_.VFormat(index, args);
  va_end(args);
  return text;
}

char* CFrameSettings::FormatStrBuf(char* buffer, std::size_t size, Int32 index, ...) {
  // Leaves before va_start, so no va_end is owed; the buffer comes back untouched.
  if (buffer == nullptr || size == 0) return buffer;
  va_list args;
  va_start(args, index);
  const std::string text = texts_.VFormat(index, args);
  va_end(args);
  // The finished text goes in as an argument, not as the format, so a percent sign in it is not
  // read again as a conversion.
  StrPrintf(buffer, size, "%s", text.c_str());
  return buffer;
}

Int32 CFrameSettings::AlertResF(Int32 index, ...) {
  va_list args;
  va_start(args, index);
  const std::string text = texts_.VFormat(index, args);
  va_end(args);
  return kl::MsgBox(0, text.c_str(), nullptr);
}

// The returned reference is the caller's own string and lives only as long as that does.
const std::string& CFrameSettings::GetUndoName(std::string& name) {
  name = texts_.UndoName();
  return name;
}

char* CFrameSettings::GetHelpKeySuffix(char* buffer, std::size_t size) { return texts_.HelpKeySuffix(buffer, size); }

// --- log ----------------------------------------------------------------------------

void CFrameSettings::Log(const API_Guid* guid, const char* text) { log_.Log(guid, text); }

void CFrameSettings::LogF(const API_Guid* guid, const char* format, ...) {
  // A longer line is cut to 4095 bytes and the ending zero.
  char text[4096];
  va_list args;
  va_start(args, format);
  StrVPrintf(text, sizeof text, format, args);
  va_end(args);
  log_.Log(guid, text);
}

void CFrameSettings::LogResF(const API_Guid* guid, Int32 index, ...) {
  va_list args;
  va_start(args, index);
  log_.VLogRes(guid, index, args);
  va_end(args);
}

void CFrameSettings::LogException(const std::exception& e, const char* context, ...) noexcept {
  va_list args;
  va_start(args, context);
  log_.VLogException(e, context, args);
  va_end(args);
}

void CFrameSettings::AlertException(const std::exception& e, const char* context, ...) noexcept {
  va_list args;
  va_start(args, context);
  log_.VAlertException(e, context, args);
  va_end(args);
}

// --- help ---------------------------------------------------------------------------

void CFrameSettings::ShowHelp(const char* anchor) {
  // Every call restarts the interval, also a refused one, so a held key opens once.
  const UInt64 now = SpSystem::MonotonicMs();
  // With calls at 10000, 12000, 14000 and 17000 ms, the first opens, the next two are refused
  // (each 2000 after the one before) and the last opens, as 3000 is not below the limit.
  // helpAsked_ lets the very first call through even when the clock itself still reads under 3000.
  const bool refused = helpAsked_ && now - lastHelpMs_ < kHelpIntervalMs;
  helpAsked_ = true;
  lastHelpMs_ = now;
  if (refused) return;

  char folder[256];
  kl::GetAddOnFolder(folder, sizeof folder, false);
  const std::string manual = std::string(folder) + GetStr(kStrManual);
  if (IsSafeAnchor(anchor)) {
    // Only the first three letters count, in either case; every language but Finnish gets the
    // English pages.
    const char* lang = strncasecmp(EnvOwn().LangRecord().code, "fin", 3) == 0 ? "fi" : "en";
    const std::string url = std::string(kManualWeb) + "?lang=" + lang + "#" + anchor;
    if (ShellOpen(url.c_str())) return;
    // Reached when the web page did not open: the local manual is tried at the same anchor,
    // through the program tied to its file type.
    const std::string program = SpSystem::FindAssociatedProgram(manual);
    if (!program.empty()) {
      std::vector<std::string> argv = {program, "/A", std::string("nameddest=") + anchor};
      // The switch must come before the manual's path, which is pushed last. Lower makes the match
      // work for names such as "Acrobat.exe".
      if (Lower(IO::NameOfPath(program)).find("acro") != std::string::npos) argv.push_back("/n");
      argv.push_back(manual);
      if (SpSystem::StartProgram(argv)) return;
    }
  }
  // Last resort without an anchor, also taken when both ways above failed; if this fails too, the
  // message box shows the path that was tried.
  if (ShellOpen(manual.c_str())) return;
  kl::MsgBox(kl::kMsgBoxIconError, manual.c_str(), nullptr);
}
