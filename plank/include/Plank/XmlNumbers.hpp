// Numbers of the operations' XML (joint presets, operation rules): read and
// written in the C locale whatever locale the host runs in, so a file written on
// one machine reads the same on another.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"

class XMLItem;

// The text's leading number (strtod's reading with the C locale's decimal point);
// 0 when there is none.
double CLocaleToDouble(const char* text);
// The attribute as a C-locale number, else the default.
double AttrDoubleC(const XMLItem& node, const char* name, double defaultValue);
// The attribute's leading integer (atoi's reading, clamped to 32 bits), else the default.
Int32 AttrIntC(const XMLItem& node, const char* name, Int32 defaultValue);
// "%0.6f" in the C locale without trailing zeros, nor the point when nothing
// follows it: 0.05 "0.05", 50 "50", 0 "0".
std::string FormatTrimmed(double value);
