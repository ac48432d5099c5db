// The stand-in host's model database, as plain values.
//
// A Model is the whole state a project holds: elements (with their memo data,
// add-on data blocks, classifications and property values), attributes, stories,
// the library, selection, the databases with the current one and the window,
// groups, solid operations and element links, classification items, property
// definitions, unit preferences and grid, and per-project add-on data. It is a
// value: copying it is a snapshot, assigning a snapshot back restores every byte,
// which is how undo, redo and failed commands work (the host keeps its modes and
// views out of that: see Commands.cpp).
//
// Invariants:
//   - elements keep creation order; a deleted element stays as a tombstone
//     (deleted = true) so that reading it answers APIERR_DELETED;
//   - every element's header.guid is unique and indexed;
//   - records held here contain no host memory handles or pointers: variable-size
//     data lives in Memo as values and is turned into handles only at the API edge;
//   - attribute indices are 1-based positions in their type's list;
//   - databases begin with the floor plan; an element's database is null (the
//     floor plan) or a listed view database;
//   - solid operations and element links join live elements, one link per pair;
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

// A solid operation: `op` cuts (adds, intersects) `target`.
struct SolidLink {
  API_Guid target{};
  API_Guid op{};
  Int32 operation = 0;  // HostSolidOperation
  UInt32 flags = 0;
};

// A directed link between two elements carrying a caller's value.
struct ElemLink {
  API_Guid from{};
  API_Guid to{};
  UInt32 value = 0;
};

// A classification item of a classification system.
struct ClassItem {
  API_Guid system{};
  API_Guid item{};
  std::u16string id;  // "Wall", "Load-bearing" ...
};

// A property definition: available for elements of the listed types (and for
// single elements it was made available for), answering `defaultValue` there.
struct PropertyDef {
  API_Guid guid{};
  std::u16string name;
  std::vector<Int32> types;
  std::vector<API_Guid> alsoFor;  // elements it was made available for one by one
  API_Property defaultValue{};    // definition field set by the model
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
  // Marks an element deleted (with its openings when it owns any) and drops the
  // solid operations and element links it takes part in.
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
  // The plan-like databases: the floor plan first, then sections, details,
  // elevations, worksheets, layouts and master layouts in creation order. The 3D
  // database is not listed: it has no identity of its own.
  std::vector<HostDatabaseInfo> databases;
  // A new database of a view type (not floor plan, not 3D) with a fresh GUID and
  // the next index of its type; returns its info.
  HostDatabaseInfo AddDatabase(Int32 typeID, const std::u16string& name);
  // The listed database of a type and GUID (the floor plan by type alone); null when absent.
  const HostDatabaseInfo* FindDatabase(Int32 typeID, const API_Guid& guid) const;
  // The Element::database value of the elements the current database holds.
  API_Guid CurrentElementDatabase() const;
  // The Element::database value of the database a caller names by GUID (null or
  // zero: the current one); false for a GUID no database has.
  bool ElementDatabaseOf(const API_Guid* databaseGuid, API_Guid& key) const;

  // --- preferences -----------------------------------------------------------
  // What 'GPRF' answers for kinds 0, 2 and 3; tests vary the units here.
  HostPrefs workingUnits{};
  HostPrefs dimensionUnits{};
  HostPrefs calcUnits{};
  HostPrefs refLevels{};        // 'GPRF' kind 1: the two reference levels and their names
  HostGridRecord grid{};        // 'GGRI'
  API_Box zoom{};               // 'GZOM' / 'SZOM': the floor plan's visible box (a view, not history)
  API_Coord3D originOffset{};  // 'GOFS': the user origin's offset

  // --- solid operations, element links, classifications, properties ---------
  std::vector<SolidLink> solidLinks;
  std::vector<ElemLink> elemLinks;
  std::vector<ClassItem> classItems;
  std::vector<PropertyDef> propertyDefs;
  const ClassItem* FindClassItem(const API_Guid& item) const;
  const PropertyDef* FindPropertyDef(const API_Guid& guid) const;
  PropertyDef* FindPropertyDef(const API_Guid& guid);
  // Whether the definition applies to the element (its type or the element itself listed).
  bool PropertyAvailable(const PropertyDef& def, const Element& e) const;
  bool suspendGroups = false;
  std::map<GS::Guid, Group> groups;
  std::map<std::string, DataBlock> projectData;  // by add-on name
  std::u16string projectName;
  // The project's autotexts, one entry per key: "key\0value\0" in UTF-8.
  std::vector<std::vector<char>> autoTexts;
  // Sets (or replaces) the autotext of a key.
  void SetAutoText(const std::string& key, const std::string& value);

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
// A multi-plane (hip) roof over the outline with one level of the main slope;
// edgeSlopes[i] (when given and non-zero) slopes the plane over outline edge i.
Element MakeMultiPlaneRoof(const std::vector<API_Coord>& outline, double level, double slopeAngle,
                           double thickness, Int16 story = 0, const std::vector<double>& edgeSlopes = {});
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
