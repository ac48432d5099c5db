// The project file: every part of the model round-trips; save, load and save
// again gives identical bytes; broken files are refused with a named place and
// leave the model as it was.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "ElementKinds.hpp"
#include "GSRoot/Memory.hpp"
#include "ProjectCodec.hpp"
#include "SpHost/ProjectBytes.hpp"
#include "SpTest/TestHost.hpp"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct ProjectFileTest : SpTest::HostFixture {
  // A small project touching every part of the model.
  void BuildProject() {
    SpHost::Model& db = Host().MutableDb();
    db.stories.push_back({1, 3.0, 2.8, u"First Floor"});
    Int32 door = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
    // A fixed GUID without zero bytes: tests find the part's record by its GUID, and a
    // record is stored without its trailing zero bytes, so a GUID ending in one would
    // not be found whole in the file.
    Int32 plank = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Plank", GS::Guid::Parse("5C2E8A41-7B3D-4F19-A6E2-9D4B7C1E3F58"), 0.1, 0.2,
        {SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 2, {1, 2, 3, 4}),
         SpHost::TextArrayParam("t", 1, 0, {u"\u00e5\u00e4"})}));
    API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.6));
    Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, door, 2, 0.9, 2.1, 0));
    API_Guid obj = Test().Create(SpHost::MakeObject(plank, {1, 2}, 0.5, 0, 0, 1));
    Test().Create(SpHost::MakeSlab({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, 0, 0.25));
    Test().Create(SpHost::MakeText({1, 1}, "Kök", 2.5));
    gone = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
    ASSERT_EQ(Host().Delete({gone}), NoError);
    HostElementUserData ud{};
    ud.platformSign = kPlatformSignHere;
    ud.dataHdl = BMAllocateHandle(7, ALLOCATE_CLEAR, 0);
    ASSERT_EQ(HostElementSetUserData(&obj, &ud), NoError);
    ASSERT_EQ(HostProjectDataSet(&ud), NoError);
    BMKillHandle(&ud.dataHdl);
    API_Guid group{};
    API_Guid members[] = {wall, obj};
    ASSERT_EQ(HostGroupCreate(members, 2, &group, nullptr), NoError);
    HostAttributeRecord layer{};
    layer.header.typeID = HostAttrType::Layer;
    std::strcpy(layer.header.name, "Sparvik Temp");
    ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
    Host().UserSelect({obj});
    // A half disc: two corners and an arc, which the program side may build.
    SpHost::Element half = SpHost::MakeSlab({{-1, 0}, {1, 0}}, 0, 0.1);
    half.memo().poly.parcs = {{1, 2, 0.0}, {2, 3, 3.14159}};
    Test().Create(half);
  }
  API_Guid gone{};  // a line deleted while the project was built
};

TEST_F(ProjectFileTest, SaveLoadSaveGivesIdenticalBytesAndTheSameModel) {
  BuildProject();
  const std::string a = Test().Root() + "a.spproj", b = Test().Root() + "b.spproj";
  ASSERT_EQ(Host().SaveProject(a), NoError);

  SpHost::Host other;
  std::string error;
  ASSERT_EQ(other.LoadProject(a, &error), NoError) << error;
  ASSERT_EQ(other.SaveProject(b), NoError);
  const std::string bytesA = ReadAll(a);
  EXPECT_GT(bytesA.size(), 4u * sizeof(HostElementRecord));
  EXPECT_TRUE(bytesA == ReadAll(b));

  const SpHost::Model& x = Host().Db();
  const SpHost::Model& y = other.Db();
  // The live elements, in their order; the deleted line is not in the file.
  std::vector<const SpHost::Element*> live;
  for (const SpHost::Element& e : x.Elements())
    if (!e.deleted) live.push_back(&e);
  ASSERT_EQ(live.size(), y.Elements().size());
  EXPECT_EQ(y.Find(gone), nullptr);
  for (size_t i = 0; i < live.size(); ++i) {
    const SpHost::Element& e = *live[i];
    const SpHost::Element& f = y.Elements()[i];
    EXPECT_TRUE(e.rec == f.rec) << i;
    EXPECT_EQ(e.deleted, f.deleted);
    EXPECT_EQ(e.memo().drafting().textContent, f.memo().drafting().textContent);
    EXPECT_EQ(e.memo().poly.vertexIDs, f.memo().poly.vertexIDs);
    ASSERT_EQ(e.memo().params.size(), f.memo().params.size());
    for (size_t k = 0; k < e.memo().params.size(); ++k) {
      EXPECT_EQ(e.memo().params[k].numbers, f.memo().params[k].numbers);
      EXPECT_EQ(e.memo().params[k].texts, f.memo().params[k].texts);
    }
    EXPECT_EQ(e.userData().size(), f.userData().size());
  }
  EXPECT_EQ(y.stories.size(), 2u);
  EXPECT_EQ(y.Links().groups.size(), 1u);
  EXPECT_EQ(y.AddOns().blocks.size(), 1u);
  EXPECT_EQ(y.selection, x.selection);
  EXPECT_EQ(y.SearchAttribute(HostAttrType::Layer, "sparvik temp"), x.Attributes(HostAttrType::Layer).size());
  // New elements of the loaded project get GUIDs the original never gave.
  SpHost::Element more = SpHost::MakeLine({0, 0}, {2, 2});
  ASSERT_EQ(other.Create(more), NoError);
  EXPECT_EQ(x.Find(more.rec.header().guid), nullptr);
}

// Records keep every byte through a save and a load: one whose bytes end in the
// model's head of the record and ones with a byte past it, as far as the last.
TEST_F(ProjectFileTest, RecordsWithBytesPastTheirNamedFieldsLoadWhole) {
  std::vector<API_Guid> lines;
  for (size_t at : {size_t(0), SpHost::kElementRecordHead, sizeof(HostElementRecord) - 1}) {
    SpHost::Element line = SpHost::MakeLine({0, double(lines.size())}, {1, 1});
    if (at != 0) line.rec.Change([&](HostElementRecord& whole) { whole.bytes[at] = UInt8(at % 251 + 1); });
    lines.push_back(Test().Create(line));
  }
  const std::string a = Test().Root() + "a.spproj", b = Test().Root() + "b.spproj";
  ASSERT_EQ(Host().SaveProject(a), NoError);
  SpHost::Host other;
  std::string error;
  ASSERT_EQ(other.LoadProject(a, &error), NoError) << error;
  for (const API_Guid& guid : lines) {
    ASSERT_NE(other.Db().Find(guid), nullptr);
    EXPECT_TRUE(other.Db().Find(guid)->rec == Host().Db().Find(guid)->rec);
  }
  EXPECT_TRUE(other.Db().Find(lines.back())->rec.HasTail());
  ASSERT_EQ(other.SaveProject(b), NoError);
  EXPECT_TRUE(ReadAll(a) == ReadAll(b));
}

