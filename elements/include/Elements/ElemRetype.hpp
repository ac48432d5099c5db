// The retype run: elements given another element type as one undoable command
// (the element settings' type change calls it for the selected elements).
//
// Guarantees:
//   - every element is opened once, however many of its layers are listed;
//   - an element whose type would not change is left as it is;
//   - all or nothing: a failure (an element whose new type has no master, a
//     refused save) leaves the model as the run found it and answers the error.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

// Gives the elements of the layers the type; the number changed into `changed`.
GSErrCode RetypeElements(const CFrameServices& services, const std::vector<API_Guid>& layers, const char* typeId,
                         bool silent, int* changed = nullptr);
