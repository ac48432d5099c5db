// Commands as undo steps: a failing command leaves the model exactly as it was;
// undo and redo restore whole states.
#include <cstring>
#include <stdexcept>

#include "SpTest/TestHost.hpp"

namespace {

using SpHost::Element;

// Each wall is created by a call of its own and so is an undo step of its own; the last test
// relies on there being three. The tests change the walls through Move and compare whole states
// through Snapshot and ExpectSame.
struct UndoTest : SpTest::HostFixture {
  // Three walls through the host program, and a copy of each record and memo.
  API_Guid walls[3];
  void SetUp() override {
    HostFixture::SetUp();
    for (int i = 0; i < 3; ++i) walls[i] = Test().Create(SpHost::MakeWall({0, double(i)}, {4, double(i)}, 0.2, 2.5));
  }
  // Moves a wall through the add-on side, as a command would.
  static GSErrCode Move(const API_Guid& g, double dx) {
    HostElementRecord rec{};
    rec.header.guid = g;
    // An unknown element ends the move here with the host's own code, which a caller can hand on
    // or check.
    GSErrCode err = ACAPI_Element_Get(&rec, 0);
    if (err != NoError) return err;
    HostElementMask mask{};
    // Both ends get the same shift, so the wall keeps its length and direction.
    rec.wall.begC.x += dx;
    rec.wall.endC.x += dx;
    mask.wall.begC.x = 1;  // first byte of the field marks the whole field
    std::memset(&mask.wall.endC, 0xFF, sizeof mask.wall.endC);
    return HostElementChange(&rec, &mask, nullptr, 0, false);
  }
  // Copies the elements, so later edits do not change a snapshot. A wall deleted by a command is
  // still found, with its `deleted` flag set, and can be compared too.
  std::vector<Element> Snapshot() {
    std::vector<Element> out;
    for (const API_Guid& g : walls) out.push_back(*Host().Db().Find(g));
    return out;
  }
};

// Records are compared whole, memos by the number of their outline's coordinates. The sizes are
// asserted first because both lists are indexed together.
void ExpectSame(const std::vector<Element>& a, const std::vector<Element>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(a[i].rec == b[i].rec) << "record " << i;
    EXPECT_EQ(a[i].memo().poly.coords.size(), b[i].memo().poly.coords.size()) << "memo " << i;
    EXPECT_EQ(a[i].deleted, b[i].deleted);
  }
}

TEST_F(UndoTest, FailingCommandLeavesEveryChangedElementAsItWas) {
  const auto before = Snapshot();
  const size_t steps = Host().UndoDepth();
  struct Case {
    const char* name;
    std::function<GSErrCode()> failure;
  };
  const Case cases[] = {
      {"non-zero result", [] { return APIERR_CANCEL; }},
      {"exception", []() -> GSErrCode { throw std::runtime_error("boom"); }},
  };
  // Announces the fault that the second case will raise, before the loop runs it.
  ExpectFault("std::runtime_error", "boom");
  for (const Case& c : cases) {
    GSErrCode err = ACAPI_CallUndoableCommand("Move three", [&] {
      for (const API_Guid& g : walls)
        if (GSErrCode e = Move(g, 1.0)) return e;
      // Shows that the walls had really moved before the failure; without it the comparison below
      // would also pass if nothing had been changed.
      EXPECT_NE(Host().Db().Find(walls[2])->rec.wall().begC.x, before[2].rec.wall().begC.x) << "changes were applied";
      return c.failure();
    });
    EXPECT_NE(err, NoError) << c.name;
    ExpectSame(Snapshot(), before);
    EXPECT_EQ(Host().UndoDepth(), steps) << c.name << ": a failed command is no undo step";
  }
}

TEST_F(UndoTest, SuccessfulCommandIsUndoneAndRedoneExactly) {
  const auto before = Snapshot();
  ASSERT_EQ(ACAPI_CallUndoableCommand("Move and delete", [&] {
              for (const API_Guid& g : walls)
                if (GSErrCode e = Move(g, 2.0)) return e;
              // Wall 1 is moved and then deleted, so a single step holds both kinds of change.
              return HostElementDelete(&walls[1], 1);
            }),
            NoError);
  const auto after = Snapshot();
  EXPECT_TRUE(after[1].deleted);

  ASSERT_EQ(Host().Undo(), NoError);
  ExpectSame(Snapshot(), before);
  ASSERT_EQ(Host().Redo(), NoError);
  ExpectSame(Snapshot(), after);
  // Undo through the table as well, and nothing more to redo afterwards.
  ASSERT_EQ(HostUndo(1), NoError);
  ExpectSame(Snapshot(), before);
  // The step was undone, redone and undone again, so it waits once for redo.
  EXPECT_EQ(Host().RedoDepth(), 1u);
}

TEST_F(UndoTest, FailingCallInsideCommandDoesNotUndoTheCommandsOtherChanges) {
  const auto before = Snapshot();
  ASSERT_EQ(ACAPI_CallUndoableCommand("Partly refused", [&] {
              EXPECT_EQ(Move(walls[0], 1.0), NoError);
              API_Guid unknown{};
              unknown.time_low = 0xDEAD;
              // The refusal is checked but not returned. The command itself succeeds, so the first
              // wall's move must stay.
              EXPECT_EQ(Move(unknown, 1.0), APIERR_BADID);
              return NoError;
            }),
            NoError);
  EXPECT_DOUBLE_EQ(Host().Db().Find(walls[0])->rec.wall().begC.x, before[0].rec.wall().begC.x + 1.0);
  EXPECT_EQ(Host().UndoNames().back(), "Partly refused");
}

TEST_F(UndoTest, UndoOfCreationMakesTheElementReadAsDeleted) {
  API_Guid made{};
  ASSERT_EQ(ACAPI_CallUndoableCommand("Create", [&] {
              HostElementRecord rec{};
              rec.header.typeID = HostElemType::Line;
              rec.line.endC = {1, 1};
              GSErrCode e = HostElementCreate(&rec, nullptr);
              made = rec.header.guid;
              return e;
            }),
            NoError);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Host().Db().Find(made), nullptr);
  HostElementRecord rec{};
  rec.header.guid = made;
  // The call fails, yet it fills in the type: the record was sent with nothing but the guid.
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), APIERR_DELETED);
  EXPECT_EQ(rec.header.typeID, HostElemType::Line);
  EXPECT_EQ(Host().Undo(), NoError);  // the walls' creation
  EXPECT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Host().Undo(), NoError);
  // The three undos above took back the three walls made in SetUp, so no step is left.
  EXPECT_EQ(Host().Undo(), APIERR_UNDOEMPTY);
}

}  // namespace
