// Book: sheets, formats, fonts, custom number formats and colours in memory.
#include <cstring>

#include "SpSheet/Book.hpp"
#include "SpSheet/Palette.hpp"

namespace SpSheet {

namespace {

// Keeps a workbook in memory. A book owns its sheets, formats and fonts through unique_ptr, so
// pointers handed to callers stay valid while the lists grow, until Clear or a successful load
// replaces them. Sheets store just the cells that were placed, keyed by row and column, and a cell
// points to its format without owning it. Writers check their arguments first and then go through
// Place, which checks the limits and creates the cell. Failures are reported by false, null or -1.
constexpr std::size_t kSheetNameMax = 31;

// The length is counted in bytes: 31 pass, 32 are refused.
bool ValidSheetName(const std::string& name) {
  if (name.empty() || name.size() > kSheetNameMax) return false;
  return name.find_first_of("[]:*?/\\") == std::string::npos;
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

namespace {
int gLiveBooks = 0;
}  // namespace

Book::Book(bool xml) : xml_(xml) {
  // Gives a new book its default font and format at once, so index 0 exists from the start.
  Clear();
  ++gLiveBooks;
}

Book::~Book() { --gLiveBooks; }

int Book::LiveCount() { return gLiveBooks; }

// Sheets go first, so no cell outlives the format it points to. The last error, the locale and the
// colour mode are kept.
void Book::Clear() {
  sheets_.clear();
  formats_.clear();
  fonts_.clear();
  customNumFormats_.clear();
  fonts_.push_back(std::make_unique<Font>());
  formats_.push_back(std::make_unique<Format>());
}

// A null name counts as empty and is refused. Names are compared byte by byte.
Sheet* Book::AddSheet(const char* name) {
  const std::string n = name == nullptr ? "" : name;
  if (!ValidSheetName(n)) {
    error_ = "invalid sheet name";
    return nullptr;
  }
  for (const auto& s : sheets_) {
    if (s->name_ == n) {
      error_ = "sheet name already used";
      return nullptr;
    }
  }
  sheets_.push_back(std::make_unique<Sheet>(*this, n));
  return sheets_.back().get();
}

Sheet* Book::GetSheet(int index) const {
  if (index < 0 || index >= SheetCount()) return nullptr;
  return sheets_[static_cast<std::size_t>(index)].get();
}

// Copies *init, so later changes to the caller's object do not reach the book.
Format* Book::AddFormat(const Format* init) {
  formats_.push_back(std::make_unique<Format>(init != nullptr ? *init : Format()));
  return formats_.back().get();
}

Format* Book::FormatAt(int index) const {
  if (index < 0 || index >= FormatCount()) return nullptr;
  return formats_[static_cast<std::size_t>(index)].get();
}

Font* Book::AddFont(const Font* init) {
  fonts_.push_back(std::make_unique<Font>(init != nullptr ? *init : Font()));
  return fonts_.back().get();
}

// Compares addresses, not content: an equal copy of a format is not owned.
bool Book::OwnsFormat(const Format* format) const {
  for (const auto& f : formats_) {
    if (f.get() == format) return true;
  }
  return false;
}

int Book::AddCustomNumFormat(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  for (const auto& [id, t] : customNumFormats_) {
    if (t == text) return id;
  }
  // The map is ordered by id, so its last key is the highest one in use.
  const int id = customNumFormats_.empty() ? kFirstCustomNumFormat
                                           : customNumFormats_.rbegin()->first + 1;
  customNumFormats_[id] = text;
  return id;
}

const char* Book::CustomNumFormat(int id) const {
  auto it = customNumFormats_.find(id);
  return it == customNumFormats_.end() ? nullptr : it->second.c_str();
}

// In RGB mode (300, -5, 16) is clamped to (255, 0, 16) and packed as the flag plus 0xFF0010.
// Otherwise the result is a palette index.
int Book::ColorPack(int red, int green, int blue) const {
  red = Clamp255(red);
  green = Clamp255(green);
  blue = Clamp255(blue);
  if (!rgbMode_) return NearestPaletteIndex(red, green, blue);
  return kRgbFlag | (red << 16) | (green << 8) | blue;
}

bool Book::ColorUnpack(int color, int* red, int* green, int* blue) {
  int rgb;
  // The flag alone tells the two forms apart, whatever the book's mode: without it, 10 is a
  // palette index and gives 255, 0, 0.
  if ((color & ~0xFFFFFF) == kRgbFlag) {
    rgb = color & 0xFFFFFF;
  } else {
    rgb = PaletteRgb(color);
    if (rgb < 0) return false;
  }
  if (red != nullptr) *red = (rgb >> 16) & 0xFF;
  if (green != nullptr) *green = (rgb >> 8) & 0xFF;
  if (blue != nullptr) *blue = rgb & 0xFF;
  return true;
}

bool Book::SetLocale(const char* locale) {
  if (locale == nullptr || *locale == '\0') return false;
  locale_ = locale;
  return true;
}

// Sheet

Cell* Sheet::Place(int row, int col) {
  // Creates the cell if it is missing. Callers therefore refuse bad arguments before calling, or a
  // failed write would leave an empty cell behind.
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) return nullptr;
  return &cells_[{row, col}];
}

// Replaces the whole cell, so an earlier formula or number is gone.
bool Sheet::WriteStr(int row, int col, const char* text, Format* format, CellType type) {
  if (text == nullptr || type != CellType::String) return false;
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  *c = Cell{CellType::String, 0, text, {}, format};
  return true;
}

bool Sheet::WriteNum(int row, int col, double value, Format* format) {
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  *c = Cell{CellType::Number, value, {}, {}, format};
  return true;
}

bool Sheet::WriteBool(int row, int col, bool value, Format* format) {
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  *c = Cell{CellType::Boolean, value ? 1.0 : 0.0, {}, {}, format};
  return true;
}

bool Sheet::WriteBlank(int row, int col, Format* format) {
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  *c = Cell{CellType::Blank, 0, {}, {}, format};
  return true;
}

bool Sheet::WriteFormula(int row, int col, const char* formula, Format* format) {
  if (formula == nullptr) return false;
  // "=A1+1" is stored as "A1+1", and "=" alone is refused. Nothing is calculated here, so the
  // value stays 0.
  if (*formula == '=') ++formula;
  if (*formula == '\0') return false;
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  *c = Cell{CellType::Number, 0, {}, formula, format};
  return true;
}

const Cell* Sheet::CellAt(int row, int col) const {
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

CellType Sheet::CellTypeAt(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c == nullptr ? CellType::Empty : c->type;
}

bool Sheet::IsFormula(int row, int col) const {
  const Cell* c = CellAt(row, col);
  return c != nullptr && !c->formula.empty();
}

// Null means outside the limits; a missing cell or one without a format gives the default.
Format* Sheet::CellFormat(int row, int col) const {
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) return nullptr;
  const Cell* c = CellAt(row, col);
  return c != nullptr && c->format != nullptr ? c->format : book_.DefaultFormat();
}

bool Sheet::SetCellFormat(int row, int col, Format* format) {
  if (format != nullptr && !book_.OwnsFormat(format)) return false;
  Cell* c = Place(row, col);
  if (c == nullptr) return false;
  // Keeps a cell that has only a format distinct from a missing one, which CellTypeAt reports as
  // Empty.
  if (c->type == CellType::Empty) c->type = CellType::Blank;
  c->format = format;
  return true;
}

// Setting a break twice or removing an absent one still succeeds.
bool Sheet::SetHorPageBreak(int row, bool on) {
  if (row < 0 || row >= kMaxRows) return false;
  if (on) rowBreaks_.insert(row); else rowBreaks_.erase(row);
  return true;
}

bool Sheet::SetVerPageBreak(int col, bool on) {
  if (col < 0 || col >= kMaxColumns) return false;
  if (on) colBreaks_.insert(col); else colBreaks_.erase(col);
  return true;
}

bool Sheet::SetColumnWidth(int firstCol, int lastCol, double width) {
  // Written as !(width >= 0) so that NaN is refused too.
  if (firstCol < 0 || lastCol < firstCol || lastCol >= kMaxColumns || !(width >= 0)) return false;
  for (int c = firstCol; c <= lastCol; ++c) widths_[c] = width;
  return true;
}

// -1 means no width was set, since 0 is a valid width.
double Sheet::ColumnWidth(int col) const {
  auto it = widths_.find(col);
  return it == widths_.end() ? -1 : it->second;
}

}  // namespace SpSheet
