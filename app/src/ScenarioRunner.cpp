// The scenario loop and the actions that are not drawing or dialogs: selection, undo,
// the add-on, project events, clicks, message-box answers, files, pictures and
// expectations.
#include "SpApp/ScenarioRunner.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "DG/Dialog.hpp"
#include "DG/Item.hpp"
#include "DG/ScriptError.hpp"
#include "DG/ScriptedUser.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "SavedPlanks.hpp"
#include "ScenarioContext.hpp"
#include "SpApp/AddOnCommands.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/UnansweredPrompt.hpp"

namespace spapp {

// --- helpers ---------------------------------------------------------------------

namespace {
// "addon-command <name> [optional] [silent] key=value...": calls the add-on command
// whose four-character code is the name, as the host, with every key=value as a text
// parameter (in key order). "optional": a command no add-on registered is logged and
// skipped instead of failing the line; "silent": the command runs without dialogs.
void AddOnCommandStep(ScenarioContext& ctx, const ScenarioLine& line) {
  NeedArgs(line, 1, true);
  bool optional = false, silent = false;
  for (size_t i = 1; i < line.args.size(); ++i) {
    if (line.args[i] == "optional" && !optional) {
      optional = true;
    } else if (line.args[i] == "silent" && !silent) {
      silent = true;
    } else {
      throw ScenarioFault("unknown word \"" + line.args[i] + "\" (optional, silent)");
    }
  }
  std::vector<std::pair<std::string, std::string>> params(line.options.begin(), line.options.end());
  const Status st = CallAddOnCommand(ctx.host, line.args[0], params, optional, silent, *ctx.log);
  if (!st.ok) throw ScenarioFault(st.error);
}
}  // namespace

double Number(const std::string& word, const char* what) {
  const char* begin = word.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (word.empty() || end != begin + word.size() || errno == ERANGE || !std::isfinite(value))
    throw ScenarioFault(std::string(what) + " \"" + word + "\" is not a number");
  if (std::fabs(value) > kLargestNumber)
    throw ScenarioFault(std::string(what) + " \"" + word + "\" is out of range (at most " +
                        std::to_string(Int64(kLargestNumber)) + " either way)");
  return value;
}

Int16 StoryNumber(const std::string& word) {
  const Int32 value = Integer(word, "story");
  if (value < INT16_MIN || value > INT16_MAX)
    throw ScenarioFault("story \"" + word + "\" is out of range (" + std::to_string(INT16_MIN) + " to " +
                        std::to_string(INT16_MAX) + ")");
  return Int16(value);
}

Int32 Integer(const std::string& word, const char* what) {
  const char* begin = word.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 0);  // 0x... allowed for event codes
  if (word.empty() || end != begin + word.size() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    throw ScenarioFault(std::string(what) + " \"" + word + "\" is not a whole number");
  return Int32(value);
}

double OptionNumber(const ScenarioLine& line, const char* key, double fallback) {
  auto it = line.options.find(key);
  return it == line.options.end() ? fallback : Number(it->second, key);
}

std::string Option(const ScenarioLine& line, const char* key, const std::string& fallback) {
  auto it = line.options.find(key);
  return it == line.options.end() ? fallback : it->second;
}

// A picture's box "x0,y0,x1,y1" (model units), x0 < x1 and y0 < y1.
API_Box PictureBox(const std::string& text) {
  std::vector<double> v;
  std::size_t at = 0;
  while (v.size() < 5) {
    const std::size_t comma = text.find(',', at);
    v.push_back(Number(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), "box"));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (v.size() != 4 || !(v[0] < v[2]) || !(v[1] < v[3]))
    throw ScenarioFault("box \"" + text + "\" is not x0,y0,x1,y1 with x0 < x1 and y0 < y1");
  return API_Box{v[0], v[1], v[2], v[3]};
}

void NeedArgs(const ScenarioLine& line, size_t n, bool atLeast) {
  if (line.args.size() == n || (atLeast && line.args.size() > n)) return;
  throw ScenarioFault("needs " + std::string(atLeast ? "at least " : "") + std::to_string(n) + " word" +
                      (n == 1 ? "" : "s") + ", got " + std::to_string(line.args.size()));
}

void KnownOptions(const ScenarioLine& line, const std::vector<const char*>& keys) {
  for (const auto& [key, value] : line.options) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) throw ScenarioFault("unknown option \"" + key + "\"");
  }
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    UInt32 cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      len = 3;
    }
    out += char16_t(cp);
    i += len;
  }
  return out;
}

std::vector<API_Coord> Points(const ScenarioLine& line, size_t from, size_t min) {
  const size_t words = line.args.size() - std::min(from, line.args.size());
  if (words % 2 != 0) throw ScenarioFault("coordinates come in x y pairs");
  std::vector<API_Coord> out;
  for (size_t i = from; i + 1 < line.args.size(); i += 2)
    out.push_back({Number(line.args[i], "x"), Number(line.args[i + 1], "y")});
  if (out.size() < min) throw ScenarioFault("needs at least " + std::to_string(min) + " points");
  return out;
}

