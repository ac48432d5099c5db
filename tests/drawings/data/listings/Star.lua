-- The init callback proposes a "*" name: in the project file's folder, a path that
-- leaves it through "..", or a bare name, by the listing chosen.
gtblListings = {
  {strName = "In the project's folder", strOnInitFunc = "OnInitIn", strOnSaveListFunc = "OnSaveList", nSorting = 0},
  {strName = "Elsewhere", strOnInitFunc = "OnInitOut", strOnSaveListFunc = "OnSaveList", nSorting = 0},
  {strName = "Bare name", strOnInitFunc = "OnInitName", strOnSaveListFunc = "OnSaveList", nSorting = 0},
}

function OnInitIn(project) return "*" .. project .. "-list.txt", "txt" end
function OnInitOut(project) return "*" .. project .. "/../../elsewhere.txt", "txt" end
function OnInitName(project) return "*list.txt", "txt" end

function OnSaveList(path)
  local out = assert(io.open(path, "w"))
  out:write("written by the run\n")
  out:close()
  gnStatusCount = 1
end
