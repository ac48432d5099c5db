// The operation rules' runner: choosing planks and handing them to the joining
// and grooving operations.
#include "Operations/OpXml.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "GSRoot/Guid.hpp"
#include "Operations/ConnFilter.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// Both roles share bit 4, so a plank chosen as target and operator at once carries 5 | 6 = 7.
constexpr UInt32 kRoleFirst = 5;   // role 1, chosen
constexpr UInt32 kRoleSecond = 6;  // role 2, chosen
// How far beyond a plank's end a joint point of "joinends" may lie: any point of
// a wall or floor.
constexpr double kJoinEndsMaxExtension = 50.0;
// Left and right oversizes closer than this make a symmetric groove.
constexpr double kSymmetricTolerance = 0.0001;

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part, which is
// why the callers test for empty tokens.
std::vector<std::string> SplitAt(const char* text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += *c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Whether a "#1,3" selection names the 1-based position.
bool PositionListHolds(const char* selection, std::size_t position) {
  if (selection == nullptr || selection[0] != '#') return false;
  // Positions start at 1, so a token without a leading number, which strtol reads as 0, matches
  // nothing.
  for (const std::string& token : SplitAt(selection + 1, ','))
    if (!token.empty() && std::strtol(token.c_str(), nullptr, 10) == static_cast<long>(position)) return true;
  return false;
}

// A name match of the selection, with the second text when `ex` asks for one.
bool NameSelects(const CFrameOpXmlItem& item, const char* selection, const char* ex) {
  if (!MatchAnyOf(item.name.c_str(), selection)) return false;
  // The second text must equal `ex` exactly, without wildcards; an item that has none fails as
  // soon as `ex` is given.
  return ex == nullptr || (item.second.has_value() && *item.second == ex);
}

XMLItem FirstChild(const XMLItem& rule) { return rule.GetChildCount() > 0 ? rule.GetChild(0) : XMLItem(); }

}  // namespace

// The token is the handler's address, so it identifies a plank only while that handler exists in
// the running process.
std::string PlankHandleToken(const IFramePlankHandler* plank) {
  char text[64];
  std::snprintf(text, sizeof text, "@%p", static_cast<const void*>(plank));
  return text;
}

// A token takes one of three forms: "{...}" compares the plank's GUID, "@..." its handle token,
// and anything else is a wildcard pattern for the name. A braced token that does not match still
// goes on to the name test, whereas an "@" token never does.
bool SkipListMatches(const char* name, const char* list, const IFramePlankHandler* plank) {
  if (list == nullptr) return false;
  for (const std::string& token : SplitAt(list, ',')) {
    if (token.empty()) continue;
    if (token[0] == '{') {
      GS::Guid guid;
      if (guid.FromString(token) && plank != nullptr && guid == GS::Guid(plank->Guid())) return true;
    }
    if (token[0] == '@') {
      if (plank != nullptr && token == PlankHandleToken(plank)) return true;
      continue;
    }
    if (name != nullptr && WildcardMatch(token.c_str(), name)) return true;
  }
  return false;
}

void MakeRuleGrooveRecord(const CFrameGrooveParams& params, unsigned char (&record)[grorec::kSize]) {
  std::memset(record, 0, sizeof record);
  record[grorec::kByOversize] = 1;
  record[grorec::kSearch] = 0;
  record[grorec::kForce90] = params.force90;
  // Oversizes of 0.002 and 0.0025 differ by 0.0005 and set the flag; 0.002 and 0.00205 count as
  // equal.
  record[grorec::kAsymmetric] = std::fabs(params.overleft - params.overright) > kSymmetricTolerance ? 1 : 0;
  record[grorec::kTargetSide] = params.targetSide;
  record[grorec::kGrooveType] = 0;
  record[grorec::kAutoUpdate] = 1;
  // The record is a plain byte array, so doubles are copied in bytewise and their offsets need no
  // alignment.
  const auto put = [&record](std::size_t at, double value) { std::memcpy(record + at, &value, sizeof value); };
  // The oversizes of the operator body the run cuts with (a balk cut's borders taken
  // off): the groove applied again must house the target as the run did.
  CFramePlankBodyOffsets o;
  params.GetOversizes(o, true);
  put(grorec::kTop, o.top);
  put(grorec::kBottom, o.bottom);
  put(grorec::kLeft, o.left);
  put(grorec::kForcedDepth, params.forcedDepth);
  put(grorec::kEndOversize, params.overlen);
  put(grorec::kRight, o.right);
}

void CFrameOpXml::RunXmlOps(const XMLItem& rules) {
  for (Int32 i = 0; i < rules.GetChildCount(); ++i) RunRule(rules.GetChild(i));
}

