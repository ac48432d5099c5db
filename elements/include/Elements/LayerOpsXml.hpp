// CFrameElemOpXml: the planks of a layer offered to the XML operation rules of its
// "operations" rule: the layer's own planks (not those attached from outside), then
// copies of the planks of other layers that a selector named by type
// ("core.stud*" offers the "core" layers' planks named "core.<group>").
//
// Guarantees:
//   - the iteration list is built on the first Next after a Reset and holds the
//     records as they were then; planks the operations make are added to the
//     layer only at Reset or RunNode, never while the list is walked;
//   - each layer type is offered once per adapter, its planks in layer order.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Operations/OpXml.hpp"

class CFrameElemParent;
class CFrameLayerPlanks;

class CFrameElemOpXml : public CFrameOpXml {
 public:
  // The layer's plank maker; the element (null for a lone layer) gives the other
  // layers; zones (null: everywhere) tell which planks are in the update area.
  CFrameElemOpXml(CFrameLayerPlanks& maker, CFrameElemParent* element, const std::vector<CklgeoPoly>* zones);

  // Runs the rules of the node, then adds the planks they made to the layer.
  void RunNode(const XMLItem& node);
  // A layer type's planks offered as "<type>.<group>" (once per type).
  void LoadPrefix(const std::string& prefix) override;
  void Reset() override;
  bool Next() override;
  // Throws std::out_of_range "CFrameElemOpXml::GetCurrent" without a current plank.
  void GetCurrent(CFrameOpXmlItem& item) override;
  // Adds the planks the operations made to the layer (refused ones are deleted).
  void AddCreatedPlanks();

 private:
  CFrameLayerPlanks& maker_;
  CFrameElemParent* element_;
  const std::vector<CklgeoPoly>* zones_;
  std::set<std::string> offeredTypes_;
  std::vector<std::unique_ptr<CFrameElemPlanks::CPlank>> extra_;
  std::vector<const CFrameElemPlanks::CPlank*> items_;
  std::size_t pos_ = 0;
  bool built_ = false;
};

// The layer's "operations" rule: the rules run over the adapter, the planks they
// made added, and every plank's outline and line taken anew from its body.
void RunLayerOperations(CFrameElem& layer, CFrameLayerPlanks& maker, CFrameElemParent* element, const XMLItem& node);
