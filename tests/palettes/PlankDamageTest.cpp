// A plank whose stored state is damaged (as another program, an older or newer
// add-on or a broken disk could leave it) in the sample house's project: the front sill's
// two pieces with their cut pair and the beam grooved for its joist. One piece is
// damaged (it is shown by a projection copy on a drawing floor), then moved by the
// user and the ground floor renumbered: every refused part is logged once and stays
// as stored, and nothing of the other planks is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "HouseSteps.hpp"
#include "WallPlates.hpp"
#include "Core/Lifecycle.hpp"
#include "KlUi/LogWnd.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/OpContainer.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/RenumDlg.hpp"
#include "Palettes/RenumElems.hpp"
#include "Plank/PlankKinds.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "PlankImage.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "TimberFixture.hpp"

namespace {

// The ground floor's timber planks numbered from "P-001" in the order of their
// position, as "Give IDs..." numbers a story.
class CStoryPlankList : public kl::CElemListHolderNoDup {
 public:
  CStoryPlankList(Int16 story, const API_Guid* leaveOut) : story_(story), leaveOut_(leaveOut) {}
  bool Filter(const HostElementRecord& element, GSErrCode& error) override {
    if (element.header.typeID != HostElemType::Object || element.header.floorInd != story_ ||
        FindPlankType(element.object.libInd) == nullptr)
      return false;
    if (leaveOut_ != nullptr && element.header.guid == *leaveOut_) return false;
    return kl::CElemListHolderNoDup::Filter(element, error);
  }

