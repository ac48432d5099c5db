// Item rules of the foundation settings file: which host elements a tool works on
// and what it creates for them. An item list is a node whose children named exactly
// "item" are the rules in order of priority; an item's "findgroup" holds its
// "findsingle" alternatives, each a set of element-description tests compared
// against the element (the XML-to-element converter in compare mode); its "create"
// node says what to make.
//
// Guarantees:
//   - finding and comparing never change the element or its parameters (windows,
//     doors and objects are compared through a discarding copy of their parameters);
//   - "objparam" tests compare the element's parameters; "prop" tests are not
//     compared (they never make a findsingle fail) and each item holding one is named
//     once per search object in the notices, so that a rule that cannot work as
//     written does not pass unseen;
//   - a search never adds a GUID twice and keeps what the set held before.
#pragma once
#include <set>

#include "Core/Services.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "SpXml/XMLItem.hpp"

class CPermitItems {
 public:
  explicit CPermitItems(const CFrameServices& services) : services_(services) {}
  CPermitItems(const CPermitItems&) = delete;
  CPermitItems& operator=(const CPermitItems&) = delete;

  // The first item of the list that fits the element: in create mode "createskipfind"
  // "1" and items without findgroup fit, in find mode a findgroup with "forfind" "0"
  // is passed over. False when none fits or the element's parameters cannot be read.
  bool FindMatchingItem(const XMLItem& list, const HostElementRecord& element, bool create, XMLItem& item);
  // The create node of the first item fitting in create mode (empty when it has
  // none); false when none fits, or requireCreate and the node is empty.
  bool FindCreateItem(const XMLItem& list, const HostElementRecord& element, XMLItem& create, bool requireCreate);
  // Adds every element of the list that some item fits in find mode; entries already
  // in the set or unreadable are passed over.
  void CollectMatchingElems(kl::GuidSet& set, const XMLItem& list, const kl::CElemListHolder& elements);

 private:
  void NoteUncompared(const XMLItem& item);

  const CFrameServices& services_;
  std::set<const void*> named_;  // the items already named in the notices
};

// A node's place for messages: its path from the document's root with the position
// of each step among its namesakes ("base/item[2]/findgroup").
std::string PermitNodePath(const XMLItem& node);
