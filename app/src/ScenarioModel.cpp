// Scenario actions that draw: stories and elements. Every element is one host command,
// as when the user draws it; lengths in the model unit, angles in degrees.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "ScenarioContext.hpp"

namespace spapp {

namespace {

double Radians(double degrees) { return GS::DegreesToRadians(degrees); }

// The point given by args[i] and args[i + 1] (the caller checked the count).
API_Coord At(const ScenarioLine& line, size_t i) { return {Number(line.args[i], "x"), Number(line.args[i + 1], "y")}; }

// The common last step of the element actions. The GUID is remembered and logged after the host
// has taken the element, so a refused one leaves no name behind that later lines could use.
void Create(ScenarioContext& ctx, const ScenarioLine& line, SpHost::Element& e) {
  const GSErrCode err = ctx.host.Create(e);
  if (err != NoError) throw ScenarioFault("the host refused the element: " + HexCode(err));
  Remember(ctx, line, e.rec.header().guid);
  ctx.log->push_back(line.verb + " " + GS::Guid(e.rec.header().guid).ToString());
}

// The library part of that name and type, added to the library on first use.
Int32 PartNamed(ScenarioContext& ctx, Int32 libType, const std::string& name, double a, double b) {
  // The search compares type and name, not size: a and b count only when the part is first made. A
  // door 0.9 wide followed by one 1.2 wide, both with part "Door", share the part made with 0.9,
  // and each element gets its own width from its caller.
  SpHost::Model& db = ctx.host.MutableDb();
  const std::u16string uname = Utf16(name);
  for (const SpHost::LibPart& p : db.Library())
    if (p.rec.typeID == libType && std::u16string(p.rec.docu_UName) == uname) return p.rec.index;
  // A GUID made from the library's size keeps scenario runs deterministic.
  char text[40];
  // The number is padded to the twelve digits of a GUID's last group: with four parts in the
  // library the new one ends in 000000000005. The 36 characters and the closing zero fit in text.
  std::snprintf(text, sizeof text, "5C3E0000-0000-4000-8000-%012zu", db.Library().size() + 1);
  return db.AddLibPart(SpHost::MakeLibPart(libType, uname, GS::Guid::Parse(text), a, b));
}

// Makes the story if it is missing, then makes it the current one, so the same verb also switches
// back to an earlier story. It changes the model directly and does not go through Create.
void Story(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"level", "height", "name"});
  NeedArgs(line, 1);
  const Int16 index = StoryNumber(line.args[0]);
  SpHost::Model& db = ctx.host.MutableDb();
  if (db.FindStory(index) == nullptr) {
    // Stories are numbered without gaps: a new one must follow the highest.
    Int32 highest = -1;
    // Starting from -1 lets a project without stories begin at story 0. With stories 0 and 1
    // present, 2 is accepted and 3 is refused.
    for (const SpHost::Story& s : db.stories) highest = std::max<Int32>(highest, s.index);
    if (index != highest + 1)
      throw ScenarioFault("story " + std::to_string(index) + " does not exist and is not the next one (" +
                          std::to_string(highest + 1) + ")");
    SpHost::Story s;
    s.index = index;
    s.height = OptionNumber(line, "height", 3.0);
    s.level = OptionNumber(line, "level", highest >= 0 ? db.FindStory(Int16(highest))->level + s.height : 0.0);
    s.name = Utf16(Option(line, "name", "Story " + std::to_string(index)));
    db.stories.push_back(s);
  } else if (line.options.count("level") || line.options.count("height") || line.options.count("name")) {
    // Refused rather than ignored, so that a scenario cannot seem to have changed a story that
    // stayed as it was.
    throw ScenarioFault("story " + std::to_string(index) + " exists; level, height and name only make a new one");
  }
  // The two are set together: the actions below place their elements by ctx.story, while the model
  // keeps its own current story.
  ctx.story = index;
  db.currentStory = index;
}

