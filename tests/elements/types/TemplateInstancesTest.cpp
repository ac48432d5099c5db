// The user's template instances: reading, writing back, finding by id, layer types.
#include <cstdlib>
#include <memory>

#include "ElemTypes/ElemTemplates.hpp"
#include "SpXml/XMLException.hpp"
#include "gtest/gtest.h"

namespace {

using Templates = CFrameElemTemplates;

// ToText hands over a buffer that the caller has to release with free, hence the deleter. A null
// result becomes an empty string.
std::string Text(const XMLItem& node) {
  std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(node, false), std::free);
  return text != nullptr ? text.get() : "";
}

// The instance text read and written back: the written text, or "ERROR: " and the
// exception's first line.
std::string RoundTrip(const std::string& xml) {
  // Parse fills the instance from the XML and ToXml writes it into an empty item, so nothing of
  // the input gets into the result except through the instance. A failure on either way ends in
  // the handler.
  try {
    Templates::CParsedInstance instance;
    instance.Parse(XMLItem::Parse(xml.c_str()));
    XMLItem out;
    instance.ToXml(out);
    return Text(out);
  } catch (const XMLException& e) {
    const std::string what = e.what();
    // When the message has no line break, find gives npos and substr returns the whole text.
    return "ERROR: " + what.substr(0, what.find('\n'));
  }
}

TEST(TemplateInstances, InstancesReadAndWriteBack) {
  // After decoding, the value has 1500 + 1 + 1500 = 3001 characters with the ampersand in the
  // middle. It must come back at full length and with the entity in one piece.
  const std::string longValue = std::string(1500, 'x') + "&amp;" + std::string(1500, 'y');
  struct Case {
    std::string xml;
    std::string expected;
  };
  // Besides the rows with their own notes, the table shows that empty lists are not written back,
  // so an instance with an empty "strings" and an empty "layers" ends as a bare element. A missing
  // attribute in a replacement or in a layer entry makes the whole instance fail.
  const Case cases[] = {
      // A "strings" child of any name is a replacement, written as "replace" with the bare
      // name as "source"; a value in CDATA is read; other children stay in front.
      {"<layer based=\"tpl\" id=\"L\"><strings><s source=\"thickness;type=length\">0.145</s>"
       "<replace source=\"a\"><![CDATA[x<y]]></replace></strings><note/></layer>",
       "<layer based=\"tpl\" id=\"L\"><note/><strings><replace source=\"thickness\">0.145</replace>"
       "<replace source=\"a\">x&lt;y</replace></strings></layer>"},
      // A "composite" entry reads as kind 4096 and is written as "layer"; "boarding" stays.
      {"<composite id=\"C\"><layers><composite ref=\"r&amp;1\" anchorname1=\"a\" anchorname2=\"b\" type=\"core\" "
       "studs=\"\" spacepre=\"0\"/><boarding ref=\"g\" anchorname1=\"\" anchorname2=\"\" type=\"boarding_int\" "
       "studs=\"core\" spacepre=\"0.01\"/></layers><elemoptions><option id=\"o\" state=\"1\"/></elemoptions>"
       "</composite>",
       "<composite id=\"C\"><layers><layer ref=\"r&amp;1\" anchorname1=\"a\" anchorname2=\"b\" type=\"core\" "
       "studs=\"\" spacepre=\"0\"/><boarding ref=\"g\" anchorname1=\"\" anchorname2=\"\" "
       "type=\"boarding_int\" studs=\"core\" spacepre=\"0.01\"/></layers><elemoptions>"
       "<option id=\"o\" state=\"1\"/></elemoptions></composite>"},
      {"<layer id=\"L\"><strings/><layers/></layer>", "<layer id=\"L\"/>"},
      {"<layer id=\"L\"><strings><replace source=\"v\">" + longValue + "</replace></strings></layer>",
       "<layer id=\"L\"><strings><replace source=\"v\">" + std::string(1500, 'x') + "&amp;" + std::string(1500, 'y') +
           "</replace></strings></layer>"},
      {"<type id=\"L\"/>", "ERROR: Unknown template instance type"},
      {"<layer id=\"L\"><strings><replace>1</replace></strings></layer>", "ERROR: XML-Attribute source missing."},
      {"<composite id=\"C\"><layers><layer ref=\"r\" anchorname1=\"a\" anchorname2=\"b\" type=\"core\" "
       "studs=\"\"/></layers></composite>",
       "ERROR: XML-Attribute spacepre missing."},
  };
  // The message shows at most 200 characters of the input, since one row is over 3000 long.
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.xml), c.expected) << c.xml.substr(0, 200);

  Templates::CParsedInstance instance;
  instance.Parse(XMLItem::Parse(cases[1].xml.c_str()));
  EXPECT_EQ(instance.kind, 4096);
  ASSERT_EQ(instance.layers.size(), 2u);
  // Entries have a kind of their own, apart from that of the instance: 4096 for the "composite"
  // entry and 2 for the "boarding" one. The ref is stored decoded.
  EXPECT_EQ(instance.layers[0].kind, 4096);
  EXPECT_EQ(instance.layers[0].ref, "r&1");
  EXPECT_EQ(instance.layers[1].kind, 2);
  EXPECT_EQ(Text(instance.node), Text(XMLItem::Parse(cases[1].xml.c_str()))) << "writing back leaves the node as is";
}

