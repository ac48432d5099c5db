// Joint presets: reading and writing one preset node, the preset file, and the
// record a tenon operation stores in "FROD".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "Core/LangRecord.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"
#include "Core/XmlPresets.hpp"
#include "GSRoot/RealMath.hpp"
#include "OpFixture.hpp"
#include "SpSystem/MessageBox.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/XmlNumbers.hpp"

namespace {

// The memset also clears the padding bytes, which lets the tests compare whole structures with
// memcmp.
CFrameJointParams Zeroed() {
  CFrameJointParams p;
  std::memset(&p, 0, sizeof p);
  return p;
}

// Reads one node on top of p, so a test can pass prior values and see which of them survive.
// Without marks, the marking attributes and dontcuttarget are not taken over.
CFrameJointParams Read(const char* xml, CFrameJointParams p = Zeroed(), CFrameJointMarkParams* marks = nullptr) {
  const XMLItem node = XMLItem::Parse(xml);
  CFrameJointParams::ReadXml(p, node, nullptr, marks);
  return p;
}

// The attributes WriteXml gives, as "name=value" lines.
std::string Written(const CFrameJointParams& p) {
  XMLItem node = XMLItem::CreateRoot("preset");
  CFrameJointParams::WriteXml(p, node);
  std::string text;
  // Attributes are listed in the order the node holds them, so two equal texts mean equal names,
  // values and order.
  for (Int32 i = 0; i < node.GetAttrCount(); ++i)
    text += std::string(node.GetAttrName(i)) + "=" + node.GetAttrValue(i) + "\n";
  return text;
}

std::string Attr(const CFrameJointParams& p, const char* name) {
  XMLItem node = XMLItem::CreateRoot("preset");
  CFrameJointParams::WriteXml(p, node);
  const char* v = node.GetAttr(name);
  return v != nullptr ? v : "<none>";
}

// Opened in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(JointPresetXml, TheTypeComesFromTheNodeNameOrThePresetsType) {
  struct Case {
    const char* xml;
    Int32 type;
    // The XML holds degrees and the structure radians: 15 in the file becomes about 0.2618 in
    // p.angle.
    double angleDeg;
  };
  const Case cases[] = {
      {"<dovetail angle=\"15\"/>", kJointDovetail, 15},
      {"<preset type=\"dovetail\" angle=\"15\"/>", kJointDovetail, 15},
      {"<preset type=\"Dovetail\" angle=\"15\"/>", kJointMortise, 0},  // compared case-sensitively
      {"<mortise angle=\"15\"/>", kJointMortise, 0},                    // angle only for a dovetail
      {"<hiddenshoe/>", kJointHiddenShoe, 0},
      {"<preset type=\"balkwedge\"/>", kJointBalkWedge, 0},
      {"<cut/>", kJointCut, 0},
      {"<preset type=\"mortice\"/>", kJointMortise, 0},
      {"<preset/>", kJointMortise, 0},
  };
  for (const Case& c : cases) {
    const CFrameJointParams p = Read(c.xml);
    EXPECT_EQ(p.type, c.type) << c.xml;
    EXPECT_DOUBLE_EQ(p.angle, c.angleDeg * GS::Pi / 180) << c.xml;
  }
  // Writing turns the radians back into degrees. A type that was not recognised has become a
  // mortise and is written under that name, not under the text that was read.
  const CFrameJointParams dovetail = Read("<dovetail angle=\"15\"/>");
  EXPECT_EQ(Attr(dovetail, "angle"), "15");
  EXPECT_EQ(Attr(dovetail, "type"), "dovetail");
  EXPECT_EQ(Attr(Read("<preset type=\"mortice\"/>"), "type"), "mortise");
}

