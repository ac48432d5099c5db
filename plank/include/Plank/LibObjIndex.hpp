// The placed objects of one library part, indexed by their footprints on the plan:
// the objects at a place are found without a walk over every object of the project.
// A command builds one per part on first use and keeps it to its end
// (CFrameOpEnv::GetLibObjIndex).
//
// Guarantees:
//   - Build reads the part's objects on every story, in the host's order; the host's
//     refusal of the listing throws kl::CAcadException, an object it does not answer
//     for is left out;
//   - an object's footprint is its A × B rectangle at its position, turned by its
//     angle, mirrored objects lying on the other side of their position (A to the
//     left); its box is the footprint's box;
//   - Find gives the objects of one story (or of every story) whose boxes meet the
//     box, boundary included, in the host's order, through a tree of the boxes.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "HostAPI/Records.hpp"

class CFrameLibObjIndex {
 public:
  struct SItem {
    API_Guid guid{};
    Int16 story = 0;
    API_Coord pos{};
    API_Box box{};
  };

  CFrameLibObjIndex();
  ~CFrameLibObjIndex();
  CFrameLibObjIndex(const CFrameLibObjIndex&) = delete;
  CFrameLibObjIndex& operator=(const CFrameLibObjIndex&) = delete;

  // Reads every placed object of the library part libInd (the host's library index).
  void Build(Int32 libInd);
  // The objects of the story whose boxes meet box.
  void Find(const API_Box& box, Int16 story, std::vector<const SItem*>& found) const;
  // The objects of every story whose boxes meet box.
  void Find(const API_Box& box, std::vector<const SItem*>& found) const;
  Int32 LibPart() const { return libInd_; }
  const std::vector<SItem>& Items() const { return items_; }

  // The box of an A × B footprint placed at pos, turned by angle (radians).
  static API_Box FootprintBox(const API_Coord& pos, double a, double b, double angle, bool mirrored);

 private:
  struct STree;
  void Find(const API_Box& box, const Int16* story, std::vector<const SItem*>& found) const;
  Int32 libInd_ = 0;
  std::vector<SItem> items_;
  std::unique_ptr<STree> tree_;
};
