// The DAE export on a small model: a wall with a window, a slab, a board that shows
// its own colour and a timber plank. What a hidden layer holds is left out; the
// materials are named by what they are and coloured apart; nodes carry the IDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SpDae/DaeExport.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// A path that cannot be opened gives an empty string, so a missing export shows up as failed
// expectations on the content, not as an error here.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every match of the pattern's first group, in file order.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  // A named local because the iterators keep pointers to the regex and to the text; both have to
  // outlive the loop, while the groups are copied out as strings.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

struct DaeExportFile : SpTest::HostFixture {
  Int32 windowPart = 0, boardPart = 0, timberPart = 0;
  Int32 hiddenLayer = 0;
  API_Guid wall{}, window{}, slab{}, gypsum{}, osb{}, stud{}, anonymous{};

  // The base fixture goes first, since everything below works through Host() and Test().
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // Export calls a command of this add-on, so it must be installed before any test body; a fatal
    // failure here makes gtest skip the body.
    ASSERT_EQ(SpDae::Install(Host()), NoError);
    using SpHost::NumberParam;
    using SpHost::TextParam;
    windowPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
    // These are defaults only: Board replaces all five parameters on every element it places.
    boardPart = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Board", GS::Guid::Generate(), 1, 1,
        {TextParam("iMatId", u""), NumberParam("iUseRgb3D", HostParType::RealNum, 0),
         NumberParam("iRed", HostParType::RealNum, 0), NumberParam("iGreen", HostParType::RealNum, 0),
         NumberParam("iBlue", HostParType::RealNum, 0)}));
    timberPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Timber", GS::Guid::Generate(), 1, 1,
                                                       {TextParam("iMatId", u"")}));
    // Value-initialised, so its flags start at zero and the layer is still shown when the slab is
    // created.
    SpHost::Attribute layer{};
    std::strcpy(layer.rec.header.name, "Host walls");
    hiddenLayer = Host().MutableDb().AddAttribute(HostAttrType::Layer, layer);

    wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    // Needs the wall's GUID, so the wall has to be created first.
    window = Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, windowPart, 2.0, 1.2, 1.2, 0.9));
    SpHost::Element hidden = SpHost::MakeSlab({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0.0, 0.25);
    hidden.rec.header().layer = hiddenLayer;
    slab = Test().Create(hidden);
    // Hidden after the slab was placed on it: the host takes nothing onto a hidden layer.
    Host().MutableDb().FindAttribute(HostAttrType::Layer, hiddenLayer)->rec.header.flags = HostLayerFlag::Hidden;
    gypsum = Board(u"Gypsum-12.5", "W1#18", {0.9, 0.9, 0.88}, 1);
    osb = Board(u"OSB3-12", "W1#02", {0.86, 0.72, 0.49}, 2);
    stud = Timber(u"C24-45x145", "W1-005", 3);
    // The empty ID makes Create leave the ID text unset, which gives one plank whose node can be
    // named by its material alone.
    anonymous = Timber(u"C24-45x145", "", 4);
  }

  API_Guid Board(const std::u16string& material, const char* id, std::array<double, 3> rgb, double x) {
    SpHost::Element e = SpHost::MakeObject(boardPart, {x, 1}, 0, 1.2, 0.0125);
    e.memo().params = {SpHost::TextParam("iMatId", material), SpHost::NumberParam("iUseRgb3D", HostParType::RealNum, 1),
                       SpHost::NumberParam("iRed", HostParType::RealNum, rgb[0]),
                       SpHost::NumberParam("iGreen", HostParType::RealNum, rgb[1]),
                       SpHost::NumberParam("iBlue", HostParType::RealNum, rgb[2])};
    return Create(e, id);
  }
  API_Guid Timber(const std::u16string& material, const char* id, double x) {
    SpHost::Element e = SpHost::MakeObject(timberPart, {x, 2}, 0, 0.045, 0.145);
    e.memo().params = {SpHost::TextParam("iMatId", material)};
    return Create(e, id);
  }

  // Writes the ID into the caller's element before placing it. The ID must not be null, as its
  // first character is read; each char is widened to one UTF-16 unit, which is right for ASCII IDs
  // only.
  API_Guid Create(SpHost::Element& e, const char* id) {
    if (id[0] != '\0') {
      e.memo().hasIdText = true;
      e.memo().idText = std::u16string(id, id + std::strlen(id));
    }
    return Test().Create(e);
  }

  // Uses EXPECT, not ASSERT, because a fatal assertion needs a function returning void. Each call
  // names the same model.dae, so a test can change the model, export again and compare.
  std::string Export() {
    std::vector<HostAddOnCommandParam> params(2);
    EXPECT_EQ(SpHost::TextCommandParam("path", Test().Root() + "model.dae", params[0]), NoError);
    EXPECT_EQ(SpHost::TextCommandParam("textureDir", Test().Root() + "tex", params[1]), NoError);
    EXPECT_EQ(Host().CallAddOnCommand({SpDae::kDeveloperId, SpDae::kLocalId}, SpDae::kSaveCommand, 1, params, true),
              NoError);
    return ReadAll(Test().Root() + "model.dae");
  }
};

