// The drawing capture ('BIDF' .. 'EIDF') through the table, Drawing elements made
// from what it hands out, the drawing data format's checks, and the attributes a
// drawing maker reads (pen tables, font metrics).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpHost/DrawingData.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Copies the handle's contents out, so a test can still compare them after the handle has been
// disposed of. A null or empty handle gives an empty vector and is not read.
std::vector<char> Bytes(GSConstHandle h) {
  std::vector<char> v(h == nullptr ? 0 : size_t(BMGetHandleSize(h)));
  if (!v.empty()) std::memcpy(v.data(), *h, v.size());
  return v;
}

// The host is given the address of this parameter, which is gone once the call returns, so it has
// to read the scale during the call.
GSErrCode Begin(double scale = 50.0) { return HostDatabase(HostSel("BIDF"), &scale, nullptr, nullptr); }

// On success the caller owns the handle written to data: it is killed directly or goes with the
// memo it was stored in. A null box is accepted, a null data is not.
GSErrCode End(GSHandle* data, API_Box* box) { return HostDatabase(HostSel("EIDF"), data, box, nullptr); }

// Pen 2 is what the tests look for later, both in the decoded block and in the drawn primitive, to
// tell that the line's own settings came through.
HostElementRecord LineRecord(API_Coord a, API_Coord b) {
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Line;
  rec.line.begC = a;
  rec.line.endC = b;
  rec.line.pen = 2;
  rec.line.ltypeInd = 1;
  return rec;
}

// Creates a text by way of a memo that lives only for this call; it is disposed of whether or not
// the creation succeeds. The guid is copied out in both cases, so it means something only when the
// result is NoError.
GSErrCode CreateText(API_Coord at, const char* text, API_Guid* guid = nullptr) {
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Text;
  rec.text.loc = at;
  rec.text.size = 2.5;
  rec.text.paperSized = 1;
  rec.text.font = 1;
  rec.text.pen = 1;
  HostElementMemo memo{};
  // The extra byte holds the terminating zero: "Plan A" takes 7 bytes.
  memo.textContent = BMAllocateHandle(GSSize(std::strlen(text) + 1), ALLOCATE_CLEAR, 0);
  std::memcpy(*memo.textContent, text, std::strlen(text) + 1);
  const GSErrCode err = HostElementCreate(&rec, &memo);
  HostElementMemoDispose(&memo);
  if (guid != nullptr) *guid = rec.header.guid;
  return err;
}

struct CaptureTest : SpTest::HostFixture {
  size_t ElementCount() { return Host().Db().Elements().size(); }
};

