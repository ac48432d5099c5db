// Dialog resources: a dialog's title, client size and its items' rectangles and
// texts, registered by number. A panel built from a resource number takes its
// title and size from it, and an item built on that panel with a given id takes
// its rectangle and text from the resource's entry of that id (an id the resource
// does not list gets an empty rectangle and text). Resources are plain data:
// the kind of each item is decided by the class that creates it.
#pragma once
#include "DG/Geometry.hpp"

#include <map>
#include <string>

namespace DG {

struct ItemResource {
  ItemResource() = default;
  ItemResource(const Rect& r, std::string t, std::string tip = std::string())
      : rect(r), text(std::move(t)), tooltip(std::move(tip)) {}

  Rect rect;
  std::string text;
  std::string tooltip;  // the dialog-help text of the item
};

struct DialogResource {
  Int32 id = 0;
  std::string title;
  short width = 0;
  short height = 0;
  std::map<short, ItemResource> items;
};

// Registers or replaces the resource of that number.
void RegisterDialogResource(const DialogResource& resource);
// Null when no resource has the number.
const DialogResource* FindDialogResource(Int32 id);
void ClearDialogResources();

// Dialog resource files (dialogs.<suffix>.txt, UTF-8), line by line:
//   # comment                      ignored, as are blank lines
//   [31235] 240 47 "Sparvik"       starts dialog 31235: client width, height, title
//   1 0 0 48 40 "text" "tooltip"   item 1: left, top, width, height, text, tooltip
// Texts are quoted; inside them \n, \t, \" and \\ are escapes; the tooltip may be
// left out. Any other line is an error "<file>:<line>: <what>".
struct DialogResourceParseResult {
  bool ok = false;
  std::map<Int32, DialogResource> dialogs;
  std::string error;
};
DialogResourceParseResult ParseDialogResources(const std::string& text, const std::string& name);
// Registers the dialogs of every dialogs.*.txt file of the folder (each language's
// dialogs carry their own numbers). The first error, or empty.
std::string RegisterDialogResourceFiles(const std::string& folder);

}  // namespace DG
