// Item rules of the foundation settings file (PermitItems.hpp).
#include "FoundationDrawings/PermitItems.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "KlHost/ParamHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Tokens.hpp"

namespace {

bool NamedExactly(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// Elements of these types are compared with their parameters opened; for the others
// FindMatchingItem passes no handler, and the tests see the record alone.
bool HasParams(Int32 type) {
  return type == HostElemType::Window || type == HostElemType::Door || type == HostElemType::Object;
}

}  // namespace

// The steps are collected from the node up to the root and joined in reverse. A number is added
// only where siblings share the name: the second of three "item" nodes in "list" gives
// list/item[2], a lone one gives list/item.
std::string PermitNodePath(const XMLItem& node) {
  std::vector<std::string> steps;
  for (XMLItem n = node; !n.IsEmpty() && n.GetName() != nullptr; n = n.GetParent()) {
    const XMLItem parent = n.GetParent();
    std::string step = n.GetName();
    if (!parent.IsEmpty() && parent.CountChildren(step.c_str()) > 1) {
      Int32 position = 0;
      for (Int32 i = 0, count = parent.GetChildCount(); i < count; ++i) {
        const XMLItem sibling = parent.GetChild(i);
        if (sibling.GetName() != nullptr && step == sibling.GetName()) ++position;
        // The node itself has been counted by now, so positions start at 1. Siblings with other
        // names do not count.
        if (sibling == n) break;
      }
      step += "[" + std::to_string(position) + "]";
    }
    steps.push_back(step);
  }
  std::string path;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
  return path;
}

// The set of item data keeps the log to one notice per item for the life of this object, however
// many elements are compared.
void CPermitItems::NoteUncompared(const XMLItem& item) {
  if (!named_.insert(item.Data()).second) return;
  services_.LogF(nullptr, "Foundation settings: %s has a \"prop\" test, which is not compared; it fits as without it",
                 PermitNodePath(item).c_str());
}

// Items are tried in document order and the first that fits wins. Within an item one fitting
// "findsingle" is enough, while a "findsingle" needs all its tests to hold. The result is false,
// with an empty item, when nothing fits or when the element's parameters cannot be opened.
bool CPermitItems::FindMatchingItem(const XMLItem& list, const HostElementRecord& element, bool create,
                                    XMLItem& out) {
  out = XMLItem();
  // The comparison reads a copy: nothing it does reaches the caller's record.
  HostElementRecord record = element;
  kl::CParamHandler params(true);
  kl::CParamHandler* bound = nullptr;
  if (HasParams(record.header.typeID)) {
    if (!params.OpenElem(record, false, false)) return false;
    bound = &params;
  }
  for (Int32 i = 0, count = list.GetChildCount(); i < count; ++i) {
    const XMLItem item = list.GetChild(i);
    if (!NamedExactly(item, "item")) continue;
    const XMLItem group = item.GetChildByPath("findgroup");
    if (create) {
      const char* skip = item.GetAttr("createskipfind");
      // When creating, an item without a group, or one with createskipfind set to 1, fits every
      // element. Items after it are never reached, so such an item belongs at the end of the list.
      if ((skip != nullptr && std::strcmp(skip, "1") == 0) || group.IsEmpty()) {
        out = item;
        return true;
      }
    } else {
      // When finding, an item without a group is passed over instead, as it would otherwise
      // collect every element. An item with forfind set to 0 serves creation only.
      if (group.IsEmpty()) continue;
      const char* forFind = group.GetAttr("forfind");
      if (forFind != nullptr && std::strcmp(forFind, "0") == 0) continue;
    }
    for (Int32 k = 0, singles = group.GetChildCount(); k < singles; ++k) {
      const XMLItem single = group.GetChild(k);
      if (!NamedExactly(single, "findsingle")) continue;
      // Each "findsingle" gets a converter of its own, so a failed test in one does not count
      // against the next.
      kl::CAcadXmlToElem converter;
      converter.Init(&record, bound);
      converter.SetCompareMode(true);
      for (Int32 t = 0, tests = single.GetChildCount(); t < tests; ++t) {
        const XMLItem test = single.GetChild(t);
        if (test.GetName() != nullptr && StrCmpNoCase(test.GetName(), "prop") == 0) NoteUncompared(item);
        converter.ParseTag(test, false);
      }
      if (converter.Finish() == 0) {
        out = item;
        // The parameters were opened for comparison only, so they are dropped and not saved.
        params.Discard();
        return true;
      }
    }
  }
  params.Discard();
  return false;
}

// With requireCreate false, a fitting item without a "create" node still counts as success and
// leaves the output empty. CreateSlabMarking uses it this way to choose plinth walls.
bool CPermitItems::FindCreateItem(const XMLItem& list, const HostElementRecord& element, XMLItem& create,
                                  bool requireCreate) {
  create = XMLItem();
  XMLItem item;
  if (!FindMatchingItem(list, element, true, item)) return false;
  create = item.GetChildByPath("create");
  return !(requireCreate && create.IsEmpty());
}

// The set is added to and not cleared, so calls with several lists accumulate. Elements already in
// it are skipped before they are read, and an element that cannot be read is left out without an
// error.
void CPermitItems::CollectMatchingElems(kl::GuidSet& set, const XMLItem& list, const kl::CElemListHolder& elements) {
  for (std::size_t i = 0; i < elements.Count(); ++i) {
    const kl::CElemListHolder::CElem* entry = elements.GetItem(i);
    if (entry == nullptr || kl::GuidSetContains(set, entry->guid)) continue;
    HostElementRecord record{};
    if (elements.GetElem(i, record) != NoError) continue;
    XMLItem item;
    if (FindMatchingItem(list, record, false, item)) kl::InsertGuid(set, entry->guid);
  }
}
