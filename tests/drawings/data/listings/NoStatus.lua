-- Writes its file without setting gnStatusCount.
function OnInit(project) return "nostatus", "txt" end
function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  out:write(#gTblPlanks, "\n")
  out:close()
end
