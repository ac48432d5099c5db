// elements.txt names a damaged element: each damage of a layer's stored blocks that
// the add-on refuses marks the element and names the block on its layer, and nothing
// of the other element. A small model of two elements made directly in the host's
// model, without the add-on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Model.hpp"

namespace {

using Bytes = std::vector<char>;

// Checks that the elements text marks an element with a damaged stored block and names that block.
// Project builds a small model and keeps each element's blocks as editable bytes, which a case
// then changes. Only Dump joins them into images, stores these in the elements' user data and asks
// for the text, so the damage has to be done before Dump is called.
constexpr const char* kLayerPart = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";

// Grows the buffer with zeros when the write ends past it and never shrinks it, so it serves both
// to overwrite a field and to append.
void Put(Bytes& b, std::size_t at, const void* data, std::size_t n) {
  if (b.size() < at + n) b.resize(at + n);
  std::memcpy(&b[at], data, n);
}
template <class T>
void PutValue(Bytes& b, std::size_t at, T v) {
  Put(b, at, &v, sizeof v);
}

struct Block {
  UInt32 version = 0;
  Bytes data;
};
using Blocks = std::map<std::string, Block>;

// The image of the blocks: a 32-byte header, then per block its 24-byte header
// (tag, length, version, sign, 0, padded length, 0) and its data padded to 8.
std::vector<char> ImageOf(const Blocks& blocks) {
  Bytes image(32, '\0');
  for (const auto& [tag, block] : blocks) {
    const std::size_t at = image.size();
    // Rounds up to a multiple of 8: 700 bytes take 704, and 832 stay 832.
    const UInt32 length = UInt32(block.data.size()), padded = (length + 7) & ~7u;
    Put(image, at, tag.data(), 4);
    PutValue(image, at + 4, length);
    PutValue(image, at + 8, block.version);
    PutValue<UInt16>(image, at + 12, 0x5757);
    PutValue<UInt16>(image, at + 14, 0);
    PutValue(image, at + 16, padded);
    // Written although it is zero: it brings the image to at + 24, where the insert below appends
    // the data.
    PutValue<UInt32>(image, at + 20, 0);
    image.insert(image.end(), block.data.begin(), block.data.end());
    image.resize(at + 24 + padded, '\0');
  }
  return image;
}

// A sound settings record: the layer type's text, the tilt pi/2.
Bytes Settings(const char* layerType) {
  Bytes b(832, '\0');
  // The letter and its terminator. The unended case fills bytes 0 to 31 and leaves byte 32 zero,
  // so its message rests on the text's field ending there.
  Put(b, 0, "T", 2);
  Put(b, 472, layerType, std::strlen(layerType) + 1);
  PutValue(b, 120, std::acos(0.0));
  return b;
}

// From byte 8 each relation takes 36 bytes: the code first, the GUID 8 bytes in, the rest zero.
// One relation makes 44 bytes, so the case that cuts the block to 20 leaves a count the bytes
// cannot meet.
Bytes Relations(const std::vector<std::pair<Int32, API_Guid>>& relations) {
  Bytes b;
  PutValue(b, 0, UInt32(relations.size()));
  PutValue(b, 4, UInt32(1));
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const std::size_t at = 8 + i * 36;
    PutValue(b, at, relations[i].first);
    Put(b, at + 8, &relations[i].second, sizeof(API_Guid));
    b.resize(at + 36, '\0');
  }
  return b;
}

struct Project {
  SpHost::Model db = SpHost::Model::Fresh();
  Int32 part = 0;
  API_Guid outer{}, core{}, other{}, wall{}, plank{};
  // Keyed by the address of the GUID member, so a case can write blocks[&p.core]. A copied Project
  // would hold keys pointing into the one it was copied from.
  std::map<API_Guid*, Blocks> blocks;

