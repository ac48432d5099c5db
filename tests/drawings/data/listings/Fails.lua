-- The write callback fails while working on a plank named by gsCurrentLogId; the
-- error text holds a format's "%s".
function OnInit(project) return "fails", "txt" end
function OnSaveList(path)
  gsCurrentLogId = "P-%s-7"
  error("bad %s %d row", 0)
end
