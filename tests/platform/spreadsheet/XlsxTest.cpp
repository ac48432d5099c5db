// Books saved as .xlsx and opened again: by this layer's reader, by an independent
// reader (openpyxl) and from damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <zip.h>

#include "SpSheet/Book.hpp"

using namespace SpSheet;
namespace fs = std::filesystem;

namespace {

// Saves books to real files and loads them back, then compares the result with what was written.
// The fixture gives each test its own folder, and every file a test makes lies under it through
// Path. Sample is the source of the valid books, while WriteZip packs hand-written parts into
// small or damaged packages. A load is judged by its return value, by ErrorMessage and by what the
// book holds afterwards: the new content on success, the old on refusal. One test hands the saved
// file to a Python script instead of Book.
class Xlsx : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run's own: test runs of other clones may run beside it.
    std::string pattern = (fs::temp_directory_path() / "sp_spreadsheet_XXXXXX").string();
    // mkdtemp writes the folder's real name over the six X's, so the pattern must be a writable
    // string and dir_ can be taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code form of remove_all does not throw on file system errors, so a folder that
    // cannot be removed does not fail a test that has passed.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The fixture book: texts, numbers, a formula and a boolean, with formats of every kind.
struct Sample {
  Book book{true};
  Format* decimals = nullptr;
  Format* header = nullptr;
  // The id that AddCustomNumFormat gave for "0.000". A format stores this id and not the text,
  // which is why the number format is registered before decimals is filled in.
  int custom = 0;

