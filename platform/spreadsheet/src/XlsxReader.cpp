// Opening an .xlsx file: the workbook's sheets, their cells, column widths and
// page breaks, and the cell formats of the styles part.
//
// Everything in the file is outside input: part sizes are checked before they are
// read, cell references and shared-string and style indexes are checked against
// the sheet's limits and the lists really read, and element names are compared
// without their namespace prefix. The book's content is replaced only when the
// whole file was read; any failure leaves it as it was and says what failed where.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <zip.h>

#include "SpSheet/Book.hpp"

namespace SpSheet {

namespace {

// Turns the XML parts of a zip archive into sheets, formats, fonts and number formats. Load opens
// the archive and hands it to XlsxReader, whose Read takes the workbook and its relationships,
// then shared strings and styles, and then each sheet in workbook order. That order matters
// because cells refer to strings and formats by position in lists that must already be filled.
// Part does the unpacking and parsing, and the small helpers look up nodes and check numbers. The
// first error stops the work and its text travels back through the error argument.
constexpr zip_uint64_t kMaxPartSize = 256u * 1024u * 1024u;

// "x:row" gives "row". The result points into the given name, so it lives no longer than that.
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

// Returns the first match or an empty node. Lookups on an empty pugixml node give empty results
// again, so calls can be nested without checks.
pugi::xml_node Child(pugi::xml_node node, const char* name) {
  for (pugi::xml_node c : node.children()) {
    if (std::strcmp(LocalName(c.name()), name) == 0) return c;
  }
  return {};
}

// Visits matches in document order and cannot be stopped early; callbacks that can fail keep an ok
// flag and skip the remaining elements.
template <class F>
void ForChildren(pugi::xml_node node, const char* name, F f) {
  for (pugi::xml_node c : node.children()) {
    if (std::strcmp(LocalName(c.name()), name) == 0) f(c);
  }
}

// An attribute by local name ("r:id" is found as "id" only when asked for "r:id"'s tail).
pugi::xml_attribute Attr(pugi::xml_node node, const char* name) {
  // A missing attribute comes back empty with the value "", which IndexValue turns into -1.
  for (pugi::xml_attribute a : node.attributes()) {
    if (std::strcmp(LocalName(a.name()), name) == 0) return a;
  }
  return {};
}

// "AB12" -> row 11, column 27; false for anything else or beyond the limits.
bool ParseCellRef(const char* ref, int& row, int& col) {
  long c = 0, r = 0;
  const char* p = ref;
  for (; *p >= 'A' && *p <= 'Z'; ++p) {
    // Letters are digits from 1 to 26: in "AB", A gives 1 and B gives 1 * 26 + 2 = 28, which is
    // column 27 counted from 0.
    c = c * 26 + (*p - 'A' + 1);
    // Checked after each letter, as rows are after each digit, so a long reference cannot overflow
    // the sum.
    if (c > kMaxColumns) return false;
  }
  if (p == ref) return false;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    r = r * 10 + (*p - '0');
    if (r > kMaxRows) return false;
  }
  // Refuses "AB", "A1x" and "A0". The outputs are written only after this, so a failed call leaves
  // them unchanged.
  if (p == digits || *p != '\0' || r < 1) return false;
  row = static_cast<int>(r - 1);
  col = static_cast<int>(c - 1);
  return true;
}

// A non-negative integer attribute no larger than max; -1 otherwise.
long IndexValue(const char* text, long max) {
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number: "12x" fails as "-1" does.
  if (*end != '\0' || v < 0 || v > max) return -1;
  return v;
}

// Files hold a column's width with the cell padding added; books hold it in
// characters of the default font. The default font's widest digit is 7 pixels and
// the padding 5 pixels; the result is kept to hundredths, as spreadsheets show it.
constexpr double kDigitPixels = 7;
constexpr double kPaddingPixels = 5;
// For 9.140625: 256 * 9.140625 + 18 = 2358, and 2358 / 256 * 7 is 64.5, cut to 64 pixels. Less 5
// for padding, 59 / 7 is 8.43 characters. Widths that do not exceed the padding give 0, and so
// does NaN.
double CharacterWidth(double fileWidth) {
  if (!(fileWidth > 0)) return 0;
  const double pixels = std::floor((256 * fileWidth + std::floor(128 / kDigitPixels)) / 256 * kDigitPixels);
  const double chars = std::floor((pixels - kPaddingPixels) / kDigitPixels * 100 + 0.5) / 100;
  return chars > 0 ? chars : 0;
}

// The position in the table is itself the value stored in the format, so a table's order must not
// change.
int NameIndex(const char* name, const char* const* names, int count, int fallback) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(name, names[i]) == 0) return i;
  }
  return fallback;
}

