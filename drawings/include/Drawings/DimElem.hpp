// A dimension line of an element drawing: a host linear dimension through points
// laid along one line of the drawing story. The line keeps its direction; its points
// are positions along it, so a point can be added from any model point seen in the
// drawing. The drawings subsystem builds its own dimension children on this.
//
// Guarantees: the record starts from the dimension tool's defaults (a refused read
// throws kl::CAcadException with the host error), then the "dimlinesettings" node is
// applied; CreateElem makes nothing for fewer than two distinct points.
//
// As a drawing child a line is placed by its origin: SetPos lays the line through the
// given point, and its points, being positions along it, move with it. Its size is the
// box of the origin and the points, each also moved across the line by the text's
// offset (the text offset factor times the text height: the drawing scale times the
// record's text size in millimetres above a scale of 1.1, else 0.1); a line without
// points is 0 by 0.
#pragma once
#include <vector>

#include "Drawings/Layout.hpp"
#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameDimElem : public IFrameProjChild {
 public:
  // The line through `point` along `direction` (made unit; a zero direction runs
  // along x) on the story, with the settings node applied to the defaults.
  void Init(const API_Coord& point, const API_Coord& direction, Int16 story, const XMLItem& dimLineSettings);
  // A point at the position along the line (duplicates within 0.0001 are kept once).
  void AddPosition(double position);
  // The line moved across itself so that it runs through the point.
  void PlaceLineAt(const API_Coord& point);
  std::size_t PointCount() const { return positions_.size(); }
  const std::vector<double>& Positions() const { return positions_; }
  const API_Coord& Origin() const { return origin_; }
  const API_Coord& Direction() const { return direction_; }
  // The host layer the dimension goes on (the tool's, or the settings').
  Int32 Layer() const { return record_.header.layer; }
  void SetLayer(Int32 layer) { record_.header.layer = layer; }
  // Creates the dimension through the points in their order along the line; null
  // GUID (nothing made) for fewer than two points. Throws kl::CAcadException when
  // the host refuses it.
  API_Guid CreateElem();

  void SetPos(double x, double y, double width, double height, bool honourManual) override;
  void GetPos(double& x, double& y) const override;
  // Reads the drawing scale from the host (a refused read counts as scale 1).
  void GetSize(double& width, double& height) const override;
  // Which side of the line the values stand on, and how far, in text heights.
  double textOffsetFactor = 1.0;

 private:
  HostElementRecord record_{};
  API_Coord origin_{};
  API_Coord direction_{1, 0};
  std::vector<double> positions_;
};
