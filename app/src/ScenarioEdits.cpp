// Scenario actions that edit what is drawn, as the user does with the host's tools:
// move, rotate, mirror, copy by dragging or by pasting, set parameters and sizes,
// stretch (a move and a parameter edit in one), delete. Each line is one user edit: one command, one undo step, one batch.
#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "ScenarioContext.hpp"

namespace spapp {

namespace {

std::vector<API_Guid> NamedAll(const ScenarioContext& ctx, const ScenarioLine& line) {
  NeedArgs(line, 1, true);
  // "selected" alone: what is selected now, as the user drags the selection.
  if (line.args.size() == 1 && line.args[0] == "selected") {
    if (ctx.host.Db().selection.empty()) throw ScenarioFault("nothing is selected");
    return ctx.host.Db().selection;
  }
  std::vector<API_Guid> guids;
  for (const std::string& name : line.args) guids.push_back(Named(ctx, name));
  return guids;
}

void Check(GSErrCode err, const std::string& what) {
  if (err != NoError) throw ScenarioFault("the host refused the " + what + ": " + HexCode(err));
}

API_Coord3D Offset(const ScenarioLine& line) {
  if (!line.options.count("dx") && !line.options.count("dy") && !line.options.count("dz"))
    throw ScenarioFault("dx=, dy= or dz= is missing");
  return {OptionNumber(line, "dx", 0.0), OptionNumber(line, "dy", 0.0), OptionNumber(line, "dz", 0.0)};
}

API_Coord Origin(const ScenarioLine& line) {
  if (!line.options.count("x") || !line.options.count("y")) throw ScenarioFault("x= and y= of the centre are missing");
  return {OptionNumber(line, "x", 0.0), OptionNumber(line, "y", 0.0)};
}

// Numbers of an array value: "1,2,3".
std::vector<double> NumberList(const std::string& text, const std::string& name) {
  std::vector<double> out;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    out.push_back(Number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), name.c_str()));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// "set <name> a= b= <parameter>=<value> ...": each value is read as the element's
// own parameter is (a number, a text, or an array of numbers "1,2,3" keeping its
// column count).
std::vector<SpHost::Param> ParamsOf(ScenarioContext& ctx, const ScenarioLine& line, const API_Guid& guid,
                                    const std::vector<std::string>& skip) {
  const SpHost::Element* e = ctx.host.Db().Find(guid);
  std::vector<SpHost::Param> params;
  for (const auto& [key, value] : line.options) {
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    const SpHost::Param* own = nullptr;
    for (const SpHost::Param& p : e->memo().params)
      if (p.Name() == key) own = &p;
    if (own == nullptr) throw ScenarioFault("the element has no parameter " + key);
    SpHost::Param p = *own;
    if (own->IsArray() && own->IsText()) {
      throw ScenarioFault("text arrays are not set from a scenario (" + key + ")");
    } else if (own->IsArray()) {
      p.numbers = NumberList(value, key);
      const Int32 columns = own->rec.dim2 > 0 ? own->rec.dim2 : 1;
      if (p.numbers.size() % size_t(columns) != 0)
        throw ScenarioFault(key + " has " + std::to_string(columns) + " columns: " + std::to_string(p.numbers.size()) +
                            " values do not fill its rows");
      p.rec.dim1 = Int32(p.numbers.size() / size_t(columns));
    } else if (own->IsText()) {
      p = SpHost::TextParam(key, Utf16(value));
    } else {
      p.rec.value.real = Number(value, key.c_str());
    }
    params.push_back(p);
  }
  return params;
}

// "set <roof> [overhang=] [slope=] [level=] [thickness=]": the roof's settings
// dialog, one general edit.
void SetRoof(ScenarioContext& ctx, const ScenarioLine& line, const API_Guid& guid) {
  KnownOptions(line, {"overhang", "slope", "level", "thickness"});
  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = {guid};
  if (line.options.count("overhang")) edit.roof.overhang = OptionNumber(line, "overhang", 0.0);
  if (line.options.count("slope")) edit.roof.slope = GS::DegreesToRadians(OptionNumber(line, "slope", 0.0));
  if (line.options.count("level")) edit.roof.level = OptionNumber(line, "level", 0.0);
  if (line.options.count("thickness")) edit.roof.thickness = OptionNumber(line, "thickness", 0.0);
  if (!edit.roof.Any()) throw ScenarioFault("set <roof> names at least one of overhang, slope, level, thickness");
  Check(ctx.host.UserEdit("Roof Settings", {edit}), "roof settings");
}

void Set(ScenarioContext& ctx, const ScenarioLine& line) {
  NeedArgs(line, 1);
  // "selected": the one selected element, as its settings dialog opens for it.
  const std::vector<API_Guid> named = NamedAll(ctx, line);
  if (named.size() != 1) throw ScenarioFault("set edits one element; " + std::to_string(named.size()) + " are selected");
  const API_Guid guid = named[0];
  if (const SpHost::Element* e = ctx.host.Db().Find(guid); e != nullptr && e->Type() == HostElemType::Roof) {
    SetRoof(ctx, line, guid);
    return;
  }
  Check(ctx.host.UserSetParams(guid, ParamsOf(ctx, line, guid, {"a", "b"}), OptionNumber(line, "a", -1.0),
                               OptionNumber(line, "b", -1.0)),
        "parameter edit");
}

// The end hotspot of a placed member dragged along the member's own axis by `d`: its
// end point (the parameters iEndX, iEndY, iEndZ, in the object's axes, from iBegX,
// iBegY, iBegZ) moves along begin-to-end, so that a sloped member keeps its slope.
std::vector<SpHost::Param> EndAlongAxis(ScenarioContext& ctx, const API_Guid& guid, double d) {
  const SpHost::Element* e = ctx.host.Db().Find(guid);
  if (e == nullptr) throw ScenarioFault("the element to stretch is gone");
  const auto param = [&](const char* name) -> const SpHost::Param& {
    for (const SpHost::Param& p : e->memo().params)
      if (p.Name() == name && !p.IsArray() && !p.IsText()) return p;
    throw ScenarioFault(std::string("along= stretches a member with an end hotspot: the element has no parameter ") +
                        name);
  };
  const double begin[3] = {param("iBegX").rec.value.real, param("iBegY").rec.value.real,
                           param("iBegZ").rec.value.real};
  const char* const ends[3] = {"iEndX", "iEndY", "iEndZ"};
  double axis[3], length = 0;
  for (int i = 0; i < 3; ++i) {
    axis[i] = param(ends[i]).rec.value.real - begin[i];
    length += axis[i] * axis[i];
  }
  length = std::sqrt(length);
  if (!(length > 0)) throw ScenarioFault("along= needs a member whose end lies off its begin");
  std::vector<SpHost::Param> out;
  for (int i = 0; i < 3; ++i) {
    SpHost::Param p = param(ends[i]);
    p.rec.value.real += axis[i] / length * d;
    out.push_back(p);
  }
  return out;
}

// "stretch <name> dx= dy= [dz=] [a=] [b=] <parameter>=<value> ...": a hotspot drag
// that moves the element and sets its parameters and sizes, one edit of two steps.
// "stretch <name> along=<d>" drags a member's end hotspot along its own axis (the
// member d longer, its slope kept).
void Stretch(ScenarioContext& ctx, const ScenarioLine& line) {
  NeedArgs(line, 1);
  const bool along = line.options.count("along") != 0;
  SpHost::EditStep move;
  move.kind = SpHost::EditStep::Move;
  move.guids = {Named(ctx, line.args[0])};
  move.offset = along && !line.options.count("dx") && !line.options.count("dy") && !line.options.count("dz")
                    ? API_Coord3D{0, 0, 0}
                    : Offset(line);
  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = move.guids;
  edit.params = ParamsOf(ctx, line, move.guids[0], {"a", "b", "dx", "dy", "dz", "along"});
  if (along) {
    for (const SpHost::Param& p : EndAlongAxis(ctx, move.guids[0], OptionNumber(line, "along", 0.0))) {
      for (const SpHost::Param& given : edit.params)
        if (given.Name() == p.Name()) throw ScenarioFault("along= sets " + p.Name() + ": it is not given as well");
      edit.params.push_back(p);
    }
  }
  edit.a = OptionNumber(line, "a", -1.0);
  edit.b = OptionNumber(line, "b", -1.0);
  Check(ctx.host.UserEdit("Stretch", {move, edit}), "stretch");
}

}  // namespace