// The lookup passes the count 19 by hand, so it must change together with this list.
const char* const kPatterns[] = {"none", "solid", "mediumGray", "darkGray", "lightGray",
                                 "darkHorizontal", "darkVertical", "darkDown", "darkUp",
                                 "darkGrid", "darkTrellis", "lightHorizontal", "lightVertical",
                                 "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125",
                                 "gray0625"};
// The position is the border style, for example 3 for "dashed"; the lookup passes the count 14.
const char* const kBorders[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double",
                                "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                "mediumDashDotDot", "slantDashDot"};
const char* const kAlignH[] = {"general", "left", "center", "right", "fill", "justify",
                               "centerContinuous", "distributed"};
const char* const kAlignV[] = {"top", "center", "bottom", "justify", "distributed"};

// A colour element: rgb="AARRGGBB" or indexed="n"; fallback for theme colours and the like.
int ColorOf(pugi::xml_node node, int fallback) {
  if (!node) return fallback;
  const char* rgb = Attr(node, "rgb").value();
  const std::size_t n = std::strlen(rgb);
  if (n == 8 || n == 6) {
    char* end = nullptr;
    // Reads the last six digits, which drops the alpha pair: "FF3366CC" gives 0x3366CC. Text that
    // is not hexadecimal falls through to the indexed form.
    const unsigned long v = std::strtoul(rgb + (n - 6), &end, 16);
    if (*end == '\0') return kRgbFlag | static_cast<int>(v & 0xFFFFFF);
  }
  const long indexed = IndexValue(Attr(node, "indexed").value(), 65);
  // An indexed colour is returned without the RGB flag, which is how ColorUnpack recognises it.
  return indexed >= 0 ? static_cast<int>(indexed) : fallback;
}

}  // namespace

// Collects everything in its own lists, so an abandoned read leaves nothing in the book. The book
// is used as the owner that new sheets refer to. The archive is borrowed: Load opens it and closes
// it.
class XlsxReader {
 public:
  XlsxReader(Book& book, zip_t* zip) : book_(book), zip_(zip) {}

  bool Read(std::string& error) {
    pugi::xml_document workbook, rels;
    if (!Part("xl/workbook.xml", workbook, true, error)) return false;
    if (!Part("xl/_rels/workbook.xml.rels", rels, true, error)) return false;
    std::map<std::string, std::string> targets;
    ForChildren(Child(rels, "Relationships"), "Relationship", [&](pugi::xml_node r) {
      targets[Attr(r, "Id").value()] = Attr(r, "Target").value();
    });
    // Must come before the sheets: ReadCell checks string and style indexes against these lists.
    if (!ReadSharedStrings(error) || !ReadStyles(error)) return false;

    pugi::xml_node sheets = Child(Child(workbook, "workbook"), "sheets");
    bool ok = true;
    ForChildren(sheets, "sheet", [&](pugi::xml_node s) {
      // After a failure the remaining sheets are skipped, so the first error text is kept.
      if (!ok) return;
      const std::string name = Attr(s, "name").value();
      // Finds the "r:id" attribute by its local name; its value is the key of the relationship.
      auto target = targets.find(Attr(s, "id").value());
      if (target == targets.end()) {
        error = "sheet " + name + ": no part in xl/_rels/workbook.xml.rels";
        ok = false;
        return;
      }
      std::string path = target->second;
      // Part names in the archive have no leading slash: "/xl/worksheets/a.xml" loses it, while
      // "worksheets/a.xml" is relative and becomes "xl/worksheets/a.xml".
      path = !path.empty() && path[0] == '/' ? path.substr(1) : "xl/" + path;
      ok = ReadSheet(name, path, error);
    });
    return ok;
  }

