// The contents of a fresh project: the attributes every project starts with and
// one story at level 0. Names are 8-bit in the host's default character code.
#include <cstdio>

#include "SpHost/FillKinds.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

namespace {

Attribute Named(const char* name) {
  Attribute a;
  std::snprintf(a.rec.header.name, sizeof a.rec.header.name, "%s", name);
  return a;
}

void AddPens(Model& m) {
  struct P {
    const char* name;
    double r, g, b, width;
  };
  const P pens[] = {{"Black", 0, 0, 0, 0.18},   {"Red", 1, 0, 0, 0.25},   {"Green", 0, 0.6, 0, 0.25},
                    {"Blue", 0, 0, 1, 0.25},    {"Grey", 0.5, 0.5, 0.5, 0.13}, {"Heavy", 0, 0, 0, 0.5},
                    // Timber shades, light to dark, for boards coloured apart in drawings.
                    {"Timber Light", 0.86, 0.72, 0.49, 0.13}, {"Timber Mid", 0.76, 0.6, 0.38, 0.13},
                    {"Timber Dark", 0.66, 0.5, 0.3, 0.13},
                    // Materials' own colours in sections: gypsum, insulation, OSB's straw.
                    {"Gypsum White", 0.9, 0.9, 0.88, 0.13}, {"Insulation Yellow", 0.95, 0.82, 0.25, 0.13},
                    {"OSB Straw", 0.9, 0.78, 0.52, 0.13}};
  for (const P& p : pens) {
    Attribute a = Named(p.name);
    a.rec.pen.red = p.r;
    a.rec.pen.green = p.g;
    a.rec.pen.blue = p.b;
    a.rec.pen.width = p.width;
    m.AddAttribute(HostAttrType::Pen, a);
  }
}

void AddLayers(Model& m) {
  for (const char* name : {"Archicad Layer", "Structure", "Timber", "Annotation", "Drawings"}) {
    Attribute a = Named(name);
    a.rec.layer.conClassId = 1;
    m.AddAttribute(HostAttrType::Layer, a);
  }
}

void AddLineTypesAndFills(Model& m) {
  for (const char* name : {"Solid Line", "Dashed", "Dotted"}) {
    Attribute a = Named(name);
    a.rec.linetype.period = name[0] == 'S' ? 0.0 : 0.004;
    m.AddAttribute(HostAttrType::Linetype, a);
  }
  struct F {
    const char* name;
    Int32 kind;
    double spacing, angle;
  };
  // Spacings in metres on paper. The section fills of materials: timber cut across
  // the grain crossed at 45 degrees, insulation a zigzag, gypsum dotted, OSB's
  // strands a close hatch the other way.
  constexpr double kQuarterPi = 0.7853981633974483;
  const F fills[] = {{"Solid", FillKind::Solid, 0, 0},
                     {"Empty", FillKind::Empty, 0, 0},
                     {"Hatch 45", FillKind::Hatch, 0.002, kQuarterPi},
                     {"Timber", FillKind::Cross, 0.001, kQuarterPi},
                     {"Insulation", FillKind::Insulation, 0.002, 0},
                     {"Gypsum", FillKind::Dots, 0.0005, 0},
                     {"OSB", FillKind::Hatch, 0.0006, -kQuarterPi}};
  for (const F& f : fills) {
    Attribute a = Named(f.name);
    a.rec.filltype.fillKind = f.kind;
    a.rec.filltype.hXSpac = f.spacing;
    a.rec.filltype.hYSpac = f.spacing;
    a.rec.filltype.hAngle = f.angle;
    m.AddAttribute(HostAttrType::Filltype, a);
  }
}

void AddMaterials(Model& m) {
  struct S {
    const char* name;
    double r, g, b;
  };
  const S surfaces[] = {{"Wood - Pine", 0.85, 0.7, 0.45}, {"Concrete", 0.7, 0.7, 0.7}, {"Paint - White", 1, 1, 1},
                        {"Insulation - Yellow", 0.95, 0.9, 0.4}, {"Glass", 0.6, 0.8, 0.9}};
  for (const S& s : surfaces) {
    Attribute a = Named(s.name);
    a.rec.material.red = s.r;
    a.rec.material.green = s.g;
    a.rec.material.blue = s.b;
    m.AddAttribute(HostAttrType::Material, a);
  }
  // Building materials: name, cut fill, surface material.
  struct B {
    const char* name;
    Int32 fill, material;
  };
  const B building[] = {{"Timber - Structural", 4, 1}, {"Concrete - Cast", 3, 2}, {"Insulation - Mineral", 5, 4},
                        {"Board - Gypsum", 1, 3}};
  for (const B& b : building) {
    Attribute a = Named(b.name);
    a.rec.buildingMaterial.cutFill = b.fill;
    a.rec.buildingMaterial.material = b.material;
    m.AddAttribute(HostAttrType::BuildingMaterial, a);
  }
}

void AddComposites(Model& m) {
  Attribute wall = Named("Timber Frame Wall 200");
  wall.skins = {{4, {}, 0.013}, {1, {}, 0.15}, {3, {}, 0.037}};
  Attribute slab = Named("Timber Floor 250");
  slab.skins = {{1, {}, 0.022}, {3, {}, 0.228}};
  for (Attribute* a : {&wall, &slab}) {
    a->rec.composite.nSkins = Int16(a->skins.size());
    double total = 0.0;
    for (const HostSkin& s : a->skins) total += s.thickness;
    a->rec.composite.totalThickness = total;
    m.AddAttribute(HostAttrType::Composite, *a);
  }
}

// Font metrics are those of a 1 mm font. Helvetica is not installed: Arial is drawn in its place.
void AddFonts(Model& m) {
  struct Fn {
    const char* name;
    double ascent, descent, width, capHeight, internalLeading, externalLeading;
    Int16 substitute;
  };
  const Fn fonts[] = {{"Arial", 0.905, 0.212, 0.52, 0.716, 0.117, 0.033, 0},
                      {"Courier New", 0.833, 0.3, 0.6, 0.571, 0.133, 0.0, 0},
                      {"Helvetica", 0.905, 0.212, 0.52, 0.716, 0.117, 0.033, 1}};
  for (const Fn& f : fonts) {
    Attribute a = Named(f.name);
    a.rec.font.ascent = f.ascent;
    a.rec.font.descent = f.descent;
    a.rec.font.charWidth = f.width;
    a.rec.font.capHeight = f.capHeight;
    a.rec.font.internalLeading = f.internalLeading;
    a.rec.font.externalLeading = f.externalLeading;
    a.rec.font.substitute = f.substitute;
    m.AddAttribute(HostAttrType::Font, a);
  }
}

// Pen tables: the model's own and one for drawings (its table value set).
void AddPenTables(Model& m) {
  Attribute model = Named("Model Pens");
  m.AddAttribute(HostAttrType::PenTable, model);
  Attribute drawings = Named("Drawing Pens");
  drawings.rec.penTable.tableValue = 1;
  m.AddAttribute(HostAttrType::PenTable, drawings);
}

}  // namespace

