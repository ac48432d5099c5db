// Element options and corner types of the catalogue (Elements/ElemOptions.hpp).
#include "Elements/ElemOptions.hpp"

#include <stdexcept>

#include "Elements/ElemCorners.hpp"
#include "Elements/ElemLua.hpp"

COptionBase::COptionBase() = default;
void COptionBase::InitForType(OptionType type) {
  node_ = XMLItem();
  lua_.reset();
  type_ = type;
  pathBase_ = type == OptionType::Corner ? kCornerPathBase : type == OptionType::Element ? kOptionPathBase : nullptr;
}
void COptionBase::LoadScript(const XMLItem& node) { node_ = node; }
bool COptionBase::ParseFromElemXmlX(const char*) { return false; }
std::string COptionBase::GetName(const char*) { return {}; }
bool COptionBase::Has(CFrameElem&, int& value, std::string*) {
  value = 0;
  return false;
}
bool COptionBase::IsButton() const { return false; }
bool COptionBase::HasSettings() { return false; }
bool COptionBase::RunSettings(XMLItem&) { return false; }
std::string COptionBase::GetSettingsText(CFrameElem*, int) { return {}; }
OptionCallResult COptionBase::Set(CFrameElem&) { return OptionCallResult::Done; }
OptionCallResult COptionBase::Reset(CFrameElem&) { return OptionCallResult::Done; }
void COptionBase::SetCorner(CFrameCornerAssign&, CFrameElemParent&, int) {}
void COptionBase::CallOnPlanksCreated(CFrameElem&, CFrameElem&, int) {}
CFrameElemParentLua& COptionBase::GetLua() {
  if (!lua_) throw std::runtime_error("COptionBase::GetLua()");
  return *lua_;
}
int COptionBase::OrderNum() const { return kDefaultOptionOrder; }
bool FindOrAddXmlChild(XMLItem&, const char*, const char*, const char*, XMLItem*, bool) { return false; }
bool GetElemOptionNode(XMLItem&, const char*, XMLItem*, bool) { return false; }
int GetOptionState(const XMLItem&, const char*) { return -1; }
void ApplyOptions(const XMLItem&, CFrameElem&, int) {}
void ApplyLayerOptions(CFrameElem&, int) {}
