// Attaching a plank or board made outside element generation (drawn, copied or
// converted by the user, or made by another element) to an element layer, so that it
// belongs to the layer like the layer's own planks: listed with them, owned by
// relations (4000 or 4004 from the layer, 1003 back), in the host group of the
// layer's planks, and drawn in every drawing the layer's planks are drawn in.
//
// Guarantees:
//   - a plank the layer's plank list refuses (not a timber plank, listed already,
//     shorter than the minimum plank length, colliding with a plank of the layer)
//     is never deleted nor changed: AttachPlank answers false;
//   - a plank attached to a layer other than the element's master is listed under
//     the master too (relation flags 2 both ways), so the element's lists and
//     renumbering see it;
//   - a projection copy is made only in the drawings the sibling is drawn in, never
//     twice in one drawing; an existing copy handed in is reused when it lies where
//     the new copy goes (within 0.0005, the x and y differences summed), else it
//     is deleted;
//   - a new copy beside the sibling's copy in a drawing takes that copy's look: a
//     plank's its ID display, a board's its display (CopyDisplaySettings); the
//     caller's settings node, else the plank's own projection settings (a script's
//     "xmlsettingsproj"), has the last word;
//   - a user's copy of an element's plank joins that element in the change
//     handler's follow-up (InstallElemAttach fills the plank model's entry).
#pragma once
#include <vector>

#include "Elements/Elem.hpp"
#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElemParent;

// Flags of AttachPlank / AttachToLayers.
constexpr int kAttachKeepCopyFlags = 0x1;      // the sibling copy's 2000 flags stay out of the new copy's
constexpr int kAttachNoCopies = 0x2;           // no projection copies
constexpr int kAttachNoSiblingSettings = 0x4;  // the projection settings of the element data, not the sibling copy's

// An existing copy context: a projection copy to reuse (or none), a request for no
// projection copies, and a settings node whose "newelemprojside" / "newelemprojtop"
// children new copies take.
struct CFrameAttachContext {
  IFramePlankHandler* existingCopy = nullptr;
  bool noCopies = false;
  XMLItem settings;
  bool reused = false;  // out: the existing copy was reused
  // The layers the plank joined in this run: each keeps its ownership when the
  // plank joins the next one of the same element.
  std::vector<API_Guid> joined;
};

// The projection kind a board copy's "iPanelBlock" gives a plank copy's
// "iProfBlock": 4 is written as 3, every other value as it is.
double ProfBlockOfPanelBlock(double panelBlock);

// Fills the plank model's AttachToLayersEntry(): the element of the first layer in
// the list is opened with its related layers, the plank attached to the layers of
// it the list names like its source (the layer's 4000 flags to the source bit 0),
// and the element saved.
void InstallElemAttach();