Model Model::Fresh() {
  Model m;
  AddPens(m);
  AddLayers(m);
  AddLineTypesAndFills(m);
  AddMaterials(m);
  AddComposites(m);
  AddFonts(m);
  AddPenTables(m);
  Story ground;
  ground.index = 0;
  ground.level = 0.0;
  ground.height = 3.0;
  ground.name = u"Ground Floor";
  m.stories.push_back(ground);
  m.currentStory = 0;
  m.currentDatabase.typeID = HostDatabaseType::FloorPlan;
  m.currentDatabase.index = 0;
  m.currentDatabase.databaseUnId = m.NewGuid();
  const char16_t name[] = u"Floor Plan";
  std::memcpy(m.currentDatabase.name, name, sizeof name);
  m.windowType = HostDatabaseType::FloorPlan;
  m.databases.push_back(m.currentDatabase);
  // Metres with 3 decimals, degrees with 2; areas and volumes in m2 / m3 with 2.
  for (HostPrefs* p : {&m.workingUnits, &m.dimensionUnits}) {
    p->units.lengthDecimals = 3;
    p->units.angleDecimals = 2;
  }
  m.workingUnits.units.areaDecimals = 2;
  m.workingUnits.units.volumeDecimals = 2;
  m.calcUnits.calcUnits.lengthDecimals = 3;
  m.calcUnits.calcUnits.angleDecimals = 2;
  m.calcUnits.calcUnits.areaDecimals = 2;
  m.calcUnits.calcUnits.volumeDecimals = 2;
  m.grid.snapStepX = m.grid.snapStepY = 1.0;
  m.zoom = API_Box{-10.0, -10.0, 10.0, 10.0};
  const char16_t n1[] = u"Sea Level", n2[] = u"Reference Level 2";
  std::memcpy(m.refLevels.refLevels.refName1, n1, sizeof n1);
  std::memcpy(m.refLevels.refLevels.refName2, n2, sizeof n2);
  m.projectName = u"Untitled";
  return m;
}

}  // namespace SpHost
