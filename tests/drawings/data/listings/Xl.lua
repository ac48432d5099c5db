-- Uses the spreadsheet library when it is there.
function OnInit(project) return "book", "xlsx" end
function OnSaveList(path)
  local book = xl.create_xml_book()
  local sheet = book:add_sheet("Planks")
  for n, g in ipairs(gTblPlanks) do sheet:write_str(n - 1, 0, g) end
  assert(book:save(path))
  book:release()
  gnStatusCount = #gTblPlanks
end
