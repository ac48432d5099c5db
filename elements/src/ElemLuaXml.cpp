// CFrameElemLua::RunFromXml: the script text of an XML node, built from its own
// text and the shared scripts its "ref", "ref1", ... attributes name, run as one
// chunk.
#include <cstdio>
#include <cstring>
#include <string>

#include "ElemLuaInternal.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Room kept for the script text, which most scripts fit.
constexpr std::size_t kScriptReserve = 4096;
// A load or run error is reported with at most this many characters.
constexpr std::size_t kScriptErrorMax = 1024;
constexpr const char* kSharedScripts = "elem/settings/scripts";

bool IsLocalType(const XMLItem& node) {
  const char* local = node.GetAttr("local");
  return local != nullptr && std::strcmp(local, "1") == 0;
}

// The shared script a "ref" value names: a value without "/" is the "id" of a
// "script" child of elem/settings/scripts, compared as it is (never formatted
// into a query, so quotes, brackets and the like name exactly that id); a value
// with "/" is a path from the catalogue's root.
XMLItem ResolveRef(const XMLItem& root, const char* value) {
  if (std::strchr(value, '/') != nullptr) return root.GetChildByPathX(value);
  const XMLItem scripts = root.GetChildByPath(kSharedScripts);
  for (Int32 i = 0, n = scripts.GetChildCount(); i < n; ++i) {
    const XMLItem child = scripts.GetChild(i);
    const char* name = child.GetName();
    const char* id = child.GetAttr("id");
    if (name != nullptr && std::strcmp(name, "script") == 0 && id != nullptr && std::strcmp(id, value) == 0)
      return child;
  }
  const std::string path = std::string(kSharedScripts) + "/script[@id='" + value + "']";
  XMLException::Throw(root, "Path %s is missing.", path.c_str());
}

// The shared script's text, when it has one, and a line feed.
void AppendScript(std::string& text, const XMLItem& node) {
  const char* own = node.GetTextByPath(nullptr, true);
  if (own == nullptr || own[0] == '\0') return;
  text += own;
  text += '\n';
}

}  // namespace

void CFrameElemLua::RunFromXml(const XMLItem& node) {
  scriptNode_ = node;
  // A type expanded from the project's own instances came with the project file:
  // its scripts run only in a host restricted to what such scripts may use.
  if (Libraries() == ScriptLibraries::Standard) {
    for (XMLItem up = node; !up.IsEmpty(); up = up.GetParent()) {
      const char* name = up.GetName();
      if (name != nullptr && std::strcmp(name, "elemtype") == 0 && IsLocalType(up)) {
        const char* id = up.GetAttr("id");
        XMLException::Throw(node,
                            "CFrameElemLua::RunFromXml: the scripts of element type \"%.127s\" came with the "
                            "project and run only restricted",
                            id != nullptr ? id : "");
      }
    }
  }

  std::string text;
  text.reserve(kScriptReserve);
  const char* own = node.GetTextByPath(nullptr, true);
  const bool hasOwn = own != nullptr && own[0] != '\0';
  const char* currpre = node.GetAttr("currpre");
  const bool ownFirst = hasOwn && currpre != nullptr && std::strcmp(currpre, "1") == 0;
  if (ownFirst) {
    text += own;
    // The shared scripts start on a line of their own.
    if (text.back() != '\n') text += '\n';
  }
  const XMLItem& root = ElemTypes().Root();
  for (int i = 0;; ++i) {
    char name[32];
    if (i == 0)
      std::snprintf(name, sizeof name, "ref");
    else
      std::snprintf(name, sizeof name, "ref%d", i);
    const char* value = node.GetAttr(name);
    if (value == nullptr) break;  // the scan stops at the first missing name
    AppendScript(text, ResolveRef(root, value));
  }
  if (hasOwn && !ownFirst) text += own;

  char error[kScriptErrorMax + 1] = "";
  if (!LoadString(true, "CFrameElemLua::RunFromXml", text.c_str(), error, sizeof error, true))
    XMLException::Throw(node, "CFrameElemLua::RunFromXml failed:\n%s", error);
}