API_Guid Named(const ScenarioContext& ctx, const std::string& name) {
  if (!name.empty() && name[0] == '@') {
    const std::size_t comma = name.find(',');
    if (comma == std::string::npos) throw ScenarioFault("a point name is \"@x,y\" or \"@x,y,z\", not \"" + name + "\"");
    const std::size_t second = name.find(',', comma + 1);
    const API_Coord point{
        Number(name.substr(1, comma - 1), "x"),
        Number(name.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1), "y")};
    if (second == std::string::npos) return PickedAt(ctx, point);
    const double z = Number(name.substr(second + 1), "z");
    return PickedAt(ctx, point, &z);
  }
  auto it = ctx.names.find(name);
  if (it == ctx.names.end()) throw ScenarioFault("no element is named \"" + name + "\"");
  return it->second;
}

API_Guid PickedAt(const ScenarioContext& ctx, const API_Coord& point, const double* z) {
  const SpHost::Element* e = z != nullptr ? SpHost::ElementAtModelPoint(ctx.host.Db(), ctx.story, point, *z)
                                          : SpHost::ElementAtPlanPoint(ctx.host.Db(), ctx.story, point);
  if (e == nullptr)
    throw ScenarioFault("nothing on story " + std::to_string(ctx.story) + " at " + std::to_string(point.x) + ", " +
                        std::to_string(point.y) + (z != nullptr ? ", " + std::to_string(*z) : std::string()));
  return e->rec.header().guid;
}

void Remember(ScenarioContext& ctx, const ScenarioLine& line, const API_Guid& guid) {
  auto it = line.options.find("as");
  if (it != line.options.end()) ctx.names[it->second] = guid;
}

namespace {

// Links followed before a path counts as unresolvable (a loop).
constexpr int kMaxLinkHops = 40;

// The path with every symbolic link of its existing part followed, the last one
// too when it leads to a file that does not exist yet (a write would create it there).
std::filesystem::path Resolved(const std::filesystem::path& path, std::error_code& ec) {
  std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
  std::error_code missing;  // a path that does not exist is no link
  for (int hop = 0; !ec && std::filesystem::is_symlink(std::filesystem::symlink_status(real, missing)); ++hop) {
    if (hop == kMaxLinkHops) {
      ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      break;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(real, ec);
    if (!ec) real = std::filesystem::weakly_canonical(real.parent_path() / target, ec);
  }
  return real;
}

}  // namespace

std::string ScenarioPath(const std::string& base, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "path \"" + name + "\" " + why;
    return std::string();
  };
  if (name.empty()) return fail("is empty");
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return fail("must be relative");
  for (const auto& part : std::filesystem::path(name))
    if (part == "..") return fail("must not climb out with \"..\"");
  const std::filesystem::path folder(base.empty() ? "." : base);
  const std::filesystem::path path = (folder / name).lexically_normal();
  // Symbolic links inside the folder must not lead out of it either: the path, with
  // every link of its existing part followed, must still lie in the folder.
  // Both are resolved from their absolute form: a relative path none of whose parts
  // exists yet (a new file in the current folder) would stay relative when resolved
  // and never seem to lie in the folder.
  std::error_code ec;
  const std::filesystem::path absFolder = std::filesystem::absolute(folder, ec);
  const std::filesystem::path absPath = ec ? std::filesystem::path() : std::filesystem::absolute(path, ec);
  const std::filesystem::path realFolder = ec ? std::filesystem::path() : Resolved(absFolder, ec);
  const std::filesystem::path realPath = ec ? std::filesystem::path() : Resolved(absPath, ec);
  if (ec) return fail("cannot be resolved: " + ec.message());
  const auto rel = realPath.lexically_relative(realFolder);
  if (rel.empty() || *rel.begin() == "..") return fail("leads out of its folder through a symbolic link");
  return path.string();
}

std::string PathIn(const std::string& base, const std::string& name) {
  std::string error;
  std::string path = ScenarioPath(base, name, &error);
  if (path.empty()) throw ScenarioFault(error);
  return path;
}

void NeedFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw ScenarioFault("cannot write \"" + path + "\": the folder \"" + folder.string() + "\" is missing");
}

