-- OnFilterDefault keeps the planks whose ID begins with "K"; a second listing's
-- filter fails on every call.
gtblListings = {
  {strName = "Failing filter", strFilterFunc = "OnBadFilter", strOnInitFunc = "OnInit",
   strOnSaveListFunc = "OnSaveList", nSorting = 0},
}

function OnFilterDefault(guid)
  ac_objectopen(guid)
  local id = ac_objectget("#id") or ""
  ac_objectclose()
  return id:sub(1, 1) == "K"
end

function OnBadFilter(guid) error("the filter broke") end

function OnInit(project) return "filtered", "txt" end

function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  for _, g in ipairs(gTblPlanks) do out:write(g, "\n") end
  out:close()
  gnStatusCount = #gTblPlanks
end
