// CFrameCoverXml: the weatherboard types file "SparvikCoveringBoards.xml" of the data
// folder (with its change file merged over it), the one object of the add-on that
// holds it. Its vocabulary:
//
//   cover/covertypes/covertype          the types, in file order (direct children only,
//                                       named exactly "covertype")
//   cover/settings/plank/misc           minlen (required), layer, floor
//   cover/settings/newplank             element description of every new plank
//   cover/settings/op_presets/operations[id]   operation presets ("ref" of operations)
//   cover/settings/lines/combinelines   default combine rules; with "id", named ones
//   cover/openings_script               the openings' Lua script
//
// Guarantees:
//   - a broken file is reported once (when the load before it had succeeded), not
//     at every later check; its types list is then empty;
//   - ids given by "ref" are compared with the "id" attributes as they are, never
//     formatted into a path query: a "ref" holding quotes or brackets finds only an
//     element whose id is exactly that text;
//   - a combine rule's settype keeps at most 63 bytes (cut on a character boundary).
#pragma once
#include <string>
#include <vector>

#include "Core/XmlBase.hpp"
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

constexpr const char* kCoverTypesFileName = "SparvikCoveringBoards.xml";

// The misc plank settings: cover/settings/plank/misc.
struct CFrameCoverMisc {
  double minLength = 0;
  std::string layer;  // empty: the layer of the opening's wall
  std::string floor;  // storey name or "|"-separated patterns; empty: none
};

struct CFrameCoverCombineRule {
  double maxDist = 0;
  std::string setType;  // at most 63 bytes
  bool skipDiffLen = false;
  XMLItem material;
};

struct CFrameCoverCombineRules {
  std::vector<CFrameCoverCombineRule> rules;
  double maxAll = 0;  // the largest maxdist
  double maxSet = 0;  // the largest maxdist among rules with a settype
  void Clear() { rules.clear(), maxAll = maxSet = 0; }
};

class CFrameCoverXml {
 public:
  explicit CFrameCoverXml(const CFrameServices& services);
  CFrameCoverXml(const CFrameCoverXml&) = delete;
  CFrameCoverXml& operator=(const CFrameCoverXml&) = delete;

  // Reloads unless not forced, the last load succeeded and the file is unchanged on
  // disk; true when it reloaded. Quiet: the file's XML errors are not written to
  // the notices during this load.
  bool Load(bool force, bool quiet);
  const XMLItem& Root() const { return file_.Root(); }
  const std::string& Path() const { return file_.Path(); }
  bool LoadFailed() const { return loadError_; }

  std::size_t GetTypeCount() const { return types_.size(); }
  const XMLItem& GetType(std::size_t i) const { return types_.at(i); }
  // The first type whose "id" equals the id, case-insensitive; the empty node when none.
  XMLItem FindType(const std::string& id) const;
  // The type or XMLException "Cover id [%s] not found".
  XMLItem FindTypeX(const std::string& id) const;

  // Read afresh after an unforced, quiet change check; throws XMLException when the
  // misc node or its minlen is missing.
  CFrameCoverMisc GetMisc();

  // The combine rules of a type (isRuleNode false: its settings/combinelines, else
  // the defaults) or of a line group's own combinelines node (isRuleNode true);
  // "ref" names the global rules of that id (XMLException when none has it).
  void ReadCombineRules(const XMLItem& node, bool isRuleNode, CFrameCoverCombineRules& rules) const;
  // The operation preset of the id (XMLException "Path %s is missing." when none).
  XMLItem FindOpPreset(const std::string& id) const;
  // The openings script's text; empty when there is none.
  std::string OpeningsScript() const;
  // cover/settings/newplank, looked up safely (a missing one is noted each time).
  XMLItem NewPlankSettings() const;

  const CFrameServices& Services() const { return services_; }

 private:
  void BuildTypes();

  const CFrameServices& services_;
  CFrameXmlBase file_{services_};
  std::vector<XMLItem> types_;
  bool loadError_ = false;
};

// The add-on's one types file, made and loaded (forced) at the first call.
CFrameCoverXml& GetCoverXml(const CFrameServices& services);
// Forgets the types file (tests, and the module's unload).
void ResetCoverXml();

// A child element of node named exactly `name` whose "id" attribute equals id
// exactly; the empty node when none.
XMLItem FindChildById(const XMLItem& node, const char* name, const std::string& id);
