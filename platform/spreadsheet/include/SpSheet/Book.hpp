// The spreadsheet stand-in: a book of sheets kept in memory, saved as .xlsx and
// opened from .xlsx.
//
// Invariants:
// - A new book has no sheets and one default format (index 0) and one default font.
// - Sheets, formats and fonts belong to their book: their addresses stay valid
//   until the book is released, and never longer.
// - Cells are addressed from 0; a row or column outside the sheet's limits is
//   refused (false or null), never stored.
// - Colours are either an index of the standard indexed palette (Palette.hpp) or a
//   packed RGB value (kRgbFlag set). ColorPack gives packed RGB in RGB mode and the
//   nearest palette index otherwise.
// - Save writes beside the target and renames, so a failed save leaves the old
//   file as it was. Load replaces the book's content only when the whole file was read.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace SpSheet {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kRgbFlag = 0x1000000;
constexpr int kFirstCustomNumFormat = 164;  // ids below are the built-in number formats

enum class CellType { Empty = 0, Number = 1, String = 2, Boolean = 3, Blank = 4, Error = 5 };

enum FillPattern { kFillNone = 0, kFillSolid = 1, kFillGray50 = 2, kFillGray75 = 3, kFillGray25 = 4 };
enum BorderStyle {
  kBorderNone = 0, kBorderThin, kBorderMedium, kBorderDashed, kBorderDotted, kBorderThick,
  kBorderDouble, kBorderHair
};
enum AlignH { kAlignHGeneral = 0, kAlignHLeft, kAlignHCenter, kAlignHRight, kAlignHFill,
              kAlignHJustify, kAlignHMerge, kAlignHDistributed };
enum AlignV { kAlignVTop = 0, kAlignVCenter, kAlignVBottom, kAlignVJustify, kAlignVDistributed };

class Font {
 public:
  std::string name = "Calibri";
  double size = 11;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int color = 64;  // the palette's automatic text colour
};

class Format {
 public:
  int fillPattern = kFillNone;
  int patternForeground = 64;
  int patternBackground = 65;
  int borderColor = 64;
  int borderLeft = kBorderNone, borderRight = kBorderNone, borderTop = kBorderNone,
      borderBottom = kBorderNone;
  int alignH = kAlignHGeneral;
  int alignV = kAlignVBottom;
  bool wrap = false;
  int numFormat = 0;
  Font* font = nullptr;  // null: the book's default font

  void SetBorder(int style) { borderLeft = borderRight = borderTop = borderBottom = style; }
};

struct Cell {
  CellType type = CellType::Empty;
  double number = 0;
  std::string text;     // String cells; the cached result text of a formula
  std::string formula;  // without the leading "="; empty for plain cells
  Format* format = nullptr;
};

class Book;

class Sheet {
 public:
  Sheet(Book& book, std::string name) : book_(book), name_(std::move(name)) {}

  const char* Name() const { return name_.c_str(); }
  bool WriteStr(int row, int col, const char* text, Format* format = nullptr,
                CellType type = CellType::String);
  bool WriteNum(int row, int col, double value, Format* format = nullptr);
  bool WriteBool(int row, int col, bool value, Format* format = nullptr);
  bool WriteBlank(int row, int col, Format* format);
  // formula with or without a leading "="; an empty formula is refused.
  bool WriteFormula(int row, int col, const char* formula, Format* format = nullptr);

  CellType CellTypeAt(int row, int col) const;
  const Cell* CellAt(int row, int col) const;
  bool IsFormula(int row, int col) const;
  // The cell's format; the book's default format for a cell without one (or an
  // empty cell); null outside the sheet's limits.
  Format* CellFormat(int row, int col) const;
  // Gives an empty cell a blank with the format; keeps the value of any other cell.
  bool SetCellFormat(int row, int col, Format* format);

  // A break above the row (left of the column); one above the first row or
  // column is kept but not saved, since it divides nothing.
  bool SetHorPageBreak(int row, bool on);
  bool SetVerPageBreak(int col, bool on);
  const std::set<int>& HorPageBreaks() const { return rowBreaks_; }
  const std::set<int>& VerPageBreaks() const { return colBreaks_; }
  bool SetColumnWidth(int firstCol, int lastCol, double width);
  double ColumnWidth(int col) const;  // -1 when never set
  const std::map<int, double>& ColumnWidths() const { return widths_; }

  // Cells by (row, column), in row-major order.
  const std::map<std::pair<int, int>, Cell>& Cells() const { return cells_; }

 private:
  friend class Book;
  friend class XlsxReader;
  Cell* Place(int row, int col);

  Book& book_;
  std::string name_;
  std::map<std::pair<int, int>, Cell> cells_;
  std::set<int> rowBreaks_;
  std::set<int> colBreaks_;
  std::map<int, double> widths_;
};

class Book {
 public:
  explicit Book(bool xml);
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  bool IsXml() const { return xml_; }

  // Replaces the book's sheets and cells with those of an .xlsx file.
  bool Load(const char* path, int flags = 0);
  bool Save(const char* path, int flags = 0);
  const char* ErrorMessage() const { return error_.c_str(); }

  // A sheet name must be 1 to 31 characters without []:*?/\ and unused in the book.
  Sheet* AddSheet(const char* name);
  Sheet* GetSheet(int index) const;
  int SheetCount() const { return static_cast<int>(sheets_.size()); }

  Format* AddFormat(const Format* init = nullptr);
  Format* DefaultFormat() const { return formats_.front().get(); }
  int FormatCount() const { return static_cast<int>(formats_.size()); }
  Format* FormatAt(int index) const;
  Font* AddFont(const Font* init = nullptr);
  Font* DefaultFont() const { return fonts_.front().get(); }
  bool OwnsFormat(const Format* format) const;

  // Custom number formats get ids from kFirstCustomNumFormat; the same text gives
  // the same id. An empty text is refused with -1.
  int AddCustomNumFormat(const char* text);
  const char* CustomNumFormat(int id) const;  // null for an unknown id

  void SetRgbMode(bool on) { rgbMode_ = on; }
  bool RgbMode() const { return rgbMode_; }
  int ColorPack(int red, int green, int blue) const;
  // Any colour value as RGB components; false for a value that names no colour.
  static bool ColorUnpack(int color, int* red, int* green, int* blue);

  bool SetLocale(const char* locale);
  const std::string& Locale() const { return locale_; }

  // Frees the book and everything it owns.
  void Release() { delete this; }
  // Books made and not yet released, program-wide (for leak checks).
  static int LiveCount();

 private:
  friend class XlsxReader;
  friend class XlsxWriter;
  void Clear();

  bool xml_;
  bool rgbMode_ = false;
  std::string locale_ = "C";
  std::string error_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::unique_ptr<Format>> formats_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::map<int, std::string> customNumFormats_;
};

}  // namespace SpSheet
