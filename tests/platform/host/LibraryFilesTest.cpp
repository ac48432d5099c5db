// Library parts from files: the data folder's timber plank part carries every
// parameter its handler names with its kind and the values of a new plank; a
// broken file is refused with its file, line and element while the others load;
// a placed part's array and text parameters go through the project file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "IO/Location.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using SpHost::Param;

// Names are compared exactly, case included: a list below asks for both "ironHeight" and
// "ironheight" as two parameters. The pointer leads into the part's own list, so it lasts only as
// long as that list is left alone. A missing name gives null, which one test uses as proof of
// absence; callers that dereference at once need the name to be there.
const Param* Find(const SpHost::LibPart& part, const std::string& name) {
  for (const Param& p : part.params)
    if (p.Name() == name) return &p;
  return nullptr;
}

// Binary mode keeps every "\n" as one byte, and truncation drops what an earlier case left under
// the same name. The stream closes on return, so the text is on disk before a loader opens it. The
// folder must exist already, since an ofstream creates none.
void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct LibraryFilesTest : SpTest::HostFixture {};

TEST_F(LibraryFilesTest, TheTimberPlankPartCarriesEveryParameterWithItsKind) {
  const Int32 index = Test().TimberPlankPart();
  // Index 0 stands for no part, so the test stops here before the lookup is dereferenced.
  ASSERT_NE(index, 0);
  const SpHost::LibPart& part = *Host().Db().FindLibPart(index);
  EXPECT_EQ(part.rec.typeID, HostLibType::Object);
  EXPECT_EQ(std::u16string(part.rec.docu_UName), u"Sparvik timber plank");

  // The four kinds are the combinations of two independent flags, array or single and text or
  // number; the loop below tests each flag on its own.
  enum Kind { Number, Text, NumberArray, TextArray };
  const std::vector<std::pair<Kind, std::vector<const char*>>> kinds = {
      {Number,
       {"iBegX",
        "iBegY",
        "iBegZ",
        "iEndX",
        "iEndY",
        "iEndZ",
        "iTiltAngle",
        "iTiltAngleConverted",
        "iRotAngle",
        "zzyzx",
        "iLen",
        "iWidth",
        "iHeight",
        "A",
        "B",
        "iMatShape",
        "iMaxLen",
        "iMatFixLen",
        "iPriority",
        "iElemLocked",
        "iCnc",
        "iCncFraming",
        "iIncludeDim",
        "iIncludeWeight",
        "iIncludeCutlist",
        "iFlags",
        "iProfBlock",
        "iProfY1",
        "iProfY2",
        "iShowIn2D",
        "iForceShow2D",
        "iWire3D",
        "iUseCutPlane2D",
        "iUseCutPlaneProj",
        "iCutPlaneGlobZ",
        "iIsProjOnly",
        "iProjBegX",
        "iProjBegY",
        "iProjEndX",
        "iProjEndY",
        "iForceUpdateProj",
        "iProjDelRelated",
        "iProjLevelOff",
        "iDragHs",
        "iTiltAngleUI"}},
      {Text,
       {"iMatId", "iMatIdBase", "iUsageId", "iQuality", "iElemGroup", "iElemModule", "iCncPackage", "cnc_matindex",
        "cnc_matname", "iShow2dStrList"}},
      {NumberArray, {"iMc", "iMatProfileTbl", "iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd", "iProjTbl"}},
      {TextArray, {"iMcStr"}}};
  // Counts the names that were really looked up: 45 numbers, 10 texts, 6 number arrays and 1 text
  // array make 62. A name added to or dropped from the table needs the total changed with it.
  int checked = 0;
  for (const auto& [kind, names] : kinds)
    for (const char* name : names) {
      const Param* p = Find(part, name);
      // ASSERT ends the whole test on a missing name, because the two checks after it dereference
      // the pointer.
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p->IsArray(), kind == NumberArray || kind == TextArray) << name;
      EXPECT_EQ(p->IsText(), kind == Text || kind == TextArray) << name;
      ++checked;
    }
  EXPECT_EQ(checked, 62);

  // The new plank's arrays: one zero row of the machining table's 16 columns, one
  // empty option text, the profiles as (x, y, status) and the projection's 9 columns.
  const std::vector<std::pair<const char*, Int32>> columns = {
      {"iMc", 16},    {"iMatProfileTbl", 3}, {"iMatProfileXzBeg", 3}, {"iMatProfileXzMid", 3}, {"iMatProfileXzEnd", 3},
      {"iProjTbl", 9}};
  // These names were all found by the loop above, so the pointers need no null check here. The
  // values lie in one flat vector of dim1 times dim2 entries: one row of iMc is 16 zeros, one row
  // of iProjTbl is 9.
  for (const auto& [name, width] : columns) {
    const Param* p = Find(part, name);
    EXPECT_EQ(p->rec.dim1, 1) << name;
    EXPECT_EQ(p->rec.dim2, width) << name;
    EXPECT_EQ(p->numbers, std::vector<double>(size_t(width), 0.0)) << name;
  }
  const Param* mcStr = Find(part, "iMcStr");
  // One empty text is not the same as no texts: the vector must hold exactly one item.
  EXPECT_EQ(mcStr->texts, std::vector<std::u16string>{u""});
  for (const char* zero :
       {"iBegX", "iEndX", "iTiltAngle", "iRotAngle", "iProjDelRelated", "iIsProjOnly", "iElemLocked"})
    EXPECT_EQ(Find(part, zero)->rec.value.real, 0.0) << zero;
  // The one flag checked here that starts switched on, unlike the zeros above.
  EXPECT_EQ(Find(part, "iShowIn2D")->rec.value.real, 1.0);
  // A terminator in the first place means an empty text.
  EXPECT_EQ(Find(part, "iMatIdBase")->rec.value.uStr[0], u'\0');
}