// A loaded element's parameters are held packed: saving the project again writes
// them without making their records, and a lease of them hands out the records as
// they were saved, each array with its data.
TEST_F(ProjectFileTest, LoadedParametersStayPackedThroughASaveAndLeaseAsSaved) {
  BuildProject();
  const std::string a = Test().Root() + "a.spproj", b = Test().Root() + "b.spproj";
  ASSERT_EQ(Host().SaveProject(a), NoError);
  API_Guid obj{};
  for (const SpHost::Element& e : Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object) obj = e.rec.header().guid;
  const std::vector<SpHost::Param> saved = Host().Db().Find(obj)->memo().params;
  ASSERT_EQ(saved.size(), 2u);

  std::string error;
  ASSERT_EQ(Host().LoadProject(a, &error), NoError) << error;
  const SpHost::ParamList& loaded = Host().Db().Find(obj)->memo().params;
  EXPECT_TRUE(loaded.Packed());
  ASSERT_EQ(Host().SaveProject(b), NoError);
  EXPECT_TRUE(ReadAll(a) == ReadAll(b));
  EXPECT_TRUE(loaded.Packed());

  HostParamLease lease{};
  ASSERT_EQ(HostElementLeaseParams(&obj, &lease), NoError);
  ASSERT_EQ(size_t(lease.count), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    const HostAddParType& r = *lease.records[i];
    EXPECT_EQ(std::memcmp(&r, &saved[i].rec, offsetof(HostAddParType, auxHandle)), 0) << i;
    ASSERT_NE(r.value.array, nullptr) << i;
  }
  const double* mc = reinterpret_cast<const double*>(*lease.records[0]->value.array);
  EXPECT_EQ(std::vector<double>(mc, mc + 4), saved[0].numbers);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(*lease.records[1]->value.array)), saved[1].texts[0]);
  EXPECT_EQ(HostParamLeaseRelease(&lease), NoError);
}

// Where each section of a file lies: "SPPJ", u32 version, then per section a
// 4-byte tag, u32 section version, u64 payload length and the payload.
struct Section {
  size_t header = 0;  // where the tag is
  size_t at = 0;      // where the payload is
  UInt64 length = 0;
};

std::map<std::string, Section> Sections(const std::string& file) {
  std::map<std::string, Section> out;
  for (size_t pos = 8; pos + 16 <= file.size();) {
    Section s;
    s.header = pos;
    std::memcpy(&s.length, &file[pos + 8], 8);
    s.at = pos + 16;
    out[file.substr(pos, 4)] = s;
    pos = s.at + size_t(s.length);
  }
  return out;
}

template <class T>
void PutAt(std::string& bytes, size_t at, T v) {
  std::memcpy(&bytes[at], &v, sizeof v);
}

