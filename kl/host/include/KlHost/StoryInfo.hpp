// The host's stories: indices, levels and names, by index, position, name or level.
//
// kl::CAcadStoryInfo holds the host's story settings and owns their record handle;
// it loads on first lookup. A refused request leaves the list empty, which every
// lookup treats as "no such story".
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CAcadStoryInfo {
 public:
  // Levels closer than this below a story's level count as inside that story.
  static constexpr double kLevelTolerance = 0.0001;

  CAcadStoryInfo() = default;
  ~CAcadStoryInfo();
  CAcadStoryInfo(const CAcadStoryInfo&) = delete;
  CAcadStoryInfo& operator=(const CAcadStoryInfo&) = delete;

  // The record of the story index (position through position when given), or null.
  const HostStoryRecord* GetStory(Int16 index, int* position = nullptr);
  // The record at a 0-based position of the loaded list; std::out_of_range otherwise.
  const HostStoryRecord& at(int position) const;
  int Count() const;
  // Level of story index + 1 minus level of the story; 0 when either is missing.
  double StoryHeight(Int16 index);
  // The story that holds the level, else the nearest; the current story when none is loaded.
  Int16 StoryOfLevel(double z) const;
  // By name ignoring case, or with asPattern by "|"-separated wildcard patterns.
  bool FindStoryByName(const char* name, Int16& index, bool asPattern);
  void Load();

  HostStoryInfo info{};
};

// The story record of the index; std::out_of_range "GetStoryTypeX(<index>)" when none.
const HostStoryRecord& GetStoryTypeX(CAcadStoryInfo& stories, Int16 index);
// The story's name in the host's default code; the result points into text.
const char* GetStoryName(const HostStoryRecord& story, std::string& text);
// The story's level from the host's current settings; 0 when there is no such story.
double GetStoryLevel(Int16 index);

}  // namespace kl