TEST_F(CaptureTest, CapturedElementsStayOutOfTheModelAndComeBackAsOneBlock) {
  // Both counts are taken before the capture, so that what is added later can be put down to the
  // wall alone.
  const size_t elements = ElementCount(), undo = Host().UndoDepth();
  ASSERT_EQ(Begin(50.0), NoError);
  HostElementRecord line = LineRecord({1, 1}, {4, 1});
  ASSERT_EQ(HostElementCreate(&line, nullptr), NoError);
  EXPECT_FALSE(IsNullGuid(line.header.guid));
  API_Guid textGuid{};
  ASSERT_EQ(CreateText({2, 3}, "Plan A", &textGuid), NoError);
  // A wall is no drawing element: it goes into the model as ever.
  HostElementRecord wall{};
  wall.header.typeID = HostElemType::Wall;
  wall.wall.begC = {0, 10};
  wall.wall.endC = {3, 10};
  wall.wall.thickness = 0.2;
  ASSERT_EQ(HostElementCreate(&wall, nullptr), NoError);

  // Three elements were created and the count rises by one: the wall is in the model, the line and
  // the text are held by the capture.
  EXPECT_EQ(ElementCount(), elements + 1);
  EXPECT_EQ(Host().Db().Find(line.header.guid), nullptr);
  EXPECT_EQ(Host().Db().Find(textGuid), nullptr);
  // A captured element has a GUID, yet reading it by that GUID fails as for an unknown one.
  HostElementRecord read{};
  read.header.guid = line.header.guid;
  EXPECT_EQ(ACAPI_Element_Get(&read, 0), APIERR_BADID);

  GSHandle data = nullptr;
  API_Box box{};
  ASSERT_EQ(End(&data, &box), NoError);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);  // the wall's step only
  // The line runs from (1, 1) to (4, 1) and gives xMin, yMin and xMax; the text placed at (2, 3)
  // raises yMax to 3.
  EXPECT_DOUBLE_EQ(box.xMin, 1.0);
  EXPECT_DOUBLE_EQ(box.yMin, 1.0);
  EXPECT_DOUBLE_EQ(box.xMax, 4.0);
  EXPECT_DOUBLE_EQ(box.yMax, 3.0);

  SpHost::DrawingData decoded;
  std::string error;
  ASSERT_TRUE(SpHost::DecodeDrawingData(Bytes(data), decoded, &error)) << error;
  // The decoded elements hold their own copies, so the handle can go before they are examined.
  BMKillHandle(&data);
  EXPECT_DOUBLE_EQ(decoded.scale, 50.0);
  ASSERT_EQ(decoded.elements.size(), 2u);
  // Elements come back in the order they were created, with the GUIDs they were given during the
  // capture.
  EXPECT_EQ(decoded.elements[0].rec.header().guid, line.header.guid);
  EXPECT_DOUBLE_EQ(decoded.elements[0].rec.line().endC.x, 4.0);
  EXPECT_EQ(decoded.elements[0].rec.line().pen, 2);
  EXPECT_EQ(decoded.elements[1].Type(), HostElemType::Text);
  EXPECT_EQ(decoded.elements[1].memo().drafting().textContent, "Plan A");

  // After the capture new elements go into the model again.
  HostElementRecord after = LineRecord({0, 0}, {1, 0});
  ASSERT_EQ(HostElementCreate(&after, nullptr), NoError);
  EXPECT_NE(Host().Db().Find(after.header.guid), nullptr);
}

TEST_F(CaptureTest, BlockMakesADrawingElementThatKeepsAndDrawsIt) {
  ASSERT_EQ(Begin(), NoError);
  HostElementRecord line = LineRecord({0, 0}, {2, 0});
  ASSERT_EQ(HostElementCreate(&line, nullptr), NoError);
  HostElementRecord drawing{};
  drawing.header.typeID = HostElemType::Drawing;
  HostElementMemo memo{};
  // The defaults are fetched before the capture ends, because End then writes the block and its
  // extent straight into this memo and record; the other order would risk overwriting them.
  ASSERT_EQ(HostElementGetDefaults(&drawing, &memo), NoError);
  EXPECT_DOUBLE_EQ(drawing.drawing.magnification, 1.0);
  ASSERT_EQ(End(&memo.drawingData, &drawing.drawing.bounds), NoError);
  // Kept as handed out by End, to compare with what the element stores and later gives back.
  const std::vector<char> block = Bytes(memo.drawingData);
  drawing.drawing.origin = {10, 20};  // shown moved by (10, 20)
  ASSERT_EQ(HostElementCreate(&drawing, &memo), NoError);
  HostElementMemoDispose(&memo);

  // Held packed (a line's record is mostly zeros), handed out as captured.
  const SpHost::Element* stored = Host().Db().Find(drawing.header.guid);
  ASSERT_NE(stored, nullptr);
  // The element stores the packed form, while HostElementGetMemo below returns the unpacked bytes.
  // Code that reads the database directly therefore sees other bytes than a caller of the API.
  EXPECT_EQ(stored->memo().drafting().drawingData, SpHost::PackDrawingData(block));
  EXPECT_LT(stored->memo().drafting().drawingData.size(), block.size() / 4);
  HostElementMemo back{};
  ASSERT_EQ(HostElementGetMemo(&drawing.header.guid, &back, HostMemoMask::DrawingData), NoError);
  EXPECT_EQ(Bytes(back.drawingData), block);
  HostElementMemoDispose(&back);

  // Its box is the captured extent where the drawing shows it.
  API_Box3D box{};
  ASSERT_EQ(HostDatabase(HostSel("CABO"), &drawing.header, &box, nullptr), NoError);
  // The captured line spans x 0 to 2 at y 0. At magnification 1 and origin (10, 20) that becomes x
  // 10 to 12 at y 20, and the primitive's end points below follow the same sum.
  EXPECT_DOUBLE_EQ(box.xMin, 10.0);
  EXPECT_DOUBLE_EQ(box.xMax, 12.0);
  EXPECT_DOUBLE_EQ(box.yMin, 20.0);

  // Static, so that the lambda can reach it without a capture; cleared because it outlives a
  // single run of the test.
  static std::vector<HostPrimElement> seen;
  seen.clear();
  auto collect = [](const HostPrimElement* p, const void*, const void*, const void*) -> GSErrCode {
    seen.push_back(*p);
    return NoError;
  };
  ASSERT_EQ(HostElementDrawPrimitives(&drawing, collect), NoError);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header.typeID, HostPrimKind::Line);
  // The primitive names the drawing as its element, not the captured line, but keeps the line's
  // pen.
  EXPECT_EQ(seen[0].header.elemGuid, drawing.header.guid);
  EXPECT_EQ(seen[0].header.pen, 2);
  EXPECT_DOUBLE_EQ(seen[0].line.c1.x, 10.0);
  EXPECT_DOUBLE_EQ(seen[0].line.c2.x, 12.0);
  EXPECT_DOUBLE_EQ(seen[0].line.c2.y, 20.0);
}

