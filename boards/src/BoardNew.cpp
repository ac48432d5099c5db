// New boards: the object of the board part for a layer and its new-board settings.
#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardPanel.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlLua/XmlToElem.hpp"

void CFrameBoardPanel::InitNewBoard(Int16 floor, Int32 layer, double thickness, bool insulation) {
  ObjData().Clear();
  const Int32 libInd = CheckLibPartLoadedX(BoardPanelGuid());
  // A board made from anything but the object tool's defaults would differ from the
  // user's settings in ways no later step repairs: a refusal ends the command.
  GSErrCode err = NoError;
  HostElementRecord record = kl::NewObjectFromDefaults(libInd, &err);
  if (err != NoError) kl::ThrowAcadException(err, "CFrameBoardPanel::InitNewBoard: object defaults");
  record.header.floorInd = floor;
  record.header.layer = layer;
  record.object.angle = 0;
  record.object.fixedSize = 1;
  record.object.sizeFlag = 1;
  kl::CParamHandler source;
  if (!source.OpenLibPart(libInd)) kl::ThrowAcadException(source.GetErrCode(), "Libpart not found");
  record.object.xRatio = source.SizeA();
  record.object.yRatio = source.SizeB();
  OpenElem(&record, &source.Memo());
  kl::CParamHandler& p = GetParams();
  p.SetNum("iThickness", thickness);
  p.SetNum("iTypeCode", insulation ? 200 : 1);
}

const char* NewBoardSettingsName(CFrameBoardPanel& board) {
  return board.GetBoardKind() == kBoardKindInsulation ? "neweleminsu" : "newelemboard";
}

void ApplyNewBoardSettings(CFrameBoardPanel& board, const XMLItem& global, const XMLItem& layerOverride) {
  kl::CAcadXmlToElem converter;
  converter.Init(&board.Elem(), &board.GetParams());
  if (!global.IsEmpty()) converter.ParseChildren(global, false);
  if (!layerOverride.IsEmpty()) converter.ParseChildren(layerOverride, false);
  converter.Finish();
}
