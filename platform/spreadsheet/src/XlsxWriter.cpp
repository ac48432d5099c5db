// Saving a book as .xlsx through libxlsxwriter.
//
// The file is written beside the target under a temporary name and renamed over
// it only when libxlsxwriter closed it without error, so a failed save never
// leaves a cut or half-written target. Formats are created once per format of the
// book that a cell uses, in cell order, so the same book gives the same file.
#include <cstdio>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <xlsxwriter.h>

#include "SpSheet/Book.hpp"
#include "SpSheet/Palette.hpp"

namespace SpSheet {

namespace {

constexpr const char* kTempSuffix = ".partial";
// libxlsxwriter reads the RGB value 0 as "no colour"; the darkest colour it can
// write is one step above black in blue, which no reader tells from black.
constexpr lxw_color_t kWritableBlack = 0x000001;
constexpr int kMaxFillPattern = 18;
constexpr int kMaxBorderStyle = 13;
constexpr int kMaxAlignH = 7;

lxw_color_t ToLxwColor(int color) {
  int r = 0, g = 0, b = 0;
  if (!Book::ColorUnpack(color, &r, &g, &b)) return LXW_COLOR_UNSET;
  const lxw_color_t rgb = static_cast<lxw_color_t>((r << 16) | (g << 8) | b);
  return rgb == 0 ? kWritableBlack : rgb;
}

uint8_t ToLxwAlignV(int alignV) {
  switch (alignV) {
    case kAlignVTop: return LXW_ALIGN_VERTICAL_TOP;
    case kAlignVCenter: return LXW_ALIGN_VERTICAL_CENTER;
    case kAlignVJustify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    case kAlignVDistributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    default: return LXW_ALIGN_VERTICAL_BOTTOM;
  }
}

uint8_t InRange(int value, int max) {
  return static_cast<uint8_t>(value < 0 || value > max ? 0 : value);
}

}  // namespace

class XlsxWriter {
 public:
  XlsxWriter(const Book& book, lxw_workbook* wb) : book_(book), wb_(wb) {}

  lxw_format* FormatOf(const Format* f) {
    if (f == nullptr) return nullptr;
    auto it = made_.find(f);
    if (it != made_.end()) return it->second;
    lxw_format* x = workbook_add_format(wb_);
    if (x == nullptr) return nullptr;
    const Format defaults;
    if (f->fillPattern != defaults.fillPattern) {
      format_set_pattern(x, InRange(f->fillPattern, kMaxFillPattern));
    }
    if (f->fillPattern == kFillSolid) {
      // libxlsxwriter names a solid fill's one colour the background colour.
      format_set_bg_color(x, ToLxwColor(f->patternForeground));
    } else if (f->fillPattern != kFillNone) {
      format_set_fg_color(x, ToLxwColor(f->patternForeground));
      format_set_bg_color(x, ToLxwColor(f->patternBackground));
    }
    format_set_left(x, InRange(f->borderLeft, kMaxBorderStyle));
    format_set_right(x, InRange(f->borderRight, kMaxBorderStyle));
    format_set_top(x, InRange(f->borderTop, kMaxBorderStyle));
    format_set_bottom(x, InRange(f->borderBottom, kMaxBorderStyle));
    if (f->borderColor != defaults.borderColor) format_set_border_color(x, ToLxwColor(f->borderColor));
    if (f->alignH != kAlignHGeneral) format_set_align(x, InRange(f->alignH, kMaxAlignH));
    if (f->alignV != kAlignVBottom) format_set_align(x, ToLxwAlignV(f->alignV));
    if (f->wrap) format_set_text_wrap(x);
    if (f->numFormat >= kFirstCustomNumFormat) {
      const char* text = book_.CustomNumFormat(f->numFormat);
      if (text != nullptr) format_set_num_format(x, text);
    } else if (f->numFormat > 0 && f->numFormat < kFirstCustomNumFormat) {
      format_set_num_format_index(x, static_cast<uint8_t>(f->numFormat));
    }
    if (f->font != nullptr) {
      format_set_font_name(x, f->font->name.c_str());
      format_set_font_size(x, f->font->size);
      if (f->font->bold) format_set_bold(x);
      if (f->font->italic) format_set_italic(x);
      if (f->font->underline) format_set_underline(x, LXW_UNDERLINE_SINGLE);
      if (f->font->color != Font().color) format_set_font_color(x, ToLxwColor(f->font->color));
    }
    made_[f] = x;
    return x;
  }

