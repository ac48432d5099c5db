// Layouts, master layouts and the navigator's view map of the stand-in host's model.
//
// A layout or master layout is a database of the model (Model::databases) with a
// sheet (Model::layoutSheets): its page and margins in millimetres and its
// numbering. Its elements are those whose Element::database is its GUID; their
// coordinates are paper metres from the page's lower left. A layout shows its
// master's elements under its own (texts with the master's autotexts filled in).
//
// A layout's number is its place among the numbered layouts in creation order
// (1-based), or its custom number when it has custom numbering.
#pragma once
#include <string>

#include "SpHost/Model.hpp"

namespace SpHost {

// The margins a new master gets when none are given, in millimetres.
constexpr double kDefaultLayoutMargin = 10.0;

// A new master layout of the page size (mm) with equal margins; its info.
HostDatabaseInfo AddMasterLayout(Model& m, const std::u16string& name, double width, double height,
                                 double margin = kDefaultLayoutMargin);
// A new layout on the master (zero GUID: none); its info. Its page is its master's.
HostDatabaseInfo AddLayout(Model& m, const std::u16string& name, const API_Guid& master);

// The layout's number as its autotext shows it; empty for a layout outside the
// numbering or an unknown one.
std::string LayoutNumberText(const Model& m, const API_Guid& layout);

// Adds an item to the view map under `parent` (zero: under the root, made on first
// use as the folder "View Map"); its GUID. A story view carries its settings.
API_Guid AddViewMapItem(Model& m, const API_Guid& parent, Int32 itemType, const std::u16string& idText,
                        const std::u16string& name, Int16 story = 0, double scale = 100.0, API_Box box = {});
// The view map's entry of an item; null when there is none.
const ProjectSetup::NavigatorEntry* FindViewMapItem(const Model& m, const API_Guid& item);

}  // namespace SpHost
