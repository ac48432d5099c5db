-- SparvikListing: the listing script of the data folder. It offers the material
-- lists of the planks the add-on publishes (gTblPlanks, in the listing's order) and
-- writes each as a file of its own: rows of ";"-separated values, or a spreadsheet
-- through xl. Every file is written beside its target and renamed over it, so a run
-- that fails leaves an existing list as it was.
--
-- A row per plank ID: ID; material; section (width x height, mm); length (mm, the
-- longest plank of the ID); count; volume (m3, of all planks of the ID). After each
-- material and section its subtotal, at the end the total. gnStatusCount is the
-- number of ID rows.

gScriptUtf8 = 1

gtblListings = {
  {strName = "Material list", strOnInitFunc = "OnInit", strOnSaveListFunc = "OnSaveList", nSorting = 1},
  {strName = "Material list (spreadsheet)", strOnInitFunc = "OnInitXlsx", strOnSaveListFunc = "OnSaveXlsx",
   nSorting = 1},
  {strName = "Studs", strFilterFunc = "OnFilterStuds", strOnInitFunc = "OnInitStuds",
   strOnSaveListFunc = "OnSaveList", nSorting = 1},
  {strName = "Weatherboards", strUIClass = "Cover", strFilterFunc = "OnFilterCover",
   strOnInitFunc = "OnInitCover", strOnSaveListFunc = "OnSaveList", nSorting = 1},
  {strName = "Element planks", strOnInitFunc = "OnInitElements", strOnSaveListFunc = "OnSaveList",
   nSorting = 2, nCollectElem = 1},
}

-- Numbers with a decimal point whatever the locale.
local function dec(value, places)
  return (string.format("%." .. places .. "f", value):gsub(",", "."))
end

local function mm(value) return string.format("%d", math.floor(value * 1000 + 0.5)) end

local function field(v)
  v = tostring(v or "")
  if v:find('[;"\n]') then v = '"' .. v:gsub('"', '""') .. '"' end
  return v
end

-- The parameter of the plank, nil when it has none.
local function param(guid, name)
  ac_objectopen(guid)
  local value = ac_objectget(name)
  ac_objectclose()
  return value
end

local function proposal(project, suffix)
  if project == nil or project == "" then return suffix end
  return project .. "-" .. suffix
end

-- Planks left out of cut lists stay out of the default listing.
function OnFilterDefault(guid)
  return param(guid, "iIncludeCutlist") ~= 0
end

function OnFilterStuds(guid)
  local group = string.lower(tostring(param(guid, "iElemGroup") or ""))
  return group:sub(1, 4) == "stud" and OnFilterDefault(guid)
end

-- Weatherboards: planks of a weatherboard set, or used as weatherboarding.
function OnFilterCover(guid)
  local info = sp_request("plankinfo", guid, nil, {quant = 1})
  if info ~= nil and info.tblWeather ~= nil then return true end
  local usage = string.lower(tostring(param(guid, "iUsageId") or ""))
  return usage:sub(1, 12) == "weatherboard"
end

function OnInit(project) return proposal(project, "materials"), "csv" end
function OnInitXlsx(project) return proposal(project, "materials"), "xlsx" end
function OnInitStuds(project) return proposal(project, "studs"), "csv" end
function OnInitCover(project) return proposal(project, "weatherboards"), "csv" end
function OnInitElements(project) return proposal(project, "element-planks"), "csv" end

-- The rows of the published planks: {kind = "id" | "subtotal" | "total", ...}.
local function buildRows()
  local rows = {}
  local current, section
  local sub = {count = 0, volume = 0}
  local total = {count = 0, volume = 0}
  local function closeSection()
    if section ~= nil then
      rows[#rows + 1] = {kind = "subtotal", material = section.material, section = section.text,
                         count = sub.count, volume = sub.volume}
    end
    sub = {count = 0, volume = 0}
  end
  for _, guid in ipairs(gTblPlanks or {}) do
    local info = sp_request("plankinfo", guid, nil, {quant = 1})
    if info ~= nil then
      gsCurrentLogId = guid
      local id = param(guid, "#id") or ""
      local material = info.matname or ""
      local text = mm(info.width or 0) .. "x" .. mm(info.height or 0)
      local volume = (info.width or 0) * (info.height or 0) * (info.len or 0)
      if section == nil or section.material ~= material or section.text ~= text then
        closeSection()
        section = {material = material, text = text}
      end
      if current == nil or current.id:lower() ~= id:lower() or current.material ~= material
         or current.section ~= text then
        current = {kind = "id", id = id, material = material, section = text, length = info.len or 0,
                   count = 0, volume = 0}
        rows[#rows + 1] = current
      end
      current.length = math.max(current.length, info.len or 0)
      current.count = current.count + 1
      current.volume = current.volume + volume
      sub.count = sub.count + 1
      sub.volume = sub.volume + volume
      total.count = total.count + 1
      total.volume = total.volume + volume
    end
  end
  closeSection()
  rows[#rows + 1] = {kind = "total", count = total.count, volume = total.volume}
  gsCurrentLogId = nil
  return rows
end

local function countIds(rows)
  local n = 0
  for _, r in ipairs(rows) do if r.kind == "id" then n = n + 1 end end
  return n
end

-- Writes the text beside the target and renames it over the target.
local function writeReplacing(path, text)
  local temp = path .. ".tmp"
  local out = assert(io.open(temp, "wb"))
  out:write(text)
  out:close()
  local ok, err = os.rename(temp, path)
  if not ok then
    os.remove(path)
    ok, err = os.rename(temp, path)
  end
  if not ok then
    os.remove(temp)
    error("cannot write " .. path .. ": " .. tostring(err), 0)
  end
end

function OnSaveList(path)
  local rows = buildRows()
  local lines = {"ID;material;section;length mm;count;volume m3"}
  for _, r in ipairs(rows) do
    if r.kind == "id" then
      lines[#lines + 1] = table.concat({field(r.id), field(r.material), r.section, mm(r.length), r.count,
                                        dec(r.volume, 4)}, ";")
    elseif r.kind == "subtotal" then
      lines[#lines + 1] = table.concat({"subtotal", field(r.material), r.section, "", r.count, dec(r.volume, 4)}, ";")
    else
      lines[#lines + 1] = table.concat({"total", "", "", "", r.count, dec(r.volume, 4)}, ";")
    end
  end
  writeReplacing(path, table.concat(lines, "\n") .. "\n")
  gnStatusCount = countIds(rows)
end

function OnSaveXlsx(path)
  local rows = buildRows()
  local temp = path .. ".tmp.xlsx"
  local book = xl.create_xml_book()
  local sheet = book:add_sheet("Materials")
  local heads = {"ID", "material", "section", "length mm", "count", "volume m3"}
  for c, h in ipairs(heads) do sheet:write_str(0, c - 1, h) end
  for n, r in ipairs(rows) do
    local first = r.kind == "id" and r.id or r.kind
    sheet:write_str(n, 0, first)
    sheet:write_str(n, 1, r.material or "")
    sheet:write_str(n, 2, r.section or "")
    if r.kind == "id" then sheet:write_num(n, 3, math.floor(r.length * 1000 + 0.5)) end
    sheet:write_num(n, 4, r.count)
    sheet:write_num(n, 5, r.volume)
  end
  local saved = book:save(temp)
  book:release()
  if not saved then error("cannot write " .. path, 0) end
  local ok, err = os.rename(temp, path)
  if not ok then
    os.remove(path)
    ok, err = os.rename(temp, path)
  end
  if not ok then error("cannot write " .. path .. ": " .. tostring(err), 0) end
  gnStatusCount = countIds(rows)
end
