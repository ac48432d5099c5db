// Project files of format versions 1 to 4: the model's parts one after the other in
// a fixed order, without sections. Read only; saving writes today's format.
//
// Version 2 added databases, solid operations, element links, classifications,
// properties, unit preferences, reference levels, grid and zoom; version 3 moved
// the wall record's geometry to the host's places; version 4 gave each 2D element
// type its own record layout, parameter kinds and the font attribute type the
// host's numbers. What older files lack takes the defaults; their records and
// numbers are moved over (ProjectCodec.cpp).
#include "ProjectCodec.hpp"

namespace SpHost {

Model ReadOldProject(Reader& r, UInt32 version) {
  const Legacy legacy{version};
  Model m;
  m.projectName = r.UStr("project name");
  const UInt64 stamp = r.Get<UInt64>("stamp counter");
  const UInt64 guid = r.Get<UInt64>("GUID counter");
  m.RestoreCounters(stamp, guid);
  GetStories(r, m);
  GetAttributeTable(r, m, legacy);
  GetLibrary(r, m, legacy);
  LoadedElements elements = GetElements(r, legacy, false, false);
  m.selection = r.GetList<API_Guid>("selection");
  m.marqueeType = r.Get<Int32>("marquee type");
  m.marquee = r.GetList<API_Coord>("marquee");
  m.currentDatabase = r.Get<HostDatabaseInfo>("current database");
  TerminateTexts(m.currentDatabase);
  m.windowType = r.Get<Int32>("window type");
  m.suspendGroups = r.Get<UInt8>("suspend-groups flag") != 0;
  GetGroups(r, m);
  m.EditAddOns().blocks = GetBlocks(r);
  GetAutoTexts(r, m);
  if (legacy.Before(2)) {
    // Version 1 knew only the floor plan, under the current database's identity.
    HostDatabaseInfo plan = m.currentDatabase;
    plan.typeID = HostDatabaseType::FloorPlan;
    m.databases.push_back(plan);
    const Model fresh = Model::Fresh();  // version 1 kept the default units and grid
    m.workingUnits = fresh.workingUnits;
    m.dimensionUnits = fresh.dimensionUnits;
    m.calcUnits = fresh.calcUnits;
    m.grid = fresh.grid;
    m.refLevels = fresh.refLevels;
    m.zoom = fresh.zoom;
  } else {
    GetDatabaseList(r, m);
    m.EditLinks().solidLinks = r.GetList<SolidLink>("solid operations");
    m.EditLinks().elemLinks = r.GetList<ElemLink>("element links");
    GetClassItems(r, m);
    GetPropertyDefs(r, m);
    GetPreferences(r, m);
    m.zoom = r.Get<API_Box>("zoom");
  }
  if (r.Left() != 0) r.Fail("file", "has bytes after its end");
  r.Stream().AllRead();
  FinishModel(m, std::move(elements), PartPlaces{});
  return m;
}

}  // namespace SpHost
