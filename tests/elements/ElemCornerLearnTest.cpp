// Corner types learned from picked planks: where the core ends against the other
// element by each anchor, the other layers past the core, the corner's planks with
// their anchors, zone, settings and wanted collisions, a projection copy learned as
// its plank, the pick checks, and the corner left alone when a text does not parse.
// Every learned text is read again by a strict XML parser (expat).
#include <expat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemCornerLearn.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

using elemtest::ElemFixture;

// Whether the text is well-formed XML by expat's strict reading; the reason when not.
std::string StrictError(const std::string& text) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  const bool ok = XML_Parse(parser, text.c_str(), int(text.size()), 1) == XML_STATUS_OK;
  std::string error = ok ? std::string()
                         : std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                               std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  return error;
}

// A plank line in the core's element coordinates (x up the wall, y along it).
struct SLine {
  double x1, y1, x2, y2;
};

struct ElemCornerLearn : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    wall = MakeElement("W3", {0, 0, 0}, {1, 0, 0}, 4, 3.0);
  }

  // Planks made on the core of the element and saved; their GUIDs in order.
  std::vector<API_Guid> MakePlanks(const API_Guid& layer, const std::vector<SLine>& lines,
                                   const GS::UniChar* quality = nullptr, const char* material = "C24-45x145") {
    std::vector<API_Guid> made;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
                CFrameElem& core = element.GetMasterElemX();
                std::vector<IFramePlankHandler*> handlers;
                for (const SLine& l : lines) {
                  CFrameLayerPlanks maker(core);
                  SPlankRequest request;
                  request.material = Blocks().FindMaterial(material);
                  request.forcing = 3;
                  CFrameElemPlanks::CPlank* plank = maker.CreatePlank(l.x1, l.y1, l.x2, l.y2, "", 0, request);
                  ASSERT_NE(plank, nullptr);
                  if (quality != nullptr) plank->handler->GetParams().SetStrW("iQuality", quality);
                  handlers.push_back(plank->handler);
                }
                SaveChangedPlanks(GetOpEnvX().Context(), core);
                element.Save();
                for (IFramePlankHandler* h : handlers) made.push_back(h->Guid());
              }),
              NoError)
        << LogText();
    return made;
  }

  // The three texts learned from the pick, each checked by the strict parser.
  struct STexts {
    std::string offOther, offThis, planksThis, message;
    bool got = false, planks = false;
  };
  STexts Texts(const SFrameCornerPick& pick) {
    STexts t;
    EXPECT_EQ(Command([&] {
                CCornerSel sel;
                t.got = sel.GetSel(GetOpEnvX().Context(), pick);
                if (!t.got) return;
                t.offOther = sel.WriteOffOther();
                t.offThis = sel.WriteOffThis();
                t.planks = sel.WritePlanksThis(t.planksThis, t.message);
              }),
              NoError)
        << LogText();
    for (const std::string* text : {&t.offOther, &t.offThis, &t.planksThis})
      if (!text->empty()) {
        EXPECT_EQ(StrictError(*text), "") << *text;
      }
    return t;
  }

  // Runs LearnCorner as a command; its answer, or the exception's text in `error`.
  bool Learn(CFrameElemCorners::COwnCorner& corner, const SFrameCornerPick& pick, std::string* error = nullptr) {
    bool learned = false;
    Command([&] {
      try {
        learned = LearnCorner(GetOpEnvX().Context(), &corner, pick);
      } catch (const kl::CAcadException& e) {
        if (error != nullptr) *error = e.what();
      }
    });
    return learned;
  }

  static XMLItem Parsed(const std::string& text) { return XMLItem::Parse(text.c_str()); }
  static std::string Text(const XMLItem& node) {
    char* text = XMLItem::ToText(node, false);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
  }

  std::vector<API_Guid> wall;
};

// The corner stud at the wall's start, full height, and its learned form.
const SLine kCornerStud{0, 0.0225, 3.0, 0.0225};

