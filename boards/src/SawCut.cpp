// Saw-cut objects (Boards/SawCut.hpp).
#include "Boards/SawCut.hpp"

#include <cmath>
#include <utility>

double CFrameSawLine::Length() const { return std::hypot(x2 - x1, y2 - y1); }

void CFrameSawLine::ReadFromObject(const API_Guid& object) { guid = object; }

void CFrameSawLine::Reverse() {
  std::swap(x1, x2);
  std::swap(y1, y2);
  overCut = ((overCut & 1) << 1) | ((overCut & 2) >> 1);
}

bool IsSawCutObject(const HostElementRecord&) { return false; }

bool NormaliseSawCutObject(HostElementRecord&, HostElementMask&, kl::CParamHandler&) { return false; }

bool SetSawCutObjectSize(HostElementRecord&, HostElementMask*, kl::CParamHandler&) { return false; }

void UpdateSawCutObject(const HostElementRecord&) {}

void CreateSawLine(const std::string&, const HostElementRecord&, double, double, double, double, int, double,
                   const XMLItem&, HostElementRecord&) {}