template <class T>
std::string BytesOf(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Large records are stored as their used bytes after a u32 length. Makes the one
// whose own bytes begin at `at` whole (its length the record's size, the zeros it
// left out put back), so that any field of it can be set; its section grows by as
// much.
void Untrim(std::string& bytes, size_t at, size_t size) {
  UInt32 used = 0;
  std::memcpy(&used, &bytes[at - 4], 4);
  ASSERT_LE(used, size);
  for (const auto& [tag, s] : Sections(bytes))
    if (at >= s.at && at < s.at + size_t(s.length)) PutAt(bytes, s.header + 8, UInt64(s.length + (size - used)));
  bytes.insert(at + used, size - used, '\0');
  PutAt(bytes, at - 4, UInt32(size));
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Corrupt and hostile files: each is refused with an error that names the file and
// the place (section, record, field); the model stays as it was and nothing is
// written, neither the file nor anything beside it.
TEST_F(ProjectFileTest, CorruptFilesAreRefusedNamingThePlaceAndChangeNothing) {
  BuildProject();
  const std::string folder = Test().Root() + "corrupt/";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "p.spproj";
  ASSERT_EQ(Host().SaveProject(Test().Root() + "before.spproj"), NoError);
  const std::string good = ReadAll(Test().Root() + "before.spproj");
  const std::map<std::string, Section> at = Sections(good);
  ASSERT_EQ(at.size(), 17u);
  const Section elem = at.at("ELEM"), view = at.at("VIEW");

  // A file of a model spoiled past what the API allows (the writer does not check).
  auto spoiled = [&](const std::function<void(SpHost::Model&)>& spoil) {
    SpHost::Host other;
    other.MutableDb() = Host().Db();
    spoil(other.MutableDb());
    const std::string file = Test().Root() + "spoiled.spproj";
    EXPECT_EQ(other.SaveProject(file), NoError);
    return ReadAll(file);
  };
  auto slab = [](SpHost::Model& m) -> SpHost::Element& {
    return *m.Edit(m.ElementGuids(HostElemType::Slab).at(0));
  };
  auto plank = [](SpHost::Model& m) -> SpHost::Param& { return m.EditLibrary().at(1).params.Edit().at(0); };
  auto arc = [&](double angle) {
    return spoiled([&](SpHost::Model& m) { slab(m).memo().poly.parcs = {{1, 2, angle}}; });
  };
  auto patched = [&](size_t where, UInt32 value) {
    std::string b = good;
    PutAt(b, where, value);
    return b;
  };
  // The slab's coordinates in the file: its count is the u32 before them.
  const std::vector<API_Coord>& outline =
      Host().Db().Find(Host().Db().ElementGuids(HostElemType::Slab).at(0))->memo().poly.coords;
  const size_t coords = good.find(std::string(reinterpret_cast<const char*>(outline.data()), outline.size() * 16));
  ASSERT_NE(coords, std::string::npos);
  // The second element's GUID made the first one's.
  std::string twice = good;
  const API_Guid first = Host().Db().Elements()[0].rec.header().guid,
                 second = Host().Db().Elements()[1].rec.header().guid;
  twice.replace(twice.find(BytesOf(second), elem.at), 16, BytesOf(first));
  std::string longer = good;  // a byte more in the view section than its fields
  longer.insert(view.at + size_t(view.length), 1, '\0');
  PutAt(longer, view.header + 8, UInt64(view.length + 1));

  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
    bool namesItsByte = false;  // the byte the error names holds the number that is not finite
  };
  auto segment = [](double width, double veneer) {
    HostSegmentRecord s{};
    s.seg.width = width;
    s.seg.height = 0.3;
    s.veneer.veneerThick = veneer;
    return s;
  };
  const Case cases[] = {
      {"empty", "", "file mark is cut short"},
      {"foreign", "PK\x03\x04 not a project", "file mark is not a project file's"},
      {"newer format", std::string("SPPJ\x06\0\0\0", 8), "format version is not supported"},
      {"cut in a section header", good.substr(0, elem.header + 6), "section 'ELEM': section version is cut short"},
      {"cut in a section", good.substr(0, elem.at + 100),
       "section 'ELEM': section length is larger than the bytes left"},
      {"sections missing", good.substr(0, view.header), "section 'VIEW' (view) is missing"},
      {"element count past the section", patched(elem.at, 0x7FFFFFFF),
       "section 'ELEM' (elements): elements has a count larger than the bytes left"},
      {"coordinate count past the section", patched(coords - 4, 0xFFFFFFFF),
       "element 4: polygon coordinates has a count larger than the bytes left"},
      {"newer section version", patched(elem.header + 4, 6),
       "section 'ELEM': section version 6 is not one this host reads"},
      {"record longer than its kind", patched(elem.at + 4, UInt32(sizeof(HostElementRecord) + 1)),
       "section 'ELEM' (elements), element 1: element record has a length of 4857 bytes, past its record's 4856"},
      {"section repeated", good + good.substr(8, at.at("PROJ").at + size_t(at.at("PROJ").length) - 8),
       "section 'PROJ': section repeats"},
      {"bytes after a section's fields", longer, "section 'VIEW' (view): section has bytes after its end"},
      {"GUID repeated", twice, "element 2: element record repeats a GUID"},
      {"contour end past the coordinates", spoiled([&](SpHost::Model& m) {
         slab(m).memo().poly.pends = {0, 99};
       }),
       "section 'ELEM' (elements), element 4: polygon contour end 1 is past the coordinates"},
      {"contour ends falling", spoiled([&](SpHost::Model& m) {
         slab(m).memo().poly.pends = {0, 5, 5};
       }),
       "polygon contour end 2 does not rise"},
      {"arc on no edge", spoiled([&](SpHost::Model& m) {
         slab(m).memo().poly.parcs = {{5, 6, 0.5}};
       }),
       "element 4: polygon arc 1 is on no edge"},
      {"arc of many turns", arc(4e7), "element 4: polygon arc 1 sweeps an angle that is not within a full turn"},
      {"arc of 1e300", arc(-1e300), "arc 1 sweeps an angle"},
      {"arc of no number", arc(NAN), "arc 1 sweeps an angle"},
      {"array dimensions past the values", spoiled([&](SpHost::Model& m) {
         plank(m).rec.dim1 = 100000;
         plank(m).rec.dim2 = 22;
       }),
       "section 'LIBR' (library), library part 2, parameter 1: parameter \"mc\" has array dimensions 100000 x 22 "
       "for 4 values stored"},
      {"negative array dimension", spoiled([&](SpHost::Model& m) { plank(m).rec.dim2 = -2; }),
       "parameter \"mc\" has a negative array dimension"},
      {"element's array short of values", spoiled([&](SpHost::Model& m) {
         SpHost::Element& obj = *m.Edit(m.ElementGuids(HostElemType::Object).at(0));
         obj.memo().params.Edit().at(0).numbers.pop_back();
       }),
       "element 3, parameter 1: parameter \"mc\" has array dimensions 2 x 2 for 3 values stored"},
      {"link to an element not held", spoiled([&](SpHost::Model& m) {
         m.EditLinks().solidLinks.push_back({GS::Guid::Generate(), first, 0, 0});
       }),
       "section 'LINK' (links), solid operation 1 joins an element the file does not hold"},
      {"element in an unlisted database",
       spoiled([&](SpHost::Model& m) { m.Edit(first)->database = GS::Guid::Generate(); }),
       "section 'ELEM' (elements), element 1 is in a view database the file does not list"},
      {"wall coordinate not a number", spoiled([&](SpHost::Model& m) { m.Edit(first)->rec.wall().endC.y = NAN; }),
       "section 'ELEM' (elements), element 1: element record field \"endC[1]\" is not a finite number at byte"},
      {"text size infinite", spoiled([&](SpHost::Model& m) {
         m.Edit(m.ElementGuids(HostElemType::Text).at(0))->rec.text().size = -INFINITY;
       }),
       "element record field \"size\" is not a finite number"},
      {"outline coordinate not a number", spoiled([&](SpHost::Model& m) { slab(m).memo().poly.coords.at(2).x = NAN; }),
       "section 'ELEM' (elements), element 4: polygon coordinate 2 is not a finite number"},
      {"beam segment width not a number", spoiled([&](SpHost::Model& m) {
         slab(m).memo().beamSegments = {segment(0.2, 0), segment(NAN, 0)};
       }),
       "section 'ELEM' (elements), element 4, beam segment 2: field \"width\" is not a finite number", true},
      {"column veneer infinite",
       spoiled([&](SpHost::Model& m) { slab(m).memo().columnSegments = {segment(0.2, INFINITY)}; }),
       "element 4, column segment 1: field \"veneerThick\" is not a finite number", true},
      {"section line coordinate infinite", spoiled([&](SpHost::Model& m) {
         slab(m).memo().drafting().sectionLine = {{0, 0}, {1, -INFINITY}};
       }),
       "element 4: section line coordinate 2 is not a finite number", true},
      {"story level not a number", spoiled([&](SpHost::Model& m) { m.stories.at(1).level = NAN; }),
       "section 'STOR' (stories), story 2: story level is not a finite number", true},
  };
  const std::vector<std::string> listing = Listing(folder);
  for (const Case& c : cases) {
    WriteAll(path, c.bytes);
    const std::vector<std::string> before = Listing(folder);
    std::string error;
    EXPECT_EQ(Host().LoadProject(path, &error), APIERR_BADPARS) << c.name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    if (c.namesItsByte) {
      const size_t byte = std::stoul(error.substr(error.rfind(' ') + 1));
      double value = 0;
      ASSERT_LE(byte + sizeof value, c.bytes.size()) << c.name;
      std::memcpy(&value, c.bytes.data() + byte, sizeof value);
      EXPECT_FALSE(std::isfinite(value)) << c.name << ": " << error;
    }
    EXPECT_TRUE(ReadAll(path) == c.bytes) << c.name;
    EXPECT_EQ(Listing(folder), before) << c.name;
  }
  ASSERT_EQ(Host().SaveProject(Test().Root() + "after.spproj"), NoError);
  EXPECT_TRUE(ReadAll(Test().Root() + "after.spproj") == good) << "the model is as it was";
}

// Numbers not finite in an element's record were taken whole: the plan writer's
// assertion stopped builds with assertions, and others drew them at 0. Every
// number of every named field of every kind's record is checked: a record of each
// kind with one not a number or infinite is refused, naming section, element, field
// and the number's byte, and the model stays as it was.
TEST_F(ProjectFileTest, NonFiniteNumbersInEveryKindOfElementRecordAreRefused) {
  BuildProject();
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(Test().Root() + "before.spproj"), NoError);
  const std::string good = ReadAll(Test().Root() + "before.spproj");
  int cases = 0;
  for (Int32 type = 1; type <= HostElemType::Last; ++type) {
    const SpHost::ElementKind& kind = SpHost::KindOf(type);
    std::vector<std::pair<int, int>> numbers;  // field, number within it
    for (int f = 0; f < kind.fieldCount; ++f)
      for (int k = 0; k < kind.fields[f].reals; ++k) numbers.emplace_back(f, k);
    if (numbers.empty()) continue;
    // The first number of the record and its last, each way a number can be no number.
    const struct {
      std::pair<int, int> at;
      double value;
    } spoils[] = {{numbers.front(), NAN}, {numbers.back(), INFINITY}, {numbers[numbers.size() / 2], -INFINITY}};
    for (const auto& spoil : spoils) {
      const HostRecordField& field = kind.fields[spoil.at.first];
      const size_t offset = field.offset + size_t(spoil.at.second) * sizeof(double);
      SpHost::Host other;
      other.MutableDb() = Host().Db();
      SpHost::Element e;
      e.rec.header().typeID = type;
      e.rec.header().layer = 1;
      std::memcpy(e.rec.Bytes(offset + sizeof spoil.value) + offset, &spoil.value, sizeof spoil.value);
      const API_Guid guid = other.MutableDb().Add(e);
      ASSERT_EQ(other.SaveProject(path), NoError);
      const std::string bytes = ReadAll(path);
      const size_t record = bytes.find(BytesOf(guid)) - 16;  // the GUID is the header's byte 16
      const std::string name =
          field.reals == 1 ? field.name : std::string(field.name) + "[" + std::to_string(spoil.at.second) + "]";
      // The spoiled element is the file's last: its place counts the live elements.
      size_t place = 0;
      for (const SpHost::Element& live : other.Db().Elements()) place += live.deleted ? 0 : 1;
      const std::string says = "section 'ELEM' (elements), element " + std::to_string(place) +
                               ": element record field \"" + name + "\" is not a finite number at byte " +
                               std::to_string(record + offset);
      std::string error;
      EXPECT_EQ(Host().LoadProject(path, &error), APIERR_BADPARS) << type << " " << name;
      EXPECT_NE(error.find(says), std::string::npos) << error << "\n  expected: " << says;
      ++cases;
    }
  }
  EXPECT_GE(cases, 3 * 15) << "every kind with numbers in its record";
  ASSERT_EQ(Host().SaveProject(Test().Root() + "after.spproj"), NoError);
  EXPECT_TRUE(ReadAll(Test().Root() + "after.spproj") == good) << "the model is as it was";
}

