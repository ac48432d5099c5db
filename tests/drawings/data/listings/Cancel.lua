-- The write callback reports its failure itself: gbCancel, then the error.
function OnInit(project) return "cancelled", "txt" end
function OnSaveList(path)
  gbCancel = true
  gsCurrentLogId = "W-3"
  error("stopped by the script", 0)
end
