// Merging a change file over a data document.
//
// Every element of the change file either carries "merge" (an operation on the
// document) or only gives, by its name, the position of the operations inside it.
// An operation's target is named by the path of element names from below the change
// file's root down to it, or by its "mergepath": one beginning with "/" is resolved
// from the document's root element, any other is appended to that path.
#include <cstring>
#include <string>
#include <vector>

#include "Core/LogSink.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"

namespace {

enum class Op { AddPre, AddPost, Replace, Remove };

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

Op OperationOf(CFrameLogSink& log, const XMLItem& node) {
  const char* merge = node.GetAttr("merge");
  if (Is(merge, "addpre")) return Op::AddPre;
  if (Is(merge, "addpost")) return Op::AddPost;
  if (Is(merge, "replace")) return Op::Replace;
  if (Is(merge, "remove")) return Op::Remove;
  log.LogF(nullptr, "Invalid merge=\"%s\" definition - using default addpre", merge != nullptr ? merge : "");
  return Op::AddPre;
}

// A mergepath from the root: its leading "/" and, when given, the root element's own name.
std::string FromRoot(const XMLItem& root, const std::string& mergePath) {
  std::string path = mergePath.substr(1);
  const char* rootName = root.GetName();
  if (rootName != nullptr) {
    const std::string own = rootName;
    if (path == own) return std::string();
    if (path.compare(0, own.size() + 1, own + "/") == 0) return path.substr(own.size() + 1);
  }
  return path;
}

XMLItem Find(const XMLItem& root, const std::string& path) {
  return path.empty() ? root : root.GetChildByPath(path.c_str());
}

Int32 FirstChildPos(const XMLItem& node) { return node.GetChildCount() > 0 ? node.GetChildOrderPos(0) : -1; }

void Insert(XMLItem parent, const XMLItem& what, Int32& position) {
  parent.AddChildNode(XMLItem::DeepCopy(what), position);
  if (position >= 0) ++position;
}

void Apply(CFrameLogSink& log, const XMLItem& root, const XMLItem& op, const std::vector<std::string>& names) {
  const Op kind = OperationOf(log, op);
  const bool children = Is(op.GetAttr("mergechildren"), "1");
  const char* mergePathAttr = op.GetAttr("mergepath");
  const std::string mergePath = mergePathAttr != nullptr ? mergePathAttr : "";
  const bool isAdd = kind == Op::AddPre || kind == Op::AddPost;

  std::string path;
  if (!mergePath.empty() && mergePath[0] == '/') {
    path = FromRoot(root, mergePath);
  } else {
    const size_t last = isAdd && !children && mergePath.empty() ? names.size() - 1 : names.size();
    for (size_t i = 1; i < last; ++i) path += (path.empty() ? "" : "/") + names[i];
    if (!mergePath.empty()) path += (mergePath[0] == '[' || path.empty() ? "" : "/") + mergePath;
  }
  XMLItem target = Find(root, path);
  if (target.IsEmpty()) {
    log.LogF(nullptr, "XML merge operation target not found - merge skipped: %s", path.c_str());
    return;
  }

  switch (kind) {
    case Op::AddPre:
    case Op::AddPost: {
      XMLItem parent = target;
      Int32 position;
      if (!mergePath.empty()) {
        parent = target.GetParent();
        if (parent.IsEmpty()) return;
        position = parent.GetChildOrderPosOf(target) + (kind == Op::AddPost ? 1 : 0);
      } else if (kind == Op::AddPre) {
        position = FirstChildPos(target);
      } else {
        const Int32 count = target.GetChildCount();
        position = count > 0 ? target.GetChildOrderPos(count - 1) + 1 : -1;
      }
      if (!children) {
        Insert(parent, op, position);
      } else {
        for (Int32 i = 0; i < op.GetChildCount(); ++i) Insert(parent, op.GetChild(i), position);
      }
      break;
    }
    case Op::Replace:
      if (!children) {
        XMLItem parent = target.GetParent();
        if (parent.IsEmpty()) return;
        Int32 position = parent.GetChildOrderPosOf(target);
        target.Detach();
        Insert(parent, op, position);
      } else {
        for (Int32 i = op.GetChildCount() - 1; i >= 0; --i) {
          const XMLItem child = op.GetChild(i);
          if (child.GetName() == nullptr) continue;
          XMLItem same = target.GetChildByName(child.GetName());
          Int32 position;
          if (!same.IsEmpty()) {
            position = target.GetChildOrderPosOf(same);
            same.Detach();
          } else {
            position = FirstChildPos(target);
          }
          Insert(target, child, position);
        }
      }
      break;
    case Op::Remove:
      if (target != root) target.Detach();
      break;
  }
}

void Walk(CFrameLogSink& log, const XMLItem& root, const XMLItem& node, std::vector<std::string>& names) {
  names.push_back(node.GetName() != nullptr ? node.GetName() : "");
  if (node.GetAttr("merge") != nullptr && names.size() > 1) {
    Apply(log, root, node, names);
  } else {
    for (Int32 i = 0; i < node.GetChildCount(); ++i) Walk(log, root, node.GetChild(i), names);
  }
  names.pop_back();
}

}  // namespace

void CFrameXmlBase::Merge(const XMLItem& changes) {
  std::vector<std::string> names;
  Walk(services_.Log(), root_, changes, names);
}
