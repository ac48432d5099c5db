// Stories by index, position, name and level.
#include <gtest/gtest.h>

#include <stdexcept>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/StoryInfo.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Stories 0, 1, 2 at levels 0, 3 and 6.
struct Stories : SpTest::HostFixture {
  // The base SetUp runs before the database is edited. clear() drops any stories already there, so
  // that each story's place in the vector equals its index, which the tests count on.
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    auto& db = Host().MutableDb();
    db.stories.clear();
    const char16_t* names[] = {u"Ground floor", u"First floor", u"Attic"};
    for (Int16 i = 0; i < 3; ++i) {
      SpHost::Story s;
      s.index = i;
      s.level = 3.0 * i;
      s.name = names[i];
      db.stories.push_back(s);
    }
    db.currentStory = 1;
  }
};

TEST_F(Stories, ByIndexAndPosition) {
  kl::CAcadStoryInfo stories;
  int position = -1;
  // No Load() comes first, so GetStory has to fetch the list itself. StoryOfLevel does not, as the
  // next test shows.
  const HostStoryRecord* first = stories.GetStory(1, &position);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(position, 1);
  EXPECT_DOUBLE_EQ(first->level, 3.0);
  EXPECT_EQ(stories.GetStory(5), nullptr);
  EXPECT_EQ(stories.at(2).index, 2);
  EXPECT_THROW(stories.at(3), std::out_of_range);
  // A height is the next story's level minus its own: 3.0 - 0.0 = 3.0.
  EXPECT_DOUBLE_EQ(stories.StoryHeight(0), 3.0);
  EXPECT_DOUBLE_EQ(stories.StoryHeight(2), 0.0) << "the top story has no story above";
  try {
    kl::GetStoryTypeX(stories, 7);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "GetStoryTypeX(7)");
  }
  EXPECT_EQ(kl::GetStoryTypeX(stories, 2).index, 2);
  EXPECT_DOUBLE_EQ(kl::GetStoryLevel(2), 6.0);
  // An unknown index gives 0.0 here, the same value as the ground floor's real level, whereas
  // GetStoryTypeX throws.
  EXPECT_DOUBLE_EQ(kl::GetStoryLevel(9), 0.0);
  std::string name;
  EXPECT_STREQ(kl::GetStoryName(stories.at(2), name), "Attic");
}

TEST_F(Stories, StoryOfLevel) {
  kl::CAcadStoryInfo never;
  // The database names story 1 as current, but this holder has not read it, so its field is still
  // 0.
  EXPECT_EQ(never.StoryOfLevel(4.5), 0) << "an unloaded holder answers its current-story field";
  kl::CAcadStoryInfo stories;
  stories.Load();
  // The answer is the highest story whose level is at or below z, with a small tolerance: 2.99995
  // already counts as story 1, while 2.9 stays on story 0. Heights outside the building go to the
  // lowest or top story.
  struct Case {
    double z;
    Int16 story;
  } cases[] = {{4.5, 1}, {2.99995, 1}, {2.9, 0}, {-2.0, 0}, {10.0, 2}, {6.0, 2}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(stories.StoryOfLevel(c.z), c.story) << c.z;
}

TEST_F(Stories, ByNameAndPattern) {
  kl::CAcadStoryInfo stories;
  Int16 index = -1;
  EXPECT_TRUE(stories.FindStoryByName("FIRST FLOOR", index, false));
  EXPECT_EQ(index, 1);
  // With patterns off, the star is an ordinary character. The failed search also overwrites index
  // with 0, a valid story, so only the return value tells a miss.
  EXPECT_FALSE(stories.FindStoryByName("att*", index, false));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(stories.FindStoryByName("att*|first*", index, true));
  EXPECT_EQ(index, 1) << "the first story matching either pattern";
  EXPECT_TRUE(stories.FindStoryByName("xx|ATT?C", index, true));
  EXPECT_EQ(index, 2);
}

TEST_F(Stories, RefusedRequestIsAnEmptyList) {
  Host().FailFunction(HostAPI::Slot::HostEnvironment, APIERR_GENERAL);
  kl::CAcadStoryInfo stories;
  EXPECT_EQ(stories.GetStory(0), nullptr);
  Int16 index = 5;
  EXPECT_FALSE(stories.FindStoryByName("Attic", index, false));
  EXPECT_THROW(kl::GetStoryTypeX(stories, 0), std::out_of_range);
  EXPECT_DOUBLE_EQ(kl::GetStoryLevel(2), 0.0);
}

}  // namespace
