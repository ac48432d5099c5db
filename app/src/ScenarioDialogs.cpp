// Scenario actions on dialogs and palettes. A modal dialog is answered ahead: a
// `dialog` line queues one answer for the scripted user, played when the dialog opens.
// A palette is acted on now: a `palette` line plays its steps on the open palette.
// Both take the same steps:
//   click <item> | check <item> on|off | set <item> <number> | text <item> <text> |
//   select <item> <index> | dblclick <item> <index> | idle | accept | cancel | close
// where <item> is an item id, or tabcontrol/tabindex/item for an item on a tab page.
#include <cstdlib>

#include "DG/Dialog.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ScenarioContext.hpp"

namespace spapp {

namespace {

struct Step {
  std::string verb;
  DG::ItemRef item{0};
  double value = 0.0;
  std::string text;
};

DG::ItemRef ItemOf(const std::string& word) {
  std::vector<Int32> parts;
  size_t from = 0;
  while (true) {
    const size_t slash = word.find('/', from);
    parts.push_back(Integer(word.substr(from, slash - from), "item id"));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  for (Int32 p : parts)
    if (p < 0 || p > 32767) throw ScenarioFault("item \"" + word + "\" is out of range");
  if (parts.size() == 1) return DG::ItemRef(short(parts[0]));
  if (parts.size() == 3) return DG::ItemRef::OnPage(short(parts[0]), short(parts[1]), short(parts[2]));
  throw ScenarioFault("item \"" + word + "\" is neither <id> nor <tabcontrol>/<tabindex>/<id>");
}

std::vector<Step> Steps(const ScenarioLine& line, size_t from) {
  std::vector<Step> steps;
  const auto& a = line.args;
  size_t i = from;
  auto next = [&](const char* what) -> const std::string& {
    if (i >= a.size()) throw ScenarioFault(std::string("missing ") + what + " after \"" + a[i - 1] + "\"");
    return a[i++];
  };
  while (i < a.size()) {
    Step s;
    s.verb = a[i++];
    if (s.verb == "click") {
      s.item = ItemOf(next("item"));
    } else if (s.verb == "check") {
      s.item = ItemOf(next("item"));
      const std::string& state = next("on or off");
      if (state != "on" && state != "off") throw ScenarioFault("check takes on or off, not \"" + state + "\"");
      s.value = state == "on" ? 1.0 : 0.0;
    } else if (s.verb == "set") {
      s.item = ItemOf(next("item"));
      s.value = Number(next("value"), "value");
    } else if (s.verb == "text") {
      s.item = ItemOf(next("item"));
      s.text = next("text");
    } else if (s.verb == "select" || s.verb == "dblclick") {
      s.item = ItemOf(next("item"));
      s.value = Integer(next("index"), "index");
    } else if (s.verb != "idle" && s.verb != "accept" && s.verb != "cancel" && s.verb != "close") {
      throw ScenarioFault("unknown step \"" + s.verb + "\"");
    }
    steps.push_back(s);
  }
  if (steps.empty()) throw ScenarioFault("no steps given");
  return steps;
}

void QueueDialogAnswer(const ScenarioLine& line) {
  NeedArgs(line, 2, true);
  const std::string& who = line.args[0];
  const bool byId = !who.empty() && who.find_first_not_of("0123456789") == std::string::npos;
  DG::DialogScript& answer =
      byId ? DG::ScriptedUser::Answer(Integer(who, "dialog id")) : DG::ScriptedUser::Answer(who);
  for (const Step& s : Steps(line, 1)) {
    if (s.verb == "click") answer.Click(s.item);
    else if (s.verb == "check") answer.Check(s.item, s.value != 0.0);
    else if (s.verb == "set") answer.SetValue(s.item, s.value);
    else if (s.verb == "text") answer.SetText(s.item, s.text);
    else if (s.verb == "select") answer.SelectItem(s.item, Int32(s.value));
    else if (s.verb == "dblclick") answer.DoubleClick(s.item, Int32(s.value));
    else if (s.verb == "idle") answer.Idle();
    else if (s.verb == "accept") answer.Accept();
    else if (s.verb == "cancel") answer.Cancel();
    else throw ScenarioFault("a dialog answer closes with accept or cancel, not \"close\"");
  }
}

DG::Palette& FindPalette(const std::string& who) {
  if (DG::Palette* p = DG::Palette::Find(who)) return *p;
  for (DG::Palette* p : DG::Palette::GetOpenPalettes())
    if (p->GetTitle().compare(0, who.size(), who) == 0) return *p;
  throw ScenarioFault("no open palette \"" + who + "\"");
}

// Answers the palette's title, read before the steps (a "close" step ends it).
std::string ActOnPalette(const ScenarioLine& line) {
  NeedArgs(line, 2, true);
  DG::Palette& palette = FindPalette(line.args[0]);
  std::string title = palette.GetTitle();
  for (const Step& s : Steps(line, 1)) {
    if (s.verb == "click") DG::User::Click(palette, s.item);
    else if (s.verb == "check") DG::User::Check(palette, s.item, s.value != 0.0);
    else if (s.verb == "set") DG::User::SetValue(palette, s.item, s.value);
    else if (s.verb == "text") DG::User::SetText(palette, s.item, s.text);
    else if (s.verb == "select") DG::User::SelectItem(palette, s.item, Int32(s.value));
    else if (s.verb == "dblclick") DG::User::DoubleClick(palette, s.item, Int32(s.value));
    else if (s.verb == "idle") DG::User::Idle(palette);
    else if (s.verb == "close") DG::User::RequestClose(palette, false);
    else throw ScenarioFault("a palette closes with close, not \"" + s.verb + "\"");
  }
  return title;
}

// The steps as the line gave them, for the run's log.
std::string StepsText(const ScenarioLine& line) {
  std::string text;
  for (size_t i = 1; i < line.args.size(); ++i) text += (i > 1 ? " " : "") + line.args[i];
  return text;
}

}  // namespace

bool RunDialogAction(ScenarioContext& ctx, const ScenarioLine& line) {
  if (line.verb == "dialog") {
    KnownOptions(line, {});
    QueueDialogAnswer(line);
    ctx.log->push_back("dialog " + line.args[0] + " will be answered: " + StepsText(line));
  } else if (line.verb == "palette") {
    KnownOptions(line, {});
    const std::string title = ActOnPalette(line);
    ctx.log->push_back("palette \"" + title + "\": " + StepsText(line));
  } else {
    return false;
  }
  return true;
}

}  // namespace spapp
