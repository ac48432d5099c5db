// CFrameOpXml: the runner of the operation rules that element and weatherboard
// types carry. After a generator has made its planks, each rule (one child
// element of the rules node) picks targets and operators among the planks the
// adapter offers and runs one operation between them:
//
//   <groove target="..." operator="..."><balkborder overtop="0.01"/></groove>
//   <jointo target="stud*" operator="plate*" targetskip="{GUID},@handle,pat*">
//     <mortise len="0.04" conntype="endtoline"/></jointo>
//   <joinends target="plate*" operator="plate*"><p jointgap="0.002" conntype="endtoend"/></joinends>
//
// "target" and "operator" are "|"-separated wildcard patterns of the items' names
// or "#" and ","-separated 1-based positions; "targetex"/"operatorex" ask for the
// item's second text; "targetskip"/"operatorskip" take planks out again. Targets
// of "jointo" and "joinends" get role 1 and their operators role 2, for "groove"
// the other way round. A rule choosing fewer than two planks is skipped.
//
// Guarantees:
//   - numbers of the rules are read in the C locale;
//   - an "@" token of a skip list names a plank only when it equals the handler's
//     own "@%p" text; it is never read back into a pointer;
//   - a missing "target" or "operator" and an unknown operation throw
//     XMLException and end the run; planks made before stay in `newPlanks`.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Operations/Grooves.hpp"

class CFramePlankList;
class IFramePlankHandler;
class XMLItem;

// One item an adapter offers.
struct CFrameOpXmlItem {
  IFramePlankHandler* plank = nullptr;
  std::string name;                   // matched by "target" and "operator"
  std::optional<std::string> second;  // compared with "targetex" and "operatorex"
  const void* extra = nullptr;        // the adapter's own, not read by the runner
  bool inScope = true;                // false: outside the region being regenerated
};

class CFrameOpXml {
 public:
  virtual ~CFrameOpXml() = default;
  // The text before the first "." of a selection value: the adapter may bring the
  // planks of that group into the iteration.
  virtual void LoadPrefix(const std::string& prefix) = 0;
  virtual void Reset() = 0;
  // The first item after Reset, else the next one; false when there is none.
  virtual bool Next() = 0;
  // Fills the current item; throws std::out_of_range without one.
  virtual void GetCurrent(CFrameOpXmlItem& item) = 0;

  // Runs every child element of the rules node, in document order, as one rule.
  void RunXmlOps(const XMLItem& rules);
  // The planks the rule chooses, with their role flags (5 role 1, 6 role 2, 7 both).
  void SelectPlanks(const XMLItem& rule, CFramePlankList& list);

  std::vector<IFramePlankHandler*> newPlanks;  // planks the rules' operations made

 protected:
  void RunRule(const XMLItem& rule);
  void GrooveFromXml(const XMLItem& rule, CFramePlankList& list);
};

// An adapter over a fixed list of items, offered in the order they were added.
class CFrameOpXmlList : public CFrameOpXml {
 public:
  void LoadPrefix(const std::string&) override {}
  void Reset() override { started_ = false; }
  bool Next() override {
    pos_ = started_ ? pos_ + 1 : 0;
    started_ = true;
    return pos_ < items_.size();
  }
  void GetCurrent(CFrameOpXmlItem& item) override;
  void Add(IFramePlankHandler& plank, const char* name, const char* second = nullptr) {
    CFrameOpXmlItem item;
    item.plank = &plank;
    item.name = name;
    if (second != nullptr) item.second = second;
    items_.push_back(item);
  }

 private:
  std::vector<CFrameOpXmlItem> items_;
  std::size_t pos_ = 0;
  bool started_ = false;
};

// Whether a skip list (","-separated) takes the plank out: a token in braces that
// is the plank's element GUID, "@" and the handler's "%p" text, or a wildcard
// pattern of the name (a token beginning with "@" is never a pattern).
bool SkipListMatches(const char* name, const char* list, const IFramePlankHandler* plank);
// The handle token of a plank in a skip list.
std::string PlankHandleToken(const IFramePlankHandler* plank);

// The groove record a "groove" rule's operations store.
void MakeRuleGrooveRecord(const CFrameGrooveParams& params, unsigned char (&record)[grorec::kSize]);
