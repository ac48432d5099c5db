// kl::CAcadLogWnd: the add-on's one message log, a modeless palette holding a single
// read-only rich-edit item to which texts are appended as they come.
//
// Invariant: at most one log window exists; the module's pointer to it is null
// exactly while none is open. The first text creates the window (400 x 400); the
// user's close clears and disposes of it (its text is lost) and the next text
// creates a new, empty one. Appending never fails from the caller's point of view.
#pragma once
#include <cstdarg>

#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "GSRoot/DisposableObject.hpp"

namespace kl {

class CAcadLogWnd : public DG::Palette, public DG::PanelObserver, public GS::DisposableObject {
 public:
  static constexpr const char* kGuid = "020A5A16-0C48-4A12-B444-34D2098DD3A7";
  static constexpr short kInitialWidth = 400;
  static constexpr short kInitialHeight = 400;
  static constexpr int kPrintfSize = 4096;  // Printf's buffer: texts cut at 4095 characters

  // Creates the window when none exists; a non-null title (host default code) renames it.
  static void Open(const char* title = nullptr);
  // Appends text (UTF-8 or the host's multibyte code), opening the window first when
  // needed, then shows it and brings it to the front. No newline is added.
  static void AddText(const char* text);
  static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void VPrintf(const char* format, va_list args);
  // The open log window, or null.
  static CAcadLogWnd* Get();
  // Sends the host's close request to the open window (as the release entry does)
  // and forgets it.
  static void CloseLog();

  DG::RichEdit& TextItem() { return text_; }
  ~CAcadLogWnd() override;

 protected:
  void PanelOpened(const DG::PanelOpenEvent&) override;
  void PanelClosed(const DG::PanelCloseEvent&) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override;
  void PanelResized(const DG::PanelResizeEvent&) override;
  // Forgets the module's pointer when it points here and stops observing the palette.
  virtual void Closed();

 private:
  CAcadLogWnd();
  void FitText();
  DG::RichEdit text_;
};

}  // namespace kl
