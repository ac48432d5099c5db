// CFrameConnFilter: which plank pairs an operation of the rules ("conntype") lets
// take part, and the connection points some of its tests collect for the end
// joints of the adjust run.
//
// A filter without conntype bits lets every pair take part. The tests run in the
// order endtoend, endtoline, linetoend, linex, hasx; the first that holds ends
// the test.
#pragma once
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"

class CFramePlankBody;
class IFramePlankHandler;
class XMLItem;

// conntype words.
constexpr Int32 kConnEndToEnd = 0x1;
constexpr Int32 kConnEndToLine = 0x2;
constexpr Int32 kConnLineToEnd = 0x4;
constexpr Int32 kConnLineX = 0x8;
constexpr Int32 kConnHasX = 0x100;

class CFrameConnFilter {
 public:
  // A point where one plank's axis ends at another plank.
  struct Connection {
    FrameVec point;
    IFramePlankHandler* plank = nullptr;
  };

  // The conntype bits and distances of the node's attributes (absent: 0); the
  // collected connections stay. Throws XMLException "Bad conntype=..." for a word
  // outside the table.
  void ReadXml(const XMLItem& node);
  // Whether the two planks are connected as the filter asks.
  bool Matches(const CFramePlankBody& a, const CFramePlankBody& b);

  std::vector<Connection> connections;  // appended to by some tests, emptied by the runs
  Int32 conntype = 0;
  double mindisttoend = 0;
  double disttoend = 0;
  double maxdisttoend = 0;
  double maxdisttoendop = 0;
};
