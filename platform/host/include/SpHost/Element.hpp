// An element of the model as plain values: its host record, its memo data (as
// values, never handles), its add-on data blocks, classifications and property
// values, and the view database it belongs to.
#pragma once
#include <map>
#include <memory>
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

// A memo's parameters, shared between copies until one of them is written: an
// element copied for an undo step, a transform's before and after, Model::Add and
// Replace, a library part's defaults taken over by a new object all hold one list
// of records (a plank's is a hundred records of 1,600 bytes) instead of a copy each.
// Reading goes through the const members; Edit() and the other non-const members
// give the list a storage of its own first when it shares one.
class ParamList {
 public:
  using value_type = Param;
  using const_iterator = std::vector<Param>::const_iterator;
  using iterator = std::vector<Param>::iterator;

  ParamList() = default;
  ParamList(std::vector<Param> params)  // NOLINT: a list of parameters is one
      : p_(params.empty() ? nullptr : std::make_shared<std::vector<Param>>(std::move(params))) {}
  ParamList(std::initializer_list<Param> params) : ParamList(std::vector<Param>(params)) {}
  ParamList& operator=(std::vector<Param> params) { return *this = ParamList(std::move(params)); }
  ParamList& operator=(std::initializer_list<Param> params) { return *this = ParamList(params); }

  const std::vector<Param>& Get() const { return p_ ? *p_ : Empty(); }
  operator const std::vector<Param>&() const { return Get(); }  // NOLINT: read as the list it is
  // The list to write, no longer shared with any copy.
  std::vector<Param>& Edit();
  // True when both hold one storage (neither was written since one was copied).
  bool SharesWith(const ParamList& other) const { return p_ == other.p_; }

  size_t size() const { return Get().size(); }
  bool empty() const { return Get().empty(); }
  const_iterator begin() const { return Get().begin(); }
  const_iterator end() const { return Get().end(); }
  const Param& operator[](size_t i) const { return Get()[i]; }
  const Param& at(size_t i) const { return Get().at(i); }
  const Param& front() const { return Get().front(); }
  const Param& back() const { return Get().back(); }

  void push_back(Param p) { Edit().push_back(std::move(p)); }
  void clear() { p_.reset(); }

 private:
  static const std::vector<Param>& Empty();
  std::shared_ptr<std::vector<Param>> p_;
};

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
  ParamList params;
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
