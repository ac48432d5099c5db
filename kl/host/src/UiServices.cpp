// File and folder dialogs, the shell, the host language, keys, the current window
// and rubber-band feedback, through the system stand-in and the host.
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "IO/PathSeparator.hpp"
#include "KlHost/UiServices.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/Shell.hpp"
#include "SpText/CharCodes.hpp"

namespace {

// Wraps system dialogs, the shell and some host queries behind plain C-style calls. Text from the
// caller is turned into UTF-8 on the way in, unless flagged as UTF-8 already, and a chosen path is
// turned back before it is copied to the caller's buffer. The dialog functions return false both
// when nothing is chosen and when the path does not fit.
constexpr std::size_t kFilterMax = 1024;
constexpr std::size_t kPathMax = 255;

// A null text becomes an empty string. Text in the default code page goes through UTF-16 to reach
// UTF-8.
std::string ToUtf8Path(const char* text, bool isUtf8) {
  const std::string s(text != nullptr ? text : "");
  return isUtf8 ? s : GS::FromUtf16(GS::ToUtf16(s, CC_Default), CC_UTF8);
}

// The chosen path into the caller's buffer; false when it does not fit whole.
bool CopyBack(const std::string& utf8, char* out, std::size_t size, bool asUtf8) {
  const std::string text = asUtf8 ? utf8 : GS::FromUtf16(GS::ToUtf16(utf8, CC_UTF8), CC_Default);
  // The >= keeps one byte for the terminator: a path of 255 bytes needs a size of at least 256.
  if (out == nullptr || text.size() >= size) return false;  // a cut path would name another file
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// path is both input and output: its text on entry is the suggested name, and it is overwritten
// only after a choice that fits.
bool FileDialog(bool save, char* path, std::size_t size, const char* title, const char* filter,
                const char* defaultExtension, bool utf8) {
  SpSystem::FileDialogRequest request;
  request.kind = save ? SpSystem::FileDialogKind::Save : SpSystem::FileDialogKind::Open;
  request.title = ToUtf8Path(title, utf8);
  std::string filterText(filter != nullptr ? filter : "");
  if (filterText.size() > kFilterMax) filterText.resize(kFilterMax);
  request.filter = filterText;
  // An extension from the caller takes precedence, even an empty one. Without it a save dialog
  // derives one from the filter, and an open dialog gets none.
  if (defaultExtension != nullptr) {
    request.defaultExtension = defaultExtension;
  } else if (save) {
    // The extension of the first filter's pattern ("Text|*.txt|" gives "txt").
    const std::size_t bar = filterText.find('|');
    if (bar != std::string::npos) {
      // For "Text|*.txt|" the bars are at 4 and 10, so 5 characters are taken: "*.txt". Without a
      // second bar the huge count is clipped by substr and the rest of the text is the pattern.
      const std::string pattern = filterText.substr(bar + 1, filterText.find('|', bar + 1) - bar - 1);
      const std::size_t dot = pattern.find('.');
      if (dot != std::string::npos) request.defaultExtension = pattern.substr(dot + 1);
    }
  }
  // strnlen stops at size, so a buffer without a terminator is not read past its end.
  std::string initial = path != nullptr ? std::string(path, strnlen(path, size)) : std::string();
  if (initial.size() > kPathMax) initial.clear();  // a cut name would be another file
  request.initialPath = ToUtf8Path(initial.c_str(), utf8);
  const std::optional<std::string> chosen = SpSystem::RunFileDialog(request);
  if (!chosen) return false;
  return CopyBack(*chosen, path, size, utf8);
}

// Unlike in FileDialog, the buffer is output only; its contents on entry do not preselect a
// folder.
bool BrowseForFolder(char* folder, std::size_t size, const char* title, bool utf8) {
  SpSystem::FileDialogRequest request;
  request.kind = SpSystem::FileDialogKind::Folder;
  request.title = ToUtf8Path(title, utf8);
  const std::optional<std::string> chosen = SpSystem::RunFileDialog(request);
  if (!chosen) return false;
  return CopyBack(*chosen, folder, size, utf8);
}

bool ShellOpen(const char* target) { return SpSystem::ShellOpen(ToUtf8Path(target, false)); }

const char* GetHostLanguage() { return SpSystem::GetHostLanguage().c_str(); }

bool IsModifierKeyDown(int key) {
  // The number is cast straight to the enum, so values outside 0 to 2 are turned away first and
  // count as not pressed.
  if (key < 0 || key > 2) return false;
  return SpSystem::IsModifierKeyDown(static_cast<SpSystem::ModifierKey>(key));
}

// Gives 0 when the host cannot report a window.
Int32 GetCurrWindowType() {
  HostWindowInfo info{};
  return HostEnvironment_GetWindowInfo(&info) == NoError ? info.typeID : 0;
}

void DrawFeedbackRect(double x0, double y0, double x1, double y1) {
  // The first corner is repeated as the fifth point, so four passes over neighbouring pairs close
  // the outline.
  const double pts[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) {
    HostRubberLine line{};
    line.c1 = {pts[i][0], pts[i][1], 0.0};
    line.c2 = {pts[i + 1][0], pts[i + 1][1], 0.0};
    line.lineType = 1;
    HostInteraction_DrawRubberLine(&line);
  }
}

void FreeHandleIfSet(GSHandle& handle) {
  if (handle != nullptr) BMKillHandle(&handle);
}