// A file cut anywhere is refused with its name; nothing is read past its end.
TEST_F(ProjectFileTest, FilesCutAtAnyLengthAreRefused) {
  BuildProject();
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  const std::string good = ReadAll(path);
  for (size_t cut = 0; cut < good.size(); cut += cut < 64 ? 1 : 509) {
    WriteAll(path, good.substr(0, cut));
    std::string error;
    EXPECT_EQ(Host().LoadProject(path, &error), APIERR_BADPARS) << cut;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << cut << ": " << error;
  }
}

// Only regular files are read, and only up to the size a project file may have: a
// folder, a FIFO (no writer is waited for) and a device are refused unread.
TEST_F(ProjectFileTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  const std::string fifo = Test().Root() + "fifo.spproj", device = Test().Root() + "zero.spproj",
                    huge = Test().Root() + "huge.spproj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", device);
  {
    std::ofstream out(huge, std::ios::binary);
  }
  std::filesystem::resize_file(huge, (UInt64(1) << 30) + 1);  // sparse: takes no room
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {Test().Root(), "is a folder"},
      {fifo, "is not a regular file"},
      {device, "is not a regular file"},
      {huge, "is larger than a project file may be"},
      {Test().Root() + "missing.spproj", "cannot open"},
  };
  const size_t elements = Host().Db().Elements().size();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Host().LoadProject(c.path, &error), APIERR_GENERAL) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(Host().Db().Elements().size(), elements);
  }
  std::filesystem::remove(huge);
}

// Pointer fields of records stored whole never come out of a file: a library part's
// location, a material's texture and a parameter's handles read from a file are null.
TEST_F(ProjectFileTest, PointerFieldsInAFileNeverReachTheModel) {
  BuildProject();
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const UInt64 bad = 0x4141414141414141u;
  const SpHost::LibPart& part = Host().Db().Library().at(1);
  const size_t guidAt = bytes.find(BytesOf(part.rec.mainGuid));
  ASSERT_NE(guidAt, std::string::npos) << "the part's record is in the file";
  const size_t lib = guidAt - offsetof(HostLibPartRecord, mainGuid);
  Untrim(bytes, lib, sizeof(HostLibPartRecord));
  PutAt(bytes, lib + offsetof(HostLibPartRecord, location), bad);
  const size_t par = bytes.find(std::string("mc") + '\0', lib) - offsetof(HostAddParType, name);
  Untrim(bytes, par, sizeof(HostAddParType));
  PutAt(bytes, par + offsetof(HostAddParType, auxHandle), bad);
  PutAt(bytes, par + offsetof(HostAddParType, value), bad);
  const HostAttributeRecord& material = Host().Db().Attributes(HostAttrType::Material).at(0).rec;
  const size_t mat = bytes.find(std::string(reinterpret_cast<const char*>(&material), 16 + std::strlen(material.header.name) + 1));
  Untrim(bytes, mat, sizeof(HostAttributeRecord));
  PutAt(bytes, mat + offsetof(HostMaterialAttr, texture), bad);
  WriteAll(path, bytes);

  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  HostLibPartRecord got{};
  got.index = 2;
  ASSERT_EQ(HostLibPartGet(&got), NoError);
  EXPECT_EQ(got.location, nullptr);
  EXPECT_EQ(Host().Db().Library().at(1).params.at(0).rec.auxHandle, nullptr);
  EXPECT_EQ(Host().Db().Library().at(1).params.at(0).rec.value.array, nullptr);
  EXPECT_EQ(Host().Db().Attributes(HostAttrType::Material).at(0).rec.material.texture, nullptr);
}

