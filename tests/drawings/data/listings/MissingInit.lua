-- A descriptor without strOnInitFunc.
gtblListings = {
  {strName = "Broken", strOnSaveListFunc = "OnSaveList", nSorting = 0},
}