TEST_F(ElemCornerLearn, TheCornerStudIsLearnedAsTheCornerTypeBuildsIt) {
  // A stud of a material with its section profile.
  std::string blocks = coretest::kTimberBlocks;
  blocks.insert(blocks.find("</materials>"),
                "<material id=\"Profiled\" shape=\"rect\" thickness=\"0.045\" height=\"0.145\"><profile>"
                "<point xym=\"0 0 15\"/><point xym=\"0.045 0 15\"/><point xym=\"0.045 0.145 15\"/>"
                "<point xym=\"0 0.145 15\"/></profile></material>\n");
  LoadBlocks(blocks);
  const std::vector<API_Guid> stud = MakePlanks(wall[1], {kCornerStud}, nullptr, "Profiled");
  SFrameCornerPick pick;
  pick.pieces = stud;
  pick.edge = stud[0];
  const STexts t = Texts(pick);
  ASSERT_TRUE(t.got && t.planks) << LogText() << t.message;
  EXPECT_EQ(t.offOther, "");  // no other element picked

  // The outer and inner layers end flush with the core.
  const XMLItem offthis = Parsed(t.offThis);
  ASSERT_EQ(offthis.GetChildCount(), 2);
  const char* types[2] = {"outer", "inner"};
  const int indexes[2] = {-1, 1};
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(offthis.GetChild(i).GetAttr("type"), types[i]);
    EXPECT_EQ(offthis.GetChild(i).GetAttrInt("index", 99), indexes[i]);
    EXPECT_NEAR(offthis.GetChild(i).GetAttrDouble("dist", 9), 0, 1e-9);
  }

  // As the corner types write a full-height stud 45 wide at the edge: begin from the
  // edge's start, end from its far corner, up along the layer normal, zone 0.045.
  const XMLItem layer = Parsed(t.planksThis).GetChildByName("planklayer");
  EXPECT_STREQ(layer.GetAttr("type"), "core");
  EXPECT_STREQ(layer.GetAttr("index"), "0");
  EXPECT_STREQ(layer.GetAttr("maxx"), "0.045");
  const XMLItem plank = layer.GetChildByName("plank");
  EXPECT_STREQ(plank.GetAttr("xelem"), "1");
  EXPECT_STREQ(plank.GetAttr("beganchor"), "beg");
  EXPECT_STREQ(plank.GetAttr("endanchor"), "end");
  const struct {
    const char* name;
    double value;
  } coords[] = {{"x1", 0.0225}, {"y1", 0},    {"z1", 0},    {"x2", 0.0225}, {"y2", 0},
                {"z2", 0},      {"veczx", 0}, {"veczy", 0}, {"veczz", 1}};
  for (const auto& c : coords) EXPECT_NEAR(std::fabs(plank.GetAttrDouble(c.name, 9)), c.value, 1e-6) << c.name;
  EXPECT_EQ(plank.GetChildByName("collisions").IsEmpty(), true);
  // Its settings as the corner's plank maker reads them.
  const XMLItem settings = plank.GetChildByName("settings");
  bool material = false;
  for (Int32 i = 0; i < settings.GetChildCount(); ++i) {
    const XMLItem s = settings.GetChild(i);
    if (std::string(s.GetAttr("name") ? s.GetAttr("name") : "") == "iMatId")
      material = std::string(s.GetTextByPathOrEmpty(nullptr)) == "Profiled";
  }
  EXPECT_TRUE(material) << t.planksThis;
  EXPECT_GE(plank.GetChildByName("profile").GetChildCount(), 4) << t.planksThis;
}