// A section this host does not know (written by a newer one) is kept and written
// back when the project is saved, after the sections it knows.
TEST_F(ProjectFileTest, UnknownSectionsAreKeptAndWrittenBack) {
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const Section elem = Sections(bytes).at("ELEM");
  std::string extra = "TMBR";
  extra += BytesOf(UInt32(3)) + BytesOf(UInt64(5)) + std::string("logs\0", 5);
  bytes.insert(elem.header, extra);
  WriteAll(path, bytes);

  SpHost::Host newer;
  std::string error;
  ASSERT_EQ(newer.LoadProject(path, &error), NoError) << error;
  const std::string again = Test().Root() + "again.spproj";
  ASSERT_EQ(newer.SaveProject(again), NoError);
  const std::string saved = ReadAll(again);
  EXPECT_EQ(saved.size(), bytes.size());
  EXPECT_EQ(saved.substr(saved.size() - extra.size()), extra);
  ASSERT_EQ(Sections(saved).size(), 18u);
}

// A large project is packed: the file is a deflated whole that reads back as the
// same model and saves again to the same bytes; a packed file damaged anywhere,
// or claiming more than its bytes can hold, is refused and changes nothing.
TEST_F(ProjectFileTest, LargeProjectsArePackedAndDamagedPackedFilesRefused) {
  BuildProject();
  for (int i = 0; i < 400; ++i) Test().Create(SpHost::MakeWall({0, i * 1.0}, {6, i * 1.0}, 0.2, 2.6));
  const std::string path = Test().Root() + "p.spproj", again = Test().Root() + "again.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  const std::string packed = ReadAll(path);
  ASSERT_EQ(packed.substr(0, 4), "SPPZ");
  UInt64 unpacked = 0;
  std::memcpy(&unpacked, &packed[4], 8);
  EXPECT_LT(packed.size() * 2, unpacked);
  SpHost::Host other;
  std::string error;
  ASSERT_EQ(other.LoadProject(path, &error), NoError) << error;
  EXPECT_EQ(other.Db().Elements().size(), Host().Db().Elements().size() - 1) << "all but the deleted line";
  ASSERT_EQ(other.SaveProject(again), NoError);
  EXPECT_TRUE(ReadAll(again) == packed);
  // Without a file: the same project unpacked, which reads back to the same bytes.
  const std::string bytes = SpHost::ProjectBytes(Host());
  EXPECT_EQ(bytes.substr(0, 4), "SPPJ");
  EXPECT_EQ(bytes.size(), unpacked);
  ASSERT_EQ(SpHost::LoadProjectBytes(other, bytes, path, &error), NoError) << error;
  EXPECT_TRUE(SpHost::ProjectBytes(other) == bytes);
  EXPECT_EQ(SpHost::LoadProjectBytes(other, bytes.substr(0, bytes.size() / 2), path, &error), APIERR_BADPARS);
  EXPECT_TRUE(SpHost::ProjectBytes(other) == bytes) << "a refused read changes nothing";

  std::string flipped = packed;
  flipped[packed.size() / 2] = char(~flipped[packed.size() / 2]);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"cut", packed.substr(0, packed.size() - 9), "packed bytes are damaged at byte 12"},
      {"header cut", packed.substr(0, 7), "unpacked size is cut short"},
      {"a byte changed", flipped, "packed bytes are damaged"},
      {"size a byte short", [&] { std::string b = packed; PutAt(b, 4, unpacked - 1); return b; }(),
       "packed bytes are damaged"},
      {"size past what deflate holds", [&] { std::string b = packed; PutAt(b, 4, UInt64(packed.size()) * 2000); return b; }(),
       "is more than the packed bytes can hold"},
  };
  const size_t elements = Host().Db().Elements().size();
  for (const Case& c : cases) {
    WriteAll(path, c.bytes);
    EXPECT_EQ(Host().LoadProject(path, &error), APIERR_BADPARS) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(Host().Db().Elements().size(), elements) << c.name;
  }
}

// The file is written in pieces without ever being whole: a packed file must still
// be the whole unpacked file deflated in one call, with its true size, and a large
// file whose bytes do not pack must come out unpacked and whole.
TEST_F(ProjectFileTest, PackedFilesAreTheWholeFileDeflatedInOneCallAndUnpackableOnesStayWhole) {
  BuildProject();
  struct Case {
    const char* name;
    int walls;          // walls added to the project (each with a parameter list of its own)
    size_t noiseBytes;  // random project data that deflate cannot pack
    bool packed;
  };
  const Case cases[] = {
      {"small", 0, 0, false},
      {"does not pack", 0, 300 * 1024, false},
      {"many pieces", 900, 0, true},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {  // each case adds to the project the one before left
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.walls; ++i) {
      SpHost::Element wall = SpHost::MakeWall({0, i * 0.5}, {6 + i * 0.01, i * 0.5}, 0.2, 2.6);
      wall.memo().params = {SpHost::NumberParam("n" + std::to_string(i), HostParType::RealNum, i * 0.25)};
      Test().Create(wall);
    }
    // The project's data block: the case's noise, or a few bytes.
    HostElementUserData ud{};
    ud.platformSign = kPlatformSignHere;
    const size_t dataBytes = std::max<size_t>(c.noiseBytes, 7);
    ud.dataHdl = BMAllocateHandle(GSSize(dataBytes), 0, 0);
    for (size_t i = 0; i < dataBytes; ++i) (*ud.dataHdl)[i] = char(random());
    ASSERT_EQ(HostProjectDataSet(&ud), NoError);
    BMKillHandle(&ud.dataHdl);
    const std::string path = Test().Root() + "p.spproj", again = Test().Root() + "again.spproj";
    ASSERT_EQ(Host().SaveProject(path), NoError);
    const std::string file = ReadAll(path);
    std::string whole = file;
    if (c.packed) {
      ASSERT_EQ(file.substr(0, 4), "SPPZ");
      UInt64 size = 0;
      std::memcpy(&size, &file[4], 8);
      whole.assign(size_t(size), '\0');
      uLongf unpacked = uLongf(size);
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&whole[0]), &unpacked,
                           reinterpret_cast<const Bytef*>(file.data() + 12), uLong(file.size() - 12)),
                Z_OK);
      ASSERT_EQ(unpacked, size);
      std::string deflated(compressBound(uLong(size)), '\0');
      uLongf length = uLongf(deflated.size());
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&deflated[0]), &length,
                          reinterpret_cast<const Bytef*>(whole.data()), uLong(size), Z_BEST_SPEED),
                Z_OK);
      deflated.resize(length);
      EXPECT_TRUE(file.substr(12) == deflated);
    }
    ASSERT_EQ(whole.substr(0, 4), "SPPJ");
    EXPECT_EQ(Sections(whole).size(), 17u);
    if (c.noiseBytes > 0) {
      EXPECT_GT(file.size(), c.noiseBytes);
    }
    SpHost::Host other;
    std::string error;
    ASSERT_EQ(other.LoadProject(path, &error), NoError) << error;
    ASSERT_EQ(other.SaveProject(again), NoError);
    EXPECT_TRUE(ReadAll(again) == file);
  }
}