bool RunEditAction(ScenarioContext& ctx, const ScenarioLine& line) {
  const std::string& v = line.verb;
  if (v == "move") {
    KnownOptions(line, {"dx", "dy", "dz"});
    Check(ctx.host.UserMove(NamedAll(ctx, line), Offset(line)), "move");
  } else if (v == "rotate") {
    KnownOptions(line, {"x", "y", "angle"});
    if (!line.options.count("angle")) throw ScenarioFault("angle= is missing");
    Check(ctx.host.UserRotate(NamedAll(ctx, line), Origin(line), GS::DegreesToRadians(OptionNumber(line, "angle", 0.0))),
          "rotation");
  } else if (v == "mirror") {
    KnownOptions(line, {"x", "y", "angle", "as"});
    const double axis = GS::DegreesToRadians(OptionNumber(line, "angle", 90.0));
    // A last word "copy": the mirror tool's copy option (the originals stay).
    ScenarioLine named = line;
    const bool copy = !named.args.empty() && named.args.back() == "copy";
    if (copy) named.args.pop_back();
    if (!copy && line.options.count("as")) throw ScenarioFault("as= names a copy: only with copy");
    const std::vector<API_Guid> guids = NamedAll(ctx, named);
    const API_Coord direction{std::cos(axis), std::sin(axis)};
    if (copy) {
      std::vector<API_Guid> made;
      Check(ctx.host.UserMirrorCopy(guids, Origin(line), direction, &made), "mirror copy");
      if (!made.empty()) Remember(ctx, line, made.front());
    } else {
      Check(ctx.host.UserMirror(guids, Origin(line), direction), "mirror");
    }
  } else if (v == "drag-copy" || v == "paste") {
    KnownOptions(line, {"dx", "dy", "dz", "as"});
    std::vector<API_Guid> made;
    const std::vector<API_Guid> guids = NamedAll(ctx, line);
    const API_Coord3D offset = Offset(line);
    Check(v == "paste" ? ctx.host.UserPaste(guids, offset, &made) : ctx.host.UserDragCopy(guids, offset, &made), v);
    if (!made.empty()) Remember(ctx, line, made.front());
  } else if (v == "set") {
    Set(ctx, line);
  } else if (v == "stretch") {
    Stretch(ctx, line);
  } else if (v == "delete") {
    KnownOptions(line, {});
    Check(ctx.host.UserDelete(NamedAll(ctx, line)), "deletion");
  } else {
    return false;
  }
  std::string words = v;
  for (const std::string& a : line.args) words += " " + a;
  ctx.log->push_back(words);
  return true;
}

}  // namespace spapp