// A drawing's data (megabytes for a layout's drawing) is held once by the element's
// versions: its copies, an edit that gives the same bytes back, the deleted element;
// new bytes are the element's own. Every holder reads the bytes it was given.
TEST_F(CaptureTest, DrawingDataIsHeldOnceByTheElementsVersions) {
  ASSERT_EQ(Begin(), NoError);
  HostElementRecord line = LineRecord({0, 0}, {2, 0});
  ASSERT_EQ(HostElementCreate(&line, nullptr), NoError);
  HostElementRecord drawing{};
  drawing.header.typeID = HostElemType::Drawing;
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetDefaults(&drawing, &memo), NoError);
  ASSERT_EQ(End(&memo.drawingData, &drawing.drawing.bounds), NoError);
  const std::vector<char> block = Bytes(memo.drawingData);
  ASSERT_FALSE(block.empty());
  ASSERT_EQ(HostElementCreate(&drawing, &memo), NoError);
  const API_Guid guid = drawing.header.guid;
  // A copy by value, not the pointer Find returns: it stands for an earlier version while the
  // stored element is edited below.
  const SpHost::Element kept = *Host().Db().Find(guid);
  // SharesWith asks whether both hold the same storage, which equal bytes alone would not show.
  EXPECT_TRUE(kept.memo().drafting().drawingData.SharesWith(Host().Db().Find(guid)->memo().drafting().drawingData));

  // Given back unchanged with the rest of the memo: still the one block.
  HostElementMask none{};
  // The empty mask selects no field of the record, so only the drawing data named by the memo mask
  // is given to the element.
  ASSERT_EQ(HostElementChange(&drawing, &none, &memo, HostMemoMask::DrawingData, true), NoError);
  HostElementMemoDispose(&memo);
  EXPECT_TRUE(Host().Db().Find(guid)->memo().drafting().drawingData.SharesWith(kept.memo().drafting().drawingData));

  // Given other bytes: the element's own, the earlier version keeps its own.
  ASSERT_EQ(Begin(), NoError);
  HostElementRecord longer = LineRecord({0, 0}, {5, 1});
  ASSERT_EQ(HostElementCreate(&longer, nullptr), NoError);
  HostElementMemo other{};
  ASSERT_EQ(End(&other.drawingData, &drawing.drawing.bounds), NoError);
  const std::vector<char> otherBlock = Bytes(other.drawingData);
  // Guards the steps that follow: with equal bytes they could not tell a replaced block from a
  // kept one.
  ASSERT_NE(otherBlock, block);
  ASSERT_EQ(HostElementChange(&drawing, &none, &other, HostMemoMask::DrawingData, true), NoError);
  HostElementMemoDispose(&other);
  EXPECT_EQ(Host().Db().Find(guid)->memo().drafting().drawingData, SpHost::PackDrawingData(otherBlock));
  EXPECT_EQ(kept.memo().drafting().drawingData, SpHost::PackDrawingData(block));

  // A copy written through Edit() leaves the one it was copied from as it was.
  SpHost::Element edited = kept;
  // Edit() has to separate the copy's bytes from the shared block before they are written;
  // otherwise cutting them to 10 would also cut the block in kept.
  edited.memo().drafting().drawingData.Edit().resize(10);
  EXPECT_EQ(edited.memo().drafting().drawingData.size(), 10u);
  EXPECT_EQ(kept.memo().drafting().drawingData, SpHost::PackDrawingData(block));

  // Saved and read again byte for byte; the deleted element keeps its block.
  const std::string path = Test().Root() + "drawing.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  // Taken before the deletion, to compare storage with the deleted element, which Find still
  // returns.
  const SpHost::Element before = *Host().Db().Find(guid);
  ASSERT_EQ(HostElementDelete(&guid, 1), NoError);
  const SpHost::Element* gone = Host().Db().Find(guid);
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->memo().drafting().drawingData.SharesWith(before.memo().drafting().drawingData));
  // A second host reads the file, so the bytes compared come from the project file and not from
  // this host's memory. They are those of the second capture, which was current when the project
  // was saved.
  SpHost::Host read;
  ASSERT_EQ(read.LoadProject(path), NoError);
  ASSERT_NE(read.Db().Find(guid), nullptr);
  EXPECT_EQ(read.Db().Find(guid)->memo().drafting().drawingData, SpHost::PackDrawingData(otherBlock));
}