TEST_F(ElemCornerLearn, ALearnedCornerBuildsThePickedPlanksAgain) {
  // A corner stud and a short block beside it near the top, learned and applied to
  // a fresh wall of the same type: the planks come back where they were picked.
  const std::vector<SLine> picked{kCornerStud, {2.5, 0.0675, 2.9, 0.0675}};
  const std::vector<API_Guid> made = MakePlanks(wall[1], picked);
  CFrameElemCorners::COwnCorner corner;
  corner.node = Parsed("<corner id='learned'/>");
  SFrameCornerPick pick;
  pick.pieces = made;
  pick.edge = made[0];
  ASSERT_TRUE(Learn(corner, pick)) << LogText();
  const std::vector<API_Guid> fresh = MakeElement("W3", {0, 10, 0}, {1, 0, 0}, 4, 3.0);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), fresh[0], true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
              CFrameElem& core = element.GetMasterElemX();
              CreateCustomCornerPlanks(corner.node, core, core, 3);
              const CFrameElemPlanks::CList& list = core.Planks()->Planks();
              ASSERT_EQ(list.size(), picked.size());
              for (const SLine& want : picked) {
                // The pieces are learned in GUID order: each is found by its line.
                std::size_t i = 0;
                while (i + 1 < list.size() && std::fabs(list[i].y1 - want.y1) > 1e-6) ++i;
                const CFrameElemPlanks::CPlank& got = list[i];
                EXPECT_NEAR(std::min(got.x1, got.x2), std::min(want.x1, want.x2), 1e-6) << i;
                EXPECT_NEAR(std::max(got.x1, got.x2), std::max(want.x1, want.x2), 1e-6) << i;
                EXPECT_NEAR(got.y1, want.y1, 1e-6) << i;
                EXPECT_NEAR(got.y2, want.y2, 1e-6) << i;
              }
            }),
            NoError)
      << LogText() << Text(corner.node);
}

TEST_F(ElemCornerLearn, TheCoreEndIsLearnedByItsAnchorAgainstTheOtherElement) {
  // The other element, one core layer 0.145 thick, stands across the wall's start:
  // its face nearer the wall at x = near (the wall's edge lies at x = 0, outwards -x).
  const std::vector<API_Guid> stud = MakePlanks(wall[1], {kCornerStud});
  const struct {
    const char* name;
    double near;
    const char* anchor;
    double dist;
  } cases[] = {
      {"0.001 short of it", -0.001, "outside", 0.001},
      {"0.0003 short of it counts as touching", -0.0003, "incloser", 0.0003},
      {"0.0003 into it", 0.0003, "incloser", 0.0003},
      {"midway", 0.0725, "inmid", 0},
      {"nearer its far face", 0.1, "infurther", 0.045},
      {"through it", 0.2, "intersect", 0.055},
  };
  CFrameElemCorners::COwnCorner corner;
  corner.node = Parsed("<corner id='learned'/>");
  int learned = 0;
  for (const auto& c : cases) {
    // Standing along y, its layer reaches from its line towards -x.
    const std::vector<API_Guid> other = MakeElement("L-CORE", {c.near, -1, 0}, {0, 1, 0}, 3, 3.0);
    SFrameCornerPick pick;
    pick.pieces = stud;
    pick.edge = stud[0];
    pick.other = other[0];
    const XMLItem offother = Parsed(Texts(pick).offOther);
    EXPECT_STREQ(offother.GetAttr("anchor"), c.anchor) << c.name;
    EXPECT_NEAR(offother.GetAttrDouble("dist", 9), c.dist, 1e-6) << c.name;
    EXPECT_NEAR(offother.GetAttrDouble("angledeg", 0), 90, 1e-6) << c.name;
    // Learning again puts the newest first: it is the one applied.
    ASSERT_TRUE(Learn(corner, pick)) << c.name << LogText();
    ++learned;
    EXPECT_STREQ(corner.node.GetChildByName("offother").GetAttr("anchor"), c.anchor) << c.name;
  }
  Int32 count = 0;
  for (Int32 i = 0; i < corner.node.GetChildCount(); ++i)
    count += std::strcmp(corner.node.GetChild(i).GetName(), "offother") == 0 ? 1 : 0;
  EXPECT_EQ(count, learned);
}

