-- List planks (CSV): every plank of the selection (all planks without one) with its
-- grooves and end tenons, written as a ";"-separated file to the path the user
-- chooses. A row per plank: ID, GUID, material, length, width, height, kg/m; a row
-- per groove or tenon: plank ID, type, face, then its information values.

local function num(v)
  if v == nil then return "" end
  if type(v) == "boolean" then return v and "1" or "0" end
  return string.format("%.6g", v)
end

local function field(v)
  v = tostring(v or "")
  if v:find('[;"\n]') then v = '"' .. v:gsub('"', '""') .. '"' end
  return v
end

local rad = math.pi / 180

local function grooveRow(ref, id, p)
  local info = sp_request("mc_getgroinfo", {guid = ref, x1 = p[1], y1 = p[2], x2 = p[3], y2 = p[4],
    depth = p[5], width = p[6], groAngleRad = p[7] * rad, face = p[8], groTiltAngleRad = p[9] * rad})
  return {field(id), "groove", num(p[8]), num(info.lenBot), num(p[5]), num(p[6]), num(info.isBird),
    num(info.begIn), num(info.endIn), num(info.refIn), num(info.leftIn), num(info.vBeg), num(info.vEnd)}
end

local function tenonRow(ref, id, code, p)
  local info = sp_request("mc_gettenoninfo", {guid = ref, isBeg = (code == 112) and 1 or 0,
    angleTopDeg = p[1], angleSideDeg = p[2], x = p[3], y = p[4], z = p[5], side = p[6], type = p[7],
    rotAngleDeg = p[8], tenonLen = p[9], tenonWidth = p[10], tenonHeight = p[11]})
  return {field(id), (code == 112) and "tenon begin" or "tenon end", num(p[6]), num(info.xBot),
    num(info.yBot), num(info.hunBackCut), num(info.hunRotDeg), num(info.hunBevelDeg), num(info.hunAngleDeg)}
end

-- The plank's machining rows: code and parameters 1..15 of every used row.
local function machinings(ref)
  local rows = {}
  if not ac_objectopen(ref) then return rows end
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

local planks = sp_request("getsellisting")
if planks == nil then return end
local path = ac_environment("filedialog", true, "List planks", "CSV files (*.csv)|*.csv", "csv")
if path == nil then return end

local lines = {"ID;GUID;material;length;width;height;kg/m"}
for _, plank in ipairs(planks) do
  local info = sp_request("plankinfo", plank.ptr, nil, 1)
  if info ~= nil then
    lines[#lines + 1] = table.concat({field(plank.id), field(plank.guid), field(info.matname), num(info.len),
      num(info.width), num(info.height), num(info.kgpermeter)}, ";")
    for _, mc in ipairs(machinings(plank.ptr)) do
      if mc.code == 301 then
        lines[#lines + 1] = table.concat(grooveRow(plank.ptr, plank.id, mc.p), ";")
      elseif mc.code == 112 or mc.code == 212 then
        lines[#lines + 1] = table.concat(tenonRow(plank.ptr, plank.id, mc.code, mc.p), ";")
      end
    end
  end
end

-- Written beside the target and renamed over it: a failed run leaves the old list.
local temp = path .. ".tmp"
local out = assert(io.open(temp, "w"))
out:write(table.concat(lines, "\n"), "\n")
out:close()
os.remove(path)
assert(os.rename(temp, path))