  Project() {
    part = db.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"FrameElement", GS::Guid::Parse(kLayerPart), 1, 1));
    SpHost::Element w = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
    wall = db.Add(w);
    outer = AddLayer(u"W1", 0.0);
    core = AddLayer(u"W1", 0.1);
    other = AddLayer(u"W2", 5.0);
    const Int32 timber =
        db.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", GS::Guid::Generate(), 0.1, 0.1));
    SpHost::Element p = SpHost::MakeObject(timber, {1, 0}, 0, 0.1, 0.1);
    plank = db.Add(p);
    // The two layers of W1 name each other under 4003. The plank names W2's layer under 1003, so
    // listing it on core is enough to make it another element's plank.
    blocks[&outer] = {{"FRES", {0, Settings("outer")}}, {"FRRE", {1, Relations({{4003, core}})}}};
    blocks[&core] = {{"FRES", {0, Settings("core")}}, {"FRRE", {1, Relations({{4003, outer}})}}};
    blocks[&other] = {{"FRES", {0, Settings("core")}}};
    blocks[&plank] = {{"FRRE", {1, Relations({{1003, other}})}}};
  }
  API_Guid AddLayer(const std::u16string& id, double y) {
    SpHost::Element e = SpHost::MakeObject(part, {0, y}, 0, 1, 1);
    e.memo().hasIdText = true;
    e.memo().idText = id;
    return db.Add(e);
  }
  // Writes every element's blocks into its user data; the text of elements.txt from
  // the line of the element with the ID to the next element's.
  std::string Dump(const std::string& id) {
    // Every image is rewritten from blocks, so the second call, for W2, reads the same state as
    // the first.
    for (auto& [guid, set] : blocks) {
      SpHost::Element e = *db.Find(*guid);
      e.userData()["Sparvik"].bytes = ImageOf(set);
      db.Replace(e);
    }
    const std::string text = spapp::DemoElementsText(db);
    const std::size_t at = text.find("element " + id + ":");
    if (at == std::string::npos) return std::string();
    // For the last element find gives npos; the count then reaches past the end and substr stops
    // where the text does.
    return text.substr(at, text.find("\nelement ", at) - at);
  }
};

