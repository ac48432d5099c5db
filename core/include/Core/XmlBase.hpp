// CFrameXmlBase: an XML data file of the data folder with the user's change file
// merged over it in memory, and the readers every data file shares.
//
// Guarantees:
//   - the root is never empty after a load: a dummy document stands in for a file
//     that cannot be read or parsed, so every reader simply finds paths missing;
//   - a malformed change file is ignored whole; a merge operation whose target is
//     missing is logged and skipped, the others still apply;
//   - the file's modification time is read at most once per second however often
//     owners ask, by the monotonic clock;
//   - every loaded file is registered with its root, so an XML error below that root
//     names the file.
#pragma once
#include <exception>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;
class CFrameTextCatalogue;
struct CFrameSettingsBlock;

class CFrameXmlBase {
 public:
  enum LoadResult { kLoaded = 0, kUnreadable = 1, kMalformed = 2 };

  // The services give the messages, the user settings folder and the log.
  explicit CFrameXmlBase(const CFrameServices& services);
  ~CFrameXmlBase();
  CFrameXmlBase(const CFrameXmlBase&) = delete;
  CFrameXmlBase& operator=(const CFrameXmlBase&) = delete;

  int Load(const std::string& path, std::string& error);
  bool IsChangedOnDisk();
  // The node at the path below node; a missing path is reported (by the loaded file
  // that holds the node, with its services, else into the log of the services
  // handed, those of the file the caller read the node from) and gives the empty
  // node.
  static XMLItem GetTagSafe(const CFrameServices& services, const XMLItem& node, const char* path);
  // Logs the exception with the related file, unless reports are suppressed.
  void ReportError(const std::exception& e) const;
  // Builds the registry of loaded files; a static owner of data files calls it before
  // its own construction so that the registry outlives it.
  static void PrepareRegistry();
  // The registered data file whose document holds the node, or null.
  static const CFrameXmlBase* OwnerOf(const XMLItem& node);

  const XMLItem& Root() const { return root_; }
  const CFrameServices& Services() const { return services_; }
  const std::string& Path() const { return path_; }
  bool WasLoaded() const { return !path_.empty(); }
  Int32 suppressReports = 0;

 private:
  void Register();
  void Merge(const XMLItem& changes);

  const CFrameServices& services_;
  XMLItem root_;
  std::string path_;
  UInt64 lastCheckMs_ = 0;
  Int32 modTime_ = 0;
  bool changed_ = false;
};

// The change file's name of a data file: "SparvikBlocks.xml" -> "SparvikBlocksChanges.xml".
std::string ChangeFileName(const std::string& dataFile);
// The block's user settings folder (or special folder 5) followed by the name.
std::string GetUserSettingsPath(const CFrameSettingsBlock& block, const char* name);
// When the user settings folder of block differs from previous's and holds no file
// of that name, copies the file there from previous's folder; true when copied.
bool CopyUserFileToNewFolder(const CFrameSettingsBlock& block, const CFrameSettingsBlock* previous, const char* name);

// Parses a text; a parse error throws XMLException with main-list string 12 of the texts.
XMLItem ParseXmlText(const CFrameTextCatalogue& texts, const char* text, const char* topTag, const char* fileName);

// Localised readers: <name>_<language code>, else <name>.
const char* GetXmlAttrLang(const XMLItem& node, const char* name);
const char* GetXmlAttrLangOrEmpty(const XMLItem& node, const char* name);
XMLItem GetXmlTextLang(const XMLItem& node, std::string& text, const char* path, bool required);

// "settings/misc/<key>" of a data document.
std::string GetMiscSetting(const XMLItem& root, const char* key, const char* attribute, const char* fallback);
double GetMiscSettingNum(const XMLItem& root, const char* key, const char* attribute, double fallback);
std::string GetManufacturerName(const XMLItem& root);
bool IsKevraManufacturer(const XMLItem& root);
XMLItem GetPrintSettings(const XMLItem& root);

void SetXmlAttr(XMLItem& node, const char* name, const char* text);
// "%0.6f" without trailing zeros or a bare decimal point: 2.5, 3, 0.1.
void SetXmlAttrNum(XMLItem& node, const char* name, double value);