namespace {

// The text into a file of the output folder, after the file's own text with `add`
// (a file not there yet starts empty): written beside it, then renamed over it.
void WriteBesideAndRename(const std::string& path, const std::string& text, bool add) {
  std::string before;
  if (add) {
    std::ifstream in(path, std::ios::binary);
    if (in) before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string beside = path + ".writing";
  {
    std::ofstream out(beside, std::ios::binary | std::ios::trunc);
    out << before << text;
    if (!out.flush()) throw ScenarioFault("cannot write \"" + beside + "\"");
  }
  std::error_code ec;
  std::filesystem::rename(beside, path, ec);
  if (ec) throw ScenarioFault("cannot replace \"" + path + "\": " + ec.message());
}

// "planks <file> [add] [<name> ...] [story=<n>] [head=length|sizes|extent]
// [label=<text>]": the host's own reading of the add-on's timber planks, from the
// model's elements, parameters and data blocks (SavedPlanks.hpp): the named planks
// in the order named, or every timber plank of the story (the current one unless
// given) in the model's order.
void Planks(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"story", "head", "label"});
  NeedArgs(line, 1, true);
  const std::string path = PathIn(ctx.options.outputDir, line.args[0]);
  NeedFolderOf(path);
  const bool add = line.args.size() > 1 && line.args[1] == "add";
  const SpHost::Model& db = ctx.host.Db();
  const Int32 part = saved::TimberPlankPart(db);
  if (part == 0) throw ScenarioFault("the library has no timber plank part");
  const auto timber = [&](const SpHost::Element& e) {
    return !e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part;
  };
  std::vector<const SpHost::Element*> planks;
  if (line.args.size() > (add ? 2u : 1u)) {
    if (line.options.count("story")) throw ScenarioFault("story= is for all the story's planks, not named ones");
    for (std::size_t k = add ? 2 : 1; k < line.args.size(); ++k) {
      const SpHost::Element* e = db.Find(Named(ctx, line.args[k]));
      if (e == nullptr || !timber(*e)) throw ScenarioFault("\"" + line.args[k] + "\" is no timber plank");
      planks.push_back(e);
    }
  } else {
    const Int16 story = line.options.count("story") ? StoryNumber(Option(line, "story", "")) : ctx.story;
    for (const SpHost::Element& e : db.Elements())
      if (timber(e) && e.rec.header().floorInd == story) planks.push_back(&e);
  }
  const std::string headWord = Option(line, "head", "");
  const saved::PlankHead head = headWord.empty()          ? saved::PlankHead::kNone
                                : headWord == "length"    ? saved::PlankHead::kLength
                                : headWord == "sizes"     ? saved::PlankHead::kSizes
                                : headWord == "extent"    ? saved::PlankHead::kExtent
                                                          : throw ScenarioFault("head= takes length, sizes or extent, not \"" + headWord + "\"");
  if ((head == saved::PlankHead::kSizes || head == saved::PlankHead::kExtent) && !line.options.count("label"))
    throw ScenarioFault("head=" + headWord + " needs label=");
  std::string text;
  if (const Status st = saved::PlanksText(db, planks, head, Option(line, "label", ""), text); !st.ok)
    throw ScenarioFault(st.error);
  WriteBesideAndRename(path, text, add);
  ctx.log->push_back("wrote " + std::to_string(planks.size()) + " timber plank(s) to " + path);
}

const std::map<std::string, Int32>& TypeWords() {
  static const std::map<std::string, Int32> types = {
      {"walls", HostElemType::Wall},         {"windows", HostElemType::Window},
      {"doors", HostElemType::Door},         {"slabs", HostElemType::Slab},
      {"roofs", HostElemType::Roof},         {"objects", HostElemType::Object},
      {"lines", HostElemType::Line},         {"arcs", HostElemType::Arc},
      {"polylines", HostElemType::PolyLine}, {"texts", HostElemType::Text},
      {"fills", HostElemType::Hatch},        {"columns", HostElemType::Column},
      {"beams", HostElemType::Beam},         {"elements", 0},
  };
  return types;
}

