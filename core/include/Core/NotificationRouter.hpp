// CFrameNotificationRouter: where the host's element notifications go. It decides
// which are recorded (the filter), finds the source of a new object copied from
// another one, collects the records in the change handler and, at a batch's end,
// hands the batch to the plank model's follow-up (one undoable command).
//
// Guarantees:
//   - nothing thrown inside a slot leaves it: every exception is logged with the
//     slot's name, and a failed batch end clears the batch;
//   - nothing is recorded while the host suspended notifications, while the change
//     handler is suspended (the add-on's own command), for host codes above 10,
//     or, with update automation off, at all (the log then reminds the user once
//     per batch when an own object changed);
//   - walls, windows and doors are recorded only with a weatherboard link, a new
//     element of a hotlink never, roofs and the add-on's own objects always.
// The router does not register itself: the settings object, which also receives
// the project events, is the host's listener and passes the element events on.
#pragma once
#include "Core/ChangeHandler.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemNotify.hpp"

class CFrameConfigStore;
class CFrameKindRegistry;
class CFrameLogSink;

class CFrameNotificationRouter : public kl::IAcadElemNotifyEvents {
 public:
  // The record's update-off switch, the own parts' indices and the log it reads.
  CFrameNotificationRouter(const CFrameConfigStore& config, const CFrameKindRegistry& kinds, CFrameLogSink& log)
      : config_(config), kinds_(kinds), log_(log), changes_(kinds, log) {}
  CFrameNotificationRouter(const CFrameNotificationRouter&) = delete;
  CFrameNotificationRouter& operator=(const CFrameNotificationRouter&) = delete;
  virtual ~CFrameNotificationRouter() = default;

  void OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemNotifyBegin(const kl::ElemEventContext& context) override;
  // Applies the batch's changes as one undoable command of the add-on; when the
  // command cannot save everything it fails as a whole (the user's edit stays)
  // and the log names the elements to update manually.
  void OnElemNotifyEnd(const kl::ElemEventContext& context) override;

  // Whether a notification of the element with the host's code is recorded.
  bool Accept(const HostElementRecord& element, Int32 code);
  CFrameChangeHandler& Changes() { return changes_; }
  // The host's suspension of notifications (project events 0x10000 and 128).
  void SetHostSuspended(bool suspended) { hostSuspended_ = suspended; }
  bool HostSuspended() const { return hostSuspended_; }
  // Back to the state at load: no changes, nothing suspended, no reminder.
  void Reset();

 private:
  const CFrameConfigStore& config_;
  const CFrameKindRegistry& kinds_;
  CFrameLogSink& log_;
  CFrameChangeHandler changes_;
  bool hostSuspended_ = false;
  bool reminder_ = false;  // an own object changed while update automation is off
};
