// Which planks of a list pass through another of the list: the tools that take
// their female parts from the selection itself make each such plank an operator.
#pragma once
#include "GSRoot/Definitions.hpp"

class CFramePlankBody;
class CFramePlankList;

// Plank `through` passes through plank `plank` when their solids touch each other
// and `plank`'s axis crosses a pair of `through`'s opposite faces (both long-side
// pairs, or the ends) with both crossings on `plank`'s axis segment.
bool PlankPassesThrough(const CFramePlankBody& through, const CFramePlankBody& plank);
// Every listed plank that another listed plank passes through gets the flags word
// `flags`; the others keep theirs.
void MarkPassedThrough(CFramePlankList& list, UInt32 flags);