void Select(ScenarioContext& ctx, const ScenarioLine& line) {
  NeedArgs(line, 1, true);
  if (line.args[0] == "at")
    KnownOptions(line, {"next"});
  else
    KnownOptions(line, {});
  std::vector<API_Guid> guids;
  API_Guid clicked{};  // a click on the plan: the element clicked, at clickedAt
  API_Coord clickedAt{};
  // "select at ... add": the click made with Shift held adds its element to the selection.
  const bool add = line.args[0] == "at" && line.args.size() > 1 && line.args.back() == "add";
  if (add) guids = ctx.host.Db().selection;
  const std::size_t atArgs = line.args.size() - (add ? 1 : 0);
  if (line.args.size() == 1 && line.args[0] == "none") {
  } else if (line.args.size() == 1 && line.args[0] == "all") {
    // Select All takes the window's own elements: never a layout's or a section's.
    const API_Guid database = ctx.host.Db().CurrentElementDatabase();
    for (const SpHost::Element& e : ctx.host.Db().Elements())
      if (!e.deleted && e.database == database && e.rec.header().floorInd == ctx.story)
        guids.push_back(e.rec.header().guid);
  } else if (line.args[0] == "at") {
    // "select at x y [z] [next=n]": the click, then n more at the same place (or Tab),
    // each taking the next element down under the cursor.
    if (atArgs != 3 && atArgs != 4)
      throw ScenarioFault("\"select at\" needs x y [z] [add], got " + std::to_string(line.args.size() - 1) + " words");
    const bool inside3d = atArgs == 4;
    const API_Coord point{Number(line.args[1], "x"), Number(line.args[2], "y")};
    const double z = inside3d ? Number(line.args[3], "z") : 0;
    const Int32 next = line.options.count("next") != 0 ? Integer(line.options.at("next"), "next") : 0;
    if (next < 0) throw ScenarioFault("next \"" + line.options.at("next") + "\" is below 0");
    API_Guid picked{};
    if (next == 0) {
      picked = PickedAt(ctx, point, inside3d ? &z : nullptr);
    } else {
      const std::vector<const SpHost::Element*> hits =
          SpHost::ElementsAtPoint(ctx.host.Db(), ctx.story, point, inside3d ? &z : nullptr);
      if (hits.empty()) PickedAt(ctx, point, inside3d ? &z : nullptr);  // says what is missing
      // Cycling goes round: past the lowest element the topmost comes again.
      picked = hits[std::size_t(next) % hits.size()]->rec.header().guid;
    }
    // A Shift-click on a selected element would take it out: that is "deselect".
    if (add && std::find(guids.begin(), guids.end(), picked) != guids.end())
      throw ScenarioFault("the element at " + line.args[1] + " " + line.args[2] + " is selected already");
    guids.push_back(picked);
    if (!inside3d) {
      clicked = picked;
      clickedAt = point;
    }
  } else if (line.args[0] == "area") {
    // "select area x0 y0 x1 y1 [x0 y0 x1 y1 ...]": selection rectangles dragged one
    // after another (the later ones with Shift), each taking what lies wholly inside.
    if (line.args.size() < 5 || (line.args.size() - 1) % 4 != 0)
      throw ScenarioFault("an area is x0 y0 x1 y1, one or more of them");
    std::set<const SpHost::Element*> seen;
    for (std::size_t i = 1; i + 3 < line.args.size(); i += 4) {
      const double x0 = Number(line.args[i], "x"), y0 = Number(line.args[i + 1], "y");
      const double x1 = Number(line.args[i + 2], "x"), y1 = Number(line.args[i + 3], "y");
      const API_Box box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      for (const SpHost::Element* e : SpHost::ElementsInBox(ctx.host.Db(), ctx.story, box))
        if (seen.insert(e).second) guids.push_back(e->rec.header().guid);
    }
  } else if (line.args[0] == "part") {
    // "select part <name>": every object of the library part of that name on the
    // story, as the host's Find & Select finds them by their part.
    NeedArgs(line, 2);
    const SpHost::Model& db = ctx.host.Db();
    bool known = false;
    for (const API_Guid& g : db.ElementGuids(HostElemType::Object)) {
      const SpHost::Element* e = db.Find(g);
      const SpHost::LibPart* part = db.FindLibPart(e->rec.object().libInd);
      if (part == nullptr || GS::UniString(std::u16string(part->rec.docu_UName)).ToUtf8() != line.args[1]) continue;
      known = true;
      if (e->database == db.CurrentElementDatabase() && e->rec.header().floorInd == ctx.story) guids.push_back(g);
    }
    if (!known) throw ScenarioFault("no object of the library part \"" + line.args[1] + "\"");
  } else if (line.args[0] == "type") {
    // "select type <kind> [<kind> ...]": every element of the kinds on the story.
    NeedArgs(line, 2, true);
    for (std::size_t k = 1; k < line.args.size(); ++k) {
      auto it = TypeWords().find(line.args[k]);
      if (it == TypeWords().end()) throw ScenarioFault("unknown element kind \"" + line.args[k] + "\"");
      for (const API_Guid& g : ctx.host.Db().ElementGuids(it->second)) {
        const SpHost::Element* e = ctx.host.Db().Find(g);
        if (e->database == ctx.host.Db().CurrentElementDatabase() && e->rec.header().floorInd == ctx.story)
          guids.push_back(g);
      }
    }
  } else {
    for (const std::string& name : line.args) guids.push_back(Named(ctx, name));
  }
  if (!IsNullGuid(clicked))
    ctx.host.UserClickSelect(guids, clicked, clickedAt);
  else
    ctx.host.UserSelect(guids);
  ctx.log->push_back("selected " + std::to_string(guids.size()));
}

// "deselect <name> ...": Shift-clicks on selected elements take them out of the
// selection; the rest stays in its order. A name not selected is an error.
void Deselect(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {});
  NeedArgs(line, 1, true);
  std::vector<API_Guid> kept = ctx.host.Db().selection;
  for (const std::string& name : line.args) {
    const API_Guid guid = Named(ctx, name);
    const auto at = std::find(kept.begin(), kept.end(), guid);
    if (at == kept.end()) throw ScenarioFault("\"" + name + "\" is not selected");
    kept.erase(at);
  }
  ctx.host.UserSelect(kept);
  ctx.log->push_back("deselected " + std::to_string(line.args.size()) + ", selected " + std::to_string(kept.size()));
}

