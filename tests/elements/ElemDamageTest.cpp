// A damaged element takes nothing with it: each damage of the table in
// data/damaged/damages.txt is made to element W1 of a small project of two walls, and
// the user then opens W1, regenerates it, moves it, copies it, renumbers its planks,
// saves and loads. Whatever the damage: nothing of the other wall changes, no plank
// is made twice, a refused block is in W1's layer as it was stored and every work W1
// refuses says so once, naming W1 and the block; the project loads again. Beside
// the damaged W1, every command of the library that opens an element is all or
// nothing under the fault sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/RegenerateElements.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "PlankImage.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using damagetest::Chunk;
using damagetest::Image;

struct DamageRow {
  std::string name, element, block, edit, outcome;
  std::vector<std::string> args;
};

std::vector<DamageRow> ReadTable(const std::string& path) {
  std::vector<DamageRow> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    DamageRow row;
    std::vector<std::string> all;
    for (std::string w; words >> w;) all.push_back(w);
    if (all.size() < 5) continue;
    row.name = all[0];
    row.element = all[1];
    row.block = all[2];
    row.edit = all[3];
    row.args.assign(all.begin() + 4, all.end() - 1);
    row.outcome = all.back();
    rows.push_back(row);
  }
  return rows;
}

double Number(const std::string& text) {
  if (text == "nan") return std::nan("");
  if (text == "inf") return HUGE_VAL;
  if (text == "-inf") return -HUGE_VAL;
  return std::stod(text);
}

