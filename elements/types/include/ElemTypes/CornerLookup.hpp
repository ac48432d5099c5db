// The custom corner types as the corner code finds them: one lookup by id over the
// user's corner file and the project's own corner types, installed by the corner
// list and asked by the corners applied to elements.
//
// Guarantees:
//   - one lookup is installed for the process (none: every id is missing), so the
//     corner code never reads a corner file or a project block itself;
//   - an id is matched as a value (compared), never formatted into a path query: an
//     id holding quotes, brackets or slashes names exactly the corner of that id;
//   - a corner the project holds shadows the user's file's corner of the same id.
#pragma once
#include "SpXml/XMLItem.hpp"

class IFrameCornerTypes {
 public:
  virtual ~IFrameCornerTypes() = default;
  // The "corner" node of the custom corner type with this id, or the empty node.
  // The node's document stays alive as long as the caller holds the handle.
  virtual XMLItem FindCorner(const char* id) = 0;
};

// The installed lookup; never null (the default finds no corner).
IFrameCornerTypes& CornerTypes();
// Installs the lookup (null: the one that finds none again). Not owned: the caller
// puts back null before the object goes.
void SetCornerTypes(IFrameCornerTypes* lookup);