  Sample() {
    Sheet* parts = book.AddSheet("Parts");
    Sheet* totals = book.AddSheet("Totals");
    custom = book.AddCustomNumFormat("0.000");
    decimals = book.AddFormat();
    decimals->numFormat = custom;
    header = book.AddFormat();
    Font* bold = book.AddFont();
    bold->bold = true;
    header->font = bold;
    header->fillPattern = kFillSolid;
    header->patternForeground = 13;  // yellow in the palette
    header->SetBorder(kBorderThin);
    // Set after SetBorder, so that the thin line given there cannot replace the thick bottom edge.
    // The tests look for thin on the left and thick below.
    header->borderBottom = kBorderThick;
    header->alignH = kAlignHCenter;
    header->alignV = kAlignVCenter;
    parts->WriteStr(0, 0, "Name", header);
    parts->WriteStr(0, 1, "Length", header);
    parts->WriteStr(1, 0, "Stud \xc3\xa4");  // UTF-8 text
    parts->WriteNum(1, 1, 2.4, decimals);
    parts->WriteStr(2, 0, "Plate");
    parts->WriteNum(2, 1, 3.125, decimals);
    // Rows and columns count from 0 in these calls, but the formula text uses sheet references:
    // B2:B3 are the cells (1, 1) and (2, 1) written above, and the formula itself sits in B4.
    parts->WriteFormula(3, 1, "SUM(B2:B3)", decimals);
    parts->WriteBool(4, 0, true);
    parts->SetColumnWidth(0, 0, 24);
    parts->SetHorPageBreak(3, true);
    parts->SetVerPageBreak(1, true);
    totals->WriteNum(0, 0, -7);
  }
};

// Makes a zip at the path with one entry for each map element, the key being the entry's name. The
// entries are packed as given, so a test can leave parts out or put broken XML in.
bool WriteZip(const std::string& path, const std::map<std::string, std::string>& parts) {
  int error = 0;
  // ZIP_TRUNCATE drops what an existing file holds. Tests write several packages to one path, and
  // a part left from the previous one would otherwise still be found.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) return false;
  for (const auto& [name, text] : parts) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it as late as
    // zip_close. The strings in the map must therefore stay alive and unchanged until the function
    // returns.
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// The smallest workbook part: one sheet "S" that names its content by the relationship id rId1,
// which kRels resolves. Both strings must keep the same id.
const char* kWorkbook =
    "<workbook xmlns:r='rel'><sheets><sheet name='S' sheetId='1' r:id='rId1'/></sheets></workbook>";
// The target is relative to the workbook's folder xl/, so the sheet is looked for at
// xl/worksheets/sheet1.xml, the name used in the packages and in the expected errors.
const char* kRels =
    "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/></Relationships>";

// Wraps the cells in a single row 1. The text goes in unescaped, so the caller decides whether the
// XML is well formed.
std::string SheetXml(const std::string& cells) {
  return "<worksheet><sheetData><row r='1'>" + cells + "</row></sheetData></worksheet>";
}

}  // namespace

// Goes through two round trips. The second saves a book that came from Load, which shows that
// loading fills in what Save needs and not just what the getters return.
TEST_F(Xlsx, SavedBookOpensWithItsCellsAndFormats) {
  Sample sample;
  const std::string path = Path("book.xlsx");
  ASSERT_TRUE(sample.book.Save(path.c_str())) << sample.book.ErrorMessage();
  // Saving goes through this neighbouring name, the one FailedSaveLeavesTheOldFile blocks. After a
  // success it must be gone.
  EXPECT_FALSE(fs::exists(path + ".partial"));

  Book back(true);
  ASSERT_TRUE(back.Load(path.c_str())) << back.ErrorMessage();
  ASSERT_EQ(back.SheetCount(), 2);
  const Sheet* parts = back.GetSheet(0);
  EXPECT_STREQ(parts->Name(), "Parts");
  EXPECT_STREQ(back.GetSheet(1)->Name(), "Totals");
  EXPECT_EQ(parts->CellAt(1, 0)->text, "Stud \xc3\xa4");
  // An exact comparison is fine here: 3.125 is 25/8 and has an exact binary value.
  EXPECT_EQ(parts->CellAt(2, 1)->number, 3.125);
  EXPECT_EQ(parts->CellAt(3, 1)->formula, "SUM(B2:B3)");
  EXPECT_EQ(parts->CellTypeAt(4, 0), CellType::Boolean);
  EXPECT_EQ(back.GetSheet(1)->CellAt(0, 0)->number, -7);
  // The file itself holds 24.7109375 for this column, as the openpyxl test shows. Loading has to
  // take the padding off again, or the width would grow with every round trip.
  EXPECT_EQ(parts->ColumnWidth(0), 24);
  EXPECT_EQ(parts->HorPageBreaks(), (std::set<int>{3}));
  EXPECT_EQ(parts->VerPageBreaks(), (std::set<int>{1}));

  const Format* number = parts->CellFormat(2, 1);
  ASSERT_NE(number, back.DefaultFormat());
  ASSERT_GE(number->numFormat, kFirstCustomNumFormat);
  // Compared by text and not with sample.custom, since the id belongs to the book that gave it
  // out.
  EXPECT_STREQ(back.CustomNumFormat(number->numFormat), "0.000");
  const Format* head = parts->CellFormat(0, 0);
  EXPECT_EQ(head->fillPattern, kFillSolid);
  int r = 0, g = 0, b = 0;
  ASSERT_TRUE(Book::ColorUnpack(head->patternForeground, &r, &g, &b));
  // The colour was set as palette index 13. After loading it must unpack to red 255, green 255,
  // blue 0, which the shifts join to 0xFFFF00.
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFFFF00);
  EXPECT_EQ(head->borderLeft, kBorderThin);
  EXPECT_EQ(head->borderBottom, kBorderThick);
  EXPECT_EQ(head->alignH, kAlignHCenter);
  EXPECT_EQ(head->alignV, kAlignVCenter);
  ASSERT_NE(head->font, nullptr);
  EXPECT_TRUE(head->font->bold);
  // A cell written without a format must come back with the default format object itself, so the
  // pointers are compared.
  EXPECT_EQ(parts->CellFormat(2, 0), back.DefaultFormat());