TEST(JointPresetXml, AnEmptyPresetGivesTheDefaultsAndKeepsEndShapeAndRemovePart) {
  const CFrameJointParams p = Read("<preset/>");
  // Starts from Zeroed like the value under test, because the memcmp below covers padding and
  // every field not named here.
  CFrameJointParams expected = Zeroed();
  expected.type = kJointMortise;
  expected.len = 0.05;
  expected.bordertop = expected.borderbot = 0.05;
  expected.borderside = 0.01;
  expected.roundingr = 0.0225;
  expected.endgap = 0.003;
  expected.sidegap = 0.001;
  expected.extendmaxlen = 50;
  expected.autoupdate = 1;
  expected.bottomwidth = 0.05;
  EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0) << Written(p);

  // Fields the XML does not carry, an end shape and a remove-part stay as they were.
  CFrameJointParams held = Zeroed();
  held.endshape = 3;
  held.removepart = 2;
  held.refPoint[1] = 7;
  held.makeOps = 1;
  held.endshapeDelFirst = 1;
  // Neither "round" nor "left" is a known value, so the 3 and the 2 already held must survive,
  // just as when the attributes are absent.
  const CFrameJointParams kept = Read("<preset endshape=\"round\" removepart=\"left\"/>", held);
  EXPECT_EQ(kept.endshape, 3);
  EXPECT_EQ(kept.removepart, 2);
  EXPECT_EQ(kept.refPoint[1], 7);
  EXPECT_EQ(kept.makeOps, 1);
  EXPECT_EQ(kept.endshapeDelFirst, 1) << "never cleared by reading";
}