TEST_F(DaeExportFile, AHiddenLayersElementsAreLeftOutAndComeBackWhenShown) {
  std::string dae = Export();
  std::vector<std::string> nodes = All(dae, "<node id=\"[^\"]*\" name=\"([^\"]*)\"");
  // The wall, the window, the two boards and the two planks; not the slab.
  EXPECT_EQ(nodes.size(), 6u) << dae;
  // Neither an ID nor a material was given to the slab, so its node would carry the name of its
  // kind.
  for (const std::string& n : nodes) EXPECT_EQ(n.find("Slab"), std::string::npos) << n;
  EXPECT_EQ(SpDae::LastExport().bodies, 6);

  // Only the layer's flags change and the slab is not touched, so the seventh node shows that each
  // export looks at the layer's state afresh.
  Host().MutableDb().FindAttribute(HostAttrType::Layer, hiddenLayer)->rec.header.flags = 0;
  dae = Export();
  nodes = All(dae, "<node id=\"[^\"]*\" name=\"([^\"]*)\"");
  EXPECT_EQ(nodes.size(), 7u);
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Slab"), nodes.end());
}

// Joins two passes over the text: the first maps material ids to names, the second strips
// "-effect" from an effect's id and uses the rest to find the name its colour belongs to.
TEST_F(DaeExportFile, MaterialsAreNamedByWhatTheyAreAndColouredApart) {
  const std::string dae = Export();
  std::map<std::string, std::string> named;  // material id -> name
  const std::regex material("<material id=\"([^\"]*)\" name=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dae.begin(), dae.end(), material); it != std::sregex_iterator(); ++it)
    named[(*it)[1]] = (*it)[2];
  std::map<std::string, std::string> colour;  // material name -> its effect's colour
  // The dot does not match a line break in this grammar, so an effect and its colour have to stand
  // on one line; the lazy .*? stops at the first colour after the id.
  const std::regex effect("<effect id=\"([^\"]*)-effect\">.*?<color>([^<]*)</color>");
  for (auto it = std::sregex_iterator(dae.begin(), dae.end(), effect); it != std::sregex_iterator(); ++it)
    colour[named[(*it)[1]]] = (*it)[2];
  // Red, green and blue come back as given to Board, followed by a fourth value of 1. A missing
  // name would be inserted with an empty colour and fail the comparison.
  EXPECT_EQ(colour["Gypsum-12.5"], "0.9 0.9 0.88 1");
  EXPECT_EQ(colour["OSB3-12"], "0.86 0.72 0.49 1");
  // A map holds a key at most once, so this proves that the name is present, not that both planks
  // share one material.
  EXPECT_EQ(colour.count("C24-45x145"), 1u);
  EXPECT_EQ(colour.count("Window"), 1u) << "the window is exported as a body of its own";
  for (const auto& [id, name] : named)
    EXPECT_FALSE(std::regex_search(name, std::regex("[0-9.]+ [0-9.]+ [0-9.]+"))) << "no colour in the name: " << name;

  // One material shown in two colours: two materials, the second named as a shade.
  Board(u"OSB3-12", "W1#03", {0.76, 0.6, 0.38}, 5);
  const std::vector<std::string> names = All(Export(), "<material id=\"[^\"]*\" name=\"([^\"]*)\"");
  // The colour met first keeps the plain name and the next one is numbered from 2; counting
  // exactly one of each also rules out a repeated name.
  EXPECT_EQ(std::count(names.begin(), names.end(), "OSB3-12"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "OSB3-12 shade 2"), 1);
}

// A name is the ID, a space and the material, as in "W1#18 Gypsum-12.5"; without an ID the
// material stands alone, and without either the kind of element does.
TEST_F(DaeExportFile, NodesAreNamedByTheElementsIdAndMaterial) {
  const std::vector<std::string> nodes = All(Export(), "<node id=\"[^\"]*\" name=\"([^\"]*)\"");
  for (const char* want : {"W1#18 Gypsum-12.5", "W1#02 OSB3-12", "W1-005 C24-45x145", "C24-45x145", "Wall", "Window"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), want), nodes.end()) << want;
}

}  // namespace
