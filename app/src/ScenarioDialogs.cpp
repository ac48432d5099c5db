// Scenario actions on dialogs and palettes. A modal dialog is answered ahead: a
// `dialog` line queues one answer for the scripted user, played when the dialog opens.
// A palette is acted on now: a `palette` line plays its steps on the open palette.
// Both take the same steps:
//   click <item> | check <item> on|off | set <item> <number> | text <item> <text> |
//   select <item> <index> | choose <item> <text> | dblclick <item> <index> | idle |
//   accept | cancel | close | hold shift on|off (Shift held down, or let go, for the
//   steps that follow) | drag <item> <row> <row> [column] (a list row grabbed in the
//   column, 1 unless given)
// where <item> is an item id, tabcontrol/tabindex/item for an item on a tab page, or
// =<text> for the first item showing exactly that text (items made at run time have
// no id a scenario could know), searched through the panel and its tab pages, or
// =<row text>><text> for the item showing <text> in the row of the item showing
// <row text> (a run-time row's "Settings..." button).
// On a tree, `select <item> <row>[,<row>...]` makes those rows (from 1, as the tree
// lists them expanded) the selection. A palette also takes `dump <item> <file>`: the
// tree's rows appended to the file in the output folder, one line each: the depth,
// the text, the font style and whether the row is selected (the file's first dump
// heads it with a line naming these columns), a blank line after each dump. Both take
// `rows <item> <row>,<row>...` (exactly those rows of a multi-selection list
// selected, as the user's Ctrl-clicks leave them) and `save <item> <file>` (the
// item's text, as it shows then, written into a file of the output folder: beside
// it first, then renamed over it, so a failed write leaves no half file).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "DG/Dialog.hpp"
#include "DG/ScriptError.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/TabControl.hpp"
#include "DG/TreeView.hpp"
#include "DG/User.hpp"
#include "ScenarioContext.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace spapp {