  // Opened and saved again, the book keeps what it holds.
  const std::string again = Path("again.xlsx");
  ASSERT_TRUE(back.Save(again.c_str())) << back.ErrorMessage();
  Book third(true);
  ASSERT_TRUE(third.Load(again.c_str())) << third.ErrorMessage();
  EXPECT_EQ(third.GetSheet(0)->Cells().size(), parts->Cells().size());
  EXPECT_STREQ(third.CustomNumFormat(third.GetSheet(0)->CellFormat(1, 1)->numFormat), "0.000");
}

// Save and Load could share the same mistake and still agree with each other. openpyxl knows
// nothing of this code, so such a mistake shows here.
TEST_F(Xlsx, IndependentReaderSeesWhatWasPut) {
  const char* python = nullptr;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // Imports the module and does not just start Python, because an interpreter without openpyxl
    // is of no use. The first candidate whose command exits with 0 is taken.
    std::string probe = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python == nullptr) GTEST_SKIP() << "python3 with openpyxl is not installed (Debian python3-openpyxl)";

  Sample sample;
  const std::string path = Path("read.xlsx");
  ASSERT_TRUE(sample.book.Save(path.c_str())) << sample.book.ErrorMessage();
  const std::string script = Path("read.py");
  // The stream is a temporary that closes at the end of this statement, so the script is complete
  // on disk before Python runs it.
  std::ofstream(script) <<
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "print('sheets', ','.join(wb.sheetnames))\n"
      "ws = wb['Parts']\n"
      "for ref in ['A1', 'A2', 'B2', 'B3', 'B4', 'A5']:\n"
      "    c = ws[ref]\n"
      "    print(ref, repr(c.value), c.number_format, c.font.b, c.fill.fill_type,\n"
      "          (c.fill.fgColor.rgb or '')[-6:] if c.fill.fill_type else '-',\n"
      "          c.border.left.style, c.border.bottom.style, c.alignment.horizontal,\n"
      "          c.alignment.vertical)\n"
      "print('width', ws.column_dimensions['A'].width)\n"
      "print('rowbreaks', [b.id for b in ws.row_breaks.brk])\n"
      "print('colbreaks', [b.id for b in ws.col_breaks.brk])\n"
      "print('totals', wb['Totals']['A1'].value)\n";
  const std::string out = Path("read.txt");
  // Error output goes to the same file as the normal output, so that a Python traceback appears in
  // the message of the assertion below.
  const std::string command = std::string(python) + " " + script + " " + path + " > " + out + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(out).rdbuf();
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  // Each cell line holds value, number format, bold, fill type, fill colour, left and bottom
  // border, then both alignments. For A1 the script keeps the last six digits of the colour,
  // FFFF00, and cells without a fill print "-".
  const std::string expected =
      "sheets Parts,Totals\n"
      "A1 'Name' General True solid FFFF00 thin thick center center\n"
      "A2 'Stud \xc3\xa4' General False None - None None None None\n"
      "B2 2.4 0.000 False None - None None None None\n"
      "B3 3.125 0.000 False None - None None None None\n"
      "B4 '=SUM(B2:B3)' 0.000 False None - None None None None\n"
      "A5 True General False None - None None None None\n"
      "width 24.7109375\n"  // 24 characters as the file holds them, padding included
      "rowbreaks [3]\n"
      "colbreaks [1]\n"
      "totals -7\n";
  EXPECT_EQ(text.str(), expected);
}

TEST_F(Xlsx, FailedSaveLeavesTheOldFile) {
  Sample sample;
  const std::string path = Path("keep.xlsx");
  ASSERT_TRUE(sample.book.Save(path.c_str()));
  const auto size = fs::file_size(path);
  // The temporary name is taken by a folder: the save fails before touching the target.
  fs::create_directories(path + ".partial");
  EXPECT_FALSE(sample.book.Save(path.c_str()));
  EXPECT_STRNE(sample.book.ErrorMessage(), "");
  // The same size and a successful load below stand for an untouched file.
  EXPECT_EQ(fs::file_size(path), size);
  Book check(true);
  EXPECT_TRUE(check.Load(path.c_str())) << check.ErrorMessage();

  // Here the folder is missing, so the save has nowhere to write and must report failure instead
  // of creating the path.
  EXPECT_FALSE(sample.book.Save(Path("no/such/folder/x.xlsx").c_str()));
  Book empty(true);
  EXPECT_FALSE(empty.Save(Path("empty.xlsx").c_str()));
  EXPECT_STREQ(empty.ErrorMessage(), "a book without sheets cannot be saved");
}

