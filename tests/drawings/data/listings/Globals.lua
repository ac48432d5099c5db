-- Records the order in which the add-on sets its globals, and their values, and
-- writes them to the output file. Offers no gtblListings: only "Default" runs it.
gOrder = {}
setmetatable(_G, {__newindex = function(t, k, v)
  gOrder[#gOrder + 1] = k
  rawset(t, k, v)
end})
gManuAtLoad = gsManu

function OnInit(project)
  gInitProject = project
  gCancelAtInit = gbCancel
  return "globals", "txt"
end

function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  out:write("order=", table.concat(gOrder, ","), "\n")
  out:write("manu=", tostring(gManuAtLoad), "\n")
  out:write("sel=", tostring(gbPlanksSel), "\n")
  out:write("planks=", #gTblPlanks, "\n")
  for _, g in ipairs(gTblPlanks) do out:write(g, "\n") end
  out:write("mat=", type(gtblFrameMat), "\n")
  out:write("path=", gsScriptPath, "\n")
  out:write("all=", tostring(gnListingAll), "\n")
  out:write("cancel=", tostring(gCancelAtInit), "\n")
  out:write("project=", gInitProject, "\n")
  out:close()
  gnStatusCount = #gTblPlanks
end
