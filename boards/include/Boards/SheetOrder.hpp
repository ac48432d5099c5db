// The sheets to buy for a set of board pieces of one material and sheet size.
//
// Each piece is its box, cut from sheets first fit decreasing: the pieces largest
// first (by area, then by their longer side), each into the first offcut it fits,
// as laid or else turned, in the order the offcuts were made (the sheets in the order they were opened),
// else from a new sheet. A cut is a guillotine cut at the offcut's corner, ripped
// along the sheet's height first: what is left beside the piece (the offcut's whole
// height) and above it (as wide as the piece) are offcuts of their own, reused only
// where a later piece fits. A piece lies
// as laid where it fits the sheet, else turned; one larger than the sheet either way
// takes whole sheets of its own, side by side, whose rest is not reused.
//
// Pure arithmetic over the pieces' sizes: the same pieces in any order give the same
// count.
#pragma once
#include <vector>

// A piece's box: along the sheet's width and height as the layout laid it.
struct CFrameSheetPiece {
  double width = 0, height = 0;
};

struct CFrameSheetCount {
  int sheets = 0;    // sheets to buy
  int oversize = 0;  // pieces larger than a sheet, among them
};

// Sizes this close are one: a piece cut to the sheet's size fits it.
constexpr double kSheetFit = 1e-4;

// The count for sheets of sheetWidth x sheetHeight; none for a sheet without area.
CFrameSheetCount CountSheets(std::vector<CFrameSheetPiece> pieces, double sheetWidth, double sheetHeight);

// The share of the bought sheets' area that the pieces' net area leaves, in per cent;
// 0 without sheets.
double SheetWastePercent(const CFrameSheetCount& count, double netArea, double sheetWidth, double sheetHeight);
