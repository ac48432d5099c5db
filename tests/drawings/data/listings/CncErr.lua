-- Machine-file notes: a plank named by its GUID, a GUID that is none, a position
-- that is no number, then an entry that is no table (reading stops there).
function OnInit(project) return "cncerr", "txt" end
function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  out:close()
  gTblCncErr = {
    {guid = gTblPlanks[1], logid = "P-1", pos = 1.234, text = "no BTLx processing for nail line, left out"},
    {guid = "not a guid", logid = "P-2 %s%n", pos = 0.5},
    {logid = "P-3", pos = 0 / 0, text = "100% done"},
    "not a table",
    {logid = "P-4", text = "never read"},
  }
  gnStatusCount = 3.9
end
