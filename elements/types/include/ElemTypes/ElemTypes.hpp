// The element type catalogue: the data file "SparvikElements.xml" with the user's
// change file merged over it, the index of its element types, the definitions of a
// type and of its layers, and the one lookup of a type by id that asks the user's
// template instances first and the catalogue second.
//
// Guarantees:
//   - a definition holds node handles that share their document: a reload never
//     invalidates a definition a caller still holds, it only stops being current;
//   - a catalogue id is found case-insensitively on its first 31 characters (a longer
//     sought id must be a prefix of the catalogue id), through a hash index built
//     once per load, so a lookup does not grow with the number of types;
//   - a layer's "ref" is resolved by comparing ids, never by formatting the id into a
//     path query: an id holding quotes, brackets or slashes names exactly the type
//     of that id;
//   - a parse error of the file is logged once; every later Load tries again until
//     the file parses.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;
class CFrameXmlBase;
struct CFrameSettingsBlock;

constexpr const char* kElemTypesFileName = "SparvikElements.xml";
// Element type ids are compared on their first 31 characters; fields holding one are 32 bytes.
constexpr std::size_t kElemTypeIdMax = 31;

// The definition of one layer of an element type: a "layer" or "boarding" child of
// the type's "layers", and the node its "ref" names, whose attributes it inherits.
struct CFrameElemTypeLayer {
  XMLItem node;      // the "layer" or "boarding" element itself
  XMLItem refNode;   // the first child of the same name in the "layers" of the type "ref" names
  XMLItem document;  // root of a generated document (a template type), kept alive here; else empty
  char refId[kElemTypeIdMax + 1] = "";  // "ref" cut to 31 characters; empty without one

  // The attribute of the layer node (names without case), else of the referenced node
  // (one level: the referenced node's own "ref" is not followed); else "" when
  // required, null when not.
  const char* GetAttr(const char* name, bool required) const;
  // Copies the three nodes (shared) and the reference id.
  void Assign(const CFrameElemTypeLayer& other) { *this = other; }
  // The node the definition's settings come from: the referenced one when there is one.
  const XMLItem& DefiningNode() const { return refNode.IsEmpty() ? node : refNode; }
  bool IsBoarding() const;
};

// An element type definition: the "elemtype" node and its layer definitions in
// document order.
struct CFrameElemTypeDef {
  XMLItem node;
  std::vector<CFrameElemTypeLayer> layers;

  // Sets the node and rebuilds the layers from its "layers" child ("layer" and
  // "boarding" children, names exact). A "ref" is resolved below root, or below the
  // catalogue's root when root is empty; a "ref" naming no type, or a type without a
  // child of that name, throws XMLException "Path %s is missing." with the path
  // "elem/elemtypes/elemtype[@id='<ref>']/layers/<name>".
  void ParseLayers(const XMLItem& elemType, const XMLItem& root = XMLItem());
  // Throws std::out_of_range "invalid vector<T> subscript" past the end.
  const CFrameElemTypeLayer& GetLayerAt(std::size_t index) const;
  std::size_t LayerCount() const { return layers.size(); }
  void Clear();
};

// The user's template instances as the type lookup sees them. The store that finds
// none stands in until the templates install theirs.
class IElemTemplateInstances {
 public:
  virtual ~IElemTemplateInstances() = default;
  // The instance whose id agrees with id on its first 31 characters (with case), or
  // the empty node.
  virtual XMLItem FindInstance(const char* id) = 0;
  // The instance expanded into an "elemtype" node; document receives the root of the
  // generated document, which holds it and resolves its layers' "ref"s (a node
  // outlives a root no handle holds only as a tree of its own). May throw.
  virtual XMLItem InstanceToXml(const XMLItem& instance, bool expandLayers, XMLItem& document) = 0;
  // Reads the user's instances again (new preferences, reloaded types).
  virtual void Load() {}
};

class CFrameElemTypes {
 public:
  // The services find the file (the user folder first), log a parse error and give
  // the user folder of new preferences; they outlive the catalogue.
  explicit CFrameElemTypes(const CFrameServices& services);
  ~CFrameElemTypes();
  CFrameElemTypes(const CFrameElemTypes&) = delete;
  CFrameElemTypes& operator=(const CFrameElemTypes&) = delete;

  // Makes sure the current catalogue file is loaded: reloads after a parse error,
  // when the resolved path (user folder first) changed, when nothing is loaded or
  // when the file changed on disk. True when it (re)loaded.
  bool Load(bool quiet);
  // Builds the index when it is empty; the number of element types.
  std::size_t IndexElemTypes();
  // The element type of this id, or the empty node; with def, fills it with the
  // type's layers (cleared when none is found).
  XMLItem FindElemTypeXml(const char* id, CFrameElemTypeDef* def = nullptr);
  // The index-th type with its id, display name ("name", else the id) and layers; an
  // index outside the index gives the empty node and leaves the outputs untouched.
  XMLItem GetElemTypeAt(Int32 index, std::string* id = nullptr, std::string* name = nullptr,
                        CFrameElemTypeDef* def = nullptr);
  // The type of an id: with instances allowed, the user's template instance of that
  // id expanded (def filled from the generated document, *fromTemplate set; any
  // exception of the expansion gives the empty node, silently); otherwise, or when
  // there is no such instance, the catalogue's type.
  XMLItem GetElemType(const char* id, CFrameElemTypeDef* def = nullptr, bool allowInstances = true,
                      bool* fromTemplate = nullptr);
  // Forgets the loaded document: error flag, root, path and index. The next Load reads again.
  void Clear();
  // After new preferences (previous: the record they replaced) and when types are
  // reloaded (none): carries the user's own files into a new user settings folder
  // (never over a file there), then reloads the catalogue, the templates and the
  // corner types.
  void OnPrefsChanged(const CFrameSettingsBlock* previous);

  // The referenced node of a layer's "ref": the first child named childName of the
  // "layers" of the first "elemtype" below root's "elem/elemtypes" whose "id" equals
  // refId exactly; the empty node when there is none.
  XMLItem FindRefNode(const XMLItem& root, const char* refId, const char* childName);

  const XMLItem& Root() const;
  const std::string& Path() const;
  const CFrameServices& Services() const { return services_; }
  bool HasLoadError() const { return loadError_; }

  // The template instances asked first; null puts back the store that finds none.
  // The store is not owned.
  void SetTemplateInstances(IElemTemplateInstances* store);
  IElemTemplateInstances& TemplateInstances();
  // Reloads the user's corner types; empty until the corner types install it.
  std::function<void()> reloadCorners;
  // Set by element operations while they run.
  bool elemOpRunning = false;

 private:
  void ClearIndex();
  XMLItem IndexedRef(const char* refId) const;

  const CFrameServices& services_;
  std::unique_ptr<CFrameXmlBase> file_;
  std::vector<XMLItem> index_;
  // Lower-case first min(31, length) characters of an id -> positions in the index, ascending.
  std::unordered_map<std::string, std::vector<std::size_t>> byKey_;
  // Exact id -> position of the first type with that id.
  std::unordered_map<std::string, std::size_t> byExactId_;
  bool indexed_ = false;
  bool loadError_ = false;
  IElemTemplateInstances* instances_ = nullptr;
};

// The process-wide catalogue, built at first use over the program's services.
CFrameElemTypes& ElemTypes();
void ResetElemTypesForTest();

// The store that finds no instance.
IElemTemplateInstances& NoTemplateInstances();
