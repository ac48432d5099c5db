// The stand-in host's model database, as plain values, split by area.
//
// A Model is the whole state a project holds. Each area keeps its own invariants:
//   - elements (ElementStore): creation order, tombstones, unique GUIDs, the
//     segment-owner and opening indexes, and the change journal of commands;
//   - attributes (AttributeStore): 1-based indices, positions in their type's list;
//   - links and classifications (LinkStore): solid operations, element links,
//     classification items, property definitions and groups; links join live
//     elements (deleting an element drops its links);
//   - project add-on data (AddOnData): data blocks by add-on and the autotexts;
//   - the library: parts by 1-based index, shared copy on write;
//   - the project setup (ProjectSetup): stories, databases, preferences;
//   - the view state (ViewState): selection, marquee, current story, database,
//     window and zoom, suspend-groups mode: it is not part of the undo history.
// Records held here contain no host memory handles or pointers: variable-size
// data lives in Memo as values and is turned into handles only at the API edge.
//
// Copying a Model is a snapshot that shares what it can: elements and the
// attributes, links and add-on data areas are copied on write. Commands do not copy
// it at all: a command opens a mark (Model::Begin), and the mark either rolls the
// command back or becomes its undo step, holding only what the command changed.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "SpHost/Element.hpp"
#include "SpHost/ElementStore.hpp"

namespace SpHost {

struct Attribute {
  HostAttributeRecord rec{};
  std::vector<HostSkin> skins;  // composites
  // Profiles: the section's vector image, items in drawing order, each owning a run of the points.
  std::vector<HostImageItem> imageItems;
  std::vector<API_Coord> imagePoints;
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
  ParamList params;
  // False for a drawing-only part (a marker, a cut line, a frame): it has no 3D
  // script, so its objects have no body in the 3D model and no 3D info.
  bool model3D = true;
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
// A value shared between snapshots until one of them changes it.
template <class T>
class Cow {
 public:
  Cow() : p_(std::make_shared<T>()) {}
  const T& Read() const { return *p_; }
  T& Write() {
    if (p_.use_count() > 1) p_ = std::make_shared<T>(*p_);
    return *p_;
  }
  std::shared_ptr<const T> Share() const { return p_; }
  void Restore(const std::shared_ptr<const T>& p) { p_ = std::const_pointer_cast<T>(p); }

 private:
  std::shared_ptr<T> p_;
};

// Attributes by type; an attribute's index is its 1-based position in its type's list.
class AttributeStore {
 public:
  const std::vector<Attribute>& Of(Int32 typeID) const;
  const Attribute* Find(Int32 typeID, Int32 index) const;
  Attribute* Find(Int32 typeID, Int32 index);
  // Case-insensitive (ASCII) name search; 0 when absent.
  Int32 Search(Int32 typeID, const std::string& name) const;
  // Appends; fills rec.header.typeID/index; returns the index.
  Int32 Add(Int32 typeID, Attribute a);
  const std::map<Int32, std::vector<Attribute>>& All() const { return byType_; }
  // Replaces every attribute.
  void Restore(std::map<Int32, std::vector<Attribute>> attributes);

 private:
  std::map<Int32, std::vector<Attribute>> byType_;
};

// Links between elements and classifications: solid operations, element links,
// classification items, property definitions and groups.
struct LinkStore {
  std::vector<SolidLink> solidLinks;
  std::vector<ElemLink> elemLinks;
  std::vector<ClassItem> classItems;
  std::vector<PropertyDef> propertyDefs;
  std::map<GS::Guid, Group> groups;