  std::vector<std::unique_ptr<Sheet>> sheets;
  std::vector<std::unique_ptr<Format>> formats;
  std::vector<std::unique_ptr<Font>> fonts;
  std::map<int, std::string> numFormats;

 private:
  // Loads one part into doc. A missing optional part counts as success and leaves doc empty, so
  // the lookups that follow find nothing.
  bool Part(const char* name, pugi::xml_document& doc, bool required, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip_, name, 0, &st) != 0) {
      if (required) error = std::string(name) + ": part missing";
      return !required;
    }
    // The size must be known and within 256 MiB before the buffer is allocated from it.
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartSize) {
      error = std::string(name) + ": part size unknown or too large";
      return false;
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen(zip_, name, 0);
    if (f == nullptr) {
      error = std::string(name) + ": cannot be read";
      return false;
    }
    const zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    // The negative test comes first, because an error result of -1 would become a huge number in
    // the unsigned comparison.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
      error = std::string(name) + ": cut short";
      return false;
    }
    // load_buffer makes its own copy, so the document stays usable after bytes is gone.
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
    if (!r) {
      error = std::string(name) + ": " + r.description() + " at offset " + std::to_string(r.offset);
      return false;
    }
    return true;
  }

  // Joins plain text and the text of rich-text runs in order; the runs' formatting is dropped and
  // other children are skipped.
  static std::string StringItem(pugi::xml_node si) {
    std::string text;
    for (pugi::xml_node c : si.children()) {
      const char* n = LocalName(c.name());
      if (std::strcmp(n, "t") == 0) text += c.text().get();
      if (std::strcmp(n, "r") == 0) text += Child(c, "t").text().get();
    }
    return text;
  }

  bool ReadSharedStrings(std::string& error) {
    pugi::xml_document doc;
    if (!Part("xl/sharedStrings.xml", doc, false, error)) return false;
    // Each item adds one string, even an empty one, because cells refer to them by position.
    ForChildren(Child(doc, "sst"), "si", [&](pugi::xml_node si) { strings_.push_back(StringItem(si)); });
    return true;
  }

  // The default format and font are added before the part is looked up, so a file without styles
  // still gives the book its entry 0 in both lists.
  bool ReadStyles(std::string& error) {
    formats.push_back(std::make_unique<Format>());  // the book's default format
    fonts.push_back(std::make_unique<Font>());
    pugi::xml_document doc;
    if (!Part("xl/styles.xml", doc, false, error)) return false;
    pugi::xml_node root = Child(doc, "styleSheet");
    std::map<long, int> numIds;  // file id of a custom format -> the book's id
    int nextCustom = kFirstCustomNumFormat;
    ForChildren(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node n) {
      const long id = IndexValue(Attr(n, "numFmtId").value(), 1000000);
      // Skips built-in ids and unreadable ones, which come back as -1.
      if (id < kFirstCustomNumFormat) return;
      numFormats[nextCustom] = Attr(n, "formatCode").value();
      // Custom formats are renumbered without gaps in file order, whatever ids the file uses.
      numIds[id] = nextCustom++;
    });
    // Positions here are the file's font ids. They differ from positions in fonts by one, because
    // the default font was put there first.
    std::vector<Font*> fontList;
    ForChildren(Child(root, "fonts"), "font", [&](pugi::xml_node n) {
      Font f;
      if (Child(n, "name")) f.name = Attr(Child(n, "name"), "val").value();
      if (Child(n, "sz")) f.size = Attr(Child(n, "sz"), "val").as_double(11);
      f.bold = bool(Child(n, "b"));
      f.italic = bool(Child(n, "i"));
      f.underline = bool(Child(n, "u"));
      f.color = ColorOf(Child(n, "color"), f.color);
      fonts.push_back(std::make_unique<Font>(f));
      fontList.push_back(fonts.back().get());
    });
    // Whole formats serve as holders here; only their fill or border fields are copied later.
    std::vector<Format> fills, borders;
    ForChildren(Child(root, "fills"), "fill", [&](pugi::xml_node n) {
      Format f;
      pugi::xml_node p = Child(n, "patternFill");
      // Without a patternFill element the type is "", which matches no name and gives kFillNone.
      f.fillPattern = NameIndex(Attr(p, "patternType").value(), kPatterns, 19, kFillNone);
      f.patternForeground = ColorOf(Child(p, "fgColor"), f.patternForeground);
      f.patternBackground = ColorOf(Child(p, "bgColor"), f.patternBackground);
      fills.push_back(f);
    });
    ForChildren(Child(root, "borders"), "border", [&](pugi::xml_node n) {
      Format f;
      int* sides[] = {&f.borderLeft, &f.borderRight, &f.borderTop, &f.borderBottom};
      const char* names[] = {"left", "right", "top", "bottom"};
      for (int i = 0; i < 4; ++i) {
        pugi::xml_node side = Child(n, names[i]);
        *sides[i] = NameIndex(Attr(side, "style").value(), kBorders, 14, kBorderNone);
        // A format has one colour for all four sides. The colour so far is the fallback, so the
        // last side that names a usable one decides.
        f.borderColor = ColorOf(Child(side, "color"), f.borderColor);
      }
      borders.push_back(f);
    });
    bool first = true;
    ForChildren(Child(root, "cellXfs"), "xf", [&](pugi::xml_node n) {
      Format f;
      const long num = IndexValue(Attr(n, "numFmtId").value(), 1000000);
      if (num >= 0 && num < kFirstCustomNumFormat) f.numFormat = static_cast<int>(num);
      // A custom id is translated to the book's own; an id that was not declared leaves the
      // format's initial value.
      if (numIds.count(num) != 0) f.numFormat = numIds[num];
      const long font = IndexValue(Attr(n, "fontId").value(), 1000000);
      // Font 0 is not looked up and leaves the format's initial font, as does an id beyond the
      // list.
      if (font > 0 && static_cast<std::size_t>(font) < fontList.size()) {
        f.font = fontList[static_cast<std::size_t>(font)];
      }
      const long fill = IndexValue(Attr(n, "fillId").value(), 1000000);
      // The sign is tested before the cast, since -1 would become a very large index.
      if (fill >= 0 && static_cast<std::size_t>(fill) < fills.size()) {
        const Format& from = fills[static_cast<std::size_t>(fill)];
        f.fillPattern = from.fillPattern;
        f.patternForeground = from.patternForeground;
        f.patternBackground = from.patternBackground;
      }
      const long border = IndexValue(Attr(n, "borderId").value(), 1000000);
      if (border >= 0 && static_cast<std::size_t>(border) < borders.size()) {
        const Format& from = borders[static_cast<std::size_t>(border)];
        f.borderLeft = from.borderLeft;
        f.borderRight = from.borderRight;
        f.borderTop = from.borderTop;
        f.borderBottom = from.borderBottom;
        f.borderColor = from.borderColor;
      }
      if (pugi::xml_node a = Child(n, "alignment")) {
        f.alignH = NameIndex(Attr(a, "horizontal").value(), kAlignH, 8, kAlignHGeneral);
        f.alignV = NameIndex(Attr(a, "vertical").value(), kAlignV, 5, kAlignVBottom);
        f.wrap = Attr(a, "wrapText").as_bool();
      }
      // The first cell format is the book's default.
      if (first) {
        *formats.front() = f;
        first = false;
      } else {
        // Adds one format for each xf, so a cell's style number is its position here: the first
        // replaces entry 0, the second becomes entry 1.
        formats.push_back(std::make_unique<Format>(f));
      }
    });
    return true;
  }

  // Builds the sheet apart and adds it to the list only after its cells were read without error.
  // Bad cells or row numbers fail the file, while unusable column widths and page breaks are
  // skipped.
  bool ReadSheet(const std::string& name, const std::string& path, std::string& error) {
    for (const auto& s : sheets) {
      if (name == s->Name()) {
        error = "sheet " + name + ": name used twice";
        return false;
      }
    }
    if (name.empty()) {
      error = "a sheet without name in xl/workbook.xml";
      return false;
    }
    pugi::xml_document doc;
    if (!Part(path.c_str(), doc, true, error)) return false;
    auto sheet = std::make_unique<Sheet>(book_, name);
    pugi::xml_node ws = Child(doc, "worksheet");
    bool ok = true;
    // Row and cell references may be left out; they then follow the previous ones.
    int rowIndex = -1;
    ForChildren(Child(ws, "sheetData"), "row", [&](pugi::xml_node row) {
      if (!ok) return;
      if (pugi::xml_attribute r = Attr(row, "r")) {
        const long n = IndexValue(r.value(), kMaxRows);
        // Row numbers in the file start at 1, so 0 is refused like unreadable text.
        if (n < 1) {
          error = path + ": bad row number \"" + r.value() + "\"";
          ok = false;
          return;
        }
        rowIndex = static_cast<int>(n - 1);
      } else {
        // May run past the last row; ReadCell catches that for cells without a reference.
        ++rowIndex;
      }
      // Starts again for each row, so a first cell without a reference lands in column 0.
      int colIndex = -1;
      ForChildren(row, "c", [&](pugi::xml_node c) {
        if (ok) ok = ReadCell(*sheet, c, rowIndex, colIndex, path, error);
      });
    });
    if (!ok) return false;
    ForChildren(Child(ws, "cols"), "col", [&](pugi::xml_node c) {
      const long lo = IndexValue(Attr(c, "min").value(), kMaxColumns);
      const long hi = IndexValue(Attr(c, "max").value(), kMaxColumns);
      if (lo >= 1 && hi >= lo && Attr(c, "width")) {
        // The file counts columns from 1 and includes both ends: min 2 and max 4 set indexes 1 to
        // 3.
        sheet->SetColumnWidth(static_cast<int>(lo - 1), static_cast<int>(hi - 1),
                              CharacterWidth(Attr(c, "width").as_double()));
      }
    });
    ForChildren(Child(ws, "rowBreaks"), "brk", [&](pugi::xml_node b) {
      const long id = IndexValue(Attr(b, "id").value(), kMaxRows - 1);
      // The id is used unchanged as an index, so 5 sets a break at row index 5; 0 and unreadable
      // ids are skipped.
      if (id > 0) sheet->SetHorPageBreak(static_cast<int>(id), true);
    });
    ForChildren(Child(ws, "colBreaks"), "brk", [&](pugi::xml_node b) {
      const long id = IndexValue(Attr(b, "id").value(), kMaxColumns - 1);
      if (id > 0) sheet->SetVerPageBreak(static_cast<int>(id), true);
    });
    sheets.push_back(std::move(sheet));
    return true;
  }

  // Settles the position, then the format, then the value by its type, and last the formula.
  // colIndex goes in as the previous cell's column and comes out as this one's.
  bool ReadCell(Sheet& sheet, pugi::xml_node c, int rowIndex, int& colIndex,
                const std::string& path, std::string& error) {
    int row = rowIndex, col = colIndex + 1;
    std::string ref;
    if (pugi::xml_attribute r = Attr(c, "r")) {
      ref = r.value();
      // A reference sets both row and column and so overrides the row being read.
      if (!ParseCellRef(r.value(), row, col)) {
        error = path + ": bad cell reference \"" + ref + "\"";
        return false;
      }
    } else {
      if (row < 0 || row >= kMaxRows || col >= kMaxColumns) {
        error = path + ": a cell without reference lies outside the sheet";
        return false;
      }
      // Used only to name the cell in error messages.
      ref = "R" + std::to_string(row + 1) + "C" + std::to_string(col + 1);
    }
    // Later cells without a reference continue from here: after "C5", which is column 2, comes
    // column 3.
    colIndex = col;
    Format* format = nullptr;
    if (pugi::xml_attribute s = Attr(c, "s")) {
      const long index = IndexValue(s.value(), 1000000);
      if (index < 0 || static_cast<std::size_t>(index) >= formats.size()) {
        error = path + ": cell " + ref + " has an unknown style";
        return false;
      }
      // Style 0 stays null, which CellFormat answers with the book's default format.
      if (index > 0) format = formats[static_cast<std::size_t>(index)].get();
    }
    const std::string type = Attr(c, "t").value();
    // A missing element gives "", not null. The text belongs to the document that ReadSheet keeps
    // open during this call.
    const char* value = Child(c, "v").text().get();
    const char* formula = Child(c, "f").text().get();
    Cell cell;
    cell.format = format;
    if (type == "s") {
      // An empty value gives -1 and fails here as well.
      const long index = IndexValue(value, 0x7FFFFFFF);
      if (index < 0 || static_cast<std::size_t>(index) >= strings_.size()) {
        error = path + ": cell " + ref + " names a shared string that is not there";
        return false;
      }
      cell.type = CellType::String;
      cell.text = strings_[static_cast<std::size_t>(index)];
    } else if (type == "inlineStr") {
      cell.type = CellType::String;
      cell.text = StringItem(Child(c, "is"));
    } else if (type == "str") {
      cell.type = CellType::String;
      cell.text = value;
    } else if (type == "b") {
      cell.type = CellType::Boolean;
      cell.number = std::strcmp(value, "1") == 0 ? 1 : 0;
    } else if (type == "e") {
      cell.type = CellType::Error;
      cell.text = value;
    } else if (*value != '\0') {
      char* end = nullptr;
      cell.number = std::strtod(value, &end);
      // The number must use up the whole text: "3.5x" is an error, not 3.5.
      if (*end != '\0') {
        error = path + ": cell " + ref + " holds no number";
        return false;
      }
      cell.type = CellType::Number;
    } else {
      cell.type = CellType::Blank;
    }
    if (*formula != '\0') {
      cell.formula = formula[0] == '=' ? formula + 1 : formula;
      // A formula without a stored result becomes a Number, as WriteFormula makes it, rather than
      // staying Blank.
      if (cell.type == CellType::Blank) cell.type = CellType::Number;
    }
    // Written directly because the Write methods cannot store a formula together with its result,
    // or an error value. The position was checked above, and a repeated reference replaces the
    // earlier cell.
    sheet.cells_[{row, col}] = cell;
    return true;
  }

  Book& book_;
  zip_t* zip_;
  std::vector<std::string> strings_;
};