TEST_F(ElemCornerLearn, LearningWithoutAnOtherElementKeepsTheEarlierOffOther) {
  const std::vector<API_Guid> stud = MakePlanks(wall[1], {kCornerStud});
  CFrameElemCorners::COwnCorner corner;
  corner.node = Parsed("<corner id='c'><offother anchor='outside' dist='0.5'/><planksthis/></corner>");
  SFrameCornerPick pick;
  pick.pieces = stud;
  pick.edge = stud[0];
  ASSERT_TRUE(Learn(corner, pick)) << LogText();
  EXPECT_EQ(corner.node.GetChildCount(), 4) << Text(corner.node);
  EXPECT_STREQ(corner.node.GetChild(0).GetName(), "offother");
  EXPECT_STREQ(corner.node.GetChild(0).GetAttr("dist"), "0.5");
  // The new planks come before the earlier, empty ones.
  EXPECT_EQ(corner.node.GetChildByName("planksthis").GetChildCount(), 1);
}

TEST_F(ElemCornerLearn, AnElementOfTheCoreAloneLearnsNoOffThis) {
  const std::vector<API_Guid> single = MakeElement("L-CORE", {0, 5, 0}, {1, 0, 0}, 4, 3.0);
  const std::vector<API_Guid> stud = MakePlanks(single[0], {kCornerStud});
  SFrameCornerPick pick;
  pick.pieces = stud;
  pick.edge = stud[0];
  const STexts t = Texts(pick);
  ASSERT_TRUE(t.got && t.planks) << LogText();
  EXPECT_EQ(t.offThis, "");
  EXPECT_NE(t.planksThis, "");
}

TEST_F(ElemCornerLearn, OverlapsWithOtherPlanksAreLearnedFromTheNearerEnd) {
  // Planks across the 3.0 long corner stud, each 0.045 wide, centred at these
  // heights; a picked one is part of the corner and no collision.
  const struct {
    const char* name;
    std::vector<double> across;
    bool pickFirst;
    const char* allowAll;
    std::vector<std::string> stretches;  // anchor x1 x2
  } cases[] = {
      {"near the begin", {0.1225}, false, "0", {"beg 0.100000 0.145000"}},
      {"near the end", {2.8225}, false, "0", {"end 0.200000 0.155000"}},
      {"three apart",
       {0.5, 1.5, 2.5},
       false,
       "1",
       {"beg 0.477500 0.522500", "beg 1.477500 1.522500", "end 0.522500 0.477500"}},
      {"picked", {0.1225}, true, "", {}},
  };
  for (const auto& c : cases) {
    wall = MakeElement("W3", {0, 10.0 * double(&c - cases), 0}, {1, 0, 0}, 4, 3.0);
    std::vector<SLine> lines{kCornerStud};
    for (double x : c.across) lines.push_back({x, 0, x, 1});
    const std::vector<API_Guid> made = MakePlanks(wall[1], lines);
    SFrameCornerPick pick;
    pick.pieces = {made[0]};
    if (c.pickFirst) pick.pieces.push_back(made[1]);
    pick.edge = made[0];
    const STexts t = Texts(pick);
    ASSERT_TRUE(t.got && t.planks) << c.name << LogText();
    const XMLItem layer = Parsed(t.planksThis).GetChildByName("planklayer");
    XMLItem stud;
    for (Int32 i = 0; i < layer.GetChildCount(); ++i)
      if (std::fabs(layer.GetChild(i).GetAttrDouble("veczz", 0)) > 0.5 &&
          std::fabs(layer.GetChild(i).GetAttrDouble("y1", 9)) < 1e-6)
        stud = layer.GetChild(i);
    const XMLItem collisions = stud.GetChildByName("collisions");
    if (c.stretches.empty()) {
      EXPECT_TRUE(collisions.IsEmpty()) << c.name << "\n" << t.planksThis;
      continue;
    }
    EXPECT_STREQ(collisions.GetAttr("allowall"), c.allowAll) << c.name;
    ASSERT_EQ(collisions.GetChildCount(), Int32(c.stretches.size())) << c.name << "\n" << t.planksThis;
    for (std::size_t i = 0; i < c.stretches.size(); ++i) {
      const XMLItem s = collisions.GetChild(Int32(i));
      EXPECT_EQ(std::string(s.GetAttr("anchor")) + " " + s.GetAttr("x1") + " " + s.GetAttr("x2"), c.stretches[i])
          << c.name;
    }
  }
}

