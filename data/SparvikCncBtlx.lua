-- SparvikCncBtlx: the machine-file writer "Btlx" of the data folder. It writes the
-- published planks (gTblPlanks) as a BTLx 2.1 file (XML, UTF-8) for a saw line's
-- software: one Part per plank ID with its count, sizes and material, a
-- Transformation per plank (its GUID, reference point and axes) and the processings
-- read from the first plank's machining rows as "List planks (CSV)" reads them.
-- A machining kind without a BTLx processing is left out and named in gTblCncErr
-- at its position. Lengths are in millimetres and angles in degrees, with decimal
-- points whatever the locale. The file is written beside its target and renamed
-- over it.

gScriptUtf8 = 1

gtblListings = {
  {strName = "Planks (BTLx)", strOnInitFunc = "OnInit", strOnSaveListFunc = "OnSaveList", nSorting = 0},
  {strName = "Wall elements (BTLx)", strOnInitFunc = "OnInitElements", strOnSaveListFunc = "OnSaveList",
   nSorting = 0, nCollectElem = 1},
}

-- The format.
local kNamespace = "https://www.design2machine.com"
local kVersion = "2.1.0"

-- Our plank sides (1 top, 2 front, 3 bottom, 4 back, 5 begin, 6 end) as the
-- format's reference sides (1 to 4 around the part from its front, 5 start, 6 end).
local kReferenceSide = {[1] = 4, [2] = 1, [3] = 2, [4] = 3, [5] = 5, [6] = 6}