void Wall(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"thickness", "height", "log", "as"});
  NeedArgs(line, 4);
  const auto p = Points(line, 0, 2);
  SpHost::Element e = SpHost::MakeWall(p[0], p[1], OptionNumber(line, "thickness", 0.3),
                                       OptionNumber(line, "height", 2.8), ctx.story);
  // A log wall: the height of one log course.
  e.rec.wall().logHeight = OptionNumber(line, "log", 0.0);
  // lastWall changes after Create has succeeded, because Create throws on a refusal. A window or
  // door without wall= then goes into the last wall really drawn.
  Create(ctx, line, e);
  ctx.lastWall = e.rec.header().guid;
}

// "beam x1 y1 x2 y2 [level=] [width=] [height=] [slant=] [profile-angle=] [flipped]
// [layer=] [as=]": the host's beam tool, the beam's top at the level above the story
// (its section hangs below its axis), one segment of width and height.
void Beam(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"level", "width", "height", "slant", "profile-angle", "layer", "as"});
  bool flipped = false;
  // A copy without the trailing "flipped", so that the count and the points see coordinates alone.
  // The options are still read from the original line.
  ScenarioLine points = line;
  if (!points.args.empty() && points.args.back() == "flipped") {
    flipped = true;
    points.args.pop_back();
  }
  NeedArgs(points, 4);
  const auto p = Points(points, 0, 2);
  const double width = OptionNumber(line, "width", 0.2), height = OptionNumber(line, "height", 0.4);
  // Written as "not above 0" so that a NaN is refused too, which "<= 0" would let through.
  if (!(width > 0.0) || !(height > 0.0)) throw ScenarioFault("a beam's width and height are above 0");
  SpHost::Element e = SpHost::MakeBeam(p[0], p[1], width, height, OptionNumber(line, "level", 0.0), ctx.story);
  e.rec.beam().pen = 1;
  e.rec.beam().ltypeInd = 1;
  const double slant = OptionNumber(line, "slant", 0.0);
  // Tested in degrees, before the conversion to radians below. The limits themselves are refused:
  // 88.9 passes, 89 and -89 do not.
  if (std::fabs(slant) >= 89.0) throw ScenarioFault("a beam's slant lies within -89 to 89 degrees");
  // The flag follows from the angle, so the two must be set together: a slant of 0 gives an
  // upright beam.
  e.rec.beam().isSlanted = slant != 0.0 ? 1 : 0;
  e.rec.beam().slantAngle = Radians(slant);
  e.rec.beam().profileAngle = Radians(OptionNumber(line, "profile-angle", 0.0));
  e.rec.beam().isFlipped = flipped ? 1 : 0;
  if (line.options.count("layer")) {
    const std::string name = line.options.at("layer");
    // An index of 0 or less counts as not found. Without layer= the beam keeps the layer MakeBeam
    // gave it.
    const Int32 layer = ctx.host.Db().SearchAttribute(HostAttrType::Layer, name);
    if (layer <= 0) throw ScenarioFault("no layer named \"" + name + "\"");
    e.rec.header().layer = layer;
  }
  Create(ctx, line, e);
}