AddOnSession& Session(ScenarioContext& ctx) {
  if (!ctx.session || !ctx.session->Loaded()) throw ScenarioFault("no add-on is loaded");
  return *ctx.session;
}

void LoadAddOn(ScenarioContext& ctx, const std::string& path) {
  if (ctx.session && ctx.session->Loaded()) throw ScenarioFault("an add-on is loaded already");
  ctx.session = std::make_unique<AddOnSession>(ctx.host);
  const Status st = ctx.session->Load(path);
  if (!st.ok) throw ScenarioFault(st.error);
  ctx.log->push_back("loaded add-on \"" + std::string(ctx.session->Identity().name) + "\"");
}

Int32 AnswerCode(const std::string& word) {
  static const std::map<std::string, Int32> answers = {
      {"ok", SpSystem::IDOK},       {"cancel", SpSystem::IDCANCEL}, {"abort", SpSystem::IDABORT},
      {"retry", SpSystem::IDRETRY}, {"ignore", SpSystem::IDIGNORE}, {"yes", SpSystem::IDYES},
      {"no", SpSystem::IDNO},
  };
  auto it = answers.find(word);
  return it != answers.end() ? it->second : Integer(word, "answer");
}

size_t Count(ScenarioContext& ctx, const ScenarioLine& line, const std::string& what) {
  const SpHost::Model& db = ctx.host.Db();
  auto type = TypeWords().find(what);
  if (type != TypeWords().end()) {
    const std::string storyWord = Option(line, "story", "");
    const bool allStories = storyWord == "all";
    const Int16 story = allStories || storyWord.empty() ? ctx.story : StoryNumber(storyWord);
    size_t n = 0;
    // The floor plan's elements: a layout's are on no story.
    for (const API_Guid& g : db.ElementGuids(type->second))
      if (IsNullGuid(db.Find(g)->database) && (allStories || db.Find(g)->rec.header().floorInd == story)) ++n;
    return n;
  }
  if (what == "selected") return db.selection.size();
  if (what == "stories") return db.stories.size();
  if (what == "layouts")
    return size_t(std::count_if(db.databases.begin(), db.databases.end(),
                                [](const HostDatabaseInfo& d) { return d.typeID == HostDatabaseType::Layout; }));
  if (what == "messages") return SpSystem::MessageBoxLog().size();
  if (what == "undo") return ctx.host.UndoDepth();
  if (what == "answers") return DG::ScriptedUser::GetPendingCount();
  if (what == "clicks") return SpSystem::PendingClicks();
  if (what == "palettes") return DG::Palette::GetOpenPalettes().size();
  throw ScenarioFault("cannot count \"" + what + "\"");
}

void Expect(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"story"});
  NeedArgs(line, 2);
  if (line.args[0] == "message") {  // a message box whose text holds the words
    for (const SpSystem::MessageBoxRecord& r : SpSystem::MessageBoxLog())
      if (r.text.find(line.args[1]) != std::string::npos) return;
    throw ScenarioFault("no message box said \"" + line.args[1] + "\"");
  }
  const Int32 expected = Integer(line.args[1], "count");
  const size_t found = Count(ctx, line, line.args[0]);
  if (Int64(found) != expected)
    throw ScenarioFault("expected " + std::to_string(expected) + " " + line.args[0] + ", found " +
                        std::to_string(found));
}

// "layer new <name>", "layer hide <name> [<name> ...]", "layer show <name> ...":
// the host's layer settings dialog, one command each; "layer put <name>": the
// selected elements onto that layer, as their settings dialogs' layer popup puts them.
void LayerStep(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {});
  NeedArgs(line, 2, true);
  const std::string& what = line.args[0];
  const auto check = [&](GSErrCode err, const std::string& name) {
    if (err != NoError) throw ScenarioFault("layer " + what + " \"" + name + "\": " + HexCode(err));
  };
  if (what == "new") {
    NeedArgs(line, 2);
    check(ctx.host.UserNewLayer(line.args[1]), line.args[1]);
  } else if (what == "hide" || what == "show") {
    const std::vector<std::string> names(line.args.begin() + 1, line.args.end());
    check(ctx.host.UserShowLayers(names, what == "show"), names.front());
  } else if (what == "put") {
    NeedArgs(line, 2);
    const Int32 layer = ctx.host.Db().SearchAttribute(HostAttrType::Layer, line.args[1]);
    if (layer <= 0) throw ScenarioFault("no layer named \"" + line.args[1] + "\"");
    if (ctx.host.Db().selection.empty()) throw ScenarioFault("layer put needs a selection");
    check(ctx.host.UserSetLayer(ctx.host.Db().selection, layer), line.args[1]);
  } else {
    throw ScenarioFault("layer takes new, hide, show or put, not \"" + what + "\"");
  }
  ctx.log->push_back("layer " + what + " " + line.args[1]);
}