// Refills the list with one entry per plank that takes part, its role bits telling target from
// operator. Choices by name and by position are joined first, and the skip lists then take planks
// out again.
void CFrameOpXml::SelectPlanks(const XMLItem& rule, CFramePlankList& list) {
  list.Clear();
  const char* target = rule.GetAttrStrX("target");
  const char* op = rule.GetAttrStrX("operator");
  const char* targetEx = rule.GetAttr("targetex");
  const char* opEx = rule.GetAttr("operatorex");
  const char* targetSkip = rule.GetAttr("targetskip");
  const char* opSkip = rule.GetAttr("operatorskip");
  // The text before a value's first dot goes to LoadPrefix, "A" for "A.side*", and this happens
  // before the walk over the items begins.
  for (const char* value : {target, op, targetEx, opEx, targetSkip, opSkip})
    if (value != nullptr)
      if (const char* dot = std::strchr(value, '.'); dot != nullptr) LoadPrefix(std::string(value, dot));

  const char* name = rule.GetName();
  const bool groove = name != nullptr && std::strcmp(name, "groove") == 0;
  // A groove rule swaps the roles: its operators get role 1 and its targets role 2, the reverse of
  // the joining rules.
  const UInt32 t = groove ? kRoleSecond : kRoleFirst;
  const UInt32 o = groove ? kRoleFirst : kRoleSecond;

  Reset();
  for (std::size_t position = 1; Next(); ++position) {
    CFrameOpXmlItem item;
    // Set beforehand, so an item counts as in scope unless GetCurrent says otherwise.
    item.inScope = true;
    GetCurrent(item);
    // The loop still advances the position for items passed over here, so "#3" means the third
    // item of the walk, not the third usable plank.
    if (item.plank == nullptr || item.plank->DeleteState() != 0) continue;
    bool isTarget = NameSelects(item, target, targetEx);
    bool isOperator = NameSelects(item, op, opEx);
    // Leaving here drops the plank as an operator too. Only a match by name is tested, because
    // positions are looked up afterwards.
    if (isTarget && !item.inScope) continue;  // a target outside the regenerated region takes no part
    isTarget = isTarget || PositionListHolds(target, position);
    isOperator = isOperator || PositionListHolds(op, position);
    if (isTarget && SkipListMatches(item.name.c_str(), targetSkip, item.plank)) isTarget = false;
    if (isOperator && SkipListMatches(item.name.c_str(), opSkip, item.plank)) isOperator = false;
    const UInt32 bits = (isTarget ? t : 0) | (isOperator ? o : 0);
    if (bits != 0) list.Add(*item.plank, bits);
  }
}

void CFrameOpXml::RunRule(const XMLItem& rule) {
  CFramePlankList list;
  SelectPlanks(rule, list);
  // With fewer than two planks the rule ends quietly, before its name is even checked, so an
  // unknown operation throws only when enough planks were selected.
  if (list.Count() < 2) return;

  // The operations may append planks to the list; entries from this index on were not selected by
  // the rule and are handed on through newPlanks at the end.
  const std::size_t before = list.Count();
  // A rule without children yields an empty item here, which the parameter readers below are then
  // given.
  const XMLItem params = FirstChild(rule);
  const char* name = rule.GetName() != nullptr ? rule.GetName() : "";
  const bool groove = std::strcmp(name, "groove") == 0;
  if (std::strcmp(name, "jointo") == 0) {
    CFrameAdjustSettings settings(true);
    CFrameJointParams::ReadXml(settings.joint, params, nullptr, &settings.marks);
    settings.filter.ReadXml(params);
    AdjustPlanksToOperators(list, settings);
  } else if (std::strcmp(name, "joinends") == 0) {
    CFrameJoinEndsSettings settings;
    settings.mode = 1;
    settings.maxExtension = kJoinEndsMaxExtension;
    settings.jointGap = AttrDoubleC(params, "jointgap", 0);
    settings.fromRules = true;
    settings.filter.ReadXml(params);
    JoinPlankEnds(list, settings);
  } else if (groove) {
    GrooveFromXml(rule, list);
  } else {
    XMLException::Throw(rule, "Unknown operation %s", name);
  }
  for (std::size_t i = before; i < list.Count(); ++i) newPlanks.push_back(list[i].plank);
}

// Reads the groove parameters and the connection filter from the same child node, then grooves the
// listed planks with a record of those parameters attached to the job.
void CFrameOpXml::GrooveFromXml(const XMLItem& rule, CFramePlankList& list) {
  const XMLItem node = FirstChild(rule);
  CFrameGrooveParams params;
  params.ReadXml(node);
  CFrameConnFilter filter;
  filter.ReadXml(node);

  CFramePlankBodyOffsets offsets;
  params.GetOversizes(offsets, true);

  unsigned char record[grorec::kSize];
  MakeRuleGrooveRecord(params, record);
  CFrameGrooveJob job;
  // The parameters only point to the job, its record and the filter, all locals of this function,
  // so `params` must not be used after it returns.
  job.record = record;
  params.job = &job;
  params.filter = &filter;
  GroovePlanksByOperators(list, params, offsets, offsets);
}

void CFrameOpXmlList::GetCurrent(CFrameOpXmlItem& item) {
  // Next must have been called first and the position must still be inside the list; otherwise
  // this throws and leaves `item` untouched.
  if (!started_ || pos_ >= items_.size()) throw std::out_of_range("CFrameOpXmlList::GetCurrent");
  item = items_[pos_];
}
