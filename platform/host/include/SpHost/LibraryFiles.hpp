// Library parts from data files: one XML file per part, read into the model's
// library. The host program loads every "*.xml" under its data folder's library/
// at start; tests load a folder or a single file.
//
// A part file:
//
//   <libpart guid="B42736C9-..." name="..." type="object" a="1.0" b="0.1">
//                                              (optional: model3d="none")
//     <planbox xmin="0" ymin="-0.05" xmax="1" ymax="0.05"/>      (optional)
//     <param name="iWidth" type="length" value="0.045"/>
//     <param name="iMatId" type="text" value="C24"/>
//     <param name="iMc" type="number" rows="1" columns="16"><row>0 0 ... 0</row></param>
//     <param name="iMcStr" type="text" rows="1"><item></item></param>
//   </libpart>
//
// type of the part: object, window, door, lamp, label, skylight. The plan box is
// the symbol's box relative to the object's origin at the part's own sizes A and B.
// model3d="none" marks a drawing-only part (no 3D script): its objects are drawn in
// the plan but have no body in 3D; "box" (the default) gives them their box.
// Parameter types: number, integer, length, angle, boolean, text. A parameter with
// `rows` is an array (`columns` absent: one column): number arrays give one <row>
// element per row with `columns` numbers, text arrays one <item> per cell, row by
// row. Names are at most 31 bytes, texts at most 255 UTF-16 units; every count must
// match its declaration. Anything else is refused with the file, the line and the
// element named, and the part is not loaded.
#pragma once
#include <string>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

struct LibraryLoad {
  std::vector<std::string> loaded;  // names of the parts added, in file order
  std::vector<std::string> errors;  // "<file>:<line>: <what>", one per refused file
};

// Reads one part file; false with `error` naming the file, line and element.
bool ReadLibPartFile(const std::string& path, LibPart& out, std::string& error);
// The same for a part file's text; `source` names it in errors.
bool ReadLibPartText(const std::string& text, const std::string& source, LibPart& out, std::string& error);

// Adds the part of one file to the model's library (not a command: the library is
// project setup). A part whose main GUID the library already holds is refused.
LibraryLoad LoadLibraryFile(Model& m, const std::string& path);
// Every "*.xml" under the folder (sub-folders too), in path order; a broken file
// is reported and skipped, the others load. A missing folder loads nothing and
// reports it.
LibraryLoad LoadLibraryFolder(Model& m, const std::string& folder);

}  // namespace SpHost