// Windows and doors share this path; door picks the element type, the library type and the
// defaults, such as a sill of 0 for a door and 0.9 for a window.
void Opening(ScenarioContext& ctx, const ScenarioLine& line, bool door) {
  KnownOptions(line, {"wall", "at", "width", "height", "sill", "hinge", "side", "part", "as"});
  NeedArgs(line, 0);
  // Without wall= the owner is the last wall drawn by this scenario, a null GUID as long as there
  // is none. The check below therefore covers a missing wall, a deleted one and a name that
  // belongs to another kind of element. The null pointer test must stay ahead of the tests that
  // read the element.
  const API_Guid owner = line.options.count("wall") ? Named(ctx, line.options.at("wall")) : ctx.lastWall;
  const SpHost::Element* wall = ctx.host.Db().Find(owner);
  if (IsNullGuid(owner) || wall == nullptr || wall->deleted || wall->Type() != HostElemType::Wall)
    throw ScenarioFault("no wall to put it in (draw a wall first or name one with wall=)");
  if (!line.options.count("at")) throw ScenarioFault("at=<distance along the wall> is missing");
  const double width = OptionNumber(line, "width", door ? 0.9 : 1.2);
  const double height = OptionNumber(line, "height", door ? 2.1 : 1.2);
  const Int32 part = PartNamed(ctx, door ? HostLibType::Door : HostLibType::Window,
                               Option(line, "part", door ? "Door" : "Window"), width, height);
  SpHost::Element e =
      SpHost::MakeOpening(door ? HostElemType::Door : HostElemType::Window, owner, part,
                          OptionNumber(line, "at", 0.0), width, height, OptionNumber(line, "sill", door ? 0.0 : 0.9));
  // The opening belongs to its wall's story, not to the current one: a door put into a wall of
  // story 0 while story 1 is current lands on story 0.
  e.rec.header().floorInd = wall->rec.header().floorInd;
  const std::string hinge = Option(line, "hinge", "begin"), side = Option(line, "side", "left");
  if (hinge != "begin" && hinge != "end") throw ScenarioFault("hinge is begin or end, not \"" + hinge + "\"");
  if (side != "left" && side != "right") throw ScenarioFault("side is left or right, not \"" + side + "\"");
  // The defaults, begin and left, leave both flags 0.
  e.rec.opening().reflected = hinge == "end" ? 1 : 0;
  e.rec.opening().oside = side == "right" ? 1 : 0;
  Create(ctx, line, e);
}

// The last branch takes whatever is neither slab nor roof as a fill, so a new verb sent here needs
// a branch of its own.
void Area(ScenarioContext& ctx, const ScenarioLine& line) {
  const std::string& v = line.verb;
  if (v == "slab") {
    KnownOptions(line, {"level", "thickness", "as"});
    SpHost::Element e = SpHost::MakeSlab(Points(line, 0, 3), OptionNumber(line, "level", 0.0),
                                         OptionNumber(line, "thickness", 0.25), ctx.story);
    Create(ctx, line, e);
  } else if (v == "roof") {
    KnownOptions(line, {"level", "slope", "thickness", "gable", "as"});
    const std::vector<API_Coord> outline = Points(line, 0, 3);
    SpHost::Element e =
        SpHost::MakeMultiPlaneRoof(outline, OptionNumber(line, "level", 2.8),
                                   Radians(OptionNumber(line, "slope", 30.0)), OptionNumber(line, "thickness", 0.3),
                                   ctx.story);
    // Gable edges stand vertical: they carry no plane.
    constexpr size_t kSlopedEdges = sizeof e.rec.roof().edgeSlopes / sizeof e.rec.roof().edgeSlopes[0];
    // A list such as "0,2" makes edges 0 and 2 gables. gables itself is not changed in the loop,
    // so its condition matters on entry only, for a roof without gables; the loop ends at the
    // break after the last item.
    std::string gables = Option(line, "gable", "");
    for (size_t at = 0; !gables.empty();) {
      const size_t comma = gables.find(',', at);
      const std::string item = gables.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      const double edge = Number(item, "gable edge");
      // Guards the array write below: the number must be whole, not negative, and below both the
      // outline's point count and the length of edgeSlopes. For an outline of four points, 4 and
      // 1.5 are refused.
      if (edge < 0 || edge != std::floor(edge) || edge >= double(std::min(outline.size(), kSlopedEdges)))
        throw ScenarioFault("gable edge " + item + " is no edge of the outline (0 to " +
                            std::to_string(std::min(outline.size(), kSlopedEdges) - 1) + ")");
      // Replaces the slope for this one edge, so it must come after MakeMultiPlaneRoof has built
      // the roof and before Create hands it over.
      e.rec.roof().edgeSlopes[size_t(edge)] = GS::HalfPi;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    Create(ctx, line, e);
  } else {  // fill
    KnownOptions(line, {"as"});
    SpHost::Element e = SpHost::MakeHatch(Points(line, 0, 3), 1, ctx.story);
    Create(ctx, line, e);
  }
}

void Object(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"a", "b", "angle", "part", "as"});
  NeedArgs(line, 2);
  // Used twice: as the size of the part if this line is the first to need it, and as the size of
  // this object.
  const double a = OptionNumber(line, "a", 1.0), b = OptionNumber(line, "b", 1.0);
  const Int32 part = PartNamed(ctx, HostLibType::Object, Option(line, "part", "Object"), a, b);
  SpHost::Element e = SpHost::MakeObject(part, At(line, 0), Radians(OptionNumber(line, "angle", 0.0)), a, b, ctx.story);
  Create(ctx, line, e);
}

