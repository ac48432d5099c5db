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
  Rect rect;
  std::string text;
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

}  // namespace DG
