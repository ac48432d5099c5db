// The plinth page's remembered state "PMBA" and the level texts it gives plinth
// labels and slab level markings.
//
// Guarantees:
//   - "PMBA" is outside data: only the bytes present are read, a block of another
//     version is no block, a mode or anchor outside 0..2 takes its default (mode 2,
//     exterior 0, anchor 0) and a value that is not a finite number reads as 0;
//   - the level texts are data, never formats: a title is copied as it is.
#pragma once
#include <string>
#include <vector>

#include "FoundationDrawings/PermitBase.hpp"
#include "HostAPI/Records.hpp"

class CPermitSettings;
namespace kl {
class CAcadStoryInfo;
}

// The block as stored, or zeros with creation mode 2 when there is none.
CPermitBaseBlock PermitReadBaseBlock(const CPermitSettings& settings);
// Stores the block (80 bytes, version 0).
void PermitWriteBaseBlock(const CPermitSettings& settings, const CPermitBaseBlock& block);
// The block's values made sound as the head of this file says.
void PermitSanitiseBaseBlock(CPermitBaseBlock& block);

// The plinth page's level markings: on/off, the number added to the level, the title.
struct CPermitLevelMarks {
  bool mark1 = false;
  double add1 = 0;
  bool mark2 = false;
  double add2 = 0;
  std::string title;  // at most 255 bytes are used
};

// The absolute level the markings measure: a wall's bottom or a slab's level plus its
// story's elevation; 0 for another element, none, or a story the project lacks.
double PermitElementLevel(const HostElementRecord* element, kl::CAcadStoryInfo& stories);
// The texts: none when both markings are off, else the title, then "%.2f" of add1 + x
// with marking 1 and "(%+.2f)" of add2 + x with marking 2.
std::vector<std::string> PermitLevelTexts(const CPermitLevelMarks& marks, double x);