// Packing keeps every byte: the packed block reads as the captured one and unpacks
// to it. A project saved before blocks were packed holds them whole: read, they are
// packed, and handed out as they were captured.
TEST_F(CaptureTest, PackedBlocksReadAsCapturedOnesAndOldProjectsHoldThemWhole) {
  SpHost::Element text = SpHost::MakeText({0, 0}, "abc", 2.5);
  SpHost::Element hatch = SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}}, 1);
  const std::vector<char> whole = SpHost::EncodeDrawingData({text, hatch}, 100.0, API_Box{0, 0, 1, 1});
  const std::vector<char> packed = SpHost::PackDrawingData(whole);
  ASSERT_LT(packed.size(), whole.size());
  EXPECT_EQ(SpHost::UnpackDrawingData(packed), whole);
  // Packing twice changes nothing, so a caller need not know which form it holds.
  EXPECT_EQ(SpHost::PackDrawingData(packed), packed);  // packed already
  SpHost::DrawingData a, b;
  ASSERT_TRUE(SpHost::DecodeDrawingData(whole, a));
  ASSERT_TRUE(SpHost::DecodeDrawingData(packed, b));
  ASSERT_EQ(b.elements.size(), 2u);
  EXPECT_TRUE(a.elements[0].rec == b.elements[0].rec);
  EXPECT_EQ(b.elements[0].memo().drafting().textContent, "abc");
  EXPECT_EQ(b.elements[1].memo().poly.coords.size(), hatch.memo().poly.coords.size());

  // A block that is not whole is kept as it is, for reading to name its fault.
  std::vector<char> cut = whole;
  cut.resize(cut.size() - 1);
  EXPECT_EQ(SpHost::PackDrawingData(cut), cut);
  std::vector<char> overlong = packed;
  const Int32 tooMany = Int32(sizeof(HostElementRecord)) + 1;
  // The offset skips the version word (4), the element count (4), the scale (8) and the box (32),
  // 48 bytes in all. There the packed form keeps the length of element 1's record, set here to one
  // byte more than a record can have.
  std::memcpy(overlong.data() + 4 + 4 + 8 + 32, &tooMany, sizeof tooMany);
  EXPECT_EQ(SpHost::UnpackDrawingData(overlong), overlong);
  std::string error;
  EXPECT_FALSE(SpHost::DecodeDrawingData(overlong, a, &error));
  EXPECT_NE(error.find("element 1: record of " + std::to_string(tooMany) + " bytes"), std::string::npos) << error;
  std::vector<char> packedCut = packed;
  packedCut.resize(packedCut.size() - 1);
  // The missing byte is the last of the block and so belongs to element 2, which the message has
  // to name.
  EXPECT_FALSE(SpHost::DecodeDrawingData(packedCut, a, &error));
  EXPECT_NE(error.find("element 2"), std::string::npos) << error;

  // An element of an earlier project, its block whole.
  SpHost::Element drawing;
  drawing.rec.header().typeID = HostElemType::Drawing;
  drawing.memo().drafting().drawingData = whole;
  // Added to the database directly, because HostElementCreate would pack the block and the case of
  // a whole one would be lost.
  const API_Guid guid = Host().MutableDb().Add(drawing);
  const std::string path = Test().Root() + "whole-blocks.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  ASSERT_EQ(Host().LoadProject(path), NoError);
  ASSERT_NE(Host().Db().Find(guid), nullptr);
  EXPECT_EQ(Host().Db().Find(guid)->memo().drafting().drawingData, packed);
  HostElementMemo back{};
  ASSERT_EQ(HostElementGetMemo(&guid, &back, HostMemoMask::DrawingData), NoError);
  EXPECT_EQ(Bytes(back.drawingData), whole);
  HostElementMemoDispose(&back);
}

