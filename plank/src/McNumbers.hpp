// Numbers in options texts and copy texts: always in the C locale's form, whatever
// locale the process runs in, so that a text written under one locale reads back
// the same under any other (a comma locale would otherwise write "0,1").
#pragma once
#include <string>

namespace mcnum {

// As printf "%.<digits>f" in the C locale.
std::string Fixed(double value, int digits);
// As printf "%.<digits>g" in the C locale.
std::string General(double value, int digits);
// As strtod in the C locale: leading blanks skipped, the longest number prefix
// read, 0 when there is none.
double Parse(const char* text);

}  // namespace mcnum
