// The user's edits with the host's tools: move, rotate, mirror, drag copy, paste,
// parameter and size edits (settings dialog, hotspot drag) and delete.
//
// An edit is one command and one batch. Its steps run in order; each step records
// one event per element it touched with that element's state before the step, so a
// move followed by a stretch of one element gives two events, the first carrying the
// state before the move. A drag copy and a mirror copy report their copies as
// "copied" with the source as their earlier state, a paste as "new" with none. The batch carries the
// transformation of the edit's first step that has one (HostNotifyGetBatchRecord).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ElementKinds.hpp"
#include "ElementRules.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostImpl.hpp"

namespace SpHost {

namespace {

using Snapshot = std::shared_ptr<const Element>;

bool IsOpening(Int32 type) {
  return type == HostElemType::Window || type == HostElemType::Door || type == HostElemType::Skylight;
}

bool Listed(const std::vector<API_Guid>& guids, const API_Guid& g) {
  return std::find(guids.begin(), guids.end(), g) != guids.end();
}

// The transformation a step reports; false for steps without one (paste, delete).
bool EditRecordOf(const EditStep& s, HostEditTransformation& out) {
  out = HostEditTransformation{};
  switch (s.kind) {
    case EditStep::Move:
    case EditStep::DragCopy:
      out.typeID = HostEditCode::Drag;
      out.withCopy = s.kind == EditStep::DragCopy ? 1 : 0;
      out.offset = s.offset;
      return true;
    case EditStep::Rotate:
      out.typeID = HostEditCode::Rotate;
      out.origin = {s.origin.x, s.origin.y, 0.0};
      out.angle = s.angle;
      return true;
    case EditStep::Mirror: {
      out.typeID = HostEditCode::Mirror;
      out.withCopy = s.copy ? 1 : 0;
      out.origin = {s.origin.x, s.origin.y, 0.0};
      const double len = std::hypot(s.direction.x, s.direction.y);
      out.direction = {s.direction.x / len, s.direction.y / len};
      return true;
    }
    case EditStep::Edit:
      out.typeID = HostEditCode::General;
      return true;
    default:
      return false;
  }
}

class EditRun {
 public:
  EditRun(HostImpl& h, Model& m, Batch& batch, std::vector<API_Guid>* created)
      : h_(h), m_(m), batch_(batch), created_(created) {}

  GSErrCode Step(const EditStep& given) {
    if (given.guids.empty()) return APIERR_BADPARS;
    // An element named twice is edited once.
    EditStep s = given;
    s.guids.clear();
    for (const API_Guid& g : given.guids)
      if (!Listed(s.guids, g)) s.guids.push_back(g);
    switch (s.kind) {
      case EditStep::Move: return Transform(s, PlanMap::Move(s.offset));
      case EditStep::Rotate: return Transform(s, PlanMap::Rotate(s.origin, s.angle));
      case EditStep::Mirror:
        if (std::hypot(s.direction.x, s.direction.y) < 1e-9) return APIERR_BADPARS;
        if (s.copy) return Copy(s, PlanMap::Mirror(s.origin, s.direction), HostEvent::Copied);
        return Transform(s, PlanMap::Mirror(s.origin, s.direction));
      case EditStep::DragCopy: return Copy(s, PlanMap::Move(s.offset), HostEvent::Copied);
      case EditStep::Paste: return Copy(s, PlanMap::Move(s.offset), HostEvent::New);
      case EditStep::Edit: return EditParams(s);
      case EditStep::Delete: return Delete(s);
    }
    return APIERR_BADPARS;
  }

 private:
  // A live element the user sees (in the current database).
  GSErrCode Live(const API_Guid& g) const {
    const Element* e = m_.Find(g);
    if (e == nullptr) return APIERR_BADID;
    if (e->database != m_.CurrentElementDatabase()) return APIERR_BADDATABASE;
    return e->deleted ? APIERR_DELETED : NoError;
  }