TEST_F(CaptureTest, NestingAndMissingBeginAreRefused) {
  double zero = 0.0;
  GSHandle data = nullptr;
  EXPECT_EQ(End(&data, nullptr), APIERR_GENERAL);
  EXPECT_EQ(HostDatabase(HostSel("BIDF"), nullptr, nullptr, nullptr), APIERR_BADPARS);
  EXPECT_EQ(HostDatabase(HostSel("BIDF"), &zero, nullptr, nullptr), APIERR_BADPARS);
  // This also shows that the two refused calls before it opened nothing, since a second begin
  // inside an open capture fails.
  ASSERT_EQ(Begin(), NoError);
  EXPECT_EQ(Begin(), APIERR_GENERAL);
  EXPECT_EQ(End(nullptr, nullptr), APIERR_BADPARS);  // the capture stays open
  ASSERT_EQ(End(&data, nullptr), NoError);
  SpHost::DrawingData decoded;
  ASSERT_TRUE(SpHost::DecodeDrawingData(Bytes(data), decoded));
  EXPECT_TRUE(decoded.elements.empty());
  BMKillHandle(&data);
  // The capture was closed by the End that succeeded, so a further one finds none open.
  EXPECT_EQ(End(&data, nullptr), APIERR_GENERAL);
}

// Leaves its capture open on purpose: ending it is left to the host when the command returns.
GSErrCode BeginAndCreate(void*) {
  if (Begin() != NoError) return APIERR_GENERAL;
  HostElementRecord line = LineRecord({0, 0}, {1, 0});
  return HostElementCreate(&line, nullptr);
}

GSErrCode MenuBeginsAndCreates(const HostMenuParams*) { return BeginAndCreate(nullptr); }