  const ClassItem* FindClassItem(const API_Guid& item) const;
  const PropertyDef* FindPropertyDef(const API_Guid& guid) const;
  PropertyDef* FindPropertyDef(const API_Guid& guid);
  // Whether the definition applies to the element (its type or the element itself listed).
  static bool PropertyAvailable(const PropertyDef& def, const Element& e);
  // Drops the solid operations and element links the element takes part in.
  void DropLinksOf(const API_Guid& guid);
};

// Per-project add-on data: data blocks by add-on name and the autotexts.
struct AddOnData {
  std::map<std::string, DataBlock> blocks;  // by add-on name
  // The project's autotexts, one entry per key: "key\0value\0" in UTF-8.
  std::vector<std::vector<char>> autoTexts;
  // Sets (or replaces) the autotext of a key.
  void SetAutoText(const std::string& key, const std::string& value);
};

// Stories, the view databases and the preferences: part of the history, small,
// kept whole by an undo step.
struct ProjectSetup {
  std::vector<Story> stories;
  // The plan-like databases: the floor plan first, then sections, details,
  // elevations, worksheets, layouts and master layouts in creation order. The 3D
  // database is not listed: it has no identity of its own.
  std::vector<HostDatabaseInfo> databases;
  // The page and numbering of each layout and master layout, by its database.
  struct LayoutSheet {
    API_Guid database{};
    HostLayoutInfo info{};
  };
  std::vector<LayoutSheet> layoutSheets;
  // The navigator's view map (set 2): items in creation order, the root first.
  struct NavigatorEntry {
    HostNavigatorItem item{};
    HostNavigatorView view{};
  };
  std::vector<NavigatorEntry> viewMap;
  // What 'GPRF' answers for kinds 0, 2 and 3; tests vary the units here.
  HostPrefs workingUnits{};
  HostPrefs dimensionUnits{};
  HostPrefs calcUnits{};
  HostPrefs refLevels{};        // 'GPRF' kind 1: the two reference levels and their names
  HostGridRecord grid{};        // 'GGRI'
  API_Coord3D originOffset{};  // 'GOFS': the user origin's offset
  std::u16string projectName;
  // Shared with a team (Teamwork) or not. In a solo project nobody else holds an
  // element, and the reservation request is refused whole (APIERR_REFUSEDCMD).
  // Not written to project files: a loaded project is shared, as a fresh one is.
  bool teamwork = true;
};

// What the user looks at and the host's modes: never undone or redone. A failed
// command gives back the selection and marquee it changed; the modes stay.
struct ViewState {
  std::vector<API_Guid> selection;  // in selection order
  Int32 marqueeType = HostSelType::Empty;
  std::vector<API_Coord> marquee;  // closed polygon, 1-based like memo coords
  Int16 currentStory = 0;
  HostDatabaseInfo currentDatabase{};
  Int32 windowType = HostDatabaseType::FloorPlan;
  API_Box zoom{};  // 'GZOM' / 'SZOM': the floor plan's visible box
  bool suspendGroups = false;
  API_Coord3D userOrigin{};  // 'GLCO': where the user put the origin (the project's zero unless moved)
};

// Indexes derived from a model's elements (their boxes in plan, ElementIndexes.hpp),
// brought up to date on use from the element store's change marks.
struct SpatialIndexes;

class Model : public ProjectSetup, public ViewState {
 public:
  // A fresh project: default attributes (pens, layers, line types, fills, composites,
  // materials, fonts, building materials), one story, an empty library and no elements.
  static Model Fresh();

  // --- elements -------------------------------------------------------------
  // Null for an unknown GUID; deleted elements are found (check deleted).
  const Element* Find(const API_Guid& guid) const { return elements_.Find(guid); }
  // The element to change in place (its own copy first when a snapshot or the undo
  // history shares it); the command's journal keeps it as it was. Null for an
  // unknown GUID.
  Element* Edit(const API_Guid& guid) { return elements_.Edit(guid); }
  ElementList Elements() const { return elements_.All(); }
  const ElementStore& Store() const { return elements_; }
  // GUIDs of live elements of a type (0 = every type), in creation order.
  std::vector<API_Guid> ElementGuids(Int32 typeID = 0) const { return elements_.Guids(typeID); }
  // Live openings whose owner is the given element, windows then doors, in creation order.
  std::vector<API_Guid> OpeningsOf(const API_Guid& owner) const { return elements_.OpeningsOf(owner); }

  // Adds an element: a new GUID, stamp, layer and story defaults where zero.
  // Returns the new GUID (also written into e.rec.header().guid).
  API_Guid Add(Element& e);
  // Replaces a live element's record and memo; stamps it. The element is taken as
  // given (a caller done with it moves it in: no copy is made).
  void Replace(Element e);
  // Marks an element deleted (with its openings when it owns any) and drops the
  // solid operations and element links it takes part in.
  void MarkDeleted(const API_Guid& guid);
  UInt64 NextStamp() { return ++stampCounter_; }
  API_Guid NewGuid();

  // --- attributes -----------------------------------------------------------
  const std::vector<Attribute>& Attributes(Int32 typeID) const { return attributes_.Read().Of(typeID); }
  const Attribute* FindAttribute(Int32 typeID, Int32 index) const { return attributes_.Read().Find(typeID, index); }
  Attribute* FindAttribute(Int32 typeID, Int32 index);
  Int32 SearchAttribute(Int32 typeID, const std::string& name) const {
    return attributes_.Read().Search(typeID, name);
  }
  Int32 AddAttribute(Int32 typeID, Attribute a) { return attributes_.Write().Add(typeID, std::move(a)); }

  // --- stories and library --------------------------------------------------
  const Story* FindStory(Int16 index) const;
  const std::vector<LibPart>& Library() const { return library_.Read(); }
  std::vector<LibPart>& EditLibrary() { return library_.Write(); }
  // The library as the model holds it now, shared. Whoever holds it sees no later
  // edit: an edit while it is shared copies the library first, so the model's
  // library is unchanged exactly while SharedLibrary() still answers this copy.
  std::shared_ptr<const std::vector<LibPart>> SharedLibrary() const { return library_.Share(); }
  // Appends a part; sets its index; returns it.
  Int32 AddLibPart(LibPart p);
  const LibPart* FindLibPart(Int32 index) const;
  Int32 FindLibPartByGuid(const GS::Guid& guid) const;  // 0 when absent

  // --- databases --------------------------------------------------------------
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
  // Makes the floor plan the current database and window.
  void ShowFloorPlan();
  // The sheet of a layout or master layout; null when the database has none.
  const HostLayoutInfo* FindLayoutInfo(const API_Guid& database) const;
  HostLayoutInfo* FindLayoutInfo(const API_Guid& database);

