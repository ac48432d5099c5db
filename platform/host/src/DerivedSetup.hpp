// What an element's box and bodies read from the model besides the elements: the
// stories (an element's heights count from the level of its story, found by the
// story's index) and the library (an object's part gives its look, body and
// defaults). Internal to sp_host.
//
// A cache built from the elements keeps the setup it was built with and builds
// again whatever reads it when the setup it finds differs. The library is kept
// as the shared copy the model holds: while a cache holds it, any edit of the
// model's library copies it first (copy on write), so the library is unchanged
// exactly when the model still holds the very copy the cache holds. The count of
// parts or the address of a vector would not tell an edited part, nor a library
// freed and another made at the same address.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

struct DerivedSetup {
  std::vector<std::pair<Int16, double>> stories;  // (index, level) of each story, in order
  std::shared_ptr<const std::vector<LibPart>> library;

  static DerivedSetup Of(const Model& m) {
    DerivedSetup s;
    s.stories.reserve(m.stories.size());
    for (const Story& story : m.stories) s.stories.emplace_back(story.index, story.level);
    s.library = m.SharedLibrary();
    return s;
  }
  friend bool operator==(const DerivedSetup& a, const DerivedSetup& b) {
    return a.stories == b.stories && a.library == b.library;
  }
  friend bool operator!=(const DerivedSetup& a, const DerivedSetup& b) { return !(a == b); }
};

}  // namespace SpHost
