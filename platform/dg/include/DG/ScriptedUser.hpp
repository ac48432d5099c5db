// The scripted user: answers to modal dialogs, queued before the code that opens
// them runs. An answer names its dialog by title or by id and lists the user's
// actions (DG::User) in order; the last one closes the dialog (Accept, Cancel, or
// a click on a button whose observer closes it).
//
// When a modal dialog is invoked it takes the first queued answer that names it:
// by id (the panel's resource id when it has one, else its panel id) or by title
// (the dialog's title after PanelOpened begins with the answer's title). No answer
// throws UnansweredDialog naming the dialog and the answers still queued. The
// queue is global; Reset empties it (every test starts with Reset).
#pragma once
#include "DG/User.hpp"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace DG {

class ModalDialog;
class Panel;

class DialogScript {
 public:
  DialogScript(std::string title, Int32 id) : title_(std::move(title)), id_(id) {}

  DialogScript& Click(const ItemRef& ref);
  DialogScript& Check(const ItemRef& ref, bool checked);
  DialogScript& SetValue(const ItemRef& ref, double value);
  DialogScript& SetText(const ItemRef& ref, const std::string& text);
  DialogScript& SelectItem(const ItemRef& ref, Int32 index);
  DialogScript& SelectText(const ItemRef& ref, const std::string& text);
  DialogScript& SelectRows(const ItemRef& ref, const std::vector<short>& rows);
  DialogScript& ClickListItem(const ItemRef& ref, short row, short column);
  DialogScript& DragListRow(const ItemRef& ref, short from, short to, short column = 1);
  DialogScript& DoubleClick(const ItemRef& ref, Int32 index);
  DialogScript& PressHotKey(UInt16 code, UInt16 modifiers);
  DialogScript& Idle();
  DialogScript& Resize(short dw, short dh);
  // Enter and Escape: ask the dialog to close accepted or cancelled.
  DialogScript& Accept();
  DialogScript& Cancel();
  // A step of the test's own, run with the dialog at that point (to look at it).
  DialogScript& Do(const std::string& what, std::function<void(ModalDialog&)> step);

  bool Matches(const ModalDialog& dialog) const;
  std::string Describe() const;
  // Plays the steps; a step after the dialog has closed is a ScriptError.
  void Play(ModalDialog& dialog) const;

 private:
  struct Step {
    std::string what;
    std::function<void(ModalDialog&)> run;
  };
  DialogScript& Add(std::string what, std::function<void(ModalDialog&)> run);

  std::string title_;
  Int32 id_;
  std::vector<Step> steps_;
};

class ScriptedUser {
 public:
  // A new answer at the end of the queue; add its steps to the returned script.
  static DialogScript& Answer(const std::string& title);
  static DialogScript& Answer(Int32 dialogId);
  static void Reset();
  static size_t GetPendingCount();
  // "dialog "Title"", "dialog 32012": the answers not yet used.
  static std::vector<std::string> GetPending();
  // The messages of every dialog opened with no answer for it since the last Reset,
  // kept even when the code that opened it caught the UnansweredDialog.
  static const std::vector<std::string>& GetUnanswered();
  // The messages of every answer step that failed since the last Reset, kept even
  // when the code that opened its dialog caught the ScriptError.
  static const std::vector<std::string>& GetFailedSteps();
  // Records the message and throws it as a ScriptError.
  [[noreturn]] static void FailStep(const std::string& message);
  // Used by ModalDialog::Invoke.
  static DialogScript TakeAnswerFor(const ModalDialog& dialog);

 private:
  static std::list<DialogScript>& Queue();
  static std::vector<std::string>& Unanswered();
  static std::vector<std::string>& FailedSteps();
};

}  // namespace DG