TEST(JointPresetXml, EndShapesAndRemovePartsReadAnyCase) {
  // Two names share end shape 2: "angleddel" and "angleddelfirst" differ only in delFirst, so the
  // written name depends on both fields.
  struct Case {
    const char* xml;
    Int32 endshape;
    unsigned char delFirst;
    Int32 removepart;
    const char* written;
  };
  const Case cases[] = {
      {"<cut endshape=\"AngledDel\"/>", 2, 0, 0, "angleddel"},
      {"<cut endshape=\"angleddelfirst\"/>", 2, 1, 0, "angleddelfirst"},
      {"<cut endshape=\"ANGLEDNOEXT\" removepart=\"Up\"/>", 1, 0, 1, "anglednoext"},
      {"<cut endshape=\"straightshort\" removepart=\"DOWN\"/>", 3, 0, 2, "straightshort"},
      {"<cut endshape=\"straightlong\"/>", 4, 0, 0, "straightlong"},
      {"<cut/>", 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Each row starts from a zeroed structure. Reading never clears endshapeDelFirst and keeps an
    // end shape that is not given, so a reused structure would carry values from one row into the
    // next.
    const CFrameJointParams p = Read(c.xml);
    EXPECT_EQ(p.endshape, c.endshape) << c.xml;
    EXPECT_EQ(p.endshapeDelFirst, c.delFirst) << c.xml;
    EXPECT_EQ(p.removepart, c.removepart) << c.xml;
    EXPECT_EQ(Attr(p, "endshape"), c.written) << c.xml;
  }
  EXPECT_EQ(Attr(Read("<cut removepart=\"up\"/>"), "removepart"), "up");
  EXPECT_EQ(Attr(Read("<cut removepart=\"down\"/>"), "removepart"), "down");
  EXPECT_EQ(Attr(Read("<cut/>"), "removepart"), "") << "written even when empty";
}

// A stored record is read back as a C text: the id keeps 23 characters and its
// terminator, and a record without one is written cut at 23.
TEST(JointPresetXml, AShoeIdKeepsItsFirst23Characters) {
  const std::string id30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  CFrameJointParams p = Zeroed();
  // Fills the field with non-zero bytes first, so the terminator checked at index 23 must have
  // been written by the read.
  std::memset(p.shoeid, 'x', sizeof p.shoeid);
  p = Read(("<hiddenshoe shoeid=\"" + id30 + "\"/>").c_str(), p);
  // Of the 30 characters, A to W remain.
  EXPECT_EQ(std::string(p.shoeid), id30.substr(0, 23));
  EXPECT_EQ(p.shoeid[23], '\0');
  EXPECT_EQ(std::string(Read("<hiddenshoe shoeid=\"S1\"/>", p).shoeid), "S1") << "the rest cleared";

  std::memset(p.shoeid, 'y', sizeof p.shoeid);  // as an untrusted FROD record may hold it
  EXPECT_EQ(Attr(p, "shoeid"), std::string(23, 'y'));
}

TEST(JointPresetXml, AShoeIdIsCutOnACharacterBoundary) {
  CFrameJointParams p{};
  // The text is 22 + 2 + 1 = 25 bytes. A plain cut at 23 would keep the first byte of the two-byte
  // character alone, so the whole character goes and 22 bytes remain. The literal is split before
  // "b" because b is a hex digit and would otherwise be taken into the escape.
  const std::string id = std::string(22, 'a') + "\xc3\xa4" "b";  // the 23rd byte starts "ä"
  p = Read(("<hiddenshoe shoeid=\"" + id + "\"/>").c_str(), p);
  EXPECT_EQ(std::string(p.shoeid), std::string(22, 'a'));
  // Here 21 + 2 bytes fill the 23 exactly, so the character stays and only the "b" is dropped.
  EXPECT_EQ(std::string(Read(("<hiddenshoe shoeid=\"" + std::string(21, 'a') + "\xc3\xa4" "b\"/>").c_str(), p).shoeid),
            std::string(21, 'a') + "\xc3\xa4") << "a character that fits is kept whole";
}

TEST(JointPresetXml, MarkingsAndDontCutTargetOnlyWithMarks) {
  const char* xml =
      "<mortise dontcuttarget=\"1\" marktext=\"&lt;id&gt;/&lt;l&gt;\" domark=\"1\" markdir=\"5\" markside=\"3\" "
      "markauto=\"1\" marklines=\"-1\" markposx=\"2\" markposy=\"-1\" markfontsize=\"2.5\"/>";
  // The attribute says 1, but without a marks structure it is left unread and the zero remains.
  EXPECT_EQ(Read(xml).dontcuttarget, 0);
  CFrameJointMarkParams marks;
  const CFrameJointParams p = Read(xml, Zeroed(), &marks);
  EXPECT_EQ(p.dontcuttarget, 1);
  EXPECT_EQ(marks.marktext, "<id>/<l>");
  EXPECT_EQ(marks.domark, 1);
  // The 5 in the XML comes back as 1, whereas markside keeps its 3.
  EXPECT_EQ(marks.markdir, 1);
  EXPECT_EQ(marks.markside, 3);
  EXPECT_EQ(marks.markauto, 1);
  EXPECT_EQ(marks.marklines, -1);
  EXPECT_EQ(marks.markposx, 2);
  EXPECT_EQ(marks.markposy, -1);
  EXPECT_EQ(marks.markfontsize, 2.5);
  const std::string written = Written(p);
  // Searches the whole text, so "mark" catches any attribute whose name contains it.
  for (const char* never : {"dontcuttarget", "mark", "lenrelative"})
    EXPECT_EQ(written.find(never), std::string::npos) << never;
}

// Every written field comes back up to the six decimals of "%0.6f", numbers in
// the C locale whatever the process's locale says.
TEST(JointPresetXml, WritingAndReadingKeepsEveryField) {
  // The values are picked to differ from the defaults and to cover a negative number, an exponent,
  // an escaped ampersand and more decimals than are written.
  CFrameJointParams p = Read(
      "<preset type=\"dovetail\" len=\"0.0512344\" angle=\"12.5\" tenonanchor=\"10\" shoeside=\"-2\" toend=\"1\" "
      "autoupdate=\"0\" joinends=\"2\" doubletenon=\"1\" doubleleft=\"-0.015\" housingoversize=\"0.0005\" "
      "extendmaxlen=\"1e2\" shoeid=\"S &amp; T\"/>");
  EXPECT_EQ(Attr(p, "len"), "0.051234") << "%0.6f rounds";
  EXPECT_EQ(Attr(p, "extendmaxlen"), "100");
  EXPECT_EQ(Attr(p, "housingoversize"), "0.0005");
  EXPECT_EQ(Attr(p, "shoeside"), "-2");
  // The XML above does not give jointgap, so it is written as the zero it was read as.
  EXPECT_EQ(Attr(p, "jointgap"), "0");

  XMLItem node = XMLItem::CreateRoot("preset");
  CFrameJointParams::WriteXml(p, node);
  // Starts from zero rather than from p, so a field lost in writing cannot pass by keeping its old
  // value.
  CFrameJointParams back = Zeroed();
  CFrameJointParams::ReadXml(back, node, nullptr, nullptr);
  // The texts are compared rather than the structures, because rounding makes them differ: len is
  // 0.0512344 in p but 0.051234 in back.
  EXPECT_EQ(Written(back), Written(p));
  EXPECT_NEAR(back.angle, p.angle, 1e-7);
  EXPECT_EQ(back.tenonanchor, 10);
  EXPECT_EQ(back.joinends, 2);
  EXPECT_EQ(std::string(back.shoeid), "S & T");

  EXPECT_EQ(FormatTrimmed(0.05), "0.05");
  EXPECT_EQ(FormatTrimmed(50), "50");
  EXPECT_EQ(FormatTrimmed(0), "0");
  // A value that rounds to zero is written "0", never "-0".
  EXPECT_EQ(FormatTrimmed(-0.0), "0");
  // Six decimals would print this as "-0.000000", so the sign has to go along with the zeros. The
  // next value rounds to a non-zero last digit and keeps its sign.
  EXPECT_EQ(FormatTrimmed(-4e-7), "0");
  EXPECT_EQ(FormatTrimmed(-6e-7), "-0.000001");
  // Reading stops at the first character that does not belong to the number, and a text without a
  // number gives 0.
  EXPECT_EQ(CLocaleToDouble("0.25mm"), 0.25);
  EXPECT_EQ(CLocaleToDouble("abc"), 0);
}

// --- the preset file and the stored record ------------------------------------------------------

struct JointPresets : optest::OpFixture {
  // Loads the preset file from the source tree and works out where the user's settings expect it.
  // Nothing is put there yet, so each test chooses what to install.
  void SetUp() override {
    OpFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    authored = ReadFile(std::string(SPARVIK_SOURCE_DIR) + "/data/" + kJointPresetFile);
    // A wrong source path would also give an empty text, so this stops the test before it works on
    // nothing.
    ASSERT_FALSE(authored.empty());
    path = GetUserSettingsPath(Settings().Block(), kJointPresetFile);
  }
  // Replaces what is there. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before the presets are opened.
  void Install(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  // The text of the source tree's preset file, which tests install whole or cut short and compare
  // against after a save.
  std::string authored;
  std::string path;
};

TEST_F(JointPresets, TheAuthoredFileSavesUnchangedAndReachesEveryBranch) {
  Install(authored);
  CFrameXmlPresets presets{Settings().Services()};
  OpenJointPresets(presets, nullptr);
  ASSERT_FALSE(presets.LoadFailed());
  // Has to be changed together with the authored file whenever a preset is added or removed.
  ASSERT_EQ(presets.Presets().size(), 11u);
  ASSERT_TRUE(presets.Save());
  EXPECT_EQ(ReadFile(path), authored) << "byte for byte";
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "the temporary file renamed";

  // Each preset is written as WriteXml writes what it reads.
  std::set<std::string> types, shapes, parts;
  // Each flag collects over all presets and needs just one that meets its condition, so removing
  // the only such preset from the file fails the test.
  bool manual = false, doubled = false, housed = false, mitred = false, shoe = false;
  for (const XMLItem& preset : presets.Presets()) {
    CFrameJointParams p = Zeroed();
    CFrameJointParams::ReadXml(p, preset, nullptr, nullptr);
    XMLItem again = XMLItem::CreateRoot("preset");
    // The id is not part of CFrameJointParams, so WriteXml cannot supply it and the comparison
    // needs it added by hand.
    again.AddAttr("id", preset.GetAttr("id"));
    CFrameJointParams::WriteXml(p, again);
    EXPECT_EQ(XMLItem::Compare(again, preset), 0) << preset.GetAttr("id");
    types.insert(Attr(p, "type"));
    shapes.insert(Attr(p, "endshape"));
    parts.insert(Attr(p, "removepart"));
    manual |= p.autoupdate == 0;
    doubled |= p.doubletenon != 0 && p.doublelen > 0;
    housed |= p.housing > 0 && p.housingoversize > 0;
    mitred |= p.joinends == 2 && p.tenonanchor == 10;
    shoe |= p.shoeid[0] != '\0' && p.shoedrilly1 != 0 && p.shoeside != 0;
  }
  // The sets must match exactly: a type no preset uses fails here, and so does an unexpected one.
  EXPECT_EQ(types, (std::set<std::string>{"mortise", "dovetail", "hiddenshoe", "balkwedge", "cut"}));
  EXPECT_EQ(shapes, (std::set<std::string>{"", "anglednoext", "angleddel", "angleddelfirst", "straightshort",
                                           "straightlong"}));
  EXPECT_EQ(parts, (std::set<std::string>{"", "up", "down"}));
  EXPECT_TRUE(manual && doubled && housed && mitred && shoe);

  // Called on the spot so that the result can be const although ReadXml needs something to fill.
  const CFrameJointParams post = [&] {
    CFrameJointParams p = Zeroed();
    CFrameJointParams::ReadXml(p, presets.FindPreset("Tenon 45x50 post"), nullptr, nullptr);
    return p;
  }();
  EXPECT_EQ(post.tenonusewidth, 1);
  EXPECT_EQ(post.bottomwidth, 0.045);
  EXPECT_EQ(post.len, 0.05);
  EXPECT_EQ(post.roundingr, 0.0225);
  // The two bytes are the UTF-8 form of the degree sign, so the lookup only succeeds if the id
  // came through loading unaltered.
  const XMLItem dovetail = presets.FindPreset("Dovetail 15\xC2\xB0");
  ASSERT_FALSE(dovetail.IsEmpty()) << "the id's degree sign kept";
  EXPECT_STREQ(dovetail.GetAttr("angle"), "15");
}

// A preset file that exists but cannot be read is never saved over with an
// empty list.
TEST_F(JointPresets, ABrokenFileIsNeverSavedOver) {
  // Half the text breaks off in the middle of the document, so it cannot parse as complete XML.
  const std::string broken = authored.substr(0, authored.size() / 2);
  Install(broken);
  CFrameXmlPresets presets{Settings().Services()};
  // Queued before the open, because the message box is raised and answered during that call.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  OpenJointPresets(presets, nullptr);
  EXPECT_TRUE(presets.LoadFailed());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("SparvikTenonMortPresets.xml"), std::string::npos);
  EXPECT_TRUE(presets.Presets().empty());
  // Save must report failure and also leave the file alone, and the next line checks the broken
  // text is still there in full.
  EXPECT_FALSE(presets.Save());
  EXPECT_EQ(ReadFile(path), broken);
}

// The joint parameters of a tenon operation travel byte for byte in its record
// at offset 8; the offsets are the stored format.
TEST_F(JointPresets, ATenonRecordSavedAndLoadedEqualsItsPreset) {
  Install(authored);
  CFrameXmlPresets presets{Settings().Services()};
  OpenJointPresets(presets, nullptr);
  // These presets fill different groups of fields, so the offsets below are not all checked
  // against zeros.
  for (const char* id : {"Tenon 45x50 post", "Hidden shoe 90x170", "Double tenon 80/30", "Cut keep upper"}) {
    SCOPED_TRACE(id);
    CFrameJointParams p = Zeroed();
    CFrameJointParams::ReadXml(p, presets.FindPreset(id), nullptr, nullptr);
    optest::OpPlank& plank = NewPlank();
    // The cast relies on kOpTenon making a CFrameOpTenon.
    auto& op = static_cast<CFrameOpTenon&>(AddMaster(plank, kOpTenon));
    op.SetParams(p);
    const std::string block = SavedBlock(plank);
    const std::size_t at = 16 + 24 + oprec::kTenonParams;  // header, operation head, record offset
    // Keeps the comparisons below from reading past the end of the block.
    ASSERT_GE(block.size(), at + sizeof p);
    // Compares stored bytes at a literal offset with the field's value. The offsets are written as
    // numbers on purpose of the format: a field moved within the structure would still survive
    // saving and loading in one build, but fails here.
    const auto pinned = [&](std::size_t offset, const void* value, std::size_t size) {
      return std::memcmp(block.data() + at + offset, value, size) == 0;
    };
    EXPECT_TRUE(pinned(0, &p.type, 4));
    EXPECT_TRUE(pinned(48, &p.len, 8));
    EXPECT_TRUE(pinned(72, &p.borderside, 8));
    EXPECT_TRUE(pinned(124, &p.autoupdate, 1));
    EXPECT_TRUE(pinned(128, p.shoeid, 24));
    EXPECT_TRUE(pinned(160, &p.endshape, 4));
    EXPECT_TRUE(pinned(182, &p.tenonusewidth, 1));
    EXPECT_TRUE(pinned(216, &p.doubletenon, 1));
    EXPECT_TRUE(pinned(272, &p.housingoversize, 8));

    // A second plank receives only the stored block, so whatever it loads must have come through
    // the bytes and not from the first operation.
    optest::OpPlank& other = NewPlank();
    kl::CAcadChunkStore& store = other.GetOwnData().store;
    store.SetChunk("FROD", Int32(block.size()), 0, block.data());
    other.GetOps().Load(store);
    // Asserted before At(0) is used, since a block that failed to load would leave no operation to
    // read.
    ASSERT_EQ(other.GetOps().Count(), 1u);
    const CFrameJointParams loaded = static_cast<const CFrameOpTenon&>(other.GetOps().At(0)).GetParams();
    EXPECT_EQ(std::memcmp(&loaded, &p, sizeof p), 0);
    // The loaded parameters must also write out as the preset they came from, which ties the
    // binary record back to the XML.
    XMLItem again = XMLItem::CreateRoot("preset");
    again.AddAttr("id", id);
    CFrameJointParams::WriteXml(loaded, again);
    EXPECT_EQ(XMLItem::Compare(again, presets.FindPreset(id)), 0);
  }
}

// A stored record's shoe id is untrusted: without a terminator it is read as its
// first 23 characters.
TEST_F(JointPresets, AStoredShoeIdWithoutTerminatorKeeps23) {
  optest::OpPlank& plank = NewPlank();
  auto& op = static_cast<CFrameOpTenon&>(AddMaster(plank, kOpTenon));
  // Writes straight into the record bytes, bypassing SetParams. All 24 bytes of the field are
  // filled, leaving no room for a terminator.
  std::memset(op.record.data() + oprec::kTenonParams + offsetof(CFrameJointParams, shoeid), 'y', 24);
  const std::string block = SavedBlock(plank);
  optest::OpPlank& other = NewPlank();
  kl::CAcadChunkStore& store = other.GetOwnData().store;
  store.SetChunk("FROD", Int32(block.size()), 0, block.data());
  other.GetOps().Load(store);
  ASSERT_EQ(other.GetOps().Count(), 1u);
  const CFrameJointParams p = static_cast<const CFrameOpTenon&>(other.GetOps().At(0)).GetParams();
  // Building the string relies on GetParams having put a terminator at index 23; the 24th 'y' is
  // given up for it.
  EXPECT_EQ(std::string(p.shoeid), std::string(23, 'y'));
}

}  // namespace
