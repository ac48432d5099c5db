// Panels: the surfaces that hold items (dialogs, palettes and tab pages).
// A panel keeps its items by id (at most one item per id) and its observers in
// attach order. Panel notices (opened, closed, close request, idle, resized, hot
// key) are sent by the dialog library and by the user's actions only, never by a
// programmatic size or title change. Every panel has an id unique in the process.
// A panel must outlive the notices it sends: code that wants a panel gone from
// inside one of its own handlers hands it to the garbage collector (deferred
// deletion) rather than deleting it there.
#pragma once
#include "DG/Geometry.hpp"

#include <GSRoot/UniString.hpp>

#include <map>
#include <string>
#include <vector>

namespace DG {

class Item;
class Panel;
struct DialogResource;

class PanelEvent {
 public:
  explicit PanelEvent(Panel& source) : source_(&source) {}
  Panel* GetSource() const { return source_; }

 private:
  Panel* source_;
};

class PanelOpenEvent : public PanelEvent { public: using PanelEvent::PanelEvent; };
class PanelCloseEvent : public PanelEvent {
 public:
  PanelCloseEvent(Panel& source, bool accepted) : PanelEvent(source), accepted_(accepted) {}
  // For a modal dialog: whether it closed accepted (OK); palettes always false.
  bool IsAccepted() const { return accepted_; }

 private:
  bool accepted_;
};
class PanelCloseRequestEvent : public PanelEvent {
 public:
  PanelCloseRequestEvent(Panel& source, bool accept) : PanelEvent(source), accept_(accept) {}
  // For a modal dialog: whether the request is to close accepted (OK) or cancelled.
  bool IsAccepted() const { return accept_; }

 private:
  bool accept_;
};
class PanelIdleEvent : public PanelEvent { public: using PanelEvent::PanelEvent; };
class PanelResizeEvent : public PanelEvent {
 public:
  PanelResizeEvent(Panel& source, short dw, short dh) : PanelEvent(source), dw_(dw), dh_(dh) {}
  short GetHorizontalChange() const { return dw_; }
  short GetVerticalChange() const { return dh_; }

 private:
  short dw_;
  short dh_;
};
class PanelHotKeyEvent : public PanelEvent {
 public:
  PanelHotKeyEvent(Panel& source, short keyId, UInt16 code, UInt16 modifiers)
      : PanelEvent(source), keyId_(keyId), code_(code), modifiers_(modifiers) {}
  // The identifier that RegisterHotKey returned for the pressed key.
  short GetKeyId() const { return keyId_; }
  UInt16 GetKeyCode() const { return code_; }
  UInt16 GetModifiers() const { return modifiers_; }

 private:
  short keyId_;
  UInt16 code_;
  UInt16 modifiers_;
};

class PanelObserver {
 public:
  PanelObserver() = default;
  PanelObserver(const PanelObserver&) = delete;
  PanelObserver& operator=(const PanelObserver&) = delete;
  virtual ~PanelObserver();

  virtual void PanelOpened(const PanelOpenEvent&) {}
  virtual void PanelClosed(const PanelCloseEvent&) {}
  // accepted starts true; any observer may refuse the close by setting it false.
  virtual void PanelCloseRequested(const PanelCloseRequestEvent&, bool* accepted) {}
  virtual void PanelIdle(const PanelIdleEvent&) {}
  virtual void PanelResized(const PanelResizeEvent&) {}
  // Set handled when the key was used; later observers are then not asked.
  virtual void PanelHotkeyPressed(const PanelHotKeyEvent&, bool& handled) {}

 private:
  friend class Panel;
  std::vector<Panel*> attached_;
};

class Panel {
 public:
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;
  virtual ~Panel();

  Int32 GetId() const { return id_; }
  // The live panel with that id, or null.
  static Panel* FindById(Int32 id);
  // The dialog resource id the panel was built from, or 0.
  Int32 GetResourceId() const { return resourceId_; }
  // "dialog "Title"", "palette "Title"", "tab page 2 of palette "Title"".
  virtual std::string Describe() const;
  // Whether the user can see the panel now (open, shown, page selected).
  virtual bool IsShown() const = 0;