// A project's file packed as the host packs it: "SPPZ", the unpacked size, deflated bytes.
std::string Pack(const std::string& whole) {
  std::string deflated(compressBound(uLong(whole.size())), '\0');
  uLongf length = uLongf(deflated.size());
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&deflated[0]), &length, reinterpret_cast<const Bytef*>(whole.data()),
                      uLong(whole.size()), Z_BEST_SPEED),
            Z_OK);
  deflated.resize(length);
  return "SPPZ" + BytesOf(UInt64(whole.size())) + deflated;
}

// How many unpacked bytes a packed file's deflated bytes give, as far as they go.
size_t Unpackable(const std::string& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 12));
  z.avail_in = uInt(packed.size() - 12);
  std::string out(1 << 16, '\0');
  size_t total = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    r = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  }
  inflateEnd(&z);
  return total;
}

// Walls enough that the elements section spans many of the pieces a packed file is
// unpacked in, each with a parameter list of its own.
void AddWalls(SpHost::Model& db, int n) {
  for (int i = 0; i < n; ++i) {
    SpHost::Element wall = SpHost::MakeWall({0, i * 0.5}, {6 + i * 0.01, i * 0.5}, 0.2, 2.6);
    wall.memo().params = {SpHost::NumberParam("n" + std::to_string(i), HostParType::RealNum, i * 0.25)};
    db.Add(wall);
  }
}

// A large packed file is read a piece at a time: never more than a small part of its
// unpacked bytes is held at once, and what is read is the model saved (records cut
// by the pieces' ends whole: written again, the same bytes).
TEST_F(ProjectFileTest, LargePackedFilesAreReadInBoundedPieces) {
  BuildProject();
  AddWalls(Host().MutableDb(), 3000);
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  const std::string file = ReadAll(path), unpacked = SpHost::ProjectBytes(Host());
  ASSERT_EQ(file.substr(0, 4), "SPPZ");
  SpHost::Model m;
  std::vector<SpHost::KeptSection> kept;
  std::string error;
  SpHost::ReadStats stats;
  ASSERT_TRUE(SpHost::ReadProjectBytes(file, m, kept, error, &stats)) << error;
  EXPECT_GT(stats.largestPiece, 0u);
  EXPECT_LE(stats.largestPiece * 8, unpacked.size()) << "at most an eighth of the unpacked file at once";
  EXPECT_TRUE(SpHost::WriteProjectBytes(m, kept, false, false) == unpacked);
  // The count sees a file held whole: the same project unpacked is one piece.
  ASSERT_TRUE(SpHost::ReadProjectBytes(unpacked, m, kept, error, &stats)) << error;
  EXPECT_EQ(stats.largestPiece, unpacked.size());
}

// A packed file cut short is refused naming the section (and the element) where its
// bytes ran out. Damage that unpacking finds only after a part read wrong (the
// check sum at the end) is refused as damage, not for what it made of the part;
// a sound packed file of a broken project names the project's fault. None changes
// the model.
TEST_F(ProjectFileTest, CutAndDamagedPackedFilesAreRefusedNamingTheSection) {
  BuildProject();
  AddWalls(Host().MutableDb(), 1500);
  const std::string good = SpHost::ProjectBytes(Host());
  const std::map<std::string, Section> at = Sections(good);
  const std::string packed = Pack(good);
  ASSERT_TRUE(Unpackable(packed) == good.size());
  auto sectionAt = [&](size_t byte) {
    for (const auto& [tag, s] : at)
      if (byte >= s.header && byte < s.at + size_t(s.length)) return tag;
    return std::string();
  };
  // The shortest cut of the packed file whose bytes give more than `byte` unpacked.
  auto cutPast = [&](size_t byte) {
    size_t low = 12, high = packed.size();
    while (low < high) {
      const size_t mid = (low + high) / 2;
      if (Unpackable(packed.substr(0, mid)) > byte)
        high = mid;
      else
        low = mid + 1;
    }
    return packed.substr(0, low);
  };

  struct Case {
    std::string name;
    std::string bytes;
    std::string says;
  };
  std::vector<Case> cases;
  // Cuts in the middle of the sections from the elements on (a cut in the first
  // few kilobytes is refused before anything is read: its size claims more than its
  // bytes can hold). Where the cut leaves every unpacked byte but the end of the
  // stream, only the check is missing.
  std::set<std::string> cutIn;
  for (const char* tag : {"ELEM", "DBAS", "VIEW", "GRUP", "PDAT", "LINK", "PROP", "PREF", "NAVI"}) {
    const Section& s = at.at(tag);
    std::string cut = cutPast(s.at + size_t(s.length) / 2);
    const size_t got = Unpackable(cut);
    if (got == good.size()) {
      cases.push_back({std::string("cut in ") + tag, std::move(cut), "p.spproj: packed bytes are damaged at byte 12"});
      continue;
    }
    // Cut in a section's tag, the file names the section before it.
    const std::string in = sectionAt(got);
    std::string place = "section '" + in + "'";
    for (const auto& [before, b] : at)
      if (got < at.at(in).header + 4 && b.at + size_t(b.length) == at.at(in).header)
        place = "after section '" + before + "'";
    cutIn.insert(in);
    cases.push_back({std::string("cut in ") + tag, cut, place});
    cases.push_back({std::string("cut in ") + tag, std::move(cut), ": packed bytes are damaged at byte 12"});
  }
  EXPECT_GE(cutIn.size(), 3u) << "cuts in several sections";
  cases.push_back({"cut in the elements", cutPast(at.at("ELEM").at + size_t(at.at("ELEM").length) / 2),
                   "section 'ELEM' (elements), element "});
  const std::string spoiled = [&] {
    std::string b = good;
    PutAt(b, at.at("ELEM").at, UInt32(0x7FFFFFFF));
    return b;
  }();
  const std::string spoiledPacked = Pack(spoiled);
  cases.push_back({"sound packing of a broken project", spoiledPacked,
                   "section 'ELEM' (elements): elements has a count larger than the bytes left"});
  // The broken project's deflated bytes with the sound project's check sum.
  cases.push_back({"broken project, wrong check sum",
                   spoiledPacked.substr(0, spoiledPacked.size() - 4) + packed.substr(packed.size() - 4),
                   ": packed bytes are damaged at byte 12"});
  std::string flipped = packed;
  flipped.back() = char(~flipped.back());
  cases.push_back({"wrong check sum", flipped, ": packed bytes are damaged at byte 12"});
  cases.push_back({"bytes after the packed ones", packed + "x", ": packed bytes are damaged at byte 12"});
  std::string longer = packed;
  PutAt(longer, 4, UInt64(good.size() + 1));
  cases.push_back({"size a byte more", longer, ": packed bytes are damaged at byte 12"});

  const std::string path = Test().Root() + "p.spproj";
  for (const Case& c : cases) {
    WriteAll(path, c.bytes);
    std::string error;
    EXPECT_EQ(Host().LoadProject(path, &error), APIERR_BADPARS) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error << "\n  expected: " << c.says;
  }
  EXPECT_TRUE(SpHost::ProjectBytes(Host()) == good) << "the model is as it was";
}