TEST(TemplateInstances, InstancesAreFoundByTheirFirst31Characters) {
  // Exactly as long as the part of an id that is compared, so what the first two ids add to it
  // makes no difference.
  const std::string id31 = std::string(31, 'w');
  Templates::InstanceList list;
  for (const std::string& id : {id31 + "-one", id31 + "-two", std::string("Wall"), std::string("wall")}) {
    auto instance = std::make_shared<Templates::CParsedInstance>();
    instance->Parse(XMLItem::Parse(("<composite id=\"" + id + "\"/>").c_str()));
    list.push_back(instance);
  }
  std::shared_ptr<Templates::CParsedInstance> found;
  // The full id of the second instance is asked for, yet the first in the list with the same 31
  // characters is returned.
  Templates::FindInstance(list, found, (id31 + "-two").c_str(), false);
  EXPECT_EQ(found, list[0]) << "ids equal on 31 characters are one instance";
  // The last argument names an instance to pass over, which is how a second one of the same id can
  // be found.
  Templates::FindInstance(list, found, id31.c_str(), false, list[0].get());
  EXPECT_EQ(found, list[1]);
  Templates::FindInstance(list, found, "wall", false);
  EXPECT_EQ(found, list[3]) << "letter case counts";
  // The variable still holds the match of the lookup before. A lookup that finds nothing and may
  // not throw must set it to null.
  Templates::FindInstance(list, found, "WALL", false);
  EXPECT_EQ(found, nullptr);
  try {
    Templates::FindInstance(list, found, "WALL", true);
    ADD_FAILURE();
  } catch (const XMLException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot find template instance WALL", 0), 0u) << e.what();
  }

  // Room for 31 characters and the terminating zero; the 35 characters of the first id are cut to
  // fit.
  char id[32];
  Templates::GetInstanceId(list[0]->node, id, sizeof id);
  EXPECT_EQ(std::string(id), id31);
  Templates::GetInstanceId(XMLItem::Parse("<layer id=\"a&amp;b\"/>"), id, sizeof id);
  EXPECT_EQ(std::string(id), "a&b");
  // A node without the attribute gives an empty string and no exception.
  Templates::GetInstanceId(XMLItem::Parse("<layer/>"), id, sizeof id);
  EXPECT_EQ(std::string(id), "");
}

// The start of the type decides, so "extstud2" counts as 1 and "corex" as 3 whatever follows the
// keyword. Letter case matters, and a type without a known keyword, an empty one or a null pointer
// all give 7. "finish" gives 7 too, while the longer "finish_int" has the number 6.
TEST(TemplateInstances, LayerTypesCountByTheirFirstKeyword) {
  const std::pair<const char*, int> cases[] = {{"extstud2", 1}, {"corex", 3}, {"finish", 7}, {"finish_int", 6},
                                               {"", 7},         {"Core", 7},  {"UNKNOWN", 7}};
  for (const auto& [type, expected] : cases) EXPECT_EQ(Templates::LayerTypeIndex(type), expected) << type;
  EXPECT_EQ(Templates::LayerTypeIndex(nullptr), 7);
}

}  // namespace
