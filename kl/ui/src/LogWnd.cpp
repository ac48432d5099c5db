// The log window: created on the first text, appended to, disposed of when closed.
#include "KlUi/LogWnd.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/TextFormat.hpp"

namespace kl {
namespace {
CAcadLogWnd* gLogWnd = nullptr;
}  // namespace

// The text item's 100 x 100 size is provisional until PanelOpened fits it. Attaching the window as
// its own observer is what brings the Panel... callbacks to it.
CAcadLogWnd::CAcadLogWnd()
    : DG::Palette(kGuid, "", kInitialWidth, kInitialHeight), text_(*this, DG::Rect(0, 0, 100, 100)) {
  SetGrowType(DG::GrowType::HVGrow);
  LinkToGarbageCollector(&GS::defaultGarbageCollector);
  Attach(*this);
}

CAcadLogWnd::~CAcadLogWnd() {
  // Compares with this, so destroying an old window does not forget a newer one.
  if (gLogWnd == this) gLogWnd = nullptr;
  if (IsAttached(*this)) Detach(*this);
}

CAcadLogWnd* CAcadLogWnd::Get() { return gLogWnd; }

void CAcadLogWnd::Open(const char* title) {
  if (gLogWnd == nullptr) {
    gLogWnd = new CAcadLogWnd();
    gLogWnd->BeginEventProcessing();
  }
  // The title goes from the default code through UTF-16 to UTF-8.
  if (title != nullptr) gLogWnd->SetTitle(GS::FromUtf16(GS::ToUtf16(title, CC_Default), CC_UTF8));
}

void CAcadLogWnd::AddText(const char* text) {
  if (text == nullptr) return;
  std::string utf8 = IsUtf8Text(text) ? std::string(text) : MbsToUtf8(text);
  Open(nullptr);
  gLogWnd->text_.CatText(utf8);
  gLogWnd->Show();
  gLogWnd->BringToFront();
}

void CAcadLogWnd::VPrintf(const char* format, va_list args) {
  char buffer[kPrintfSize];
  // A null format gives an empty text, which still opens and shows the window.
  StrVPrintf(buffer, sizeof buffer, format != nullptr ? format : "", args);
  AddText(buffer);
}

void CAcadLogWnd::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(format, args);
  va_end(args);
}

void CAcadLogWnd::CloseLog() {
  // The request may lead to Closed, which clears the global, so the call goes through a local
  // copy.
  CAcadLogWnd* wnd = gLogWnd;
  if (wnd != nullptr) wnd->SendCloseRequest();
  gLogWnd = nullptr;
}

void CAcadLogWnd::FitText() { text_.SetRect(DG::Rect(0, 0, GetClientWidth(), GetClientHeight())); }

void CAcadLogWnd::PanelOpened(const DG::PanelOpenEvent&) {
  FitText();
  text_.Show();
}

void CAcadLogWnd::PanelResized(const DG::PanelResizeEvent&) { FitText(); }

void CAcadLogWnd::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) {
  // The palette closes by ending its event processing; the request itself is refused.
  EndEventProcessing();
  text_.SetText("");
  *accepted = false;
}

void CAcadLogWnd::PanelClosed(const DG::PanelCloseEvent&) {
  // Only marked, not deleted, because this object is still running its own callback and Closed
  // needs it next.
  MarkAsDisposable();
  Closed();
}

void CAcadLogWnd::Closed() {
  if (gLogWnd == this) gLogWnd = nullptr;
  // The test lets the destructor run the same step later without detaching twice.
  if (IsAttached(*this)) Detach(*this);
}

}  // namespace kl
