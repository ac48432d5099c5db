// COptionBase: one element option or corner type of the catalogue (a Lua script
// under "elem/options/option" or "elem/corners/corner") or one custom corner type
// (XML of the corner list); the layer's stored choices in its option XML; and the
// options applied to a layer while its planks are made.
//
// Guarantees:
//   - an id is compared as an attribute value, never formatted into a path query:
//     an id holding quotes, brackets or slashes finds exactly the node of that id;
//   - scripts come only from the catalogue (they keep the standard libraries); a
//     custom corner never runs a script, and a "script" child of a corner the user
//     or the project stores is ignored;
//   - a re-applied option is visited once per call chain: an option that names
//     itself, or two that name each other, end;
//   - a call the script cancels (gbCancel) still reports its failure, and the
//     options reset for re-application are set again before the call answers;
//   - options apply in ascending "ordernum" (100 when absent), equal numbers in
//     the order of the layer's option XML (a stable sort, never a tolerance);
//   - copies share the definition node and the script host.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameElem;
class CFrameElemParent;
class CFrameElemParentLua;
class CFrameServices;
struct CFrameCornerAssign;

// Catalogue paths of the definitions.
constexpr const char* kOptionPathBase = "elem/options/option";
constexpr const char* kCornerPathBase = "elem/corners/corner";
// The order of an option or corner without "ordernum".
constexpr int kDefaultOptionOrder = 100;

enum class OptionType : int {
  Element = 0,       // an element option (script)
  Corner = 1,        // a corner type run by script
  CustomCorner = 2,  // a corner type of the corner list (XML, no script)
};

// What a script call of Set or Reset answers when it does not throw.
enum class OptionCallResult {
  Done,       // the function ran (or, being optional, was not defined)
  Cancelled,  // the script set gbCancel: the caller drops the element's changes
};

class COptionBase {
 public:
  COptionBase();  // an element option: no node, no host
  // Clears node and host and sets the type: the corner path base for Corner, the
  // option path base for Element, none for CustomCorner.
  void InitForType(OptionType type);

  // Sets the node; for script types makes a fresh host without element and runs
  // the node's "script" child (missing: XMLException "Path %s is missing." with
  // "script"). The host is made for the command of the context, or with the
  // services one of no command (a page's, between commands); a custom corner
  // holding a script logs through them that it is ignored.
  void LoadScript(const CFrameCmdContext& ctx, const XMLItem& node);
  void LoadScript(const CFrameServices& services, const XMLItem& node);
  // The catalogue definition of this id under the path base, loaded as LoadScript;
  // false when absent. Throws std::runtime_error "COptionBase::ParseFromElemXmlX for
  // custom corner" without a path base.
  bool ParseFromElemXmlX(const CFrameCmdContext& ctx, const char* id);
  bool ParseFromElemXmlX(const CFrameServices& services, const char* id);

  // "name" (else "id"); a script's GetName(settings, name) replaces it when it
  // answers a string. Script errors are ignored.
  std::string GetName(const char* settings = nullptr);
  // Has("") on the layer; a failed call: value 0, false (error text given out).
  bool Has(CFrameElem& layer, int& value, std::string* error = nullptr);
  bool IsButton() const;
  bool HasSettings();
  // Settings(text of node): a returned string becomes the node's text (true); nil
  // false; a failure throws XMLException "Lua: %s" at the definition node.
  bool RunSettings(XMLItem& settingsNode);
  // The settings text of the layer's choice (none: of the definition node).
  std::string GetSettingsText(CFrameElem* layer, int corner = 0);

  // Set (must exist) and Reset (optional) of an element option on the layer.
  // Failures throw XMLException "Lua: %s" at the definition node.
  OptionCallResult Set(CFrameElem& layer);
  OptionCallResult Reset(CFrameElem& layer);
  // The corner n of the element gets this corner type: recorded in the assignment,
  // stored in the master's corner XML, then applied (a custom corner moves layers;
  // a script's Set runs and its gtblConn adds the corners it gave other elements).
  void SetCorner(CFrameCornerAssign& assign, CFrameElemParent& element, int corner);
  // The planks of corner n on a layer just generated (a custom corner's planks, a
  // script's OnPlanksCreated).
  void CallOnPlanksCreated(CFrameElem& master, CFrameElem& layer, int corner);

  // The host; throws std::runtime_error "COptionBase::GetLua()" without one.
  CFrameElemParentLua& GetLua();
  const XMLItem& Node() const { return node_; }
  OptionType Type() const { return type_; }
  const char* PathBase() const { return pathBase_; }
  // The definition's "ordernum" (kDefaultOptionOrder when absent).
  int OrderNum() const;

 private:
  struct CallChain;
  void Load(const CFrameServices& services, const CFrameCmdContext* ctx, const XMLItem& node);
  bool Parse(const CFrameServices& services, const CFrameCmdContext* ctx, const char* id);
  OptionCallResult CallLua(CFrameElem* layer, int corner, const char* function, bool mustExist,
                           const char* signature, const std::vector<std::string>* args, CallChain* chain);
  void SetCustomCorner(CFrameCornerAssign& assign, CFrameElemParent& element, int corner);

  XMLItem node_;
  std::shared_ptr<CFrameElemParentLua> lua_;
  const char* pathBase_ = kOptionPathBase;
  OptionType type_ = OptionType::Element;
};

// The first child of container named tag whose "id" equals id (the first named tag
// when id is null); when missing and create is set, the container becomes a root
// named containerName when empty and a child is appended with the id. True when
// the child was missing.
bool FindOrAddXmlChild(XMLItem& container, const char* containerName, const char* tag, const char* id, XMLItem* out,
                       bool create);
// FindOrAddXmlChild over "elemoptions"/"option".
bool GetElemOptionNode(XMLItem& options, const char* id, XMLItem* out, bool create);
// The "state" of the option of this id: -1 missing (option or attribute), 1 exactly
// "1", else 0.
int GetOptionState(const XMLItem& options, const char* id);

// Applies the layer's switched-on options (its "elemoptions"): phase 0 the
// "prespacing" ones, 1 the others, 2 those with reapplyupdate "1" (reset, then set).
// An option that does not parse or fails is logged and skipped.
void ApplyOptions(const XMLItem& options, CFrameElem& layer, int phase);
// The layer's own options (its option XML) applied as above.
void ApplyLayerOptions(CFrameElem& layer, int phase);
