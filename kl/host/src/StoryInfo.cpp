// Story lookups over the host's story settings ('GSTO').
#include "KlHost/StoryInfo.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {
// Keeps a copy of the host's story table in a memory handle and answers lookups by index, level or
// name. Lookups by index and by name load the table on first use; Count, at and StoryOfLevel work
// on what is already loaded. Records are handed out as pointers or references into that handle, so
// they end with the next Load or with the owning object.
constexpr std::size_t kNameUnits = sizeof(HostStoryRecord::uName) / sizeof(char16_t);
}  // namespace

CAcadStoryInfo::~CAcadStoryInfo() {
  if (info.data != nullptr) BMKillHandle(&info.data);
}

// Frees the old handle before clearing the struct, since the memset would otherwise lose its
// address. After a failed request everything is zero again, so Count gives 0.
void CAcadStoryInfo::Load() {
  if (info.data != nullptr) BMKillHandle(&info.data);
  std::memset(&info, 0, sizeof info);
  if (HostEnvironment_GetStoryInfo(&info) != NoError) {
    if (info.data != nullptr) BMKillHandle(&info.data);
    std::memset(&info, 0, sizeof info);
  }
}

int CAcadStoryInfo::Count() const {
  if (info.data == nullptr) return 0;
  return int(BMGetHandleSize(info.data) / GSSize(sizeof(HostStoryRecord)));
}

const HostStoryRecord& CAcadStoryInfo::at(int position) const {
  if (position < 0 || position >= Count()) throw std::out_of_range("kl::CAcadStoryInfo::at");
  return reinterpret_cast<const HostStoryRecord*>(*info.data)[position];
}

// A null result means the index is absent or the load failed, and position is then left unset. An
// empty table is requested again on the next call.
const HostStoryRecord* CAcadStoryInfo::GetStory(Int16 index, int* position) {
  if (info.data == nullptr) Load();
  for (int i = 0, n = Count(); i < n; ++i) {
    const HostStoryRecord& r = at(i);
    if (r.index == index) {
      if (position != nullptr) *position = i;
      return &r;
    }
  }
  return nullptr;
}

// The height is the level difference to the story with the next index, so the topmost story gives
// 0. The second lookup finds the table loaded and does not reload it, which keeps lower valid.
double CAcadStoryInfo::StoryHeight(Int16 index) {
  const HostStoryRecord* lower = GetStory(index);
  const HostStoryRecord* upper = GetStory(Int16(index + 1));
  return lower != nullptr && upper != nullptr ? upper->level - lower->level : 0.0;
}

// Expects records in ascending level order. The story containing z scores -1 and so beats every
// real distance; the last record has no upper limit. With levels 0, 3 and 6 and z = 4 the
// distances are 4, -1 and 2, so the middle story wins. If no story qualifies, the active story is
// returned.
Int16 CAcadStoryInfo::StoryOfLevel(double z) const {
  Int16 result = info.actStory;
  double best = 1e100;
  for (int i = 0, n = Count(); i < n; ++i) {
    const HostStoryRecord& r = at(i);
    const double li = r.level;
    double distance;
    if (z < li - kLevelTolerance)
      distance = li - z;
    else if (i == n - 1 || z < at(i + 1).level - kLevelTolerance)
      distance = -1.0;
    else
      distance = z - li;
    if (distance < best && r.index >= info.firstStory && r.index <= info.lastStory) {
      best = distance;
      result = r.index;
    }
  }
  return result;
}

// The scan stops at the array's end, so a name filling all units needs no terminator. The returned
// pointer belongs to text and lasts until text changes.
const char* GetStoryName(const HostStoryRecord& story, std::string& text) {
  std::size_t n = 0;
  while (n < kNameUnits && story.uName[n] != 0) ++n;
  text = GS::FromUtf16(std::u16string(story.uName, n), CC_Default);
  return text.c_str();
}

// Not finding a name also sets index to 0, which can be a real story, so callers must test the
// return value. A null name is looked up as an empty one.
bool CAcadStoryInfo::FindStoryByName(const char* name, Int16& index, bool asPattern) {
  if (info.data == nullptr) Load();
  index = 0;
  const char* wanted = name != nullptr ? name : "";
  std::string storyName;
  for (int i = 0, n = Count(); i < n; ++i) {
    const HostStoryRecord& r = at(i);
    GetStoryName(r, storyName);
    const bool match = CompareUniText(wanted, storyName.c_str(), false) == 0 ||
                       (asPattern && MatchAnyPattern(wanted, storyName.c_str(), '|') == 0);
    if (match && r.index >= info.firstStory && r.index <= info.lastStory) {
      index = r.index;
      return true;
    }
  }
  return false;
}

const HostStoryRecord& GetStoryTypeX(CAcadStoryInfo& stories, Int16 index) {
  const HostStoryRecord* r = stories.GetStory(index);
  if (r == nullptr) {
    char text[32];
    std::snprintf(text, sizeof text, "GetStoryTypeX(%d)", int(index));
    throw std::out_of_range(text);
  }
  return *r;
}

// Reads the table afresh on each call; a missing story gives 0.0, the same as a story at level
// zero.
double GetStoryLevel(Int16 index) {
  CAcadStoryInfo stories;
  const HostStoryRecord* r = stories.GetStory(index);
  return r != nullptr ? r->level : 0.0;
}

}  // namespace kl