  // A live element the user may change: not another member's, on a layer that allows it.
  GSErrCode Changeable(const API_Guid& g) const {
    if (const GSErrCode err = Live(g); err != NoError) return err;
    const Element* e = m_.Find(g);
    const GSErrCode err = h_.Reservation(g);
    return err != NoError ? err : LayerAllowsEdit(m_, e->rec.header().layer);
  }

  void Event(Int32 code, const API_Guid& g, Snapshot previous) {
    PendingEvent ev;
    ev.code = code;
    ev.head = m_.Find(g)->rec.header();
    ev.previous = std::move(previous);
    batch_.events.push_back(std::move(ev));
  }

  // Stores the changed element and reports it with its state before: the element
  // as the store held it, shared with the store's journal rather than copied.
  GSErrCode Store(Snapshot before, const Element& after) {
    const GSErrCode err = CheckElement(m_, after, false);
    if (err != NoError) return err;
    m_.Replace(after);
    Event(HostEvent::Changed, after.rec.header().guid, std::move(before));
    return NoError;
  }

  // Moves, rotations and mirrors. Windows and doors go with their wall; one moved on
  // its own slides along its wall by the move's share along it.
  GSErrCode Transform(const EditStep& s, const PlanMap& map) {
    for (const API_Guid& g : s.guids) {
      const GSErrCode err = Changeable(g);
      if (err != NoError) return err;
    }
    for (const API_Guid& g : s.guids) {
      const Snapshot was = m_.Store().Shared(g);
      const Element& before = *was;
      Element after = before;
      if (IsOpening(before.Type())) {
        if (Listed(s.guids, before.rec.opening().owner)) continue;
        const Element* wall = m_.Find(before.rec.opening().owner);
        if (s.kind != EditStep::Move || wall == nullptr || wall->Type() != HostElemType::Wall)
          return APIERR_NOTSUPPORTED;
        const WallFootprint f = FootprintOf(wall->rec.wall());
        after.rec.opening().objLoc += s.offset.x * f.u.x + s.offset.y * f.u.y;
      } else {
        const ElementKind& kind = KindOf(before.Type());
        if (kind.transform == nullptr) return APIERR_NOTSUPPORTED;
        kind.transform(after, map);
      }
      const GSErrCode err = Store(was, after);
      if (err != NoError) return err;
    }
    return NoError;
  }

  // A copy of `source` placed by the map (moved, or mirrored with its mirror flag
  // toggled): a new GUID (and new segment GUIDs), no group, the source's add-on
  // data blocks kept as they are.
  GSErrCode CopyOne(const Element& source, const PlanMap& map, Int32 code, const API_Guid* owner) {
    Element copy = source;
    copy.rec.header().groupGuid = API_Guid{};
    copy.deleted = false;
    if (owner != nullptr) {
      copy.rec.opening().owner = *owner;
    } else {
      const ElementKind& kind = KindOf(source.Type());
      if (kind.transform == nullptr) return APIERR_NOTSUPPORTED;
      kind.transform(copy, map);
    }
    const GSErrCode err = PrepareNew(m_, copy);
    if (err != NoError) return err;
    const API_Guid guid = m_.Add(copy);
    if (created_ != nullptr) created_->push_back(guid);
    Event(code, guid, code == HostEvent::Copied ? m_.Store().Shared(source.rec.header().guid) : nullptr);
    // A wall's windows and doors are copied into the copy.
    if (source.Type() == HostElemType::Wall)
      for (const API_Guid& o : m_.OpeningsOf(source.rec.header().guid)) {
        const Element opening = *m_.Find(o);
        const GSErrCode e = CopyOne(opening, map, code, &guid);
        if (e != NoError) return e;
      }
    return NoError;
  }

  GSErrCode Copy(const EditStep& s, const PlanMap& map, Int32 code) {
    for (const API_Guid& g : s.guids) {
      if (const GSErrCode err = Live(g); err != NoError) return err;
      const Element* e = m_.Find(g);
      // A window or door is copied with its wall, never on its own.
      if (IsOpening(e->Type()) && !Listed(s.guids, e->rec.opening().owner)) return APIERR_NOTSUPPORTED;
    }
    for (const API_Guid& g : s.guids) {
      const Element source = *m_.Find(g);
      if (IsOpening(source.Type())) continue;
      const GSErrCode err = CopyOne(source, map, code, nullptr);
      if (err != NoError) return err;
    }
    return NoError;
  }

