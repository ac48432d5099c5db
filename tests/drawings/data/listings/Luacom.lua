-- Loads fine; the write callback asks the COM bridge, which this system has not.
function OnInit(project) return "luacom", "txt" end
function OnSaveList(path)
  local excel = luacom.CreateObject("Excel.Application")
  gnStatusCount = 1
end