TEST_F(ProjectFileTest, SavingReplacesTheFileWithoutLeavingATemporary) {
  const std::string path = Test().Root() + "p.spproj";
  WriteAll(path, "old contents");
  ASSERT_EQ(Host().SaveProject(path), NoError);
  EXPECT_EQ(ReadAll(path).substr(0, 4), "SPPJ");
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
  EXPECT_NE(Host().SaveProject(Test().Root() + "no/such/folder/p.spproj"), NoError);
}

}  // namespace

namespace {

// Project files of every older format version, checked in as they were written
// (project-v5: the sections of format version 5 as first written, every record whole;
// project-v5-elem4: its elements section of version 4, each parameter record one run).
// All hold one project (version 1 without what it could not store): two stories,
// a door and a plank with array parameters in the library, a wall with a door, an
// object with add-on data, a slab with an arc edge, a column and a beam with their
// segments, a text, a line, an arc, a deleted line, a group, a layer, an autotext
// and the selection; from version 2 on also a classification, a property value,
// a solid operation, an element link, units, grid and a section with a line in it.
struct OldProjectFileTest : SpTest::HostFixture {
  static std::string Data(const std::string& version) {
    return std::string(SPARVIK_SOURCE_DIR) + "/tests/platform/host/data/project-v" + version + ".spproj";
  }
  static std::string Data(int version) { return Data(std::to_string(version)); }
  // Loads a checked-in file; loading writes nothing, so it is read where it lies.
  static void Load(SpHost::Host& host, int version) { Load(host, std::to_string(version)); }
  static void Load(SpHost::Host& host, const std::string& version) {
    const std::string before = ReadAll(Data(version));
    ASSERT_FALSE(before.empty()) << Data(version);
    std::string error;
    ASSERT_EQ(host.LoadProject(Data(version), &error), NoError) << error;
    EXPECT_TRUE(ReadAll(Data(version)) == before);
  }
  static const SpHost::Element& First(const SpHost::Model& m, Int32 type) {
    for (const SpHost::Element& e : m.Elements())
      if (e.Type() == type && !e.deleted) return e;
    throw std::runtime_error("no element of the type");
  }
};

TEST_F(OldProjectFileTest, TheLatestOldVersionLoadsEveryPart) {
  SpHost::Host host;
  Load(host, 4);
  const SpHost::Model& m = host.Db();
  EXPECT_EQ(m.projectName, u"Old Barn");
  ASSERT_EQ(m.stories.size(), 2u);
  EXPECT_EQ(m.stories[1].name, u"First Floor");
  ASSERT_EQ(m.Library().size(), 2u);
  const std::vector<SpHost::Param>& params = m.Library()[1].params;
  ASSERT_EQ(params.size(), 5u);
  EXPECT_EQ(params[0].numbers, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(params[1].texts, (std::vector<std::u16string>{u"\u00e5\u00e4", u"b"}));
  EXPECT_EQ(params[2].rec.typeID, HostParType::Material);
  EXPECT_EQ(params[3].rec.typeID, HostParType::PenCol);
  for (const SpHost::LibPart& p : m.Library()) EXPECT_EQ(p.rec.location, nullptr);

  const HostWallPart& wall = First(m, HostElemType::Wall).rec.wall();
  EXPECT_EQ(wall.endC.x, 6.0);
  EXPECT_EQ(wall.thickness, 0.2);
  EXPECT_EQ(wall.height, 2.6);
  EXPECT_EQ(m.OpeningsOf(wall.head.guid).size(), 1u);
  const SpHost::Element& slab = First(m, HostElemType::Slab);
  ASSERT_EQ(slab.memo().poly.parcs.size(), 1u);
  EXPECT_EQ(slab.memo().poly.parcs[0].arcAngle, 0.5);
  EXPECT_EQ(First(m, HostElemType::Column).memo().columnSegments.size(), 1u);
  const SpHost::Element& beam = First(m, HostElemType::Beam);
  EXPECT_FALSE(beam.memo().beamSegments.empty());
  EXPECT_EQ(beam.classes().size(), 1u);
  ASSERT_EQ(beam.props().size(), 1u);
  EXPECT_EQ(beam.props().begin()->second.text[0], u'C');
  const HostTextPart& text = First(m, HostElemType::Text).rec.text();
  EXPECT_EQ(text.loc.x, 3.0);
  EXPECT_EQ(text.size, 2.5);
  EXPECT_EQ(text.angle, 0.5);
  EXPECT_EQ(text.font, 2);
  EXPECT_EQ(First(m, HostElemType::Text).memo().drafting().textContent, "K\xC3\xB6k");
  EXPECT_EQ(First(m, HostElemType::Line).rec.line().endC.y, 6.0);
  EXPECT_EQ(First(m, HostElemType::Arc).rec.arc().r, 1.5);
  EXPECT_EQ(First(m, HostElemType::Arc).rec.arc().endAng, 2.0);
  const SpHost::Element& object = First(m, HostElemType::Object);
  ASSERT_EQ(object.userData().size(), 1u);
  EXPECT_EQ(std::string(object.userData().begin()->second.bytes.data()), "timber");
  EXPECT_EQ(m.selection, std::vector<API_Guid>{object.rec.header().guid});

  size_t deleted = 0, inSection = 0;
  for (const SpHost::Element& e : m.Elements()) {
    deleted += e.deleted ? 1 : 0;
    inSection += IsNullGuid(e.database) ? 0 : 1;
  }
  EXPECT_EQ(deleted, 1u);
  EXPECT_EQ(inSection, 1u);
  EXPECT_EQ(m.databases.size(), 2u);
  EXPECT_EQ(m.Links().groups.size(), 1u);
  EXPECT_EQ(m.AddOns().blocks.size(), 1u);
  EXPECT_EQ(m.AddOns().autoTexts.size(), SpHost::Model::Fresh().AddOns().autoTexts.size() + 1);
  EXPECT_EQ(m.Links().solidLinks.size(), 1u);
  EXPECT_EQ(m.Links().elemLinks.size(), 1u);
  EXPECT_EQ(m.Links().classItems.size(), 1u);
  ASSERT_EQ(m.Links().propertyDefs.size(), 1u);
  EXPECT_EQ(m.Links().propertyDefs[0].alsoFor, std::vector<API_Guid>{slab.rec.header().guid});
  EXPECT_EQ(m.workingUnits.units.lengthUnit, 3);
  EXPECT_EQ(m.grid.angle, 30.0);
  EXPECT_NE(m.SearchAttribute(HostAttrType::Layer, "sparvik temp"), 0);
  ASSERT_FALSE(m.Attributes(HostAttrType::Font).empty());
  EXPECT_EQ(m.Attributes(HostAttrType::Font)[0].rec.header.typeID, HostAttrType::Font);
  for (const SpHost::Attribute& a : m.Attributes(HostAttrType::Material)) EXPECT_EQ(a.rec.material.texture, nullptr);
}

// Versions 2 and 3 hold the same project in their own layouts (walls' geometry
// from byte 176 on before version 3; one layout for every 2D element, other
// parameter kind numbers and fonts as attribute type 13 before version 4): once
// loaded they are the same model as the version 4 file, saved byte for byte alike.
// Version 5 brought sections; its first files (project-v5) held every record
// whole, in sections of version 1, and until the elements section's version 5
// (project-v5-elem4) it held each parameter record as one run of used bytes.
TEST_F(OldProjectFileTest, SecondThirdAndWholeRecordFifthVersionsLoadAsTheSameModel) {
  SpHost::Host latest;
  Load(latest, 4);
  const std::string expected = Test().Root() + "latest.spproj";
  ASSERT_EQ(latest.SaveProject(expected), NoError);
  for (const char* version : {"2", "3", "5", "5-elem4"}) {
    SpHost::Host old;
    Load(old, version);
    const std::string path = Test().Root() + "v" + version + ".spproj";
    ASSERT_EQ(old.SaveProject(path), NoError);
    EXPECT_TRUE(ReadAll(path) == ReadAll(expected)) << "version " << version;
  }
}

// A first-version file knew only the floor plan and none of the parts version 2
// added: those take their defaults.
TEST_F(OldProjectFileTest, FirstVersionFilesLoadWithTheDefaultsOfNewerParts) {
  SpHost::Host host;
  Load(host, 1);
  const SpHost::Model& m = host.Db();
  const SpHost::Model fresh = SpHost::Model::Fresh();
  EXPECT_EQ(m.projectName, u"Old Barn");
  EXPECT_EQ(m.stories.size(), 2u);
  EXPECT_EQ(First(m, HostElemType::Wall).rec.wall().endC.x, 6.0);
  EXPECT_EQ(First(m, HostElemType::Text).rec.text().font, 2);
  EXPECT_EQ(m.Library()[1].params[2].rec.typeID, HostParType::Material);
  ASSERT_EQ(m.databases.size(), 1u);
  EXPECT_EQ(m.databases[0].typeID, HostDatabaseType::FloorPlan);
  EXPECT_EQ(m.databases[0].databaseUnId, m.currentDatabase.databaseUnId);
  EXPECT_EQ(m.workingUnits.units.lengthUnit, fresh.workingUnits.units.lengthUnit);
  EXPECT_EQ(m.grid.angle, fresh.grid.angle);
  EXPECT_TRUE(m.Links().classItems.empty());
  EXPECT_TRUE(m.Links().solidLinks.empty());
  for (const SpHost::Element& e : m.Elements()) {
    EXPECT_TRUE(e.classes().empty());
    EXPECT_TRUE(IsNullGuid(e.database));
  }
}

// A load measures each record as it reads it, once an older layout's fields have
// moved: for every loaded element the store answers the record's own measure, as
// for an element stored whole.
TEST_F(OldProjectFileTest, EveryVersionsRecordsAreMeasuredAsTheyEndUp) {
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    SpHost::Host host;
    Load(host, version);
    const SpHost::Model& m = host.Db();
    ASSERT_FALSE(m.Elements().empty());
    for (const SpHost::Element& e : m.Elements())
      EXPECT_EQ(m.Store().RecordBytesUsed(e), SpHost::ElementStore::MeasuredRecord(e)) << e.Type();
  }
}

}  // namespace