void RunLine(ScenarioContext& ctx, const ScenarioLine& line) {
  const std::string& v = line.verb;
  if (RunModelAction(ctx, line) || RunEditAction(ctx, line) || RunDialogAction(ctx, line) || RunKeyAction(ctx, line) ||
      RunDrawingAction(ctx, line))
    return;
  if (v == "select") {
    Select(ctx, line);
  } else if (v == "deselect") {
    Deselect(ctx, line);
  } else if (v == "undo" || v == "redo") {
    KnownOptions(line, {});
    NeedArgs(line, 0);
    const GSErrCode err = v == "undo" ? ctx.host.Undo() : ctx.host.Redo();
    if (err != NoError) throw ScenarioFault("nothing to " + v + " (" + HexCode(err) + ")");
    ctx.log->push_back(v);
  } else if (v == "marquee") {
    // "marquee x y x y x y ...": the user draws a polygon marquee; "marquee off" removes it.
    KnownOptions(line, {});
    if (line.args.size() == 1 && line.args[0] == "off") {
      ctx.host.UserMarquee({});
      ctx.log->push_back("marquee off");
    } else {
      if (line.args.size() < 6 || line.args.size() % 2 != 0)
        throw ScenarioFault("needs at least three points x y, or the word off");
      std::vector<API_Coord> points;
      for (size_t i = 0; i < line.args.size(); i += 2)
        points.push_back({Number(line.args[i], "x"), Number(line.args[i + 1], "y")});
      ctx.host.UserMarquee(points);
      ctx.log->push_back("marquee of " + std::to_string(points.size()) + " points");
    }
  } else if (v == "reserve") {
    // "reserve <name> [off]": another team member takes (gives back) the element.
    KnownOptions(line, {});
    NeedArgs(line, 1, true);
    if (line.args.size() > 2 || (line.args.size() == 2 && line.args[1] != "off"))
      throw ScenarioFault("needs a name and at most the word off");
    const bool off = line.args.size() == 2;
    ctx.host.ReserveByOther(Named(ctx, line.args[0]), !off);
    ctx.log->push_back((off ? "freed " : "reserved by another member: ") + line.args[0]);
  } else if (v == "addon") {
    KnownOptions(line, {});
    NeedArgs(line, 1);
    LoadAddOn(ctx, PathIn(ctx.options.inputDir, line.args[0]));
  } else if (v == "open-project") {
    KnownOptions(line, {});
    NeedArgs(line, 0);
    if (ctx.session && ctx.session->Loaded()) {
      ctx.session->OpenProject();
    } else {
      ctx.host.SendProjectEvent(kEventOpen);
      ctx.host.SendProjectEvent(kEventReady);
    }
    ctx.log->push_back("opened the project");
  } else if (v == "event") {
    KnownOptions(line, {});
    NeedArgs(line, 1);
    ctx.host.SendProjectEvent(Integer(line.args[0], "event code"));
    ctx.log->push_back("event " + line.args[0]);
  } else if (v == "menu") {
    KnownOptions(line, {});
    NeedArgs(line, 0);
    const Status st = Session(ctx).RunMenuCommand();
    if (!st.ok) throw ScenarioFault(st.error);
    ctx.log->push_back("ran the menu command" + OpenPalettesText());
  } else if (v == "addon-command") {
    AddOnCommandStep(ctx, line);
  } else if (v == "release") {
    KnownOptions(line, {});
    NeedArgs(line, 0);
    const Status st = Session(ctx).Release();
    if (!st.ok) throw ScenarioFault(st.error);
    ctx.log->push_back("released the add-on");
  } else if (v == "click") {
    KnownOptions(line, {"normal"});
    if (line.args.size() == 1 && line.args[0] == "cancel") {
      if (line.options.count("normal")) throw ScenarioFault("a cancel has no surface");
      SpSystem::QueueInputCancel();
    } else {
      if (line.args.size() != 2 && line.args.size() != 3) throw ScenarioFault("needs x y [z] or cancel");
      const double x = Number(line.args[0], "x"), y = Number(line.args[1], "y");
      const double z = line.args.size() == 3 ? Number(line.args[2], "z") : 0.0;
      auto normal = line.options.find("normal");
      if (normal == line.options.end()) {
        SpSystem::QueueClick(x, y, z);
      } else {
        // A click on a surface: normal=nx,ny,nz, scaled to unit length.
        double n[3];
        std::size_t from = 0;
        for (int k = 0; k < 3; ++k) {
          const std::size_t comma = normal->second.find(',', from);
          if ((k < 2) != (comma != std::string::npos)) throw ScenarioFault("normal= needs nx,ny,nz");
          n[k] = Number(normal->second.substr(from, comma - from), "normal");
          from = comma + 1;
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length < 1e-9) throw ScenarioFault("normal= must not be zero");
        SpSystem::QueueSurfaceClick({x, y, z, n[0] / length, n[1] / length, n[2] / length});
      }
    }
  } else if (v == "file") {
    // "file <name>": the next file dialog answers the name in the output folder;
    // "file cancel": the user cancels it.
    KnownOptions(line, {});
    NeedArgs(line, 1);
    if (line.args[0] == "cancel") {
      SpSystem::QueueFileDialogCancel();
    } else {
      SpSystem::QueueFileDialogAnswer(PathIn(ctx.options.outputDir, line.args[0]));
    }
  } else if (v == "view") {
    // "view 3d" / "view plan": the user brings the 3D window or the floor plan to the front.
    KnownOptions(line, {});
    NeedArgs(line, 1);
    SpHost::Model& db = ctx.host.MutableDb();
    const HostDatabaseInfo before = db.currentDatabase;
    if (line.args[0] == "3d") {
      HostDatabaseInfo threeD{};
      threeD.typeID = HostDatabaseType::ThreeD;
      const char16_t name[] = u"3D";
      std::memcpy(threeD.name, name, sizeof name);
      db.currentDatabase = threeD;
    } else if (line.args[0] == "plan") {
      auto plan = std::find_if(db.databases.begin(), db.databases.end(),
                               [](const HostDatabaseInfo& d) { return d.typeID == HostDatabaseType::FloorPlan; });
      if (plan == db.databases.end()) throw ScenarioFault("the project has no floor plan");
      db.currentDatabase = *plan;
    } else {
      throw ScenarioFault("view takes 3d or plan, not \"" + line.args[0] + "\"");
    }
    db.windowType = db.currentDatabase.typeID;
    // The host tells its add-ons when another window comes to the front.
    if (before.typeID != db.currentDatabase.typeID || before.databaseUnId != db.currentDatabase.databaseUnId)
      ctx.host.SendProjectEvent(kEventChangeWindow);
    ctx.log->push_back("the " + line.args[0] + " window in front");
  } else if (v == "answer") {
    KnownOptions(line, {});
    NeedArgs(line, 1);
    SpSystem::QueueMessageBoxAnswer(AnswerCode(line.args[0]));
  } else if (v == "save") {
    KnownOptions(line, {});
    NeedArgs(line, 1);
    const std::string path = PathIn(ctx.options.outputDir, line.args[0]);
    NeedFolderOf(path);
    std::string error;
    if (ctx.host.SaveProject(path, false, &error) != NoError) throw ScenarioFault(error);
    ctx.log->push_back("saved " + path);
  } else if (v == "load") {
    KnownOptions(line, {});
    NeedArgs(line, 1);
    // A project the scenario saved itself is in the output folder; others come with it.
    std::string path = PathIn(ctx.options.outputDir, line.args[0]);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) path = PathIn(ctx.options.inputDir, line.args[0]);
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
      throw ScenarioFault("project file \"" + line.args[0] + "\" is missing");
    std::string error;
    if (ctx.host.LoadProject(path, &error) != NoError)
      throw ScenarioFault(error.empty() ? "cannot read \"" + path + "\"" : error);
    ctx.story = ctx.host.Db().currentStory;
    ctx.names.clear();
    ctx.lastWall = API_Guid{};
    ctx.log->push_back("loaded " + path);
  } else if (v == "picture") {
    KnownOptions(line, {"box"});
    NeedArgs(line, 2);
    const Int16 story = StoryNumber(line.args[0]);
    if (ctx.host.Db().FindStory(story) == nullptr) throw ScenarioFault("no story " + line.args[0]);
    const std::string path = PathIn(ctx.options.outputDir, line.args[1]);
    NeedFolderOf(path);
    const std::string boxText = Option(line, "box", "");
    const double scale = ctx.host.DrawingScale();
    const svg::WriteResult written =
        boxText.empty() ? svg::WriteStoryPlan(ctx.host.Db(), story, path, scale)
                        : svg::WriteStoryPlan(ctx.host.Db(), story, path, PictureBox(boxText), scale);
    if (!written.ok) throw ScenarioFault(written.error);
    ctx.log->push_back("wrote " + path);
  } else if (v == "clipboard") {
    // "clipboard <file> [add]": the clipboard's text into a file of the output folder,
    // as a user pastes what an automation or a dialog put there; with "add" pasted
    // after the file's text (a file not there yet starts empty). Written beside and
    // renamed.
    KnownOptions(line, {});
    const bool add = line.args.size() == 2 && line.args[1] == "add";
    if (line.args.size() != 1 && !add) throw ScenarioFault("clipboard takes a file and, to paste after its text, add");
    const std::string path = PathIn(ctx.options.outputDir, line.args[0]);
    NeedFolderOf(path);
    const std::optional<SpSystem::ClipboardRecord> clip = SpSystem::GetClipboard();
    if (!clip) throw ScenarioFault("the clipboard holds no text");
    WriteBesideAndRename(path, clip->text, add);
    ctx.log->push_back("wrote the clipboard to " + path);
  } else if (v == "layer") {
    LayerStep(ctx, line);
  } else if (v == "planks") {
    Planks(ctx, line);
  } else if (v == "expect") {
    Expect(ctx, line);
  } else {
    throw ScenarioFault("unknown action");
  }
}