struct ElemDamage : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) {
        part.params.push_back(SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0));
        part.params.push_back(SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999));
        part.params.push_back(SpHost::TextParam("iElemGroup", u""));
      }
    // Three studs on every layer.
    SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : {0.5, 1.5, 2.5}) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request);
      }
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
    ElemFixture::TearDown();
  }

  // W1 at the origin and W2 five metres along y, both with their studs, saved.
  void BuildProject() {
    w1 = MakeElement("W3");
    w2 = MakeElement("W3", {0, 5, 0});
    ASSERT_EQ(w1.size(), 3u);
    ASSERT_EQ(w2.size(), 3u);
    ASSERT_EQ(RegenerateElements(Settings().Services(), {w1[0], w2[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
    for (const auto& [layer, id] : {std::make_pair(w1[0], "W1"), std::make_pair(w2[0], "W2")})
      ASSERT_EQ(Command([&] {
                  CFrameElemParent element;
                  ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                  element.SetLayerIds(id);
                  element.Save();
                }),
                NoError);
    project = Test().Root() + "damaged.spproj";
    ASSERT_EQ(Host().SaveProject(project), NoError);
  }

  static std::vector<API_Guid> Related(const API_Guid& g, Int32 type) {
    CFrameElemRelations r;
    r.OpenGuid(g, false);
    std::vector<API_Guid> out;
    for (const auto& [key, relation] : r.relations.Relations())
      if (relation.type == type) out.push_back(relation.guid);
    return out;
  }
  API_Guid Who(const std::string& who, const API_Guid& self = API_Guid{}) {
    if (who == "self") return self;
    if (who == "W1.outer") return w1[0];
    if (who == "W2.outer") return w2[0];
    if (who == "W2.plank") return Related(w2[1], kRelLayerPlank).at(0);
    API_Guid nothing{};
    std::memset(&nothing, 0x5B, sizeof nothing);
    return nothing;
  }
  API_Guid Damaged(const DamageRow& row) {
    if (row.element == "outer") return w1[0];
    if (row.element == "core") return w1[1];
    if (row.element == "inner") return w1[2];
    return Related(w1[1], kRelLayerPlank).at(0);
  }

  // The element's stored data image, taken apart.
  Image ImageOf(const API_Guid& g) {
    Image image;
    const SpHost::Element* e = Host().Db().Find(g);
    EXPECT_NE(e, nullptr);
    if (e != nullptr && !e->userData().empty()) {
      EXPECT_TRUE(image.Parse(e->userData().begin()->second.bytes));
    }
    return image;
  }
  // W1's core layer with a tilt that is no number in its settings block.
  void DamageTilt() {
    DamageRow row;
    row.name = "settings-tilt-nan";
    row.element = "core";
    row.block = "FRES";
    row.edit = "f64";
    row.args = {"120", "nan"};
    Damage(row);
  }
  // Makes the row's damage; the damaged chunk as it is now stored.
  Chunk Damage(const DamageRow& row) {
    SpHost::Element e = *Host().Db().Find(Damaged(row));
    Image image;
    EXPECT_TRUE(image.Parse(e.userData().begin()->second.bytes)) << row.name;
    Chunk* c = image.Find(row.block.c_str());
    EXPECT_NE(c, nullptr) << row.name << ": no block " << row.block;
    if (c == nullptr) return Chunk{};
    std::string& d = c->data;
    auto put = [&d](std::size_t at, const void* bytes, std::size_t n) {
      if (d.size() < at + n) d.resize(at + n);
      std::memcpy(&d[at], bytes, n);
    };
    const std::vector<std::string>& a = row.args;
    if (row.edit == "version") c->version = std::uint32_t(std::stoul(a.at(0)));
    if (row.edit == "size") d.resize(std::stoul(a.at(0)));
    if (row.edit == "f64") {
      const double v = Number(a.at(1));
      put(std::stoul(a.at(0)), &v, sizeof v);
    }
    if (row.edit == "u32") {
      const std::uint32_t v = std::uint32_t(std::stoul(a.at(1)));
      put(std::stoul(a.at(0)), &v, sizeof v);
    }
    if (row.edit == "text") {
      const std::string fill(std::stoul(a.at(1)), a.at(2).at(0));
      put(std::stoul(a.at(0)), fill.data(), fill.size());
    }
    if (row.edit == "source") {
      const std::uint32_t one = 1;
      const API_Guid g = Who(a.at(0));
      d.resize(16);
      put(0, &one, sizeof one);
      put(4, "\0\0\0\0", 4);
      put(16, &g, sizeof g);
    }
    if (row.edit == "append") {
      const std::uint32_t type = std::uint32_t(std::stoul(a.at(0)));
      const API_Guid g = Who(a.at(1), Damaged(row));
      std::uint32_t count = 0;
      std::memcpy(&count, d.data(), sizeof count);
      std::string record(kRelationRecordSize, '\0');
      std::memcpy(&record[0], &type, sizeof type);
      std::memcpy(&record[8], &g, sizeof g);
      d.insert(kRelationsHeaderSize + std::size_t(count) * kRelationRecordSize, record);
      ++count;
      put(0, &count, sizeof count);
    }
    if (row.edit == "relation") {
      const Int32 type = Int32(std::stol(a.at(0)));
      const API_Guid g = Who(a.at(1), Damaged(row));
      bool done = false;
      for (std::size_t at = kRelationsHeaderSize; at + kRelationRecordSize <= d.size() && !done;
           at += kRelationRecordSize) {
        Int32 t = 0;
        std::memcpy(&t, &d[at], sizeof t);
        if (t != type || (d[at + 5] & 0x3) != 0) continue;  // the layer's own listing
        put(at + 8, &g, sizeof g);
        done = true;
      }
      EXPECT_TRUE(done) << row.name << ": no relation " << type;
    }
    const Chunk made = *c;
    e.userData().begin()->second.bytes = image.Build();
    Host().MutableDb().Replace(e);
    return made;
  }

  // Every element of the project but W1's layers and planks, as stored.
  std::map<std::string, std::string> Others(const std::vector<API_Guid>& w1Items) {
    std::map<std::string, std::string> out;
    for (const SpHost::Element& e : Host().Db().Elements()) {
      if (std::find(w1Items.begin(), w1Items.end(), e.rec.header().guid) != w1Items.end()) continue;
      std::string bytes(reinterpret_cast<const char*>(&e.rec), sizeof e.rec);
      bytes += e.deleted ? "deleted" : "";
      for (const auto& [name, block] : e.userData())
        bytes += name + std::string(block.bytes.begin(), block.bytes.end());
      for (const SpHost::Param& p : e.memo().params) {
        bytes += p.Name();
        bytes.append(reinterpret_cast<const char*>(&p.rec.value.real), sizeof(double));
        for (const std::u16string& t : p.texts) bytes.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
      }
      out[GS::Guid(e.rec.header().guid).ToString()] = bytes;
    }
    return out;
  }
  std::size_t LiveTimber() {
    std::size_t n = 0;
    for (const SpHost::Element& e : Host().Db().Elements())
      n += !e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == timber ? 1 : 0;
    return n;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Runs the work as a command with a fresh log; the log's text.
  std::string Logged(const std::function<void()>& work) {
    kl::CAcadLogWnd::CloseLog();
    work();
    return LogText();
  }

  std::vector<API_Guid> w1, w2;
  std::string project;
};

TEST_F(ElemDamage, EveryDamageIsKeptToItsElement) {
  BuildProject();
  const std::vector<DamageRow> rows = ReadTable(DAMAGE_TABLE);
  ASSERT_GE(rows.size(), 20u) << "the table was read";
  for (const DamageRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Host().LoadProject(project), NoError);
    Settings().ChangeHandler().ClearLastApplied();
    std::vector<API_Guid> w1Items = w1;
    for (const API_Guid& layer : w1)
      for (const API_Guid& p : Related(layer, kRelLayerPlank)) w1Items.push_back(p);
    const Chunk damaged = Damage(row);
    const auto others = Others(w1Items);
    const std::size_t timber = LiveTimber();
    const bool refused = row.outcome == "refused";

    // Open: the refusal named once.
    const std::string opened = Logged([&] {
      EXPECT_EQ(Command([&] {
                  CFrameElemParent element;
                  element.Open(GetOpEnvX().Context(), w1[1]);
                  CFrameElemParent again;
                  again.Open(GetOpEnvX().Context(), w1[1]);
                  EXPECT_EQ(element.DamagedLayer() != nullptr, refused);
                }),
                NoError);
    });
    EXPECT_EQ(Count(opened, refused ? "\"" + row.block + "\" refused" : std::string("refused")), refused ? 1u : 0u)
        << opened;

    // Regenerate: refused once, naming W1 and the block; nothing made.
    const std::string regenerated = Logged([&] {
      EXPECT_EQ(RegenerateElements(Settings().Services(), {w1[0]}, kRegenerateCreatePlanks, 0, true), NoError);
    });
    if (refused) {
      EXPECT_EQ(Count(regenerated, "Element ID=W1: regeneration refused: block \"" + row.block + "\""), 1u)
          << regenerated;
      EXPECT_EQ(LiveTimber(), timber) << "no plank made or deleted";
    }

    // Move, copy and renumber.
    EXPECT_EQ(Host().UserMove(w1, {0.5, 0, 0}), NoError);
    std::vector<API_Guid> copies;
    Host().UserDragCopy(w1, {0, 12, 0}, &copies);
    const std::string renumbered = Logged([&] {
      Command([&] {
        CFrameElemParent element;
        element.Open(GetOpEnvX().Context(), w1[1], true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
        for (auto& layer : element.layers) RenumberLayerPlanks(*layer, 0);
      });
    });
    if (refused) {
      EXPECT_EQ(Count(renumbered, "Element ID=W1: renumbering refused"), 1u) << renumbered;
      EXPECT_EQ(LiveTimber(), timber) << "a copy of a damaged element takes no planks";
    }

    // Nothing of W2 changed, and a refused block is as it was stored.
    const auto now = Others(w1Items);
    for (const auto& [guid, bytes] : others) {
      const auto it = now.find(guid);
      EXPECT_TRUE(it != now.end() && it->second == bytes) << "another element changed: " << guid;
    }
    const API_Guid where = Damaged(row);
    auto expectKept = [&](const char* when) {
      Image now = ImageOf(where);
      const Chunk* c = now.Find(row.block.c_str());
      ASSERT_NE(c, nullptr) << when;
      if (refused) {
        EXPECT_EQ(c->data, damaged.data) << when << ": the refused block as stored";
        EXPECT_EQ(c->version, damaged.version) << when;
      } else if (row.edit == "source") {
        const API_Guid source = Who(row.args[0]);
        EXPECT_NE(c->data.find(std::string(reinterpret_cast<const char*>(&source), sizeof source)),
                  std::string::npos)
            << when << ": the source is written back";
      }
    };
    expectKept("after the work");
    if (!refused) {
      // Saved by a command of its own: the source it could not find stays.
      Command([&] {
        CFrameElemParent element;
        element.Open(GetOpEnvX().Context(), w1[1]);
        element.Save();
      });
      expectKept("after a save");
    }

    // Saved and loaded: the project loads, W1 opens with the same refusal.
    const std::string saved = Test().Root() + "damaged-saved.spproj";
    std::string error;
    ASSERT_EQ(Host().SaveProject(saved, false, &error), NoError) << error;
    ASSERT_EQ(Host().LoadProject(saved, &error), NoError) << error;
    expectKept("after the load");
    Command([&] {
      CFrameElemParent element;
      element.Open(GetOpEnvX().Context(), w1[1]);
      EXPECT_EQ(element.DamagedLayer() != nullptr, refused);
    });
  }
}

// The long sweeps below run in N shards, each shard a test of its own (and a ctest
// entry: tests/elements/CMakeLists.txt gives each its count).
template <int N>
struct ElemDamageShards : ElemDamage, SpTest::SweepShards<N> {};
using ElemDamageRegeneration = ElemDamageShards<4>;
using ElemDamageCommands = ElemDamageShards<8>;

// Regenerating a damaged element with a sound one is all or nothing under every
// single host failure: the damaged one is refused, the sound one regenerated or
// nothing at all.
TEST_P(ElemDamageRegeneration, RegenerationBesideADamagedElementIsAllOrNothing) {
  BuildProject();
  DamageTilt();
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only, as the driver's own sweep
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RegenerateElements(Settings().Services(), {w1[0], w2[0]}, kRegenerateCreatePlanks, 0, true); }, Shard(options));
  EXPECT_GT(r.failures, 0u);
}
INSTANTIATE_TEST_SUITE_P(Shards, ElemDamageRegeneration, ElemDamageRegeneration::All());

// The other commands of this library that open an element (the page's geometry edits
// are swept through the page), run on both walls with W1 damaged, are all or nothing
// under every single host failure; a clean run leaves W1's damaged block as stored.
TEST_P(ElemDamageCommands, EveryCommandOpeningADamagedElementIsAllOrNothing) {
  BuildProject();
  DamageTilt();
  Image stored = ImageOf(w1[1]);
  ASSERT_NE(stored.Find("FRES"), nullptr);
  const Chunk damaged = *stored.Find("FRES");
  // Each element of the two walls opened in one command, the work done on each.
  auto onEach = [&](int open, const std::function<void(const CFrameCmdContext&, CFrameElemParent&)>& work) {
    return Command([&](const CFrameCmdContext& ctx) {
      for (const API_Guid& layer : {w1[0], w2[0]}) {
        CFrameElemParent element;
        if (!element.Open(ctx, layer, true, nullptr, open))
          kl::ThrowAcadExceptionGuid(APIERR_GENERAL, layer, "The element cannot be opened");
        work(ctx, element);
      }
    });
  };
  struct Case {
    const char* name;
    bool ownUndo;  // the command makes its own undo step
    std::function<GSErrCode()> run;
  };
  const Case cases[] = {
      {"update", true, [&] { return RegenerateElements(Settings().Services(), {w1[0], w2[0]}, kRegenerateUpdate, 0, true); }},
      {"layers alone", true,
       [&] { return RegenerateElements(Settings().Services(), {w1[1], w2[1]}, kRegenerateCreatePlanks, kRegenerateFlagOnlyLayers, true); }},
      {"planks renumbered", false,
       [&] {
         return onEach(kElemOpenPlanks | kElemOpenPlanksEditing, [](const CFrameCmdContext&, CFrameElemParent& e) {
           for (auto& layer : e.layers) RenumberLayerPlanks(*layer, 0);
         });
       }},
      {"whole elements renumbered", false,
       [&] {
         return Command([&](const CFrameCmdContext& ctx) {
           CFrameElemParentList list;
           for (const API_Guid& layer : {w1[0], w2[0]}) list.AddElem(ctx, layer, true);
           std::vector<CFrameElemParent*> elements;
           for (auto& e : list.elems) elements.push_back(e.get());
           std::string error;
           if (!RenumberWholeElements(ctx, elements, "E1", kRenumOrderYX, error))
             kl::ThrowAcadExceptionGuid(APIERR_GENERAL, w1[0], "%s", error.c_str());
         });
       }},
      {"layers relinked", false,
       [&] {
         return onEach(0, [](const CFrameCmdContext&, CFrameElemParent& e) {
           e.LinkLayers();
           e.Save();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpTest::SweepOptions options;
    options.undoable = !c.ownUndo;
    options.allocations = false;  // host calls only, as the driver's own sweep
    const SpTest::SweepReport r = SpTest::Sweep(Test(), c.run, Shard(options));
    EXPECT_GT(r.failures, 0u);
    ASSERT_EQ(Host().LoadProject(project), NoError);
    DamageTilt();
    EXPECT_EQ(c.run(), NoError) << LogText();
    Image after = ImageOf(w1[1]);
    const Chunk* now = after.Find("FRES");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->data, damaged.data) << "the damaged block as stored";
    ASSERT_EQ(Host().LoadProject(project), NoError);
    DamageTilt();
  }
}
INSTANTIATE_TEST_SUITE_P(Shards, ElemDamageCommands, ElemDamageCommands::All());

// The follow-up of the user's copy or move of both walls, W1 damaged, is all or
// nothing under every single host failure: the batch's records and the edit as the
// host hands them over run through the element step. A copy of W1 stays unlinked as
// the host made it, W2's copy becomes an element with its planks; a move saves
// nothing of W1 from what was understood of it.
struct ElemDamageFollowUp : ElemDamage {
  void SetUp() override {
    ElemDamage::SetUp();
    BuildProject();
    DamageTilt();
    layers = w1;
    layers.insert(layers.end(), w2.begin(), w2.end());
    // The user's edit without its follow-up: that is the sweep's.
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, nullptr);
  }
  // The planks each layer lists as its own, as stored: "3 3 3 " for three layers of three.
  std::string Listed(const std::vector<API_Guid>& guids) {
    std::string out;
    for (const API_Guid& g : guids) {
      Image image = ImageOf(g);
      const Chunk* c = image.Find("FRRE");
      std::size_t n = 0;
      for (std::size_t at = kRelationsHeaderSize; c != nullptr && at + kRelationRecordSize <= c->data.size();
           at += kRelationRecordSize) {
        Int32 type = 0;
        std::memcpy(&type, &c->data[at], sizeof type);
        n += type == kRelLayerPlank && (c->data[at + 5] & 0x3) == 0 ? 1 : 0;  // its own, not another's listed
      }
      out += std::to_string(n) + " ";
    }
    return out;
  }
  // Sweeps the follow-up of the edit: each of `now` changed by the host with `event`
  // from `previous` (a copy's source, or the element before the move). The result
  // the sweep compares is the planks each of `now` lists; the clean run's is answered.
  // `options` may name a shard of the sweep.
  std::string SweepFollowUp(const std::vector<API_Guid>& now, const std::vector<HostElementRecord>& previous,
                            Int32 event, Int32 code, const HostEditTransformation& edit,
                            SpTest::SweepOptions options = {}) {
    std::string clean;
    Settings().ChangeHandler().SetStep(CFrameChangeStep::Elements, &ProcessChangedElemObjects);
    AllowFaults();
    options.allocations = false;  // host calls only, as the driver's own sweep
    const SpTest::SweepReport r = SpTest::Sweep(
        Test(),
        [&](std::string& result) {
          CFrameChangeHandler& changes = Settings().ChangeHandler();
          changes.Clear();
          for (std::size_t i = 0; i < now.size(); ++i) {
            HostElementRecord current{};
            if (kl::GetElemByGuid(0, now[i], current) != NoError) {
              changes.Clear();
              return false;
            }
            HostElementMemo memo{};
            CFrameNotifyRecord notify;
            notify.code = event;
            notify.previous = &previous[i];
            notify.memo = &memo;
            changes.AddChange(current, notify, code);
          }
          HostEditTransformation transformation = edit;
          CFrameOpEnv env;
          env.transformation = &transformation;
          const GSErrCode err = RunEnvCommand(env, false, [&] {
            kl::GuidSet deleteList;
            ProcessChangedElemObjects(changes, deleteList, env);
          }, true);
          changes.Clear();  // the records' memos go with the run
          result = Listed(now);
          if (clean.empty()) clean = result;  // the first run is the one without faults
          return err == NoError;
        },
        options);
    EXPECT_GT(r.failures, 0u);
    return clean;
  }
  std::vector<HostElementRecord> Records(const std::vector<API_Guid>& guids) {
    std::vector<HostElementRecord> out(guids.size());
    for (std::size_t i = 0; i < guids.size(); ++i) EXPECT_EQ(kl::GetElemByGuid(0, guids[i], out[i]), NoError);
    return out;
  }
  std::vector<API_Guid> layers;  // W1's, then W2's
};

// The copies' sweeps run in shards, each a ctest entry (tests/elements/CMakeLists.txt).
template <int N>
struct ElemDamageFollowUpShards : ElemDamageFollowUp, SpTest::SweepShards<N> {};
using ElemDamageCopy = ElemDamageFollowUpShards<6>;
using ElemDamageMirrorCopy = ElemDamageFollowUpShards<7>;

TEST_P(ElemDamageCopy, ACopyOfBothWallsIsAllOrNothing) {
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserDragCopy(layers, {0, 12, 0}, &made), NoError);
  ASSERT_EQ(made.size(), layers.size());
  HostEditTransformation drag{};
  drag.typeID = HostEditCode::Drag;
  drag.withCopy = 1;
  drag.offset = {0, 12, 0};
  SpTest::SweepOptions options;
  EXPECT_EQ(SweepFollowUp(made, Records(layers), HostEvent::Copied, kChangeCodeNew, drag, Shard(options)),
            "0 0 0 3 3 3 ")
      << "W1's copy stays as the host made it, W2's takes its planks";
}
INSTANTIATE_TEST_SUITE_P(Shards, ElemDamageCopy, ElemDamageCopy::All());

TEST_F(ElemDamageFollowUp, AMoveOfBothWallsIsAllOrNothing) {
  const std::vector<HostElementRecord> before = Records(layers);
  ASSERT_EQ(Host().UserMove(layers, {0.5, 0, 0}), NoError);
  HostEditTransformation drag{};
  drag.typeID = HostEditCode::Drag;
  drag.offset = {0.5, 0, 0};
  EXPECT_EQ(SweepFollowUp(layers, before, HostEvent::Edited, kChangeCodeChanged, drag), "3 3 3 3 3 3 ");
}

TEST_P(ElemDamageMirrorCopy, AMirrorCopyOfBothWallsIsAllOrNothing) {
  std::vector<API_Guid> made;
  ASSERT_EQ(Host().UserMirrorCopy(layers, {0, 20}, {1, 0}, &made), NoError);
  ASSERT_EQ(made.size(), layers.size());
  HostEditTransformation mirror{};
  mirror.typeID = HostEditCode::Mirror;
  mirror.withCopy = 1;
  mirror.origin = {0, 20, 0};
  mirror.direction = {1, 0};
  SpTest::SweepOptions options;
  EXPECT_EQ(SweepFollowUp(made, Records(layers), HostEvent::Copied, kChangeCodeNew, mirror, Shard(options)),
            "0 0 0 3 3 3 ")
      << "W1's mirror copy stays as the host made it, W2's takes its planks";
}
INSTANTIATE_TEST_SUITE_P(Shards, ElemDamageMirrorCopy, ElemDamageMirrorCopy::All());

// The user shortens both cores' outlines in one edit: the follow-up, worked out from
// the state before the edit as the change handler keeps it, reshapes both cores (the
// outline is no part of W1's damaged block, which stays as stored, and nothing that
// is no number is written), or leaves the model as the user's edit left it.
TEST_F(ElemDamageFollowUp, AnOutlineEditOfBothCoresIsAllOrNothing) {
  const std::vector<API_Guid> cores = {w1[1], w2[1]};
  const std::vector<HostElementRecord> before = Records(cores);
  std::vector<std::unique_ptr<kl::CParamHandler>> params;
  for (const HostElementRecord& r : before) {
    params.push_back(std::make_unique<kl::CParamHandler>(true));
    ASSERT_TRUE(params.back()->OpenElem(r, false, false));
  }
  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = cores;
  edit.params = {SpHost::NumberParam("iXMin", HostParType::Length, 0.3)};
  ASSERT_EQ(Host().UserEdit("Stretch", {edit}), NoError);
  // The follow-up of both records in one command; which cores it saved.
  auto followUp = [&](std::string& result) {
    result.clear();
    return Command([&] {
      for (std::size_t i = 0; i < cores.size(); ++i) {
        CFrameChangeRecord change;
        change.flags = kChangeChanged | kChangeFromHost;
        change.elemType = HostElemType::Object;
        change.libIndex = before[i].object.libInd;
        change.previous = before[i];
        if (params[i]->GetMemoCopy(&change.memo, nullptr, nullptr) != NoError)
          kl::ThrowAcadExceptionGuid(APIERR_GENERAL, cores[i], "The memo cannot be copied");
        result += ApplyObjectEdit(GetOpEnvX().Context(), change, cores[i]) ? "saved " : "kept ";
      }
    });
  };
  AllowFaults();
  SpTest::SweepOptions options;
  options.allocations = false;  // host calls only, as the driver's own sweep
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&](std::string& result) { return followUp(result); }, options);
  EXPECT_GT(r.failures, 0u);
  Image stored = ImageOf(w1[1]);
  ASSERT_NE(stored.Find("FRES"), nullptr);
  const Chunk damaged = *stored.Find("FRES");
  std::string clean;
  ASSERT_EQ(followUp(clean), NoError) << LogText();
  EXPECT_EQ(clean, "saved saved ") << "the outline is the user's, sound in both";
  Image after = ImageOf(w1[1]);
  ASSERT_NE(after.Find("FRES"), nullptr);
  EXPECT_EQ(after.Find("FRES")->data, damaged.data) << "the damaged block as stored";
  for (const SpHost::Param& p : Host().Db().Find(w1[1])->memo().params) {
    EXPECT_TRUE(std::isfinite(p.rec.value.real)) << p.Name();
    for (const double v : p.numbers) EXPECT_TRUE(std::isfinite(v)) << p.Name();
  }
}

// A type the catalogue does not hold says nothing of a layer's thickness: the
// stored thickness stays, and the log says so.
TEST_F(ElemDamage, ATypeMissingFromTheCatalogueKeepsTheStoredThickness) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  auto thickness = [&](const API_Guid& g) {
    for (const SpHost::Param& p : Host().Db().Find(g)->memo().params)
      if (p.Name() == "iThickness") return p.rec.value.real;
    return -1.0;
  };
  const double before = thickness(layers[1]);
  ASSERT_GT(before, 0.1);
  WriteCatalogue(R"(<sparvik><elem><elemtypes/></elem></sparvik>)");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              element.Save();
            }),
            NoError);
  EXPECT_EQ(thickness(layers[1]), before);
  EXPECT_NE(LogText().find("is not in the catalogue: its stored thickness is kept"), std::string::npos) << LogText();
}

}  // namespace