namespace {

struct SegmentGuidTest : SpTest::HostFixture {};

// Files written before segments were elements carry no segment GUIDs; loading gives
// each segment one that no element or other segment has.
TEST_F(SegmentGuidTest, SegmentsWithoutGuidsGetThemWhenLoaded) {
  SpHost::Element made = SpHost::MakeColumn({1, 1}, 0.3, 0.3, 3.0);
  ASSERT_EQ(Host().Create(made), NoError);
  const API_Guid column = made.rec.header().guid;
  const HostSegmentRecord seg = Host().Db().Find(column)->memo().columnSegments.at(0);
  ASSERT_FALSE(IsNullGuid(seg.seg.guid));
  const std::string path = Test().Root() + "s.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&seg.seg.guid), 16));
  ASSERT_NE(at, std::string::npos);
  std::memset(&bytes[at], 0, 16);
  WriteAll(path, bytes);

  SpHost::Host old;
  std::string error;
  ASSERT_EQ(old.LoadProject(path, &error), NoError) << error;
  const API_Guid given = old.Db().Find(column)->memo().columnSegments.at(0).seg.guid;
  EXPECT_FALSE(IsNullGuid(given));
  EXPECT_EQ(old.Db().Find(given), nullptr) << "no element has the segment's GUID";
}

// Deleted elements stay out of a saved project (nothing loaded can reach them: the
// undo history is not saved), unless the save keeps them; either file loads.
TEST_F(ProjectFileTest, DeletedElementsAreSavedOnlyWhenKept) {
  BuildProject();
  const std::string without = Test().Root() + "without.spproj", with = Test().Root() + "with.spproj";
  ASSERT_EQ(Host().SaveProject(without), NoError);
  ASSERT_EQ(Host().SaveProject(with, true), NoError);
  EXPECT_LT(ReadAll(without).size(), ReadAll(with).size());
  for (const std::string& path : {without, with}) {
    SpHost::Host other;
    std::string error;
    ASSERT_EQ(other.LoadProject(path, &error), NoError) << error;
    const SpHost::Element* line = other.Db().Find(gone);
    if (path == without) {
      EXPECT_EQ(line, nullptr);
    } else {
      ASSERT_NE(line, nullptr);
      EXPECT_TRUE(line->deleted);
    }
    size_t live = 0;
    for (const SpHost::Element& e : other.Db().Elements()) live += e.deleted ? 0 : 1;
    size_t liveHere = 0;
    for (const SpHost::Element& e : Host().Db().Elements()) liveHere += e.deleted ? 0 : 1;
    EXPECT_EQ(live, liveHere) << path;
  }
}

}  // namespace