  // Titles are UTF-8; a GS::UniString is converted.
  void SetTitle(const std::string& title) { title_ = title; }
  void SetTitle(const char* title) { title_ = title == nullptr ? "" : title; }
  void SetTitle(const GS::UniString& title) { title_ = title.ToUtf8(); }
  std::string GetTitle() const { return title_; }

  short GetClientWidth() const { return width_; }
  short GetClientHeight() const { return height_; }
  void SetClientSize(short width, short height) { width_ = width; height_ = height; }
  void SetClientWidth(short width) { width_ = width; }
  void SetClientHeight(short height) { height_ = height; }
  // Where the client area's top left corner is on the screen. A new panel opens where
  // the window system puts it: centred on a 1920 x 1080 screen, so panels of other sizes
  // open in other places.
  Point GetClientPosition() const;
  void SetClientPosition(const Point& position) { position_ = position; positioned_ = true; }

  // Items by id; null when the panel has no such item.
  Item* GetItem(short id) const;
  short GetItemCount() const { return static_cast<short>(items_.size()); }
  std::vector<Item*> GetItems() const;

  // The item with the keyboard focus, or null.
  Item* GetFocusedItem() const { return focus_; }
  void ClearFocus() { focus_ = nullptr; }

  void Attach(PanelObserver& observer);
  void Detach(PanelObserver& observer);
  bool IsAttached(const PanelObserver& observer) const;

  // Hot keys: RegisterHotKey answers a non-zero identifier that PanelHotKeyEvent
  // carries; keys reach observers only while hot keys are enabled.
  short RegisterHotKey(UInt16 code, UInt16 mod1 = Key::NoModifier, UInt16 mod2 = Key::NoModifier,
                       UInt16 mod3 = Key::NoModifier);
  void UnregisterHotKey(short keyId);
  void EnableHotKeys() { hotKeysEnabled_ = true; }
  void DisableHotKeys() { hotKeysEnabled_ = false; }
  bool AreHotKeysEnabled() const { return hotKeysEnabled_; }
  // The identifier of a registered key with exactly these modifiers, or 0.
  short FindHotKey(UInt16 code, UInt16 modifiers) const;
  short GetHotKeyCount() const { return static_cast<short>(hotKeys_.size()); }

  void EnableIdleEvent(bool enable = true) { idleEnabled_ = enable; }
  bool IsIdleEventEnabled() const { return idleEnabled_; }

  void DisableDraw() {}
  void EnableDraw() {}
  void Redraw() {}

  // Notices, sent by the library and the user's actions (see DG::User).
  void SendOpened();
  void SendClosed(bool accepted);
  // True when no observer refused.
  bool SendCloseRequested(bool accept);
  void SendIdle();
  void SendResized(short dw, short dh);
  // True when an observer handled the key.
  bool SendHotKey(short keyId);

 protected:
  Panel(const std::string& title, short width, short height);
  // Title and client size from the registered dialog resource.
  explicit Panel(Int32 resourceId);

 private:
  friend class Item;
  template <class Fn>
  void NotifyEach(Fn&& fn);
  short AddItem(Item& item, short id);  // id 0: the next free id
  void RemoveItem(Item& item);
  const DialogResource* GetResource() const;

  Int32 id_;
  Int32 resourceId_ = 0;
  std::string title_;
  short width_ = 0;
  short height_ = 0;
  Point position_;
  bool positioned_ = false;
  std::map<short, Item*> items_;
  Item* focus_ = nullptr;
  std::vector<PanelObserver*> observers_;
  struct HotKey {
    UInt16 code;
    UInt16 modifiers;
  };
  std::map<short, HotKey> hotKeys_;
  short nextHotKeyId_ = 1;
  bool hotKeysEnabled_ = false;
  bool idleEnabled_ = false;
};

}  // namespace DG