 private:
  Int16 story_;
  const API_Guid* leaveOut_;
};

// leaveOut: a plank the list does not hold, as if the user had not selected it.
GSErrCode RenumberGroundFloorPlanks(bool silent, Int32* given, Int32* different, const API_Guid* leaveOut = nullptr) {
  CFrameRenumElems renumberer;
  std::string error;
  if (!ParseIdFormat(Settings().Texts(), renumberer, "P-001", error, -1, -1)) return kFrameError;
  CStoryPlankList list(kHouseGroundStory, leaveOut);
  if (const GSErrCode err = list.Fill(HostElemType::Object, 0, true)) return err;
  const GSErrCode err = RenumberListCommand(Settings().Services(), renumberer, list, kRenumOrderYX, silent);
  if (err == NoError) {
    if (given != nullptr) *given = renumberer.idCount;
    if (different != nullptr) *different = renumberer.groupCount;
  }
  return err;
}

using damagetest::Chunk;
using damagetest::Image;
using SpHost::Element;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SpHost::Param* FindParam(Element& e, const char* name) {
  for (SpHost::Param& p : e.memo().params.Edit())
    if (p.Name() == name) return &p;
  return nullptr;
}

// iMc reshaped to the columns, its numbers kept in order (the last row padded with zeros).
void Reshape(Element& e, Int32 columns) {
  SpHost::Param& mc = *FindParam(e, "iMc");
  const std::size_t n = mc.numbers.size();
  const Int32 rows = Int32((n + std::size_t(columns) - 1) / std::size_t(columns));
  mc.numbers.resize(std::size_t(rows) * std::size_t(columns), 0.0);
  mc.rec.dim1 = rows;
  mc.rec.dim2 = columns;
}

// The plank's state as the project stores it, one part at a time.
struct Stored {
  std::string params;  // every parameter but the ID
  std::string table;   // iMc and iMcStr
  std::string data;    // the add-on's data blocks, as their image
  std::string frod;    // the operations block: version and bytes
  std::string frre;    // the relations block: version and bytes
};

std::string ParamText(const SpHost::Param& p) {
  std::string s = p.Name() + ":" + std::to_string(p.rec.dim1) + "x" + std::to_string(p.rec.dim2) + ":";
  if (!p.IsArray() && !p.IsText()) s.append(reinterpret_cast<const char*>(&p.rec.value.real), sizeof(double));
  s.append(reinterpret_cast<const char*>(p.numbers.data()), p.numbers.size() * sizeof(double));
  for (const std::u16string& t : p.texts) s.append(reinterpret_cast<const char*>(t.data()), t.size() * 2) += '|';
  return s + "\n";
}

Stored Read(const Element& e) {
  Stored s;
  for (const SpHost::Param& p : e.memo().params) {
    const std::string text = ParamText(p);
    if (p.Name() == "iMc" || p.Name() == "iMcStr") s.table += text;
    s.params += text;
  }
  for (const auto& [name, block] : e.userData()) {
    s.data.append(block.bytes.begin(), block.bytes.end());
    Image image;
    if (!image.Parse(block.bytes)) continue;
    if (const Chunk* frod = image.Find("FROD")) s.frod = std::to_string(frod->version) + ":" + frod->data;
    if (const Chunk* frre = image.Find("FRRE")) s.frre = std::to_string(frre->version) + ":" + frre->data;
  }
  return s;
}

// What the partner holds after the damaged piece's move.
enum class Partner {
  kept,       // its stored state as before the move (its operation not re-applied)
  reapplied,  // what an undamaged project's partner holds after the same move
};
// What the renumbering gives the other planks of the story.
enum class Ids {
  unchecked,
  asUndamaged,  // the IDs of the undamaged project's renumbering
  asWithoutIt,  // the IDs of a renumbering that leaves the damaged plank out; it keeps its own
};
// The damaged plank's part that must stay as stored through the move and the renumbering.
// ops: the operations of "FROD" without its header's counters.
enum class Part { none, params, table, data, frod, frre, ops };

struct Case {
  const char* name;
  std::function<void(Element&, const Element& wall)> damage;
  const char* log;  // the line the log holds once; null: no refusal is logged
  Partner partner;
  Part kept;
  Ids ids = Ids::unchecked;
};

// Edits the FROD block of the plank's data image.
std::function<void(Element&, const Element&)> Frod(std::function<void(Chunk&)> edit) {
  return [edit](Element& e, const Element&) {
    for (auto& [name, block] : e.userData()) {
      Image image;
      ASSERT_TRUE(image.Parse(block.bytes));
      Chunk* frod = image.Find("FROD");
      ASSERT_NE(frod, nullptr);
      edit(*frod);
      block.bytes = image.Build();
    }
  };
}

// The first target GUID of the first operation of a FROD block.
void SetFirstTarget(Chunk& frod, const API_Guid& guid) {
  Int32 d = 0;
  std::memcpy(&d, frod.data.data() + 16 + 12, 4);
  std::memcpy(&frod.data[std::size_t(16 + 24 + d)], &guid, sizeof guid);
}

std::function<void(Element&, const Element&)> Params(std::function<void(Element&)> edit) {
  return [edit](Element& e, const Element&) { edit(e); };
}

// Sets one column of the first iMc row an operation made.
std::function<void(Element&, const Element&)> OpRowCell(int column, double value) {
  return Params([column, value](Element& e) {
    SpHost::Param& mc = *FindParam(e, "iMc");
    for (std::size_t at = 0; at + 16 <= mc.numbers.size(); at += 16) {
      if (mc.numbers[at + 15] == 0) continue;
      mc.numbers[at + std::size_t(column)] = value;
      return;
    }
    FAIL() << "no row of an operation";
  });
}

struct PlankDamage : coretest::TimberFixture {
  API_Guid first{}, second{}, beam{}, joist{}, wall{};
  API_Guid copy{};  // the damaged piece's projection copy
  std::string project;

  void SetUp() override {
    TimberFixture::SetUp();
    std::string blocks = coretest::kTimberBlocks;
    blocks.insert(blocks.find("</materials>"),
                  "<material id=\"GL30c-90x270\" shape=\"rect\" thickness=\"0.09\" height=\"0.27\"/>\n"
                  "<material id=\"C24-45x195\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/>\n");
    LoadBlocks(blocks);
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallCutApplier();  // as at the add-on's start
    InstallGrooveApplier();
    Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
    wall = Test().Create(SpHost::MakeWall({0, 0}, {10, 0}, 0.3, 2.5));
    Test().Create(SpHost::MakeWall({6, 0.3}, {6, 3}, 0.12, 2.5));
    ASSERT_EQ(PlaceWallPlates(0, true, nullptr), NoError) << LogText();
    ASSERT_EQ(CutFrontSill(true, nullptr), NoError) << LogText();
    ASSERT_EQ(LayBeamAndJoist(true, &beam, &joist), NoError) << LogText();
    ASSERT_EQ(GrooveJoistIntoBeam(beam, joist, true, nullptr), NoError) << LogText();
    {
      CFrameOpEnv env;
      for (const SpHost::Element& e : Host().Db().Elements()) {
        if (e.deleted || e.Type() != HostElemType::Object || e.rec.header().floorInd != 0) continue;
        IFramePlankHandler* plank = GetPlankX(e.rec.header().guid, true);
        if (plank == nullptr || plank->GetOps().Count() == 0) continue;
        CFramePlankFrame f;
        plank->GetBottomLine3D(f);
        (f.S.x < 1 ? first : second) = e.rec.header().guid;
      }
    }
    ASSERT_FALSE(IsNullGuid(first));
    ASSERT_FALSE(IsNullGuid(second));
    {
      // The piece the cases damage, shown in a fixed view on a drawing floor.
      CFrameOpEnv env;
      copy = MakeProjectionCopy(*GetPlankX(first, true), kHouseProjectionKind, MakeDrawingStory(kHouseDrawingLevel))
                 .Guid();
      ASSERT_TRUE(env.Close()) << LogText();
    }
    project = Test().Root() + "/damage.spproj";
    ASSERT_EQ(Host().SaveProject(project), NoError);
  }
  void TearDown() override {
    ResetOpAppliers();
    TimberFixture::TearDown();
  }

