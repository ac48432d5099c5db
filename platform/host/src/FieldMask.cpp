// Applying a change mask to an element record.
//
// A mask has the record's layout. Callers mark a field by setting its first byte
// (or all of its bytes) to a non-zero value; for the fields this stand-in knows by
// type, a marked first byte takes the whole field. Bytes outside known fields are
// taken one by one where marked. The element's type, GUID and modification stamp
// never change through a mask.
#include <vector>

#include "FieldMask.hpp"

namespace SpHost {

namespace {

struct Field {
  size_t offset;
  size_t size;
};

#define SP_F(view, field) Field{offsetof(view, field), sizeof(view::field)}

const std::vector<Field>& HeaderFields() {
  static const std::vector<Field> f = {
      SP_F(HostElementHeader, variationID), SP_F(HostElementHeader, groupGuid), SP_F(HostElementHeader, hotlinkGuid),
      SP_F(HostElementHeader, floorInd),    SP_F(HostElementHeader, layer),     SP_F(HostElementHeader, linkGuid)};
  return f;
}

const std::vector<Field>& TypeFields(Int32 type) {
  static const std::vector<Field> none;
  static const std::vector<Field> wall = {
      SP_F(HostWallPart, pen),      SP_F(HostWallPart, ltypeInd),  SP_F(HostWallPart, structureKind),
      SP_F(HostWallPart, buildingMaterial), SP_F(HostWallPart, composite), SP_F(HostWallPart, profile),
      SP_F(HostWallPart, refMat),   SP_F(HostWallPart, oppMat),    SP_F(HostWallPart, sideMat),
      SP_F(HostWallPart, begC),     SP_F(HostWallPart, endC),      SP_F(HostWallPart, thickness),
      SP_F(HostWallPart, thickness1), SP_F(HostWallPart, height),  SP_F(HostWallPart, bottomOffset),
      SP_F(HostWallPart, offset),   SP_F(HostWallPart, angle),     SP_F(HostWallPart, referenceLineLocation)};
  static const std::vector<Field> column = {SP_F(HostColumnPart, origoPos), SP_F(HostColumnPart, height),
                                            SP_F(HostColumnPart, bottomOffset), SP_F(HostColumnPart, coreWidth),
                                            SP_F(HostColumnPart, coreDepth), SP_F(HostColumnPart, axisRotationAngle),
                                            SP_F(HostColumnPart, nSegments)};
  static const std::vector<Field> beam = {SP_F(HostBeamPart, begC), SP_F(HostBeamPart, endC),
                                          SP_F(HostBeamPart, level), SP_F(HostBeamPart, offset),
                                          SP_F(HostBeamPart, nSegments)};
  static const std::vector<Field> opening = {
      SP_F(HostOpeningPart, ltypeInd), SP_F(HostOpeningPart, mat),   SP_F(HostOpeningPart, libInd),
      SP_F(HostOpeningPart, linkedGuid), SP_F(HostOpeningPart, width), SP_F(HostOpeningPart, height),
      SP_F(HostOpeningPart, revealDepth), SP_F(HostOpeningPart, sill), SP_F(HostOpeningPart, owner),
      SP_F(HostOpeningPart, objLoc), SP_F(HostOpeningPart, lower)};
  static const std::vector<Field> object = {
      SP_F(HostObjectPart, pen),   SP_F(HostObjectPart, ltypeInd), SP_F(HostObjectPart, mat),
      SP_F(HostObjectPart, angle), SP_F(HostObjectPart, level),    SP_F(HostObjectPart, xRatio),
      SP_F(HostObjectPart, yRatio), SP_F(HostObjectPart, libInd),  SP_F(HostObjectPart, pos)};
  static const std::vector<Field> slab = {SP_F(HostSlabPart, pen),       SP_F(HostSlabPart, structureKind),
                                          SP_F(HostSlabPart, buildingMaterial), SP_F(HostSlabPart, composite),
                                          SP_F(HostSlabPart, level),     SP_F(HostSlabPart, thickness),
                                          SP_F(HostSlabPart, offsetFromTop)};
  static const std::vector<Field> roof = {
      SP_F(HostRoofPart, roofClass), SP_F(HostRoofPart, structureKind), SP_F(HostRoofPart, buildingMaterial),
      SP_F(HostRoofPart, composite), SP_F(HostRoofPart, level),         SP_F(HostRoofPart, thickness),
      SP_F(HostRoofPart, slopeAngle), SP_F(HostRoofPart, baseLineBeg),  SP_F(HostRoofPart, baseLineEnd),
      SP_F(HostRoofPart, eavesOverhang), SP_F(HostRoofPart, levelCount),
      SP_F(HostRoofPart, mainSlope),     SP_F(HostRoofPart, edgeSlopes),   SP_F(HostRoofPart, overrideMat)};
  static const std::vector<Field> zone = {SP_F(HostZonePart, pos), SP_F(HostZonePart, roomName),
                                          SP_F(HostZonePart, roomNo), SP_F(HostZonePart, libInd)};
  static const std::vector<Field> line = {SP_F(HostLinePart, pen),       SP_F(HostLinePart, ltypeInd),
                                          SP_F(HostLinePart, lineWidth), SP_F(HostLinePart, begC),
                                          SP_F(HostLinePart, endC),      SP_F(HostLinePart, drwIndex)};
  static const std::vector<Field> arc = {
      SP_F(HostArcPart, pen),    SP_F(HostArcPart, ltypeInd), SP_F(HostArcPart, lineWidth),   SP_F(HostArcPart, drwIndex),
      SP_F(HostArcPart, whole),  SP_F(HostArcPart, reflected), SP_F(HostArcPart, origC),      SP_F(HostArcPart, r),
      SP_F(HostArcPart, mainAxisDir), SP_F(HostArcPart, ratio), SP_F(HostArcPart, begAng),    SP_F(HostArcPart, endAng)};
  static const std::vector<Field> text = {
      SP_F(HostTextPart, pen),   SP_F(HostTextPart, faceBits),    SP_F(HostTextPart, font),
      SP_F(HostTextPart, just),  SP_F(HostTextPart, size),        SP_F(HostTextPart, angle),
      SP_F(HostTextPart, widthFactor), SP_F(HostTextPart, spacingFactor), SP_F(HostTextPart, paperSized),
      SP_F(HostTextPart, drwIndex), SP_F(HostTextPart, loc)};
  static const std::vector<Field> label = [] {
    std::vector<Field> f = text;
    for (const Field& g : {SP_F(HostLabelPart, font2), SP_F(HostLabelPart, faceBits2), SP_F(HostLabelPart, size2),
                           SP_F(HostLabelPart, pen2), SP_F(HostLabelPart, pen3), SP_F(HostLabelPart, parent)})
      f.push_back(g);
    return f;
  }();
  static const std::vector<Field> hatch = {
      SP_F(HostHatchPart, contPen), SP_F(HostHatchPart, contLtype), SP_F(HostHatchPart, fillInd),
      SP_F(HostHatchPart, fillPen), SP_F(HostHatchPart, bkgPen),    SP_F(HostHatchPart, contVis),
      SP_F(HostHatchPart, drwIndex), SP_F(HostHatchPart, contWidth)};
  static const std::vector<Field> polyLine = {SP_F(HostPolyLinePart, pen), SP_F(HostPolyLinePart, ltypeInd),
                                              SP_F(HostPolyLinePart, lineWidth), SP_F(HostPolyLinePart, drwIndex)};
  static const std::vector<Field> hotspot = {SP_F(HostHotspotPart, pen), SP_F(HostHotspotPart, pos),
                                             SP_F(HostHotspotPart, height)};
  static const std::vector<Field> drawing = {
      SP_F(HostDrawingPart, origin),        SP_F(HostDrawingPart, drawingSource), SP_F(HostDrawingPart, magnification),
      SP_F(HostDrawingPart, drawingScale),
      SP_F(HostDrawingPart, sourceKind),    SP_F(HostDrawingPart, drawingIndex),  SP_F(HostDrawingPart, bounds)};
  switch (type) {
    case HostElemType::Wall: return wall;
    case HostElemType::Column: return column;
    case HostElemType::Beam: return beam;
    case HostElemType::Window:
    case HostElemType::Door:
    case HostElemType::Skylight: return opening;
    case HostElemType::Object:
    case HostElemType::Lamp: return object;
    case HostElemType::Slab: return slab;
    case HostElemType::Roof: return roof;
    case HostElemType::Zone: return zone;
    case HostElemType::Drawing: return drawing;
    case HostElemType::Line: return line;
    case HostElemType::Arc:
    case HostElemType::Circle: return arc;
    case HostElemType::Text: return text;
    case HostElemType::Label: return label;
    case HostElemType::Hatch: return hatch;
    case HostElemType::PolyLine: return polyLine;
    case HostElemType::Hotspot: return hotspot;
    default:
      return none;
  }
}
#undef SP_F

bool IsProtected(size_t i) {
  return i < sizeof(Int32) || (i >= offsetof(HostElementHeader, guid) && i < offsetof(HostElementHeader, groupGuid));
}

}  // namespace

void ApplyMask(HostElementRecord& target, const HostElementRecord& source, const HostElementMask& mask) {
  const Int32 type = target.header.typeID;
  std::vector<char> taken(sizeof(HostElementRecord), 0);
  auto takeField = [&](const Field& f) {
    if (mask.bytes[f.offset] == 0) return;
    for (size_t i = f.offset; i < f.offset + f.size; ++i) {
      taken[i] = 1;
      if (!IsProtected(i)) target.bytes[i] = source.bytes[i];
    }
  };
  for (const Field& f : HeaderFields()) takeField(f);
  for (const Field& f : TypeFields(type)) takeField(f);
  for (size_t i = 0; i < sizeof(HostElementRecord); ++i)
    if (!taken[i] && mask.bytes[i] != 0 && !IsProtected(i)) target.bytes[i] = source.bytes[i];
}

}  // namespace SpHost
