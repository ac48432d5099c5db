-- Counts its loads in a global: a run in a fresh state always finds 1.
gLoads = (gLoads or 0) + 1
function OnInit(project)
  gSeenBefore = gLeftByEarlierRun
  return "kept", "txt"
end
function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  out:write("loads=", gLoads, " earlier=", tostring(gSeenBefore), "\n")
  out:close()
  gLeftByEarlierRun = true
  gnStatusCount = gLoads
end
