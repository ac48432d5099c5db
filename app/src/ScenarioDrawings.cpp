// The drawing scale the user sets, and the drawings of a story's print frames written
// as pages to print.
//
// A story's drawings are its top-level print frames (SpHost/PrintFrames.hpp): each
// becomes one SVG page of its box, the frames inside it drawn with it. A page is
// named after the element ID its frame carries (its "name" without one), made safe
// as a file name, and no page of a run replaces another: a name a page of the run
// already took, in any letter case, gets "-2", "-3" ... so the pages also stay apart
// on file systems that ignore case.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "ScenarioContext.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/PrintFrames.hpp"
#include "SpSvg/LayoutSheet.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSvg/NumberFormat.hpp"

namespace spapp {

namespace {

// The title as a file name: ASCII letters, digits, "-", "_" and "." kept, every
// other character (a multi-byte one as one) "_".
std::string FileTitle(const std::string& title) {
  std::string out;
  bool inWide = false;  // inside a multi-byte UTF-8 character
  for (const char ch : title) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool continuation = (c & 0xC0u) == 0x80u;
    if (continuation && inWide) continue;
    inWide = c >= 0x80u;
    out += std::isalnum(c) != 0 && c < 0x80u ? ch : (ch == '-' || ch == '_' || ch == '.') ? ch : '_';
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// "drawings <story> [prefix=drawing-] [name=<frame name>] [kind=element|plank]":
// with a name, only the frames whose "name" is that (a name ending in "*": whose
// "name" begins with what comes before it); with a kind, only the element
// drawings (print order 1000) or the plank drawings (print order 3000).
void Drawings(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"prefix", "name", "kind"});
  NeedArgs(line, 1);
  const Int16 story = StoryNumber(line.args[0]);
  if (ctx.host.Db().FindStory(story) == nullptr) throw ScenarioFault("no story " + line.args[0]);
  const std::string prefix = Option(line, "prefix", "drawing-");
  std::vector<SpHost::PrintFrame> frames = SpHost::TopLevelFrames(SpHost::PrintFramesOf(ctx.host.Db(), story));
  if (line.options.count("name") != 0) {
    std::string name = line.options.at("name");
    const bool begins = !name.empty() && name.back() == '*';
    if (begins) name.pop_back();
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const SpHost::PrintFrame& f) {
                                  return begins ? f.name.compare(0, name.size(), name) != 0 : f.name != name;
                                }),
                 frames.end());
  }
  if (line.options.count("kind") != 0) {
    const std::string kind = line.options.at("kind");
    if (kind != "element" && kind != "plank") throw ScenarioFault("kind \"" + kind + "\" is neither element nor plank");
    const double order = kind == "plank" ? 3000 : 1000;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const SpHost::PrintFrame& f) { return f.printOrder != order; }),
                 frames.end());
  }
  if (frames.empty()) throw ScenarioFault("story " + line.args[0] + " has no print frames");
  const double scale = ctx.host.DrawingScale();
  std::set<std::string> taken;  // lower case
  for (const SpHost::PrintFrame& frame : frames) {
    const std::string title = FileTitle(!frame.id.empty() ? frame.id : !frame.name.empty() ? frame.name : "frame");
    std::string name = prefix + title;
    for (int repeat = 2; !taken.insert(Lower(name)).second; ++repeat) name = prefix + title + "-" + std::to_string(repeat);
    const std::string path = PathIn(ctx.options.outputDir, name + ".svg");
    NeedFolderOf(path);
    const svg::WriteResult written = svg::WriteDrawing(ctx.host.Db(), story, frame.box, scale, path);
    if (!written.ok) throw ScenarioFault(written.error);
    const double mm = 1000.0 / scale;
    ctx.log->push_back("wrote " + path + ": " + svg::FormatNumber((frame.box.xMax - frame.box.xMin) * mm) + " x " +
                       svg::FormatNumber((frame.box.yMax - frame.box.yMin) * mm) + " mm at 1:" +
                       svg::FormatNumber(scale));
  }
}

// "layouts [prefix=layout-]": every layout of the project as a sheet of paper,
// <prefix><n>.svg in creation order (n from 1).
void Layouts(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"prefix"});
  NeedArgs(line, 0);
  const std::string prefix = Option(line, "prefix", "layout-");
  int n = 0;
  for (const HostDatabaseInfo& d : ctx.host.Db().databases) {
    if (d.typeID != HostDatabaseType::Layout) continue;
    const std::string path = PathIn(ctx.options.outputDir, prefix + std::to_string(++n) + ".svg");
    NeedFolderOf(path);
    const svg::WriteResult written = svg::WriteLayout(ctx.host.Db(), d.databaseUnId, path);
    if (!written.ok) throw ScenarioFault(written.error);
    const HostLayoutInfo* sheet = ctx.host.Db().FindLayoutInfo(d.databaseUnId);
    ctx.log->push_back("wrote " + path + ": " + svg::FormatNumber(sheet->sizeX) + " x " +
                       svg::FormatNumber(sheet->sizeY) + " mm");
  }
  if (n == 0) throw ScenarioFault("the project has no layouts");
}

}  // namespace

bool RunDrawingAction(ScenarioContext& ctx, const ScenarioLine& line) {
  if (line.verb == "scale") {
    // "scale <n>": the user sets the floor plan's drawing scale to 1:n.
    KnownOptions(line, {});
    NeedArgs(line, 1);
    const double scale = Number(line.args[0], "scale");
    if (ctx.host.UserSetDrawingScale(scale) != NoError)
      throw ScenarioFault("scale \"" + line.args[0] + "\" is not above 0");
    ctx.log->push_back("drawing scale 1:" + svg::FormatNumber(scale));
    return true;
  }
  if (line.verb == "drawings") {
    Drawings(ctx, line);
    return true;
  }
  if (line.verb == "layouts") {
    Layouts(ctx, line);
    return true;
  }
  return false;
}

}  // namespace spapp