namespace {

struct Step {
  std::string verb;
  DG::ItemRef item{0};
  std::string itemText;  // the item named by its text ("=<text>"), else empty
  double value = 0.0;
  std::string text;
  std::vector<Int32> rows;  // select: every index given
};

DG::ItemRef ItemOf(const std::string& word) {
  if (!word.empty() && word[0] == '=') return DG::ItemRef(0);  // by its text, found when played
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
    // Every step but the closing ones names its item first.
    if (s.verb != "idle" && s.verb != "accept" && s.verb != "cancel" && s.verb != "close" && i < a.size() &&
        !a[i].empty() && a[i][0] == '=') {
      s.itemText = a[i].substr(1);
      if (s.itemText.empty()) throw ScenarioFault("\"=\" names no item text");
    }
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
    } else if (s.verb == "select") {
      s.item = ItemOf(next("item"));
      const std::string& list = next("index");
      for (size_t from = 0;;) {
        const size_t comma = list.find(',', from);
        s.rows.push_back(Integer(list.substr(from, comma - from), "index"));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      s.value = s.rows.front();
    } else if (s.verb == "choose") {
      s.item = ItemOf(next("item"));
      s.text = next("entry text");
    } else if (s.verb == "dblclick") {
      s.item = ItemOf(next("item"));
      s.value = Integer(next("index"), "index");
    } else if (s.verb == "drag") {
      // drag <item> <row> <row> [column]: the column defaults to 1.
      s.item = ItemOf(next("item"));
      s.rows.push_back(Integer(next("row"), "row"));
      s.rows.push_back(Integer(next("row"), "row"));
      s.value = 1;
      if (i < a.size() && !a[i].empty() && a[i].find_first_not_of("0123456789") == std::string::npos)
        s.value = Integer(a[i++], "column");
    } else if (s.verb == "dump" || s.verb == "save") {
      s.item = ItemOf(next("item"));
      s.text = next("file");
      if (s.text.find('/') != std::string::npos || s.text.find('\\') != std::string::npos || s.text.empty() ||
          s.text[0] == '.')
        throw ScenarioFault(s.verb + " writes a plain file name in the output folder, not \"" + s.text + "\"");
    } else if (s.verb == "rows") {
      s.item = ItemOf(next("item"));
      const std::string& list = next("rows");
      for (size_t from = 0;;) {
        const size_t comma = list.find(',', from);
        const Int32 row = Integer(list.substr(from, comma - from), "row");
        if (row < 1 || row > 32767) throw ScenarioFault("row \"" + std::to_string(row) + "\" is out of range (1 to 32767)");
        s.rows.push_back(row);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    } else if (s.verb == "hold") {
      const std::string& key = next("key");
      if (key != "shift") throw ScenarioFault("a step holds shift, not \"" + key + "\"");
      const std::string& state = next("on or off");
      if (state != "on" && state != "off") throw ScenarioFault("hold takes on or off, not \"" + state + "\"");
      s.value = state == "on" ? 1.0 : 0.0;
    } else if (s.verb != "idle" && s.verb != "accept" && s.verb != "cancel" && s.verb != "close") {
      throw ScenarioFault("unknown step \"" + s.verb + "\"");
    }
    steps.push_back(s);
  }
  if (steps.empty()) throw ScenarioFault("no steps given");
  return steps;
}

// The panel holding the first item whose text is exactly `text`: the panel itself,
// then its tab controls' pages in tab order, depth first; null when none shows it.
DG::Panel* FindItemByText(DG::Panel& panel, const std::string& text, short& id) {
  for (DG::Item* item : panel.GetItems()) {
    if (item->GetText() == text) {
      id = item->GetId();
      return &panel;
    }
  }
  for (DG::Item* item : panel.GetItems()) {
    auto* tab = dynamic_cast<DG::TabControl*>(item);
    if (tab == nullptr) continue;
    for (short k = 1; k <= tab->GetItemCount(); ++k)
      if (DG::TabPage* page = tab->GetTabPage(k))
        if (DG::Panel* found = FindItemByText(*page, text, id)) return found;
  }
  return nullptr;
}

// "=<row>><text>": the item showing `text` in the row of the item showing `row`
// (a page's run-time rows repeat their buttons' texts, "Settings..." in every row):
// the first such item after the row's item on its panel, in the order the page made
// them (their ids), before the next item of the row item's kind, which starts the
// next row. A text any item shows whole is that item, '>' or not.
DG::Panel* FindNamedItem(DG::Panel& panel, const std::string& name, short& id) {
  if (DG::Panel* found = FindItemByText(panel, name, id)) return found;
  const std::size_t mark = name.find('>');
  if (mark == std::string::npos) throw ScenarioFault("no item shows the text \"" + name + "\"");
  const std::string row = name.substr(0, mark);
  const std::string text = name.substr(mark + 1);
  short rowId = 0;
  DG::Panel* holder = row.empty() ? nullptr : FindItemByText(panel, row, rowId);
  if (holder == nullptr) throw ScenarioFault("no item shows the row's text \"" + row + "\"");
  const DG::Item* head = holder->GetItem(rowId);
  for (DG::Item* item : holder->GetItems()) {
    if (item->GetId() <= rowId) continue;
    if (typeid(*item) == typeid(*head)) break;
    if (item->GetText() == text) {
      id = item->GetId();
      return holder;
    }
  }
  throw ScenarioFault("no item shows the text \"" + text + "\" in the row of \"" + row + "\"");
}

bool IsTree(DG::Panel& panel, const DG::ItemRef& ref);

// The item a reference names, shown or not, enabled or not (its text is read, not
// acted on); null when there is none.
DG::Item* ItemAt(DG::Panel& panel, const DG::ItemRef& ref) {
  if (ref.tabControl == 0) return panel.GetItem(ref.item);
  auto* tab = dynamic_cast<DG::TabControl*>(panel.GetItem(ref.tabControl));
  DG::TabPage* page = tab != nullptr ? tab->GetTabPage(ref.tabIndex) : nullptr;
  return page != nullptr ? page->GetItem(ref.item) : nullptr;
}

// `save`: the item's text into the file, written beside it and renamed over it.
void SaveItemText(DG::Panel& panel, const DG::ItemRef& ref, const std::string& path) {
  const DG::Item* item = ItemAt(panel, ref);
  if (item == nullptr) throw DG::ScriptError("save: no item " + ref.Describe());
  const std::string beside = path + ".writing";
  {
    std::ofstream out(beside, std::ios::binary | std::ios::trunc);
    out << item->GetText();
    if (!out.flush()) throw DG::ScriptError("save: cannot write \"" + beside + "\"");
  }
  std::error_code ec;
  std::filesystem::rename(beside, path, ec);
  if (ec) {
    std::filesystem::remove(beside, ec);
    throw DG::ScriptError("save: cannot replace \"" + path + "\"");
  }
}

std::vector<short> Rows(const Step& s) { return std::vector<short>(s.rows.begin(), s.rows.end()); }

// One step on an item of the panel (a dialog or a palette).
void PlayItemStep(DG::Panel& panel, const Step& step) {
  DG::Panel* target = &panel;
  DG::ItemRef ref = step.item;
  if (!step.itemText.empty()) {
    short id = 0;
    target = FindNamedItem(panel, step.itemText, id);
    ref = DG::ItemRef(id);
  }
  const Step& s = step;
  if (s.verb == "click") DG::User::Click(*target, ref);
  else if (s.verb == "check") DG::User::Check(*target, ref, s.value != 0.0);
  else if (s.verb == "set") DG::User::SetValue(*target, ref, s.value);
  else if (s.verb == "text") DG::User::SetText(*target, ref, s.text);
  else if (s.verb == "choose") DG::User::SelectText(*target, ref, s.text);
  else if (s.verb == "select" && (s.rows.size() > 1 || IsTree(*target, ref)))
    DG::User::SelectTreeRows(*target, ref, s.rows);
  else if (s.verb == "select") DG::User::SelectItem(*target, ref, Int32(s.value));
  else if (s.verb == "dblclick") DG::User::DoubleClick(*target, ref, Int32(s.value));
}

bool IsItemStep(const Step& s) {
  return s.verb == "click" || s.verb == "check" || s.verb == "set" || s.verb == "text" || s.verb == "choose" ||
         s.verb == "select" || s.verb == "dblclick";
}

void QueueDialogAnswer(const ScenarioLine& line, const std::string& outputDir) {
  NeedArgs(line, 2, true);
  const std::string& who = line.args[0];
  const bool byId = !who.empty() && who.find_first_not_of("0123456789") == std::string::npos;
  DG::DialogScript& answer =
      byId ? DG::ScriptedUser::Answer(Integer(who, "dialog id")) : DG::ScriptedUser::Answer(who);
  for (const Step& s : Steps(line, 1)) {
    if (s.verb == "select" && s.rows.size() > 1) throw ScenarioFault("a dialog answer selects one index");
    else if (s.verb == "dump") throw ScenarioFault("a dialog answer cannot dump");
    else if (s.verb == "rows") answer.SelectRows(s.item, Rows(s));
    else if (s.verb == "save")
      answer.Do("save " + s.item.Describe() + " " + s.text,
                [ref = s.item, path = outputDir + "/" + s.text](DG::ModalDialog& d) { SaveItemText(d, ref, path); });
    else if (!s.itemText.empty() || s.verb == "choose")
      answer.Do(s.verb + " " + (s.itemText.empty() ? s.item.Describe() : "\"=" + s.itemText + "\""),
                [s](DG::ModalDialog& d) { PlayItemStep(d, s); });
    else if (s.verb == "click") answer.Click(s.item);
    else if (s.verb == "check") answer.Check(s.item, s.value != 0.0);
    else if (s.verb == "set") answer.SetValue(s.item, s.value);
    else if (s.verb == "text") answer.SetText(s.item, s.text);
    else if (s.verb == "select") answer.SelectItem(s.item, Int32(s.value));
    else if (s.verb == "dblclick") answer.DoubleClick(s.item, Int32(s.value));
    else if (s.verb == "drag")
      answer.DragListRow(s.item, short(s.rows[0]), short(s.rows[1]), short(s.value));
    else if (s.verb == "idle") answer.Idle();
    else if (s.verb == "hold")
      answer.Do(s.value != 0.0 ? "hold shift on" : "hold shift off", [down = s.value != 0.0](DG::ModalDialog&) {
        SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, down);
      });
    else if (s.verb == "accept") answer.Accept();
    else if (s.verb == "cancel") answer.Cancel();
    else throw ScenarioFault("a dialog answer closes with accept or cancel, not \"close\"");
  }
}

