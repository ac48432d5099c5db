// An element of the model as plain values: its host record, its memo data (as
// values, never handles), its add-on data blocks, classifications and property
// values, and the view database it belongs to.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"

namespace SpHost {

// One library-part parameter: the host record with every handle null, plus the
// array data by value (numbers row by row; texts in the same order).
struct Param {
  HostAddParType rec{};
  std::vector<double> numbers;
  std::vector<std::u16string> texts;

  std::string Name() const;
  bool IsArray() const { return rec.typeMod == HostParType::ArrayKind; }
  bool IsText() const { return rec.typeID == HostParType::CString; }
};

Param NumberParam(const std::string& name, Int32 type, double value);
Param TextParam(const std::string& name, const std::u16string& text);
// dim2 = 0 means one column.
Param NumberArrayParam(const std::string& name, Int32 type, Int32 dim1, Int32 dim2, std::vector<double> values);
Param TextArrayParam(const std::string& name, Int32 dim1, Int32 dim2, std::vector<std::u16string> values);

// A memo polygon in the host's form: coords[0] unused, every contour closed by a
// repeat of its first point, pends[c] = index of contour c's closing repeat.
struct Polygon {
  std::vector<API_Coord> coords;
  std::vector<Int32> pends;
  std::vector<HostPolyArc> parcs;
  std::vector<UInt32> vertexIDs;

  bool Empty() const { return coords.size() <= 1; }
  int ContourCount() const { return pends.empty() ? 0 : int(pends.size()) - 1; }
  // The first contour is the outline, the others holes; contours without closing repeat.
  static Polygon FromContours(const std::vector<std::vector<API_Coord>>& contours);
};

struct Memo {
  Polygon poly;
  std::vector<Param> params;
  std::vector<HostSegmentRecord> beamSegments;
  std::vector<HostSegmentRecord> columnSegments;
  bool hasIdText = false;
  std::u16string idText;
  std::string textContent;  // texts and labels, UTF-8
  std::vector<char> drawingData;
  std::vector<API_Coord> sectionDepth;
  std::vector<API_Coord> sectionLine;
};

// An add-on's data block on an element or in the project.
struct DataBlock {
  Int32 version = 0;
  UInt16 platformSign = 0x5757;
  UInt32 flags = 0;
  std::vector<char> bytes;
};

struct Element {
  HostElementRecord rec{};
  Memo memo;
  std::map<std::string, DataBlock> userData;  // by add-on name
  // Classification items, at most one per classification system, in the order given.
  std::vector<HostClassificationPair> classes;
  // Property values the element holds itself (valueUsed = 1), by definition GUID;
  // a definition without an entry here answers its default.
  std::map<GS::Guid, API_Property> props;
  // The view database (section, detail, layout ...) holding the element; null for
  // the floor plan, whose elements the 3D window shows as well.
  API_Guid database{};
  bool deleted = false;

  const HostElementHeader& Head() const { return rec.header; }
  GS::Guid Guid() const { return GS::Guid(rec.header.guid); }
  Int32 Type() const { return rec.header.typeID; }
};

}  // namespace SpHost