TEST_F(Xlsx, DamagedFilesAreRefusedAndTheBookKept) {
  // Each case breaks one thing. Row 1048577 is one past the last row 1048576, and XFE is one past
  // the last column XFD. Shared string 1 is asked of a list that has just index 0, style 3 is used
  // without a styles part, and "1x" starts as a number but does not end as one.
  struct Case {
    const char* name;
    std::map<std::string, std::string> parts;
    // A piece of the expected message, looked up with find. "xl/worksheets/sheet1.xml: " thus
    // accepts whatever the XML parser says after the part's name.
    const char* error;
  } cases[] = {
      {"no workbook", {{"xl/_rels/workbook.xml.rels", kRels}}, "xl/workbook.xml: part missing"},
      {"no sheet part", {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels}},
       "xl/worksheets/sheet1.xml: part missing"},
      {"bad xml",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>"}},
       "xl/worksheets/sheet1.xml: "},
      {"bad reference",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='A0'><v>1</v></c>")}},
       "bad cell reference \"A0\""},
      {"row beyond the sheet",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='A1048577'><v>1</v></c>")}},
       "bad cell reference"},
      {"column beyond the sheet",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='XFE1'><v>1</v></c>")}},
       "bad cell reference"},
      {"shared string out of range",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/sharedStrings.xml", "<sst><si><t>only</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='A1' t='s'><v>1</v></c>")}},
       "cell A1 names a shared string that is not there"},
      {"unknown style",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='A1' s='3'><v>1</v></c>")}},
       "cell A1 has an unknown style"},
      {"no number",
       {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/worksheets/sheet1.xml", SheetXml("<c r='A1'><v>1x</v></c>")}},
       "cell A1 holds no number"},
  };
  Book book(true);
  // One book goes through all the cases, and its sheet "Mine" is the mark that a refused load has
  // replaced nothing.
  book.AddSheet("Mine")->WriteNum(0, 0, 1);
  for (const Case& c : cases) {
    const std::string path = Path("damaged.xlsx");
    ASSERT_TRUE(WriteZip(path, c.parts)) << c.name;
    EXPECT_FALSE(book.Load(path.c_str())) << c.name;
    EXPECT_NE(std::string(book.ErrorMessage()).find(c.error), std::string::npos)
        << c.name << ": " << book.ErrorMessage();
    // ASSERT and not EXPECT, because the next line uses the result of GetSheet(0).
    ASSERT_EQ(book.SheetCount(), 1) << c.name;
    EXPECT_STREQ(book.GetSheet(0)->Name(), "Mine");
  }

  // The smallest readable file: inline and shared strings, rich text runs.
  const std::string path = Path("small.xlsx");
  // A1 points at shared string 0, whose two runs "Ri" and "ch" must be joined to "Rich". B1
  // carries its text inline and needs no shared strings.
  ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
                              {"xl/sharedStrings.xml", "<sst><si><r><t>Ri</t></r><r><t>ch</t></r></si></sst>"},
                              {"xl/worksheets/sheet1.xml",
                               SheetXml("<c r='A1' t='s'><v>0</v></c><c r='B1' t='inlineStr'><is><t>in</t></is></c>")}}));
  ASSERT_TRUE(book.Load(path.c_str())) << book.ErrorMessage();
  EXPECT_EQ(book.GetSheet(0)->CellAt(0, 0)->text, "Rich");
  EXPECT_EQ(book.GetSheet(0)->CellAt(0, 1)->text, "in");

  // Cells and rows may leave their references out; they follow the previous ones.
  ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
                              {"xl/worksheets/sheet1.xml",
                               "<worksheet><sheetData><row r='3'><c><v>1</v></c><c r='D3'><v>2</v></c>"
                               "<c><v>3</v></c></row><row><c><v>4</v></c></row></sheetData></worksheet>"}}));
  ASSERT_TRUE(book.Load(path.c_str())) << book.ErrorMessage();
  // Row 3 has index 2. Its first cell falls into column 0, D3 jumps to column 3, and the next one
  // follows in column 4. The row without a number becomes index 3 and starts again at column 0.
  const Sheet* implicit = book.GetSheet(0);
  EXPECT_EQ(implicit->CellAt(2, 0)->number, 1);
  EXPECT_EQ(implicit->CellAt(2, 3)->number, 2);
  EXPECT_EQ(implicit->CellAt(2, 4)->number, 3);
  EXPECT_EQ(implicit->CellAt(3, 0)->number, 4);
  // XFD1 has no value but still moves the position on, so the cell after it would fall beyond the
  // last column.
  ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
                              {"xl/worksheets/sheet1.xml", SheetXml("<c r='XFD1'/><c><v>1</v></c>")}}));
  EXPECT_FALSE(book.Load(path.c_str()));
  EXPECT_NE(std::string(book.ErrorMessage()).find("a cell without reference lies outside the sheet"),
            std::string::npos);

  // Not a zip at all, a file cut short, a missing file.
  std::ofstream(Path("text.xlsx")) << "just text";
  EXPECT_FALSE(book.Load(Path("text.xlsx").c_str()));
  Sample sample;
  ASSERT_TRUE(sample.book.Save(Path("whole.xlsx").c_str()));
  std::string bytes;
  {
    std::ifstream in(Path("whole.xlsx"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A zip keeps its directory at the end, so the first half of the file has none.
  std::ofstream(Path("cut.xlsx"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_FALSE(book.Load(Path("cut.xlsx").c_str()));
  EXPECT_FALSE(book.Load(Path("missing.xlsx").c_str()));
  // The 4 comes from the last load that succeeded, the one with implicit references. All the loads
  // since then were refused.
  EXPECT_EQ(book.GetSheet(0)->CellAt(3, 0)->number, 4) << "refused files leave the book as it was";
}

// Every cut and a spread of changed bytes of a real file: the reader refuses or
// reads, and never reads outside what it was given (run under the sanitizers).
TEST_F(Xlsx, DamagedBytesNeverBreakTheReader) {
  Sample sample;
  const std::string whole = Path("whole.xlsx");
  ASSERT_TRUE(sample.book.Save(whole.c_str()));
  std::string bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // With more than 1000 bytes the loop below makes at least 11 cuts, at 0, 97 and so on up to 970.
  ASSERT_GT(bytes.size(), 1000u);
  const std::string damaged = Path("damaged.xlsx");
  int refused = 0, read = 0;
  // Each attempt uses a new book, so a refused load must leave it with no sheets at all. The file
  // is truncated first, as the previous content may have been longer.
  auto tryLoad = [&](const std::string& content) {
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << content;
    Book book(true);
    if (book.Load(damaged.c_str())) {
      ++read;
    } else {
      ++refused;
      EXPECT_EQ(book.SheetCount(), 0);
    }
  };
  for (std::size_t cut = 0; cut < bytes.size(); cut += 97) tryLoad(bytes.substr(0, cut));
  EXPECT_EQ(read, 0) << "a cut file lacks the zip's directory";
  // A fixed start value makes the changed bytes the same for the same file, so a failure can be
  // repeated. The unsigned arithmetic below wraps around by definition.
  unsigned seed = 12345;
  for (int i = 0; i < 300; ++i) {
    std::string changed = bytes;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      // Position and new value come from different bits of the seed. Positions may coincide and a
      // byte may get its old value, so up to four bytes differ.
      changed[(seed >> 8) % changed.size()] = static_cast<char>(seed >> 24);
    }
    tryLoad(changed);
  }
  // The number of successful loads is left open, as a changed byte may fall where the reader does
  // not notice it.
  EXPECT_GT(refused, 0);
}