// On success, sheet, format and font pointers obtained earlier become invalid, because the old
// lists are destroyed. On failure they stay valid and error_ holds the path and the reason.
bool Book::Load(const char* path, int flags) {
  (void)flags;
  error_.clear();
  if (path == nullptr || *path == '\0') {
    error_ = "no file name";
    return false;
  }
  int code = 0;
  zip_t* zip = zip_open(path, ZIP_RDONLY, &code);
  if (zip == nullptr) {
    error_ = std::string(path) + ": not a readable .xlsx file";
    return false;
  }
  XlsxReader reader(*this, zip);
  std::string error;
  const bool ok = reader.Read(error);
  // Closes the archive without writing anything, on success and failure alike; the reader needs it
  // no more.
  zip_discard(zip);
  if (!ok) {
    error_ = std::string(path) + ": " + error;
    return false;
  }
  // Sheets are replaced first, so old cells go before the formats they point to. Moving the lists
  // passes on ownership without moving the objects, so the new cells' format pointers and the
  // formats' font pointers stay valid.
  sheets_ = std::move(reader.sheets);
  formats_ = std::move(reader.formats);
  fonts_ = std::move(reader.fonts);
  customNumFormats_ = std::move(reader.numFormats);
  return true;
}

}  // namespace SpSheet