TEST_F(ElemCornerLearn, APickedProjectionCopyIsLearnedAsThePlankItShows) {
  const std::vector<API_Guid> stud = MakePlanks(wall[1], {kCornerStud});
  // A copy elsewhere, in no element, whose relation 2000 names the stud.
  API_Guid copy{};
  ASSERT_EQ(Command([&] {
              CFrameContainerBase& container = GetOpEnvX().GetContainer();
              auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(container.NewPlank());
              ASSERT_NE(plank, nullptr);
              plank->InitNewPlank(0, 1, Blocks().FindMaterial("C24-45x145").get());
              plank->SetBegEnd({20, 20, 0}, {21, 20, 0}, {0, 0, 1}, false);
              plank->GetRelations().Add(kRelMaster, stud[0]);
              plank->SaveElem(true, false);
              copy = plank->Guid();
            }),
            NoError)
      << LogText();
  SFrameCornerPick byStud, byCopy;
  byStud.pieces = stud;
  byStud.edge = stud[0];
  byCopy.pieces = {copy};
  byCopy.edge = copy;
  const STexts a = Texts(byStud), b = Texts(byCopy);
  ASSERT_TRUE(b.got && b.planks) << LogText();
  EXPECT_EQ(b.planksThis, a.planksThis);
}

TEST_F(ElemCornerLearn, BadPicksAreRefusedAndTheCornerKept) {
  const std::vector<API_Guid> stud = MakePlanks(wall[1], {kCornerStud, {1.0, 0.5, 1.5, 1.0}});
  const std::vector<API_Guid> other = MakeElement("W3", {0, 20, 0}, {1, 0, 0}, 4, 3.0);
  const std::vector<API_Guid> otherStud = MakePlanks(other[1], {kCornerStud});
  // A plank of no element.
  API_Guid loose{};
  ASSERT_EQ(Command([&] {
              auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
              plank->InitNewPlank(0, 1, Blocks().FindMaterial("C24-45x145").get());
              plank->SetBegEnd({30, 0, 0}, {31, 0, 0}, {0, 0, 1}, false);
              plank->SaveElem(true, false);
              loose = plank->Guid();
            }),
            NoError);
  const API_Guid gone{0x1234, 0x5678, 0x9abc, 1, 2, {3, 4, 5, 6, 7, 8}};
  const std::string noEdge =
      "Please select the edge piece first - it is needed to know which edge to learn. It must be part of an element.";
  const struct {
    const char* name;
    API_Guid edge;
    std::vector<API_Guid> pieces;
    std::string thrown;  // else a log line
    std::string logged;
  } cases[] = {
      {"no edge plank", API_Guid{}, {stud[0]}, noEdge, ""},
      {"edge plank of no element", loose, {stud[0]}, noEdge, ""},
      {"a deleted piece", stud[0], {gone}, "Picked plank deleted - cannot proceed.", ""},
      {"the edge plank across every edge",
       stud[1],
       {stud[0]},
       "Picked edge plank not parallel with any element edge.\n",
       ""},
      {"a piece of no element", stud[0], {loose}, "", "not related to any element"},
      {"a piece of another element", stud[0], {otherStud[0]}, "", "related another element"},
  };
  const char* kept = "<corner id='c'><offother anchor='outside' dist='0.5'/></corner>";
  for (const auto& c : cases) {
    CFrameElemCorners::COwnCorner corner;
    corner.node = Parsed(kept);
    SFrameCornerPick pick;
    pick.edge = c.edge;
    pick.pieces = c.pieces;
    std::string error;
    EXPECT_FALSE(Learn(corner, pick, &error)) << c.name;
    EXPECT_EQ(error.substr(0, c.thrown.size()), c.thrown) << c.name;
    EXPECT_EQ(error.empty(), c.thrown.empty()) << c.name;
    if (!c.logged.empty()) {
      EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.name << LogText();
    }
    EXPECT_EQ(Text(corner.node), Text(Parsed(kept))) << c.name;
  }
}

