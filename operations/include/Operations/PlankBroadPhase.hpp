// Candidate pairs for the loops that look at planks two by two (grooves, balk
// cuts, joining ends, adjusting to operators): only planks whose boxes come
// within reach of each other are worth the exact test.
//
// Every plank is a box in a collision world, grown on every side by the reach
// (the largest offset in play) plus a margin above the world's gap, so planks
// that merely touch, or lie within the reach of each other, are still found.
// Callers key their planks by any number (a list index, an id) and keep the
// boxes current as planks are cut, split, moved or added; they visit the
// candidates in their own list order, so the result equals an all-pairs walk
// restricted to planks in contact.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "HostAPI/Records.hpp"

class CklgeoAcad3DCollision;
class btCollisionObject;

class CFramePlankBroadPhase {
 public:
  explicit CFramePlankBroadPhase(double reach = 0);
  ~CFramePlankBroadPhase();
  CFramePlankBroadPhase(const CFramePlankBroadPhase&) = delete;
  CFramePlankBroadPhase& operator=(const CFramePlankBroadPhase&) = delete;

  // Adds the plank under `key`, or moves it to its new box.
  void Put(std::size_t key, const API_Box3D& box);
  void Remove(std::size_t key);
  bool Has(std::size_t key) const { return entries_.count(key) != 0; }
  std::size_t Size() const { return entries_.size(); }

  // The keys of the planks near plank `key`, ascending, each once, without
  // `key` itself; none for a key not put.
  std::vector<std::size_t> Near(std::size_t key) const;
  // The keys of the planks near a box (grown like the planks' own).
  std::vector<std::size_t> Near(const API_Box3D& box) const;

  double Reach() const { return reach_; }

 private:
  struct Entry {
    std::size_t key = 0;
    API_Box3D box{};
    btCollisionObject* object = nullptr;
  };
  std::vector<std::size_t> Query(const API_Box3D& box, const Entry* self) const;

  double reach_ = 0;
  std::unique_ptr<CklgeoAcad3DCollision> world_;
  std::map<std::size_t, Entry> entries_;
};