TEST_F(CaptureTest, CaptureLeftOpenEndsWithItsCommand) {
  // Every string the host asks for is answered with "Draw", whatever its ids.
  Host().GetServices().loadString = [](Int32, Int32, std::string& text) {
    text = "Draw";
    return true;
  };
  ASSERT_EQ(HostMenuRegister(100, 0, 1, 0), NoError);
  ASSERT_EQ(HostMenuInstallHandler(100, MenuBeginsAndCreates), NoError);
  const struct {
    const char* name;
    std::function<GSErrCode()> run;
  } cases[] = {
      {"an undoable command", [] { return ACAPI_CallUndoableCommand("Draw", BeginAndCreate, nullptr); }},
      {"a menu command", [&] { return Host().RunMenuCommand(Test().Token(), 100); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, because each run adds one line to the model at its end.
    const size_t elements = ElementCount();
    ASSERT_EQ(c.run(), NoError);
    GSHandle data = nullptr;
    // The refusal shows that the command's end has already closed the capture.
    EXPECT_EQ(End(&data, nullptr), APIERR_GENERAL);
    EXPECT_EQ(ElementCount(), elements);  // the captured line went with the capture
    HostElementRecord line = LineRecord({0, 0}, {1, 0});
    ASSERT_EQ(HostElementCreate(&line, nullptr), NoError);
    EXPECT_EQ(ElementCount(), elements + 1);
  }
}

TEST_F(CaptureTest, DamagedBlocksAreRefusedNamingWhatIsWrong) {
  SpHost::Element text = SpHost::MakeText({0, 0}, "abc", 2.5);
  SpHost::Element hatch = SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}}, 1);
  const std::vector<char> good = SpHost::EncodeDrawingData({text, hatch}, 100.0, API_Box{0, 0, 1, 1});
  SpHost::DrawingData d;
  ASSERT_TRUE(SpHost::DecodeDrawingData(good, d));
  ASSERT_EQ(d.elements.size(), 2u);
  ASSERT_EQ(d.elements[1].memo().poly.coords.size(), hatch.memo().poly.coords.size());
  // Entry 0 of the coordinates is not a corner: the corners start at 1, so entry 2 is the second
  // one, (1, 0).
  EXPECT_DOUBLE_EQ(d.elements[1].memo().poly.coords[2].x, 1.0);
  EXPECT_EQ(d.elements[1].memo().poly.pends, hatch.memo().poly.pends);

  const size_t header = 4 + 4 + 8 + 32;
  // Position of the hatch's counts in the whole form: after the header come the text's record, its
  // 16 bytes of counts and the 3 bytes of "abc" without a terminator, then the hatch's record. A
  // change to the format moves this and every offset built on it.
  const size_t hatchCounts = header + sizeof(HostElementRecord) + 16 + 3 + sizeof(HostElementRecord);
  // Gives a copy of the good block with one Int32 overwritten, so that each case has a single
  // fault.
  auto with = [&](size_t at, Int32 value) {
    std::vector<char> b = good;
    std::memcpy(b.data() + at, &value, sizeof value);
    return b;
  };
  std::vector<char> cut = good;
  cut.resize(cut.size() - 1);
  std::vector<char> longer = good;
  longer.push_back(0);
  std::vector<char> badEnd = good;
  // The hatch's last contour end (pends[1]) made to point past its coordinates.
  const size_t pendsAt = hatchCounts + 16 + 5 * sizeof(API_Coord) + sizeof(Int32);
  const Int32 past = 9;
  std::memcpy(badEnd.data() + pendsAt, &past, sizeof past);
  // The field says holds only a part of the expected message, enough to tell which check refused
  // the block.
  const struct {
    const char* name;
    std::vector<char> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "version word"},
      {"other version", with(0, 7), "version 7"},
      {"negative count", with(4, -1), "negative element count"},
      {"more elements than bytes", with(4, 1000), "1000 elements announced"},
      {"cut short", cut, "element 2"},
      {"trailing bytes", longer, "1 bytes after the last element"},
      {"text longer than the data", with(header + sizeof(HostElementRecord) + 12, 1 << 20), "element 1: text"},
      {"contour end past the coordinates", badEnd, "element 2: polygon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpHost::DrawingData out;
    // A mark no good block would give: if it is still there after the failure, the decoder did not
    // write to its output.
    out.scale = -1.0;
    std::string error;
    EXPECT_FALSE(SpHost::DecodeDrawingData(c.bytes, out, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_DOUBLE_EQ(out.scale, -1.0);  // untouched
  }
}

TEST_F(CaptureTest, PenTablesAndFontMetricsForDrawingMakers) {
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::PenTable;
  std::vector<Int32> values;
  // Indices start at 1 and the loop ends at the first one that cannot be read, so a gap would hide
  // the tables after it.
  for (Int32 i = 1;; ++i) {
    attr.header.index = i;
    if (HostAttributeGet(&attr) != NoError) break;
    values.push_back(attr.penTable.tableValue);
  }
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values[0], 0);
  EXPECT_NE(values[1], 0);

  // Starts from an empty record, so nothing read as a pen table is left in the font's fields.
  attr = HostAttributeRecord{};
  attr.header.typeID = HostAttrType::Font;
  attr.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&attr), NoError);
  EXPECT_GT(attr.font.capHeight, 0.5);
  EXPECT_LT(attr.font.capHeight, attr.font.ascent);
  EXPECT_GT(attr.font.internalLeading, 0.0);
  EXPECT_GT(attr.font.externalLeading, 0.0);
  EXPECT_EQ(attr.font.substitute, 0);
  // The search gives 0 when no font has the name, so 0 is ruled out before the result is used as
  // an index.
  const Int32 substituted = Host().Db().SearchAttribute(HostAttrType::Font, "Helvetica");
  ASSERT_NE(substituted, 0);
  attr.header.index = substituted;
  ASSERT_EQ(HostAttributeGet(&attr), NoError);
  EXPECT_EQ(attr.font.substitute, 1);
}

}  // namespace
