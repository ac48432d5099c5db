// Queued answers of the scripted user and their playing.
#include "DG/ScriptedUser.hpp"

#include "DG/Dialog.hpp"
#include "DG/ScriptError.hpp"

#include <sstream>

namespace DG {
namespace {

// Scripts the answers to modal dialogs ahead of time and plays them when the dialogs open. Each
// builder call on a DialogScript stores a description and a closure over a User action, so
// building a script touches no dialog. Answer queues a script and returns a reference to fill it
// through, TakeAnswerFor removes the first one that matches an opened dialog, and Play runs its
// steps in order. The queue and the lists of unanswered dialogs and failed steps are static, so
// they carry over from one use to the next until Reset. Both kinds of failure are recorded before
// they are thrown, which keeps them visible when other code catches the exception.
std::string Num(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

DialogScript& DialogScript::Add(std::string what, std::function<void(ModalDialog&)> run) {
  steps_.push_back(Step{std::move(what), std::move(run)});
  return *this;
}

DialogScript& DialogScript::Click(const ItemRef& ref) {
  // The closure copies the reference because it runs when the dialog is played, when the caller's
  // object may be gone. The other builders capture their arguments by value for the same reason.
  return Add("click " + ref.Describe(), [ref](ModalDialog& d) { User::Click(d, ref); });
}

DialogScript& DialogScript::Check(const ItemRef& ref, bool checked) {
  return Add((checked ? "check " : "uncheck ") + ref.Describe(),
             [ref, checked](ModalDialog& d) { User::Check(d, ref, checked); });
}

DialogScript& DialogScript::SetValue(const ItemRef& ref, double value) {
  // The description goes through Num, which prints six significant digits, so 1234567 reads
  // "1.23457e+06" there. The closure keeps the exact value.
  return Add("set " + ref.Describe() + " to " + Num(value),
             [ref, value](ModalDialog& d) { User::SetValue(d, ref, value); });
}

DialogScript& DialogScript::SetText(const ItemRef& ref, const std::string& text) {
  return Add("type \"" + text + "\" into " + ref.Describe(),
             [ref, text](ModalDialog& d) { User::SetText(d, ref, text); });
}

DialogScript& DialogScript::SelectItem(const ItemRef& ref, Int32 index) {
  return Add("select entry " + std::to_string(index) + " of " + ref.Describe(),
             [ref, index](ModalDialog& d) { User::SelectItem(d, ref, index); });
}

DialogScript& DialogScript::SelectText(const ItemRef& ref, const std::string& text) {
  return Add("choose \"" + text + "\" in " + ref.Describe(),
             [ref, text](ModalDialog& d) { User::SelectText(d, ref, text); });
}

DialogScript& DialogScript::SelectRows(const ItemRef& ref, const std::vector<short>& rows) {
  // The text holds the number of rows, not the rows: {2, 5, 7} reads "select 3 rows of ...".
  return Add("select " + std::to_string(rows.size()) + " rows of " + ref.Describe(),
             [ref, rows](ModalDialog& d) { User::SelectRows(d, ref, rows); });
}

DialogScript& DialogScript::DragListRow(const ItemRef& ref, short from, short to, short column) {
  return Add("drag row " + std::to_string(from) + " column " + std::to_string(column) + " to row " +
                 std::to_string(to) + " of " + ref.Describe(),
             [ref, from, to, column](ModalDialog& d) { User::DragListRow(d, ref, from, to, column); });
}

DialogScript& DialogScript::ClickListItem(const ItemRef& ref, short row, short column) {
  return Add("click row " + std::to_string(row) + " column " + std::to_string(column) + " of " + ref.Describe(),
             [ref, row, column](ModalDialog& d) { User::ClickListItem(d, ref, row, column); });
}

DialogScript& DialogScript::DoubleClick(const ItemRef& ref, Int32 index) {
  return Add("double click entry " + std::to_string(index) + " of " + ref.Describe(),
             [ref, index](ModalDialog& d) { User::DoubleClick(d, ref, index); });
}

DialogScript& DialogScript::PressHotKey(UInt16 code, UInt16 modifiers) {
  return Add("press " + Key::Describe(code, modifiers),
             [code, modifiers](ModalDialog& d) { User::PressHotKey(d, code, modifiers); });
}

DialogScript& DialogScript::Idle() {
  return Add("idle", [](ModalDialog& d) { User::Idle(d); });
}

DialogScript& DialogScript::Resize(short dw, short dh) {
  return Add("resize by " + std::to_string(dw) + ", " + std::to_string(dh),
             [dw, dh](ModalDialog& d) { User::Resize(d, dw, dh); });
}

DialogScript& DialogScript::Accept() {
  // RequestClose processes the close at once. If the dialog closes, a step queued after this one
  // makes Play fail.
  return Add("accept", [](ModalDialog& d) { User::RequestClose(d, true); });
}

DialogScript& DialogScript::Cancel() {
  return Add("cancel", [](ModalDialog& d) { User::RequestClose(d, false); });
}

DialogScript& DialogScript::Do(const std::string& what, std::function<void(ModalDialog&)> step) {
  // A ScriptError thrown by the custom step gets the dialog and step number in front, like that of
  // a built-in step. Play lets unrelated exception types through unchanged.
  return Add(what, std::move(step));
}

bool DialogScript::Matches(const ModalDialog& dialog) const {
  if (id_ != 0) {
    // A nonzero id decides alone and the title is ignored. The resource id goes before the plain
    // id, the same choice TakeAnswerFor makes for the number in its message, so that number can be
    // used in an answer.
    const Int32 dialogId = dialog.GetResourceId() != 0 ? dialog.GetResourceId() : dialog.GetId();
    return dialogId == id_;
  }
  const std::string title = dialog.GetTitle();
  // The title is compared as a prefix: "Wall" matches a dialog titled "Wall Settings", but not the
  // other way round. An empty prefix would match every dialog, hence the first test.
  return !title_.empty() && title.compare(0, title_.size(), title_) == 0;
}

std::string DialogScript::Describe() const {
  return id_ != 0 ? "dialog " + std::to_string(id_) : "dialog \"" + title_ + "\"";
}

void DialogScript::Play(ModalDialog& dialog) const {
  for (size_t i = 0; i < steps_.size(); ++i) {
    // Steps are counted from 1 in messages, so the first step of a script that accepts reads "step
    // 1 (accept): ".
    const std::string where = "DG: answer for " + dialog.Describe() + ", step " + std::to_string(i + 1) + " (" +
                              steps_[i].what + "): ";
    // Steps left over after a close are an error, not skipped. FailStep throws, so the loop ends
    // here.
    if (dialog.IsClosed()) ScriptedUser::FailStep(where + "the dialog closed at an earlier step");
    // A dialog this step opened whose answer failed fails this step too, also when
    // the code that opened it caught the error and went on.
    const size_t failedBefore = ScriptedUser::GetFailedSteps().size();
    try {
      steps_[i].run(dialog);
    } catch (const UnansweredDialog&) {
      // Rethrown without the step prefix and without an entry in the failed steps: TakeAnswerFor
      // has already put the message in the unanswered list.
      throw;  // a nested dialog names itself
    } catch (const ScriptError& e) {
      // With nested dialogs each level adds its own entry: the inner step is recorded first, then
      // the outer step with the inner message behind its own prefix.
      ScriptedUser::FailStep(where + e.what());
    }
    // Reached when the step itself returned normally. The entry at failedBefore is the first
    // failure added during this step, thus the innermost one: with 2 entries before and 4 after,
    // entry 2 is quoted.
    if (ScriptedUser::GetFailedSteps().size() > failedBefore)
      ScriptedUser::FailStep(where + "a dialog it opened failed: " + ScriptedUser::GetFailedSteps()[failedBefore]);
  }
}

std::list<DialogScript>& ScriptedUser::Queue() {
  // A list keeps its elements in place, so the reference returned by Answer stays usable while
  // other answers are queued or taken. It ends when its own script is taken or Reset runs.
  static std::list<DialogScript> queue;
  return queue;
}

DialogScript& ScriptedUser::Answer(const std::string& title) {
  // Matches refuses an empty title, so such an answer could not be used by any dialog; it is
  // rejected while the caller is still on the stack.
  if (title.empty()) throw std::invalid_argument("DG::ScriptedUser::Answer: empty dialog title");
  // Id 0 tells Matches and Describe to go by the title.
  Queue().emplace_back(title, 0);
  return Queue().back();
}

DialogScript& ScriptedUser::Answer(Int32 dialogId) {
  // Id 0 means matching by title, and the title is empty here, so the script would stay in the
  // queue unused.
  if (dialogId == 0) throw std::invalid_argument("DG::ScriptedUser::Answer: dialog id 0");
  Queue().emplace_back("", dialogId);
  return Queue().back();
}

std::vector<std::string>& ScriptedUser::Unanswered() {
  static std::vector<std::string> unanswered;
  return unanswered;
}

std::vector<std::string>& ScriptedUser::FailedSteps() {
  static std::vector<std::string> failed;
  return failed;
}

void ScriptedUser::Reset() {
  Queue().clear();
  Unanswered().clear();
  FailedSteps().clear();
}

const std::vector<std::string>& ScriptedUser::GetUnanswered() { return Unanswered(); }

const std::vector<std::string>& ScriptedUser::GetFailedSteps() { return FailedSteps(); }

void ScriptedUser::FailStep(const std::string& message) {
  // Recorded before the throw, because code between the nested dialog and the outer script may
  // swallow the exception. Play compares the length of this list to notice that.
  FailedSteps().push_back(message);
  throw ScriptError(message);
}

size_t ScriptedUser::GetPendingCount() { return Queue().size(); }

std::vector<std::string> ScriptedUser::GetPending() {
  std::vector<std::string> pending;
  for (const DialogScript& script : Queue()) pending.push_back(script.Describe());
  return pending;
}

DialogScript ScriptedUser::TakeAnswerFor(const ModalDialog& dialog) {
  auto& queue = Queue();
  // The search runs from the oldest answer, so two answers for the same dialog serve its first and
  // second opening in the order they were queued.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->Matches(dialog)) {
      // The script is moved out before erase destroys the element. Each answer is thereby used
      // once, and a dialog opened while it plays cannot take it again.
      DialogScript script = std::move(*it);
      queue.erase(it);
      return script;
    }
  }
  std::string message = "DG: " + dialog.Describe() + " (id " +
                        std::to_string(dialog.GetResourceId() != 0 ? dialog.GetResourceId() : dialog.GetId()) +
                        ") was opened but the scripted user has no answer for it";
  if (queue.empty()) {
    message += "; no answers are queued";
  } else {
    message += "; queued answers:";
    for (const DialogScript& script : queue) message += " " + script.Describe() + ";";
    // Drops the semicolon the loop left after the last entry.
    message.pop_back();
  }
  Unanswered().push_back(message);
  throw UnansweredDialog(message);
}

}  // namespace DG