bool IsTree(DG::Panel& panel, const DG::ItemRef& ref) {
  if (ref.tabControl == 0) return dynamic_cast<DG::TreeView*>(panel.GetItem(ref.item)) != nullptr;
  auto* tab = dynamic_cast<DG::TabControl*>(panel.GetItem(ref.tabControl));
  DG::TabPage* page = tab != nullptr ? tab->GetTabPage(ref.tabIndex) : nullptr;
  return page != nullptr && dynamic_cast<DG::TreeView*>(page->GetItem(ref.item)) != nullptr;
}

DG::Palette& FindPalette(const std::string& who) {
  if (DG::Palette* p = DG::Palette::Find(who)) return *p;
  for (DG::Palette* p : DG::Palette::GetOpenPalettes())
    if (p->GetTitle().compare(0, who.size(), who) == 0) return *p;
  throw ScenarioFault("no open palette \"" + who + "\"");
}

// The columns of a tree dump, the file's first line.
constexpr const char* kTreeDumpHeader = "depth\ttext\tfont style\tselected\n";

// The tree's rows appended to the file (which the run's first dump into it replaces,
// starting it with the columns' header).
void DumpTree(DG::Palette& palette, const DG::ItemRef& ref, const std::string& path, std::set<std::string>& dumped) {
  const DG::TreeView* tree = nullptr;
  if (ref.tabControl == 0) {
    tree = dynamic_cast<const DG::TreeView*>(palette.GetItem(ref.item));
  } else if (auto* tab = dynamic_cast<DG::TabControl*>(palette.GetItem(ref.tabControl))) {
    if (DG::TabPage* page = tab->GetTabPage(ref.tabIndex)) tree = dynamic_cast<const DG::TreeView*>(page->GetItem(ref.item));
  }
  if (tree == nullptr) throw ScenarioFault("dump needs a tree view");
  const bool first = dumped.insert(path).second;
  std::ofstream out(path, first ? std::ios::trunc : std::ios::app);
  if (first) out << kTreeDumpHeader;
  for (const DG::TreeView::Row& row : tree->GetRows())
    out << row.depth << '\t' << tree->GetItemText(row.node) << '\t' << tree->GetItemFontStyle(row.node) << '\t'
        << (tree->IsItemSelected(row.node) ? "selected" : "-") << '\n';
  out << '\n';
  if (!out) throw ScenarioFault("cannot write \"" + path + "\"");
}

