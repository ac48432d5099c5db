// The plank settings of element generation, the ID formats, and the settings applied
// to new elements and new planks of a layer.
#include "ElemTypes/ElemSettings.hpp"

#include <cstring>
#include <stdexcept>

#include "Core/BlocksXml.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// Reads the plank settings from the element catalogue, checks and fills plank ID formats, and
// feeds default settings to a converter for new elements. LoadElemPlankMiscSettings fills a record
// once, guarded by its loaded flag; one accessor uses the record of the outermost operation and
// the other forces a fresh read. A format is checked when it is read and again when it is filled.
// ApplyPlankDefaults builds on ApplyNewElemSettings and adds more specific settings after the
// general ones.
constexpr std::size_t kFormatMax = sizeof(CFrameElemPlankMiscSettings::plankIdFormat) - 1;

// "idstr" or "boardidstr" into field: at most 31 characters, kept only when it is a
// format FormatPlankId can fill; otherwise logged and the default stays.
void ReadIdFormat(const CFrameServices& services, const XMLItem& misc, const char* attribute,
                  char (&field)[kFormatMax + 1]) {
  const char* given = misc.GetAttr(attribute);
  if (given == nullptr) return;
  char text[kFormatMax + 1];
  std::strncpy(text, given, kFormatMax);
  // strncpy writes no terminator when the text fills the field. The cut text is what gets checked,
  // so a "%s" split by the cut ends in a lone % and is refused.
  text[kFormatMax] = '\0';
  std::string reason;
  if (!CheckPlankIdFormat(text, &reason)) {
    services.LogF(nullptr, "Bad %s=\"%s\" in SparvikElements.xml (%s) - using \"%s\"", attribute, text,
                  reason.c_str(), field);
    return;
  }
  std::memcpy(field, text, sizeof text);
}

// An unknown text is logged and sorted like "yx".
int SortMode(const CFrameServices& services, const char* text) {
  if (std::strcmp(text, "yx") == 0) return 2;
  if (std::strcmp(text, "xy") == 0) return 1;
  if (std::strcmp(text, "globxyz") == 0) return 0;
  services.LogF(nullptr, "Unknown sort=\"%s\" in SparvikElements.xml", text);
  return 2;
}

const char* SettingName(NewElemKind kind) {
  switch (kind) {
    case NewElemKind::ProjectionSide:
      return "newelemprojside";
    case NewElemKind::ProjectionTop:
      return "newelemprojtop";
    default:
      return "newelemplank";
  }
}

}  // namespace

// Each setting starts from the record's default and changes only when its attribute is present;
// flags are on only for the exact text "1".
void LoadElemPlankMiscSettings(CFrameElemPlankMiscSettings& record) {
  if (record.loaded != 0) return;
  // Resets to the defaults, so values from an earlier read do not survive a removed attribute. The
  // flag is set afterwards because this assignment overwrites it.
  record = CFrameElemPlankMiscSettings();
  record.loaded = 1;
  CFrameElemTypes& types = ElemTypes();
  types.Load(false);
  const XMLItem& root = types.Root();
  const XMLItem misc = CFrameXmlBase::GetTagSafe(types.Services(), root, "elem/settings/plank/misc");
  if (const char* flag = misc.GetAttr("topbotunid")) record.topBottomUnid = std::strcmp(flag, "1") == 0 ? 1 : 0;
  record.minLength = misc.GetAttrDouble("minlen", record.minLength);
  record.minDistance = misc.GetAttrDouble("mindist", record.minDistance);
  ReadIdFormat(types.Services(), misc, "idstr", record.plankIdFormat);
  ReadIdFormat(types.Services(), misc, "boardidstr", record.boardIdFormat);
  if (const char* sort = misc.GetAttr("sort")) record.sortMode = SortMode(types.Services(), sort);
  record.routerMaxLength = root.GetChildByPath("elem/settings/sawcut").GetAttrDouble("routermaxlen", record.routerMaxLength);
  if (const char* flag = root.GetChildByPath("elem/settings/weightmarker").GetAttr("calcempty"))
    record.weightMarkerCountsEmpty = std::strcmp(flag, "1") == 0 ? 1 : 0;
}

