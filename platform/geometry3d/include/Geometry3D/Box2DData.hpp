// The host geometry library's 2D box: the rectangle xMin..xMax by yMin..yMax.
// An empty box is kept as min > max (the toolkit starts from ±1e100).
#pragma once

struct Box2DData {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
};
