// Element templates and the user's template instances.
//
// The tag language (TemplateTags.cpp): a template is a piece of element type XML
// in which "[spec]" tags stand for values; an instance gives the values and the
// expansion replaces every tag by its value, giving an ordinary element type.
//
// A spec is a name optionally followed by keys "type=", "default=" and "prompt=",
// all separated by ";". Tags are recognised in the template written out as XML
// text, so a spec reads as it does in the file; CDATA sections are never scanned.
//
// Guarantees:
//   - a value is written entity-escaped and whole, whatever its length, so an
//     expansion never breaks the XML because a value was cut inside an entity;
//   - an expansion that is not well-formed XML throws, never yields a partial type;
//   - a value never becomes code: where a tag stands in the text of a "script",
//     "renumscript" or "luasettings" element (outside CDATA), only a plain number
//     of a "length", "real" or "angle" tag is written; anything else given by the
//     instance (its value, or a default taken from another of its values) fails
//     the expansion naming the instance and the tag;
//   - expansion is one pass over the template text with a linear search of the
//     replacement list per tag.
//
// Instances (TemplateInstances.cpp): a user's own composite or layer type, an element
// "composite", "layer" or "boarding" naming its template ("based") and giving the
// tags values ("strings"), with the layer entries of a composite ("layers") and its
// default element options ("elemoptions").
//
// Guarantees:
//   - writing an instance back writes every value whole and entity-escaped, so a
//     written instance always parses again with the same values;
//   - reading never changes the instance node; writing back works on a deep copy.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ElemTypes/ElemTypes.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

// What an import did: instances added, replaced (same id) and skipped (bad).
struct CFrameImportCounts {
  int added = 0;
  int replaced = 0;
  int skipped = 0;
};

// The store (TemplateStore.cpp): the templates of the catalogue, the user's own
// instances from "SparvikOwnElems.xml" in the user settings folder and the project's
// instances (block "FEET"), and the expansion of an instance into an element type.
//
// Guarantees:
//   - a project instance shadows a file instance of the same id while the project is
//     open; the file keeps its own instance when the store is saved;
//   - an own-elements file or project text that exists but does not parse is logged
//     (where) and never written over by Save; a project store that cannot be read is
//     never written back;
//   - the file is written beside and renamed over, so a failed write loses nothing;
//   - instances sort stably by id, so one list always writes the same file.
class CFrameElemTemplates final : public IElemTemplateInstances {
 public:
  // Kind codes of templates and instances, used as bit masks by the popups.
  static constexpr int kKindLayer = 1;
  static constexpr int kKindBoarding = 2;
  static constexpr int kKindComposite = 4096;

  // The services read the files and the project, log, and give the texts of new ids,
  // messages and popups; they outlive the store.
  explicit CFrameElemTemplates(const CFrameServices& services) : services_(&services) {}
  const CFrameServices& Services() const { return *services_; }

  // One tag of a template (value empty) or one replacement of an instance.
  struct STag {
    std::string spec;   // the text between the brackets, or a replacement's "source"
    std::string name;   // the tag name parsed from spec
    std::string value;  // the replacement value
  };

  // A template: its "elemtemplate" node and the tags it has, one per distinct name
  // in order of first appearance.
  class CParsedTemplate {
   public:
    // Keeps the node and collects its tags; a bad spec is logged once per tag text.
    // False only when a CDATA section has no end.
    bool Parse(const CFrameServices& services, const XMLItem& elemTemplate);
    // Writes templateNode expanded with the replacements into out (the parsed tree,
    // whose top is still an "elemtemplate"). instanceId names the instance in
    // errors. Throws XMLException.
    void ParseTags(const XMLItem& templateNode, const std::vector<STag>& replacements, XMLItem& out,
                   const char* instanceId = nullptr) const;

    const XMLItem& Node() const { return node_; }
    const std::vector<STag>& Tags() const { return tags_; }

   private:
    XMLItem node_;
    std::vector<STag> tags_;
  };

  // One layer entry of a composite instance.
  struct SInstanceLayer {
    int kind = 0;  // 1 layer, 2 boarding, 4096 composite, 0 other
    std::string ref, anchorname1, anchorname2, type, studs, spacepre;
    // Appends the entry as one element ("boarding" for kind 2, else "layer").
    void ToXml(std::string& text) const;
  };

  // An instance: its node, its replacements, its layer entries and its options.
  class CParsedInstance {
   public:
    // Replaces the whole parsed content from the instance node. Throws XMLException
    // ("Unknown template instance type", "XML-Attribute %s missing.").
    void Parse(const XMLItem& instance);
    // A deep copy of the node with "strings", "layers" and "elemoptions" rebuilt
    // from the parsed content, after the node's other children.
    void ToXml(XMLItem& out) const;