// The record belongs to the outermost scope, so nested scopes share one reading and see the same
// settings throughout an operation.
const CFrameElemPlankMiscSettings& ElemPlankMiscSettings(const CFrameCmdContext& ctx) {
  CFrameElemPlankMiscSettings& record = ctx.Scope().GetOutermost().GetElemOpEnvData().plankMisc;
  LoadElemPlankMiscSettings(record);
  return record;
}

// Clearing the flag makes the load run on every call. The record is one per program, so the next
// call overwrites what an earlier returned reference shows.
const CFrameElemPlankMiscSettings& ElemPlankMiscSettingsAfresh() {
  CFrameElemPlankMiscSettings& outside = Program().Get<CFrameElemPlankMiscSettings>();
  outside.loaded = 0;
  LoadElemPlankMiscSettings(outside);
  return outside;
}

// Accepts ordinary text, "%%" and at most one "%s"; null counts as empty and is accepted. "P%s"
// passes, while "%s-%s", "%5s" and "50%" are refused with a reason.
bool CheckPlankIdFormat(const char* format, std::string* reason) {
  int slots = 0;
  for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      // Steps over the second %, so in "%%s" the s is plain text and does not count as a slot.
      ++p;
    } else if (p[1] == 's') {
      ++p;
      if (++slots > 1) {
        if (reason != nullptr) *reason = "more than one %s";
        return false;
      }
    } else {
      if (reason != nullptr) *reason = p[1] == '\0' ? "a lone % at the end" : std::string("a conversion other than %s at \"") + p + "\"";
      return false;
    }
  }
  return true;
}

// Builds the text by hand and throws std::invalid_argument for a refused format. "P-%s%%" with the
// id "12" gives "P-12%"; a null id fills in nothing.
std::string FormatPlankId(const char* format, const char* elemId) {
  std::string reason;
  if (!CheckPlankIdFormat(format, &reason))
    throw std::invalid_argument(std::string("Bad ID format \"") + (format != nullptr ? format : "") + "\": " + reason);
  std::string id;
  for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
    if (*p != '%') {
      id += *p;
    } else if (*++p == '%') {
      id += '%';
    } else {
      id += elemId != nullptr ? elemId : "";
    }
  }
  return id;
}

// Looks the setting up directly under base, or under "elem/settings/" in the catalogue when base
// is empty. A setting that is not found leaves the converter as it was. Returns the setting's
// name, which ApplyPlankDefaults uses again for the element type's own settings.
const char* ApplyNewElemSettings(NewElemKind kind, kl::CAcadXmlToElem& converter, const XMLItem& base, bool safe) {
  const char* name = SettingName(kind);
  // The projection kinds take the projection base settings of the drawings first,
  // once the drawings are part of the add-on.
  XMLItem from = base;
  std::string path = name;
  if (from.IsEmpty()) {
    ElemTypes().Load(false);
    from = ElemTypes().Root();
    path = std::string("elem/settings/") + name;
  }
  const XMLItem node =
      safe ? CFrameXmlBase::GetTagSafe(ElemTypes().Services(), from, path.c_str()) : from.GetChildByPath(path.c_str());
  if (!node.IsEmpty()) converter.ParseChildren(node, false);
  return name;
}

// Parses up to three sources into the same converter, from general to specific: the catalogue's
// settings, the material's plank defaults, and the settings of the element type. The order matters
// where they give the same value.
void ApplyPlankDefaults(const CFrameElemTypeLayer& layer, const char* materialId, NewElemKind kind,
                        kl::CAcadXmlToElem& converter) {
  const char* name = ApplyNewElemSettings(kind, converter, XMLItem(), true);
  int source = 0;
  const XMLItem own = Blocks().GetSetting("plankdefaults", false, materialId, &source);
  if (source == 2 && !own.IsEmpty()) converter.ParseChildren(own, false);
  // Two steps up from a layer: first its "layers" list, then the element type that holds it.
  const XMLItem elemType = layer.DefiningNode().GetParent().GetParent();
  const XMLItem typeOwn = elemType.GetChildByName("settings").GetChildByName(name);
  if (!typeOwn.IsEmpty()) converter.ParseChildren(typeOwn, false);
}