// A column of one segment as the column tool draws it: its core width by depth
// centred at the point, its veneer around the core, standing on the story.
void Column(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"width", "depth", "height", "veneer", "as"});
  NeedArgs(line, 2);
  const SpHost::Story* story = ctx.host.Db().FindStory(ctx.story);
  const double width = OptionNumber(line, "width", 0.3), depth = OptionNumber(line, "depth", 0.3);
  // A column is as tall as the current story unless height= is given; 3.0 stands in if the story
  // is not found.
  const double height = OptionNumber(line, "height", story != nullptr ? story->height : 3.0);
  const double veneer = OptionNumber(line, "veneer", 0.0);
  if (width <= 0 || depth <= 0 || height <= 0) throw ScenarioFault("width, depth and height must be above 0");
  if (veneer < 0) throw ScenarioFault("veneer must not be negative");
  SpHost::Element e = SpHost::MakeColumn(At(line, 0), width, depth, height, ctx.story);
  // Set on the finished element, as MakeColumn takes the core's sizes alone. A core 0.3 wide with
  // a veneer of 0.02 measures 0.34 across.
  e.memo().columnSegments[0].veneer.veneerThick = veneer;
  Create(ctx, line, e);
}

// Each branch checks its own options and fills e; the one Create at the end serves them all.
void Drawing(ScenarioContext& ctx, const ScenarioLine& line) {
  const std::string& v = line.verb;
  SpHost::Element e;
  if (v == "line") {
    KnownOptions(line, {"as"});
    NeedArgs(line, 4);
    const auto p = Points(line, 0, 2);
    e = SpHost::MakeLine(p[0], p[1], ctx.story);
  } else if (v == "arc") {
    KnownOptions(line, {"as"});
    NeedArgs(line, 5);
    // The radius is a length and stays as given, while both angles are converted: "arc 0 0 2 0 90"
    // runs from 0 to half pi.
    e = SpHost::MakeArc(At(line, 0), Number(line.args[2], "radius"), Radians(Number(line.args[3], "begin angle")),
                        Radians(Number(line.args[4], "end angle")), ctx.story);
  } else if (v == "polyline") {
    KnownOptions(line, {"as"});
    // There is no NeedArgs here, since the number of points is not fixed.
    e = SpHost::MakePolyLine(Points(line, 0, 2), ctx.story);
  } else {  // text
    KnownOptions(line, {"size", "angle", "as"});
    NeedArgs(line, 3);
    // The text is one argument, args[2]: words that arrive as separate arguments fail the count
    // above.
    e = SpHost::MakeText(At(line, 0), line.args[2], OptionNumber(line, "size", 2.5), Radians(OptionNumber(line, "angle", 0.0)),
                         ctx.story);
  }
  Create(ctx, line, e);
}

}  // namespace

// Returns false for a verb that is not its own, with nothing changed. True means the action went
// through, as a refused one throws.
bool RunModelAction(ScenarioContext& ctx, const ScenarioLine& line) {
  const std::string& v = line.verb;
  if (v == "story") Story(ctx, line);
  else if (v == "wall") Wall(ctx, line);
  else if (v == "beam") Beam(ctx, line);
  else if (v == "window" || v == "door") Opening(ctx, line, v == "door");
  else if (v == "slab" || v == "roof" || v == "fill") Area(ctx, line);
  else if (v == "object") Object(ctx, line);
  else if (v == "column") Column(ctx, line);
  else if (v == "line" || v == "arc" || v == "polyline" || v == "text") Drawing(ctx, line);
  else return false;
  return true;
}

}  // namespace spapp