  bool WriteSheet(const Sheet& sheet, std::string& error) {
    lxw_worksheet* ws = workbook_add_worksheet(wb_, sheet.Name());
    if (ws == nullptr) {
      error = std::string("cannot add sheet ") + sheet.Name();
      return false;
    }
    for (const auto& [at, cell] : sheet.Cells()) {
      const lxw_row_t row = static_cast<lxw_row_t>(at.first);
      const lxw_col_t col = static_cast<lxw_col_t>(at.second);
      // Cells without a format of their own show the book's default format.
      lxw_format* fmt = FormatOf(cell.format != nullptr ? cell.format : book_.DefaultFormat());
      lxw_error e = LXW_NO_ERROR;
      if (!cell.formula.empty()) {
        e = worksheet_write_formula(ws, row, col, ("=" + cell.formula).c_str(), fmt);
      } else {
        switch (cell.type) {
          case CellType::String: e = worksheet_write_string(ws, row, col, cell.text.c_str(), fmt); break;
          case CellType::Number: e = worksheet_write_number(ws, row, col, cell.number, fmt); break;
          case CellType::Boolean: e = worksheet_write_boolean(ws, row, col, cell.number != 0, fmt); break;
          default: e = worksheet_write_blank(ws, row, col, fmt); break;
        }
      }
      if (e != LXW_NO_ERROR) {
        error = std::string("cell write failed: ") + lxw_strerror(e);
        return false;
      }
    }
    // Columns of equal width in one run.
    const auto& widths = sheet.ColumnWidths();
    for (auto it = widths.begin(); it != widths.end();) {
      auto last = it;
      auto next = std::next(it);
      while (next != widths.end() && next->first == last->first + 1 && next->second == it->second) {
        last = next++;
      }
      worksheet_set_column(ws, static_cast<lxw_col_t>(it->first),
                           static_cast<lxw_col_t>(last->first), it->second, nullptr);
      it = next;
    }
    // Break lists are zero-terminated; a break above the first row or column means nothing.
    std::vector<lxw_row_t> rows;
    for (int r : sheet.HorPageBreaks()) {
      if (r > 0) rows.push_back(static_cast<lxw_row_t>(r));
    }
    std::vector<lxw_col_t> cols;
    for (int c : sheet.VerPageBreaks()) {
      if (c > 0) cols.push_back(static_cast<lxw_col_t>(c));
    }
    if (!rows.empty()) {
      rows.push_back(0);
      worksheet_set_h_pagebreaks(ws, rows.data());
    }
    if (!cols.empty()) {
      cols.push_back(0);
      worksheet_set_v_pagebreaks(ws, cols.data());
    }
    return true;
  }

 private:
  const Book& book_;
  lxw_workbook* wb_;
  std::map<const Format*, lxw_format*> made_;
};

bool Book::Save(const char* path, int flags) {
  (void)flags;
  error_.clear();
  if (path == nullptr || *path == '\0') {
    error_ = "no file name";
    return false;
  }
  if (sheets_.empty()) {
    error_ = "a book without sheets cannot be saved";
    return false;
  }
  const std::string temp = std::string(path) + kTempSuffix;
  lxw_workbook_options options = {};
  lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
  if (wb == nullptr) {
    error_ = std::string("cannot create ") + temp;
    return false;
  }
  XlsxWriter writer(*this, wb);
  bool ok = true;
  for (const auto& sheet : sheets_) {
    if (!writer.WriteSheet(*sheet, error_)) {
      ok = false;
      break;
    }
  }
  const lxw_error closed = workbook_close(wb);
  if (ok && closed != LXW_NO_ERROR) {
    error_ = std::string("saving failed: ") + lxw_strerror(closed);
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), path) != 0) {
    error_ = std::string("cannot replace ") + path;
    ok = false;
  }
  // Only a file this save made is removed; whatever else holds the name stays.
  struct stat st;
  if (!ok && ::stat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(temp.c_str());
  return ok;
}

}  // namespace SpSheet
