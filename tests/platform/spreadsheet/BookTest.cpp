// The spreadsheet book in memory: sheets, cells, formats, colours, the layer's module.
#include <gtest/gtest.h>

#include "SpSheet/Book.hpp"
#include "SpSheet/Module.hpp"
#include "SpSheet/Palette.hpp"

using namespace SpSheet;

// The book is made with new and given up through Release(), unlike the stack books in the other
// tests.
TEST(SpreadsheetBook, StartsEmptyAndNamesSheetsStrictly) {
  Book* book = new Book(true);
  EXPECT_EQ(book->SheetCount(), 0);
  EXPECT_EQ(book->GetSheet(0), nullptr);
  // The default format counts, so a new book already holds one before any AddFormat().
  EXPECT_EQ(book->FormatCount(), 1);

  // Order matters, because all names go into the same book: the second "Parts" fails only as a
  // duplicate of the first. The last two names have 31 and 32 characters, which puts the length
  // limit at 31. Two names are accepted, so the long one ends up at index 1.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"Parts", true}, {"Parts", false}, {"", false}, {"a/b", false}, {"x[1]", false},
               {"1234567890123456789012345678901", true}, {"12345678901234567890123456789012", false}};
  for (const Case& c : cases) EXPECT_EQ(book->AddSheet(c.name) != nullptr, c.ok) << c.name;
  EXPECT_EQ(book->SheetCount(), 2);
  EXPECT_STREQ(book->GetSheet(1)->Name(), "1234567890123456789012345678901");
  EXPECT_EQ(book->GetSheet(2), nullptr);
  EXPECT_EQ(book->GetSheet(-1), nullptr);
  book->Release();
}

TEST(SpreadsheetBook, CellsStayInsideTheSheet) {
  Book book(true);
  Sheet* s = book.AddSheet("S");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->WriteStr(0, 0, "text"));
  // The last row and column are still valid; the next two writes go one past each limit.
  EXPECT_TRUE(s->WriteNum(kMaxRows - 1, kMaxColumns - 1, 2.5));
  EXPECT_FALSE(s->WriteNum(kMaxRows, 0, 1));
  EXPECT_FALSE(s->WriteStr(0, kMaxColumns, "x"));
  EXPECT_FALSE(s->WriteStr(-1, 0, "x"));
  EXPECT_FALSE(s->WriteStr(0, 1, "x", nullptr, CellType::Number));
  EXPECT_TRUE(s->WriteFormula(1, 0, "=SUM(A1:A1)"));
  EXPECT_FALSE(s->WriteFormula(1, 1, "="));
  // Only (0,0), the far corner and (1,0) were written; a refused write must not leave a cell
  // behind.
  EXPECT_EQ(s->Cells().size(), 3u);
  // The leading equals sign is dropped on storing, which is why "=" alone, with nothing after it,
  // is refused above.
  EXPECT_EQ(s->CellAt(1, 0)->formula, "SUM(A1:A1)");
  EXPECT_TRUE(s->IsFormula(1, 0));
  EXPECT_EQ(s->CellTypeAt(0, 0), CellType::String);
  EXPECT_EQ(s->CellTypeAt(5, 5), CellType::Empty);

  // Formats: an unformatted cell shows the default; setting one on an empty cell
  // makes it blank, on a value keeps the value.
  Format* f = book.AddFormat();
  EXPECT_EQ(s->CellFormat(0, 0), book.DefaultFormat());
  EXPECT_EQ(s->CellFormat(kMaxRows, 0), nullptr);
  EXPECT_TRUE(s->SetCellFormat(0, 0, f));
  EXPECT_TRUE(s->SetCellFormat(3, 3, f));
  EXPECT_EQ(s->CellAt(0, 0)->text, "text");
  EXPECT_EQ(s->CellTypeAt(3, 3), CellType::Blank);
  EXPECT_EQ(s->CellFormat(3, 3), f);
  Book other(true);
  EXPECT_FALSE(s->SetCellFormat(0, 0, other.AddFormat())) << "a format of another book";

  EXPECT_TRUE(s->SetHorPageBreak(10, true));
  EXPECT_TRUE(s->SetVerPageBreak(4, true));
  EXPECT_TRUE(s->SetHorPageBreak(12, true));
  EXPECT_TRUE(s->SetHorPageBreak(12, false));
  EXPECT_FALSE(s->SetHorPageBreak(kMaxRows, true));
  // Row 12 was set and then cleared, and the column break at 4 is kept apart from the row breaks,
  // so only 10 remains.
  EXPECT_EQ(s->HorPageBreaks(), (std::set<int>{10}));
  EXPECT_TRUE(s->SetColumnWidth(1, 3, 20));
  EXPECT_FALSE(s->SetColumnWidth(3, 1, 20));
  // Column 2 lies inside the range 1 to 3; column 4 lies outside it and reports -1, meaning no
  // width was set.
  EXPECT_EQ(s->ColumnWidth(2), 20);
  EXPECT_EQ(s->ColumnWidth(4), -1);
}