  // Sets one parameter from the given one: the same kind (number, text, array).
  static GSErrCode SetParam(Param& to, const Param& from) {
    if (to.IsArray() != from.IsArray() || to.IsText() != from.IsText()) return APIERR_BADPARS;
    if (to.IsArray()) {
      to.rec.dim1 = from.rec.dim1;
      to.rec.dim2 = from.rec.dim2;
      to.numbers = from.numbers;
      to.texts = from.texts;
    } else if (to.IsText()) {
      std::copy(std::begin(from.rec.value.uStr), std::end(from.rec.value.uStr), std::begin(to.rec.value.uStr));
    } else {
      to.rec.value.real = from.rec.value.real;
    }
    return NoError;
  }

  // The parameter to write: the element's list gets storage of its own only when
  // the name is found.
  static Param* FindParam(Element& e, const std::string& name) {
    const ParamList& list = e.memo().params;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string n = list[i].Name();
      if (n.size() == name.size() &&
          std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return &e.memo().params.EditAt(i);
    }
    return nullptr;
  }

  // Parameters and sizes as the settings dialog or a hotspot drag set them.
  GSErrCode EditParams(const EditStep& s) {
    for (const API_Guid& g : s.guids) {
      GSErrCode err = Changeable(g);
      if (err != NoError) return err;
      const Snapshot was = m_.Store().Shared(g);
      const Element& before = *was;
      Element after = before;
      const Int32 type = before.Type();
      if (s.layer) {
        if (err = LayerAllowsEdit(m_, *s.layer); err != NoError) return err;
        after.rec.header().layer = *s.layer;
        // The layer alone: every kind has one.
        if (s.params.empty() && s.a < 0.0 && s.b < 0.0 && !s.idText && !s.roof.Any()) {
          if (err = Store(was, after); err != NoError) return err;
          continue;
        }
      }
      if (type == HostElemType::Roof) {
        // The roof's settings dialog: only what it names changes.
        if (!s.params.empty() || s.a >= 0.0 || s.b >= 0.0) return APIERR_BADPARS;
        HostRoofPart& r = after.rec.roof();
        if (s.roof.overhang) r.eavesOverhang = *s.roof.overhang;
        if (s.roof.level) r.level = *s.roof.level;
        if (s.roof.thickness) {
          if (!(*s.roof.thickness > 0.0)) return APIERR_BADPARS;
          r.thickness = *s.roof.thickness;
        }
        if (s.roof.slope) {
          if (!(*s.roof.slope > 0.0 && *s.roof.slope < GS::HalfPi)) return APIERR_BADPARS;
          if (r.roofClass == 1) {
            // Every sloped edge takes the new slope; gable edges stay vertical.
            r.mainSlope = *s.roof.slope;
            for (double& e : r.edgeSlopes)
              if (e != 0.0 && std::cos(e) > 1e-9) e = *s.roof.slope;
          } else {
            r.slopeAngle = *s.roof.slope;
          }
        }
        err = Store(was, after);
        if (err != NoError) return err;
        continue;
      }
      if (s.roof.Any()) return APIERR_BADPARS;
      const bool object = type == HostElemType::Object || type == HostElemType::Lamp;
      if (!object && !IsOpening(type)) return APIERR_NOTSUPPORTED;
      for (const Param& p : s.params) {
        Param* to = FindParam(after, p.Name());
        if (to == nullptr) return APIERR_BADPARS;
        err = SetParam(*to, p);
        if (err != NoError) return err;
      }
      // The sizes, and the parameters A and B that show them.
      auto size = [&](double value, double& field, const char* name) {
        if (value < 0.0) return;
        field = value;
        if (Param* p = FindParam(after, name); p != nullptr && !p->IsArray() && !p->IsText()) p->rec.value.real = value;
      };
      if (object) {
        size(s.a, after.rec.object().xRatio, "A");
        size(s.b, after.rec.object().yRatio, "B");
      } else {
        size(s.a, after.rec.opening().width, "A");
        size(s.b, after.rec.opening().height, "B");
      }
      if (s.idText) {
        after.memo().hasIdText = true;
        after.memo().idText = *s.idText;
      }
      NoteLastModified(before, after, s);
      err = Store(was, after);
      if (err != NoError) return err;
    }
    return NoError;
  }

