// One layout of the stand-in host's model as a sheet of paper: the page in
// millimetres (its sheet's size, white), its master layout's elements, the
// layout's own elements, then its drawings in creation order.
//
// A master's text that holds an autotext key shows its value: "<LAYOUTNAME>" the
// layout's name, "<LAYOUTNUMBER>" its number (SpHost::LayoutNumberText),
// "<PROJECTNAME>" the project's name, "<DRAWINGSCALE>" the scale of the layout's
// first drawing ("1:20"; empty without one) and every key of the project's
// autotexts its value. A drawing shows its content at its magnification, placed
// by its origin, clipped to its memo polygon when it has one: a drawing of a
// navigator view shows the view's story over the view's box, at the view's scale.
#pragma once
#include <string>

#include "SpHost/Model.hpp"
#include "SpSvg/FileOut.hpp"

namespace svg {

// The layout's sheet as an SVG document; empty for a database that is no layout.
std::string LayoutToSvg(const SpHost::Model& model, const API_Guid& layout);
// Written beside the path, then renamed over it.
WriteResult WriteLayout(const SpHost::Model& model, const API_Guid& layout, const std::string& path);

}  // namespace svg
