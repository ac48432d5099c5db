// The stand-in host's model database, as plain values.
//
// A Model is the whole state a project holds: elements (with their memo data and
// add-on data blocks), attributes, stories, the library, selection, current
// database and window, groups and per-project add-on data. It is a value: copying
// it is a snapshot, assigning a snapshot back restores every byte, which is how
// undo, redo and failed commands work.
//
// Invariants:
//   - elements keep creation order; a deleted element stays as a tombstone
//     (deleted = true) so that reading it answers APIERR_DELETED;
//   - every element's header.guid is unique and indexed;
//   - records held here contain no host memory handles or pointers: variable-size
//     data lives in Memo as values and is turned into handles only at the API edge;
//   - attribute indices are 1-based positions in their type's list;
//   - elements are shared between a model and its snapshots until one of them
//     changes an element (copy on write), so a snapshot costs a list of pointers.
#pragma once
#include <iterator>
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
  bool deleted = false;

  const HostElementHeader& Head() const { return rec.header; }
  GS::Guid Guid() const { return GS::Guid(rec.header.guid); }
  Int32 Type() const { return rec.header.typeID; }
};

struct Attribute {
  HostAttributeRecord rec{};
  std::vector<HostSkin> skins;  // composites
};

struct Story {
  Int16 index = 0;
  double level = 0.0;
  double height = 3.0;
  std::u16string name;
};

struct LibPart {
  HostLibPartRecord rec{};  // rec.index is the 1-based library index
  HostLibPartDetails details{};
  std::vector<Param> params;
  GS::Guid Guid() const { return GS::Guid(rec.mainGuid); }
};

struct Group {
  API_Guid guid{};
  API_Guid parent{};
  std::vector<API_Guid> members;
};

// The elements of a model in creation order, read-only: for (const Element& e : m.Elements()).
class ElementList {
 public:
  using Store = std::vector<std::shared_ptr<Element>>;
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = const Element*;
    using reference = const Element&;
    explicit iterator(Store::const_iterator it) : it_(it) {}
    const Element& operator*() const { return **it_; }
    const Element* operator->() const { return it_->get(); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }

   private:
    Store::const_iterator it_;
  };
  explicit ElementList(const Store& store) : store_(store) {}
  iterator begin() const { return iterator(store_.begin()); }
  iterator end() const { return iterator(store_.end()); }
  size_t size() const { return store_.size(); }
  bool empty() const { return store_.empty(); }
  const Element& operator[](size_t i) const { return *store_[i]; }

 private:
  const Store& store_;
};

class Model {
 public:
  // A fresh project: default attributes (pens, layers, line types, fills, composites,
  // materials, fonts, building materials), one story, an empty library and no elements.
  static Model Fresh();

  // --- elements -------------------------------------------------------------
  // Null for an unknown GUID; deleted elements are found (check deleted). The
  // non-const Find gives this model its own copy of the element first.
  const Element* Find(const API_Guid& guid) const;
  Element* Find(const API_Guid& guid);
  ElementList Elements() const { return ElementList(elements_); }
  // GUIDs of live elements of a type (0 = every type), in creation order.
  std::vector<API_Guid> ElementGuids(Int32 typeID = 0) const;
  // Live openings whose owner is the given element, windows then doors, in creation order.
  std::vector<API_Guid> OpeningsOf(const API_Guid& owner) const;

  // Adds an element: a new GUID, stamp, layer and story defaults where zero.
  // Returns the new GUID (also written into e.rec.header.guid).
  API_Guid Add(Element& e);
  // Replaces a live element's record and memo; stamps it.
  void Replace(const Element& e);
  // Marks an element deleted (with its openings when it owns any).
  void MarkDeleted(const API_Guid& guid);
  UInt64 NextStamp() { return ++stampCounter_; }
  API_Guid NewGuid();

  // --- attributes -----------------------------------------------------------
  const std::vector<Attribute>& Attributes(Int32 typeID) const;
  const Attribute* FindAttribute(Int32 typeID, Int32 index) const;
  Attribute* FindAttribute(Int32 typeID, Int32 index);
  // Case-insensitive (ASCII) name search; 0 when absent.
  Int32 SearchAttribute(Int32 typeID, const std::string& name) const;
  // Appends; fills rec.header.typeID/index; returns the index.
  Int32 AddAttribute(Int32 typeID, Attribute a);