    XMLItem node;
    int kind = 0;
    std::vector<STag> replacements;
    std::vector<SInstanceLayer> layers;
    XMLItem elemOptions;  // the "elemoptions" child, empty without one

    // --- operations of the type dialogs (InstanceOps.cpp) ---
    // A new instance of the template, named by the first free "Untitled", "Untitled 2"
    // ... "Untitled 9999" of the store, every tag with its default. Values are written
    // whole and escaped. Throws XMLException "InitNew: Internal error, bad xml: ...".
    void InitNew(const CFrameElemTemplates& store, const CParsedTemplate& from);
    // A copy of other (deep) named by the first free "<id> - Copy", "<id> - Copy2" ...
    void CopyFrom(const CFrameElemTemplates& store, const CParsedInstance& other);
    // Re-bases the instance on the template: "based", "type" and one replacement per
    // template tag, keeping the old value of the same name unless there is none or
    // reset is set and the tag's default is not empty.
    void SetTemplate(const CParsedTemplate& from, bool reset);
    // The id (and the replacement named "id") set to id; the store's id index is told.
    void SetId(CFrameElemTemplates& store, const std::string& id);
    // The layer type keywords made unique, numbered outwards from the (last) core layer.
    void NumberLayerTypes();
  };
  using InstanceList = std::vector<std::shared_ptr<CParsedInstance>>;

  // The instance's "id" cut to size - 1 bytes; "" when there is none.
  static void GetInstanceId(const XMLItem& instance, char* buffer, std::size_t size);
  // The first instance of the list other than skip whose id equals id on the first
  // 31 characters (letter case counts); null, or with required XMLException
  // "Cannot find template instance %s".
  static void FindInstance(const InstanceList& list, std::shared_ptr<CParsedInstance>& out, const char* id,
                           bool required, const CParsedInstance* skip = nullptr);

  // Layer types of a layer entry's "type", in the order of their display names;
  // a text counts as the first name it begins with, else as kLayerTypeUnknown.
  static constexpr int kLayerTypeUnknown = 7;
  static const char* const kLayerTypeNames[8];
  static int LayerTypeIndex(const char* type);

  // Splits a spec into its name and keys; every output is emptied first. Errors
  // (an empty name, unknown keys) go into *error as lines under "Bad element
  // template tag <spec>", or are dropped without it. True when the name is not empty.
  static bool ParseTagSpec(std::string_view spec, std::string& name, std::string& type, std::string& def,
                           std::string& prompt, std::string* error = nullptr);
  // The first tag of exactly that name, or null.
  static const STag* FindTag(const std::vector<STag>& tags, std::string_view name);
  // "composite" 4096, "layer" 1, "boarding" 2, anything else and null 0 (exact names).
  static int GetKind(const char* name);
  // The main string index of a well-known tag name's prompt, 0 for any other name.
  static int GetDefaultTagPrompt(std::string_view name);
  // True for a plain decimal number (sign, digits, point, exponent; nothing else).
  static bool IsPlainNumber(std::string_view text);