  static bool SameValue(const Param& a, const Param& b) {
    if (a.IsArray()) return a.numbers == b.numbers && a.texts == b.texts;
    if (a.IsText()) return std::equal(std::begin(a.rec.value.uStr), std::end(a.rec.value.uStr), std::begin(b.rec.value.uStr));
    return a.rec.value.real == b.rec.value.real;
  }

  // The part's parameter script: a part that declares the text parameter
  // "iLastModPar" keeps in it the name of the parameter the user changed last (a
  // size edit names "A" or "B"); an edit that changes nothing leaves it.
  static void NoteLastModified(const Element& before, Element& after, const EditStep& s) {
    Param* note = FindParam(after, "iLastModPar");
    if (note == nullptr || !note->IsText() || note->IsArray()) return;
    std::string last;
    Element was = before;
    for (const Param& p : s.params) {
      const Param* from = FindParam(was, p.Name());
      const Param* to = FindParam(after, p.Name());
      if (from != nullptr && to != nullptr && to != note && !SameValue(*from, *to)) last = to->Name();
    }
    if (last.empty()) {
      const bool object = before.Type() == HostElemType::Object || before.Type() == HostElemType::Lamp;
      if (object && s.a >= 0.0 && s.a != before.rec.object().xRatio) last = "A";
      if (object && s.b >= 0.0 && s.b != before.rec.object().yRatio) last = "B";
    }
    if (last.empty()) return;
    const std::u16string name = GS::ToUtf16(last, CC_UTF8);
    std::fill(std::begin(note->rec.value.uStr), std::end(note->rec.value.uStr), u'\0');
    std::copy_n(name.begin(), std::min(name.size(), std::size(note->rec.value.uStr) - 1), std::begin(note->rec.value.uStr));
  }

  GSErrCode Delete(const EditStep& s) {
    for (const API_Guid& g : s.guids) {
      const GSErrCode err = Changeable(g);
      if (err != NoError) return err;
      for (const API_Guid& o : m_.OpeningsOf(g)) {
        const GSErrCode e = Changeable(o);
        if (e != NoError) return e;
      }
    }
    for (const API_Guid& g : s.guids) {
      if (m_.Find(g)->deleted) continue;  // a window listed after its wall
      std::vector<std::pair<API_Guid, Snapshot>> going;
      going.emplace_back(g, m_.Store().Shared(g));
      for (const API_Guid& o : m_.OpeningsOf(g)) going.emplace_back(o, m_.Store().Shared(o));
      m_.MarkDeleted(g);
      for (auto& [guid, was] : going) Event(HostEvent::Deleted, guid, std::move(was));
    }
    return NoError;
  }