  // --- stories --------------------------------------------------------------
  std::vector<Story> stories;
  Int16 currentStory = 0;
  const Story* FindStory(Int16 index) const;

  // --- library --------------------------------------------------------------
  std::vector<LibPart> library;
  // Appends a part; sets its index; returns it.
  Int32 AddLibPart(LibPart p);
  const LibPart* FindLibPart(Int32 index) const;
  Int32 FindLibPartByGuid(const GS::Guid& guid) const;  // 0 when absent

  // --- selection, views, groups, project data -------------------------------
  std::vector<API_Guid> selection;  // in selection order
  Int32 marqueeType = HostSelType::Empty;
  std::vector<API_Coord> marquee;   // closed polygon, 1-based like memo coords
  HostDatabaseInfo currentDatabase{};
  Int32 windowType = HostDatabaseType::FloorPlan;
  bool suspendGroups = false;
  std::map<GS::Guid, Group> groups;
  std::map<std::string, DataBlock> projectData;  // by add-on name
  std::u16string projectName;
  std::vector<std::vector<char>> autoTexts;  // reserved for autotext tables

  // The parts of the state that are not public members, for the project file.
  const std::map<Int32, std::vector<Attribute>>& AllAttributes() const { return attributes_; }
  UInt64 StampCounter() const { return stampCounter_; }
  UInt64 GuidCounter() const { return guidCounter_; }
  void RestoreCounters(UInt64 stamp, UInt64 guid) { stampCounter_ = stamp; guidCounter_ = guid; }
  void RestoreElements(std::vector<Element> elements);
  void RestoreAttributes(std::map<Int32, std::vector<Attribute>> attributes) { attributes_ = std::move(attributes); }

 private:
  ElementList::Store elements_;
  std::map<GS::Guid, size_t> index_;
  std::map<Int32, std::vector<Attribute>> attributes_;
  UInt64 stampCounter_ = 0;
  UInt64 guidCounter_ = 0;
};

// --- building elements from the program side --------------------------------
// Each returns an element ready for Model::Add / Host::Create (no GUID yet).
Element MakeWall(API_Coord begC, API_Coord endC, double thickness, double height, Int16 story = 0);
// An opening of type Window or Door in the wall `owner`, centred objLoc along it.
Element MakeOpening(Int32 typeID, const API_Guid& owner, Int32 libInd, double objLoc, double width,
                    double height, double sill);
Element MakeColumn(API_Coord pos, double width, double depth, double height, Int16 story = 0);
Element MakeBeam(API_Coord begC, API_Coord endC, double width, double height, double level, Int16 story = 0);
Element MakeSlab(const std::vector<API_Coord>& outline, double level, double thickness, Int16 story = 0);
// A single-plane roof over the outline, sloping up from the pivot line begC -> endC.
Element MakeRoof(const std::vector<API_Coord>& outline, API_Coord pivotBeg, API_Coord pivotEnd, double level,
                 double slopeAngle, double thickness, Int16 story = 0);
// A multi-plane (hip) roof over the outline with one slope.
Element MakeMultiPlaneRoof(const std::vector<API_Coord>& outline, double level, double slopeAngle,
                           double thickness, Int16 story = 0);
// An object (or lamp with typeID Lamp) of a library part; params default from the part when empty.
Element MakeObject(Int32 libInd, API_Coord pos, double angle, double a, double b, Int16 story = 0,
                   Int32 typeID = HostElemType::Object);
Element MakeZone(const std::vector<API_Coord>& outline, const std::string& name, Int16 story = 0);
Element MakeHatch(const std::vector<API_Coord>& outline, Int32 fillInd, Int16 story = 0);
Element MakeLine(API_Coord begC, API_Coord endC, Int16 story = 0);
Element MakeArc(API_Coord centre, double r, double begAng, double endAng, Int16 story = 0);
Element MakePolyLine(const std::vector<API_Coord>& points, Int16 story = 0);
Element MakeText(API_Coord pos, const std::string& utf8, double size, double angle = 0.0, Int16 story = 0);
Element MakeLabel(API_Coord pos, const std::string& utf8, Int16 story = 0);
Element MakeDimension(const std::vector<API_Coord>& points, Int16 story = 0);

// A library part with a name, type, main GUID and default parameters (A and B as details).
LibPart MakeLibPart(Int32 libType, const std::u16string& name, const GS::Guid& mainGuid, double a, double b,
                    std::vector<Param> params = {});

}  // namespace SpHost