// The log, the log column, the steel sections and the drawing frames of the data
// folder, and the older log without the common machining storage that tests load in
// the log's place.
TEST_F(LibraryFilesTest, TheLogPartsAndSteelSectionsCarryTheirParameters) {
  // Loads the whole folder first, since the lookups by GUID below find only parts the model
  // already holds.
  Test().LoadLibrary(SpSystem::DataFilePath("library"));
  // Looks a part up by GUID and returns the model's own object. It uses EXPECT because ASSERT
  // leaves with a bare return, which a lambda that returns a reference cannot do.
  auto part = [&](const char* guid) -> const SpHost::LibPart& {
    const Int32 index = Host().Db().FindLibPartByGuid(GS::Guid::Parse(guid));
    EXPECT_NE(index, 0) << guid;
    return *Host().Db().FindLibPart(index);
  };
  // One expected parameter. For a text array only the row count is compared, so its columns entry
  // stays 0 in the lists: {"machiningstr", true, 1, 0} asks for one row of text, {"machining",
  // false, 1, 10} for one row of ten numbers.
  struct Expect {
    const char* name;
    bool text;
    Int32 rows, columns;  // 0 rows: not an array
  };
  auto check = [&](const SpHost::LibPart& lp, const std::vector<Expect>& list) {
    for (const Expect& e : list) {
      const Param* p = Find(lp, e.name);
      // Leaves only this lambda: the rest of the list is skipped, but the test goes on with the
      // next part.
      ASSERT_NE(p, nullptr) << e.name;
      EXPECT_EQ(p->IsText(), e.text) << e.name;
      EXPECT_EQ(p->IsArray(), e.rows > 0) << e.name;
      if (e.rows > 0) {
        EXPECT_EQ(p->rec.dim1, e.rows) << e.name;
        if (!e.text) {
          EXPECT_EQ(p->rec.dim2, e.columns) << e.name;
        }
      }
    }
  };
  // Leaves out iMc and iMcStr, which get a check of their own below: they are the two that the
  // older log with the same GUID does not have.
  const std::vector<Expect> logCommon = {{"aptyyppi", true, 0, 0},     {"lptyyppi", true, 0, 0},
                                         {"alkuextra", false, 0, 0},   {"loppuextra", false, 0, 0},
                                         {"karap", false, 0, 0},       {"puolitus", true, 0, 0},
                                         {"puolitusoff", false, 0, 0}, {"zzyzx", false, 0, 0},
                                         {"iXoffObj", false, 0, 0},    {"iYoffObj", false, 0, 0},
                                         {"A", false, 0, 0},           {"hirsityyppi", true, 0, 0},
                                         {"iQuality", true, 0, 0},     {"usage", true, 0, 0},
                                         {"iProjType", false, 0, 0},   {"iForceUpdateProj", false, 0, 0},
                                         {"iFlags", false, 0, 0},      {"kaato", true, 0, 0},
                                         {"naytaMuu", false, 0, 0},    {"XS", false, 0, 0},
                                         {"YS", false, 0, 0},          {"kierto", false, 0, 0},
                                         {"machining", false, 1, 10},  {"machiningstr", true, 1, 0},
                                         {"sal", false, 1, 6},         {"auk", false, 1, 6}};
  const SpHost::LibPart& log = part("9277F2C2-B9EE-11D8-A788-000A9575B220");
  check(log, logCommon);
  check(log, {{"iMc", false, 1, 16}, {"iMcStr", true, 1, 0}});
  check(part("FDDF39BA-935A-4A61-B2EC-A0F9BAC3197A"),
        {{"zzyzx", false, 0, 0},       {"iTilt", false, 0, 0},        {"ironHeight", false, 0, 0},
         {"iFlags", false, 0, 0},      {"iIronBeg", false, 0, 0},     {"iIronEnd", false, 0, 0},
         {"irontypeid", true, 0, 0},   {"colcode", true, 0, 0},       {"iBegType", false, 0, 0},
         {"iBegAngle", false, 0, 0},   {"iBegDepth", false, 0, 0},    {"iBegRotate", false, 0, 0},
         {"iEndType", false, 0, 0},    {"iEndAngle", false, 0, 0},    {"iEndDepth", false, 0, 0},
         {"iEndRotate", false, 0, 0},  {"iRustic", false, 0, 0},      {"iDimBot", false, 0, 0},
         {"ironheight", false, 0, 0},  {"drilltop", false, 0, 0},     {"drillbottom", false, 0, 0},
         {"iMachining", false, 1, 10}, {"iMachiningstr", true, 1, 0}, {"iMc", false, 1, 16},
         {"iMcStr", true, 1, 0},       {"iProjType", false, 0, 0},    {"iForceUpdateProj", false, 0, 0},
         {"naytaMuu", false, 0, 0},    {"iShow2dProj", true, 0, 0}});
  // The four sets of steel-section parameters: rotation axis, angle, insertion point, four sizes.
  const std::vector<std::pair<const char*, std::vector<Expect>>> steel = {
      {"5E7E0001-0000-4000-8000-000000000001",
       {{"iRotAxis", true, 0, 0}, {"rotationAngle", false, 0, 0}, {"iInsertPoint", true, 0, 0}}},
      {"5E7E0001-0000-4000-8000-000000000002",
       {{"iRotAxis", true, 0, 0}, {"Angle", false, 0, 0}, {"iInsertPoint", true, 0, 0}}},
      {"5E7E0001-0000-4000-8000-000000000003",
       {{"stRotAxis", false, 0, 0}, {"Angle", false, 0, 0}, {"stInsertPoint", false, 0, 0}}},
      {"5E7E0001-0000-4000-8000-000000000004",
       {{"gs_rot_axis", false, 0, 0},
        {"ang", false, 0, 0},
        {"gs_stationary", false, 0, 0},
        {"ws", false, 0, 0},
        {"ds", false, 0, 0},
        {"wt", false, 0, 0},
        {"ft", false, 0, 0}}}};
  // The first three sets name their four sizes alike, so these are checked here once for each. The
  // fourth calls them ws, ds, wt and ft, which its own list already covers.
  for (size_t i = 0; i < steel.size(); ++i) {
    const SpHost::LibPart& lp = part(steel[i].first);
    check(lp, steel[i].second);
    if (i < 3)
      check(lp, {{"sectWidth", false, 0, 0},
                 {"sectDepth", false, 0, 0},
                 {"sectThick", false, 0, 0},
                 {"flangeThick", false, 0, 0}});
  }
  EXPECT_EQ(Find(part("5E7E0001-0000-4000-8000-000000000001"), "iInsertPoint")->rec.value.uStr, std::u16string(u"Top"));

  // With the folder loaded, the helper has to answer with the part already in the model, the same
  // index that the GUID gives, and not with a second copy.
  EXPECT_EQ(Test().LogPart(), Host().Db().FindLibPartByGuid(log.Guid()));
  EXPECT_NE(Test().LogColumnPart(), 0);
  // Sets count from 1 and the table from 0, so set 4 is compared with steel[3].
  for (int set = 1; set <= 4; ++set)
    EXPECT_EQ(Host().Db().FindLibPart(Test().SteelSectionPart(set))->Guid(),
              GS::Guid::Parse(steel[size_t(set - 1)].first));
  // Both logs carry one GUID, so the helper refuses to bring in the older one while the log is
  // loaded. This check therefore needs the folder load at the top of the test.
  EXPECT_THROW(Test().LogPartWithoutMc(), std::logic_error) << "never beside the log";
  // The two drawing frames: the print frame and the log drawing frame, parts of their
  // own with the same parameters, the stored frames' two older ones kept.
  for (const char* guid : {"7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90", "554B3BEE-962C-4AE9-ACA8-E928A3C731E9"})
    check(part(guid), {{"A", false, 0, 0},
                       {"B", false, 0, 0},
                       {"print_order", false, 0, 0},
                       {"name", true, 0, 0},
                       {"manual_resize", false, 0, 0},
                       {"master", true, 0, 0},
                       {"print_this", false, 0, 0},
                       {"iFrameKind", false, 0, 0},
                       {"iFrameName", true, 0, 0}});
  EXPECT_EQ(Find(part("7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90"), "print_this")->rec.value.real, 1.0);
}