// The add-on's notices palette ("Sparvik notices"), known to the host by its GUID.
constexpr const char* kNoticesPalette = "020A5A16-0C48-4A12-B444-34D2098DD3A7";

// The text of the notices palette's text items when it is open; `last` otherwise.
std::string NoticesText(const std::string& last) {
  for (DG::Palette* palette : DG::Palette::GetOpenPalettes()) {
    if (palette == nullptr || palette->GetGuid() != kNoticesPalette) continue;
    std::string text;
    for (const DG::Item* item : palette->GetItems())
      if (item != nullptr && item->GetKind() == DG::Item::Kind::RichEdit) text += item->GetText();
    return text;
  }
  return last;
}

// The answers queued that nothing asked for by the end of the scenario.
std::vector<std::string> UnusedAnswers(const std::string& source) {
  std::vector<std::string> notices;
  auto unused = [&](size_t count, const char* what) {
    if (count > 0) notices.push_back(source + ": " + std::to_string(count) + " " + what + " left unused at the end");
  };
  unused(SpSystem::PendingMessageBoxAnswers(), "message box answer(s) (answer)");
  unused(SpSystem::PendingClicks(), "click(s)");
  unused(SpSystem::PendingFileDialogAnswers(), "file dialog answer(s) (file)");
  for (const std::string& dialog : DG::ScriptedUser::GetPending())
    notices.push_back(source + ": the answer to " + dialog + " left unused at the end");
  return notices;
}

}  // namespace