// Answers the palette's title, read before the steps (a "close" step ends it).
std::string ActOnPalette(const ScenarioLine& line, const std::string& outputDir, std::set<std::string>& dumped) {
  NeedArgs(line, 2, true);
  DG::Palette& palette = FindPalette(line.args[0]);
  std::string title = palette.GetTitle();
  for (const Step& s : Steps(line, 1)) {
    if (IsItemStep(s)) PlayItemStep(palette, s);
    else if (s.verb == "drag")
      DG::User::DragListRow(palette, s.item, short(s.rows[0]), short(s.rows[1]), short(s.value));
    else if (s.verb == "idle") DG::User::Idle(palette);
    else if (s.verb == "dump") DumpTree(palette, s.item, outputDir + "/" + s.text, dumped);
    else if (s.verb == "rows") DG::User::SelectRows(palette, s.item, Rows(s));
    else if (s.verb == "save") SaveItemText(palette, s.item, outputDir + "/" + s.text);
    else if (s.verb == "close") DG::User::RequestClose(palette, false);
    else if (s.verb == "hold") SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, s.value != 0.0);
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
    QueueDialogAnswer(line, ctx.options.outputDir);
    ctx.log->push_back("dialog " + line.args[0] + " will be answered: " + StepsText(line));
  } else if (line.verb == "palette") {
    KnownOptions(line, {});
    const std::string title = ActOnPalette(line, ctx.options.outputDir, ctx.dumped);
    ctx.log->push_back("palette \"" + title + "\": " + StepsText(line));
  } else {
    return false;
  }
  return true;
}

}  // namespace spapp