TEST(DemoElements, ADamagedBlockIsNamedOnItsLayer) {
  struct Case {
    const char* name;
    std::function<void(Project&)> damage;
    const char* mark;  // how the "damaged:" line of W1 begins, null for none
  };
  const Case cases[] = {
      {"sound", [](Project&) {}, nullptr},
      {"settings newer", [](Project& p) { p.blocks[&p.core]["FRES"].version = 1; }, "FRES (version 1 is newer)"},
      {"settings cut", [](Project& p) { p.blocks[&p.core]["FRES"].data.resize(700); }, "FRES (700 bytes)"},
      {"tilt no number", [](Project& p) { PutValue(p.blocks[&p.core]["FRES"].data, 120, std::nan("")); },
       "FRES (the number at 120 is out of range)"},
      {"type text unended", [](Project& p) { Put(p.blocks[&p.core]["FRES"].data, 0, Bytes(32, 'W').data(), 32); },
       "FRES (a text at 0 does not end)"},
      {"source a wall",
       [](Project& p) {
         // One source, counted at 0, with its GUID behind the 16-byte head. A wall is accepted
         // there; the next case puts a layer's GUID in the same place and is refused.
         Bytes b(16, '\0');
         PutValue(b, 0, UInt32(1));
         Put(b, 16, &p.wall, sizeof p.wall);
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       nullptr},
      {"source a layer",
       [](Project& p) {
         Bytes b(16, '\0');
         PutValue(b, 0, UInt32(1));
         Put(b, 16, &p.other, sizeof p.other);
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (source "},
      {"source count beyond",
       [](Project& p) {
         Bytes b(16, '\0');
         PutValue(b, 0, UInt32(268435457));
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (source count beyond the block)"},
      {"options unreadable",
       [](Project& p) {
         Bytes b(16, '\0');
         PutValue(b, 0, UInt32(16777215));
         p.blocks[&p.outer]["FREU"] = {0, b};
       },
       "FREU (no list of texts)"},
      {"relations newer", [](Project& p) { p.blocks[&p.core]["FRRE"].version = 9; }, "FRRE (version 9 is newer)"},
      {"relations cut", [](Project& p) { p.blocks[&p.core]["FRRE"].data.resize(20); },
       "FRRE (relation count beyond the block)"},
      {"link to itself",
       [](Project& p) {
         // The sound link to outer stays, so only the second relation can bring the mark.
         p.blocks[&p.core]["FRRE"] = {1, Relations({{4003, p.outer}, {4003, p.core}})};
       },
       "FRRE (its link names the layer itself)"},
      {"link to another element",
       [](Project& p) {
         p.blocks[&p.core]["FRRE"] = {1, Relations({{4003, p.outer}, {4003, p.other}})};
       },
       "FRRE (its link to "},
      {"a layer listed as a plank",
       [](Project& p) {
         p.blocks[&p.core]["FRRE"] = {1, Relations({{4003, p.outer}, {4000, p.other}})};
       },
       "FRRE (it lists the layer "},
      {"options text beyond the list",
       [](Project& p) {
         Bytes b(32, '\0');
         PutValue(b, 0, UInt32(2));
         PutValue(b, 4, UInt32(32));
         PutValue(b, 16, UInt32(100));  // the options' text runs past the list's 32 bytes
         p.blocks[&p.outer]["FREU"] = {0, b};
       },
       "FREU (no list of texts)"},
      {"options and corners sound",
       [](Project& p) {
         // Each text is a length followed directly by its bytes: 3 at 16, the text in bytes 20 to
         // 22, the next length at 23. Both end by 27, within the 32 bytes.
         Bytes b(32, '\0');
         PutValue(b, 0, UInt32(2));
         PutValue(b, 4, UInt32(32));
         PutValue(b, 16, UInt32(3));
         Put(b, 20, "<a>", 3);
         PutValue(b, 23, UInt32(0));
         p.blocks[&p.outer]["FREU"] = {0, b};
       },
       nullptr},
      {"projection count beyond",
       [](Project& p) {
         Bytes b(16, '\0');
         PutValue(b, 4, UInt32(1));
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (projection count beyond the block)"},
      {"projection item below its size field",
       [](Project& p) {
         Bytes b(24, '\0');
         PutValue(b, 4, UInt32(1));
         PutValue(b, 16, UInt32(2));
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (projection item of size below 4)"},
      {"projection item past the block",
       [](Project& p) {
         // The item starts at 16 and its size includes the size field, so 160 would end at 176,
         // past these 24 bytes.
         Bytes b(24, '\0');
         PutValue(b, 4, UInt32(1));
         PutValue(b, 16, UInt32(160));
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (the block ends inside a projection item)"},
      {"projection id too long",
       [](Project& p) {
         // The id's length stands at 176 and all 1024 letters follow it, so the block is complete
         // and only the limit of 1023 refuses it.
         Bytes b(16 + 160 + 4, '\0');
         PutValue(b, 4, UInt32(1));
         PutValue(b, 16, UInt32(160));
         PutValue(b, 176, UInt32(1024));
         b.resize(b.size() + 1024, 'P');
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       "FRET (a projection id longer than 1023 bytes)"},
      {"a sound projection item",
       [](Project& p) {
         Bytes b(16 + 160 + 4, '\0');
         PutValue(b, 4, UInt32(1));
         PutValue(b, 16, UInt32(160));
         PutValue(b, 176, UInt32(3));
         // Appends behind the 180 bytes, making 183, which ImageOf pads to 184.
         Put(b, 180, "P-1", 3);
         p.blocks[&p.core]["FRET"] = {0, b};
       },
       nullptr},
      {"a plank whose owner names nothing",
       [](Project& p) {
         API_Guid nothing{};
         std::memset(&nothing, 0x5B, sizeof nothing);
         p.blocks[&p.core]["FRRE"] = {1, Relations({{4003, p.outer}, {4000, p.plank}})};
         // The listed plank exists, but the owner it names is a GUID given to no element.
         p.blocks[&p.plank]["FRRE"] = {1, Relations({{1003, nothing}})};
       },
       "FRRE (the member "},
      {"another element's plank",
       [](Project& p) {
         p.blocks[&p.core]["FRRE"] = {1, Relations({{4003, p.outer}, {4000, p.plank}})};
       },
       "FRRE (the plank "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that damages do not add up.
    Project p;
    c.damage(p);
    const std::string w1 = p.Dump("W1");
    ASSERT_EQ(w1.rfind("element W1:", 0), 0u) << w1;
    const std::string head = w1.substr(0, w1.find('\n'));
    // Compares the last 9 characters, the length of ", damaged"; the size test keeps the
    // subtraction from wrapping on a short line. The equality works both ways, so a sound case
    // must not be marked.
    EXPECT_EQ(head.size() > 9 && head.compare(head.size() - 9, 9, ", damaged") == 0, c.mark != nullptr) << w1;
    if (c.mark != nullptr)
      EXPECT_NE(w1.find(std::string("    damaged: ") + c.mark), std::string::npos) << w1;
    else
      EXPECT_EQ(w1.find("damaged"), std::string::npos) << w1;
    // Holds also where the damage names W2's layer or plank, because the faulty block lies on W1.
    EXPECT_EQ(p.Dump("W2").find("damaged"), std::string::npos) << p.Dump("W2");
  }
}

}  // namespace
