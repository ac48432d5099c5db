-- A bare machine-file writer: the GUID of every plank the run publishes.
function OnInit(project) return "planks", "cnc" end
function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  for _, g in ipairs(gTblPlanks) do out:write(g, "\n") end
  out:close()
  gnStatusCount = #gTblPlanks
end