TEST(SpreadsheetBook, ColoursArePaletteIndexesUnlessRgbModeIsOn) {
  Book book(true);
  struct Case {
    int r, g, b;
    int index;
  } cases[] = {{0, 0, 0, 8}, {255, 255, 255, 9}, {255, 0, 0, 10}, {250, 5, 5, 10},
               {0xC0, 0xC0, 0xC0, 22}, {0x99, 0xCC, 0x00, 50}, {0x33, 0x33, 0x33, 63}};
  // These run before RGB mode is switched on. A colour missing from the palette gets a close
  // entry: 250,5,5 is 5 away from pure red in each channel and also yields 10.
  for (const Case& c : cases) {
    EXPECT_EQ(book.ColorPack(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
  }
  book.SetRgbMode(true);
  const int packed = book.ColorPack(0x12, 0x34, 0x56);
  // The channels are packed as red, green, blue from the high byte down, and the flag tells such a
  // value from a palette index.
  EXPECT_EQ(packed, kRgbFlag | 0x123456);
  int r = 0, g = 0, b = 0;
  EXPECT_TRUE(Book::ColorUnpack(packed, &r, &g, &b));
  EXPECT_EQ((r << 16) | (g << 8) | b, 0x123456);
  EXPECT_TRUE(Book::ColorUnpack(53, &r, &g, &b));  // orange, whatever the mode
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFF6600);
  // Indexes 64 and 65 still resolve, to black and white; 66 is the first one past them.
  EXPECT_FALSE(Book::ColorUnpack(66, &r, &g, &b));
  EXPECT_FALSE(Book::ColorUnpack(-5, &r, &g, &b));
  EXPECT_EQ(PaletteRgb(64), 0x000000);
  EXPECT_EQ(PaletteRgb(65), 0xFFFFFF);
}

TEST(SpreadsheetBook, CustomNumberFormatsGetStableIds) {
  Book book(false);
  const int a = book.AddCustomNumFormat("0.000");
  const int b = book.AddCustomNumFormat("#,##0 \"mm\"");
  EXPECT_EQ(a, kFirstCustomNumFormat);
  EXPECT_EQ(b, kFirstCustomNumFormat + 1);
  // Adding the same text again returns the earlier id instead of a new one.
  EXPECT_EQ(book.AddCustomNumFormat("0.000"), a);
  EXPECT_EQ(book.AddCustomNumFormat(""), -1);
  EXPECT_STREQ(book.CustomNumFormat(b), "#,##0 \"mm\"");
  EXPECT_EQ(book.CustomNumFormat(7), nullptr);
}

TEST(SpreadsheetModule, LoadsOrFailsAsConfigured) {
  // The creates column is read only when the XML entry is found, so its value has no effect in the
  // ModuleMissing and NoCreateXmlBook rows.
  struct Case {
    LoadFault fault;
    bool loads, book, xmlBook, creates;
  } cases[] = {
      {LoadFault::None, true, true, true, true},
      {LoadFault::ModuleMissing, false, false, false, false},
      {LoadFault::NoCreateBook, true, false, true, true},
      {LoadFault::NoCreateXmlBook, true, true, false, true},
      {LoadFault::CreateFails, true, true, true, false},
  };
  for (const Case& c : cases) {
    SetLoadFault(c.fault);
    // Starting from -1 proves that a successful load writes 0 itself.
    int error = -1;
    Module* m = LoadModule("/addon/libxl.dll", &error);
    EXPECT_EQ(LastLoadPath(), "/addon/libxl.dll");
    EXPECT_EQ(m != nullptr, c.loads);
    EXPECT_EQ(error, c.loads ? 0 : kModuleNotFoundError);
    // With ModuleMissing, m is null here, so FindEntry and later FreeModule must both accept a
    // null module.
    CreateBookEntry book = FindEntry(m, "xlCreateBookA");
    CreateBookEntry xml = FindEntry(m, "xlCreateXMLBookA");
    EXPECT_EQ(book != nullptr, c.book);
    EXPECT_EQ(xml != nullptr, c.xmlBook);
    EXPECT_EQ(FindEntry(m, "xlOther"), nullptr);
    if (xml != nullptr) {
      Book* made = xml();
      EXPECT_EQ(made != nullptr, c.creates);
      if (made != nullptr) {
        EXPECT_TRUE(made->IsXml());
        made->Release();
      }
    }
    FreeModule(m);
    EXPECT_EQ(LoadedModuleCount(), 0);
  }
  // The fault setting outlives each load, so it is reset to keep later tests in this process
  // unaffected.
  SetLoadFault(LoadFault::None);
}