ScenarioResult RunScenario(const ScenarioScript& script, const ScenarioOptions& options, SpHost::Host& host) {
  ScenarioResult result;
  ScenarioContext ctx(host, options);
  ctx.log = &result.log;
  ctx.story = host.Db().currentStory;
  if (!options.addOnPath.empty()) {
    try {
      LoadAddOn(ctx, options.addOnPath);
    } catch (const ScenarioFault& fault) {
      result.status = Status::Fail(script.source + ": " + fault.what());
      return result;
    }
  }
  for (const ScenarioLine& line : script.lines) {
    std::string failure;
    const size_t promptsBefore = SpSystem::UnansweredPromptLog().size();
    const size_t dialogsBefore = DG::ScriptedUser::GetUnanswered().size();
    const size_t stepsBefore = DG::ScriptedUser::GetFailedSteps().size();
    try {
      RunLine(ctx, line);
    } catch (const ScenarioFault& fault) {
      failure = fault.what();
    } catch (const SpSystem::UnansweredPrompt& prompt) {
      failure = std::string("unanswered ") + prompt.what();
    } catch (const DG::ScriptError& error) {
      failure = error.what();
    } catch (const std::exception& error) {
      failure = std::string("exception: ") + error.what();
    }
    // The add-on catches what its commands throw and reports it as a notice, so a
    // failed answer step (in a dialog a dialog opened, say) and an unanswered
    // question are looked for in the stand-ins' logs as well.
    if (failure.empty() && DG::ScriptedUser::GetFailedSteps().size() > stepsBefore)
      failure = DG::ScriptedUser::GetFailedSteps()[stepsBefore];
    if (failure.empty() && DG::ScriptedUser::GetUnanswered().size() > dialogsBefore)
      failure = "the scenario did not answer it: " + DG::ScriptedUser::GetUnanswered()[dialogsBefore];
    if (failure.empty() && SpSystem::UnansweredPromptLog().size() > promptsBefore)
      failure = "the scenario did not answer it: " + SpSystem::UnansweredPromptLog()[promptsBefore];
    result.addOnNotices = NoticesText(result.addOnNotices);
    if (!failure.empty()) {
      result.status = Status::Fail(Where(script, line) + line.verb + ": " + failure);
      break;
    }
    if (options.lineDone) options.lineDone(line);
  }
  if (ctx.session && ctx.session->Loaded()) {
    const Status st = ctx.session->Release();
    if (!st.ok && result.status.ok) result.status = Status::Fail(script.source + ": " + st.error);
  }
  if (result.status.ok) result.notices = UnusedAnswers(script.source);
  return result;
}

}  // namespace spapp