TEST_F(ElemCornerLearn, ALearnedTextThatDoesNotParseLeavesTheCornerAndSaysWhy) {
  const char* before = "<corner id='c'><offother anchor='outside' dist='0.5'/></corner>";
  CFrameElemCorners::COwnCorner corner;
  corner.node = Parsed(before);
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  const std::string texts[3] = {"<offother anchor=\"inmid\" dist=\"0\" angledeg=\"90\"/>", "<offthis>",
                                "<planksthis>\n</planksthis>\n"};
  EXPECT_FALSE(InsertLearnedNodes(corner.node, texts));
  EXPECT_EQ(Text(corner.node), Text(Parsed(before)));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].type & 0xF0, SpSystem::MB_ICONERROR);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("\"offthis\" does not read as XML"), std::string::npos)
      << SpSystem::MessageBoxLog()[0].text;
}

TEST_F(ElemCornerLearn, TextsAreCutOnACharacterAndEscaped) {
  // A layer type with XML's special characters and a long quality text of two-byte
  // characters: the texts stay well-formed (checked strictly) and read back as the
  // plank holds them (the host keeps fewer characters than the 511 written).
  std::string catalogue = elemtest::kCatalogue;
  catalogue.insert(catalogue.find("</elemtypes>"),
                   "<elemtype id=\"W3-ODD\"><layers><layer ref=\"L-OUT\" type=\"outer\" thickness=\"0.012\"/>"
                   "<layer ref=\"L-CORE\" type=\"core\" thickness=\"0.145\"/>"
                   "<layer ref=\"L-IN\" type=\"in&amp;&lt;&quot;'\" thickness=\"0.013\"/></layers></elemtype>\n");
  WriteCatalogue(catalogue);
  wall = MakeElement("W3-ODD", {0, 0, 0}, {1, 0, 0}, 4, 3.0);
  std::u16string wide = u"a&b<c\"d'";
  std::string quality = "a&b<c\"d'";
  for (int i = 0; i < 600; ++i) wide += u'\u00E9', quality += "\xC3\xA9";  // e acute
  const std::vector<API_Guid> stud =
      MakePlanks(wall[1], {kCornerStud}, reinterpret_cast<const GS::UniChar*>(wide.c_str()));
  SFrameCornerPick pick;
  pick.pieces = stud;
  pick.edge = stud[0];
  const STexts t = Texts(pick);
  ASSERT_TRUE(t.got && t.planks) << LogText();
  EXPECT_STREQ(Parsed(t.offThis).GetChild(1).GetAttr("type"), "in&<\"'");
  const XMLItem settings = Parsed(t.planksThis).GetChildByPath("planklayer/plank/settings");
  std::string read;
  for (Int32 i = 0; i < settings.GetChildCount(); ++i)
    if (std::string(settings.GetChild(i).GetAttr("name") ? settings.GetChild(i).GetAttr("name") : "") == "iQuality")
      read = settings.GetChild(i).GetTextByPathOrEmpty(nullptr);
  std::size_t characters = 0;
  for (const char c : read) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  EXPECT_GT(characters, 200u) << t.planksThis;
  EXPECT_LE(characters, 511u);
  EXPECT_EQ(quality.compare(0, read.size(), read), 0) << read;  // the stored text's start
}

}  // namespace