-- Machining kinds by their begin code (an end kind's code is its begin code + 100):
-- the kind's name and its processing (nil: the format has none we write).
local kKinds = {
  [100] = {"angled end (old)", "JackRafterCut"}, [101] = {"angled end", "JackRafterCut"},
  [110] = {"end joint (old)"}, [111] = {"hidden balk joint"}, [112] = {"tenon", "Tenon"},
  [113] = {"end joint", "Lap"}, [114] = {"V-cut end", "DoubleCut"},
  [300] = {"opening"}, [301] = {"groove", "Lap"}, [302] = {"drilling", "Drilling"}, [303] = {"marking", "Marking"},
  [304] = {"reinforcement"}, [305] = {"sawing", "JackRafterCut"}, [306] = {"nail group"}, [307] = {"nail line"},
  [400] = {"joint to side", "Mortise"}, [401] = {"balk narrowing"}, [900] = {"beam tenon"},
  [901] = {"beam mortise", "Mortise"}, [902] = {"edge rounding"}, [903] = {"cut shape"}, [1000] = {"balk shoe"},
}

local function num(value) return (string.format("%.3f", value or 0):gsub(",", ".")) end
local function mm(value) return num((value or 0) * 1000) end

local function escape(text)
  return (tostring(text or ""):gsub("&", "&amp;"):gsub("<", "&lt;"):gsub(">", "&gt;"):gsub('"', "&quot;"))
end

local function attrs(list)
  local out = {}
  for _, pair in ipairs(list) do out[#out + 1] = pair[1] .. '="' .. escape(pair[2]) .. '"' end
  return table.concat(out, " ")
end

local function proposal(project, suffix)
  if project == nil or project == "" then return suffix end
  return project .. suffix
end

function OnInit(project) return proposal(project, ""), "btlx" end
function OnInitElements(project) return proposal(project, "-elements"), "btlx" end

-- The machining rows of a plank: code and parameters 1..15 of every used row.
local function machinings(guid)
  local rows = {}
  ac_objectopen(guid)
  local count = ac_objectget("iMc", -1) or 0
  for r = 1, count do
    local code = ac_objectget("iMc", r, 1) or 0
    if code ~= 0 then
      local p = {}
      for c = 1, 15 do p[c] = ac_objectget("iMc", r, c + 1) or 0 end
      rows[#rows + 1] = {code = code, p = p}
    end
  end
  ac_objectclose()
  return rows
end

local function side(n, default)
  n = math.floor(n or 0)
  if n < 1 or n > 6 then n = default end
  return kReferenceSide[n]
end

-- The width of a long side (across its y): the plank's width on the top and the
-- bottom, its height on the front and the back.
local function sideWidth(n, info)
  if n == 2 or n == 4 then return info.height end
  return info.width
end

-- One processing: its element name, reference side and parameter elements in order.
local function processing(name, refSide, params)
  return {name = name, side = refSide, params = params}
end

-- The processing of one machining row, or nil and the kind's name and position.
local function toProcessing(row, info)
  local code, p = row.code, row.p
  local atEnd = code >= 200 and code < 300
  local base = atEnd and code - 100 or code
  local kind = kKinds[base] or {"unknown kind " .. tostring(code)}
  local len = info.len or 0
  local orientation = atEnd and "end" or "start"
  local function fromEnd(x) return atEnd and len - x or x end
  local kindName = kind[1]
  if base == 100 or base == 101 then
    return processing("JackRafterCut", atEnd and 6 or 5, {
      {"Orientation", orientation}, {"StartX", mm(fromEnd(p[3] or 0))}, {"StartY", mm(p[4])},
      {"StartDepth", mm(p[5])}, {"Angle", num(p[1])}, {"Inclination", num(p[2])}})
  elseif base == 305 then
    local x = p[2]
    return processing("JackRafterCut", side(p[1], 1), {
      {"Orientation", x < len / 2 and "start" or "end"}, {"StartX", mm(x)}, {"StartY", mm(p[5])},
      {"StartDepth", mm(p[4])}, {"Angle", num(90 + p[6])}, {"Inclination", num(90 + p[7])}})
  elseif base == 114 then
    return processing("DoubleCut", side(p[1], 1), {
      {"Orientation", orientation}, {"StartX", mm(fromEnd(p[2]))}, {"StartY", mm(p[3])},
      {"Angle1", num(p[6])}, {"Inclination1", num(p[7])}, {"Angle2", num(p[4])}, {"Inclination2", num(180 - p[5])}})
  elseif base == 112 then
    local mortise = p[7] == 3 or p[7] == 4 or p[7] == 6
    local params = {{"Orientation", orientation}, {"StartX", mm(fromEnd(p[3]))}, {"StartY", mm(p[4])},
      {"StartDepth", mm(p[5])}, {"Angle", num(p[1])}, {"Inclination", num(p[2])}, {"Rotation", num(p[8])},
      {"Length", mm(p[9])}, {"Width", mm(p[10])}, {"Height", mm(p[11])}}
    return processing(mortise and "Mortise" or "Tenon", side(p[6], 3), params)
  elseif base == 113 then
    local s = math.floor(p[1])
    if s < 1 or s > 4 then s = 1 end
    return processing("Lap", side(s, 1), {
      {"Orientation", orientation}, {"StartX", mm(fromEnd(p[3]))}, {"StartY", mm(0)}, {"Angle", num(90)},
      {"Inclination", num(90)}, {"Slope", num(0)}, {"Length", mm(p[3])}, {"Width", mm(sideWidth(s, info))},
      {"Depth", mm(p[2])}})
  elseif base == 301 then
    local x1, y1, x2, y2 = p[1], p[2], p[3], p[4]
    local s = math.floor(p[8])
    local across = sideWidth(s, info) or 0
    local angle = math.deg(math.atan2(y2 - y1, x2 - x1))
    local length = math.sqrt((x2 - x1) ^ 2 + (y2 - y1) ^ 2)
    -- A groove whose line reaches both long edges of its side is a lap across the
    -- whole width; one stopping short is a slot.
    if math.min(y1, y2) <= 0.0005 and math.max(y1, y2) >= across - 0.0005 then
      return processing("Lap", side(s, 1), {
        {"Orientation", "start"}, {"StartX", mm(math.min(x1, x2))}, {"StartY", mm(math.min(y1, y2))},
        {"Angle", num(angle)}, {"Inclination", num(90 + p[7])}, {"Slope", num(p[9])}, {"Length", mm(length)},
        {"Width", mm(p[6])}, {"Depth", mm(p[5])}})
    end
    return processing("Slot", side(s, 1), {
      {"Orientation", "start"}, {"StartX", mm(x1)}, {"StartY", mm(y1)}, {"StartDepth", mm(0)},
      {"Angle", num(angle)}, {"Inclination", num(90 + p[7])}, {"Length", mm(length)}, {"Depth", mm(p[5])},
      {"Thickness", mm(p[6])}})
  elseif base == 302 then
    return processing("Drilling", side(p[5], 1), {
      {"StartX", mm(p[1])}, {"StartY", mm(p[2])}, {"Angle", num(0)}, {"Inclination", num(90)},
      {"DepthLimited", p[4] > 0 and "yes" or "no"}, {"Depth", mm(p[4])}, {"Diameter", mm(p[3])}})
  elseif base == 303 then
    local dx, dy = p[3] - p[1], p[4] - p[2]
    return processing("Marking", side(p[8], 1), {
      {"StartX", mm(p[1])}, {"StartY", mm(p[2])}, {"Angle", num(math.deg(math.atan2(dy, dx)))},
      {"Inclination", num(90)}, {"Length", mm(math.sqrt(dx * dx + dy * dy))}})
  elseif base == 400 then
    return processing("Mortise", side(p[9], 1), {
      {"StartX", mm(p[1])}, {"StartY", mm(p[2])}, {"StartDepth", mm(0)}, {"Angle", num(p[6])},
      {"Slope", num(90)}, {"Length", mm(p[4])}, {"Width", mm(p[5])}, {"Depth", mm(p[3])}})
  elseif base == 901 then
    local s = math.floor(p[3])
    local through = s ~= 2 and s ~= 4
    return processing("Mortise", side(through and 2 or s, 2), {
      {"StartX", mm(p[1] - p[4] / 2)}, {"StartY", mm(p[2])}, {"StartDepth", mm(0)}, {"Angle", num(0)},
      {"Slope", num(90)}, {"Length", mm(p[4])}, {"Width", mm(p[8])},
      {"Depth", mm(through and info.width or p[6])}})
  end
  -- Where it lies along the plank: an end kind at its end, any other from its first value.
  local at = p[1] or 0
  if base < 200 then at = atEnd and len or 0 end
  return nil, kindName, at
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
  gTblCncErr = {}
  -- The planks by ID, in the published order.
  local parts, byId = {}, {}
  for _, guid in ipairs(gTblPlanks or {}) do
    gsCurrentLogId = guid
    local info = sp_request("plankinfo", guid, nil, {quant = 1})
    if info ~= nil then
      ac_objectopen(guid)
      local id = ac_objectget("#id") or ""
      ac_objectclose()
      local part = byId[id]
      if part == nil then
        part = {id = id, info = info, planks = {}}
        byId[id] = part
        parts[#parts + 1] = part
      end
      part.planks[#part.planks + 1] = {guid = guid, info = info}
    end
  end
  local out = {'<?xml version="1.0" encoding="UTF-8"?>',
               "<BTLx " .. attrs({{"xmlns", kNamespace}, {"Version", kVersion}, {"Language", "en"}}) .. ">",
               "  <FileHistory><InitialExportProgram " ..
                 attrs({{"CompanyName", gsManu or ""}, {"ProgramName", "Sparvik"}}) .. "/></FileHistory>",
               "  <Project " .. attrs({{"Name", "Sparvik"}}) .. ">", "    <Parts>"}
  local written = 0
  for n, part in ipairs(parts) do
    local info = part.info
    gsCurrentLogId = part.id
    out[#out + 1] = "      <Part " .. attrs({
      {"SingleMemberNumber", n}, {"AssemblyNumber", info.ownerelemid or ""}, {"OrderNumber", n},
      {"Designation", part.id}, {"Material", info.matname or ""}, {"Count", #part.planks},
      {"Length", mm(info.len)}, {"Height", mm(info.height)}, {"Width", mm(info.width)}}) .. ">"
    out[#out + 1] = "        <Transformations>"
    for _, plank in ipairs(part.planks) do
      local i = plank.info
      out[#out + 1] = "          <Transformation " .. attrs({{"GUID", plank.guid}}) .. "><Position>" ..
        "<ReferencePoint " .. attrs({{"X", mm(i.begc.x)}, {"Y", mm(i.begc.y)}, {"Z", mm(i.begc.z)}}) .. "/>" ..
        "<XVector " .. attrs({{"X", num(i.vecx.x)}, {"Y", num(i.vecx.y)}, {"Z", num(i.vecx.z)}}) .. "/>" ..
        "<YVector " .. attrs({{"X", num(i.vecy.x)}, {"Y", num(i.vecy.y)}, {"Z", num(i.vecy.z)}}) .. "/>" ..
        "</Position></Transformation>"
      written = written + 1
    end
    out[#out + 1] = "        </Transformations>"
    out[#out + 1] = "        <Processings>"
    local first = part.planks[1]
    for id, row in ipairs(machinings(first.guid)) do
      local proc, kindName, at = toProcessing(row, info)
      if proc ~= nil then
        local line = {"          <" .. proc.name .. " " .. attrs({{"Name", proc.name}, {"Priority", 0},
          {"Process", "yes"}, {"ProcessID", id}, {"ReferencePlaneID", proc.side}}) .. ">"}
        for _, param in ipairs(proc.params) do
          line[#line + 1] = "<" .. param[1] .. ">" .. escape(param[2]) .. "</" .. param[1] .. ">"
        end
        line[#line + 1] = "</" .. proc.name .. ">"
        out[#out + 1] = table.concat(line)
      else
        gTblCncErr[#gTblCncErr + 1] = {guid = first.guid, logid = part.id, pos = at,
                                       text = "no BTLx processing for " .. kindName .. ", left out"}
      end
    end
    out[#out + 1] = "        </Processings>"
    out[#out + 1] = "      </Part>"
  end
  out[#out + 1] = "    </Parts>"
  out[#out + 1] = "  </Project>"
  out[#out + 1] = "</BTLx>"
  writeReplacing(path, table.concat(out, "\n") .. "\n")
  gsCurrentLogId = nil
  gnStatusCount = written
end