  // --- links, classifications, add-on data ------------------------------------
  const LinkStore& Links() const { return links_.Read(); }
  LinkStore& EditLinks() { return links_.Write(); }
  const ClassItem* FindClassItem(const API_Guid& item) const { return Links().FindClassItem(item); }
  const PropertyDef* FindPropertyDef(const API_Guid& guid) const { return Links().FindPropertyDef(guid); }
  bool PropertyAvailable(const PropertyDef& def, const Element& e) const {
    return LinkStore::PropertyAvailable(def, e);
  }
  const AddOnData& AddOns() const { return addOnData_.Read(); }
  AddOnData& EditAddOns() { return addOnData_.Write(); }
  void SetAutoText(const std::string& key, const std::string& value) { EditAddOns().SetAutoText(key, value); }

  // --- commands -----------------------------------------------------------------
  // What an undo step keeps: the element delta and the other areas as they were.
  struct Step {
    ElementDelta elements;
    ProjectSetup setup;
    // The view as it was: the selection and marquee for a rollback and for telling
    // whether the selection changed; in the history only its current story is
    // used (when the story is gone).
    ViewState view;
    std::shared_ptr<const AttributeStore> attributes;
    std::shared_ptr<const std::vector<LibPart>> library;
    std::shared_ptr<const LinkStore> links;
    std::shared_ptr<const AddOnData> addOnData;
    UInt64 stamp = 0, guid = 0;
  };
  // Opens a command (marks nest): what it changes from here on is journaled.
  void Begin();
  // Closes the innermost mark undoing everything since it, but for the modes
  // (suspend groups, current database, window, zoom and story) which stay.
  void Rollback();
  // Closes the innermost mark keeping its changes; the outermost one answers the
  // state before the command as a step.
  Step Commit();
  // Brings the model to a step's state (undo, redo) and answers the step back;
  // the view state stays, the selection keeping its entries that are live there.
  Step Swap(const Step& step);

  // The parts of the state that are not public members, for the project file.
  const std::map<Int32, std::vector<Attribute>>& AllAttributes() const { return attributes_.Read().All(); }
  UInt64 StampCounter() const { return stampCounter_; }
  UInt64 GuidCounter() const { return guidCounter_; }
  void RestoreCounters(UInt64 stamp, UInt64 guid) { stampCounter_ = stamp; guidCounter_ = guid; }
  void RestoreElements(std::vector<Element> elements) { elements_.Restore(std::move(elements)); }
  void RestoreElements(std::vector<std::shared_ptr<Element>> elements) { elements_.Restore(std::move(elements)); }
  void RestoreElements(std::vector<std::shared_ptr<Element>> elements, std::vector<UInt32> recordUsed) {
    elements_.Restore(std::move(elements), std::move(recordUsed));
  }
  void RestoreAttributes(std::map<Int32, std::vector<Attribute>> attributes) {
    attributes_.Write().Restore(std::move(attributes));
  }

  // The indexes of this model's element boxes; each brings itself up to date with
  // the elements when asked (host-internal).
  SpatialIndexes& Indexes() const;

 private:
  Step Save() const;
  // After a rollback or an undo: a window whose database is gone shows the one shown
  // before, or the floor plan.
  void KeepWindow(const ViewState& before);
  ElementStore elements_;
  Cow<AttributeStore> attributes_;
  Cow<std::vector<LibPart>> library_;
  Cow<LinkStore> links_;
  Cow<AddOnData> addOnData_;
  UInt64 stampCounter_ = 0;
  UInt64 guidCounter_ = 0;
  // The state at each open mark (elements: journaled). A copy of the model is a
  // snapshot and has no open command, as a copy of its element store has no journal.
  struct Marks : std::vector<Step> {
    Marks() = default;
    Marks(const Marks&) : std::vector<Step>() {}
    Marks& operator=(const Marks&) {
      clear();
      return *this;
    }
    Marks(Marks&&) = default;
    Marks& operator=(Marks&&) = default;
  };
  Marks marks_;
  // Derived from this model's elements: a copy starts without (its store has
  // another identity, and the indexes would be built again anyway).
  struct IndexSlot {
    IndexSlot() = default;
    IndexSlot(const IndexSlot&) {}
    IndexSlot& operator=(const IndexSlot&) {
      p.reset();
      return *this;
    }
    IndexSlot(IndexSlot&&) noexcept = default;
    IndexSlot& operator=(IndexSlot&&) noexcept = default;
    std::shared_ptr<SpatialIndexes> p;
  };
  mutable IndexSlot indexes_;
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
// A section along begC -> endC looking to its left (lookLeft) or right, its depth lines
// 1 and 2 away on that side; unlimited in height.
Element MakeSection(API_Coord begC, API_Coord endC, bool lookLeft, Int16 story = 0);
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
// The oversize parameters of a window or door part, each 0: "gs_left_oversize",
// "gs_right_oversize", "gs_upper_oversize", "gs_lower_oversize" (lengths).
std::vector<Param> OpeningOversizeParams();

}  // namespace SpHost
