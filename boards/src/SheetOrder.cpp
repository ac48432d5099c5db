// The sheets to buy (Boards/SheetOrder.hpp): a first-fit-decreasing guillotine cut.
#include "Boards/SheetOrder.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

struct Offcut {
  double width, height;
};

bool Fits(const CFrameSheetPiece& p, double width, double height) {
  return p.width <= width + kSheetFit && p.height <= height + kSheetFit;
}

}  // namespace

CFrameSheetCount CountSheets(std::vector<CFrameSheetPiece> pieces, double sheetWidth, double sheetHeight) {
  CFrameSheetCount count;
  if (!(sheetWidth > kSheetFit) || !(sheetHeight > kSheetFit)) return count;
  std::vector<CFrameSheetPiece> fitting;
  for (CFrameSheetPiece p : pieces) {
    if (!Fits(p, sheetWidth, sheetHeight)) std::swap(p.width, p.height);
    if (Fits(p, sheetWidth, sheetHeight)) {
      fitting.push_back(p);
      continue;
    }
    ++count.oversize;
    const auto across = [](double size, double sheet) { return std::max(1.0, std::ceil(size / sheet - kSheetFit)); };
    // The piece either way, whichever takes fewer sheets.
    const double laid = across(p.width, sheetWidth) * across(p.height, sheetHeight);
    const double turned = across(p.height, sheetWidth) * across(p.width, sheetHeight);
    count.sheets += int(std::min(laid, turned));
  }
  // Largest first; equal pieces in one order whatever the input's (a strict weak order).
  std::sort(fitting.begin(), fitting.end(), [](const CFrameSheetPiece& a, const CFrameSheetPiece& b) {
    return std::make_tuple(a.width * a.height, std::max(a.width, a.height), a.height) >
           std::make_tuple(b.width * b.height, std::max(b.width, b.height), b.height);
  });
  std::vector<Offcut> offcuts;
  for (CFrameSheetPiece p : fitting) {
    // The first offcut the piece fits, as laid or turned: a strip cut across one
    // sheet's rest fits lengthwise in another's.
    std::size_t at = 0;
    for (; at < offcuts.size(); ++at) {
      if (Fits(p, offcuts[at].width, offcuts[at].height)) break;
      if (Fits({p.height, p.width}, offcuts[at].width, offcuts[at].height)) {
        std::swap(p.width, p.height);
        break;
      }
    }
    if (at == offcuts.size()) {
      offcuts.push_back({sheetWidth, sheetHeight});
      ++count.sheets;
    }
    const Offcut used = offcuts[at];
    offcuts.erase(offcuts.begin() + std::ptrdiff_t(at));
    // Along the sheet's height first, as a strip is ripped: the rest beside the piece
    // keeps the offcut's whole height.
    const Offcut beside{used.width - p.width, used.height}, above{p.width, used.height - p.height};
    std::size_t put = at;
    for (const Offcut& o : {beside, above})
      if (o.width > kSheetFit && o.height > kSheetFit) offcuts.insert(offcuts.begin() + std::ptrdiff_t(put++), o);
  }
  return count;
}

double SheetWastePercent(const CFrameSheetCount& count, double netArea, double sheetWidth, double sheetHeight) {
  const double bought = count.sheets * sheetWidth * sheetHeight;
  return bought > 0 ? std::max(0.0, (bought - netArea) / bought * 100) : 0.0;
}