  HostImpl& h_;
  Model& m_;
  Batch& batch_;
  std::vector<API_Guid>* created_;
};

}  // namespace

GSErrCode Host::UserEdit(const std::string& name, const std::vector<EditStep>& steps, std::vector<API_Guid>* created) {
  if (steps.empty()) return APIERR_BADPARS;
  std::vector<API_Guid> made;
  const GSErrCode err = impl_->RunUserEdit(name, [&](Model& m, Batch& batch) {
    made.clear();
    for (const EditStep& s : steps)
      if (!batch.hasEdit && EditRecordOf(s, batch.edit)) batch.hasEdit = true;
    EditRun run(*impl_, m, batch, &made);
    for (const EditStep& s : steps) {
      const GSErrCode e = run.Step(s);
      if (e != NoError) return e;
    }
    return GSErrCode(NoError);
  });
  if (err == NoError && created != nullptr) *created = made;
  return err;
}

namespace {
EditStep StepOf(EditStep::Kind kind, const std::vector<API_Guid>& guids) {
  EditStep s;
  s.kind = kind;
  s.guids = guids;
  return s;
}
}  // namespace

GSErrCode Host::UserMove(const std::vector<API_Guid>& guids, const API_Coord3D& offset) {
  EditStep s = StepOf(EditStep::Move, guids);
  s.offset = offset;
  return UserEdit("Move", {s});
}

GSErrCode Host::UserRotate(const std::vector<API_Guid>& guids, const API_Coord& origin, double angle) {
  EditStep s = StepOf(EditStep::Rotate, guids);
  s.origin = origin;
  s.angle = angle;
  return UserEdit("Rotate", {s});
}

GSErrCode Host::UserMirror(const std::vector<API_Guid>& guids, const API_Coord& origin, const API_Coord& direction) {
  EditStep s = StepOf(EditStep::Mirror, guids);
  s.origin = origin;
  s.direction = direction;
  return UserEdit("Mirror", {s});
}

GSErrCode Host::UserMirrorCopy(const std::vector<API_Guid>& guids, const API_Coord& origin,
                               const API_Coord& direction, std::vector<API_Guid>* created) {
  EditStep s = StepOf(EditStep::Mirror, guids);
  s.origin = origin;
  s.direction = direction;
  s.copy = true;
  return UserEdit("Mirror a Copy", {s}, created);
}

GSErrCode Host::UserDragCopy(const std::vector<API_Guid>& guids, const API_Coord3D& offset,
                             std::vector<API_Guid>* created) {
  EditStep s = StepOf(EditStep::DragCopy, guids);
  s.offset = offset;
  return UserEdit("Drag a Copy", {s}, created);
}

GSErrCode Host::UserPaste(const std::vector<API_Guid>& guids, const API_Coord3D& offset,
                          std::vector<API_Guid>* created) {
  EditStep s = StepOf(EditStep::Paste, guids);
  s.offset = offset;
  return UserEdit("Paste", {s}, created);
}

GSErrCode Host::UserSetParams(const API_Guid& guid, const std::vector<Param>& params, double a, double b) {
  EditStep s = StepOf(EditStep::Edit, {guid});
  s.params = params;
  s.a = a;
  s.b = b;
  return UserEdit("Modify Parameters", {s});
}

GSErrCode Host::UserSetLayer(const std::vector<API_Guid>& guids, Int32 layer) {
  EditStep s = StepOf(EditStep::Edit, guids);
  s.layer = layer;
  return UserEdit("Layer", {s});
}

GSErrCode Host::UserNewLayer(const std::string& name, Int32* index) {
  if (name.empty() || name.size() >= sizeof(HostAttrHead::name)) return APIERR_BADNAME;
  Int32 made = 0;
  const GSErrCode err = Run("Layer Settings", [&](Model& m) {
    if (m.SearchAttribute(HostAttrType::Layer, name) != 0) return APIERR_ATTREXIST;
    Attribute a;
    a.rec.header.typeID = HostAttrType::Layer;
    std::memcpy(a.rec.header.name, name.c_str(), name.size() + 1);
    a.rec.layer.conClassId = 1;
    made = m.AddAttribute(HostAttrType::Layer, a);
    return NoError;
  });
  if (err == NoError && index != nullptr) *index = made;
  return err;
}

GSErrCode Host::UserShowLayers(const std::vector<std::string>& names, bool shown) {
  return Run("Layer Settings", [&](Model& m) {
    for (const std::string& name : names) {
      Attribute* a = m.FindAttribute(HostAttrType::Layer, m.SearchAttribute(HostAttrType::Layer, name));
      if (a == nullptr) return APIERR_BADNAME;
      a->rec.header.flags = Int16(shown ? a->rec.header.flags & ~HostLayerFlag::Hidden
                                        : a->rec.header.flags | HostLayerFlag::Hidden);
    }
    return NoError;
  });
}

GSErrCode Host::UserDelete(const std::vector<API_Guid>& guids) { return UserEdit("Delete", {StepOf(EditStep::Delete, guids)}); }

}  // namespace SpHost
