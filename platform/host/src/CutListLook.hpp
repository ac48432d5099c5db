// The look of the cut-list part: its A × B box with its lower left corner at the
// object's position, the title "iTitle" in the top row and the rows of "iRows"
// (lines by line feeds, columns by tabs at equal parts of the width) under it, each
// row a letter and a half high with a line under it. Internal to sp_host; registered
// in the library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The cut-list part's main GUID.
constexpr const char* kCutListGuid = "496BD327-4C26-41E4-93CE-06F3664CA753";

LibPartLook CutListLook();

}  // namespace SpHost