  const Element& Get(const API_Guid& guid) { return *Host().Db().Find(guid); }
  void Reload() {
    ASSERT_EQ(Host().LoadProject(project), NoError);
    Settings().ChangeHandler().ClearLastApplied();
    kl::CAcadLogWnd::CloseLog();
  }
  void Move() { ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError) << LogText(); }
  void Renumber() { EXPECT_EQ(RenumberGroundFloorPlanks(true, nullptr, nullptr), NoError) << LogText(); }
  // Every timber plank of the ground floor with its ID, in the model's order.
  std::vector<std::pair<API_Guid, std::string>> GroundFloorIds() {
    std::vector<std::pair<API_Guid, std::string>> ids;
    for (const Element& e : Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Object || e.rec.header().floorInd != kHouseGroundStory ||
          FindPlankType(e.rec.object().libInd) == nullptr)
        continue;
      std::string id;
      kl::GetElemInfoString(e.rec.header(), id);
      ids.emplace_back(e.rec.header().guid, id);
    }
    return ids;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

std::string PartOf(const Stored& s, Part part) {
  switch (part) {
    case Part::params:
      return s.params;
    case Part::table:
      return s.table;
    case Part::data:
      return s.data;
    case Part::frod:
      return s.frod;
    case Part::frre:
      return s.frre;
    case Part::ops:
      return s.frod.substr(std::min(s.frod.size(), s.frod.find(':') + 1 + 16));
    case Part::none:
      break;
  }
  return std::string();
}

TEST_F(PlankDamage, ARefusedPartIsLoggedOnceAndKeptAndThePartnersLoseNothing) {
  // The undamaged project: what the partner holds once the move re-applied the pair.
  Reload();
  const Stored beamBefore = Read(Get(beam)), joistBefore = Read(Get(joist));
  Move();
  ASSERT_EQ(LogText(), "");
  const Stored control = Read(Get(second));
  ASSERT_FALSE(control.frod.empty()) << "the partner holds its operation";
  Renumber();
  const auto undamagedIds = GroundFloorIds();
  Reload();
  Move();
  ASSERT_EQ(RenumberGroundFloorPlanks(true, nullptr, nullptr, &first), NoError) << LogText();
  const auto idsWithoutIt = GroundFloorIds();

  auto tooManyOps = [](Chunk& frod) {
    // A header and 10,001 partners of grooves without record or target: each 24 bytes.
    std::string block(16 + 24 * std::size_t(kOpBlockMaxOps + 1), '\0');
    const Int32 n = kOpBlockMaxOps + 1;
    std::memcpy(&block[8], &n, 4);
    for (Int32 i = 0; i < n; ++i) {
      const Int32 head[2] = {kOpGroove, i + 1};
      std::memcpy(&block[16 + 24 * std::size_t(i)], head, sizeof head);
    }
    frod.data = block;
  };
  const Case cases[] = {
      {"a chunk with a reserved field set",
       [](Element& e, const Element&) {
         for (auto& [name, block] : e.userData()) block.bytes[32 + 14] = 1;
       },
       "data blocks refused (the chunk image does not read)", Partner::kept, Part::data},
      {"a chunk whose length runs past the image",
       [](Element& e, const Element&) {
         for (auto& [name, block] : e.userData()) block.bytes[32 + 7] = 0x10;
       },
       "data blocks refused (the chunk image does not read)", Partner::kept, Part::data},
      {"FROD of another version", Frod([](Chunk& c) { c.version = 1; }),
       "operations block FROD refused (a version this add-on does not read: 1)", Partner::kept, Part::frod},
      {"FROD empty", Frod([](Chunk& c) { c.data.clear(); }), "operations block FROD refused (CMemReader eof)",
       Partner::kept, Part::frod},
      {"FROD truncated", Frod([](Chunk& c) { c.data.pop_back(); }), "operations block FROD refused (FROD block: target",
       Partner::kept, Part::frod},
      {"FROD with an unknown operation kind", Frod([](Chunk& c) { c.data[16] = 3; }),
       "operations block FROD refused (CFrameOpBase::CreateInstance - bad type)", Partner::kept, Part::frod},
      {"FROD with a negative count", Frod([](Chunk& c) { std::memset(&c.data[8], 0xFF, 4); }),
       "operations block FROD refused (FROD block: operation count -1", Partner::kept, Part::frod},
      {"FROD above the most operations a block may hold", Frod(tooManyOps), "is above the most a block may hold, 10000",
       Partner::kept, Part::frod},
      {"FROD naming one operation id twice", Frod([](Chunk& c) {
         // The one operation's record stored again after it, the count raised to two.
         c.data += c.data.substr(16);
         ++c.data[8];
       }),
       "operations block FROD refused (FROD block: operation id", Partner::kept, Part::frod, Ids::asUndamaged},
      {"FROD whose count leaves an operation unread", Frod([](Chunk& c) { --c.data[8]; }),
       "operations block FROD refused (FROD block: 160 bytes at offset 16 after its 0 operations)", Partner::kept,
       Part::frod},
      {"a partner GUID naming no element", Frod([](Chunk& c) { SetFirstTarget(c, GS::Guid::Generate()); }),
       "kept, not re-applied: its partner", Partner::kept, Part::ops},
      {"a partner GUID naming a wall",
       [](Element& e, const Element& w) { Frod([&](Chunk& c) { SetFirstTarget(c, w.rec.header().guid); })(e, w); },
       "kept, not re-applied: its partner", Partner::kept, Part::ops},
      {"a partner GUID naming the plank itself",
       [](Element& e, const Element& w) { Frod([&](Chunk& c) { SetFirstTarget(c, e.rec.header().guid); })(e, w); },
       "kept, not re-applied: its partner", Partner::kept, Part::ops},
      {"iMc as rows of 1 column", Params([](Element& e) { Reshape(e, 1); }),
       "machining table refused (iMc has 1 columns where its part stores rows in 16)", Partner::kept, Part::table},
      {"iMc of 17 columns", Params([](Element& e) { Reshape(e, 17); }), "machining table refused (iMc has 17 columns",
       Partner::kept, Part::table},
      {"a type code that is no number", Params([](Element& e) { FindParam(e, "iMc")->numbers[0] = kNaN; }),
       "machining table refused (iMc row 0: the type code nan names no machining)", Partner::kept, Part::table},
      // A row whose code names no machining is only that row's damage: it is kept
      // as stored, the other rows read, and the operation whose machining it held
      // makes its machining again.
      {"a type code between machinings", Params([](Element& e) { FindParam(e, "iMc")->numbers[0] = 0.5; }),
       "machining rows refused (1 in iMc name no machining, the first in row 0: type code 0.5)", Partner::reapplied,
       Part::none},
      {"an operation id that is no number", Params([](Element& e) { FindParam(e, "iMc")->numbers[15] = kNaN; }),
       "machining table refused (iMc row 0: the operation id nan is no number)", Partner::kept, Part::table},
      {"more rows than a plank may carry", Params([](Element& e) {
         SpHost::Param& mc = *FindParam(e, "iMc");
         const std::vector<double> row(mc.numbers.begin(), mc.numbers.begin() + 16);
         while (mc.rec.dim1 <= kMcMaxRows) {
           mc.numbers.insert(mc.numbers.begin(), row.begin(), row.end());
           ++mc.rec.dim1;
         }
         SpHost::Param& texts = *FindParam(e, "iMcStr");
         texts.texts.resize(std::size_t(mc.rec.dim1));
         texts.rec.dim1 = mc.rec.dim1;
       }),
       "iMc has 10001 rows, above the most a plank may carry, 10000", Partner::kept, Part::table},
      {"an options text above the longest kept",
       Params([](Element& e) { FindParam(e, "iMcStr")->texts[0] = std::u16string(kMcMaxOptionsLength + 1, u'x'); }),
       "machining table refused (iMcStr row 0: an options text of 4097 characters", Partner::kept, Part::table},
      {"a negative width", Params([](Element& e) { FindParam(e, "iWidth")->rec.value.real = -0.045; }),
       "geometry refused (iWidth is -0.045)", Partner::kept, Part::params},
      {"an end that is no number", Params([](Element& e) { FindParam(e, "iEndX")->rec.value.real = kNaN; }),
       "geometry refused (iEndX is nan)", Partner::kept, Part::params, Ids::asWithoutIt},
      {"an infinite end",
       Params([](Element& e) { FindParam(e, "iEndY")->rec.value.real = std::numeric_limits<double>::infinity(); }),
       "geometry refused (iEndY is inf", Partner::kept, Part::params, Ids::asWithoutIt},
      {"an end so far that its length overflows", Params([](Element& e) {
         FindParam(e, "iEndY")->rec.value.real = -5.486124438120218e+303;
         FindParam(e, "iTiltAngleConverted")->rec.value.real = 0;
       }),
       "geometry refused (iEndY is -5.48612e+303, beyond 4e+08)", Partner::kept, Part::params},
      {"an end beyond the farthest a plank reaches",
       Params([](Element& e) { FindParam(e, "iEndX")->rec.value.real = 4.631388641767431e+160; }),
       "geometry refused (iEndX is 4.63139e+160, beyond 4e+08)", Partner::kept, Part::params},
      {"a length of nothing", Params([](Element& e) {
         for (const char* axis : {"X", "Y", "Z"})
           FindParam(e, (std::string("iEnd") + axis).c_str())->rec.value.real =
               FindParam(e, (std::string("iBeg") + axis).c_str())->rec.value.real;
       }),
       "geometry refused (the length is 0)", Partner::kept, Part::params},
      {"a machining id past the counters' limit", OpRowCell(kMcIdPar, 1e308),
       "machining ids refused (1 in iMc out of range, the first in row", Partner::reapplied, Part::table},
      // A code without a kind of its own is kept as an unknown machining, and an
      // operation id naming no operation is what an operation that ended with its
      // machinings kept leaves: neither is damage, and the re-applied operation
      // replaces its machining.
      {"an operation's machining with a type code past every kind", OpRowCell(0, 1e300), nullptr, Partner::reapplied,
       Part::none},
      {"an operation's machining with a negative type code", OpRowCell(0, -5), nullptr, Partner::reapplied, Part::none},
      {"a machining naming an operation the plank does not hold", OpRowCell(kMcOpPar, 777), nullptr, Partner::reapplied,
       Part::none},
      {"a machining of a kind this add-on does not know", Params([](Element& e) {
         SpHost::Param& mc = *FindParam(e, "iMc");
         const std::size_t last = mc.numbers.size() - 16;
         mc.numbers[last] = 999;
         mc.numbers[last + 2] = 0.5;
         mc.numbers.resize(mc.numbers.size() + 16, 0.0);
         ++mc.rec.dim1;
         SpHost::Param& texts = *FindParam(e, "iMcStr");
         texts.texts.push_back(u"");
         ++texts.rec.dim1;
       }),
       nullptr, Partner::reapplied, Part::none},
      {"FRRE of another version",
       [](Element& e, const Element&) {
         for (auto& [name, block] : e.userData()) {
           Image image;
           ASSERT_TRUE(image.Parse(block.bytes));
           if (image.Find("FRRE") == nullptr) image.chunks.push_back({"FRRE", 0, std::string()});
           *image.Find("FRRE") = {"FRRE", 99, std::string(40, '\1')};
           block.bytes = image.Build();
         }
       },
       "Relations block FRRE refused (version 99, length 40): kept unchanged", Partner::reapplied, Part::frre},
      {"FRRE whose text list is cut short",
       [](Element& e, const Element&) {
         for (auto& [name, block] : e.userData()) {
           Image image;
           ASSERT_TRUE(image.Parse(block.bytes));
           Chunk* frre = image.Find("FRRE");
           ASSERT_NE(frre, nullptr);
           ASSERT_GT(frre->data.size(), 8u + 36u) << "the copy's relation and a text list";
           frre->data.pop_back();
           block.bytes = image.Build();
         }
       },
       "Relations block FRRE refused (version 1", Partner::reapplied, Part::frre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    Element damaged = Get(first);
    c.damage(damaged, Get(wall));
    Host().MutableDb().Replace(damaged);
    const Stored partnerBefore = Read(Get(second));
    const Stored own = Read(Get(first));
    const Stored copyBefore = Read(Get(copy));
    std::string ownId;
    kl::GetElemInfoString(Get(first).rec.header(), ownId);

    Move();
    const std::string log = LogText();
    if (c.log != nullptr)
      EXPECT_EQ(Count(log, c.log), 1u) << log;
    else
      EXPECT_EQ(Count(log, "refused"), 0u) << log;
    const Stored partner = Read(Get(second));
    if (c.partner == Partner::kept) {
      EXPECT_EQ(partner.table, partnerBefore.table) << "the partner's machinings as stored";
      EXPECT_EQ(partner.frod, partnerBefore.frod) << "the partner's operation as stored";
      EXPECT_EQ(partner.params, partnerBefore.params) << "the partner's parameters as stored";
      EXPECT_EQ(partner.data, partnerBefore.data) << "the partner's data blocks as stored";
    } else {
      EXPECT_EQ(partner.table, control.table) << "the partner re-applied as in the undamaged project";
      EXPECT_EQ(partner.frod, control.frod);
    }
    EXPECT_EQ(PartOf(Read(Get(first)), c.kept), PartOf(own, c.kept)) << "the refused part as stored, after the move";
    if (c.partner == Partner::kept) {
      const Stored shown = Read(Get(copy));
      EXPECT_EQ(shown.params, copyBefore.params) << "the projection copy as stored: nothing of the damage reaches it";
      EXPECT_EQ(shown.data, copyBefore.data);
    }

    Renumber();
    if (c.ids != Ids::unchecked) {
      const auto ids = GroundFloorIds();
      const auto& expected = c.ids == Ids::asUndamaged ? undamagedIds : idsWithoutIt;
      ASSERT_EQ(ids.size(), expected.size());
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool itself = c.ids == Ids::asWithoutIt && ids[i].first == first;
        EXPECT_EQ(ids[i].second, itself ? ownId : expected[i].second) << "plank " << i << " of the story";
      }
      if (c.ids == Ids::asWithoutIt) {
        EXPECT_EQ(Count(LogText(), "keeps its ID: its geometry was refused"), 1u) << LogText();
      }
    }
    EXPECT_EQ(Read(Get(second)).table, partner.table) << "a renumbering leaves the machinings";
    EXPECT_EQ(Read(Get(second)).frod, partner.frod);
    EXPECT_EQ(PartOf(Read(Get(first)), c.kept), PartOf(own, c.kept)) << "the refused part after the renumbering";
    for (const auto& [guid, before] : {std::pair{beam, beamBefore}, std::pair{joist, joistBefore}}) {
      const Stored now = Read(Get(guid));
      EXPECT_EQ(now.params, before.params) << "the beam and its joist stay as they were";
      EXPECT_EQ(now.data, before.data);
    }
  }
}

TEST_F(PlankDamage, ACommandThatLeavesAPlanksGeometryUnusableFailsWholeAndItsPartnersKeepTheirState) {
  Reload();
  const Stored firstBefore = Read(Get(first)), secondBefore = Read(Get(second));
  {
    CFrameOpEnv env;
    // One piece's machinings moved, the other given a width that is no size.
    IFramePlankHandler* piece = GetPlankX(first, true);
    ASSERT_NE(piece, nullptr);
    piece->GetMcList().MoveAll(0.01, 0);
    ASSERT_TRUE(GetPlankX(second, true)->GetParams().SetNum("iWidth", -0.045));
    EXPECT_FALSE(env.Close()) << "the command fails";
  }
  EXPECT_NE(LogText().find("the change leaves its geometry unusable (iWidth is -0.045)"), std::string::npos)
      << LogText();
  EXPECT_EQ(Read(Get(first)).params, firstBefore.params) << "nothing of the command is saved";
  EXPECT_EQ(Read(Get(second)).params, secondBefore.params);
  EXPECT_EQ(Read(Get(second)).data, secondBefore.data);
}


}  // namespace
