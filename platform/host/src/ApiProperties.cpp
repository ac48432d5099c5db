// Classifications and properties of elements.
//
// The model lists classification items (each of one system) and property
// definitions; an element holds its classification items and the property
// values it has of its own. Invariants: an element has at most one item per
// system; it holds values only of definitions available for it, each stored with
// valueUsed = 1 and status Normal. Every change is a command on the element
// (its stamp moves, observers see it changed) and needs an editable element.
#include <algorithm>
#include <functional>

#include "Api.hpp"
#include "FixedTexts.hpp"

namespace SpHost {

namespace {

namespace Filter {
// The numbers must stay without gaps, with All lowest and BuiltIn highest: GetPropertyDefinitions
// checks the range by these two ends.
constexpr Int32 All = 0, UserDefined = 1, BuiltIn = 2;
}

// `out` is set even when the answer is APIERR_DELETED, and is null for an unknown GUID, so test
// the error before using it.
GSErrCode Readable(const HostImpl& h, const API_Guid* guid, const Element*& out) {
  if (guid == nullptr) return APIERR_BADPARS;
  out = h.model.Find(*guid);
  if (out == nullptr) return h.history.Vanished(*guid) != nullptr ? APIERR_DELETED : APIERR_BADID;
  return out->deleted ? APIERR_DELETED : NoError;
}

// The property record of a definition for an element: its own value or the default.
API_Property ValueOf(const Model& m, const PropertyDef& def, const Element& e) {
  auto it = e.props().find(GS::Guid(def.guid));
  API_Property p = it != e.props().end() ? it->second : def.defaultValue;
  // Set on the copy in both cases, so a default value also names the definition it belongs to.
  p.definition = def.guid;
  // 1 marks the element's own value, 0 the default. SetProperties reads the flag the same way, so
  // writing back a default that was read here stores no value of its own.
  p.valueUsed = it != e.props().end() ? 1 : 0;
  // Status follows availability, not whether a value exists: a default of an available definition
  // is Normal as well.
  p.status = m.PropertyAvailable(def, e) ? HostPropertyStatus::Normal : HostPropertyStatus::NotAvailable;
  return p;
}

// Runs `change` on the element's own copy as one change of the element.
GSErrCode ChangeElement(HostImpl& h, const API_Guid& guid, const char* name,
                        const std::function<GSErrCode(const Model&, Element&)>& change) {
  // The element is looked up again inside the command, and the tests for unknown, deleted and not
  // editable are made there, so callers need only check their own arguments.
  return h.Modify(name, [&](Model& m) {
    const Element* cur = static_cast<const Model&>(m).Find(guid);
    if (cur == nullptr) return APIERR_BADID;
    if (cur->deleted) return APIERR_DELETED;
    GSErrCode err = LayerAllowsEdit(m, cur->rec.header().layer);
    if (err != NoError) return err;
    // `change` works on a copy, and only Replace puts it into the model. If it fails halfway
    // through a list of properties, the element keeps all its former values.
    Element next = *cur;
    err = change(m, next);
    if (err != NoError) return err;
    m.Replace(std::move(next));
    return NoError;
  });
}

}  // namespace

GSErrCode Impl_HostElementGetClassifications(AddOn& a, const API_Guid* guid, GSHandle* pairs) {
  if (pairs == nullptr) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  *pairs = HandleOfVector(e->classes());
  return *pairs == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostElementAddClassification(AddOn& a, const API_Guid* guid, const API_Guid* item) {
  if (guid == nullptr || item == nullptr) return APIERR_BADPARS;
  // The caller names just the item; its system comes from the model's list, so the stored pair
  // always matches the definition.
  const ClassItem* c = a.host->model.FindClassItem(*item);
  if (c == nullptr) return APIERR_BADID;
  const HostClassificationPair pair{c->system, c->item};
  return ChangeElement(*a.host, *guid, "Classify", [&](const Model&, Element& e) {
    auto same = std::find_if(e.classes().begin(), e.classes().end(),
                             [&](const HostClassificationPair& p) { return p.system == pair.system; });
    // Replacing in place keeps one item per system. An element holding item P of system S that is
    // given Q of S ends with Q alone, while an item of another system is added beside it.
    if (same != e.classes().end())
      *same = pair;
    else
      e.classes().push_back(pair);
    return NoError;
  });
}

// The item is sought on the element and not in the model's list, so APIERR_BADID here means that
// the element does not hold it.
GSErrCode Impl_HostElementRemoveClassification(AddOn& a, const API_Guid* guid, const API_Guid* item) {
  if (guid == nullptr || item == nullptr) return APIERR_BADPARS;
  return ChangeElement(*a.host, *guid, "Classify", [&](const Model&, Element& e) {
    auto it = std::find_if(e.classes().begin(), e.classes().end(),
                           [&](const HostClassificationPair& p) { return p.item == *item; });
    if (it == e.classes().end()) return APIERR_BADID;
    e.classes().erase(it);
    return NoError;
  });
}

GSErrCode Impl_HostElementGetPropertyDefinitions(AddOn& a, const API_Guid* guid, Int32 filter,
                                                 GSHandle* definitions) {
  // An unknown filter is refused, whereas BuiltIn is valid and gives an empty list.
  if (definitions == nullptr || filter < Filter::All || filter > Filter::BuiltIn) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  std::vector<API_Guid> list;
  if (filter != Filter::BuiltIn)  // every definition of the stand-in is user-defined
    for (const PropertyDef& d : a.host->model.Links().propertyDefs)
      if (a.host->model.PropertyAvailable(d, *e)) list.push_back(d.guid);
  *definitions = HandleOfVector(list);
  return *definitions == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostElementGetPropertyValues(AddOn& a, const API_Guid* guid, const API_Guid* definitions, Int32 count,
                                            GSHandle* properties) {
  // A null definitions pointer is fine as long as count is 0.
  if (properties == nullptr || count < 0 || (count > 0 && definitions == nullptr)) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  const Model& m = a.host->model;
  std::vector<API_Property> values;
  for (Int32 i = 0; i < count; ++i) {
    const PropertyDef* def = m.FindPropertyDef(definitions[i]);
    // One unknown definition fails the whole request before a handle is made. On success, value i
    // belongs to definitions[i], and a definition asked for twice is answered twice.
    if (def == nullptr) return APIERR_BADID;
    values.push_back(ValueOf(m, *def, *e));
  }
  *properties = HandleOfVector(values);
  return *properties == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostElementGetPropertyValue(AddOn& a, const API_Guid* guid, const API_Guid* definition,
                                           API_Property* property) {
  if (definition == nullptr || property == nullptr) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  const PropertyDef* def = a.host->model.FindPropertyDef(*definition);
  if (def == nullptr) return APIERR_BADID;
  *property = ValueOf(a.host->model, *def, *e);
  return NoError;
}

// "Not available" is a success with false; an error means that the element or the definition could
// not be found.
GSErrCode Impl_HostElementIsPropertyAvailable(AddOn& a, const API_Guid* guid, const API_Guid* definition,
                                              bool* available) {
  if (definition == nullptr || available == nullptr) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  const PropertyDef* def = a.host->model.FindPropertyDef(*definition);
  if (def == nullptr) return APIERR_BADID;
  *available = a.host->model.PropertyAvailable(*def, *e);
  return NoError;
}

GSErrCode Impl_HostPropertyDefinitionMakeAvailable(AddOn& a, const API_Guid* guid, const API_Guid* definition) {
  if (definition == nullptr) return APIERR_BADPARS;
  const Element* e = nullptr;
  GSErrCode err = Readable(*a.host, guid, e);
  if (err != NoError) return err;
  if (a.host->model.FindPropertyDef(*definition) == nullptr) return APIERR_BADID;
  return a.host->Modify("Property availability", [&](Model& m) {
    // Neither lookup is tested in the command, because the element and the definition were both
    // found just before it. Keep those checks if this is rearranged.
    PropertyDef& def = *m.EditLinks().FindPropertyDef(*definition);
    const Element* cur = static_cast<const Model&>(m).Find(*guid);
    // A definition that is already available stays as it is, so repeating the request does not
    // list the element again.
    if (!m.PropertyAvailable(def, *cur)) def.alsoFor.push_back(*guid);
    return NoError;
  });
}

GSErrCode Impl_HostElementSetProperties(AddOn& a, const API_Guid* guid, const API_Property* properties,
                                        Int32 count) {
  if (guid == nullptr || count < 0 || (count > 0 && properties == nullptr)) return APIERR_BADPARS;
  // Entries are applied in order to one copy of the element, so a later entry for the same
  // definition wins, and all of them form one change.
  return ChangeElement(*a.host, *guid, "Properties", [&](const Model& m, Element& e) {
    for (Int32 i = 0; i < count; ++i) {
      const API_Property& p = properties[i];
      const PropertyDef* def = m.FindPropertyDef(p.definition);
      if (def == nullptr) return APIERR_BADID;
      // Comes before the removal below, so dropping a value also needs an available definition.
      if (!m.PropertyAvailable(*def, e)) return APIERR_BADPARS;
      // An unused value means going back to the default: the element's own value is erased, and
      // nothing happens if it had none.
      if (p.valueUsed == 0) {
        e.props().erase(GS::Guid(p.definition));
        continue;
      }
      // The caller's record is const, so the text and status are put right on a copy before it is
      // stored.
      API_Property own = p;
      TerminateTexts(own);
      own.status = HostPropertyStatus::Normal;
      e.props()[GS::Guid(p.definition)] = own;
    }
    return NoError;
  });
}

GSErrCode Impl_HostPropertyDefinitionGet(AddOn& a, const API_Guid* definition, HostPropertyDefinition* out) {
  if (definition == nullptr || out == nullptr) return APIERR_BADPARS;
  const PropertyDef* def = a.host->model.FindPropertyDef(*definition);
  if (def == nullptr) return APIERR_BADID;
  // Clearing the record first ends the name, which is cut to 127 units, and leaves every field but
  // GUID and name at zero.
  std::memset(out, 0, sizeof *out);
  out->guid = def->guid;
  std::memcpy(out->name, def->name.data(), std::min<size_t>(def->name.size(), 127) * sizeof(char16_t));
  return NoError;
}

}  // namespace SpHost
