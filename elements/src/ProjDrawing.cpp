// The drawing machinery of an element's elevation (Elements/ProjDrawing.hpp).
#include "Elements/ProjDrawing.hpp"

// Turns relations into drawing items and keeps the positions and sizes of projection groups. A
// relation becomes an item, with its flag false, when its type lies in the drawing item range,
// both ends included; otherwise the list stays untouched and the answer is false.
bool PushIfProjItemRel(std::vector<CFrameProjItem>& items, const CFrameRelation& relation) {
  if (relation.type < kRelDrawingItemFirst || relation.type > kRelDrawingItemLast) return false;
  items.push_back(CFrameProjItem{relation, false});
  return true;
}

void CFramePrintOrder::CollectStory(Int16 story) { story_ = story; }
bool CFramePrintOrder::PlaceDrawing(const API_Guid&, KlgeoBox&) const { return false; }
void CFramePrintOrder::FindFreePlace(double, double, double& x, double& y) const { x = y = 0; }
// A second box for the same layer replaces the first.
void CFramePrintOrder::Record(const API_Guid& layer, const KlgeoBox& box) { boxes_[layer] = box; }

void CFrameProjGroup::Init(CFrameElem&, const XMLItem& n, int num) { node = n; number = num; }
void CFrameProjGroup::SetPos(double x, double y, bool askManual) {
  // With askManual a group that IsManual reports keeps its position; without it the group is moved
  // regardless.
  if (askManual && IsManual()) return;
  posX = x;
  posY = y;
}
void CFrameProjGroup::GetPos(double& x, double& y) const { x = posX; y = posY; }
void CFrameProjGroup::GetSize(double& width, double& height) const {
  // Only the width takes an allowance beyond the box: a box from 1 to 4 with extraWidth 0.5 is 3.5
  // wide, while the height is the bare box.
  width = box.xMax - box.xMin + extraWidth;
  height = box.yMax - box.yMin;
}
bool CFrameProjGroup::FindNearestLine(const std::vector<std::unique_ptr<CFrameProjGroup>>&, double&) const {
  return false;
}
void CFrameProjGroup::AlignToNearestLine(double) {}
bool CFrameProjGroup::CreateProjElems(CFrameElem&, CFrameProjEnv&, CFramePlankMap&, const API_Guid&, Int16, Int32) {
  return false;
}

bool CFrameLayoutHandler::ParseLayout(CFrameElem&, const XMLItem&) { return false; }
void CFrameLayoutHandler::Size() {}
void CFrameLayoutHandler::SetPos(double nx, double ny) { x = nx; y = ny; }
CFrameProjGroup* CFrameLayoutHandler::FindGroup(const std::string&) { return nullptr; }
bool CFrameLayoutHandler::IsManual() const { return false; }

API_Guid CreateFrame(const CFrameProjSettings&, double, double, double, double) { return API_Guid{}; }
bool GetFrameBox(const API_Guid&, KlgeoBox&, Int16*) { return false; }
bool SetFrameBox(const API_Guid&, const KlgeoBox&) { return false; }
bool DeleteUnflaggedProjItems(std::vector<CFrameProjItem>&, const API_Guid&, const API_Guid&) { return false; }
