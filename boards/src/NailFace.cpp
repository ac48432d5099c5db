// The face under work: where on it a row may go.
#include "Boards/NailRows.hpp"

std::vector<const CklgeoPoly*> SFrameNailFace::Polygons() const {
  std::vector<const CklgeoPoly*> out;
  for (const CklgeoPoly& p : outline.pieces) out.push_back(&p);
  if (out.empty()) out.push_back(&outline.face.outline);
  return out;
}
void SFrameNailFace::GetFreeIntervals(const CLine2D&, CIntervalSet&, double, double, double) const {}
void SFrameNailFace::ClipByCreatedLines(const CLine2D&, const SFrameNailTarget*, CIntervalSet&, double, double,
                                        bool) const {}