  // --- the store ---
  using TemplateList = std::vector<std::shared_ptr<CParsedTemplate>>;
  // Templates, then the file's instances, then the project's; sorted. Never throws:
  // a failure is logged with "Loading element templates failed".
  void Load() override;
  // Rebuilds the templates from "elem/elemtemplates" below the catalogue root.
  void LoadTemplates(const XMLItem& catalogueRoot);
  // Adds the "layer" and "composite" children of node, replacing listed instances of
  // the same id in place; a bad one is logged and skipped.
  void LoadInstances(const XMLItem& node, CFrameImportCounts* counts = nullptr);
  // False (with where in *error) when the text does not parse; nothing is loaded then.
  bool LoadInstancesFromText(const char* utf8, bool clear, CFrameImportCounts* counts = nullptr,
                             std::string* error = nullptr);
  // Loads an instances file with counts; result is "Added %d, replaced %d, skipped %d. ..."
  // False (result: why) when the file cannot be read or does not parse.
  bool ImportFile(const char* path, std::string& result);
  // Appends the "<templateinstances>" text (UTF-8) of the file and/or local instances
  // (with only the file's, also the file instances the project shadows).
  void WriteInstances(std::string& utf8, bool fileInstances, bool localInstances) const;
  // Writes the file and the project block. False with the message in *error when the
  // file or the block could not be written or was left alone (it did not parse).
  bool Save(std::string* error = nullptr);
  // Ids compared on their first 127 characters without case; equal ids keep their order.
  void SortInstances();
  // The first template whose "templateid" equals id exactly, or null.
  const CParsedTemplate* FindTemplate(const char* id) const;
  // The instance expanded into an element type (see the Part's document shape):
  // root "sparvik/elem/elemtypes" holding the layer instances' types (when
  // expandLayers) and then the instance's own "elemtype" (type). Throws XMLException.
  void InstanceToXml(const CParsedInstance& instance, XMLItem& root, XMLItem& type, bool expandLayers) const;
  // --- operations of the type dialogs (InstanceOps.cpp) ---
  // A new instance appended to the list: a copy of copy when given, else new from
  // the template.
  void AddInstance(std::shared_ptr<CParsedInstance>& out, const CParsedInstance* copy, const CParsedTemplate& from);
  // Removes the instance unless a composite refers to it (message 170 with each such
  // composite's id, once per referring entry). A project instance that shadowed a file
  // instance gives the file's instance back to the list.
  bool DeleteInstance(const CParsedInstance& instance, std::string& message);
  // The instance check of the dialogs: true when complete; message holds every
  // finding, one per line (notes and cleared follows do not make it false).
  bool ValidateInstance(CParsedInstance& instance, std::string& message);
  // The first listed instance other than skip whose id equals id on the first 31
  // characters, through an index kept by the store (see IdsChanged).
  std::shared_ptr<CParsedInstance> FindById(const char* id, const CParsedInstance* skip = nullptr) const;
  // The entries of a popup of templates or instances of the kinds in mask, in the
  // store's order, with the entry (1-based) to select: the one whose "templateid" or
  // id equals id, else 1. Templates show their "templatename" of the current language
  // ("templatename_<code>", else "templatename", else "templateid"); a store without
  // templates shows "Empty". Instances show their id; none of the mask gives "Empty".
  struct SPopupEntries {
    std::vector<std::string> texts;
    int selected = 1;
  };
  void TemplatePopupEntries(const char* id, std::vector<const CParsedTemplate*>& out, int mask,
                            SPopupEntries& popup) const;
  void InstancePopupEntries(const char* id, InstanceList& out, int mask, SPopupEntries& popup) const;
  // Tells the id index that an id of a listed instance changed in place.
  void IdsChanged() { ++idGeneration_; }

  // The own-elements file's path (a file of the former name is moved to it first).
  static std::string GetTemplatesXmlPath(const CFrameServices& services);
  // True when the own-elements file exists but did not parse at the last Load.
  bool FileUnparsed() const { return fileUnparsed_; }

  // Recently used own composites, most recent first, at most 20 (block "FEMR").
  // Add: false when id is first already (nothing stored); else moves or inserts it
  // at the front, drops the 21st and stores the list.
  bool AddToRecent(const char* id);
  // Removes the last id that names no composite instance (at most one per call);
  // the number of ids left.
  std::size_t ValidateRecent();
  void SaveRecent() const;
  std::vector<std::string> recent;
  bool recentRead = false;

  // IElemTemplateInstances: the catalogue's lookup.
  XMLItem FindInstance(const char* id) override;
  XMLItem InstanceToXml(const XMLItem& instance, bool expandLayers, XMLItem& document) override;

  TemplateList templates;
  InstanceList instances;

 private:
  const CFrameServices* services_;
  bool fileUnparsed_ = false;     // the own-elements file exists but did not parse
  bool projectUnparsed_ = false;  // the project's "FEET" text did not parse, or its store was unreadable
  // The file's instances that a project instance of the same id replaced on loading:
  // the file keeps them when it is written.
  InstanceList shadowed_;
  // The id index of FindById: rebuilt when the list or the generation changed.
  struct SIdIndex;
  mutable std::shared_ptr<SIdIndex> idIndex_;
  unsigned idGeneration_ = 0;
};

// The process-wide store, over the program's services.
CFrameElemTemplates& ElemTemplates();

// One run of the composite dialog over the store: the instances are reloaded from
// disk and project first; OK (dialog true) saves them and selects the dialog's id
// (empty when no instance has it); Cancel puts back exactly the instances held
// before the run and writes nothing. dialog stands in for the modal dialog; a
// dialog that saves on its own OK (dialogSaves) is not followed by a second save.
bool RunElemCompositeDlg(CFrameElemTemplates& store, std::string& selected,
                         const std::function<bool(CFrameElemTemplates&, std::string&)>& dialog,
                         bool dialogSaves = false);
