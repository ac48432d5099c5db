// A stand-in project for the selection keepers: stories 0, 1 and 2, walls placed
// on chosen stories and layers, and a small selection message list (32590) whose
// texts show their arguments between brackets.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SpSystem/MessageBox.hpp"
#include "SpSystem/Resources.hpp"
#include "SpTest/TestHost.hpp"

namespace keepers {

// Has to match the section number written into the string file in SetUp, or the texts would not be
// found.
constexpr Int32 kList = 32590;

struct Project : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder_ = std::string(::testing::TempDir()) + "sp_keepers_" + std::to_string(getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the folder is set as the source of texts.
    std::ofstream(folder_ + "strings.en.txt") << "[32590]\n"
                                                 "1 \"hidden[%s]\"\n"
                                                 "2 \"stories[%d]\"\n"
                                                 "3 \"wrong window\"\n"
                                                 "4 \"ask[%s]\"\n"
                                                 "5 \"continue[%s]\"\n"
                                                 "6 \"failed[%s]\"\n";
    SpSystem::SetResourceFolder(folder_);
    SpSystem::ClearMessageBoxes();
    SpHost::Model& m = Host().MutableDb();
    // Story i gets level 3.0 * i, so story 1 lies at 3.0 and story 2 at 6.0.
    for (Int16 i = 1; i <= 2; ++i) m.stories.push_back(SpHost::Story{i, 3.0 * i, 3.0, u"Floor"});
  }
  void TearDown() override {
    SpSystem::SetResourceFolder("");
    // The file goes first, because rmdir removes only an empty folder.
    std::remove((folder_ + "strings.en.txt").c_str());
    ::rmdir(folder_.c_str());
    SpTest::HostFixture::TearDown();
  }

  // The wall is 2 long and runs along x, so walls at 0.0 and 5.0 do not touch. The layer is set
  // before the element is handed to the host.
  API_Guid Wall(Int16 story, Int32 layer, double x = 0.0) {
    SpHost::Element e = SpHost::MakeWall({x, 0}, {x + 2, 0}, 0.2, 2.5, story);
    e.rec.header().layer = layer;
    return Test().Create(e);
  }
  void HideLayer(Int32 layer) {
    // The layer must exist, as the result is used directly. Only the hidden bit changes and other
    // flags are kept.
    Host().MutableDb().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags |= HostLayerFlag::Hidden;
  }
  void ShowLayer(Int32 layer) {
    Host().MutableDb().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags &= ~HostLayerFlag::Hidden;
  }
  bool LayerHidden(Int32 layer) {
    return (Host().Db().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags & HostLayerFlag::Hidden) != 0;
  }
  std::vector<API_Guid> Selected() { return Host().Db().selection; }
  // Returns the texts in the order of the log, so the first entry is the first box since the last
  // clear.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const SpSystem::MessageBoxRecord& r : SpSystem::MessageBoxLog()) out.push_back(r.text);
    return out;
  }

  std::string folder_;
};

}  // namespace keepers