// The older log, with the log's GUID, in a library without the log.
TEST_F(LibraryFilesTest, TheOlderLogLacksTheCommonMachiningStorage) {
  // The library folder is deliberately not loaded before this call, because the helper throws once
  // the log with the same GUID is present.
  const SpHost::LibPart& older = *Host().Db().FindLibPart(Test().LogPartWithoutMc());
  EXPECT_EQ(older.Guid(), GS::Guid::Parse("9277F2C2-B9EE-11D8-A788-000A9575B220"));
  // These names are in the log's list as well, so the part is still a log with its older machining
  // arrays, and the two nulls below are a real difference and not a failed lookup.
  for (const char* name : {"machining", "machiningstr", "sal", "alkuextra", "puolitus"})
    EXPECT_NE(Find(older, name), nullptr) << name;
  EXPECT_EQ(Find(older, "iMc"), nullptr);
  EXPECT_EQ(Find(older, "iMcStr"), nullptr);
  // The materials file of the tests beside it.
  std::ifstream kevra(SpTest::TestHost::TestDataPath("KevraBlocks.xml"));
  const std::string text((std::istreambuf_iterator<char>(kevra)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty text, so this check fails for a missing file as
  // well as for one without the manufacturer.
  EXPECT_NE(text.find("<manufacturer name=\"KEVRA\"/>"), std::string::npos);
}

TEST_F(LibraryFilesTest, ABrokenFileIsNamedWithItsLineAndTheOthersLoad) {
  // The sound neighbour of each broken file. Its parameters are checked by position below, so "n"
  // must stay first and "t" second; the different values in the 2 by 2 array show the order in
  // which rows are stored.
  const std::string good =
      "<libpart guid=\"5A3D0000-0000-4000-8000-0000000000A1\" name=\"Crate\" type=\"object\" a=\"1\" b=\"2\">\n"
      "  <planbox xmin=\"-0.5\" ymin=\"-1\" xmax=\"0.5\" ymax=\"1\"/>\n"
      "  <param name=\"n\" type=\"integer\" rows=\"2\" columns=\"2\"><row>1 2</row><row>3 4</row></param>\n"
      "  <param name=\"t\" type=\"text\" rows=\"1\" columns=\"2\"><item>a</item><item>b</item></param>\n"
      "</libpart>\n";
  const std::string head =
      "<libpart guid=\"5A3D0000-0000-4000-8000-0000000000B2\" name=\"Bad\" type=\"object\" a=\"1\" b=\"1\">\n";
  struct Case {
    const char* name;
    std::string text;
    // Searched for anywhere in the message, so an entry may leave out the line number when only
    // the wording matters.
    const char* error;  // after "<file>:"
  };
  // One character over the limit of 255; the case with a name of 32 bytes likewise goes one over
  // its limit of 31.
  const std::string long256(256, 'x');
  const std::vector<Case> cases = {
      {"not xml", "<libpart", ":1: "},
      {"wrong root", "<part/>\n", ":1: <part>: the document element must be <libpart>"},
      {"bad guid", "<libpart guid=\"nope\" name=\"x\" type=\"object\" a=\"1\" b=\"1\"/>",
       "guid \"nope\" is not a GUID"},
      {"missing size", "<libpart guid=\"5A3D0000-0000-4000-8000-0000000000B2\" name=\"x\" type=\"object\" a=\"1\"/>",
       "missing attribute \"b\""},
      {"unknown type", head + "\n  <param name=\"p\" type=\"colour\" value=\"1\"/>\n</libpart>",
       ":3: <param>: unknown parameter type \"colour\""},
      {"short row",
       head + "  <param name=\"m\" type=\"number\" rows=\"1\" columns=\"3\">\n<row>1 2</row></param>\n</libpart>",
       ":3: <row>: 2 values where 3 columns are declared"},
      {"missing row", head + "  <param name=\"m\" type=\"number\" rows=\"2\"><row>1</row></param>\n</libpart>",
       ":2: <param>: 1 rows where 2 are declared"},
      {"text too long", head + "  <param name=\"s\" type=\"text\" value=\"" + long256 + "\"/>\n</libpart>",
       ":2: <param>: text longer than 255 characters"},
      {"name too long", head + "  <param name=\"" + std::string(32, 'n') + "\" type=\"number\"/>\n</libpart>",
       "longer than 31 bytes"},
      {"twice", head + "  <param name=\"p\" type=\"number\"/>\n  <param name=\"p\" type=\"number\"/>\n</libpart>",
       ":3: <param>: parameter \"p\" given twice"},
      {"not a number", head + "  <param name=\"p\" type=\"length\" value=\"1m\"/>\n</libpart>",
       "value \"1m\" is not a number"},
      {"unknown element", head + "  <material/>\n</libpart>", ":2: <material>: unknown element"},
      {"unknown 3D model",
       "<libpart guid=\"5A3D0000-0000-4000-8000-0000000000B2\" name=\"x\" type=\"object\" a=\"1\" b=\"1\""
       " model3d=\"flat\"/>",
       "model3d \"flat\" is neither \"none\" nor \"box\""},
  };
  // The closing slash matters, because file names are appended to this string directly.
  const std::string folder = Test().Root() + "lib/";
  for (const Case& c : cases) {
    // Each case starts from an empty folder; on the first round there is nothing to remove, which
    // is not an error. Creating "sub" creates its parent too.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "sub");
    Write(folder + "a.xml", c.text);
    // Lies one level down, so finding "Crate" below also shows that the loader goes into
    // subfolders.
    Write(folder + "sub/good.xml", good);
    // Must turn up neither as a loaded part nor as an error, since the counts below allow for one
    // of each.
    Write(folder + "notes.txt", "not a part");
    // A new model for each case: in a shared one "Crate" would be refused from the second round
    // on, as its GUID would be held already.
    SpHost::Model fresh = SpHost::Model::Fresh();
    const SpHost::LibraryLoad load = SpHost::LoadLibraryFolder(fresh, folder);
    ASSERT_EQ(load.errors.size(), 1u) << c.name;
    // rfind from position 0 can match only at the start, so the message has to begin with the full
    // path of the broken file.
    EXPECT_EQ(load.errors[0].rfind(folder + "a.xml", 0), 0u) << c.name << ": " << load.errors[0];
    EXPECT_NE(load.errors[0].find(c.error), std::string::npos) << c.name << ": " << load.errors[0];
    EXPECT_EQ(load.loaded, std::vector<std::string>{"Crate"}) << c.name;
    // Parts are appended, so the one just loaded is the last.
    const SpHost::LibPart& crate = fresh.Library().back();
    EXPECT_EQ(crate.details.planBox.xMin, -0.5);
    // Rows follow one another in the flat vector: "1 2" and "3 4" become 1, 2, 3, 4.
    EXPECT_EQ(crate.params[0].numbers, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(crate.params[1].texts, (std::vector<std::u16string>{u"a", u"b"}));
  }
  // The test host loads a single file, and refuses a part it holds already (by its GUID).
  EXPECT_EQ(Test().LoadLibrary(folder + "sub/good.xml"), std::vector<std::string>{"Crate"});
  // The same file into the same model, this time through the function that returns its errors in a
  // list; the test host's own loader throws instead, as the check on the whole folder shows.
  const SpHost::LibraryLoad again = SpHost::LoadLibraryFile(Host().MutableDb(), folder + "sub/good.xml");
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_NE(again.errors[0].find("already holds"), std::string::npos);
  EXPECT_THROW(Test().LoadLibrary(folder), std::runtime_error) << "a.xml is broken";
  // A folder that does not exist counts as one error and not as an empty library.
  EXPECT_EQ(SpHost::LoadLibraryFolder(Host().MutableDb(), folder + "missing").errors.size(), 1u);
}

// A part loaded from a file names that file as its location, by index, by name and
// by unique ID alike, the host's own object each time; a part made in code has none.
TEST_F(LibraryFilesTest, APartLoadedFromAFileNamesItsFileAsItsLocation) {
  const std::string file = SpSystem::DataFilePath("library/cutshapes/SparvikCutRound.xml");
  ASSERT_EQ(Test().LoadLibrary(file), std::vector<std::string>{"Sparvik cut round end"});
  // Library indices count from 1, so the size right after loading is the index of the newest part.
  // It has to be read before the second part is added.
  const Int32 loaded = Int32(Host().Db().Library().size());
  SpHost::LibPart made;
  made.rec.typeID = HostLibType::Object;
  made.rec.mainGuid = GS::Guid::Generate();
  std::u16string name = u"Made in code";
  std::copy(name.begin(), name.end(), made.rec.docu_UName);
  const Int32 inCode = Test().AddLibPart(made);

  // Only the index is filled in; it alone chooses the part.
  HostLibPartRecord byIndex{};
  byIndex.index = loaded;
  ASSERT_EQ(HostLibPartGet(&byIndex), NoError);
  // Has to stop the test here, since the pointer is dereferenced below.
  ASSERT_NE(byIndex.location, nullptr);
  const auto* location = static_cast<const IO::Location*>(byIndex.location);
  // The expected path passes through IO::Location too, so both sides are written in the same form
  // whatever the data folder's path looks like.
  EXPECT_EQ(location->ToUtf8Path(), IO::Location(file).ToUtf8Path());
  GS::UniString last;
  ASSERT_EQ(location->GetLastLocalName(&last), NoError);
  EXPECT_EQ(last.ToUtf8(), "SparvikCutRound.xml");

  // The record starts zeroed, which supplies the terminator that the copy of the name leaves out;
  // the index stays 0, so the name has to find the part.
  HostLibPartRecord byName{};
  const std::u16string shape = u"Sparvik cut round end";
  std::copy(shape.begin(), shape.end(), byName.docu_UName);
  ASSERT_EQ(HostLibPartSearch(&byName), NoError);
  // Compares the pointers and not the paths: both lookups hand out one object that belongs to the
  // host, and the caller does not free it.
  EXPECT_EQ(byName.location, byIndex.location);

  HostLibPartRecord ofCode{};
  ofCode.index = inCode;
  ASSERT_EQ(HostLibPartGet(&ofCode), NoError);
  EXPECT_EQ(ofCode.location, nullptr);
  EXPECT_EQ(Host().Db().FindLibPart(loaded)->rec.location, nullptr) << "the model's record stays without pointer";
}

TEST_F(LibraryFilesTest, APlacedPlanksArrayAndTextParametersGoThroughTheProjectFile) {
  const Int32 part = Test().TimberPlankPart();
  SpHost::Element plank = SpHost::MakeObject(part, {1, 2}, 0.0, 3.0, 0.095);
  // The plank gets its own copy of the part's parameters, so the changes below leave the library
  // part as it was.
  plank.memo().params = Host().Db().FindLibPart(part)->params;
  // Replaces entries in place, which keeps their order; three of them now differ from the part's
  // defaults, so a load that fell back on the defaults would be noticed.
  for (Param& p : plank.memo().params.Edit()) {
    // Two rows of 16 make the 32 values, where the part itself has one row.
    if (p.Name() == "iMc")
      p = SpHost::NumberArrayParam("iMc", HostParType::RealNum, 2, 16, std::vector<double>(32, 1.5));
    // An empty first text shows that it is not dropped and does not shift the second, which has a
    // letter outside ASCII and a space to carry through the file.
    if (p.Name() == "iMcStr") p = SpHost::TextArrayParam("iMcStr", 2, 0, {u"", u"\u00e5 opt"});
    if (p.Name() == "iMatId") p = SpHost::TextParam("iMatId", u"C24-45x145");
  }
  const API_Guid guid = Test().Create(plank);
  // A copy and not a reference, because loading the project below replaces the elements in this
  // same host.
  const std::vector<Param> before = Host().Db().Find(guid)->memo().params;
  const std::string path = Test().Root() + "plank.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  // Looked up anew after the load: the element keeps its GUID in the project file, while earlier
  // pointers to it must not be used any more.
  const std::vector<Param>& after = Host().Db().Find(guid)->memo().params;
  // Equal sizes are needed before the loop reads both lists with one index.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].Name(), before[i].Name());
    EXPECT_EQ(after[i].numbers, before[i].numbers) << before[i].Name();
    EXPECT_EQ(after[i].texts, before[i].texts) << before[i].Name();
    // Compares the value's full bytes, so in a short text whatever follows the terminator has to
    // match as well.
    EXPECT_EQ(std::memcmp(&after[i].rec.value, &before[i].rec.value, sizeof before[i].rec.value), 0)
        << before[i].Name();
  }
}

}  // namespace
