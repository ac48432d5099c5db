// CFramePlankChanges: the change handler's work on planks (IFrameChangePlanks,
// Core/ChangeHandler.hpp). A created or changed handler's record keeps the state
// before the change (a projection copy is never noted); Apply's own step brings
// the planks, the boards and the log planks up to date and saves the container.
// InstallPlankSteps (Plank/Install.hpp) puts the one instance in PlankSteps().
#pragma once
#include "Core/ChangeHandler.hpp"
#include "HostAPI/Records.hpp"

class CFramePlankChanges final : public IFrameChangePlanks {
 public:
  void NoteCreated(CFrameChangeHandler& changes, CFrameElemBase& handler, const API_Guid* source) override;
  void NoteChanged(CFrameChangeHandler& changes, CFrameElemBase& handler) override;
  void KeepDeletedData(const API_Guid& guid) override;
  void ApplyPlanks(CFrameChangeHandler& changes, CFrameOpEnv& env, CFrameChangeSummary* summary,
                   kl::GuidSet& deleteList) override;
  void MarkDeleted(CFrameOpEnv& env, const kl::GuidSet& deleteList) override;
  void DeleteAtClose(CFrameOpEnv& env, const kl::GuidSet& deleteList) override;
};

// The instance the plank model installs.
CFramePlankChanges& PlankChanges();

// Whether the support library's deletion may delete an element on a locked, hidden
// or another member's layer: with no open environment never; else as the newest
// environment's layer check (reported) answers.
bool LayerCheckHook(const HostElementRecord& element);
